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

    void paintContent(screen2d::Canvas& canvas) override;
    Size getPreferredSize() override;

private:
    // The text area: the client area less the room the text's shadow or outline takes.
    imagecompo::Rect getTextArea();
    std::u16string fitText(const imagecompo::Rect& area);

    std::shared_ptr<TextRenderer> m_renderer;
    uint32_t m_color { 0xFF000000 };
    std::u16string m_text;
    int32_t m_alignHor { 0 };
    int32_t m_alignVer { 0 };
    int32_t m_lineSpace { 2 };
};

}
