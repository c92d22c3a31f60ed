#pragma once

#include <cstdint>
#include <vector>

namespace ruvo::imagecompo {
class Component;
}

namespace tyr {

class FrameHider;

// Told when a hide or a show has finished.
class FrameHiderNotify {
public:
    virtual ~FrameHiderNotify() = default;
    virtual void hidden(FrameHider& hider) = 0;
    virtual void shown(FrameHider& hider) = 0;
};

// The message frames that disappear and reappear together, with a counted hide: the frames go
// at the first hide and come back at the show that pairs with it. Main thread only.
class FrameHider {
public:
    virtual ~FrameHider() = default;

    virtual bool isHidden() const { return m_hideCount > 0; }
    // True when this call hid the frames (count 0 to 1); an inner hide only counts and returns false.
    virtual bool hide(FrameHiderNotify* notify, bool instant);
    // True when this call showed the frames (count 1 to 0); otherwise it only counts down. Callers
    // pair every show with an earlier hide.
    virtual bool show(FrameHiderNotify* notify, bool instant);
    virtual bool add(ruvo::imagecompo::Component* component) = 0;
    virtual bool remove(ruvo::imagecompo::Component* component) = 0;
    // Finishes a hide or show in progress.
    virtual void complete() {}

    int32_t hideCount() const { return m_hideCount; }

protected:
    virtual void doHide(FrameHiderNotify* notify, bool instant) = 0;
    virtual void doShow(FrameHiderNotify* notify, bool instant) = 0;

private:
    int32_t m_hideCount { 0 };
};

// The engine's frame hider: hides and shows its frames at once, whatever the instant flag says.
class TyrFrameHider final : public FrameHider {
public:
    // False for null or a component already among the frames.
    bool add(ruvo::imagecompo::Component* component) override;
    // False for null or a component not among the frames.
    bool remove(ruvo::imagecompo::Component* component) override;
    const std::vector<ruvo::imagecompo::Component*>& frames() const { return m_frames; }

protected:
    void doHide(FrameHiderNotify* notify, bool instant) override;
    void doShow(FrameHiderNotify* notify, bool instant) override;

private:
    std::vector<ruvo::imagecompo::Component*> m_frames;
};

}
