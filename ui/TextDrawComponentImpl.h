#pragma once

#include "ui/TextBoxImage.h"

namespace ruvo::imagecompo {

class TextDrawComponent;

// The text box of a text draw component: its image is shown scaled about a pivot (scale in 1/2048,
// 2048 = 1.0) with an opacity. Scale, pivot and opacity are plain values: setting them neither moves the
// component nor repaints it (updateComponentRect and an invalidation do).
class TextDrawComponentImpl : public TextBoxImage {
public:
    static constexpr int32_t kUnitScale = 2048;

    explicit TextDrawComponentImpl(std::shared_ptr<image::TextRasterizer> rasterizer = nullptr)
        : TextBoxImage(std::move(rasterizer))
    {
    }

    void setOwner(TextDrawComponent* owner) { m_owner = owner; }
    void setScale(int32_t scaleX, int32_t scaleY) { m_scaleX = scaleX, m_scaleY = scaleY; }
    void setPivot(int32_t x, int32_t y) { m_pivotX = x, m_pivotY = y; }
    void setTextOpacity(int32_t opacity) { m_opacity = opacity; }
    int32_t getScaleX() const { return m_scaleX; }
    int32_t getScaleY() const { return m_scaleY; }
    int32_t getPivotX() const { return m_pivotX; }
    int32_t getPivotY() const { return m_pivotY; }
    int32_t getTextOpacity() const { return m_opacity; }

    // Moves the owner's own rectangle onto the output image scaled about the pivot.
    void updateComponentRect();
    // Updates the owner's rectangle and repaints it.
    void contentChanged() override;

private:
    TextDrawComponent* m_owner { nullptr };
    int32_t m_scaleX { kUnitScale };
    int32_t m_scaleY { kUnitScale };
    int32_t m_pivotX { 0 };
    int32_t m_pivotY { 0 };
    int32_t m_opacity { 255 };
};

}
