#pragma once

#include "core/TimerTask.h"
#include "message/TextWaitMark.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"
#include "scenario/ExecSpeed.h"
#include "ui/InputListeners.h"

#include <vector>

namespace ruvo::imagecompo {
class InputableComponent;
}

namespace tyr {

// Told when a click wait starts and ends (auto mode).
class ClickCmdHook {
public:
    virtual void waitStarted() = 0;
    virtual void waitEnded() = 0;

protected:
    ~ClickCmdHook() = default;
};

// The click wait at the end of a message (0x60): the decoder waits until the player presses the
// left mouse button anywhere or the key bound to "Basic.Enter", while wait marks are shown. While
// fast forward runs it is a timed wait of the fast-forward interval instead, which a click cuts
// short and which turns into a click wait when fast forward stops. 0x61 to 0x63 set the marks'
// frames, placement and target windows; those settings are game context ("TWMS"). While the game
// is paused the input is ignored, but a timed wait still ends on time.
class ClickCmdExecutor final : public CodeCmdExecutorImpl<ClickCmdExecutor>,
                               public ruvo::imagecompo::RoutedMouseEventListener,
                               public ruvo::imagecompo::KeyListener,
                               public ContextHolder,
                               public ExecSpeedListener,
                               public ruvo::core::TimerTask {
public:
    enum Code : uint32_t {
        Wait = 0x60,
        SetFrames = 0x61,
        SetPlacement = 0x62,
        SetTargets = 0x63,
    };
    enum State { Idle = 0, ClickWait = 1, TimedWait = 2 };
    static constexpr size_t MaxLayerIds = 256;

    // None is owned; inputRoot and execSpeed may be null (no input, never fast forward).
    ClickCmdExecutor(ruvo::imagecompo::InputableComponent* inputRoot, ExecSpeed* execSpeed,
        TextWaitMarkManager* marks, VyrReader* reader);
    ~ClickCmdExecutor() override;

    static const CodeCmdTableRow<ClickCmdExecutor>* commandTable();

    void pause() override;
    void resume() override;
    void finishNow() override { endWait(true); }
    void abort() override { endWait(true); }
    // A click wait (not the timed wait of fast forward).
    bool isWaitingForPlayer() const override { return m_state == ClickWait; }
    // The wait is not saved: a loaded game enters it again.
    void saveState(ruvo::io::OutputStream&) override {}
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    // Context holder: the wait-mark settings as "TWMS".
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

    void leftPressed(ruvo::imagecompo::RoutedEventArgs& args) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;
    void onExecSpeedModeChanged(const ExecSpeedEvent& event) override;
    void run() override;

    // True when a wait began (false: already waiting, or fast forward with an interval below 1).
    bool startWait(bool paused);
    // Ends the wait; with complete the command completes.
    void endWait(bool complete);
    void addHook(ClickCmdHook* hook);
    void removeHook(ClickCmdHook* hook);

    State state() const { return m_state; }
    bool isPaused() const { return m_paused; }
    TextWaitMarkSettings& waitMarkSettings() { return m_settings; }

private:
    void waitCommand();
    void setFrames();
    void setPlacement();
    void setTargets();
    void listenToInput();
    void stopListening();
    void switchToClickWait();

    ruvo::imagecompo::InputableComponent* m_inputRoot;
    ExecSpeed* m_execSpeed;
    TextWaitMarkManager* m_marks;
    VyrReader* m_reader;
    State m_state { Idle };
    bool m_paused { false };
    std::vector<ClickCmdHook*> m_hooks;
    TextWaitMarkSettings m_settings;
};

}
