/*
 * Implements two slider skins over SliderViewBase. SliderView slides a fixed-size thumb's centre
 * between trackStart and trackEnd, which are inset from the slider's rectangle by the thumb's size
 * and centre offsets. ScrollTrackView fits the track inside the track shape's content insets and
 * sizes the thumb in proportion to the extent. Both recompute the thumb rectangle from the
 * slider's current value on every call, so hit tests and drawing follow the latest value. Sums and
 * products widen to 64 bits and narrow saturates them back to 32 bits.
 */
#include "ui/SliderView.h"

#include "ui/ButtonView.h"
#include "ui/Shape.h"
#include "ui/SliderBase.h"
#include "ui/StyleObjectParams.h"

#include <algorithm>

namespace ruvo::qiv {

using imagecompo::Point;
using imagecompo::Rect;

namespace {

int32_t narrow(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// −1 before the thumb along the axis, 1 at or after its end, 0 on it; negated when inverted.
int32_t sideOfThumb(const Rect& r, const Rect& thumb, int32_t x, int32_t y, bool vertical, bool inverted)
{
    if (!rectContains(r, x, y))
        return 0;
    int32_t p = vertical ? y : x;
    int32_t start = vertical ? thumb.y : thumb.x;
    int32_t end = start + (vertical ? thumb.height : thumb.width);
    // The thumb covers [start, end). With thumb.x 10 and width 5, x 9 gives −1, x 10 to 14 give 0,
    // and x 15 gives 1.
    int32_t side = p < start ? -1 : (p >= end ? 1 : 0);
    return inverted ? -side : side;
}

void drawThumb(ButtonView* view, image::Image& target, const Rect& rect, const SliderBase& slider)
{
    // A null thumb view draws no thumb. The slider's state and opacity choose how the thumb is
    // drawn.
    if (view)
        view->draw(&target, rect, slider.getState(), nullptr, std::u16string(), false, Insets {}, slider.getOpacity());
}

}

SliderViewBase::~SliderViewBase() = default;

SliderView::SliderView(const SliderViewParams& params)
    : m_vertical(params.vertical)
    , m_inverted(params.inverted)
    , m_thumbWidth(params.thumbWidth)
    , m_thumbHeight(params.thumbHeight)
    , m_thumbCenterX(params.thumbCenterX)
    , m_thumbCenterY(params.thumbCenterY)
    , m_thumbButtonView(params.thumbButtonView)
    , m_trackLength(params.trackLength)
    , m_trackWidth(params.trackWidth)
    , m_trackShape(params.trackShape)
{
}

SliderView::~SliderView() = default;

void SliderView::acquireImages()
{
    if (m_trackShape)
        m_trackShape->acquireImages();
    if (m_thumbButtonView)
        m_thumbButtonView->acquireImages();
}

void SliderView::releaseImages()
{
    if (m_trackShape)
        m_trackShape->releaseImages();
    if (m_thumbButtonView)
        m_thumbButtonView->releaseImages();
}

Rect SliderView::trackRect(const SliderBase& slider) const
{
    const Rect& r = slider.getRect();
    // The track is centred across the slider and shortened by the thumb's length. With r.y 0,
    // height 100, thumbHeight 20 and thumbCenterY 10, it spans y 10 to 90, so the thumb centred at
    // either end stays inside the slider.
    if (m_vertical)
        return { narrow(int64_t(r.x) + r.width / 2 - m_trackWidth / 2), narrow(int64_t(r.y) + m_thumbCenterY), m_trackWidth,
            narrow(int64_t(r.height) - m_thumbHeight) };
    return { narrow(int64_t(r.x) + m_thumbCenterX), narrow(int64_t(r.y) + r.height / 2 - m_trackWidth / 2),
        narrow(int64_t(r.width) - m_thumbWidth), m_trackWidth };
}

int32_t SliderView::trackStart(const SliderBase& slider)
{
    const Rect& r = slider.getRect();
    return narrow(m_vertical ? int64_t(r.y) + m_thumbCenterY : int64_t(r.x) + m_thumbCenterX);
}

int32_t SliderView::trackEnd(const SliderBase& slider)
{
    const Rect& r = slider.getRect();
    // Continuing that example, trackStart is 10 and trackEnd is 10 + 100 − 20 = 90.
    return narrow(int64_t(trackStart(slider)) + (m_vertical ? int64_t(r.height) - m_thumbHeight : int64_t(r.width) - m_thumbWidth));
}

Point SliderView::getThumbPosition(const SliderBase& slider)
{
    int64_t range = int64_t(slider.getMaximum()) - slider.getMinimum();
    // When inverted, c is measured down from the maximum, so the minimum sits at trackEnd.
    int64_t c = m_inverted ? int64_t(slider.getMaximum()) - slider.getValue() : int64_t(slider.getValue()) - slider.getMinimum();
    int32_t start = trackStart(slider);
    // With range 100, value 25, start 10 and end 90, d = 10 + 80 × 25 / 100 = 30. An empty range
    // pins the thumb at the start.
    int32_t d = range == 0 ? start : narrow(start + (int64_t(trackEnd(slider)) - start) * c / range);
    const Rect& r = slider.getRect();
    if (m_vertical)
        return { narrow(int64_t(r.x) + r.width / 2), d };
    return { d, narrow(int64_t(r.y) + r.height / 2) };
}

Rect SliderView::thumbRect(const SliderBase& slider)
{
    Point c = getThumbPosition(slider);
    // Subtracting the centre offsets turns the thumb's centre point back into its top-left corner.
    return { narrow(int64_t(c.x) - m_thumbCenterX), narrow(int64_t(c.y) - m_thumbCenterY), m_thumbWidth, m_thumbHeight };
}

bool SliderView::hitTest(int32_t x, int32_t y, const SliderBase& slider)
{
    return rectContains(slider.getRect(), x, y);
}

bool SliderView::hitThumb(int32_t x, int32_t y, const SliderBase& slider)
{
    return rectContains(thumbRect(slider), x, y);
}

int32_t SliderView::hitTrack(int32_t x, int32_t y, const SliderBase& slider)
{
    return sideOfThumb(slider.getRect(), thumbRect(slider), x, y, m_vertical, m_inverted);
}

int32_t SliderView::positionAlongTrack(int32_t x, int32_t y, const SliderBase& slider)
{
    int32_t p = m_vertical ? y : x;
    // Inversion mirrors p within the track. With start 10 and end 90, p 30 becomes 70.
    return m_inverted ? narrow(int64_t(trackStart(slider)) + trackEnd(slider) - p) : p;
}

Size SliderView::getPreferredSize()
{
    if (m_vertical)
        return { std::max(m_thumbWidth, m_trackWidth), narrow(int64_t(m_trackLength) + m_thumbHeight) };
    return { narrow(int64_t(m_trackLength) + m_thumbWidth), std::max(m_thumbHeight, m_trackWidth) };
}

void SliderView::draw(image::Image& target, const SliderBase& slider)
{
    if (m_trackShape)
        m_trackShape->draw(target, trackRect(slider), slider.getOpacity());
    drawThumb(m_thumbButtonView.get(), target, thumbRect(slider), slider);
}

ScrollTrackView::ScrollTrackView(const ScrollTrackViewParams& params)
    : m_vertical(params.vertical)
    , m_inverted(params.inverted)
    , m_thumbButtonView(params.thumbButtonView)
    , m_trackShape(params.trackShape)
    , m_thumbMinLength(params.thumbMinLength)
{
}

ScrollTrackView::~ScrollTrackView() = default;

void ScrollTrackView::acquireImages()
{
    if (m_trackShape)
        m_trackShape->acquireImages();
    if (m_thumbButtonView)
        m_thumbButtonView->acquireImages();
}

void ScrollTrackView::releaseImages()
{
    if (m_trackShape)
        m_trackShape->releaseImages();
    if (m_thumbButtonView)
        m_thumbButtonView->releaseImages();
}

Rect ScrollTrackView::area(const SliderBase& slider) const
{
    const Rect& r = slider.getRect();
    // Without a track shape, the whole slider rectangle is the area.
    if (!m_trackShape)
        return r;
    Insets in = m_trackShape->getContentInsets();
    return { narrow(int64_t(r.x) + in.left), narrow(int64_t(r.y) + in.top), narrow(int64_t(r.width) - in.left - in.right),
        narrow(int64_t(r.height) - in.top - in.bottom) };
}

int32_t ScrollTrackView::minimumThumbLength() const
{
    // The result is the larger of the configured minimum and the minimum length along the axis of
    // the thumb view's first shape.
    if (!m_thumbButtonView || !m_thumbButtonView->getShape(0))
        return m_thumbMinLength;
    const std::shared_ptr<Shape>& normal = m_thumbButtonView->getShape(0);
    return std::max(m_vertical ? normal->getMinHeight() : normal->getMinWidth(), m_thumbMinLength);
}

int32_t ScrollTrackView::thumbLength(const SliderBase& slider) const
{
    Rect a = area(slider);
    int32_t length = m_vertical ? a.height : a.width;
    int64_t range = int64_t(slider.getMaximum()) - slider.getMinimum();
    if (range <= 0)
        return length;
    // With length 100, extent 20 and range 200, n is 10. n is capped at the track length first,
    // and the minimum is applied afterwards, so the minimum wins even when it is longer than the
    // track.
    int64_t n = int64_t(length) * slider.getExtent() / range;
    return narrow(std::max<int64_t>(minimumThumbLength(), std::min<int64_t>(n, length)));
}

Rect ScrollTrackView::thumbRect(const SliderBase& slider) const
{
    Rect a = area(slider);
    // span counts the values the thumb's leading edge can take. When it is zero or less, the thumb
    // fills the whole area.
    int64_t span = int64_t(slider.getMaximum()) - slider.getExtent() - slider.getMinimum();
    if (span <= 0)
        return a;
    int32_t length = m_vertical ? a.height : a.width;
    int32_t thumb = thumbLength(slider);
    int64_t along = m_inverted ? int64_t(slider.getMaximum()) - slider.getExtent() - slider.getValue()
                               : int64_t(slider.getValue()) - slider.getMinimum();
    int64_t room = int64_t(length) - thumb;
    // With length 100, thumb 20, span 180 and value 90 (minimum 0), off = 80 × 90 / 180 = 40. A
    // thumb longer than the area leaves room negative, and the clamp then keeps off at 0.
    int32_t off = narrow(std::clamp<int64_t>(room * along / span, 0, std::max<int64_t>(room, 0)));
    if (m_vertical)
        return { a.x, a.y + off, a.width, thumb };
    return { a.x + off, a.y, thumb, a.height };
}

Point ScrollTrackView::getThumbPosition(const SliderBase& slider)
{
    Rect t = thumbRect(slider);
    return { t.x + t.width / 2, t.y + t.height / 2 };
}

bool ScrollTrackView::hitTest(int32_t x, int32_t y, const SliderBase& slider)
{
    if (m_trackShape)
        return m_trackShape->hitTest(x, y, slider.getRect());
    return rectContains(slider.getRect(), x, y);
}

bool ScrollTrackView::hitThumb(int32_t x, int32_t y, const SliderBase& slider)
{
    return rectContains(thumbRect(slider), x, y);
}

int32_t ScrollTrackView::hitTrack(int32_t x, int32_t y, const SliderBase& slider)
{
    return sideOfThumb(slider.getRect(), thumbRect(slider), x, y, m_vertical, m_inverted);
}

int32_t ScrollTrackView::positionAlongTrack(int32_t x, int32_t y, const SliderBase& slider)
{
    int32_t p = m_vertical ? y : x;
    return m_inverted ? narrow(int64_t(trackStart(slider)) + trackEnd(slider) - p) : p;
}

int32_t ScrollTrackView::trackStart(const SliderBase& slider)
{
    Rect a = area(slider);
    return m_vertical ? a.y : a.x;
}

int32_t ScrollTrackView::trackEnd(const SliderBase& slider)
{
    Rect a = area(slider);
    int64_t span = int64_t(slider.getMaximum()) - slider.getExtent() - slider.getMinimum();
    if (span <= 0)
        return m_vertical ? a.y + a.height : a.x + a.width;
    int32_t length = m_vertical ? a.height : a.width;
    int64_t range = int64_t(slider.getMaximum()) - slider.getMinimum();
    // The maximum's position is extrapolated past the thumb's last offset so that the track scale
    // matches thumbRect. With range 200, span 180 and room 80, end = start + 16000 / 180 = start +
    // 88, and value 90 then maps to start + 90 × 88 / 200 = start + 39, next to thumbRect's 40.
    return narrow(trackStart(slider) + range * (int64_t(length) - thumbLength(slider)) / span);
}

Size ScrollTrackView::getPreferredSize()
{
    Insets in = getInsets();
    // Insets at or above Shape::Unbounded add nothing to the preferred size.
    auto bounded = [](int32_t v) { return v < Shape::Unbounded ? v : 0; };
    int32_t horizontal = bounded(in.left) + bounded(in.right);
    int32_t vertical = bounded(in.top) + bounded(in.bottom);
    if (m_vertical)
        return { PreferredThickness + horizontal, PreferredLength + vertical };
    return { PreferredLength + horizontal, PreferredThickness + vertical };
}

Insets ScrollTrackView::getInsets()
{
    return m_trackShape ? m_trackShape->getContentInsets() : Insets {};
}

void ScrollTrackView::draw(image::Image& target, const SliderBase& slider)
{
    if (m_trackShape)
        m_trackShape->draw(target, slider.getRect(), slider.getOpacity());
    drawThumb(m_thumbButtonView.get(), target, thumbRect(slider), slider);
}

}
