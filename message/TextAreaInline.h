#pragma once

#include "core/Rect.h"
#include "ui/Inline.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
class ImageBS;
}

namespace tyr::textarealayer {

struct CharAtr;
class TextArea;

using Rect = ruvo::imagecompo::Rect;

// An inline of a message window: it knows whether it is shown, draws itself and reports its ink.
class Inline : public ruvo::textlayout::Inline {
public:
    // Moving a shown inline adds its ink at the old and the new place to the owner's shown area,
    // so the next repaint covers the move.
    void place(int x, int baselineY, int visualLine) override;
    // Pass 0 draws decorations, pass 1 bodies and images; the pen is in canvas coordinates.
    virtual void draw(ruvo::image::Image& canvas, int penX, int penY, int pass) const = 0;
    // The ink rectangle relative to the text anchor.
    virtual Rect inkRect() const = 0;

    Rect* shownArea { nullptr };
    bool shown { false };
    bool vertical { false };
};

class Character final : public Inline {
public:
    void draw(ruvo::image::Image& canvas, int penX, int penY, int pass) const override;
    Rect inkRect() const override;

    std::shared_ptr<const CharAtr> atr;
    std::shared_ptr<ruvo::image::ImageBS> body;
    std::shared_ptr<ruvo::image::ImageBS> decoration;
    Rect ink;       // relative to the pen: both glyphs moved by their offsets
    int shift { 0 }; // pixels the glyph moves along the line (punctuation compression)
};

class InlineImage final : public Inline {
public:
    void draw(ruvo::image::Image& canvas, int penX, int penY, int pass) const override;
    Rect inkRect() const override;

    int32_t resourceId { -1 };
    std::shared_ptr<ruvo::image::Image> image;
};

// A run of inlines [from, to) of one text area, used by choices inside the message window. The
// owner is cleared when the text area drops its ranges.
struct InlineRange {
    uint32_t from { 0 };
    uint32_t to { 0 };
    TextArea* owner { nullptr };
};

// The rectangle {left, top, width, height} of an image in its own coordinates (its origin at 0, 0).
Rect imageRect(const ruvo::image::Image* image);

}
