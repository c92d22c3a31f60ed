#pragma once

#include "ui/UIComponentWithBG.h"

#include <memory>
#include <string>

namespace ruvo::qiv {

// A text in one font, colour and alignment over a background. Transparent to the mouse.
class TextLabel : public UIComponentWithBG {
public:
    TextLabel(imagecompo::Component* parent, std::string id, std::string styleClass);

    // Stores the text and repaints.
    void setText(const std::u16string& text);
    const std::u16string& getText() const { return m_text; }
    // The text as the label draws it in its current rectangle: the text itself when it fits, else
    // broken onto the following lines at a character while the label has room for them, and cut at
    // a character with an ellipsis where the room ends. A character is shown whole or not at all.
    std::u16string getShownText();
    const std::shared_ptr<TextRenderer>& getRenderer() const { return m_renderer; }

    // The most room the label may take, its insets included (a width of 0 or less: no bounds). With
    // bounds the preferred size breaks the text at characters onto as many lines as the width leaves
    // (the width is also held to the style's "max-width"), and its height is that of all those lines
    // but not more than the bounded height.
    void setSizeBounds(const Size& bounds);
    const Size& getSizeBounds() const { return m_bounds; }
    // Whether the whole text, broken as the preferred size breaks it, fits the bounded height; true
    // without bounds.
    bool fitsSizeBounds();

    void paintContent(screen2d::Canvas& canvas) override;
    Size getPreferredSize() override;

private:
    // The room the painted text takes beyond its laid-out box: its shadow's or outline's reach on each
    // side, on the right at least as far as its glyphs reach past their advances.
    Insets getTextOverhang();
    // The text area: the client area less that room.
    imagecompo::Rect getTextArea();
    std::u16string fitText(const imagecompo::Rect& area);
    // The size of the text broken to fit the bounded width: the text area's width and height, and
    // whether it fits the bounded height.
    struct Wrapped {
        Size text;
        bool fits { true };
    };
    Wrapped wrapToBounds();

    std::shared_ptr<TextRenderer> m_renderer;
    uint32_t m_color { 0xFF000000 };
    std::u16string m_text;
    int32_t m_alignHor { 0 };
    int32_t m_alignVer { 0 };
    int32_t m_lineSpace { 2 };
    Size m_bounds;
};

}
