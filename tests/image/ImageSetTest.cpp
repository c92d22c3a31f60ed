/*
 * Tests reading images out of VGF image sets built by writeImageSet, through loadVgf on a file,
 * loadVgfFromResource on a registered program resource, loadVgfFromMemory, and decodeVgfItem on
 * one item's bytes. Items come from makePlainItem or makeRunLengthItem, and an ImageSetLayout
 * records where each item starts so one field, at a vgf offset, can be overwritten. The tests
 * check that each item kind round-trips through all three loaders, that stride is kept, that a
 * broken field gives null with a logged reason, that run-length items as wide as MaxImageEdge
 * load, and that cut or randomly changed sets are only loaded or refused.
 */
#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageLimits.h"
#include "image/ImageSet.h"
#include "image/ImageCARGB.h"
#include "image/ImageCRGB.h"
#include "platform/ProgramResources.h"
#include "tests/image/ImageFileTestHelpers.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/ImageSetWriter.h"
#include "tests/support/image/LittleEndianBytes.h"
#include "tests/support/image/RunLengthWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::image;
using namespace ruvo::test;
using tyr::testsupport::TempDir;

namespace {

// Every call writes the same set.vgf, so a later call replaces the file that an earlier returned
// path names.
std::u16string writeFile(const TempDir& dir, const std::vector<uint8_t>& bytes)
{
    tyr::testsupport::writeWholeFile(dir.file("set.vgf"), std::string(bytes.begin(), bytes.end()));
    return dir.wideFile("set.vgf");
}

}

TEST(ImageSet, EveryKindRoundTripsFromFileResourceAndMemory)
{
    // Origin (2, -3), which samePicture requires the load to keep.
    auto rgb = randomImage(PixelFormat::BRGB, 7, 5, 1, 2, -3);
    auto argb = randomImage(PixelFormat::BARGB, 6, 4, 2);
    auto single = randomImage(PixelFormat::BS, 5, 3, 3);
    // Made as BS; with indexedMarker set on its item below it loads back as BI.
    auto indexed = randomImage(PixelFormat::BS, 5, 3, 4);
    TestRandom random(5);
    std::vector<uint32_t> runPixels = randomArgbPixels(random, 8 * 3);
    std::vector<uint8_t> rgbRuns = encodeRgbPixels(runPixels.data(), 8, 3);
    std::vector<uint8_t> argbRuns = encodeArgbPixels(runPixels.data(), 8, 3);

    std::vector<ImageSetItem> items {
        makePlainItem(*rgb),
        makePlainItem(*argb, true),
        makePlainItem(*single, false, 8),
        makePlainItem(*indexed, true),
        makeRunLengthItem(false, rgbRuns, 8, 3),
        makeRunLengthItem(true, argbRuns, 8, 3, true),
    };
    // Item 0 gets five bytes in its skipped block that must be stepped over without changing its
    // pixels, and the run-length ARGB item an origin of -7 checked below.
    items[0].skipped = { 1, 2, 3, 4, 5 };
    items[3].indexedMarker = 1;
    items[5].originX = -7;
    items[1].flags |= 0x10; // other flag bits are ignored
    std::vector<uint8_t> bytes = writeImageSet(items);

    TempDir dir;
    std::u16string path = writeFile(dir, bytes);
    // Kept static so the data and entry handed by pointer to registerProgramResources stay valid
    // after the test returns.
    static const std::vector<uint8_t> resource = bytes;
    static const ruvo::platform::ProgramResource entry { "VGF", "TEST_VGF_KINDS", resource.data(), resource.size() };
    ruvo::platform::registerProgramResources(&entry, 1);

    // Loads one index from the file, the resource and memory, so each expectation below holds for
    // all three paths.
    auto loadAll = [&](uint32_t i) {
        std::vector<std::unique_ptr<Image>> all;
        all.push_back(loadVgf(path, i));
        all.push_back(loadVgfFromResource("TEST_VGF_KINDS", i));
        all.push_back(loadVgfFromMemory(bytes.data(), bytes.size(), i));
        return all;
    };
    // Only the first three items compare as whole pictures: item 3 loads as BI, and items 4 and 5
    // stay run-length coded.
    const Image* plain[] = { rgb.get(), argb.get(), single.get() };
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        for (auto& image : loadAll(i))
            EXPECT_TRUE(samePicture(image.get(), *plain[i]));
    }
    // Item 2 was written with a stride of 8 and must load keeping it.
    for (auto& image : loadAll(2))
        EXPECT_EQ(image->stride(), 8);
    for (auto& image : loadAll(3)) {
        ASSERT_TRUE(image);
        ASSERT_EQ(image->format(), PixelFormat::BI);
        EXPECT_EQ(pixelRows(*image), pixelRows(*indexed));
        // Its pixels match the BS source, but every loaded palette entry must be zero.
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(static_cast<ImageBI&>(*image).palette()[c], 0u);
    }
    for (uint32_t i = 4; i < 6; ++i) {
        const std::vector<uint8_t>& runs = i == 4 ? rgbRuns : argbRuns;
        for (auto& image : loadAll(i)) {
            ASSERT_TRUE(image);
            // Run-length items load as CRGB or CARGB still holding the encoded runs, which must
            // match the written bytes starting at firstRow.
            EXPECT_EQ(image->format(), i == 4 ? PixelFormat::CRGB : PixelFormat::CARGB);
            EXPECT_EQ(image->width(), 8);
            EXPECT_EQ(image->originX(), i == 4 ? 0 : -7);
            EXPECT_EQ(std::vector<uint8_t>(image->firstRow(), image->firstRow() + runs.size()), runs);
        }
    }
    // Index bounds.
    EXPECT_FALSE(loadVgf(path, 6));
    EXPECT_FALSE(loadVgfFromMemory(bytes.data(), bytes.size(), 6));
    std::vector<uint8_t> empty = writeImageSet({});
    EXPECT_FALSE(loadVgfFromMemory(empty.data(), empty.size(), 0));
    // This replaces set.vgf with the empty set, which is why it comes after every load through
    // path.
    EXPECT_FALSE(loadVgf(writeFile(dir, empty), 0));
    EXPECT_FALSE(loadVgf(dir.wideFile("missing.vgf"), 0));
    EXPECT_FALSE(loadVgfFromResource("NO_SUCH_VGF", 0));
}

TEST(ImageSet, WideStrideIsReadUnsignedAndSizeZeroMeansNoImage)
{
    auto single = randomImage(PixelFormat::BS, 30, 2, 11);
    // The Stride field is written as two bytes, and 40000 does not fit in a signed 16-bit value,
    // so a stride read as signed would come out negative.
    ImageSetItem item = makePlainItem(*single, false, 40000);
    std::vector<uint8_t> bytes = writeImageSet({ item });
    auto image = loadVgfFromMemory(bytes.data(), bytes.size(), 0);
    ASSERT_TRUE(samePicture(image.get(), *single));
    EXPECT_EQ(image->stride(), 40000);

    ImageSetLayout layout;
    bytes = writeImageSet({ item }, &layout);
    // With the size set to zero the load gives null without logging any warning, and decoding the
    // item on its own gives null too.
    set32(bytes, layout.itemOffsets[0] + vgf::Size, 0);
    LogRecorder::instance().take();
    EXPECT_FALSE(loadVgfFromMemory(bytes.data(), bytes.size(), 0));
    EXPECT_EQ(LogRecorder::instance().take(), "");
    EXPECT_FALSE(decodeVgfItem(bytes.data() + layout.itemOffsets[0], bytes.size() - layout.itemOffsets[0]));
}

// One field broken at a time: null and a message naming the defect.
TEST(ImageSet, InconsistentItemsGiveNullWithAReason)
{
    auto rgb = randomImage(PixelFormat::BRGB, 6, 4, 21);
    std::vector<ImageSetItem> items { makePlainItem(*rgb), makePlainItem(*rgb, true),
        makeRunLengthItem(false, encodeRgbRuns({ { { 1, { 1, 2, 3 } }, { 0, { 4, 5, 6 } }, { 0, { 7, 8, 9 } } }, {} }), 4, 2) };
    ImageSetLayout layout;
    const std::vector<uint8_t> valid = writeImageSet(items, &layout);
    const size_t i0 = layout.itemOffsets[0], i1 = layout.itemOffsets[1], i2 = layout.itemOffsets[2];
    struct Case {
        const char* name;
        uint32_t item;
        size_t at;
        uint32_t value;
        int bytes;
        const char* reason;
    };
    // Each case writes value over the given number of bytes at offset at, loads index item and
    // expects reason in the logged warning; the first four break the set header (magic at byte 3,
    // count at 4, first offset entry at 8), the rest one item's field.
    const Case cases[] = {
        { "magic", 0, 3, '1', 1, "bad magic" },
        { "count", 1, 4, 1, 4, "beyond the item count" },
        { "huge count", 0, 4, 0x40000000, 4, "offset table" },
        { "offset", 0, 8, 0x7FFFFFF0, 4, "beyond the end" },
        { "kind", 0, i0 + vgf::Kind, 3, 2, "no image" },
        { "bytes per pixel", 0, i0 + vgf::BytesPerPixel, 4, 2, "no image" },
        { "skipped block past the end", 0, i0 + vgf::Skipped, 0x10000000, 4, "past the end" },
        { "stored past the end", 2, i2 + vgf::Stored, 0x100000, 4, "past the end" },
        { "stored shorter than size", 0, i0 + vgf::Size, 73, 4, "needs" },
        { "stride below a row", 0, i0 + vgf::Stride, 17, 2, "shorter than a row" },
        { "rows beyond the data", 0, i0 + vgf::Height, 5, 4, "need more than" },
        { "width beyond the stride", 0, i0 + vgf::Width, 7, 4, "shorter than a row" },
        { "size beyond the LZ data", 1, i1 + vgf::Size, 0x1000000, 4, "claims more bytes" },
        { "run-length rows beyond the data", 2, i2 + vgf::Height, 1000, 4, "run-length" },
        { "run-length width", 2, i2 + vgf::Width, 1, 4, "more runs than pixels" },
        { "run-length wider than the largest image", 2, i2 + vgf::Width, 131072, 4, "image size" },
        { "run-length of too many pixels", 2, i2 + vgf::Height, 0x7FFFFFFF, 4, "image size" },
        { "plain wider than the largest image", 0, i0 + vgf::Width, 131072, 4, "image size" },
    };
    // The unbroken set must load every item, so each failure below comes from the one changed
    // field.
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(loadVgfFromMemory(valid.data(), valid.size(), i)) << i;
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> broken = valid;
        setField(broken, c.at, c.value, c.bytes);
        // Drops any earlier warning so the message read after the load belongs to it.
        LogRecorder::instance().take();
        EXPECT_FALSE(loadVgfFromMemory(broken.data(), broken.size(), c.item));
        std::string message = LogRecorder::instance().take();
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        // The same broken bytes must also be refused when read from a file.
        EXPECT_FALSE(loadVgf(writeFile(dir, broken), c.item));
    }
}

// Run-length items as wide as the largest image load and can be drawn out to their last column.
TEST(ImageSet, RunLengthItemsAsWideAsTheLargestImageLoad)
{
    constexpr int32_t Widest = MaxImageEdge;
    // Every pixel but the last shares one colour, so reading 0xA0B0C0 from the last column shows
    // the item was decoded all the way across.
    std::vector<uint32_t> pixels(Widest, 0xFF102030u);
    pixels.back() = 0xFFA0B0C0u;
    const std::vector<uint8_t> bytes = writeImageSet({ makeRunLengthItem(false, encodeRgbPixels(pixels.data(), Widest, 1), Widest, 1),
        makeRunLengthItem(true, encodeArgbPixels(pixels.data(), Widest, 1), Widest, 1, true) });
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto runs = loadVgfFromMemory(bytes.data(), bytes.size(), i);
        ASSERT_TRUE(runs);
        EXPECT_EQ(runs->width(), Widest);
        auto copy = createImageBRGB(Widest, 1);
        // Blitting into a BRGB copy draws every column; getPixelRGB then reads the colour without
        // the 0xFF alpha.
        blit(copy.get(), runs.get(), 0, 0, 0, 0, Widest, 1);
        EXPECT_EQ(getPixelRGB(copy.get(), 0, 0), 0x102030u);
        EXPECT_EQ(getPixelRGB(copy.get(), Widest - 1, 0), 0xA0B0C0u);
    }
}

TEST(ImageSet, TruncatedAndMutatedSetsNeverFault)
{
    auto rgb = randomImage(PixelFormat::BRGB, 5, 3, 31);
    auto argb = randomImage(PixelFormat::BARGB, 4, 4, 32);
    TestRandom random(33);
    std::vector<uint32_t> runPixels = randomArgbPixels(random, 6 * 3);
    std::vector<ImageSetItem> items { makePlainItem(*rgb, true), makePlainItem(*argb),
        makeRunLengthItem(true, encodeArgbPixels(runPixels.data(), 6, 3), 6, 3, true) };
    const std::vector<uint8_t> valid = writeImageSet(items);
    // Reference loads from the whole set, which loads from cut sets must equal.
    std::unique_ptr<Image> whole[3];
    for (uint32_t i = 0; i < 3; ++i) {
        whole[i] = loadVgfFromMemory(valid.data(), valid.size(), i);
        ASSERT_TRUE(whole[i]) << i;
    }
    // A cut set loads an item only when all of it is there, and then exactly as the whole set does;
    // the last item, which runs to the end, never loads from a cut set.
    for (size_t n = 0; n < valid.size(); ++n) {
        std::vector<uint8_t> prefix(valid.begin(), valid.begin() + n);
        for (uint32_t i = 0; i < 3; ++i) {
            auto image = loadVgfFromMemory(prefix.data(), prefix.size(), i);
            if (!image)
                continue;
            if (i == 2) {
                ADD_FAILURE() << "the last item loaded from " << n << " bytes";
                continue;
            }
            EXPECT_EQ(image->format(), whole[i]->format()) << n << " " << i;
            EXPECT_EQ(pixelRows(*image), pixelRows(*whole[i])) << n << " " << i;
        }
    }
    // Mutations load or are refused, and both happen: pixel bytes change pictures, header bytes
    // break them.
    int loaded = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> mutated = valid;
        // One to four bytes are overwritten at random positions, then one of the three indices is
        // loaded; random carries on from the state the run pixels left, so every run of the test
        // makes the same mutations.
        for (uint32_t k = 1 + random.next() % 4; k > 0; --k)
            mutated[random.next() % mutated.size()] = random.byte();
        (loadVgfFromMemory(mutated.data(), mutated.size(), random.next() % 3) ? loaded : refused)++;
    }
    // The test also needs the loop above to finish without a crash, whatever the mutated bytes.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
