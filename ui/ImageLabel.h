#pragma once

#include "ui/UIComponentWithBG.h"

#include <memory>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

// One image stretched over the client area, above an optional background. "image-src" names the
// image; "image-width" and "image-height" size the preferred content (percent of the image or
// pixels) and "image-opacity" is the image's opacity (a number, or percent of 255).
class ImageLabel : public UIComponentWithBG {
public:
    ImageLabel(imagecompo::Component* parent, std::string id, std::string styleClass);
    ~ImageLabel() override;

    void setImage(std::shared_ptr<image::Image> image);
    const std::shared_ptr<image::Image>& getImage() const { return m_image; }
    // The opacity the image is drawn with.
    int32_t imageOpacity() const;

    void paintContent(screen2d::Canvas& canvas) override;
    Size getPreferredSize() override;

private:
    std::shared_ptr<image::Image> m_image;
    LayoutProperty m_imageWidth { LayoutProperty::Percent, 100 };
    LayoutProperty m_imageHeight { LayoutProperty::Percent, 100 };
    LayoutProperty m_imageOpacity { LayoutProperty::Percent, 100 };
};

}
