#pragma once

#include "scenario/ContextHolder.h"
#include "ui/InputableComponent.h"

#include <cstdint>

namespace tyr {

class ImageEffector;

// The root of the game picture (global layer -1): it covers the window's client area, paints a
// transparent black background or, after a fade out, an opaque fill colour, and is the target of
// the screen fades. It is opaque, so nothing beneath it is painted, and it takes key input.
// Its saved record: one byte fill flag (0 or 1), u32 fill colour (RGB in the low 24 bits).
class ScreenArea final : public ruvo::imagecompo::InputableComponent, public ContextHolder {
public:
    // The effector is not owned and must outlive the area.
    explicit ScreenArea(ImageEffector* effector);

    void paintContent(ruvo::screen2d::Canvas& canvas) override;

    // Fades the whole screen from the colour to the live picture (fromColor) or from the live
    // picture to the colour, as effect 4 of the effector for the duration. After a fade to the colour
    // the area stays filled and its children hidden. Nothing happens when the effector serves
    // another target.
    void fade(uint32_t color, bool fromColor, int32_t durationMs);

    bool isFilled() const { return m_fill; }
    uint32_t getFillColor() const { return m_fillColor; }
    ImageEffector* getEffector() const { return m_effector; }

    // Finishes a fade of this area; no fill, colour 0, children shown.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // ruvo::io::IOFormatException for a short record; the children are hidden exactly when the fill
    // flag is set.
    bool load(ruvo::io::InputStream& stream) override;

private:
    ImageEffector* m_effector;
    bool m_fill { false };
    uint32_t m_fillColor { 0 };
};

}
