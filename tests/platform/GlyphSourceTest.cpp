/*
 * Checks systemGlyphSource: how requested face names map to installed families, the metrics and
 * anti-aliased coverage of rendered glyphs, the use of real bold and italic faces, made-up styles
 * where a family lacks them, fallback for unknown names and the refusal of oversized heights. It
 * also covers vertical layout, which keeps CJK glyphs upright and turns Latin ones. Tests that
 * need the IPA fonts skip when those fonts are missing. Fontconfig is used directly to read the
 * family names stored in a font file, so that the chosen face can be checked whatever the user's
 * language.
 */
#include "platform/FontFamilyList.h"
#include "platform/GlyphSource.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>
#include <fontconfig/fontconfig.h>

namespace ruvo::platform {
namespace {

constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kIpaPGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
constexpr const char* kIpaPMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf";

bool ipaFontsInstalled()
{
    return std::filesystem::exists(kIpaGothic) && std::filesystem::exists(kIpaPGothic)
        && std::filesystem::exists(kIpaPMincho);
}

// The family names that the font file gives its face, in every language it names it in. The name a
// face reports is the one in the user's language, so a test of which face was chosen looks for it here.
std::vector<std::u16string> familiesInFile(const char* file)
{
    std::vector<std::u16string> names;
    int count = 0;
    // FcFreeTypeQuery builds a pattern from face 0 of the file and returns null if the file cannot
    // be read.
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file), 0, nullptr, &count);
    FcChar8* name = nullptr;
    // A family may carry several names. Index n is tried in turn until fontconfig reports no
    // match, and a null pattern gives an empty list.
    for (int n = 0; face && FcPatternGetString(face, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        names.push_back(utf8ToUtf16(reinterpret_cast<const char*>(name)));
    if (face)
        FcPatternDestroy(face);
    return names;
}

::testing::AssertionResult namesFaceOf(const std::u16string& name, const char* file)
{
    const std::vector<std::u16string> names = familiesInFile(file);
    // Returning an AssertionResult lets a failed check print the name along with the file it was
    // compared against.
    if (std::find(names.begin(), names.end(), name) != names.end())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << utf16ToUtf8(name) << " is no name of the face in " << file;
}

std::unique_ptr<GlyphFace> openFace(std::u16string face, int32_t height, int32_t weight = 400, bool italic = false,
    bool vertical = false)
{
    FontRequest request;
    request.face = std::move(face);
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    request.vertical = vertical;
    return systemGlyphSource().createFace(request);
}

struct Rendered {
    GlyphShape shape;
    std::vector<uint8_t> coverage;
    int64_t ink() const { return std::accumulate(coverage.begin(), coverage.end(), int64_t { 0 }); }
};

Rendered render(GlyphFace& face, uint32_t c)
{
    Rendered r;
    EXPECT_TRUE(face.renderGlyph(c, r.shape, r.coverage)) << c;
    // The coverage buffer holds one byte per pixel of the black box, row by row. For example, a 10
    // x 12 box needs 120 bytes.
    EXPECT_EQ(r.coverage.size(), static_cast<size_t>(r.shape.blackBoxWidth) * r.shape.blackBoxHeight);
    return r;
}

TEST(InstalledFamily, WindowsFacesMapToInstalledOnes)
{
    // The mapping ignores letter case, so "ms pgothic" maps the same as "MS PGothic". Names
    // without a mapping, such as DejaVu Serif, are returned unchanged.
    EXPECT_EQ(installedFamilyFor(u"MS Gothic"), u"IPAGothic");
    EXPECT_EQ(installedFamilyFor(u"ms pgothic"), u"IPAPGothic");
    EXPECT_EQ(installedFamilyFor(u"MS PMincho"), u"IPAPMincho");
    EXPECT_EQ(installedFamilyFor(u"\uFF2D\uFF33 \u660E\u671D"), u"IPAMincho");
    // MS Shell Dlg maps to the generic family sans-serif rather than to a specific face.
    EXPECT_EQ(installedFamilyFor(u"MS Shell Dlg"), u"sans-serif");
    EXPECT_EQ(installedFamilyFor(u"DejaVu Serif"), u"DejaVu Serif");
}

TEST(SystemGlyphSource, JapaneseGlyphsComeFromTheIpaFaces)
{
    if (!ipaFontsInstalled())
        GTEST_SKIP() << "IPA fonts are not installed";
    // The name has a leading '@' and the height is negative, yet the request still resolves to the
    // proportional Gothic file, and vertical stays false.
    auto gothic = openFace(u"@MS PGothic", -24);
    ASSERT_NE(gothic, nullptr);
    EXPECT_TRUE(namesFaceOf(gothic->faceName(), kIpaPGothic));
    auto mincho = openFace(u"MS PMincho", 24);
    ASSERT_NE(mincho, nullptr);
    EXPECT_TRUE(namesFaceOf(mincho->faceName(), kIpaPMincho));
    // Each of the face's names finds it, whatever the user's language: a setting keeps the name
    // the face was chosen by.
    for (const std::u16string& name : familiesInFile(kIpaPGothic)) {
        auto byName = openFace(name, 24);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->faceName(), gothic->faceName());
    }

    // Ascent plus descent makes up the height, and the underline and strikeout positions lie on
    // opposite sides of the baseline.
    const FontMetrics& m = mincho->metrics();
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_GE(m.height, 24);
    EXPECT_GT(m.averageCharWidth, 0);
    EXPECT_LT(m.underlinePosition, 0);
    EXPECT_GT(m.strikeoutPosition, 0);

    Rendered sun = render(*mincho, 0x65E5);
    // Advancing 24 at height 24 means the full-width ideograph fills one em exactly.
    EXPECT_EQ(sun.shape.advanceX, 24);
    EXPECT_EQ(sun.shape.advanceY, 0);
    EXPECT_GT(sun.shape.blackBoxWidth, 10);
    EXPECT_GT(sun.shape.originY, 10);
    std::set<uint8_t> levels(sun.coverage.begin(), sun.coverage.end());
    // A std::set is sorted, so rbegin gives the highest coverage level.
    EXPECT_LE(*levels.rbegin(), MaxCoverageLevel);
    EXPECT_TRUE(levels.count(0) && levels.count(MaxCoverageLevel));
    // More than two distinct levels means the edges have partial coverage, so the glyph is
    // anti-aliased.
    EXPECT_GT(levels.size(), 2u); // anti-aliased
}

TEST(SystemGlyphSource, FacesOfOneFileStayUsableWhateverOrderTheyGoIn)
{
    if (!ipaFontsInstalled())
        GTEST_SKIP() << "IPA fonts are not installed";
    // Faces of the same file share what is read from it; each must outlive the others' ends.
    auto small = openFace(u"MS PGothic", -16);
    // Two faces of different sizes are opened from the same file.
    auto large = openFace(u"MS PGothic", -48);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    int64_t largeInk = render(*large, 0x3042).ink();
    small.reset();
    // After the smaller face is destroyed, the larger one must still render the same amount of
    // ink.
    EXPECT_EQ(render(*large, 0x3042).ink(), largeInk);
    // The new face is opened while the large one still lives, and is then left as the only face on
    // that file.
    auto again = openFace(u"MS PGothic", -16);
    ASSERT_NE(again, nullptr);
    large.reset();
    EXPECT_GT(render(*again, 0x3042).ink(), 0);
    // The 16-pixel face is expected to have less ink than the 48-pixel face.
    EXPECT_LT(render(*again, 0x3042).ink(), largeInk);
}

TEST(SystemGlyphSource, SpaceHasAnAdvanceAndNoPixels)
{
    auto face = openFace(u"DejaVu Sans", 20);
    ASSERT_NE(face, nullptr);
    Rendered space = render(*face, ' ');
    // A space may have a zero width or a zero height, so the product of the two is what is
    // checked.
    EXPECT_EQ(space.shape.blackBoxWidth * space.shape.blackBoxHeight, 0);
    EXPECT_GT(space.shape.advanceX, 0);
    GlyphShape shape;
    std::vector<uint8_t> coverage;
    // U+10FFFD is a private-use code point that DejaVu Sans has no glyph for, so rendering it is
    // expected to fail.
    EXPECT_FALSE(face->renderGlyph(0x10FFFD, shape, coverage));
}

TEST(SystemGlyphSource, BoldAndItalicFacesAreChosen)
{
    auto regular = openFace(u"DejaVu Sans", 32);
    auto bold = openFace(u"DejaVu Sans", 32, 700);
    auto italic = openFace(u"DejaVu Sans", 32, 400, true);
    ASSERT_TRUE(regular && bold && italic);
    EXPECT_EQ(bold->faceName(), u"DejaVu Sans");
    Rendered r = render(*regular, 'l');
    Rendered b = render(*bold, 'l');
    Rendered i = render(*italic, 'l');
    // Bold must add at least a quarter more ink than regular; integer arithmetic takes r * 5 / 4.
    EXPECT_GT(b.ink(), r.ink() * 5 / 4);
    // The slant widens the box by more than 2 pixels.
    EXPECT_GT(i.shape.blackBoxWidth, r.shape.blackBoxWidth + 2); // slanted
}

TEST(SystemGlyphSource, MissingStylesAreMadeUp)
{
    if (!ipaFontsInstalled())
        GTEST_SKIP() << "IPA fonts are not installed";
    auto regular = openFace(u"MS Gothic", 32);
    auto bold = openFace(u"MS Gothic", 32, 700);
    auto italic = openFace(u"MS Gothic", 32, 400, true);
    ASSERT_TRUE(regular && bold && italic);
    // The IPA Gothic file is expected to have no separate bold face, so the bold request still
    // resolves to that file and the extra weight has to come from rendering.
    EXPECT_TRUE(namesFaceOf(bold->faceName(), kIpaGothic));
    Rendered r = render(*regular, 0x4E00);
    EXPECT_GT(render(*bold, 0x4E00).ink(), r.ink() * 5 / 4);
    Rendered i = render(*italic, 'I');
    // The italic is made up by slanting, which shows in a box more than 2 pixels wider.
    EXPECT_GT(i.shape.blackBoxWidth, render(*regular, 'I').shape.blackBoxWidth + 2);
}

TEST(SystemGlyphSource, UnknownFaceFallsBack)
{
    auto face = openFace(u"No Such Face At All", 16);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->faceName().empty());
    Rendered a = render(*face, 'A');
    EXPECT_GT(a.ink(), 0);
}

TEST(SystemGlyphSource, OversizedFontsAreRefused)
{
    // A height of 100000 and a height of INT32_MIN are both refused, while a height of 0 still
    // gives a face.
    EXPECT_EQ(openFace(u"DejaVu Sans", 100000), nullptr);
    EXPECT_EQ(openFace(u"DejaVu Sans", INT32_MIN), nullptr);
    EXPECT_NE(openFace(u"DejaVu Sans", 0), nullptr);
}

TEST(SystemGlyphSource, VerticalFacesKeepCjkUprightAndTurnLatin)
{
    if (!ipaFontsInstalled())
        GTEST_SKIP() << "IPA fonts are not installed";
    auto horizontal = openFace(u"MS Gothic", 24);
    auto vertical = openFace(u"@MS Gothic", 24, 400, false, true);
    ASSERT_TRUE(horizontal && vertical);

    Rendered upright = render(*vertical, 0x65E5);
    Rendered flat = render(*horizontal, 0x65E5);
    // Vertical glyphs advance downward only.
    EXPECT_EQ(upright.shape.advanceX, 0);
    EXPECT_GT(upright.shape.advanceY, 20);
    // An ideograph keeps the same pixels in both directions, so it is not rotated.
    EXPECT_EQ(upright.coverage, flat.coverage);
    // The column spans descent left of the pen and ascent right of it; the glyph sits inside.
    const FontMetrics& m = vertical->metrics();
    // The pen lies on the column's centre line, so the box must stay within -descent and ascent
    // horizontally.
    EXPECT_GE(upright.shape.originX, -m.descent);
    EXPECT_LE(upright.shape.originX + upright.shape.blackBoxWidth, m.ascent);
    EXPECT_LE(upright.shape.originY, 0);

    // The long vowel mark and the comma have vertical forms: the mark stands up, the comma moves
    // to the upper right of its cell.
    Rendered mark = render(*vertical, 0x30FC);
    Rendered flatMark = render(*horizontal, 0x30FC);
    // Horizontally the long vowel mark is wider than it is tall; in vertical text it turns into a
    // mark taller than it is wide.
    EXPECT_GT(flatMark.shape.blackBoxWidth, flatMark.shape.blackBoxHeight);
    EXPECT_GT(mark.shape.blackBoxHeight, mark.shape.blackBoxWidth);
    Rendered comma = render(*vertical, 0x3001);
    // The comma is placed right of the pen and above it, in the upper half of its cell.
    EXPECT_GT(comma.shape.originX, 0);
    EXPECT_GT(-comma.shape.originY, 0);
    EXPECT_LT(-comma.shape.originY, upright.shape.advanceY / 2);

    Rendered turned = render(*vertical, 'W');
    Rendered plain = render(*horizontal, 'W');
    EXPECT_EQ(turned.shape.advanceX, 0);
    // A turned Latin letter advances down by its horizontal width, and its box swaps width and
    // height, within one pixel for rounding.
    EXPECT_EQ(turned.shape.advanceY, plain.shape.advanceX);
    EXPECT_NEAR(turned.shape.blackBoxWidth, plain.shape.blackBoxHeight, 1);
    EXPECT_NEAR(turned.shape.blackBoxHeight, plain.shape.blackBoxWidth, 1);
}

}
}
