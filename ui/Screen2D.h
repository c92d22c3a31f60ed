#pragma once

#include "ui/ComponentForward.h"

#include <cstdint>

namespace ruvo::screen2d {

// The fixed-size drawing surface the component tree paints into, and its presentation.
class Screen2D {
public:
    virtual ~Screen2D() = default;

    // The canvas whose target image is the back buffer; null without one.
    virtual Canvas* getCanvas() = 0;
    // A presentation is still in progress (the flipper asks again shortly).
    virtual bool isPresenting() = 0;
    // The presentation lost its contents and needs a complete repaint.
    virtual bool needsFullRedraw() = 0;
    // Part of the back buffer to present next (screen coordinates).
    virtual void invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void invalidateAll() = 0;
    // Shows the invalidated parts.
    virtual void present() = 0;
    // Finishes a frame; also ends the canvas's depth-buffer frame.
    virtual void endFrame() = 0;
    virtual bool canPresentPartially() = 0;
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
    virtual Screen2DInput* getInput() = 0;
};

}
