#pragma once

#include "ui/InputableComponent.h"
#include "ui/TextDrawComponentImpl.h"

namespace ruvo::imagecompo {

// An input-capable component showing a text box image, scaled about a pivot and with an opacity. Its own
// rectangle follows the rendered image. Without a rasterizer the text box makes its own.
class TextDrawComponent : public InputableComponent, public TextDrawComponentImpl {
public:
    explicit TextDrawComponent(std::shared_ptr<image::TextRasterizer> rasterizer = nullptr)
        : TextDrawComponentImpl(std::move(rasterizer))
    {
        setOwner(this);
    }
    ~TextDrawComponent() override;

    // Brings the text box up to date, then draws its image.
    void paintContent(screen2d::Canvas& canvas) override;
};

}
