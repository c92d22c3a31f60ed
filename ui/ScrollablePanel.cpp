/*
 * Shows content inside a window child and scrolls it with a vertical and a horizontal scrollbar.
 * After layout, each bar's range comes from the content position and size and its visible amount
 * from the window size. Bar value changes, wheel events and scrollToShow all end in moveContent,
 * which places the content at the negated bar values.
 */
#include "ui/ScrollablePanel.h"

#include "ui/Panel.h"
#include "ui/ScrollableLayout.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/SliderViewBase.h"

#include <algorithm>
#include <utility>

namespace ruvo::qiv {

namespace {

// Clamps a 64-bit result into the int32 range.
int32_t saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Sets a bar's range to [start, start + length) and its visible amount, keeping its value.
void updateBar(Scrollbar& bar, int32_t start, int32_t length, int32_t visible)
{
    ScrollTrack* track = bar.getTrack();
    int32_t old = track->getValue();
    bar.setMinimum(start);
    bar.setMaximum(saturate(int64_t(start) + length));
    bar.setVisibleAmount(visible);
    track->setValue(old, true);
}

}

int32_t wheelScrollStep(int32_t unitIncrement, int32_t wheelDelta)
{
    // Each 120 of wheel delta scrolls 3 units, computed in 64 bits and truncated toward zero. Unit
    // 16 with delta 120 gives 48, delta -240 gives -96, and unit 1 with delta 20 gives 0.
    return saturate(int64_t(unitIncrement) * wheelDelta * 3 / 120);
}

// Returns the signed scroll needed to bring [start, start+length) into view. If the item ends past
// the view, the scroll is capped at start - viewStart so the item's start stays visible. View
// 0..100 with item 150..180 gives 80; item 50 with length 200 gives 50.
int64_t scrollDeltaToShow(int64_t start, int64_t length, int64_t viewStart, int64_t viewLength)
{
    if (start < viewStart)
        return start - viewStart;
    if (start + length > viewStart + viewLength)
        return std::min(start + length - (viewStart + viewLength), start - viewStart);
    return 0;
}

ScrollablePanel::ScrollablePanel(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "ScrollablePanel")
{
    setFocusable(true);
    setVisible(true);
    addRoutedListener(WheelList, this);
    // ScrollableLayout is installed only when no layout is set. The window, vertical bar and
    // horizontal bar are created in the child order that layout reads as roles.
    if (!getLayout())
        setLayout(std::make_shared<ScrollableLayout>());
    m_window = imagecompo::makeComponent<Panel>(this, "", "-qiv-scrollablepanel-window");
    m_verticalBar = imagecompo::makeComponent<Scrollbar>(this, "", "-qiv-scrollablepanel-vscroll", true);
    m_horizontalBar = imagecompo::makeComponent<Scrollbar>(this, "", "-qiv-scrollablepanel-hscroll", false);
    // Track changes come back through stateChanged.
    m_verticalBar->getTrack()->addChangeListener(this);
    m_horizontalBar->getTrack()->addChangeListener(this);
}

ScrollablePanel::~ScrollablePanel()
{
    m_verticalBar->getTrack()->removeChangeListener(this);
    m_horizontalBar->getTrack()->removeChangeListener(this);
    removeRoutedListener(WheelList, this);
}

void ScrollablePanel::afterLayout()
{
    // Without content the bars keep their previous range.
    if (!m_content)
        return;
    const imagecompo::Rect& window = m_window->getRect();
    updateBar(*m_verticalBar, m_content->getY(), m_content->getRect().height, window.height);
    updateBar(*m_horizontalBar, m_content->getX(), m_content->getRect().width, window.width);
    moveContent();
    m_verticalBar->getTrack()->setUnitIncrement(UnitIncrement);
    m_horizontalBar->getTrack()->setUnitIncrement(UnitIncrement);
}

void ScrollablePanel::scrollToShow(imagecompo::Component* child, imagecompo::Rect& rect)
{
    // Only requests coming from the window child with a non-empty rectangle are handled.
    if (child != m_window.get() || !m_content || rect.isEmpty())
        return;
    const imagecompo::Rect& window = m_window->getRect();
    const int64_t viewX = int64_t(m_window->getX()) + window.x;
    const int64_t viewY = int64_t(m_window->getY()) + window.y;
    const int64_t dx = scrollDeltaToShow(rect.x, rect.width, viewX, window.width);
    const int64_t dy = scrollDeltaToShow(rect.y, rect.height, viewY, window.height);
    if (dx == 0 && dy == 0)
        return;
    const int32_t beforeX = m_content->getX();
    const int32_t beforeY = m_content->getY();
    for (auto [bar, delta] : { std::pair { m_horizontalBar.get(), dx }, std::pair { m_verticalBar.get(), dy } }) {
        ScrollTrack* track = bar->getTrack();
        // Each bar moves by its own delta; a zero delta leaves that bar untouched.
        if (delta != 0)
            track->setValue(saturate(int64_t(track->getValue()) + delta), true);
    }
    moveContent();
    // rect is shifted by how far the content actually moved, which can be less than the delta when
    // the bar limits its value.
    rect = imagecompo::offsetRect(rect, saturate(int64_t(m_content->getX()) - beforeX),
        saturate(int64_t(m_content->getY()) - beforeY));
}

void ScrollablePanel::moveContent()
{
    // A bar value of 30 puts the content at -30.
    if (m_content)
        m_content->setPosition(-m_horizontalBar->getTrack()->getValue(), -m_verticalBar->getTrack()->getValue());
}

void ScrollablePanel::stateChanged(const core::ChangeEvent& event)
{
    // Only value changes from this panel's own bars move the content.
    bool fromBar = event.source == static_cast<UIComponent*>(m_verticalBar.get())
        || event.source == static_cast<UIComponent*>(m_horizontalBar.get());
    if (fromBar && event.what == SliderBase::ValueChanged)
        moveContent();
}

void ScrollablePanel::wheelMoved(imagecompo::RoutedEventArgs& args)
{
    ScrollTrack* track = m_verticalBar->getTrack();
    int32_t step = wheelScrollStep(track->getUnitIncrement(), args.event.wheelDelta);
    // Normally a positive wheel delta lowers the value; an inverted view flips that. Unit 16 with
    // delta 120 gives step 48, so a value of 100 animates to 52.
    int32_t s = track->getView() && track->getView()->isInverted() ? 1 : -1;
    track->animateTo(saturate(int64_t(track->getValue()) + int64_t(s) * step));
    // Only the vertical bar scrolls, and the event is marked handled so it goes no further.
    args.handled = true;
}

}
