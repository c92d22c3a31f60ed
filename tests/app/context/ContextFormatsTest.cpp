/*
 * Tests the byte layouts of saved-context data: summary items (UTF-16 strings, 64-bit dates, BMP
 * pictures), the summary section of named, sized, typed items, the summarizers that build those
 * items, game GUID parsing and the fixed-size rich header block. Expected bytes are built by hand
 * from little-endian encoders and fed through memory streams, so each test checks exact offsets
 * and sizes, not just round trips. Tests that read items run in the Registered fixture, because
 * reading an item type needs that type's summarizer to have been constructed first.
 */
#include "app/context/ContextFileHeader.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "app/context/ContextSummary.h"
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "image/DrawingPrimitives.h"
#include "tests/support/app/ContextFiles.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace tyr;
using tyr::test::u16le;
using tyr::test::u32le;
using tyr::test::u64le;

namespace {

// The length constructor keeps embedded NUL bytes, which almost every expected value here
// contains.
std::string bytesOf(const ruvo::io::ByteArrayOutputStream& out)
{
    return std::string(reinterpret_cast<const char*>(out.data()), out.length());
}

// Also checks that the size an item declares equals what it writes, so every byte test covers
// getDataSize too.
std::string written(const ContextSummaryItem& item)
{
    ruvo::io::ByteArrayOutputStream out;
    item.write(out);
    EXPECT_EQ(out.length(), item.getDataSize());
    return bytesOf(out);
}

// Reads the summary section from bytes.
ContextSummaryPtr readFrom(const std::string& bytes, const std::vector<std::string>* names = nullptr, bool blob = false)
{
    // The stream spans the whole string, NULs included; names and blob are passed through to
    // readSummary unchanged.
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    return readSummary(in, names, blob);
}

// A 54-byte BMP header with the fields given; the others as a valid file has them.
std::string bmpHeader(uint32_t width, uint32_t height, uint32_t headerSize = 40, uint16_t bits = 24, uint32_t colours = 0)
{
    // Rounds a row of 3-byte pixels up to a multiple of 4: width 1 gives (3 + 3) & ~3 = 4, width
    // 240 gives 720 with no padding.
    uint32_t rowBytes = (3 * width + 3) & ~3u;
    // File size is 54 plus the pixel bytes, then four zero reserved bytes and a pixel offset of
    // 54.
    std::string h = "BM" + u32le(54 + rowBytes * height) + std::string(4, '\0') + u32le(54);
    h += u32le(headerSize) + u32le(width) + u32le(height);
    // One plane, then the bit count as a 16-bit little-endian value.
    h += std::string { 1, 0 } + std::string { char(bits), 0 };
    // No compression, the pixel byte count, zero resolutions, the colour count and zero important
    // colours.
    h += u32le(0) + u32le(rowBytes * height) + u32le(0) + u32le(0) + u32le(colours) + u32le(0);
    return h;
}

class Registered : public ::testing::Test {
protected:
    // The summarizers register the readers of their item types.
    ContextSummarizerDate date;
    ContextSummarizerChapter chapter;
    // Built with no screen and a 0 x 0 size, since this fixture never captures.
    ContextSummarizerThumbnail thumbnail { nullptr, 0, 0 };
};

}

TEST_F(Registered, ItemBytes)
{
    // Two UTF-16LE units plus a two-byte terminator make 6 bytes.
    EXPECT_EQ(written(ContextSummaryString(u"Ab")), std::string("A\0b\0\0\0", 6));
    EXPECT_EQ(written(ContextSummaryDate(0x0102030405060708)), u64le(0x0102030405060708));
    EXPECT_EQ(ContextSummaryString::TypeId, 0x69727453u); // "Stri" in file order

    // No picture: the header alone, sizes 0.
    EXPECT_EQ(written(ContextSummaryImage(nullptr)), bmpHeader(0, 0));

    // 240 x 180 rows need no padding; width 1 pads each row with one byte. Rows go bottom-up.
    std::shared_ptr<ruvo::image::ImageBRGB> wide = ruvo::image::createImageBRGB(240, 180, 4, true);
    // 240 pixels times 3 bytes is 720, already a multiple of 4, so 54 + 720 * 180.
    EXPECT_EQ(ContextSummaryImage(wide).getDataSize(), 54u + 720u * 180u);
    std::shared_ptr<ruvo::image::ImageBRGB> narrow = ruvo::image::createImageBRGB(1, 2, 4, true);
    uint8_t* top = narrow->pixelAddress(0, 0);
    top[0] = 1, top[1] = 2, top[2] = 3;
    uint8_t* bottom = narrow->pixelAddress(0, 1);
    bottom[0] = 4, bottom[1] = 5, bottom[2] = 6;
    std::string bytes = written(ContextSummaryImage(narrow));
    // Each row is 3 pixel bytes plus one pad byte; the bottom row (4, 5, 6) comes first, then the
    // top row (1, 2, 3).
    EXPECT_EQ(bytes, bmpHeader(1, 2) + std::string("\4\5\6\0\1\2\3\0", 8));

    // Each kind reads back what it wrote.
    std::string file = u32le(3);
    file += std::string("t\0", 2) + u32le(6) + "Stri" + written(ContextSummaryString(u"Ab"));
    file += std::string("d\0", 2) + u32le(8) + "Date" + u64le(42);
    file += std::string("i\0", 2) + u32le(uint32_t(bytes.size())) + "Imag" + bytes;
    ContextSummaryPtr summary = readFrom(file);
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->size(), 3u);
    EXPECT_EQ(summary->getString("t")->getText(), u"Ab");
    EXPECT_EQ(summary->getDate("d")->getTime(), 42);
    // A typed getter returns null when the named item has another type.
    EXPECT_EQ(summary->getString("d"), nullptr);
    auto image = std::dynamic_pointer_cast<ContextSummaryImage>(summary->findItem("i"))->getImage();
    ASSERT_TRUE(image);
    // Byte 2 of the top-left pixel is 3 and the bottom row starts with 4, so reading reverses the
    // bottom-up row order.
    EXPECT_EQ(image->pixelAddress(0, 0)[2], 3);
    EXPECT_EQ(image->pixelAddress(0, 1)[0], 4);
}

TEST_F(Registered, MalformedPicturesFailTheWholeSummary)
{
    struct Case {
        const char* what;
        std::string data;
    };
    std::string pixels(8, '\0');
    // Each case changes one thing in an otherwise valid 1 x 2 picture, or truncates it.
    const Case cases[] = {
        { "not BM", "BN" + bmpHeader(1, 2).substr(2) + pixels },
        { "width 1025", bmpHeader(1025, 1) },
        { "height 1025", bmpHeader(1, 1025) },
        { "header size 39", bmpHeader(1, 2, 39) + pixels },
        { "32 bits", bmpHeader(1, 2, 40, 32) + pixels },
        { "palette", bmpHeader(1, 2, 40, 24, 2) + pixels },
        { "pixels cut short", bmpHeader(1, 2) + pixels.substr(0, 7) },
        { "header cut short", bmpHeader(1, 2).substr(0, 30) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wraps the picture as the only item; a bad picture throws for the whole read instead of
        // skipping that item.
        std::string file = u32le(1) + std::string("i\0", 2) + u32le(uint32_t(c.data.size())) + "Imag" + c.data;
        EXPECT_THROW(readFrom(file), ruvo::io::IOFormatException);
    }
}

TEST_F(Registered, SummarySectionReading)
{
    auto item = [](const std::string& name, const std::string& type, const std::string& data,
                    std::optional<uint32_t> size = std::nullopt) {
        // The declared size defaults to the data length and can be overridden to disagree with it.
        return name + std::string(1, '\0') + u32le(size.value_or(uint32_t(data.size()))) + type + data;
    };
    std::string date = item("date", "Date", u64le(7));
    std::string text = item("comment", "Stri", u16le(u"hi"));

    // An unknown type is skipped by its size; the next item is read.
    ContextSummaryPtr summary = readFrom(u32le(3) + item("x", "Zzzz", "abc") + date + text);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->size(), 2u);
    EXPECT_EQ(summary->getEntryName(0), "date");
    // An out-of-range index gives an empty name, not an error.
    EXPECT_EQ(summary->getEntryName(5), "");

    // Counts: 99 would be read, 100 is refused by reading and skipping alike.
    std::string hundred = u32le(100) + date;
    // A refused count makes readSummary return null and skipSummary return false; neither throws.
    EXPECT_EQ(readFrom(hundred), nullptr);
    ruvo::io::MemoryInputStream skipping(hundred.data(), hundred.data() + hundred.size());
    EXPECT_FALSE(skipSummary(skipping));

    // Each item is read within its declared size: extra bytes are skipped, a reader that needs
    // more than the size is malformed (the next item would be read out of step).
    summary = readFrom(u32le(2) + item("date", "Date", u64le(7) + "pad", 11) + text);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->getString("comment")->getText(), u"hi");
    // A date needs 8 bytes but only 4 are declared.
    EXPECT_THROW(readFrom(u32le(2) + item("date", "Date", u64le(7), 4) + text), ruvo::io::IOFormatException);
    // "hi" with its terminator needs 6 bytes but only 4 are declared.
    EXPECT_THROW(readFrom(u32le(2) + item("comment", "Stri", u16le(u"hi"), 4) + date), ruvo::io::IOFormatException);

    // Wanted names: only "date" is kept, and reading stops right after it when no blob follows
    // (the bytes after it are garbage that would throw).
    std::vector<std::string> names { "date" };
    // The count claims 3 items but only two follow before the garbage.
    std::string stopsEarly = u32le(3) + text + date + "\x01garbage";
    summary = readFrom(stopsEarly, &names);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->size(), 1u);
    EXPECT_EQ(summary->getDate("date")->getTime(), 7);
    // The wanted list is left unchanged by the read.
    EXPECT_EQ(names, std::vector<std::string> { "date" });
    // With blob set, reading goes on past the last wanted name, reaches the garbage and throws.
    EXPECT_THROW(readFrom(stopsEarly, &names, true), ruvo::io::IOFormatException);
    std::vector<std::string> none;
    // With no names wanted, no item is parsed, so the garbage is never reached and the summary is
    // empty rather than null.
    EXPECT_EQ(readFrom(u32le(2) + "garbage", &none)->size(), 0u);
}

TEST(ContextSummaryDateText, LocalTimeOrDashes)
{
    // TZ is process-wide, so the old value is saved and restored to keep other tests unaffected.
    const char* saved = std::getenv("TZ");
    std::string old = saved ? saved : "";
    // The POSIX rule "JST-9" is nine hours ahead of UTC, so epoch 0 formats as 09:00.
    setenv("TZ", "JST-9", 1);
    tzset();
    ContextSummaryDate epoch(0);
    EXPECT_EQ(formatSummaryDate(&epoch), u"1970/01/01 09:00:00");
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(formatSummaryDate(nullptr), u"----/--/-- --:--:--");
}

TEST(ContextSummarizers, ChapterCommentAndThumbnail)
{
    ContextSummarizerComment comment;
    comment.setComment(u"first");
    EXPECT_EQ(std::static_pointer_cast<ContextSummaryString>(comment.createItem())->getText(), u"first");
    // createItem hands over the comment and clears it, so the second item is empty.
    EXPECT_EQ(std::static_pointer_cast<ContextSummaryString>(comment.createItem())->getText(), u"");

    ContextSummarizerChapter chapter;
    chapter.setChapter(u"Chapter 2");
    ruvo::io::ByteArrayOutputStream record;
    chapter.save(record);
    // save writes the chapter as terminated UTF-16LE and nothing else; load reads the same form
    // back.
    EXPECT_EQ(bytesOf(record), u16le(u"Chapter 2"));
    chapter.reset();
    EXPECT_EQ(chapter.getChapter(), u"");
    std::string bytes = bytesOf(record);
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    chapter.load(in);
    EXPECT_EQ(chapter.getChapter(), u"Chapter 2");

    // The screen: left half red, right half blue, at 8 x 4, shrunk to 4 x 2.
    auto root = ruvo::imagecompo::makeComponent<ruvo::test::ColorComponent>("root", 0xFFFF0000);
    root->setVisible(true);
    root->setRect({ 0, 0, 8, 4 });
    auto right = ruvo::imagecompo::makeComponent<ruvo::test::ColorComponent>("right", 0xFF0000FF);
    root->addChild(right.get());
    right->setVisible(true);
    right->setRect({ 4, 0, 4, 4 });
    ContextSummarizerThumbnail thumbnail(root.get(), 4, 2);
    std::shared_ptr<ruvo::image::ImageBRGB> small = thumbnail.captureThumbnail();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 4);
    EXPECT_EQ(small->height(), 2);
    // Rows are padded to a multiple of 4 bytes, as the BMP writer expects.
    EXPECT_EQ(small->stride() % 4, 0);
    for (int y = 0; y < 2; ++y) {
        // Alpha is masked off; the left column is red and the right blue, so each half of the 8 x
        // 4 screen maps to two columns.
        EXPECT_EQ(ruvo::image::getPixel(small.get(), 0, y) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(ruvo::image::getPixel(small.get(), 3, y) & 0xFFFFFF, 0x0000FFu);
    }
    // Without a root component there is nothing to capture, so no item is made.
    EXPECT_EQ(ContextSummarizerThumbnail(nullptr, 4, 2).createItem(), nullptr);
}

TEST(ContextFileHeaderGuid, ParsesTheUsualFormsAndNeeds32Digits)
{
    // The first three groups are stored little-endian (12345678 becomes 78 56 34 12), the last
    // eight bytes in text order.
    GameId standard { 0x78, 0x56, 0x34, 0x12, 0xbc, 0x9a, 0xf0, 0xde, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef };
    EXPECT_EQ(parseGameGuid("{12345678-9ABC-DEF0-0123-456789ABCDEF}"), standard);
    EXPECT_EQ(parseGameGuid("123456789abcdef00123456789abcdef"), standard);
    // Characters that are not hex digits are ignored and only the first 32 digits count, so
    // "trailing 99" changes nothing.
    EXPECT_EQ(parseGameGuid("x12345678 9abc def0 0123 456789abcdef trailing 99"), standard);
    // With only 31 digits the result is a value-initialized GameId.
    EXPECT_EQ(parseGameGuid("123456789abcdef00123456789abcde"), GameId {});
    GameId last {};
    last[15] = 1;
    // The 32nd digit lands in the low half of byte 15.
    EXPECT_EQ(parseGameGuid(std::string(31, '0') + "1"), last);
}

TEST(ContextFileHeaderBlock, FieldsAndChecks)
{
    GameId id = parseGameGuid("{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    auto chapter = std::make_shared<ContextSummarizerChapter>();
    auto comment = std::make_shared<ContextSummarizerComment>();
    auto thumbnail = std::make_shared<ContextSummarizerThumbnail>(nullptr, 0, 0);
    ContextFileHeaderRich rich(id, u"Title", chapter, comment, thumbnail);
    ContextManager manager;
    // 30 UTF-16 units; with its terminator the text takes 62 bytes in the summary stream.
    manager.setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Title:1");

    auto block = [&](const ContextSummary& summary) {
        ruvo::io::ByteArrayOutputStream out;
        rich.write(out, summary, manager);
        return bytesOf(out);
    };
    ContextSummary summary;
    summary.add("date", std::make_shared<ContextSummaryDate>(1));
    summary.add("chapter", std::make_shared<ContextSummaryString>(u"One"));
    summary.add("thumbnail", std::make_shared<ContextSummaryImage>(nullptr));
    std::string bytes = block(summary);
    ASSERT_EQ(bytes.size(), 8232u);
    // Magic, version 1, then the block's own size; the block is always 8232 bytes.
    EXPECT_EQ(bytes.substr(0, 12), "RGMH" + u32le(1) + u32le(8232));
    // Header text (30 units + 0), count, "date" item, "chapter" item, then "thumbnail"'s own name and fields.
    uint64_t offset = 62 + 4 + (4 + 9 + 8) + (7 + 9 + 8) + (9 + 9);
    // The thumbnail's data size is 54, a header-only picture.
    EXPECT_EQ(bytes.substr(12, 12), u64le(offset) + u32le(54));
    EXPECT_EQ(bytes.substr(24, 16), std::string(id.begin(), id.end()));
    // The title field runs from 40 to 2088, 1024 UTF-16 units.
    EXPECT_EQ(bytes.substr(40, 14), u16le(u"Title") + std::string(2, '\0'));
    EXPECT_EQ(bytes.substr(2088, 2048), std::string(2048, '\0'));
    EXPECT_EQ(bytes.substr(4136, 8), u16le(u"One"));
    // The last 2048-byte field ends at 8232 and starts with a terminator here.
    EXPECT_EQ(bytes.substr(6184, 2), std::string(2, '\0'));

    // Without a thumbnail item the fields are 0; the chapter of the last summary stays.
    EXPECT_EQ(block(ContextSummary()).substr(12, 12), std::string(12, '\0'));
    EXPECT_EQ(block(ContextSummary()).substr(4136, 8), u16le(u"One"));

    auto accepts = [&](ContextFileHeaderRich& reader, const std::string& data) {
        ruvo::io::MemoryInputStream in(data.data(), data.data() + data.size());
        return reader.read(in, manager);
    };
    // read accepts exactly what write produced for the same header and manager.
    EXPECT_TRUE(accepts(rich, bytes));
    // Flipping a bit of the first number and the same bit of bytes 8 to 11 (big-endian) keeps the fold.
    std::string sameFold(id.begin(), id.end());
    sameFold[0] ^= 1;
    sameFold[11] ^= 1;
    struct Change {
        const char* what;
        size_t at;
        std::string with;
        bool accepted;
    };
    // Magic, version, size, id and title are checked; thumbnail fields and chapter are not.
    const Change changes[] = {
        { "magic", 0, "RGMX", false },
        { "version", 4, u32le(2), false },
        { "size", 8, u32le(8231), false },
        { "thumbnail fields are not checked", 12, std::string(12, '\x7f'), true },
        { "id", 24, "\x79", false },
        { "id with the same fold", 24, sameFold, true },
        { "title", 40, "U", false },
        { "chapter is not checked", 4136, "X", true },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        std::string data = bytes;
        // Overwrites in place, so the block keeps its length.
        data.replace(c.at, c.with.size(), c.with);
        EXPECT_EQ(accepts(rich, data), c.accepted);
    }
    // Truncation anywhere throws instead of returning false.
    for (size_t cut : { size_t(3), size_t(30), size_t(8000) })
        EXPECT_THROW(accepts(rich, bytes.substr(0, cut)), ruvo::io::IOFormatException);

    // Titles of 1024 units fill the field without a terminator; longer ones are cut the same way
    // on both sides, so the game still reads its own files.
    for (size_t length : { size_t(1024), size_t(1500) }) {
        SCOPED_TRACE(length);
        std::u16string title(length, u'T');
        ContextFileHeaderRich longTitle(id, title, nullptr, nullptr, nullptr);
        ruvo::io::ByteArrayOutputStream out;
        longTitle.write(out, ContextSummary(), manager);
        // The field holds exactly 1024 units with no terminator, for both the exact and the longer
        // title.
        EXPECT_EQ(bytesOf(out).substr(40, 2048), u16le(std::u16string(1024, u'T'), false));
        // read cuts the expected title the same way before comparing, so the write is accepted.
        EXPECT_TRUE(accepts(longTitle, bytesOf(out)));
    }
}
