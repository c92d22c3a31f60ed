#pragma once

#include "core/Rect.h"
#include "ui/StyleValue.h"
#include "ui/UIComponent.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

class EditBox;
struct EditBoxViewParams;

// The skin of an edit box, built from an "EditBoxView" block and shared by every box whose rules
// name it. It draws the shape of the box's state (disabled, focused or normal), the characters one
// by one, the caret and the selection, and answers where the text, the caret and a character lie.
class EditBoxView {
public:
    static constexpr int32_t DefaultCaretWidth = 3;
    static constexpr int32_t DefaultCaretHeight = 16;

    explicit EditBoxView(const EditBoxViewParams& params);
    ~EditBoxView();

    void acquireImages();
    void releaseImages();

    // The box's own rectangle shrunk by the current shape's content insets; empty without a shape.
    imagecompo::Rect getTextRect(const EditBox& box) const;
    imagecompo::Rect getCaretRect(const EditBox& box) const;
    // The character index whose left half or any earlier place holds x (box coordinates); the
    // length past the last character; −1 when no character can be shown.
    int32_t getCharIndexAt(const EditBox& box, int32_t x) const;
    void paint(image::Image& target, const EditBox& box) const;
    Size getPreferredSize() const;
    bool hitTest(const EditBox& box, int32_t x, int32_t y) const;
    Insets getInsets(const EditBox& box) const;

    const std::shared_ptr<TextRenderer>& getTextRenderer() const { return m_textRenderer; }
    int32_t caretWidth() const;
    int32_t caretHeight() const;

private:
    const std::shared_ptr<Shape>& currentShape(const EditBox& box) const;
    uint32_t currentTextColor(const EditBox& box) const;
    int32_t advance(uint32_t codePoint) const;
    // Visits every character with its pen position and advance; false from visit stops the walk.
    // Returns the pen after the last visited character. Nothing is visited when the text rectangle
    // is empty.
    void walk(const EditBox& box, const std::function<bool(uint32_t index, int32_t x, int32_t y, int32_t advance)>& visit,
        int32_t& endX, int32_t& endY) const;

    std::shared_ptr<Shape> m_shapeNormal;
    std::shared_ptr<Shape> m_shapeFocused;
    std::shared_ptr<Shape> m_shapeDisabled;
    std::shared_ptr<TextRenderer> m_textRenderer;
    uint32_t m_textColorNormal;
    uint32_t m_textColorFocused;
    uint32_t m_textColorDisabled;
    int32_t m_caretWidth;
    int32_t m_caretHeight;
};

}
