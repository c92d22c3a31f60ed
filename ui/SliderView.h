/*
 * Declares the two concrete slider skins. SliderView stores a fixed thumb size and centre offset
 * plus a track length and width. ScrollTrackView stores only orientation, the thumb view, the
 * track shape and a minimum thumb length, and derives the thumb's size from the slider's extent.
 * Both hold their thumb ButtonView and track Shape by shared_ptr and pass acquireImages and
 * releaseImages on to them.
 */
#pragma once

#include "ui/SliderViewBase.h"

#include <memory>

namespace ruvo::qiv {

class ButtonView;
struct SliderViewParams;

// A fixed-size thumb on a thin track ("SliderView" blocks).
class SliderView : public SliderViewBase {
public:
    explicit SliderView(const SliderViewParams& params);
    ~SliderView() override;

    bool isVertical() const override { return m_vertical; }
    bool isInverted() const override { return m_inverted; }
    void acquireImages() override;
    void releaseImages() override;
    void draw(image::Image& target, const SliderBase& slider) override;
    bool hitTest(int32_t x, int32_t y, const SliderBase& slider) override;
    bool hitThumb(int32_t x, int32_t y, const SliderBase& slider) override;
    int32_t hitTrack(int32_t x, int32_t y, const SliderBase& slider) override;
    int32_t positionAlongTrack(int32_t x, int32_t y, const SliderBase& slider) override;
    int32_t trackStart(const SliderBase& slider) override;
    int32_t trackEnd(const SliderBase& slider) override;
    Size getPreferredSize() override;
    Insets getInsets() override { return {}; }
    imagecompo::Point getThumbPosition(const SliderBase& slider) override;

    imagecompo::Rect trackRect(const SliderBase& slider) const;
    // Non-const because it calls the virtual, non-const getThumbPosition.
    imagecompo::Rect thumbRect(const SliderBase& slider);

private:
    bool m_vertical;
    bool m_inverted;
    int32_t m_thumbWidth;
    int32_t m_thumbHeight;
    // Offsets from the thumb rectangle's corner to its centre point; they also set how far
    // trackStart lies from the slider's edge.
    int32_t m_thumbCenterX;
    int32_t m_thumbCenterY;
    std::shared_ptr<ButtonView> m_thumbButtonView;
    // Used only by getPreferredSize; the track that is drawn follows the slider's actual
    // rectangle.
    int32_t m_trackLength;
    int32_t m_trackWidth;
    std::shared_ptr<Shape> m_trackShape;
};

// A thumb whose length shows the visible part of the range ("ScrollTrackView" blocks).
class ScrollTrackView : public SliderViewBase {
public:
    // The preferred length along the axis and the thickness across it, before the track shape's
    // bounded content insets are added.
    static constexpr int32_t PreferredLength = 64;
    static constexpr int32_t PreferredThickness = 16;

    explicit ScrollTrackView(const struct ScrollTrackViewParams& params);
    ~ScrollTrackView() override;

    bool isVertical() const override { return m_vertical; }
    bool isInverted() const override { return m_inverted; }
    void acquireImages() override;
    void releaseImages() override;
    void draw(image::Image& target, const SliderBase& slider) override;
    bool hitTest(int32_t x, int32_t y, const SliderBase& slider) override;
    bool hitThumb(int32_t x, int32_t y, const SliderBase& slider) override;
    int32_t hitTrack(int32_t x, int32_t y, const SliderBase& slider) override;
    int32_t positionAlongTrack(int32_t x, int32_t y, const SliderBase& slider) override;
    int32_t trackStart(const SliderBase& slider) override;
    int32_t trackEnd(const SliderBase& slider) override;
    Size getPreferredSize() override;
    Insets getInsets() override;
    imagecompo::Point getThumbPosition(const SliderBase& slider) override;

    // The track's rectangle less the track shape's content insets.
    imagecompo::Rect area(const SliderBase& slider) const;
    int32_t thumbLength(const SliderBase& slider) const;
    imagecompo::Rect thumbRect(const SliderBase& slider) const;

private:
    int32_t minimumThumbLength() const;

    bool m_vertical;
    bool m_inverted;
    std::shared_ptr<ButtonView> m_thumbButtonView;
    std::shared_ptr<Shape> m_trackShape;
    // A lower bound on the thumb's length, combined with the minimum size of the thumb view's
    // first shape.
    int32_t m_thumbMinLength;
};

}
