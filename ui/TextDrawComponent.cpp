/*
 * Shows a text box's image inside its owning component, scaled about a pivot in units of 1/2048.
 * The owner's rectangle is recomputed whenever the text box renders, and paint brings the box up
 * to date before drawing it with the stored opacity, either unscaled or stretched into that
 * rectangle.
 */
#include "ui/TextDrawComponent.h"

#include "image/Blit.h"
#include "image/ImageBARGB.h"
#include "image/StretchBlit.h"
#include "raster3d/Canvas.h"

namespace ruvo::imagecompo {

namespace {

// value x scale / 2048, truncated toward zero; the product wraps (through unsigned) for absurd scales.
int64_t scaled(int64_t value, int32_t scale)
{
    return static_cast<int64_t>(static_cast<uint64_t>(value) * static_cast<uint64_t>(int64_t(scale)))
        / TextDrawComponentImpl::kUnitScale;
}

}

// Example: image origin 0, pivot 100, scale 1024 (one half): x = 100 - 50 = 50, so the image's
// left edge moves halfway towards the pivot.
void TextDrawComponentImpl::updateComponentRect()
{
    const image::ImageBARGB* image = getOutputImage().get();
    if (!image || !m_owner)
        return;
    int64_t x = m_pivotX - scaled(int64_t(image->originX()) + m_pivotX, m_scaleX);
    int64_t y = m_pivotY - scaled(int64_t(image->originY()) + m_pivotY, m_scaleY);
    m_owner->setRect({ static_cast<int32_t>(x), static_cast<int32_t>(y),
        static_cast<int32_t>(scaled(image->width(), m_scaleX)), static_cast<int32_t>(scaled(image->height(), m_scaleY)) });
}

void TextDrawComponentImpl::contentChanged()
{
    updateComponentRect();
    if (m_owner)
        m_owner->invalidateRect();
}

TextDrawComponent::~TextDrawComponent() = default;

void TextDrawComponent::paintContent(screen2d::Canvas& canvas)
{
    updateGeometry();
    render();
    const image::ImageBARGB* image = getOutputImage().get();
    image::Image* target = canvas.getImage().get();
    if (!image || !target)
        return;
    // At unit scale the image's origin already places it in text-box coordinates, so it is drawn
    // at offset zero; otherwise it is stretched into the rectangle updateComponentRect set.
    if (getScaleX() == kUnitScale && getScaleY() == kUnitScale) {
        image::drawImageWithOpacity(target, image, 0, 0, getTextOpacity());
    } else {
        const Rect& r = getRect();
        image::stretchBlitAlpha(target, image, r.x, r.y, r.width, r.height, -image->originX(), -image->originY(),
            image->width(), image->height(), getTextOpacity());
    }
}

}
