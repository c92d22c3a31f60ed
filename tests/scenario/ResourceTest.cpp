/*
 * Tests resource entries read from a built scenario, loading images out of an image archive
 * through those entries, the shared image cache, and the read checklist that records which
 * resource indices the reader has handed out. Each test uses ResourceScenario to write a scenario
 * file and an archive into a temporary folder, then reads them back with VyrReader. Paths in the
 * table therefore resolve against the reader's directory. The cache is reached through free
 * functions, and the cache test clears it before use.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "image/Image.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "scenario/ImageResource.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tyr;
using tyr::test::ResourceTable;
using tyr::test::ScenarioBuilder;

namespace {

// Copies the written bytes out so two streams can be compared as vectors.
std::vector<uint8_t> bytesOf(ruvo::io::ByteArrayOutputStream& out)
{
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// A scenario in a temporary folder with an image archive of two entries under "img/pics.iar";
// the resources name it as "IMG\\Pics.IAR" as scenarios written on a case-blind system do.
struct ResourceScenario {
    tyr::testsupport::TempDir dir;
    VyrReader reader;

    // Builds a scenario whose code is a single end and lets the caller fill the resource table. It
    // writes the scenario as game.vyr5 with the two-image archive beside it, then reads the file.
    // The read is only an EXPECT, so a failure still yields a constructed object.
    explicit ResourceScenario(const std::function<void(ResourceTable&)>& addResources)
    {
        ScenarioBuilder builder;
        builder.code().end();
        addResources(builder.resources());
        std::vector<uint8_t> bytes = builder.bytes();
        tyr::testsupport::writeWholeFile(dir.file("game.vyr5"), std::string(bytes.begin(), bytes.end()));
        std::filesystem::create_directory(dir.file("img"));
        ruvo::test::IarArchive archive;
        // The first image is 4x3 with origin (1, 2) and the second is 7x5, so tests can tell the
        // two entries apart by width and origin.
        auto first = ruvo::image::createImageBRGB(4, 3);
        first->setOrigin(1, 2);
        auto second = ruvo::image::createImageBRGB(7, 5);
        archive.entries = { ruvo::test::makePlainEntry(*first), ruvo::test::makePlainEntry(*second) };
        std::vector<uint8_t> iar = ruvo::test::writeIar(archive);
        tyr::testsupport::writeWholeFile(dir.file("img/pics.iar"), std::string(iar.begin(), iar.end()));
        EXPECT_TRUE(reader.readFile(dir.wideFile("game.vyr5")));
    }
};

void addImages(ResourceTable& table)
{
    // The trailing numbers are the indices the tests use. Entries 0 and 1 differ in path case and
    // archive index. Entry 2 names a file that is absent until the cache test copies one in. Entry
    // 3 is not an image. Entry 4 has a negative index. Entry 5 gives its index as a string. Entry
    // 6 gives its path as an integer.
    table.add("pic0", "image", "file-iar", { { "path", std::string("IMG\\Pics.IAR") }, { "arc-index", 0 } }); // 0
    table.add("pic1", "image", "file-iar", { { "path", std::string("img\\pics.iar") }, { "arc-index", 1 } }); // 1
    table.add("missing", "image", "file-iar", { { "path", std::string("img\\none.iar") }, { "arc-index", 0 } }); // 2
    table.add("sound", "audio", "file-wav", { { "path", std::string("img\\pics.iar") }, { "arc-index", 0 } }); // 3
    table.add("noIndex", "image", "file-iar", { { "path", std::string("img\\pics.iar") }, { "arc-index", -1 } }); // 4
    table.add("strIndex", "image", "file-iar",
        { { "path", std::string("img\\pics.iar") }, { "arc-index", std::string("0") }, { "arc-path", std::string("a\\b") } }); // 5
    table.add("", "image", "file-iar", { { "path", 7 }, { "arc-index", 0 } }); // 6
}

}

TEST(ResourceEntry, Accessors)
{
    ResourceScenario scenario(addImages);
    VyrReader& reader = scenario.reader;
    const ResourceEntry* pic = reader.getResource(0);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->getName(), "pic0");
    EXPECT_EQ(pic->category, "image");
    EXPECT_NE(pic->category, "imag");
    std::u16string path;
    ASSERT_TRUE(pic->getPathProperty(reader, path));
    EXPECT_EQ(path, u"IMG\\Pics.IAR");
    // getFullPathOr prefixes the reader's directory to the path exactly as written, with no case
    // or separator change.
    EXPECT_EQ(pic->getFullPathOr(reader, u"x"), reader.directory() + u"IMG\\Pics.IAR");
    EXPECT_EQ(pic->getArcIndex(), 0);
    EXPECT_EQ(pic->getArcPathOr("none"), "none");
    EXPECT_EQ(pic->findProperty("nothing"), nullptr);

    const ResourceEntry* stringIndex = reader.getResource(5);
    // A string-valued arc-index is not converted, so getArcIndex gives -1.
    EXPECT_EQ(stringIndex->getArcIndex(), -1);
    EXPECT_EQ(stringIndex->getArcPathOr("none"), "a\\b");

    const ResourceEntry* integerPath = reader.getResource(6);
    // An integer path property makes getFullPath fail, and the Or form then returns its fallback.
    EXPECT_FALSE(integerPath->getFullPath(reader, path));
    EXPECT_EQ(integerPath->getFullPathOr(reader, u"fallback"), u"fallback");
}

TEST(ImageResource, LoadsOnlyImageFilesWithAnEntry)
{
    ResourceScenario scenario(addImages);
    auto image = loadImageResource(&scenario.reader, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 4);
    EXPECT_EQ(image->originX(), 1);
    EXPECT_EQ(loadImageResource(&scenario.reader, 1)->width(), 7);
    // Indices 2 to 6 each fail for the reason listed at addImages. 7 and -1 are outside the table.
    for (int32_t index : { 2, 3, 4, 5, 6, 7, -1 })
        EXPECT_EQ(loadImageResource(&scenario.reader, index), nullptr) << index;
    EXPECT_EQ(loadImageResource(nullptr, 0), nullptr);
}

TEST(ImageResource, CacheSharesLiveImagesAndReloadsReleasedOnes)
{
    clearImageResourceCache();
    ResourceScenario scenario(addImages);
    std::shared_ptr<ruvo::image::Image> first = getImageResource(&scenario.reader, 0);
    ASSERT_NE(first, nullptr);
    // While a shared_ptr to the first image is alive, the same index returns the same object, and
    // a different index gets its own.
    EXPECT_EQ(getImageResource(&scenario.reader, 0).get(), first.get());
    EXPECT_NE(getImageResource(&scenario.reader, 1).get(), first.get());

    // A released image is decoded again; a fresh reader never sees the old object.
    std::weak_ptr<ruvo::image::Image> watch = first;
    // Dropping the only holder expires the image, so the cache does not keep it alive by itself.
    first.reset();
    EXPECT_TRUE(watch.expired());
    auto again = getImageResource(&scenario.reader, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->width(), 4);

    // A failed load leaves a dead entry and is tried again: the file appears in between.
    EXPECT_EQ(getImageResource(&scenario.reader, 2), nullptr);
    // Copying the archive to the missing path makes the same index loadable, so the earlier
    // failure was not remembered as final.
    std::filesystem::copy_file(scenario.dir.file("img/pics.iar"), scenario.dir.file("img/none.iar"));
    EXPECT_NE(getImageResource(&scenario.reader, 2), nullptr);
    EXPECT_EQ(getImageResource(&scenario.reader, -1), nullptr);
}

TEST(ResourceReadCheckList, MarksThroughTheReaderAndSavesByName)
{
    ResourceScenario scenario([](ResourceTable& table) {
        for (int i = 0; i < 7; ++i)
            table.add("res" + std::to_string(i), "image", "file-iar");
        table.add("", "image", "file-iar"); // 7: no name, never saved
    });
    // The list is sized from the reader's eight resources and is marked by later getResource calls
    // on that reader.
    ResourceReadCheckList list(scenario.reader);
    EXPECT_EQ(list.bitCount(), 8);
    scenario.reader.getResource(3);
    scenario.reader.getResource(5);
    scenario.reader.getResource(7);
    // 99 is outside the table and marks nothing. 7 gets marked, but it has no name.
    scenario.reader.getResource(99);
    EXPECT_TRUE(list.isRead(3));
    EXPECT_TRUE(list.isRead(5));
    EXPECT_FALSE(list.isRead(4));
    EXPECT_FALSE(list.isRead(-1));
    EXPECT_FALSE(list.isRead(8));

    // save writes the name of each marked, named resource, here res3 then res5, and ends with a
    // zero uint32. The unnamed res7 is left out.
    ruvo::io::ByteArrayOutputStream out;
    list.save(out);
    ruvo::io::ByteArrayOutputStream expected;
    ruvo::io::writeString(expected, "res3");
    ruvo::io::writeString(expected, "res5");
    ruvo::io::writeUInt32(expected, 0);
    EXPECT_EQ(bytesOf(out), bytesOf(expected));

    // Loading adds to the bits already set; unknown names are skipped.
    ruvo::io::ByteArrayOutputStream saved;
    ruvo::io::writeString(saved, "gone");
    ruvo::io::writeString(saved, "res1");
    ruvo::io::writeUInt32(saved, 0);
    std::vector<uint8_t> block = bytesOf(saved);
    ruvo::io::MemoryInputStream in(block.data(), block.data() + block.size());
    // load merges: res1 is added while res3 stays set, and "gone" matches no resource and is
    // skipped.
    EXPECT_TRUE(list.load(in));
    EXPECT_TRUE(list.isRead(1));
    EXPECT_TRUE(list.isRead(3));

    // A block cut inside a name, or a name longer than the limit, is malformed.
    ruvo::io::MemoryInputStream cut(block.data(), block.data() + 6);
    EXPECT_THROW(list.load(cut), ruvo::io::IOFormatException);
    uint8_t huge[] = { 0x01, 0x00, 0x10, 0x00 };
    ruvo::io::MemoryInputStream tooLong(huge, huge + 4);
    EXPECT_THROW(list.load(tooLong), ruvo::io::IOFormatException);

    // markAllRead covers every index including the unnamed one, and reset clears all bits and
    // returns true.
    list.markAllRead();
    EXPECT_TRUE(list.isRead(0) && list.isRead(7));
    EXPECT_TRUE(list.reset());
    EXPECT_FALSE(list.isRead(3));
}
