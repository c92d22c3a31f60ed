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
    const std::shared_ptr<TextRenderer>& getRenderer() const { return m_renderer; }

    void paintContent(screen2d::Canvas& canvas) override;
    Size getPreferredSize() override;

private:
    std::shared_ptr<TextRenderer> m_renderer;
    uint32_t m_color { 0xFF000000 };
    std::u16string m_text;
    int32_t m_alignHor { 0 };
    int32_t m_alignVer { 0 };
    int32_t m_lineSpace { 2 };
};

}
