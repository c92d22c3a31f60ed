#pragma once

#include "core/AnimationListener.h"
#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <memory>

namespace tyr {

class DynamicLayerController;
class ExecSpeed;
class VyrReader;

// The animation commands 0xe0 to 0xe7 over the dynamic layer controller: define an animation from
// keyframe operands, remove, restart, chain, wait for, stop and unchain animations. Times in operands
// are milliseconds. Only a waiting 0xe4 stays pending: it listens to the controller's animation events
// until the awaited task has completed enough runs, or can no longer run (it failed, is gone, or only a
// failed task would start it; a task merely stopped may be started again and is waited for); the
// player may skip a skippable wait, and fast forward skips it from the start. A pending wait is saved
// with the decoder's pending command.
class DynamicLayerControllerCmdExecutor final
    : public CodeCmdExecutorImpl<DynamicLayerControllerCmdExecutor>,
      public ruvo::animation::AnimationListener {
public:
    enum Code : uint32_t {
        Define = 0xe0,
        Remove = 0xe1,
        Restart = 0xe2,
        Chain = 0xe3,
        Wait = 0xe4,
        Stop = 0xe5,
        StopToEnd = 0xe6,
        Unchain = 0xe7,
    };
    // The control-point lists of 0xe0 keep at most this many entries each.
    static constexpr size_t kMaxControlPoints = 256;
    // The repeat operands of 0xe0 append their section at most until the key values number this
    // many; a larger repeat count is cut, with a warning.
    static constexpr size_t kMaxRepeatedKeyValues = 65536;

    // The fast-forward state may be null (fast forward then counts as off). The controller and the
    // reader must outlive the executor.
    DynamicLayerControllerCmdExecutor(DynamicLayerController& controller, std::shared_ptr<ExecSpeed> execSpeed,
        VyrReader& reader);
    ~DynamicLayerControllerCmdExecutor() override;

    static const CodeCmdTableRow<DynamicLayerControllerCmdExecutor>* commandTable();
    // Runs the command; every command but a waiting 0xe4 completes before this returns.
    void execute(int code, CodeReader* reader, Decoder* decoder) override;

    // A skippable wait ends now, continuing at its skip address when it has one.
    void finishNow() override;
    void abort() override { endWait(); }
    // The wait: int32 task id, int32 run count, byte skippable, the skip address as a code position.
    // ruvo::io::IOException when no wait is pending.
    void saveState(ruvo::io::OutputStream& stream) override;
    // Waits again with what saveState wrote (ruvo::io::IOFormatException for damaged data).
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    // While waiting: the awaited task's run end with the runs waited for, or a failure after which
    // the awaited task can no longer run (AnimationTaskManager::canStillRun), ends the wait.
    void onAnimationEvent(const ruvo::animation::AnimationEvent& event) override;
    // While waiting: a lost event that would have ended the wait fails the command with the error.
    void onAnimationEventLost(const ruvo::animation::AnimationEvent& event, std::exception_ptr error) noexcept override;

    bool isWaiting() const { return m_waiting; }

private:
    void define();
    void remove();
    void restart();
    void chain();
    void wait();
    void stop();
    void stopToEnd();
    void unchain();

    void waitForAnimation(int32_t id, int32_t count, bool skippable, int32_t skipAddress, bool relative);
    void endWait();
    bool canStillRun(int32_t id);
    // Whether the event, told now, ends the pending wait.
    bool endsWait(const ruvo::animation::AnimationEvent& event);

    DynamicLayerController& m_controller;
    std::shared_ptr<ExecSpeed> m_execSpeed;
    VyrReader& m_reader;
    bool m_waiting { false };
    int32_t m_awaitedId { 0 };
    int32_t m_targetRunCount { 0 };
    bool m_skippable { false };
    int32_t m_skipAddress { -1 };
};

}
