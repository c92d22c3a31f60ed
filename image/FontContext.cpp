/*
 * Creates a platform face from a description and renders one character at a time into a reusable
 * byte buffer, exposed as an ImageBS. create maps the face name, fills a FontRequest and caches
 * the face metrics. render takes raw coverage levels from the face, scales them into m_buffer with
 * rows padded to 4 bytes, and points m_coverage at that buffer. m_coverage borrows m_buffer, so it
 * is reset before the buffer can be resized, and any create or render invalidates what coverage()
 * returned.
 */
#include "image/FontContext.h"

#include "core/TextEncoding.h"
#include "image/FontFaceMapping.h"
#include "image/ImageBS.h"

#include <cstring>

namespace ruvo::image {

FontContext::FontContext(platform::GlyphSource& source)
    : m_source(source)
{
}

FontContext::~FontContext() = default;

bool FontContext::create(const FontDescription& description)
{
    platform::FontRequest request;
    request.face = mapFontFace(description.face, description.flags, util::getAnsiCodePage());
    request.width = description.width;
    request.height = description.height;
    request.weight = description.weight;
    request.italic = (description.flags & FontItalic) != 0;
    request.monospace = (description.flags & FontMonospace) != 0;
    request.vertical = description.isVertical();
    // The old coverage belongs to the old font's glyph. Clearing it first also leaves no coverage
    // if creation fails.
    m_coverage.reset();
    m_face = m_source.createFace(request);
    if (!m_face) {
        m_state = State::NoFont;
        return false;
    }
    m_metrics = m_face->metrics();
    m_state = State::FontReady;
    return true;
}

std::u16string FontContext::faceName() const
{
    return m_face ? m_face->faceName() : std::u16string();
}

bool FontContext::render(uint32_t c)
{
    // The shortcut applies only in GlyphRendered. After a successful create the state is
    // FontReady, so even the same character is rendered again for the new face.
    if (m_state == State::GlyphRendered && c == m_character)
        return true;
    if (m_state == State::NoFont)
        return false;
    platform::GlyphShape shape;
    // m_shape, m_character and m_coverage have not been touched yet, so a failure leaves the
    // previous character current.
    if (!m_face->renderGlyph(c, shape, m_levels))
        return false;
    int32_t width = shape.blackBoxWidth;
    int32_t height = shape.blackBoxHeight;
    // An empty box, or a box with fewer levels than width times height, becomes a glyph without
    // pixels. render still succeeds, keeping the advances, but coverage() will be null.
    if (width <= 0 || height <= 0 || m_levels.size() < static_cast<size_t>(width) * height) {
        shape.blackBoxWidth = 0;
        shape.blackBoxHeight = 0;
        width = height = 0;
    }
    m_shape = shape;
    m_character = c;
    // This must happen before the resize below, because the old coverage points into m_buffer.
    m_coverage.reset();
    // Rows are padded to 4 bytes, as the coverage images of the cache expect.
    size_t rowBytes = (static_cast<size_t>(width) + 3) & ~size_t(3);
    size_t size = rowBytes * height;
    if (m_buffer.size() < size)
        m_buffer.resize(size);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = m_levels.data() + static_cast<size_t>(y) * width;
        uint8_t* out = m_buffer.data() + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            unsigned level = in[x] > platform::MaxCoverageLevel ? platform::MaxCoverageLevel : in[x];
            // Levels are first clamped to MaxCoverageLevel. Level v then becomes 4v - 1, so level
            // 1 gives 3 and level 64 gives 255.
            out[x] = level == 0 ? 0 : static_cast<uint8_t>(4 * level - 1);
        }
    }
    if (size > 0) {
        ImageMemoryPtr notOwned;
        // The origin is (-originX, originY), which puts the pen on the baseline at coverage
        // coordinate (0, 0).
        m_coverage = std::make_unique<ImageBS>(notOwned, m_buffer.data(), width, height, -shape.originX,
            shape.originY, static_cast<int32_t>(rowBytes));
    }
    m_state = State::GlyphRendered;
    return true;
}

}
