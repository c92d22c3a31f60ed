/*
 * Tests the IAR archive reader through the IarWriter test helper. Archives are built in memory
 * with plain, run-length, delta and layered entries, written out, and stored by StoredArchive both
 * as a temporary file and as a registered program resource. They are then loaded by path, by
 * resource name and from memory, and each way must give the same picture. Other tests break one
 * header field at a time, truncate or mutate the bytes, nest layered entries into cycles or huge
 * fan-outs, and push widths to the format bound. In each case the reader must return null, and
 * LogRecorder must capture a message with the reason.
 */
#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/IarReader.h"
#include "image/ImageAttributes.h"
#include "image/ImageBARGB.h"
#include "image/ImageCARGB.h"
#include "image/ImageCRGB.h"
#include "image/ImageSet.h"
#include "platform/ProgramResources.h"
#include "tests/image/ImageFileTestHelpers.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/image/LittleEndianBytes.h"
#include "tests/support/image/RunLengthWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

using namespace ruvo::image;
using namespace ruvo::test;
using tyr::testsupport::TempDir;

namespace {

// An archive on disk and as a program resource, loaded the three ways.
class StoredArchive {
public:
    // Each archive gets a numbered resource name from a static counter, so archives registered by
    // earlier tests never share a name.
    explicit StoredArchive(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes))
    {
        static int counter = 0;
        m_name = "TEST_IAR_" + std::to_string(++counter);
        m_path = m_dir.wideFile("archive.iar");
        tyr::testsupport::writeWholeFile(m_dir.file("archive.iar"), std::string(m_bytes.begin(), m_bytes.end()));
        // The registered resource points into the static deques, not into members, so it stays
        // readable after this object is gone. push_back on a std::deque never moves existing
        // elements, so earlier pointers stay valid too.
        s_keep.push_back(m_bytes);
        s_names.push_back(m_name);
        s_resources.push_back({ "IAR", s_names.back().c_str(), s_keep.back().data(), s_keep.back().size() });
        ruvo::platform::registerProgramResources(&s_resources.back(), 1);
    }
    std::unique_ptr<Image> fromFile(int32_t index, bool attributes = false) const { return loadIar(m_path, index, attributes); }
    std::unique_ptr<Image> fromResource(int32_t index, bool attributes = false) const
    {
        return loadIarFromResource(m_name, index, attributes);
    }
    std::unique_ptr<Image> fromMemory(int32_t index, bool attributes = false) const
    {
        return loadIarFromMemory(m_bytes.data(), m_bytes.size(), index, attributes);
    }
    // The entry loaded from the file, the resource and memory.
    std::vector<std::unique_ptr<Image>> all(int32_t index) const
    {
        std::vector<std::unique_ptr<Image>> images;
        images.push_back(fromFile(index));
        images.push_back(fromResource(index));
        images.push_back(fromMemory(index));
        return images;
    }
    const std::u16string& path() const { return m_path; }

private:
    static inline std::deque<std::vector<uint8_t>> s_keep;
    static inline std::deque<std::string> s_names;
    static inline std::deque<ruvo::platform::ProgramResource> s_resources;
    TempDir m_dir;
    std::vector<uint8_t> m_bytes;
    std::string m_name;
    std::u16string m_path;
};

// B, G, R, A of canvas pixel (x, y) in buffer coordinates.
uint32_t argbAt(const Image& image, int32_t x, int32_t y)
{
    // Reads four bytes, so this only fits 4-byte pixels. The result packs them as 0xAARRGGBB.
    const uint8_t* p = image.pixelAddress(x, y);
    return uint32_t { p[3] } << 24 | uint32_t { p[2] } << 16 | uint32_t { p[1] } << 8 | p[0];
}

// Bytes run seed, seed + 7, seed + 14, and so on, wrapping modulo 256: seed 10 gives 10, 17, 24.
// For 4-byte pixels every fourth byte is then set to 255, so the run is opaque.
std::vector<uint8_t> opaqueRun(int count, uint8_t seed, int pixelBytes)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < count * pixelBytes; ++i)
        pixels.push_back(static_cast<uint8_t>(seed + i * 7));
    if (pixelBytes == 4)
        for (int i = 3; i < count * 4; i += 4)
            pixels[i] = 255;
    return pixels;
}

}

// Every entry kind and pixel format, stored and compressed, loaded from a file, a resource and
// memory, gives the pictures the writer started from.
TEST(IarReader, EveryEntryKindRoundTrips)
{
    auto rgb = randomImage(PixelFormat::BRGB, 10, 7, 1, 3, -2);
    auto rgbUp = randomImage(PixelFormat::BRGB, 13, 5, 2);
    auto argb = randomImage(PixelFormat::BARGB, 9, 6, 3, -4, 5);
    auto single = randomImage(PixelFormat::BS, 7, 3, 4);
    auto indexed = randomImage(PixelFormat::BI, 6, 4, 5, 1, 1);
    TestRandom random(6);
    std::vector<uint32_t> runPixels(12 * 5);
    for (auto& p : runPixels)
        p = (random.next() % 3 == 0 ? 0u : random.alpha()) << 24 | (random.next() & 0xFFFFFF);
    std::vector<uint8_t> rgbRuns = encodeRgbPixels(runPixels.data(), 12, 5);
    std::vector<uint8_t> argbRuns = encodeArgbPixels(runPixels.data(), 12, 5);

    IarArchive archive;
    archive.entries = {
        makePlainEntry(*rgb),                          // 0
        makePlainEntry(*rgbUp, true, true),            // 1
        makePlainEntry(*argb, true),                   // 2
        makePlainEntry(*single, false, true),          // 3
        makePlainEntry(*indexed, true),                // 4
        makeRunLengthEntry(false, rgbRuns, 12, 5),     // 5
        makeRunLengthEntry(true, argbRuns, 12, 5, true), // 6
    };
    archive.entries[5].originX = 2;
    archive.entries[6].originY = -3;
    // 7: delta over entry 0, rows 2 and 3 changed; 8: delta over entry 2, compressed.
    archive.entries.push_back(makeDeltaEntry(false, 10, 7, 0, 2, { { { 1, opaqueRun(3, 10, 3) }, { 2, opaqueRun(4, 90, 3) } }, {} }));
    // Each delta entry copies its base image's origin, so the loaded picture should equal the base
    // with the runs written in.
    archive.entries.back().originX = 3;
    archive.entries.back().originY = -2;
    archive.entries.push_back(makeDeltaEntry(true, 9, 6, 2, 5, { { { 0, opaqueRun(9, 40, 4) } } }, true));
    archive.entries.back().originX = -4;
    archive.entries.back().originY = 5;
    StoredArchive stored(writeIar(archive));

    const Image* expected[] = { rgb.get(), rgbUp.get(), argb.get(), single.get(), indexed.get() };
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Plain entries are compared as whole pictures for all three ways of loading.
        EXPECT_TRUE(samePicture(stored.fromFile(i).get(), *expected[i]));
        EXPECT_TRUE(samePicture(stored.fromResource(i).get(), *expected[i]));
        EXPECT_TRUE(samePicture(stored.fromMemory(i).get(), *expected[i]));
    }
    // Run-length entries load as CRGB and CARGB images whose first-row buffer holds the encoded
    // runs exactly as written, so they are compared byte for byte rather than decoded.
    for (int32_t i = 5; i < 7; ++i) {
        const std::vector<uint8_t>& runs = i == 5 ? rgbRuns : argbRuns;
        for (auto& image : stored.all(i)) {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->format(), i == 5 ? PixelFormat::CRGB : PixelFormat::CARGB);
            EXPECT_EQ(image->width(), 12);
            EXPECT_EQ(image->height(), 5);
            EXPECT_EQ(image->originX(), i == 5 ? 2 : 0);
            EXPECT_EQ(image->originY(), i == 5 ? 0 : -3);
            EXPECT_EQ(std::vector<uint8_t>(image->firstRow(), image->firstRow() + runs.size()), runs);
        }
    }

    // The deltas: the base with the runs written over it.
    auto rgbDelta = randomImage(PixelFormat::BRGB, 10, 7, 1, 3, -2);
    std::vector<uint8_t> run1 = opaqueRun(3, 10, 3), run2 = opaqueRun(4, 90, 3);
    std::memcpy(rgbDelta->pixelAddress(1, 2), run1.data(), run1.size());
    // Each run's column counts from the end of the previous run. In row 2 the first run skips 1
    // and covers x 1 to 3, and the second skips 2 more, so it starts at x 3 + 1 + 2 = 6 and covers
    // x 6 to 9. Row 3's list is empty.
    std::memcpy(rgbDelta->pixelAddress(6, 2), run2.data(), run2.size());
    auto argbDelta = randomImage(PixelFormat::BARGB, 9, 6, 3, -4, 5);
    std::vector<uint8_t> run3 = opaqueRun(9, 40, 4);
    // Entry 8 changes only row 5, the last of six, with nine pixels from column 0, the whole row.
    std::memcpy(argbDelta->pixelAddress(0, 5), run3.data(), run3.size());
    for (auto& image : stored.all(7))
        EXPECT_TRUE(samePicture(image.get(), *rgbDelta));
    for (auto& image : stored.all(8))
        EXPECT_TRUE(samePicture(image.get(), *argbDelta));
}

TEST(IarReader, LayeredEntriesDrawAndMaskAtTheCurrentPosition)
{
    auto part = randomImage(PixelFormat::BRGB, 4, 3, 11, 1, 2);
    auto mask = createImageBS(2, 2);
    // The mask's top row is 128 and its bottom row 64.
    std::memset(mask->pixelAddress(0, 0), 128, 2);
    std::memset(mask->pixelAddress(0, 1), 64, 2);
    IarArchive archive;
    archive.entries = { makePlainEntry(*part), makePlainEntry(*mask) };
    // Entry 2: draw the part with its origin at (5, 7), then mask a 2 x 2 square at (6, 6).
    archive.entries.push_back(makeLayeredEntry(true, 16, 12, LayerCommands().move(5, 7).draw(0).move(1, -1).mask(1)));
    // Entry 3: the same on an RGB canvas with an origin, compressed; the mask leaves RGB alone.
    archive.entries.push_back(makeLayeredEntry(false, 16, 12, LayerCommands().move(5, 7).draw(0).move(1, 1).mask(1), true));
    archive.entries.back().originX = 2;
    StoredArchive stored(writeIar(archive));

    for (auto& canvas : stored.all(2)) {
        ASSERT_TRUE(canvas);
        ASSERT_EQ(canvas->format(), PixelFormat::BARGB);
        for (int32_t y = 0; y < 12; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                int32_t px = x - 4, py = y - 5; // part buffer pixel: 5 - 1 = 4, 7 - 2 = 5
                uint32_t expected = 0;
                if (px >= 0 && px < 4 && py >= 0 && py < 3) {
                    const uint8_t* p = part->pixelAddress(px, py);
                    uint32_t alpha = 255;
                    // The mask square covers x 6 to 7 and y 6 to 7, taking alpha 128 on its first
                    // row and 64 on its second. Canvas pixels the part does not reach stay 0.
                    if (x >= 6 && x < 8 && y >= 6 && y < 8)
                        alpha = y == 6 ? 128 : 64;
                    expected = alpha << 24 | uint32_t { p[2] } << 16 | uint32_t { p[1] } << 8 | p[0];
                }
                ASSERT_EQ(argbAt(*canvas, x, y), expected) << x << "," << y;
            }
        }
    }
    auto rgbCanvas = stored.fromFile(3);
    ASSERT_TRUE(rgbCanvas);
    EXPECT_EQ(rgbCanvas->format(), PixelFormat::BRGB);
    EXPECT_EQ(rgbCanvas->originX(), 2);
    // The canvas origin shifts where image coordinate (5, 7) lands: buffer (7, 7) - part origin.
    EXPECT_EQ(std::memcmp(rgbCanvas->pixelAddress(6, 5), part->pixelAddress(0, 0), 12), 0);
}

TEST(IarReader, VersionsOffsetWidthsAndAttributes)
{
    auto rgb = randomImage(PixelFormat::BRGB, 10, 4, 21, -1, 2);
    auto argb = randomImage(PixelFormat::BARGB, 3, 3, 22);
    IarEntry withAttributes = makePlainEntry(*rgb, true);
    withAttributes.attributes32 = { 1, -2, 3, 0x7FFFFFFF };
    withAttributes.attributes16 = { -1, 2, -32768, 32767 };
    for (uint16_t major : { 1, 2, 3, 4 }) {
        for (uint16_t minor : { 0, 1, 7 }) {
            SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor));
            IarArchive archive;
            archive.major = major;
            archive.minor = minor;
            // Extra header and info bytes must be skipped by the reader according to the sizes it
            // reads.
            archive.extraHeaderBytes = 5;
            archive.extraInfoBytes = 3;
            archive.entries = { makePlainEntry(*argb), withAttributes };
            StoredArchive stored(writeIar(archive));
            EXPECT_EQ(getIarEntryCount(stored.path()), 2);
            EXPECT_TRUE(samePicture(stored.fromMemory(0).get(), *argb));
            auto image = stored.fromFile(1, true);
            ASSERT_TRUE(samePicture(image.get(), *rgb));
            ASSERT_TRUE(image->attributes());
            std::array<int32_t, 8> expected {};
            // Version 1 gives no attribute values, 2 and 3 the four 32-bit ones, and version 4
            // also the four 16-bit ones, sign-extended.
            if (major >= 2)
                expected = { 1, -2, 3, 0x7FFFFFFF, 0, 0, 0, 0 };
            if (major >= 4)
                expected = { 1, -2, 3, 0x7FFFFFFF, -1, 2, -32768, 32767 };
            EXPECT_EQ(image->attributes()->values, expected);
            // Attributes are attached only when the load asks for them.
            EXPECT_FALSE(stored.fromMemory(1, false)->attributes());
        }
    }
}

TEST(IarReader, IndexBoundsEntryPlacementAndMissingFiles)
{
    // Calls instance() before any load, so the recorder exists when the first message is logged.
    LogRecorder::instance();
    auto rgb = randomImage(PixelFormat::BRGB, 2, 2, 31);
    IarArchive archive;
    archive.entries = { makePlainEntry(*rgb), makePlainEntry(*rgb) };
    StoredArchive stored(writeIar(archive));
    EXPECT_FALSE(stored.fromFile(-1));
    EXPECT_FALSE(stored.fromFile(2));
    EXPECT_FALSE(stored.fromMemory(2));
    EXPECT_TRUE(stored.fromFile(1));

    // An archive whose entries come before the table still loads from a file. A memory load
    // rejects it with a message containing "forward only", and a resource load rejects it too.
    archive.entriesBeforeTable = true;
    StoredArchive early(writeIar(archive));
    EXPECT_TRUE(samePicture(early.fromFile(1).get(), *rgb));
    // take() clears earlier messages, so the next find sees only this load's output.
    LogRecorder::instance().take();
    EXPECT_FALSE(early.fromMemory(1));
    EXPECT_NE(LogRecorder::instance().take().find("forward only"), std::string::npos);
    EXPECT_FALSE(early.fromResource(1));

    TempDir dir;
    EXPECT_FALSE(loadIar(dir.wideFile("missing.iar"), 0, false));
    EXPECT_EQ(getIarEntryCount(dir.wideFile("missing.iar")), -1);
    EXPECT_NE(LogRecorder::instance().take().find("cannot be opened"), std::string::npos);
    EXPECT_FALSE(loadIarFromResource("NO_SUCH_IAR", 0, false));
    std::vector<uint8_t> tiny = writeIar(IarArchive {});
    // An archive with no entries is 32 bytes.
    EXPECT_EQ(tiny.size(), 32u);
    StoredArchive empty(tiny);
    EXPECT_EQ(getIarEntryCount(empty.path()), 0);
    EXPECT_FALSE(empty.fromResource(0));
    EXPECT_NE(LogRecorder::instance().take().find("beyond the entry count"), std::string::npos);
    tiny[0] = 'I';
    StoredArchive badMagic(tiny);
    EXPECT_EQ(getIarEntryCount(badMagic.path()), -1);
    // Putting the first byte back before the info size at offset 12 is set to 19 keeps exactly one
    // field wrong at a time.
    tiny[0] = 'i';
    set32(tiny, 12, 19);
    StoredArchive badInfo(tiny);
    EXPECT_EQ(getIarEntryCount(badInfo.path()), -1);
}

// A scenario names its files with "\\" and in any case; the warning of a failed load names the
// file as it was opened ("/" only, each component as found), and a missing one with "/" too.
TEST(IarReader, AFailedLoadNamesTheFileAsItWasOpened)
{
    LogRecorder::instance();
    TempDir dir;
    std::filesystem::create_directory(dir.file("img"));
    tyr::testsupport::writeWholeFile(dir.file("img/title.iar"), "damaged");
    tyr::testsupport::writeWholeFile(dir.file("img/title.vgf"), "damaged");
    struct Case {
        const char* written;
        std::string named;
    };
    const Case cases[] = {
        { "IMG\\Title.iar", "Image file " + dir.file("img/title.iar") + ": entry 0 not loaded" },
        { "IMG\\Title.vgf", "Image set " + dir.file("img/title.vgf") + ": item 0 not loaded" },
        { "img\\gone\\title.iar", "Image file " + dir.file("img/gone/title.iar") + ": entry 0 not loaded" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        LogRecorder::instance().take();
        std::u16string path = dir.wideFile(c.written);
        EXPECT_FALSE(path.ends_with(u".vgf") ? loadVgf(path, 0) : loadIar(path, 0, false));
        std::string message = LogRecorder::instance().take();
        // rfind with position 0 equals 0 only when the message starts with the expected name.
        EXPECT_EQ(message.rfind(c.named, 0), 0u) << message;
    }
}

TEST(IarReader, PaletteOfMoreThan256ColoursUsesTheFirst256)
{
    auto indexed = randomImage(PixelFormat::BI, 5, 2, 41);
    IarEntry entry = makePlainEntry(*indexed);
    // 300 colours of 4 bytes fill 1200 bytes, with 0x33 past the original palette. The reader
    // keeps the first 256, so the picture still matches.
    entry.paletteCount = 300;
    entry.palette.resize(1200, 0x33);
    IarArchive archive;
    archive.entries = { entry };
    StoredArchive stored(writeIar(archive));
    EXPECT_TRUE(samePicture(stored.fromMemory(0).get(), *indexed));
}

// A valid archive with one field broken at a time: each gives null and a message naming the defect.
TEST(IarReader, MalformedFieldsGiveNullWithAReason)
{
    auto rgb = randomImage(PixelFormat::BRGB, 10, 3, 51);
    auto indexed = randomImage(PixelFormat::BI, 4, 2, 52);
    IarArchive archive;
    archive.entries = { makePlainEntry(*rgb), makePlainEntry(*indexed, true), makePlainEntry(*rgb, true) };
    IarLayout layout;
    // The writer reports the offsets of the info block, the table and each entry, so every case
    // below can patch an exact field.
    const std::vector<uint8_t> valid = writeIar(archive, &layout);
    const size_t e0 = layout.entryOffsets[0], e1 = layout.entryOffsets[1], e2 = layout.entryOffsets[2];
    struct Case {
        const char* name;
        int32_t entry;
        size_t at;
        uint32_t value;
        int bytes;
        const char* reason;
    };
    // Each case overwrites bytes bytes at offset at and loads entry. A width of 0x20000 is one
    // past the widest allowed, 131071. The "offset high word" case sets the upper half of an
    // 8-byte table offset, which points past the end. For the 10 x 3 RGB entry, 80 stored bytes
    // cannot hold its 90 bytes of pixels. The LZ case zeroes the first two data bytes of entry 2.
    const Case cases[] = {
        { "magic", 0, 0, 'x', 1, "bad magic" },
        { "major 5", 0, 4, 5, 2, "major version" },
        { "major 0", 0, 4, 0, 2, "major version" },
        { "header size 11", 0, 8, 11, 4, "below 12" },
        { "header size past the end", 0, 8, 0x7FFFFFFF, 4, "past the end" },
        { "info size 19", 0, layout.infoOffset, 19, 4, "below 20" },
        { "table bound too big", 0, layout.infoOffset + 12, 0x40000001, 4, "table bound" },
        { "table bound below count", 0, layout.infoOffset + 12, 2, 4, "table bound" },
        { "count 0", 0, layout.infoOffset + 16, 0, 4, "beyond the entry count" },
        { "offset past the end", 0, layout.tableOffset, 0x7FFFFFF0, 4, "beyond the end" },
        { "offset high word", 0, layout.tableOffset + 4, 1, 4, "beyond the end" },
        { "width 0x20000", 0, e0 + iar::Width, 0x20000, 4, "image size" },
        { "width negative", 0, e0 + iar::Width, 0xFFFFFFFF, 4, "image size" },
        { "height 0x20000", 0, e0 + iar::Height, 0x20000, 4, "image size" },
        { "origin x", 0, e0 + iar::OriginX, 0x40001, 4, "origin" },
        { "origin y", 0, e0 + iar::OriginY, static_cast<uint32_t>(-0x20001), 4, "origin" },
        { "data size", 0, e0 + iar::DataSize, 0x4000000, 4, "data size" },
        { "data stored", 0, e0 + iar::DataStored, 0x4000000, 4, "data size" },
        { "palette size", 0, e0 + iar::PaletteSize, 0x100000, 4, "palette size" },
        { "data compression", 0, e0 + iar::DataCompression, 2, 1, "compression" },
        { "no pixel flag", 0, e0 + iar::Flags, 0x40, 2, "no pixel format" },
        { "unknown kind", 0, e0 + iar::Flags, 0x04, 2, "no image" },
        { "stride 30", 0, e0 + iar::Stride, 30, 4, "stride" },
        { "stride -30", 0, e0 + iar::Stride, static_cast<uint32_t>(-30), 4, "stride" },
        { "data size not stride x height", 0, e0 + iar::DataSize, 64, 4, "stride" },
        { "stored shorter than size", 0, e0 + iar::DataStored, 80, 4, "needs" },
        { "stored past the end", 2, e2 + iar::DataStored, 0x3FFFFFF, 4, "past the end" },
        { "palette compression", 1, e1 + iar::PaletteCompression, 2, 1, "palette compression" },
        { "palette count 1025", 1, e1 + iar::PaletteCount, 1025, 4, "palette of" },
        { "palette count mismatch", 1, e1 + iar::PaletteCount, 255, 4, "palette of" },
        { "palette size mismatch", 1, e1 + iar::PaletteSize, 1020 * 4, 4, "palette of" },
        { "data size too big for its LZ data", 2, e2 + iar::DataSize, 0x3FFFFFF, 4, "claims more bytes" },
        { "LZ data damaged", 2, e2 + layout.entryHeaderSize, 0x00, 2, "damaged LZ" },
        { "delta flag", 0, e0 + iar::Flags, 0x81C, 2, "delta" },
        { "version 4.2 flag", 0, e0 + iar::Flags, 0x201C, 2, "format this reader does not load" },
    };
    // The unmodified archive loads all three entries, so each failure below comes from its single
    // changed field.
    StoredArchive good(valid);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(good.fromMemory(i)) << i;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> broken = valid;
        setField(broken, c.at, c.value, c.bytes);
        LogRecorder::instance().take();
        EXPECT_FALSE(loadIarFromMemory(broken.data(), broken.size(), c.entry, true));
        std::string message = LogRecorder::instance().take();
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        StoredArchive file(broken);
        // The file path must reject the same damage as the memory path.
        EXPECT_FALSE(file.fromFile(c.entry, true));
    }
    // More than 0xFFFFFF pixels, each side within its bound.
    IarArchive large = archive;
    // 0x1000 x 0x1001 = 16,781,312 pixels, above 0xFFFFFF = 16,777,215, although neither side is
    // near 0x20000.
    large.entries[0].width = 0x1000;
    large.entries[0].height = 0x1001;
    StoredArchive tooLarge(writeIar(large));
    EXPECT_FALSE(tooLarge.fromMemory(0));
    EXPECT_NE(LogRecorder::instance().take().find("image size"), std::string::npos);

    // Flags of version 4.2 are not allowed before it; delta entries need version 2.
    IarArchive older = archive;
    older.minor = 1;
    older.entries[0].flags |= 0x2000;
    StoredArchive v41(writeIar(older));
    EXPECT_FALSE(v41.fromMemory(0));
    EXPECT_NE(LogRecorder::instance().take().find("version 4.2"), std::string::npos);
    older.major = 1;
    older.entries[0] = makeDeltaEntry(false, 10, 3, 2, 0, {});
    StoredArchive v1(writeIar(older));
    EXPECT_FALSE(v1.fromMemory(0));
    EXPECT_NE(LogRecorder::instance().take().find("before version 2"), std::string::npos);
}

TEST(IarReader, DamagedDeltaAndLayeredEntriesGiveNull)
{
    auto rgb = randomImage(PixelFormat::BRGB, 10, 4, 61);
    IarArchive archive;
    archive.entries = {
        makePlainEntry(*rgb),
        makeDeltaEntry(false, 10, 4, 0, 3, { {}, {} }),                           // rows 3 + 2 > height 4
        makeDeltaEntry(false, 10, 4, 0, 0, { { { 8, opaqueRun(3, 1, 3) } } }),    // run leaves its row
        makeDeltaEntry(false, 10, 4, 99, 0, {}),                                  // base entry missing
        makeDeltaEntry(false, 10, 4, 4, 0, {}),                                   // refers to itself
        makeLayeredEntry(true, 8, 8, LayerCommands().draw(0).draw(5)),            // 5: refers to itself
        makeLayeredEntry(true, 8, 8, LayerCommands().draw(7)),                    // 6 -> 7 -> 6 ...
        makeLayeredEntry(true, 8, 8, LayerCommands().draw(6)),
        makeLayeredEntry(true, 8, 8, LayerCommands().move(1, 1)),                 // 8: valid, nothing drawn
    };
    IarEntry unknownCommand = makeLayeredEntry(true, 8, 8, LayerCommands().draw(0));
    // The first command byte becomes 0x22, a value the layer reader does not know.
    unknownCommand.data[0] = 0x22;
    archive.entries.push_back(unknownCommand); // 9
    IarEntry cutCommand = makeLayeredEntry(true, 8, 8, LayerCommands().move(1, 1));
    // Dropping the last byte cuts the final command, and in entry 11 the final run, short.
    cutCommand.data.pop_back();
    archive.entries.push_back(cutCommand); // 10
    IarEntry cutDelta = makeDeltaEntry(false, 10, 4, 0, 0, { { { 0, opaqueRun(3, 1, 3) } } });
    cutDelta.data.pop_back();
    archive.entries.push_back(cutDelta); // 11
    StoredArchive stored(writeIar(archive));
    // The messages are indexed by entry. Self-references and the cycle between 6 and 7 fail
    // through the nesting depth limit. A null reason means the load must succeed, as for entry 8.
    const char* reasons[] = { nullptr, "pass the height", "leaves row", "part entry 99", "nest deeper", "nest deeper",
        "nest deeper", "nest deeper", nullptr, "unknown layer command", "ends inside", "ends inside" };
    for (int32_t i = 1; i < 12; ++i) {
        SCOPED_TRACE(i);
        LogRecorder::instance().take();
        auto image = stored.fromMemory(i);
        if (!reasons[i]) {
            EXPECT_TRUE(image);
            continue;
        }
        EXPECT_FALSE(image);
        std::string message = LogRecorder::instance().take();
        EXPECT_NE(message.find(reasons[i]), std::string::npos) << message;
        EXPECT_FALSE(stored.fromFile(i));
    }
}

TEST(IarReader, FanOutOfPartsStopsAtTheWorkBudget)
{
    auto rgb = randomImage(PixelFormat::BRGB, 64, 64, 71);
    IarArchive archive;
    archive.entries = { makePlainEntry(*rgb) };
    // Entry k + 1 draws entry k thirty times: 30^6 draws of the plain entry at the top.
    for (uint32_t level = 0; level < 6; ++level) {
        LayerCommands commands;
        for (int i = 0; i < 30; ++i)
            commands.draw(level);
        archive.entries.push_back(makeLayeredEntry(false, 64, 64, commands));
    }
    StoredArchive stored(writeIar(archive));
    // Entry 1 is only 30 draws of a 64 x 64 image and loads. Entry 6 would be 30^6 = 729,000,000
    // draws, so the reader stops on its work budget before drawing.
    EXPECT_TRUE(stored.fromMemory(1));
    LogRecorder::instance().take();
    EXPECT_FALSE(stored.fromMemory(6));
    EXPECT_NE(LogRecorder::instance().take().find("too much work"), std::string::npos);
    EXPECT_FALSE(stored.fromFile(6));
}

// What a game ships stays well inside the work budget: a 1920 x 1080 picture drawn from six
// full-screen layers loads, the last layer on top.
TEST(IarReader, ScreenSizedPictureOfFullScreenLayersLoads)
{
    auto layer = randomImage(PixelFormat::BRGB, 1920, 1080, 91);
    LayerCommands commands;
    for (int i = 0; i < 6; ++i)
        commands.draw(1);
    IarArchive archive;
    archive.entries = { makeLayeredEntry(true, 1920, 1080, commands), makePlainEntry(*layer, true) };
    StoredArchive stored(writeIar(archive));
    auto picture = stored.fromFile(0);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 1920);
    ASSERT_EQ(picture->height(), 1080);
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 1919, 0 }, std::pair { 960, 540 }, std::pair { 1919, 1079 } }) {
        const uint8_t* p = layer->pixelAddress(x, y);
        // The layered canvas is ARGB, and drawing the RGB part gives each pixel alpha 255.
        EXPECT_EQ(argbAt(*picture, x, y), 0xFFu << 24 | uint32_t { p[2] } << 16 | uint32_t { p[1] } << 8 | p[0]) << x << "," << y;
    }
}

// Entries as wide as the format allows, of every kind, load and can be copied: plain, run-length,
// delta over a wide base and layered from a wide part. Past the format's pixel bound an entry is
// refused like a damaged one, and the log names the archive.
TEST(IarReader, EntriesAsWideAsTheFormatAllowsLoadAndCopy)
{
    // 131071 is one below the 0x20000 width the reader refuses, and 65537 is just past 65536.
    constexpr uint32_t Widest = 131071;
    constexpr uint32_t PastHalf = 65537;
    auto wideRgb = randomImage(PixelFormat::BRGB, PastHalf, 2, 101, 5, 0);
    auto widestArgb = randomImage(PixelFormat::BARGB, Widest, 1, 102);
    auto widestGrey = randomImage(PixelFormat::BS, Widest, 1, 103);
    // Every run pixel is the same except the last, so the run-length entry is one long repeat and
    // a final different pixel. Checking the first and last columns shows the decoded row spans the
    // whole width.
    std::vector<uint32_t> runPixels(Widest, 0xFF102030u);
    runPixels.back() = 0xFFA0B0C0u;
    auto widestRgb = randomImage(PixelFormat::BRGB, Widest, 1, 104);
    LayerCommands drawWidest;
    drawWidest.draw(7);
    IarArchive archive;
    archive.entries = {
        makePlainEntry(*wideRgb, true),                                                        // 0
        makePlainEntry(*widestArgb),                                                           // 1
        makePlainEntry(*widestGrey, true, true),                                               // 2
        makeRunLengthEntry(true, encodeArgbPixels(runPixels.data(), Widest, 1), Widest, 1, true), // 3
        makeDeltaEntry(false, PastHalf, 2, 0, 1, { { { 65535, opaqueRun(2, 7, 3) } } }),         // 4
        makeLayeredEntry(false, Widest, 1, drawWidest),                                        // 5
        makeRunLengthEntry(false, encodeRgbPixels(runPixels.data(), 1, 1), 70000, 600),         // 6
        makePlainEntry(*widestRgb),                                                            // 7
    };
    archive.entries[4].originX = 5;
    StoredArchive stored(writeIar(archive));

    auto delta = randomImage(PixelFormat::BRGB, PastHalf, 2, 101, 5, 0);
    std::vector<uint8_t> changed = opaqueRun(2, 7, 3);
    std::memcpy(delta->pixelAddress(65535, 1), changed.data(), changed.size());
    const struct {
        int32_t entry;
        const Image* expected;
    } plain[] = { { 0, wideRgb.get() }, { 1, widestArgb.get() }, { 2, widestGrey.get() }, { 4, delta.get() },
        { 5, widestRgb.get() } };
    for (const auto& c : plain) {
        SCOPED_TRACE(c.entry);
        auto loaded = stored.fromFile(c.entry);
        ASSERT_TRUE(samePicture(loaded.get(), *c.expected));
        // A clone of each wide image must match as well as the loaded one.
        EXPECT_TRUE(samePicture(loaded->clone().get(), *c.expected));
    }

    for (auto& runs : stored.all(3)) {
        ASSERT_TRUE(runs);
        EXPECT_EQ(runs->width(), int32_t { Widest });
        auto copy = createImageBRGB(Widest, 1);
        // Blitting into a BRGB image decodes the run-length CARGB rows so that single pixels can
        // be read back.
        blit(copy.get(), runs.get(), 0, 0, 0, 0, Widest, 1);
        EXPECT_EQ(getPixelRGB(copy.get(), 0, 0), 0x102030u);
        EXPECT_EQ(getPixelRGB(copy.get(), Widest - 1, 0), 0xA0B0C0u);
    }

    LogRecorder::instance().take();
    EXPECT_FALSE(stored.fromFile(6));
    const std::string why = LogRecorder::instance().take();
    EXPECT_NE(why.find("70000x600"), std::string::npos) << why;
    EXPECT_NE(why.find("archive.iar"), std::string::npos) << why;
}

// Every prefix of an archive and a run of seeded byte changes give null or an image, never a
// fault (the sanitizers watch the reads and writes).
TEST(IarReader, TruncatedAndMutatedArchivesNeverFault)
{
    auto rgb = randomImage(PixelFormat::BRGB, 5, 4, 81);
    auto indexed = randomImage(PixelFormat::BI, 3, 3, 82);
    TestRandom random(83);
    std::vector<uint32_t> runPixels = randomArgbPixels(random, 6 * 4);
    IarArchive archive;
    archive.entries = {
        makePlainEntry(*rgb, true),
        makePlainEntry(*indexed, true),
        makeRunLengthEntry(true, encodeArgbPixels(runPixels.data(), 6, 4), 6, 4, true),
        makeDeltaEntry(false, 5, 4, 0, 1, { { { 1, opaqueRun(2, 5, 3) } } }),
        makeLayeredEntry(true, 8, 8, LayerCommands().move(2, 1).draw(0).mask(1).draw(2)),
    };
    const std::vector<uint8_t> valid = writeIar(archive);
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(loadIarFromMemory(valid.data(), valid.size(), i, true)) << i;
    for (size_t n = 0; n < valid.size(); ++n) {
        // Every length from 0 to one byte short is tried for all five entries. The results are
        // ignored, because only faults count here.
        std::vector<uint8_t> prefix(valid.begin(), valid.begin() + n);
        for (int32_t i = 0; i < 5; ++i)
            loadIarFromMemory(prefix.data(), prefix.size(), i, true);
    }
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> mutated = valid;
        // Each round changes 1 to 4 bytes. Half of them get a random byte and half get 0, 1 or 2,
        // so zeroed and near-zero sizes, counts and flags come up often.
        for (uint32_t k = 1 + random.next() % 4; k > 0; --k)
            mutated[random.next() % mutated.size()] = random.next() % 2 ? random.byte() : static_cast<uint8_t>(random.next() % 3);
        // A random entry from 0 to 4 is loaded, so the damage may hit a part the chosen entry
        // refers to rather than the entry itself.
        loadIarFromMemory(mutated.data(), mutated.size(), static_cast<int32_t>(random.next() % 5), true);
    }
}
