/*
 * Renders one string into its own ARGB image in two lazy stages driven by dirty flags.
 * updateGeometry sizes the output image to the background's rectangle joined with the text area,
 * then renders. render clears that image, copies the background and draws the aligned text clipped
 * to the text area. Setters only raise a flag, so nothing is drawn until a caller runs these two.
 */
#include "ui/TextBoxImage.h"

#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/Rect.h"
#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/FontDescription.h"
#include "image/ImageClipScope.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "image/TextRasterizer.h"

namespace ruvo::imagecompo {

namespace {

std::shared_ptr<image::TextRasterizer> makeDefaultRasterizer()
{
    auto rasterizer = std::make_shared<image::TextRasterizer>();
    rasterizer->setFontParams(u"sans-serif", 16, 0, 400, false, false, false);
    rasterizer->setBodyColor(0xFFFFFFFF);
    rasterizer->setDecorColor(0);
    return rasterizer;
}

Rect toRect(const TextBoxRect& r) { return { r.x, r.y, r.width, r.height }; }

// align x span / 2; the product wraps (through unsigned) rather than overflow for absurd alignments.
int64_t alignedOffset(int64_t align, int64_t span)
{
    return static_cast<int64_t>(static_cast<uint64_t>(align) * static_cast<uint64_t>(span)) / 2;
}

}

TextBoxImage::TextBoxImage(std::shared_ptr<image::TextRasterizer> rasterizer)
    : m_rasterizer(rasterizer ? std::move(rasterizer) : makeDefaultRasterizer())
{
}

TextBoxImage::~TextBoxImage() = default;

void TextBoxImage::contentChanged() { }

void TextBoxImage::setText(std::u16string text)
{
    m_text = std::move(text);
    m_contentDirty = true;
}

void TextBoxImage::setTextArea(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_textArea = { x, y, width, height };
    m_geometryDirty = true;
}

void TextBoxImage::setBackgroundImage(std::shared_ptr<image::Image> image)
{
    m_backgroundImage = std::move(image);
    m_geometryDirty = true;
}

void TextBoxImage::setBlockAlign(int32_t align)
{
    if (align == m_blockAlign)
        return;
    m_blockAlign = align;
    m_contentDirty = true;
}

void TextBoxImage::setTextAlign(int32_t align)
{
    if (align == m_textAlign)
        return;
    m_textAlign = align;
    m_contentDirty = true;
}

void TextBoxImage::setFont(const std::u16string& face, int32_t height, int32_t width, int32_t weight, bool italic,
    bool monospace, bool vertical)
{
    m_rasterizer->setFontParams(face, height, width, weight, italic, monospace, vertical);
    m_contentDirty = true;
}

void TextBoxImage::setTextColor(uint32_t color)
{
    m_rasterizer->setBodyColor(color);
    m_contentDirty = true;
}

bool TextBoxImage::updateGeometry()
{
    // Content-only changes do not pass here, so callers must still call render for them.
    if (!m_geometryDirty)
        return false;
    m_geometryDirty = false;
    Rect r = toRect(m_textArea);
    if (m_backgroundImage) {
        const image::Image& bg = *m_backgroundImage;
        Rect both;
        unionRect(both, Rect { -bg.originX(), -bg.originY(), bg.width(), bg.height() }, toRect(m_textArea));
        // A background placed far from the text area would make the image larger than the largest
        // one: it is then drawn only where it meets the text area.
        if (image::isAllowedImageSize(both.width, both.height)) {
            r = both;
        } else {
            core::log(core::LogLevelWarning,
                core::translate("A text box's background and text area together span %d x %d pixels, more than the "
                                "largest image; the background is drawn only within the text area."),
                both.width, both.height);
        }
    }
    TextBoxRect bounds { r.x, r.y, r.width, r.height };
    // The image is recreated only when the bounds change, so unchanged bounds keep the old pixels;
    // render clears them.
    if (!m_outputImage || bounds != m_bounds) {
        m_bounds = bounds;
        // An empty area still gets an image (of no pixels), so that the box has an output.
        m_outputImage = image::createImageBARGB(r.width > 0 ? r.width : 0, r.height > 0 ? r.height : 0, true);
        // The origin makes text-box point (r.x, r.y) land on the image's first pixel, so later
        // drawing can use text-box coordinates directly.
        m_outputImage->setOrigin(-r.x, -r.y);
    }
    // Forced so that a new or resized image gets drawn even when only the geometry changed.
    m_contentDirty = true;
    render();
    return true;
}

bool TextBoxImage::render()
{
    if (!m_contentDirty)
        return false;
    m_contentDirty = false;
    // Before the first updateGeometry there is no image, and the dirty flag is still consumed
    // here.
    if (!m_outputImage)
        return false;
    image::ImageBARGB& out = *m_outputImage;
    // Clears every pixel to zero first, since an older rendering would otherwise show through the
    // new one.
    image::setRect(&out, -out.originX(), -out.originY(), out.width(), out.height(), 0);
    if (m_backgroundImage) {
        const image::Image& bg = *m_backgroundImage;
        image::blit(&out, &bg, -bg.originX(), -bg.originY(), -bg.originX(), -bg.originY(), bg.width(), bg.height());
    }

    image::TextRasterizer& rasterizer = *m_rasterizer;
    bool vertical = (rasterizer.flags() & image::FontVertical) != 0;
    // The text is placed by its baseline, so the usable range is shrunk by the ascent and the
    // descent. Example: area y 0, height 40, ascent 12, font height 16: top 12, bottom 36, and
    // centred block alignment gives y = 12 + 24 / 2 = 24.
    int32_t a = rasterizer.getFontAscent();
    int32_t d = rasterizer.getFontHeight() - a;
    const TextBoxRect& area = m_textArea;
    // In 64 bits: areas and alignments come from scripts, and no sum may overflow.
    int64_t left = int64_t(area.x) + m_insets.left + (vertical ? d : 0);
    int64_t right = int64_t(area.x) + area.width - m_insets.right - (vertical ? a : 0);
    int64_t top = int64_t(area.y) + m_insets.top + (vertical ? 0 : a);
    int64_t bottom = int64_t(area.y) + area.height - m_insets.bottom - (vertical ? 0 : d);
    int64_t x, y;
    if (!vertical) {
        x = left + alignedOffset(m_textAlign, right - left);
        y = top + alignedOffset(m_blockAlign, bottom - top);
    } else {
        // Vertical text swaps the roles: block alignment runs across x and is mirrored, so 0 puts
        // the block at the right edge.
        x = left + alignedOffset(2 - int64_t(m_blockAlign), right - left);
        y = top + alignedOffset(m_textAlign, bottom - top);
    }

    {
        // The clip keeps the text off any background outside the text area. The scope ends after
        // contentChanged, so overrides still see the clip.
        image::ImageClipScope clip(out, area.x, area.y, area.width, area.height);
        if (!out.clipRect().isEmpty())
            rasterizer.drawText(&out, static_cast<int32_t>(x), static_cast<int32_t>(y), m_text.c_str(), m_blockAlign, m_textAlign);
        contentChanged();
    }
    return true;
}

}
