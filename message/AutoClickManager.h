#pragma once

#include "core/TimerTask.h"
#include "message/ClickCmdExecutor.h"
#include "message/TextWaitMark.h"
#include "scenario/ContextHolder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo::core {
class ChangeListener;
}

namespace tyr {

class AudioManager;
class AutoClickManager;
class LayerManager;
class VyrReader;

// The reading progress of the running auto wait, for marks that follow it.
class AutoClickProgress final : public TextWaitMarkProgress {
public:
    explicit AutoClickProgress(AutoClickManager& manager) : m_manager(manager) {}
    // In the reading wait elapsed * 10000 / total; otherwise 0.
    int32_t progress() override;

private:
    AutoClickManager& m_manager;
};

// Auto mode: ends click waits by itself. When a click wait starts it waits as long as the player
// needs to read the text that appeared since the previous wait (max(characters, 4) x the wait per
// character + lines x 100 + 200 ms, counted in 33 ms ticks, not by the clock), then, when asked
// to, until the listed voices of the page have stopped and 200 ms more, and ends the wait as a
// click would. A game context holder ("ACMC": the voice ids and the marks of both waits); whether
// auto mode is on and the player's settings are not saved. Main thread only.
class AutoClickManager final : public ClickCmdHook, public ruvo::core::TimerTask, public ContextHolder {
public:
    enum Phase { Idle = 0, ReadingWait = 1, VoiceWait = 2, FinalWait = 3 };
    static constexpr uint32_t Tag = 0x434D4341; // "ACMC"
    static constexpr size_t MaxVoiceIds = 100;
    static constexpr uint32_t TickMs = 33;
    static constexpr uint32_t FinalWaitMs = 200;
    static constexpr int32_t DefaultMaxWaitPerChar = 400;

    // The reader names the mark images in the saved record; it may be null.
    explicit AutoClickManager(VyrReader* reader = nullptr);
    ~AutoClickManager() override;

    // Unhooks from the previous executor and hooks into the new one. None of these is owned.
    void setClickCmdExecutor(ClickCmdExecutor* executor);
    void setAudioManager(AudioManager* audio) { m_audio = audio; }
    void setTextWaitMarkManager(TextWaitMarkManager* marks) { m_marks = marks; }
    // Also takes the current character count as the baseline.
    void setLayerManager(LayerManager* layers);

    bool isEnabled() const { return m_enabled; }
    // Switches auto mode; a change during a click wait starts or stops the auto wait at once
    // (switching off shows the click wait's own marks again) and posts a change event.
    void setEnabled(bool on);

    int32_t waitPerChar() const { return m_waitPerChar; }
    void setWaitPerChar(int32_t ms) { m_waitPerChar = ms; }
    bool isVoiceWaitEnabled() const { return m_voiceWaitEnabled; }
    void setVoiceWaitEnabled(bool on) { m_voiceWaitEnabled = on; }
    const std::vector<int32_t>& voiceIds() const { return m_voiceIds; }
    // Keeps at most MaxVoiceIds.
    void setVoiceIds(std::vector<int32_t> ids);
    TextWaitMarkSettings& charWaitMarks() { return m_charWaitMarks; }
    TextWaitMarkSettings& voiceWaitMarks() { return m_voiceWaitMarks; }

    // Change events {this, 0, 1, on} go to these (the user commands); not owned, no duplicates.
    void addChangeListener(ruvo::core::ChangeListener* listener);
    void removeChangeListener(ruvo::core::ChangeListener* listener);

    // The characters (n) and lines added to every message window since the last count.
    void countNewText(int32_t& n, int32_t& lines);
    // Whether a listed voice plays (false unless the voice wait is on and there is an audio manager).
    bool voicesPlaying() const;
    // Starts the auto wait of a click wait (only while on and idle).
    void startAutoWait();
    void startReadingWait();
    void startVoiceWait();
    void stopAutoWait();
    void onTick();

    Phase phase() const { return m_phase; }
    bool isInClickWait() const { return m_inClickWait; }
    int32_t elapsed() const { return m_elapsed; }
    int32_t total() const { return m_total; }

    // ClickCmdHook.
    void waitStarted() override;
    void waitEnded() override;
    // TimerTask.
    void run() override { onTick(); }
    // ContextHolder: reset switches auto mode off (with its event) and forgets voices and marks.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // False for another tag, more than MaxVoiceIds ids, or saved marks without a mark manager.
    bool load(ruvo::io::InputStream& stream) override;

private:
    void endClickWait();
    // After auto mode went off during a click wait: the executor's own marks again.
    void showClickMarks();
    void postChange(bool on);

    VyrReader* m_reader;
    ClickCmdExecutor* m_click { nullptr };
    AudioManager* m_audio { nullptr };
    LayerManager* m_layers { nullptr };
    TextWaitMarkManager* m_marks { nullptr };
    std::shared_ptr<AutoClickProgress> m_progress;
    bool m_enabled { false };
    int32_t m_waitPerChar { 100 };
    bool m_voiceWaitEnabled { true };
    std::vector<int32_t> m_voiceIds;
    TextWaitMarkSettings m_charWaitMarks;
    TextWaitMarkSettings m_voiceWaitMarks;
    std::vector<ruvo::core::ChangeListener*> m_changeListeners;
    Phase m_phase { Idle };
    bool m_inClickWait { false };
    int32_t m_elapsed { 0 };
    int32_t m_total { 0 };
    uint64_t m_charBaseline { 0 };
};

}
