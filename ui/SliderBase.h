#pragma once

#include "core/ChangeListener.h"
#include "core/TimerTask.h"
#include "ui/ButtonModel.h"
#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"
#include "ui/SliderRange.h"
#include "ui/UIComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace ruvo::qiv {

class SliderTip;
class SliderViewBase;

// The base of the kit's value widgets: an integer value inside a range with a visible extent, unit
// and block steps, a draggable thumb, paging track clicks, stepping keys, an optional smooth value
// change and an optional value tip. The "view" skin gives the look and the geometry.
class SliderBase : public UIComponent,
                   public imagecompo::RoutedMouseEventListener,
                   public imagecompo::FocusListener,
                   public imagecompo::KeyListener,
                   public core::ChangeListener,
                   public core::TimerTask {
public:
    static constexpr int32_t ValueChanged = 0x10000;
    static constexpr uint32_t AnimationTickMs = 16;

    SliderBase(imagecompo::Component* parent, std::string id, std::string styleClass, std::string typeName);
    ~SliderBase() override;

    void setView(std::shared_ptr<SliderViewBase> view);
    const std::shared_ptr<SliderViewBase>& getView() const { return m_view; }

    // Repairs the range, clamps the value and stores it; posts the value change and returns true
    // when it changed. stopAnimation ends a running animation first.
    bool setValue(int32_t value, bool stopAnimation);
    // Moves to target smoothly while animated (target clamped into the range), at once otherwise.
    bool animateTo(int32_t target);
    void stopAnimation();
    void setAnimated(bool animated) { m_animated = animated; }
    bool isAnimated() const { return m_animated; }
    bool isAnimating() const { return m_animating; }
    int32_t getAnimationTarget() const { return m_animationTarget; }
    int32_t getAnimationSpeed() const { return m_animationSpeed; }
    // One animation step over ms milliseconds.
    void animationStep(int32_t ms);

    int32_t getValue() const { return m_range.value; }
    int32_t getMinimum() const { return m_range.minimum; }
    int32_t getMaximum() const { return m_range.maximum; }
    int32_t getExtent() const { return m_range.extent; }
    int32_t getUnitIncrement() const { return m_range.unitIncrement; }
    int32_t getBlockIncrement() const { return m_range.blockIncrement; }
    // Owners set these directly; the next setValue brings the value back into the range.
    void setMinimum(int32_t v) { m_range.minimum = v; }
    void setMaximum(int32_t v) { m_range.maximum = v; }
    void setExtent(int32_t v) { m_range.extent = v; }
    void setUnitIncrement(int32_t v) { m_range.unitIncrement = v; }
    void setBlockIncrement(int32_t v) { m_range.blockIncrement = v; }

    ButtonModel& getState() { return m_state; }
    const ButtonModel& getState() const { return m_state; }
    bool isDragging() const { return m_dragging; }
    // The source written into value change events instead of the slider (null: the slider).
    void setEventSource(void* source) { m_eventSource = source; }

    // Listens to value changes and state changes (no duplicates).
    void addChangeListener(core::ChangeListener* listener);
    void removeChangeListener(core::ChangeListener* listener);

    void setValueTipEnabled(bool enabled);
    SliderTip* getValueTip() const { return m_valueTip.get(); }

    int32_t valueToPosition();
    void setValueFromPosition(int32_t position);
    // The step of a key: arrows along the view's axis step by unitIncrement, Page Up and Down by
    // blockIncrement, against the direction when inverted; 0 for other keys or without a view.
    int32_t keyStep(const imagecompo::KeyEvent& event);

    // Widget.
    void paintContent(screen2d::Canvas& canvas) override;
    bool hitTest(int32_t x, int32_t y) override;
    bool handleKey(const imagecompo::KeyEvent& event) override;
    Size getPreferredSize() override;
    Insets getBackgroundInsets() override;
    bool isFocusable() const override { return m_state.isEnabled(); }

    // Listener parts.
    void mouseEntered(imagecompo::RoutedEventArgs& args) override;
    void mouseExited(imagecompo::RoutedEventArgs& args) override;
    void leftPressed(imagecompo::RoutedEventArgs& args) override;
    void leftReleased(imagecompo::RoutedEventArgs& args) override;
    void mouseMoved(imagecompo::RoutedEventArgs& args) override;
    void focusGained(const imagecompo::FocusEvent& event) override;
    void focusLost(const imagecompo::FocusEvent& event) override;
    void keyPressed(const imagecompo::KeyEvent& event) override;
    void stateChanged(const core::ChangeEvent& event) override;
    void run() override;

protected:
    SliderRange m_range;

private:
    void startRollover(bool leftHeld);
    void endRollover();
    void pressThumb(int32_t x, int32_t y);
    imagecompo::Point eventPoint(const imagecompo::RoutedEventArgs& args) const;

    ButtonModel m_state;
    bool m_dragging { false };
    int32_t m_dragStartThumb { 0 };
    int32_t m_dragStartPointer { 0 };
    std::shared_ptr<SliderViewBase> m_view;
    std::vector<core::ChangeListener*> m_valueListeners;
    void* m_eventSource { nullptr };
    bool m_animated { false };
    bool m_animating { false };
    int32_t m_animationTarget { 0 };
    int32_t m_animationSpeed { 0 };
    int32_t m_elapsedMs { 0 };
    imagecompo::ComponentPtr<SliderTip> m_valueTip;
};

// A slider with a fixed-size thumb ("Slider"; extent 0).
class Slider : public SliderBase {
public:
    Slider(imagecompo::Component* parent, std::string id, std::string styleClass);
};

// The track of a scroll bar ("ScrollTrack"; extent 10): the thumb's length shows the extent.
class ScrollTrack : public SliderBase {
public:
    ScrollTrack(imagecompo::Component* parent, std::string id, std::string styleClass);
};

}
