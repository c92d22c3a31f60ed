#include "platform/GlyphSource.h"

#include "platform/FontConfig.h"

#include "platform/Utf.h"
#include "platform/VerticalForms.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace ruvo::platform {

namespace {

// Em heights beyond this are refused: a single glyph would need hundreds of megabytes.
constexpr int64_t MaxPixelSize = 4096;
// A request for height 0 gets the size a new font starts with.
constexpr int32_t DefaultPixelSize = 16;

// The library lives until the process ends and is never freed: faces may be released by static
// objects after any destructor of ours would have run.
FT_Library freeTypeLibrary()
{
    static FT_Library library = [] {
        FT_Library created = nullptr;
        return FT_Init_FreeType(&created) == 0 ? created : nullptr;
    }();
    return library;
}

int32_t roundPixels(FT_Pos value26_6)
{
    return static_cast<int32_t>((value26_6 + 32) >> 6);
}

int32_t scaleUnits(FT_Long units, FT_Fixed scale)
{
    return roundPixels(FT_MulFix(units, scale));
}

// Characters that keep their upright form in vertical text: the CJK scripts, full-width forms and
// the symbols that are drawn square. Everything else (Latin, digits, dashes, brackets, the long
// vowel mark) turns 90 degrees clockwise with the line.
bool standsUprightInVerticalText(uint32_t c)
{
    switch (c) {
    case 0x3008: case 0x3009: case 0x300A: case 0x300B: case 0x300C: case 0x300D: case 0x300E:
    case 0x300F: case 0x3010: case 0x3011: case 0x3014: case 0x3015: case 0x3016: case 0x3017:
    case 0x3018: case 0x3019: case 0x301A: case 0x301B: case 0x301C: case 0x3030: case 0x30FC:
    case 0xFF08: case 0xFF09: case 0xFF0D: case 0xFF1A: case 0xFF1B: case 0xFF1C: case 0xFF1E:
    case 0xFF3B: case 0xFF3D: case 0xFF3F: case 0xFF5B: case 0xFF5D: case 0xFF5E: case 0xFF5F:
    case 0xFF60:
        return false;
    default:
        break;
    }
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2460 && c <= 0x24FF) || (c >= 0x25A0 && c <= 0x26FF)
        || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6)
        || (c >= 0x20000 && c <= 0x3FFFF);
}

// A font file mapped read-only once for every face open on it: the pages a face touches are
// mapped in the process once, however many sizes and styles of the font are in use.
class MappedFontFile {
public:
    MappedFontFile(void* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    ~MappedFontFile() { munmap(m_data, m_size); }
    MappedFontFile(const MappedFontFile&) = delete;
    MappedFontFile& operator=(const MappedFontFile&) = delete;

    const FT_Byte* data() const { return static_cast<const FT_Byte*>(m_data); }
    FT_Long size() const { return static_cast<FT_Long>(m_size); }

    // The file's mapping, shared while any face holds it; null when the file cannot be mapped.
    static std::shared_ptr<MappedFontFile> open(const std::string& path)
    {
        static std::mutex s_mutex;
        static std::map<std::string, std::weak_ptr<MappedFontFile>> s_open;
        std::lock_guard lock(s_mutex);
        if (auto found = s_open.find(path); found != s_open.end()) {
            if (auto mapped = found->second.lock())
                return mapped;
        }
        std::erase_if(s_open, [](const auto& item) { return item.second.expired(); });
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat info {};
        void* data = MAP_FAILED;
        if (fstat(fd, &info) == 0 && info.st_size > 0 && static_cast<uint64_t>(info.st_size) <= SIZE_MAX)
            data = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (data == MAP_FAILED)
            return nullptr;
        auto mapped = std::make_shared<MappedFontFile>(data, static_cast<size_t>(info.st_size));
        s_open[path] = mapped;
        return mapped;
    }

private:
    void* m_data;
    size_t m_size;
};

FcConfig* fontConfig()
{
    return sharedFontConfig();
}

int requestedWeight(const FontRequest& request)
{
    return request.weight <= 0 ? 400 : std::clamp(request.weight, 1, 1000);
}

// What fontconfig found for a request.
struct FaceMatch {
    std::string file;
    int index { 0 };
    std::string family;
    bool embolden { false };
    bool oblique { false };
};

bool matchFace(const FontRequest& request, const std::string& family, int32_t pixelSize, FaceMatch& match)
{
    FcConfig* config = fontConfig();
    FcPattern* pattern = config ? FcPatternCreate() : nullptr;
    if (!pattern)
        return false;
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(requestedWeight(request)));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (request.monospace)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return false;
    FcChar8* file = nullptr;
    FcChar8* foundFamily = nullptr;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        match.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(found, FC_INDEX, 0, &match.index) != FcResultMatch)
            match.index = 0;
        if (FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch)
            match.family = reinterpret_cast<const char*>(foundFamily);
    }
    FcPatternDestroy(found);
    return ok;
}

class FreeTypeGlyphFace final : public GlyphFace {
public:
    FreeTypeGlyphFace(FT_Face face, std::shared_ptr<MappedFontFile> file, const FaceMatch& match, bool vertical)
        : m_file(std::move(file))
        , m_face(face)
        , m_family(utf8ToUtf16(match.family))
        , m_embolden(match.embolden)
        , m_oblique(match.oblique)
        , m_vertical(vertical)
    {
    }
    ~FreeTypeGlyphFace() override { FT_Done_Face(m_face); }

    void readMetrics();
    void readVerticalForms();
    const FontMetrics& metrics() const override { return m_metrics; }
    std::u16string faceName() const override { return m_family; }
    bool renderGlyph(uint32_t c, GlyphShape& shape, std::vector<uint8_t>& coverage) override;

private:
    bool loadGlyph(FT_UInt index, bool upright);
    void placeGlyph(bool upright, FT_Pos horizontalAdvance, GlyphShape& shape) const;

    std::shared_ptr<MappedFontFile> m_file; // outlives m_face, which reads from it
    FT_Face m_face;
    std::u16string m_family;
    bool m_embolden;
    bool m_oblique;
    bool m_vertical;
    FontMetrics m_metrics;
    std::unordered_map<uint16_t, uint16_t> m_verticalForms; // glyph -> upright vertical form
};

void FreeTypeGlyphFace::readVerticalForms()
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(m_face, TTAG_GSUB, 0, nullptr, &length) != 0 || length == 0)
        return;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(m_face, TTAG_GSUB, 0, table.data(), &length) == 0)
        m_verticalForms = platform::readVerticalForms(table.data(), table.size());
}

// The metrics follow the OS/2 table where the face has one, as Windows reads them: ascent and
// descent from the Windows values, the strike-out from its own fields, the underline from the
// PostScript table (top edge of the stroke).
void FreeTypeGlyphFace::readMetrics()
{
    FT_Fixed xScale = m_face->size->metrics.x_scale;
    FT_Fixed yScale = m_face->size->metrics.y_scale;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
    bool hasOs2 = os2 && os2->version != 0xFFFF;
    FontMetrics& m = m_metrics;
    if (hasOs2 && os2->usWinAscent + os2->usWinDescent > 0) {
        m.ascent = scaleUnits(os2->usWinAscent, yScale);
        m.descent = scaleUnits(os2->usWinDescent, yScale);
    } else {
        m.ascent = roundPixels(m_face->size->metrics.ascender);
        m.descent = -roundPixels(m_face->size->metrics.descender);
    }
    m.height = m.ascent + m.descent;
    if (hasOs2 && os2->xAvgCharWidth > 0)
        m.averageCharWidth = scaleUnits(os2->xAvgCharWidth, xScale);
    else
        m.averageCharWidth = roundPixels(m_face->size->metrics.max_advance) / 2;
    // FreeType keeps the centre of the underline stroke; the engine wants its top edge.
    m.underlineSize = std::max(1, scaleUnits(m_face->underline_thickness, yScale));
    m.underlinePosition = scaleUnits(m_face->underline_position + m_face->underline_thickness / 2, yScale);
    if (hasOs2 && os2->yStrikeoutSize > 0) {
        m.strikeoutSize = std::max(1, scaleUnits(os2->yStrikeoutSize, yScale));
        m.strikeoutPosition = scaleUnits(os2->yStrikeoutPosition, yScale);
    } else {
        m.strikeoutSize = 1;
        m.strikeoutPosition = m.height / 2;
    }
}

bool FreeTypeGlyphFace::loadGlyph(FT_UInt index, bool upright)
{
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (upright ? FT_LOAD_VERTICAL_LAYOUT : 0);
    if (FT_Load_Glyph(m_face, index, flags) != 0 && FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0)
        return false;
    FT_GlyphSlot slot = m_face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (m_embolden)
            FT_GlyphSlot_Embolden(slot);
        if (m_oblique)
            FT_GlyphSlot_Oblique(slot);
    }
    return true;
}

// Turns FreeType's placement into the box origin relative to the pen. Horizontal glyphs keep
// FreeType's bitmap offsets. Upright glyphs in vertical text hang from the vertical origin, which is
// centred on the column: the column spans descent pixels left of the pen and ascent pixels right
// of it. Turned glyphs were rotated about the pen, so their offsets already fit.
void FreeTypeGlyphFace::placeGlyph(bool upright, FT_Pos horizontalAdvance, GlyphShape& shape) const
{
    FT_GlyphSlot slot = m_face->glyph;
    shape.blackBoxWidth = static_cast<int32_t>(slot->bitmap.width);
    shape.blackBoxHeight = static_cast<int32_t>(slot->bitmap.rows);
    if (!m_vertical) {
        shape.originX = slot->bitmap_left;
        shape.originY = slot->bitmap_top;
        shape.advanceX = roundPixels(horizontalAdvance);
        shape.advanceY = 0;
        return;
    }
    shape.advanceX = 0;
    if (!upright) {
        shape.originX = slot->bitmap_left;
        shape.originY = slot->bitmap_top;
        shape.advanceY = roundPixels(horizontalAdvance);
        return;
    }
    const FT_Glyph_Metrics& gm = slot->metrics;
    FT_Pos verticalOriginX = gm.horiBearingX - gm.vertBearingX;
    FT_Pos verticalOriginY = gm.horiBearingY + gm.vertBearingY;
    FT_Pos columnCentre = static_cast<FT_Pos>(m_metrics.ascent - m_metrics.descent) * 32;
    shape.originX = roundPixels(columnCentre + static_cast<FT_Pos>(slot->bitmap_left) * 64 - verticalOriginX);
    shape.originY = roundPixels(static_cast<FT_Pos>(slot->bitmap_top) * 64 - verticalOriginY);
    shape.advanceY = roundPixels(gm.vertAdvance);
}

bool FreeTypeGlyphFace::renderGlyph(uint32_t c, GlyphShape& shape, std::vector<uint8_t>& coverage)
{
    FT_UInt index = FT_Get_Char_Index(m_face, c);
    if (index == 0)
        return false;
    // In vertical text a glyph with a vertical form (punctuation, brackets, the long vowel mark)
    // uses it upright; the others stand or turn by character.
    bool upright = false;
    if (m_vertical) {
        auto form = m_verticalForms.find(static_cast<uint16_t>(index));
        upright = form != m_verticalForms.end() || standsUprightInVerticalText(c);
        if (form != m_verticalForms.end())
            index = form->second;
    }
    if (!loadGlyph(index, upright))
        return false;
    FT_GlyphSlot slot = m_face->glyph;
    FT_Pos horizontalAdvance = slot->advance.x;
    if (upright && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The vertical layout load leaves the horizontal advance in advance.x untouched.
        horizontalAdvance = slot->metrics.horiAdvance;
    }
    if (m_vertical && !upright && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Clockwise quarter turn in FreeType's y-up space: (x, y) -> (y, -x).
        FT_Matrix turn { 0, 0x10000, -0x10000, 0 };
        FT_Outline_Transform(&slot->outline, &turn);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    placeGlyph(upright, horizontalAdvance, shape);

    const FT_Bitmap& bitmap = slot->bitmap;
    coverage.assign(static_cast<size_t>(shape.blackBoxWidth) * shape.blackBoxHeight, 0);
    for (int32_t y = 0; y < shape.blackBoxHeight; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = coverage.data() + static_cast<size_t>(y) * shape.blackBoxWidth;
        for (int32_t x = 0; x < shape.blackBoxWidth; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? MaxCoverageLevel : 0;
            } else {
                unsigned levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1u : 255u;
                unsigned value = std::min<unsigned>(row[x], levels);
                out[x] = static_cast<uint8_t>((value * MaxCoverageLevel + levels / 2) / levels);
            }
        }
    }
    return true;
}

class FreeTypeGlyphSource final : public GlyphSource {
public:
    std::unique_ptr<GlyphFace> createFace(const FontRequest& request) override;
};

std::unique_ptr<GlyphFace> FreeTypeGlyphSource::createFace(const FontRequest& request)
{
    FT_Library library = freeTypeLibrary();
    int64_t height = std::llabs(static_cast<int64_t>(request.height));
    int64_t width = std::llabs(static_cast<int64_t>(request.width));
    if (!library || height > MaxPixelSize || width > MaxPixelSize)
        return nullptr;
    int32_t pixelSize = height == 0 ? DefaultPixelSize : static_cast<int32_t>(height);

    std::u16string face = request.face;
    if (!face.empty() && face.front() == u'@')
        face.erase(0, 1);
    FaceMatch match;
    if (!matchFace(request, utf16ToUtf8(installedFamilyFor(face)), pixelSize, match))
        return nullptr;
    auto file = MappedFontFile::open(match.file);
    FT_Face ftFace = nullptr;
    if (!file || FT_New_Memory_Face(library, file->data(), file->size(), match.index, &ftFace) != 0)
        return nullptr;
    // Bold and italic are made up when the face found has no such style (fontconfig may report the
    // style it would synthesise, so the face itself is asked).
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2));
    bool faceIsBold = (ftFace->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600);
    match.embolden = requestedWeight(request) >= 600 && !faceIsBold;
    match.oblique = request.italic && !(ftFace->style_flags & FT_STYLE_FLAG_ITALIC);
    auto result = std::make_unique<FreeTypeGlyphFace>(ftFace, std::move(file), match, request.vertical);

    FT_UInt xSize = static_cast<FT_UInt>(pixelSize);
    if (width > 0 && os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 && FT_IS_SCALABLE(ftFace)) {
        // The width asks for an average character width; scale the em horizontally to give it.
        int64_t scaled = width * ftFace->units_per_EM / os2->xAvgCharWidth;
        xSize = static_cast<FT_UInt>(std::clamp<int64_t>(scaled, 1, MaxPixelSize));
    }
    if (FT_Set_Pixel_Sizes(ftFace, xSize, static_cast<FT_UInt>(pixelSize)) != 0)
        return nullptr;
    result->readMetrics();
    if (request.vertical)
        result->readVerticalForms();
    return result;
}

}

GlyphSource& systemGlyphSource()
{
    static FreeTypeGlyphSource source;
    return source;
}

// Its memory is handed back at exit so that leak checks see none.
FcConfig* sharedFontConfig()
{
    static FcConfig* config = [] {
        FcConfig* loaded = FcInitLoadConfigAndFonts();
        std::atexit([] {
            FcConfigDestroy(config);
            FcFini();
        });
        return loaded;
    }();
    return config;
}

}
