/*
 * Draws the inlines of a message window, characters as glyph masks and inline images as images,
 * and reports where their ink lands relative to the text anchor. Placement adds the ink before and
 * after a move to a shared shown area, so the owner repaints both places.
 */
#include "message/TextAreaInline.h"

#include "image/Blit.h"
#include "image/GlyphPainting.h"
#include "image/Image.h"
#include "image/ImageBS.h"
#include "message/CharAtr.h"

namespace tyr::textarealayer {

Rect imageRect(const ruvo::image::Image* image)
{
    // A null image gives an empty rectangle, so the ink of an image-less inline covers nothing.
    if (!image)
        return {};
    return { -image->originX(), -image->originY(), image->width(), image->height() };
}

void Inline::place(int x, int baselineY, int visualLine)
{
    // Only a shown inline with a shown area that really moves adds its ink; the stored place
    // changes between the two unions, so the second inkRect reads the new position.
    if (shown && shownArea && (x != placedX || baselineY != placedY)) {
        shownArea->unite(inkRect());
        placedX = x;
        placedY = baselineY;
        shownArea->unite(inkRect());
    }
    ruvo::textlayout::Inline::place(x, baselineY, visualLine);
}

void Character::draw(ruvo::image::Image& canvas, int penX, int penY, int pass) const
{
    if (vertical)
        penY += shift;
    else
        penX += shift;
    if (pass == 1) {
        // A colour whose top byte is zero skips the paint; the decoration test below follows the
        // same rule.
        if (body && (atr->bodyColor >> 24) != 0)
            ruvo::image::paintGlyphMask(&canvas, penX + atr->bodyOffsetX, penY + atr->bodyOffsetY, atr->bodyColor, body.get());
    } else if (pass == 0) {
        if (decoration && (atr->decorationColor >> 24) != 0)
            ruvo::image::paintGlyphMask(&canvas, penX + atr->decorationOffsetX, penY + atr->decorationOffsetY,
                atr->decorationColor, decoration.get());
    }
}

Rect Character::inkRect() const
{
    if (vertical)
        return { ink.x - placedY, ink.y + shift + placedX, ink.width, ink.height };
    // Example: placed at x 100 with shift 2 and ink.x -1, the left edge is 101.
    return { placedX + shift + ink.x, placedY + ink.y, ink.width, ink.height };
}

void InlineImage::draw(ruvo::image::Image& canvas, int penX, int penY, int pass) const
{
    if (pass != 1 || !image)
        return;
    if (vertical)
        ruvo::image::drawImage(&canvas, image.get(), penX + ascent, penY);
    else
        ruvo::image::drawImage(&canvas, image.get(), penX, penY - ascent);
}

Rect InlineImage::inkRect() const
{
    Rect r = imageRect(image.get());
    if (vertical)
        return { ascent + r.x - placedY, placedX + r.y, r.width, r.height };
    return { placedX + r.x, placedY - ascent + r.y, r.width, r.height };
}

}
