#pragma once

#include "core/Rect.h"
#include "core/TimerTask.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo::image {
class Image;
class ImageBRGB;
class ImageBS;
}

namespace ruvo::imagecompo {
class Component;
}

namespace ruvo::screen2d {
class Canvas;
}

namespace tyr {

// The one screen-transition effector. It serves one target component at a time (the screen area
// or the graph area): it captures the target's picture before a change and freezes the target on
// it, captures the picture after the change, and then composes the frames of a numbered effect
// from the one to the other, driven by its own timer task, until the target shows its live
// children again.
//
// The usual order of calls: finish, attach, capture(From), showFromPicture, freeze; the script
// changes the layers; capture(To), optionally setRulePicture, start, optionally
// setCompletionCallback. pause and resume follow the game's pause state; detach abandons a
// transition that was set up but never started.
//
// The target paints itself through the effector while it is the target and no capture runs: with
// isDirectDraw() it calls paintEffect on the canvas image, otherwise while frozen it draws the work
// picture at (0, 0); either way it draws nothing else. Main thread only.
class ImageEffector final : public ruvo::core::TimerTask {
public:
    enum Capture : int32_t {
        CaptureFrom = 1,
        CaptureTo = 2,
    };

    enum RunState : int32_t {
        Idle = 0,
        Running = 1,
        Paused = 2,
    };

    // Periods of the two kinds of effects: time-driven effects step every 4 ms, effects without
    // frames (cuts) end after 10 ms.
    static constexpr int32_t kTimeDrivenPeriodMs = 4;
    static constexpr int32_t kCutPeriodMs = 10;

    // Makes the three pictures (from, to, work) of the screen's size, black; they are never
    // reallocated.
    ImageEffector(int32_t width, int32_t height);
    ~ImageEffector() override;

    // Takes the component as target. True when there was no target or it already is the target;
    // false, changing nothing, while another component is the target.
    bool attach(ruvo::imagecompo::Component* component);
    // Paints the target with its subtree into the from (CaptureFrom) or the to picture (any other
    // value) over opaque black; a frozen target shows its children for the capture. False without a
    // target.
    bool capture(int32_t which);
    // Copies the whole from picture into the work picture when the from picture holds a capture.
    void showFromPicture();
    // Hides the target's children and marks it opaque, so that it shows only the work picture.
    void freeze();
    // The rule image of effect 300 (an 8-bit grey image; other formats are converted to grey) and
    // the width of its soft edge. Dropped when the effect ends.
    void setRulePicture(std::shared_ptr<ruvo::image::Image> rule, int32_t softness);
    // Plays an effect for the duration in milliseconds; ignored unless idle. A duration of 0 or
    // less, an effect without frames, or a start without both captures ends at once (within the
    // call): the work picture gets the to picture, the target is unfrozen and detached and the
    // completion callback runs.
    void start(int32_t effectId, int32_t durationMs);
    // Running: stops the timer and keeps the elapsed time.
    void pause();
    // Paused: runs on from the kept elapsed time.
    void resume();
    // Ends the running effect at once (nothing when idle): the to picture is shown, the target
    // unfrozen and detached, and the completion callback runs once.
    void finish();
    // Unfreezes the target and forgets it; the run and effect state stay as they are.
    void detach();
    // Called once when the transition finishes; replaces an earlier one.
    void setCompletionCallback(std::function<void()> callback);

    // Frames of the effect on the current target: -1 for time-driven effects, 0 for cuts (and
    // without a target).
    int32_t getFrameCount(int32_t effectId) const;

    // Paints the current frame of a direct-drawn effect (cross-fades, pushes, the rule image) into
    // the canvas image, with (0, 0) at the target's top-left corner.
    void paintEffect(ruvo::image::Image* canvas);
    // The target's paint contract: true when the component is the target, no capture runs, and the
    // effector drew the component's picture (the direct-drawn frame or the frozen work picture);
    // the component then draws nothing else.
    bool paintTarget(ruvo::imagecompo::Component* component, ruvo::screen2d::Canvas& canvas);
    // Fills the from picture with opaque black and marks it captured (a set-up restored from a
    // saved game resumes from black).
    void setFromPictureBlack();

    // The timer run: advances the effect by one frame or by one period of time. A frame that throws
    // is reported once and ends the effect (finish: the to picture, the completion callback).
    void run() override;

    ruvo::imagecompo::Component* getTarget() const { return m_target; }
    bool isRunning() const { return m_runState != Idle; }
    RunState getRunState() const { return m_runState; }
    bool isFrozen() const { return m_frozen; }
    bool isFromCaptured() const { return m_fromCaptured; }
    bool isToCaptured() const { return m_toCaptured; }
    bool isCapturing() const { return m_capturing; }
    bool isDirectDraw() const { return m_directDraw; }
    bool isEffectActive() const { return m_effectActive; }
    const std::shared_ptr<ruvo::image::ImageBRGB>& getWorkPicture() const { return m_work; }
    const std::shared_ptr<ruvo::image::ImageBRGB>& getFromPicture() const { return m_from; }
    const std::shared_ptr<ruvo::image::ImageBRGB>& getToPicture() const { return m_to; }
    int32_t getEffectId() const { return m_effectId; }
    int32_t getTotal() const { return m_total; }
    int32_t getProgress() const { return m_progress; }
    int32_t getPeriodMs() const { return m_period; }
    int32_t getElapsedMs() const { return m_elapsed; }
    bool isStepped() const { return m_stepped; }

private:
    using Rect = ruvo::imagecompo::Rect;

    void runFrame();
    void failFrame(const char* what);
    // Draws the frame for progress n, or ends the effect. True when the effect has ended.
    bool step(int32_t n);
    // Whether the screen presents a frame before this task's next run (always while presents are
    // not paced).
    bool isShownBeforeNextRun() const;
    void end();
    void unfreeze();
    void drawStep();
    void drawSpiralBlock(int32_t step);
    void drawJitter(int32_t n, int32_t N, bool in);
    void drawWave(int32_t n, int32_t N, bool in);
    void drawInterlaced(int32_t a, bool in);
    void drawRuleStep();
    void resetWorkClip();

    // The drawing helpers; each records the rectangle it drew for invalidation.
    void copyToRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void blendToRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t opacity);
    void blendFromRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t opacity);
    void clearWork();
    void zoomTo(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh);
    void zoomFrom(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh);
    void setDirectDraw();
    void fillWorkBlack(int32_t x, int32_t y, int32_t w, int32_t h);
    void addDirty(int32_t x, int32_t y, int32_t w, int32_t h);
    void addDirtyAll() { m_dirtyAll = true; }
    // Invalidates what the step drew, on the target.
    void flushDirty();

    ruvo::imagecompo::Component* m_target { nullptr };
    std::shared_ptr<ruvo::image::ImageBRGB> m_from;
    std::shared_ptr<ruvo::image::ImageBRGB> m_to;
    std::shared_ptr<ruvo::image::ImageBRGB> m_work;
    std::unique_ptr<ruvo::screen2d::Canvas> m_fromCanvas;
    std::unique_ptr<ruvo::screen2d::Canvas> m_toCanvas;
    bool m_frozen { false };
    bool m_fromCaptured { false };
    bool m_toCaptured { false };
    bool m_capturing { false };
    bool m_savedOpaque { false };
    bool m_savedChildrenVisible { true };
    bool m_directDraw { false };
    bool m_effectActive { false };
    int32_t m_effectId { -1 };
    int32_t m_total { 0 };
    int32_t m_progress { 0 };
    int32_t m_previousProgress { 0 };
    int32_t m_width { 0 };
    int32_t m_height { 0 };
    std::shared_ptr<ruvo::image::Image> m_rule;
    int32_t m_softness { 0 };
    std::shared_ptr<ruvo::image::ImageBS> m_mask;
    RunState m_runState { Idle };
    bool m_stepped { false };
    int32_t m_period { 0 };
    int32_t m_elapsed { 0 };
    std::function<void()> m_completion;

    std::vector<Rect> m_dirty;
    bool m_dirtyAll { false };
};

}
