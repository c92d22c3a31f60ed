/*
 * Holds one shared image and draws it after the background, stretched over the client area. The
 * constructor reads the image id, sizes and opacity from style properties. paintContent blits the
 * image with the opacity from imageOpacity, and getPreferredSize turns the size properties into
 * content lengths. setImage swaps the image and invalidates the component so the next paint shows
 * it.
 */
#include "ui/ImageLabel.h"

#include "image/Image.h"
#include "image/StretchBlit.h"
#include "raster3d/Canvas.h"
#include "ui/ImageLoader.h"
#include "ui/StyleRuleStore.h"

namespace ruvo::qiv {

namespace {

// Pixels are used as given. Percent scales the image's side, e.g. 50 percent of a 300-pixel-wide
// image gives 150; the product is formed in 64 bits before the division. With no image, or any
// other kind, the result is 0.
int32_t contentLength(const LayoutProperty& property, const image::Image* image, bool width)
{
    if (property.kind == LayoutProperty::Pixels)
        return property.value;
    if (property.kind == LayoutProperty::Percent) {
        if (!image)
            return 0;
        int64_t length = width ? image->width() : image->height();
        return static_cast<int32_t>(length * property.value / 100);
    }
    return 0;
}

}

ImageLabel::ImageLabel(imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "ImageLabel")
{
    // The default of -1 makes loadImage return null, so a label with no image-src starts without
    // an image.
    setImage(loadImage(getStyleIntProperty(this, "image-src", -1)));
    m_imageWidth = getStyleLayoutProperty(this, "image-width", m_imageWidth);
    m_imageHeight = getStyleLayoutProperty(this, "image-height", m_imageHeight);
    m_imageOpacity = getStyleLayoutProperty(this, "image-opacity", m_imageOpacity);
    setVisible(true);
}

ImageLabel::~ImageLabel() = default;

void ImageLabel::setImage(std::shared_ptr<image::Image> image)
{
    m_image = std::move(image);
    invalidateRect();
}

int32_t ImageLabel::imageOpacity() const
{
    if (m_imageOpacity.kind == LayoutProperty::Number)
        return m_imageOpacity.value;
    if (m_imageOpacity.kind == LayoutProperty::Percent)
        return static_cast<int32_t>(int64_t(m_imageOpacity.value) * 255 / 100);
    return 255;
}

void ImageLabel::paintContent(screen2d::Canvas& canvas)
{
    UIComponentWithBG::paintContent(canvas);
    // Only the background is painted when there is no image or the canvas has no backing image.
    if (!m_image || !canvas.getImage())
        return;
    Insets in = getClientInsets(getLastAvailable());
    const imagecompo::Rect& r = getRect();
    // The whole source image goes into the component rectangle shrunk by the client insets, so the
    // image is scaled to that area whatever its own size.
    image::stretchBlitAlpha(canvas.getImage().get(), m_image.get(), r.x + in.left, r.y + in.top,
        r.width - in.left - in.right, r.height - in.top - in.bottom, 0, 0, m_image->width(), m_image->height(),
        imageOpacity());
}

Size ImageLabel::getPreferredSize()
{
    // Both lengths start at 100 percent, so by default the preferred content is the image's own
    // size; with no image, percent lengths give 0.
    return computePreferredSize(
        contentLength(m_imageWidth, m_image.get(), true), contentLength(m_imageHeight, m_image.get(), false));
}

}
