#pragma once

#include "core/TimerTask.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/NativeFunctionId.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tyr {

class AudioManager;
class ExecSpeed;
class NativeFunctionManager;

// The script's sound commands 0x110 to 0x119, thin over the audio manager: play, stop or remove,
// create, remove lists and ranges, play existing sounds, stop several, wait for the end of a sound,
// set parameters, fade, query into variables. Every command completes at once except a started
// wait, which polls the sound every 50 ms until it no longer plays; it can be skipped by the player
// (unless the script forbids it) and never waits during fast forward. A running wait is saved with
// the decoder's pending command as {u32 sound id, byte skippable}. Main thread only.
class AudioCmdExecutor final : public CodeCmdExecutorImpl<AudioCmdExecutor>, private ruvo::core::TimerTask {
public:
    enum Code : uint32_t {
        Play = 0x110,
        StopOrRemove = 0x111,
        Create = 0x112,
        Remove = 0x113,
        PlayExisting = 0x114,
        StopSeveral = 0x115,
        WaitForEnd = 0x116,
        SetParameters = 0x117,
        FadeVolume = 0x118,
        Query = 0x119,
    };
    // Ids one command collects from its id tags and ranges; further ids are dropped.
    static constexpr size_t MaxListedIds = 512;
    static constexpr uint32_t PollPeriodMs = 50;

    // The execution-speed state may be null (fast forward then counts as off).
    AudioCmdExecutor(std::shared_ptr<AudioManager> manager, std::shared_ptr<ExecSpeed> execSpeed);
    ~AudioCmdExecutor() override;

    static const CodeCmdTableRow<AudioCmdExecutor>* commandTable();

    // Ends a skippable wait.
    void finishNow() override;
    // Ends a wait.
    void abort() override;
    void saveState(ruvo::io::OutputStream& stream) override;
    // Reads the saved wait (ruvo::io::IOFormatException when short) and waits again while the sound
    // plays; otherwise the command finishes at once.
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder, bool paused) override;

    bool isWaiting() const { return m_waiting; }
    int32_t waitSoundId() const { return m_waitId; }

private:
    void play();
    void stopOrRemove();
    void create();
    void remove();
    void playExisting();
    void stopSeveral();
    void waitForEnd();
    void setParameters();
    void fade();
    void query();

    void run() override;
    // True when the wait started; the command then stays in progress.
    bool startWait(int32_t id, bool skippable);
    void endWait();

    std::shared_ptr<AudioManager> m_manager;
    std::shared_ptr<ExecSpeed> m_execSpeed;
    bool m_waiting { false };
    int32_t m_waitId { 0 };
    bool m_skippable { true };
};

// The nine audio natives, in registration order: create, remove, remove range, play, stop, fade
// volume, set parameter, get parameter, exists.
const std::array<NativeFunctionId, 9>& audioNativeIds();
// Registers them; every argument must be an int32 cell ("Type mismatch."), and the stack must
// hold the arguments, the top cell and, for the two with a result, the result cell ("Short stack
// size.").
void initAudioFunctions(NativeFunctionManager& natives, std::shared_ptr<AudioManager> manager);

}
