/*
 * Keeps one selected font description and one current glyph, and turns characters into glyph
 * records and coverage images that the shared GlyphCache holds. selectFont has the FontContext
 * create the platform face, clamps the edge radii and rebuilds m_key. selectGlyph looks m_key,
 * with the character set into it, up in the cache; on a miss it renders through the context and
 * inserts a new record that holds only metrics. While a record is current the Font counts itself
 * in the record's holders, which stops trim from evicting it, so dropGlyph runs before every
 * switch and in the destructor. The coverage image is made later, on the first getGlyphImage, and
 * stored in the record for every Font that shares the key.
 */
#include "image/Font.h"

#include "image/BoxBlur.h"
#include "image/FontContext.h"
#include "image/GlyphCache.h"
#include "image/GlyphRecord.h"
#include "image/ImageBS.h"
#include "image/ImageFactories.h"
#include "platform/GlyphSource.h"

#include <algorithm>
#include <cstring>

namespace ruvo::image {

namespace {

// The largest glyph edge radius. Text glows stay far below it; it keeps the blur's window sums
// inside 32 bits and a glyph image's size in reason.
constexpr int32_t MaxGlyphEdge = 64;

// Works in place on the description that was just copied, so the key built from it carries the
// radii that makeGlyphImage will actually apply. edgeStrength is left as given, which is why
// makeGlyphImage raises a strength below 1 itself.
void normaliseEdge(FontDescription& description)
{
    description.edgeX = std::clamp(description.edgeX, 0, MaxGlyphEdge);
    description.edgeY = std::clamp(description.edgeY, 0, MaxGlyphEdge);
}

// An owning copy of the coverage, blurred by the edge when it has one. Coverage pixel (0, 0) lands
// at (edgeX, edgeY) of the result, whose origin keeps the pen where the coverage had it.
std::shared_ptr<ImageBS> makeGlyphImage(const ImageBS& coverage, const FontDescription& description)
{
    // The result grows by the edge on both sides of each axis. For example, a 10x12 coverage with
    // edgeX 2 and edgeY 3 gives a 14x18 image.
    int32_t edgeX = description.edgeX;
    int32_t edgeY = description.edgeY;
    int32_t width = coverage.width();
    int32_t height = coverage.height();
    std::shared_ptr<ImageBS> image = createImageBS(width + 2 * edgeX, height + 2 * edgeY);
    if (edgeX > 0 || edgeY > 0) {
        // Both images are blurred with their origins at 0; the window of result pixel (i, j) is
        // centred on coverage pixel (i - edgeX, j - edgeY).
        ImageMemoryPtr notOwned;
        // Wraps the coverage's pixels and stride through an empty ImageMemoryPtr, so nothing is
        // copied. The origin is set to 0 so that boxBlur's coordinates are plain buffer positions.
        ImageBS source(notOwned, coverage.firstRow(), width, height, 0, 0, coverage.stride());
        // The strength is raised to at least 1 here because selectFont keeps whatever edgeStrength
        // the caller supplied.
        boxBlur(image.get(), &source, 0, 0, image->width(), image->height(), 0, 0, width, height, -edgeX, -edgeY,
            edgeX, edgeY, std::max(description.edgeStrength, 1));
    } else {
        // Without an edge both images have the same size, so the rows are copied directly. Only
        // width bytes are copied per row, because the coverage stride is padded to 4 bytes.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(image->rowAddress(y), coverage.rowAddress(y), static_cast<size_t>(width));
    }
    // The shift by the edge keeps coordinate 0 at the pen. For example, a coverage origin of (-1,
    // 12) with edge (2, 2) becomes (1, 14), so coverage pixel (0, 0) now sits at buffer pixel (2,
    // 2).
    image->setOrigin(coverage.originX() + edgeX, coverage.originY() + edgeY);
    return image;
}

}

// Delegates to the platform's glyph source and to the process-wide cache.
Font::Font()
    : Font(platform::systemGlyphSource(), GlyphCache::instance())
{
}

// m_cache is only a reference, so the cache must outlive this Font. The context starts with no
// font, which matches m_state.
Font::Font(platform::GlyphSource& source, GlyphCache& cache)
    : m_cache(cache)
    , m_context(std::make_unique<FontContext>(source))
{
}

Font::~Font()
{
    // Gives up the hold, so the cache can trim this Font's last glyph once no other Font holds it.
    dropGlyph();
}

void Font::dropGlyph()
{
    // The count is lowered before the pointer is released. The record itself may live on in the
    // cache.
    if (m_glyph)
        --m_glyph->holders;
    m_glyph.reset();
}

void Font::holdGlyph(std::shared_ptr<GlyphRecord> record)
{
    // Dropping first and incrementing afterwards means that holding the record that is already
    // current leaves its count unchanged: it goes down by one and then up by one.
    dropGlyph();
    ++record->holders;
    m_glyph = std::move(record);
}

bool Font::selectFont(const FontDescription& description)
{
    if (!m_context->create(description)) {
        // The context no longer has a face, so the old glyph and state can't stay. m_description
        // keeps its previous value.
        dropGlyph();
        m_state = State::NoFont;
        return false;
    }
    m_description = description;
    // Clamped before the key is built, so that two descriptions differing only in radii above 64
    // share cache entries.
    normaliseEdge(m_description);
    m_key = GlyphKey(m_description, 0);
    // The current glyph was looked up under the old description's key.
    dropGlyph();
    m_state = State::FontSelected;
    return true;
}

void Font::setGlyphEdge(int32_t x, int32_t y, int32_t strength)
{
    if (m_state == State::NoFont)
        return;
    x = std::clamp(x, 0, MaxGlyphEdge);
    y = std::clamp(y, 0, MaxGlyphEdge);
    // Zero or a negative strength becomes 1, the same floor that makeGlyphImage applies.
    strength = strength <= 0 ? 1 : strength;
    // The comparison is made after clamping. If radius 64 is already set, a request for 80 changes
    // nothing and the current glyph stays.
    if (x == m_description.edgeX && y == m_description.edgeY && strength == m_description.edgeStrength)
        return;
    m_description.edgeX = x;
    m_description.edgeY = y;
    m_description.edgeStrength = strength;
    // Any change to the edge makes a new description hash. The state returns to FontSelected even
    // from GlyphSelected, so the next selectGlyph looks the glyph up again.
    m_key = GlyphKey(m_description, 0);
    dropGlyph();
    m_state = State::FontSelected;
}

bool Font::selectGlyph(uint32_t c)
{
    // Repeating the current character skips the cache lookup, so the record is not moved to the
    // front of the recency order.
    if (m_state == State::GlyphSelected && c == m_character && m_glyph)
        return true;
    if (m_state == State::NoFont)
        return false;
    // Only the character part of the hash is recomputed; descriptionHash is reused.
    m_key.setCharacter(c);
    std::shared_ptr<GlyphRecord> record = m_cache.find(m_key);
    if (!record) {
        // On failure m_glyph, m_character and m_state are untouched, so the previous glyph stays
        // current.
        if (!m_context->render(c))
            return false;
        const platform::GlyphShape& shape = m_context->shape();
        record = std::make_shared<GlyphRecord>();
        record->vertical = m_description.isVertical();
        record->advanceX = shape.advanceX;
        record->advanceY = shape.advanceY;
        // The black box is grown by the edge on each side and the advances are kept as rendered.
        // For example, a box of 8x10 with origin (1, 9) and edge 2 becomes 12x14 at (-1, -11),
        // with y measured downward.
        record->boxWidth = shape.blackBoxWidth + 2 * m_description.edgeX;
        record->boxHeight = shape.blackBoxHeight + 2 * m_description.edgeY;
        record->boxX = shape.originX - m_description.edgeX;
        record->boxY = -shape.originY - m_description.edgeY;
        // The new record goes in at the front and still has 0 holders. It survives this insert's
        // trim only because trim never removes the front entry.
        m_cache.insert(m_key, record);
    }
    holdGlyph(std::move(record));
    m_character = c;
    m_state = State::GlyphSelected;
    return true;
}

std::shared_ptr<ImageBS> Font::getGlyphImage()
{
    if (!m_glyph)
        return nullptr;
    if (!m_glyph->imageMade) {
        // Rendering is repeated because the context may have rendered another character since this
        // glyph was selected. render returns at once when the character matches. A glyph without
        // pixels returns null, and imageMade stays false.
        if (!m_context->render(m_character) || !m_context->coverage())
            return nullptr;
        // Uses m_description, which is the description that m_key was built from, so the image
        // matches every Font sharing this record.
        m_glyph->image = makeGlyphImage(*m_context->coverage(), m_description);
        m_glyph->imageMade = true;
    }
    return m_glyph->image;
}

// These getters read the metrics that the context captured when the face was created.
int32_t Font::getHeight() const { return m_state == State::NoFont ? 0 : m_context->metrics().height; }
int32_t Font::getAscent() const { return m_state == State::NoFont ? 0 : m_context->metrics().ascent; }
int32_t Font::getDescent() const { return m_state == State::NoFont ? 0 : m_context->metrics().descent; }
int32_t Font::getAverageCharWidth() const
{
    return m_state == State::NoFont ? 0 : m_context->metrics().averageCharWidth;
}
int32_t Font::getUnderlinePosition() const
{
    return m_state == State::NoFont ? 0 : m_context->metrics().underlinePosition;
}
int32_t Font::getUnderlineSize() const { return m_state == State::NoFont ? 0 : m_context->metrics().underlineSize; }
int32_t Font::getStrikeoutPosition() const
{
    return m_state == State::NoFont ? 0 : m_context->metrics().strikeoutPosition;
}
int32_t Font::getStrikeoutSize() const { return m_state == State::NoFont ? 0 : m_context->metrics().strikeoutSize; }
std::u16string Font::getFaceName() const { return m_state == State::NoFont ? std::u16string() : m_context->faceName(); }

// These getters read the held record, so they describe the last glyph that was selected
// successfully.
int32_t Font::getGlyphLeading() const { return m_glyph ? m_glyph->leading() : 0; }
int32_t Font::getGlyphExtent() const { return m_glyph ? m_glyph->extent() : 0; }
int32_t Font::getGlyphTrailing() const { return m_glyph ? m_glyph->trailing() : 0; }
int32_t Font::getGlyphAdvanceX() const { return m_glyph ? m_glyph->advanceX : 0; }
int32_t Font::getGlyphAdvanceY() const { return m_glyph ? m_glyph->advanceY : 0; }
int32_t Font::getGlyphX() const { return m_glyph ? m_glyph->boxX : 0; }
int32_t Font::getGlyphY() const { return m_glyph ? m_glyph->boxY : 0; }
int32_t Font::getGlyphWidth() const { return m_glyph ? m_glyph->boxWidth : 0; }
int32_t Font::getGlyphHeight() const { return m_glyph ? m_glyph->boxHeight : 0; }

}
