#pragma once

#include "core/MainLoopTimeWaitObject.h"
#include "ui/ComponentForward.h"

#include <cstdint>
#include <functional>

namespace ruvo::core {
class FramePacer;
}

namespace ruvo::imagecompo {

// The main-loop object that repaints the screen root's dirty rectangles, presents them and ends
// the frame once the screen has finished presenting.
class ScreenComponentFliper : public core::MainLoopTimeWaitObject {
public:
    explicit ScreenComponentFliper(ScreenComponent* screenComponent)
        : m_screenComponent(screenComponent)
    {
    }

    // 0 while there is something to repaint (with a frame pacer: the time until the pacer lets the
    // next frame be presented); 2 while a presentation is in progress; otherwise no limit.
    uint32_t getWaitTimeMs(core::ClockTime now) override;
    // Always keeps the loop running.
    bool process() override;

    void setScreenComponent(ScreenComponent* screenComponent) { m_screenComponent = screenComponent; }
    // Repaints and presents no more often than the pacer allows (null, the default: whenever there
    // is something to repaint). What changes meanwhile is gathered into the next frame. Not owned.
    void setFramePacer(core::FramePacer* pacer) { m_pacer = pacer; }
    bool isPresentPending() const { return m_presentPending; }
    // While held nothing is repainted or presented; what changes meanwhile is gathered for the first
    // frame after.
    void setHeld(bool held) { m_held = held; }
    bool isHeld() const { return m_held; }
    // Repaints the whole screen now and presents it, calling beforePresent between the two, whether
    // held or not and whatever the pacer says: a window that is shown in beforePresent appears with
    // its picture. While the screen is still presenting the frame before, the whole picture goes
    // with the next frame instead.
    void presentWhole(const std::function<void()>& beforePresent = {});
    // Nothing is left to repaint or to present: the screen shows the tree as it stands.
    bool isIdle() const;
    // How many frames were presented so far.
    uint64_t getPresentedFrames() const { return m_presentedFrames; }

private:
    void endFrameIfDone();

    ScreenComponent* m_screenComponent;
    core::FramePacer* m_pacer { nullptr };
    bool m_presentPending { false };
    bool m_held { false };
    uint64_t m_presentedFrames { 0 };
};

}
