#pragma once

#include "ui/UIComponentWithBG.h"

#include <memory>
#include <string>

namespace ruvo::qiv {

class TextRenderer;

// What the tool tip and the slider tip share: a short text drawn with the style's "text-renderer"
// and "text-color" in the client area, a preferred size that fits the text, transparency to the
// mouse and no focus.
class TipText : public UIComponentWithBG {
public:
    const std::u16string& getText() const { return m_text; }

    void paintContent(screen2d::Canvas& canvas) override;
    Size getPreferredSize() override;

protected:
    TipText(imagecompo::Component* parent, std::string id, std::string styleClass, std::string typeName);

    // Stores the text and repaints.
    void setTipText(std::u16string text);

private:
    std::shared_ptr<TextRenderer> m_renderer;
    uint32_t m_textColor { 0xFF000000 };
    std::u16string m_text;
};

}
