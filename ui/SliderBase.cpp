/*
 * Implements the shared slider and scroll-track behaviour on a SliderRange. The range holds the
 * value and its bounds, the view skin supplies track geometry and hit tests, and the ButtonModel
 * holds the enabled, rollover, armed and pressed states. Dragging sets the value directly; keys
 * and track clicks go through animateTo, which either sets the value at once or starts a
 * fixed-rate timer whose run ticks call animationStep. Every value change passes through setValue,
 * which posts to the value listeners. The slider listens to itself, so any value or state change
 * repaints it.
 */
#include "ui/SliderBase.h"

#include "raster3d/Canvas.h"
#include "ui/SliderTip.h"
#include "ui/SliderViewBase.h"
#include "ui/StyleRuleStore.h"

#include <algorithm>
#include <cstdlib>

namespace ruvo::qiv {

using imagecompo::KeyEvent;
using imagecompo::Point;
using imagecompo::RoutedEventArgs;

namespace {

constexpr int LeftButtonBit = 0x0001; // MK_LBUTTON
constexpr int VkPageUp = 0x21;
constexpr int VkPageDown = 0x22;
// Equal to 16 ms. A tick at least this late past its due time does no step; its time is added to
// the next on-time step.
constexpr uint64_t LateLimitNs = 16000000;

template<typename T>
void addUnique(std::vector<T*>& list, T* item)
{
    // Null and already-listed items are ignored.
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

}

SliderBase::SliderBase(imagecompo::Component* parent, std::string id, std::string styleClass, std::string typeName)
    : UIComponent(parent, std::move(id), std::move(styleClass), std::move(typeName))
{
    m_state.setSource(static_cast<SliderBase*>(this));
    // The skin comes from the style "view" property; setView takes a use of its images.
    setView(getStyleObjectProperty<SliderViewBase>(this, "view"));
    // Registers this in both the value and the state listener lists, so stateChanged repaints on
    // either kind of change.
    addChangeListener(this);
    addRoutedListener(EnterList, this);
    addRoutedListener(LeaveList, this);
    addRoutedListener(LeftPressList, this);
    addRoutedListener(LeftReleaseList, this);
    addRoutedListener(MoveList, this);
    setFocusable(true);
    addFocusListener(this);
    addKeyListener(this);
    setVisible(true);
    LayoutProperty tip = getStyleLayoutProperty(this, "number-tip-enabled", { LayoutProperty::Number, 0 });
    // The value tip is on only when the style gives a nonzero number; the default is 0.
    setValueTipEnabled(tip.kind == LayoutProperty::Number && tip.value != 0);
}

SliderBase::~SliderBase()
{
    // Removes the tip, stops the timer and balances the view's image use before the listeners go.
    setValueTipEnabled(false);
    cancel();
    if (m_view)
        m_view->releaseImages();
    removeChangeListener(this);
    removeRoutedListener(EnterList, this);
    removeRoutedListener(LeaveList, this);
    removeRoutedListener(LeftPressList, this);
    removeRoutedListener(LeftReleaseList, this);
    removeRoutedListener(MoveList, this);
    removeFocusListener(this);
    removeKeyListener(this);
}

void SliderBase::setView(std::shared_ptr<SliderViewBase> view)
{
    // Gives back the old view's images before taking the new one's, so use counts stay balanced
    // across skin changes.
    if (m_view)
        m_view->releaseImages();
    m_view = std::move(view);
    if (m_view)
        m_view->acquireImages();
}

void SliderBase::addChangeListener(core::ChangeListener* listener)
{
    addUnique(m_valueListeners, listener);
    m_state.addChangeListener(listener);
}

void SliderBase::removeChangeListener(core::ChangeListener* listener)
{
    m_valueListeners.erase(std::remove(m_valueListeners.begin(), m_valueListeners.end(), listener), m_valueListeners.end());
    m_state.removeChangeListener(listener);
}

bool SliderBase::setValue(int32_t value, bool stop)
{
    if (stop)
        stopAnimation();
    // When the range reports no change, no event is posted and nothing repaints.
    if (!m_range.setValue(value))
        return false;
    invalidateRect();
    core::ChangeEvent event;
    // Value events name the event source when one is set, for example the owning Scrollbar; state
    // events come from m_state instead.
    event.source = m_eventSource ? m_eventSource : static_cast<SliderBase*>(this);
    event.what = ValueChanged;
    event.value = m_range.value;
    postChangeEvent(m_valueListeners, event);
    return true;
}

bool SliderBase::animateTo(int32_t target)
{
    if (!m_animated)
        return setValue(target, true);
    // A target outside the range could never be reached; the animation ends at the bound instead.
    target = m_range.clamp(target);
    // Already at the clamped target: a running animation stops, and false tells the key handler
    // that nothing moved.
    if (target == m_range.value) {
        stopAnimation();
        return false;
    }
    m_animationTarget = target;
    // Distance in 64 bits, capped at INT32_MAX before the speed is chosen from it and the
    // increments.
    int64_t distance = std::llabs(int64_t(target) - m_range.value);
    m_animationSpeed = sliderAnimationSpeed(static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX)),
        m_range.unitIncrement, m_range.blockIncrement);
    m_elapsedMs = 0;
    // A running animation only takes the new target and speed; the timer is scheduled once.
    if (!m_animating) {
        m_animating = true;
        TimerTask::scheduleFixedRateAfter(this, AnimationTickMs, AnimationTickMs);
    }
    return true;
}

void SliderBase::stopAnimation()
{
    if (!m_animating)
        return;
    m_animating = false;
    cancel();
}

void SliderBase::animationStep(int32_t ms)
{
    int32_t d = sliderAnimationStepLength(m_animationSpeed, ms);
    int64_t delta = int64_t(m_animationTarget) - m_range.value;
    // Within one step of the target, it snaps there and ends the animation through the stop flag.
    // Otherwise it moves at most d toward the target: value 0, target 100 and d = 30 give 30.
    if (std::llabs(delta) <= d && m_animating) {
        setValue(m_animationTarget, true);
        return;
    }
    int64_t move = std::clamp<int64_t>(delta, -d, d);
    setValue(static_cast<int32_t>(m_range.value + move), false);
}

void SliderBase::run()
{
    m_elapsedMs += static_cast<int32_t>(AnimationTickMs);
    // The lateness is taken in nanoseconds, as in LateLimitNs.
    uint64_t late = getLastRunTime() - getLastDueTime();
    if (late < LateLimitNs) {
        int32_t ms = m_elapsedMs;
        m_elapsedMs = 0;
        animationStep(ms);
    }
}

void SliderBase::setValueTipEnabled(bool enabled)
{
    if (enabled && !m_valueTip) {
        imagecompo::Component* root = getRoot();
        // The tip is placed under the root rather than under the slider, and is named after the
        // slider's id and style class.
        m_valueTip = imagecompo::makeComponent<SliderTip>(
            root, getId() + "_CurrentValueTip", styleClass() + "_CurrentValueTip");
        m_valueTip->setSlider(this);
    } else if (!enabled && m_valueTip) {
        m_valueTip->setSlider(nullptr);
        // Unhooks the slider first, then takes the tip out of its parent before releasing the
        // handle.
        if (imagecompo::Component* parent = m_valueTip->getParent())
            parent->removeChild(m_valueTip.get());
        m_valueTip.reset();
    }
}

int32_t SliderBase::valueToPosition()
{
    if (!m_view)
        return 0;
    return m_range.valueToPosition(m_view->trackStart(*this), m_view->trackEnd(*this));
}

void SliderBase::setValueFromPosition(int32_t position)
{
    if (!m_view)
        return;
    int32_t value = 0;
    // The value is set only when the range maps the position to one.
    if (m_range.valueFromPosition(position, m_view->trackStart(*this), m_view->trackEnd(*this), value))
        setValue(value, true);
}

int32_t SliderBase::keyStep(const KeyEvent& event)
{
    if (!m_view)
        return 0;
    // An inverted view flips every step's sign.
    int32_t s = m_view->isInverted() ? -1 : 1;
    if (m_view->isVertical()) {
        if (matchesKeyCommand(u"Basic.DirUp", event))
            return -m_range.unitIncrement * s;
        if (matchesKeyCommand(u"Basic.DirDown", event))
            return m_range.unitIncrement * s;
    } else {
        if (matchesKeyCommand(u"Basic.DirLeft", event))
            return -m_range.unitIncrement * s;
        if (matchesKeyCommand(u"Basic.DirRight", event))
            return m_range.unitIncrement * s;
    }
    // Page keys are matched by raw key code and only on press.
    if (event.kind == KeyEvent::Pressed && event.keyCode == VkPageUp)
        return -m_range.blockIncrement * s;
    if (event.kind == KeyEvent::Pressed && event.keyCode == VkPageDown)
        return m_range.blockIncrement * s;
    return 0;
}

void SliderBase::paintContent(screen2d::Canvas& canvas)
{
    if (m_view && canvas.getImage())
        m_view->draw(*canvas.getImage(), *this);
}

bool SliderBase::hitTest(int32_t x, int32_t y)
{
    // Without a view the whole component hits.
    return m_view ? m_view->hitTest(x, y, *this) : true;
}

bool SliderBase::handleKey(const KeyEvent& event)
{
    // Claims focus-navigation keys and any key with a nonzero step.
    return isNavigationKey(event) || keyStep(event) != 0;
}

Size SliderBase::getPreferredSize()
{
    return m_view ? m_view->getPreferredSize() : Size {};
}

Insets SliderBase::getBackgroundInsets()
{
    return m_view ? m_view->getInsets() : Insets {};
}

Point SliderBase::eventPoint(const RoutedEventArgs& args) const
{
    int32_t x = args.event.x;
    int32_t y = args.event.y;
    // Converts the point from the event source into this slider's coordinates.
    convertPointFrom(args.event.source, x, y);
    return { x, y };
}

void SliderBase::startRollover(bool leftHeld)
{
    if (m_state.isEnabled())
        m_state.setRollover(true);
    if (leftHeld) {
        if (m_state.isEnabled())
            m_state.setPressed(true);
    } else {
        // Without the left button held, the armed state clears, so a rollover alone never arms.
        m_state.setArmed(false);
    }
}

void SliderBase::endRollover()
{
    if (m_state.isEnabled())
        m_state.setRollover(false);
    m_state.setArmed(false);
    if (m_state.isEnabled())
        m_state.setPressed(false);
}

void SliderBase::pressThumb(int32_t x, int32_t y)
{
    if (!m_view || !m_state.isEnabled())
        return;
    m_state.setArmed(true);
    m_state.setPressed(true);
    // Only the first press starts a drag. It records the thumb and pointer positions along the
    // track so the grab offset is kept, and captures the mouse so moves outside the slider still
    // arrive.
    if (!m_dragging) {
        m_dragging = true;
        m_dragStartThumb = valueToPosition();
        m_dragStartPointer = m_view->positionAlongTrack(x, y, *this);
        captureMouse(true);
    }
}

void SliderBase::mouseEntered(RoutedEventArgs& args)
{
    Point p = eventPoint(args);
    if (m_view && m_view->hitThumb(p.x, p.y, *this))
        startRollover((args.event.buttons & LeftButtonBit) != 0);
}

void SliderBase::mouseExited(RoutedEventArgs&)
{
    endRollover();
}

void SliderBase::leftPressed(RoutedEventArgs& args)
{
    Point p = eventPoint(args);
    if (m_view && m_view->hitThumb(p.x, p.y, *this)) {
        pressThumb(p.x, p.y);
    } else if (m_view) {
        // A nonzero side pages by blockIncrement: value 40, block 9 and side 1 animate toward 49.
        int32_t side = m_view->hitTrack(p.x, p.y, *this);
        if (side != 0)
            animateTo(static_cast<int32_t>(int64_t(m_range.value) + int64_t(side) * m_range.blockIncrement));
    }
    args.handled = true;
}

void SliderBase::mouseMoved(RoutedEventArgs& args)
{
    if (!m_view)
        return;
    Point p = eventPoint(args);
    if (m_dragging)
        setValueFromPosition(m_view->positionAlongTrack(p.x, p.y, *this) + m_dragStartThumb - m_dragStartPointer);
    else if (m_view->hitThumb(p.x, p.y, *this))
        startRollover((args.event.buttons & LeftButtonBit) != 0);
    else
        endRollover();
    args.handled = true;
}

void SliderBase::leftReleased(RoutedEventArgs& args)
{
    if (m_dragging) {
        m_dragging = false;
        releaseMouse();
    }
    m_state.setPressed(false);
    Point p = eventPoint(args);
    // The rollover look stays only when the button is released over the thumb.
    if (!m_view || !m_view->hitThumb(p.x, p.y, *this))
        endRollover();
    args.handled = true;
}

// The focus mark comes and goes with the focus, also when the rollover look stays as it was.
void SliderBase::focusGained(const imagecompo::FocusEvent&)
{
    startRollover(false);
    invalidateRect();
    repaintFocusMarkHolder();
}

void SliderBase::focusLost(const imagecompo::FocusEvent&)
{
    endRollover();
    invalidateRect();
    repaintFocusMarkHolder();
}

void SliderBase::keyPressed(const KeyEvent& event)
{
    int32_t step = keyStep(event);
    // When the value cannot move (another key gives step 0, or the value already sits at a bound),
    // animateTo returns false and the key goes to focus navigation. For example, Right at the
    // maximum moves the focus.
    if (!animateTo(static_cast<int32_t>(std::clamp<int64_t>(int64_t(m_range.value) + step, INT32_MIN, INT32_MAX))))
        navigateByKey(event);
}

void SliderBase::stateChanged(const core::ChangeEvent&)
{
    invalidateRect();
}

Slider::Slider(imagecompo::Component* parent, std::string id, std::string styleClass)
    : SliderBase(parent, std::move(id), std::move(styleClass), "Slider")
{
    // Extent 0 keeps the thumb a fixed size.
    m_range.extent = 0;
}

ScrollTrack::ScrollTrack(imagecompo::Component* parent, std::string id, std::string styleClass)
    : SliderBase(parent, std::move(id), std::move(styleClass), "ScrollTrack")
{
    // A nonzero extent makes the thumb's length show the visible part.
    m_range.extent = 10;
}

}
