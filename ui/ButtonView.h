#pragma once

#include "core/Rect.h"
#include "ui/StyleObjectParams.h"
#include "ui/UIComponent.h"

#include <array>
#include <memory>
#include <string>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

class ButtonModel;

// The skin of a button: a shape, a caption colour and a caption offset for each of the seven visual
// states (normal, hovered, pressed while hovered, selected, selected and hovered, selected and
// pressed, disabled), the caption's font and alignment. Shared by every button whose style gives it.
class ButtonView {
public:
    static constexpr int StateCount = ButtonViewStateCount;
    // The caption's line spacing.
    static constexpr int32_t TextLineSpacing = 2;

    ButtonView() = default;
    explicit ButtonView(const ButtonViewParams& params);

    // 6 disabled; selected: 5 pressed, 4 hovered or focused, 3; otherwise 2 pressed, 1 hovered or
    // focused, 0.
    static int getStateIndex(const ButtonModel& model);

    // The state's shape over rect, then (only with bounded insets) the icon and the caption inside
    // rect shrunk by insets. The caption is drawn without the opacity.
    void draw(image::Image* target, const imagecompo::Rect& rect, const ButtonModel& model, const image::Image* icon,
        const std::u16string& text, bool bounded, const Insets& insets, int32_t opacity);
    // The state's shape decides; without one the point must lie in rect.
    bool hitTest(const ButtonModel& model, const imagecompo::Rect& rect, int32_t x, int32_t y);
    Size getPreferredSize(const image::Image* icon, const std::u16string& text, bool bounded, const Insets& insets);

    // Indexes outside 0..6 are ignored.
    void setShape(int index, std::shared_ptr<Shape> shape);
    const std::shared_ptr<Shape>& getShape(int index) const { return m_shapes[static_cast<size_t>(index)]; }
    void setTextRenderer(std::shared_ptr<TextRenderer> renderer) { m_textRenderer = std::move(renderer); }
    const std::shared_ptr<TextRenderer>& getTextRenderer() const { return m_textRenderer; }
    uint32_t getTextColor(int index) const { return m_textColor[static_cast<size_t>(index)]; }
    // The caption's offset in a state (index 0..6).
    int32_t getTextLeft(int index) const { return m_textLeft[static_cast<size_t>(index)]; }
    int32_t getTextTop(int index) const { return m_textTop[static_cast<size_t>(index)]; }

    // Every shape of the view takes (gives back) one use of its images.
    void acquireImages();
    void releaseImages();

private:
    std::array<std::shared_ptr<Shape>, StateCount> m_shapes;
    std::shared_ptr<TextRenderer> m_textRenderer;
    int32_t m_textAlignHor { 0 };
    int32_t m_textAlignVer { 1 };
    std::array<int32_t, StateCount> m_textLeft {};
    std::array<int32_t, StateCount> m_textTop {};
    std::array<uint32_t, StateCount> m_textColor {};
};

}
