#pragma once

#include "core/MainLoopTimeWaitObject.h"
#include "ui/ComponentForward.h"

namespace ruvo::imagecompo {

// The main-loop object that repaints the screen root's dirty rectangles, presents them and ends
// the frame once the screen has finished presenting.
class ScreenComponentFliper : public core::MainLoopTimeWaitObject {
public:
    explicit ScreenComponentFliper(ScreenComponent* screenComponent)
        : m_screenComponent(screenComponent)
    {
    }

    // 0 while there is something to repaint; 2 while a presentation is in progress; otherwise no
    // limit.
    uint32_t getWaitTimeMs(core::ClockTime now) override;
    // Always keeps the loop running.
    bool process() override;

    void setScreenComponent(ScreenComponent* screenComponent) { m_screenComponent = screenComponent; }
    bool isPresentPending() const { return m_presentPending; }

private:
    void endFrameIfDone();

    ScreenComponent* m_screenComponent;
    bool m_presentPending { false };
};

}
