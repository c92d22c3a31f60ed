/*
 * Keeps the process-wide display settings in one function-local static. It also computes the view
 * rectangle for each stretch method.
 */
#include "ui/DisplaySettings.h"

namespace ruvo::screen2d::sdl {

namespace {

DisplaySettings& globalSettings()
{
    static DisplaySettings settings;
    return settings;
}

}

const DisplaySettings& getDisplaySettings() { return globalSettings(); }
void setDisplaySettings(const DisplaySettings& settings) { globalSettings() = settings; }

imagecompo::Rect computeStretchedView(int32_t method, int32_t cw, int32_t ch, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return {};
    auto fitted = [&](bool fill) -> imagecompo::Rect {
        // For example, client 800x600 and screen 400x200 give h1 = 400. Fit returns
        // {0,100,800,400}, while fill falls through to w1 = 1200 and gives {-200,0,1200,600}.
        int64_t h1 = int64_t(h) * cw / w;
        if (fill ? h1 >= ch : h1 <= ch)
            return { 0, int32_t((ch - h1) / 2), cw, int32_t(h1) };
        int64_t w1 = int64_t(w) * ch / h;
        return { int32_t((cw - w1) / 2), 0, int32_t(w1), ch };
    };
    switch (method) {
    case 1: return fitted(true);
    case 2: return { 0, 0, cw, ch };
    // A screen larger than the client area gives negative offsets.
    case 3: return { (cw - w) / 2, (ch - h) / 2, w, h };
    default: return fitted(false);
    }
}

}
