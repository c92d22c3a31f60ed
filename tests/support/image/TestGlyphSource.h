#pragma once

#include "platform/GlyphSource.h"

#include <cstdint>
#include <set>

namespace ruvo::image::test {

// A font source with fixed, easily computed metrics, for exact layout and cache tests. For an em of
// E (the request's height, 16 for 0):
// - text metrics: height E, ascent 3E/4, descent E - 3E/4, average width E/2; underline top 2
//   below the baseline, 1 thick; strike-out top E/4 above the baseline, 1 thick;
// - no glyph for control codes (below U+0020), U+E000 and any character in missingCharacters;
// - U+0020: advance E/2, no pixels;
// - other characters below U+0100 ("narrow"): advance E/2, a box of (E/2 - 2) x (3E/4) whose top
//   left lies 1 right of the pen and 3E/4 above the baseline, fully covered (level 64);
// - U+2591: a ramp 65 x 1 with levels 0..64 left to right, top on the baseline, advance 65;
// - U+0192 (a hooked f): as a narrow character, but its box is E/2 + 1 wide, so its last two
//   columns lie past its advance, as the arm or flag of a letter of a real font often does;
// - everything else ("wide"): advance E, a box of (E - 2) x (E - 2), top left 1 right of the pen
//   and 3E/4 - 1 above the baseline, fully covered.
// In vertical faces the advance goes down (advanceX 0, advanceY as above) and each box is centred
// across the pen with its top 1 below it.
// Face "NoSuchFont" cannot be created, nor (as with the FreeType source) a face whose height or
// width is over 4096 pixels either way.
class TestGlyphSource final : public platform::GlyphSource {
public:
    std::unique_ptr<platform::GlyphFace> createFace(const platform::FontRequest& request) override;

    // Glyph renders so far, over all faces of this source.
    int renderCount() const { return m_renderCount; }
    void resetRenderCount() { m_renderCount = 0; }
    // The requests of the faces created so far, last one last.
    const platform::FontRequest& lastRequest() const { return m_lastRequest; }

    std::set<uint32_t> missingCharacters;

private:
    friend class TestGlyphFace;
    int m_renderCount { 0 };
    platform::FontRequest m_lastRequest;
};

}
