/*
 * Tests the album's persisted state. They check how the seen state decides whether an album path
 * counts as seen, from three sources: the tree, the scenario's read-resource list and marked
 * paths. They then check the exact bytes that the check and seen holders write one after the other
 * into a single blob, and how bad records make loading fail. Finally they check that the album
 * settings travel through the settings store only when the scenario has a "Registry" option, and
 * that the init chain wires the model, the window executor, the state holders and the shutdown
 * hook together.
 */
#include "album/AlbumImageVyr.h"
#include "album/AlbumModel.h"
#include "album/AlbumModelCmdExecutor.h"
#include "album/AlbumState.h"
#include "album/AlbumSteps.h"
#include "album/AlbumWindowCmdExecutor.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "app/settings/AppSettings.h"
#include "tests/support/scenario/ResourceTable.h"

#include <gtest/gtest.h>

using namespace tyr5album;
using namespace tyr5album::album;

namespace {

// Copies the stream's whole written contents, so they can be compared with a Record built by hand.
std::vector<uint8_t> bytesOf(ruvo::io::ByteArrayOutputStream& out)
{
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// Little-endian record bytes: a u32 and UTF-16 strings with their u32 length.
struct Record {
    std::vector<uint8_t> bytes;
    Record& u8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Record& u32(uint32_t v)
    {
        // Low byte first: u32(0x01020304) pushes 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Record& text(const std::u16string& s)
    {
        // The length counts UTF-16 code units, not bytes: u"/b" writes 2, then 2F 00 62 00.
        u32(uint32_t(s.size()));
        for (char16_t c : s) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
        return *this;
    }
};

// A tree over a scenario with resources 0..2: /d (directory), /d/single (resource 1), /d/multi
// (resources 0 and 2), /d/none (no image).
struct SeenScene {
    SeenScene()
    {
        tyr::test::ResourceTable resources;
        for (int i = 0; i < 3; ++i)
            resources.add("pic" + std::to_string(i), "image", "file-iar");
        // The reader holds only the three resources; the read-check list built from it tracks
        // which of them the play has read.
        reader = tyr::test::makeScenarioReader({}, {}, &resources);
        readChecks = std::make_unique<tyr::ResourceReadCheckList>(*reader);
        auto d = std::make_shared<AlbumDirectory>(u"d", u"D", nullptr);
        root->addChild(d);
        d->addChild(std::make_shared<AlbumPicture>(u"single", u"", nullptr, std::make_shared<AlbumImageVyr>(reader.get(), 1)));
        d->addChild(std::make_shared<AlbumPicture>(u"multi", u"", nullptr,
            std::make_shared<AlbumMultipleImageVyr>(reader.get(), std::vector<AlbumMultipleImageVyr::Entry> { { 0, 1 }, { 2, 1 } })));
        d->addChild(std::make_shared<AlbumPicture>(u"none", u"", nullptr, nullptr));
    }

    std::shared_ptr<tyr::VyrReader> reader;
    std::unique_ptr<tyr::ResourceReadCheckList> readChecks;
    std::shared_ptr<AlbumDirectory> root = AlbumDirectory::makeRoot();
};

}

TEST(AlbumSeenState, IsSeenRules)
{
    SeenScene scene;
    AlbumSeenStateVyr seen(scene.root, scene.readChecks.get());
    // The answer string gives one character per entry of this array, in this order.
    const std::u16string paths[] = { u"/", u"/d", u"/d/", u"/d/single", u"/d/multi", u"/d/none", u"/d/missing", u"/x/y" };
    auto answers = [&] {
        std::string s;
        for (const auto& path : paths)
            s += seen.isSeen(path) ? '1' : '0';
        return s;
    };
    // A fresh state: directories only ("/" and "/d/" name no element: the root is nobody's child).
    EXPECT_EQ(answers(), "01000000");
    // A single-image picture becomes seen when its resource was read in play; a multi-image one
    // does not follow its resources.
    scene.readChecks->markResourceRead(1);
    scene.readChecks->markResourceRead(0);
    scene.readChecks->markResourceRead(2);
    // Only the fourth path, "/d/single", turns to 1, although all three resources were read.
    EXPECT_EQ(answers(), "01010000");
    scene.readChecks->reset();
    for (const auto& path : paths)
        seen.markSeen(path);
    // Marking every path makes only the two pictures that have an image seen; "/d/none",
    // "/d/missing" and "/x/y" stay unseen although they were marked.
    EXPECT_EQ(answers(), "01011000");
    seen.reset();
    EXPECT_EQ(answers(), "01000000");
    // Everything, also missing paths, once all is seen; marking then adds nothing.
    seen.markAllSeen();
    seen.markSeen(u"/d/multi");
    EXPECT_EQ(answers(), "11111111");
    // markSeen after markAllSeen stores nothing, and the reset before it had already emptied the
    // list.
    EXPECT_TRUE(seen.seenPaths().empty());

    // The state also works with no read-check list at all; it then answers from marks alone.
    AlbumSeenStateVyr withoutList(scene.root, nullptr);
    EXPECT_FALSE(withoutList.isSeen(u"/d/single"));
}

TEST(AlbumStateRecords, RoundTripThroughOneBlob)
{
    SeenScene scene;
    AlbumCheckStateVyr check;
    AlbumSeenStateVyr seen(scene.root, scene.readChecks.get());
    check.setChecked(u"/d/multi", false);
    // Only unchecked marks reach the blob, so /d/single is held in memory but missing from the
    // expected bytes below.
    check.setChecked(u"/d/single", true); // stored, but a checked mark is never written
    check.setChecked(u"/b", false);
    check.setChecked(u"", false); // empty paths are never written
    seen.markSeen(u"/d/multi");
    seen.markSeen(u"/a");
    // Both stores take an empty path without complaint. Each written list ends with a zero length,
    // so an empty path could not be told apart from that end marker.
    seen.markSeen(u"");
    EXPECT_FALSE(check.isChecked(u"/d/multi"));
    EXPECT_TRUE(check.isChecked(u"/d/single"));
    EXPECT_TRUE(check.isChecked(u"/never/stored"));

    // The system context writes its holders one after another: the check state first.
    ruvo::io::ByteArrayOutputStream out;
    check.save(out);
    seen.save(out);
    Record expected;
    // The check record holds the tag, then its unchecked paths in sorted order, then a zero
    // length.
    expected.u32(0x53534341).text(u"/b").text(u"/d/multi").u32(0);
    // The seen record starts with one all-seen byte (0 here), then holds the same layout as the
    // check record. /a is written although no picture of the tree has that path.
    expected.u8(0).u32(0x53534341).text(u"/a").text(u"/d/multi").u32(0);
    EXPECT_EQ(bytesOf(out), expected.bytes);

    AlbumCheckStateVyr check2;
    AlbumSeenStateVyr seen2(scene.root, scene.readChecks.get());
    // These stale entries show that loading replaces the held marks instead of merging into them.
    check2.setChecked(u"/stale", false);
    seen2.markSeen(u"/stale");
    std::vector<uint8_t> blob = bytesOf(out);
    ruvo::io::MemoryInputStream in(blob.data(), blob.data() + blob.size());
    ASSERT_TRUE(check2.load(in));
    ASSERT_TRUE(seen2.load(in));
    EXPECT_EQ(check2.marks(), (std::map<std::u16string, bool> { { u"/b", false }, { u"/d/multi", false } }));
    EXPECT_TRUE(check2.isChecked(u"/d/single"));
    EXPECT_TRUE(check2.isChecked(u"/stale"));
    EXPECT_EQ(seen2.seenPaths(), (std::set<std::u16string> { u"/a", u"/d/multi" }));
    EXPECT_FALSE(seen2.isAllSeen());

    // The all-seen flag comes back too.
    seen2.markAllSeen();
    ruvo::io::ByteArrayOutputStream allOut;
    seen2.save(allOut);
    // When all is seen, the flag byte is 1 and the list is empty.
    EXPECT_EQ(bytesOf(allOut), Record().u8(1).u32(0x53534341).u32(0).bytes);
    std::vector<uint8_t> all = bytesOf(allOut);
    ruvo::io::MemoryInputStream allIn(all.data(), all.data() + all.size());
    // The all-seen flag answers for paths outside the tree, even with no read-check list.
    AlbumSeenStateVyr seen3(scene.root, nullptr);
    ASSERT_TRUE(seen3.load(allIn));
    EXPECT_TRUE(seen3.isSeen(u"/no/such/picture"));

    // Reset: nothing seen, every picture checked again.
    EXPECT_TRUE(check2.reset());
    EXPECT_TRUE(check2.isChecked(u"/b"));
    EXPECT_TRUE(seen3.reset());
    EXPECT_FALSE(seen3.isAllSeen());
}

TEST(AlbumStateRecords, BadRecords)
{
    SeenScene scene;
    auto loadInto = [](tyr::ContextHolder& holder, const std::vector<uint8_t>& bytes) {
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        return holder.load(in);
    };
    // A wrong tag: the check state answers false and keeps its marks, the seen state throws.
    AlbumCheckStateVyr check;
    check.setChecked(u"/kept", false);
    // The tag differs from the expected one in its first byte only. The load returns false without
    // changing the held marks, and /x is not taken in.
    EXPECT_FALSE(loadInto(check, Record().u32(0x53534342).text(u"/x").u32(0).bytes));
    EXPECT_FALSE(check.isChecked(u"/kept"));
    EXPECT_TRUE(check.isChecked(u"/x"));
    AlbumSeenStateVyr seen(scene.root, nullptr);
    seen.markSeen(u"/kept");
    // The seen state reads its flag byte first, then throws on the wrong tag, and keeps its one
    // mark.
    EXPECT_THROW(loadInto(seen, Record().u8(0).u32(0x41435353).u32(0).bytes), ruvo::io::IOFormatException);
    EXPECT_EQ(seen.seenPaths().size(), 1u);

    // Short records and over-long paths throw from both.
    const std::vector<std::vector<uint8_t>> badChecks = {
        Record().u32(0x53534341).bytes,
        Record().u32(0x53534341).u32(3).u8('/').bytes,
        Record().u32(0x53534341).u32(1048577).bytes,
        Record().u8(0x41).bytes,
    };
    for (const auto& bytes : badChecks) {
        EXPECT_THROW(loadInto(check, bytes), ruvo::io::IOFormatException);
        std::vector<uint8_t> seenBytes = bytes;
        // The seen record carries a leading flag byte, so the same faults are placed after a 0
        // flag.
        seenBytes.insert(seenBytes.begin(), 0);
        EXPECT_THROW(loadInto(seen, seenBytes), ruvo::io::IOFormatException);
    }
    // An empty input fails on the flag byte.
    EXPECT_THROW(loadInto(seen, {}), ruvo::io::IOFormatException);
}

namespace {

std::shared_ptr<tyr::VyrReader> registryReader()
{
    // The "Registry" option names the settings store that the album settings are read from and
    // written to.
    return tyr::test::makeScenarioReader({ { "Registry", tyr::test::registryOption(u"Tyr Tests", u"Album") } });
}

}

TEST(AlbumSettings, DefaultsThenRoundTripThroughTheStore)
{
    tyr::test::XdgSandbox sandbox;
    auto reader = registryReader();
    AlbumWindowCmdExecutor first(AlbumDirectory::makeRoot(), nullptr);
    first.loadSettings(reader.get()); // nothing stored yet: the defaults stay
    EXPECT_EQ(first.settings(), (AlbumSettings { 2000, false, false, true }));

    const AlbumSettings changed { 750, true, true, false };
    first.setSettings(changed);
    first.saveSettings(reader.get());
    AlbumWindowCmdExecutor second(AlbumDirectory::makeRoot(), nullptr);
    second.loadSettings(reader.get());
    EXPECT_EQ(second.settings(), changed);
    {
        ruvo::util::AppSettings raw(u"Tyr Tests", u"Album");
        ASSERT_TRUE(raw.open({}, false));
        EXPECT_EQ(raw.readInt("AlbumAutoSlideTime", 0), 750);
        // The fallback 7 cannot come from a stored boolean, so a match proves the key was written.
        EXPECT_EQ(raw.readInt("AlbumRepeatMode", 7), 1);
        EXPECT_EQ(raw.readInt("AlbumBarExtended", 7), 1);
        EXPECT_EQ(raw.readInt("AlbumBarVisible", 7), 0);
    }

    // A missing value keeps the held one; without a "Registry" option nothing is read or written.
    {
        ruvo::util::AppSettings raw(u"Tyr Tests", u"Album");
        ASSERT_TRUE(raw.open({}, true));
        // The store now exists but lacks the album keys, so loading keeps the held values.
        raw.writeInt("Other", 1);
    }
    auto unnamed = tyr::test::makeScenarioReader({});
    AlbumWindowCmdExecutor third(AlbumDirectory::makeRoot(), nullptr);
    third.setSettings(changed);
    third.loadSettings(unnamed.get());
    EXPECT_EQ(third.settings(), changed);
    third.setSettings(AlbumSettings {});
    // Without the option, the defaults are not written: the reload below still sees the values
    // saved earlier.
    third.saveSettings(unnamed.get());
    second.loadSettings(reader.get());
    EXPECT_EQ(second.settings(), changed);
}

TEST(AlbumSteps, ModelStateHoldersAndSettings)
{
    tyr::test::XdgSandbox sandbox;
    tyr::InitChain chain;
    tyr::contributeAlbumSteps(chain);
    // The album contributes the init steps numbered 91 and 101; both must be filled before the
    // chain runs.
    EXPECT_TRUE(chain.isFilled(91));
    EXPECT_TRUE(chain.isFilled(101));

    {
        ruvo::util::AppSettings raw(u"Tyr Tests", u"Album");
        ASSERT_TRUE(raw.open({}, true));
        raw.writeInt("AlbumAutoSlideTime", 4321);
    }
    tyr::SystemContainer c;
    c.reader = registryReader();
    c.natives = std::make_shared<tyr::NativeFunctionManager>();
    c.decoder = std::make_shared<tyr::Decoder>(nullptr, c.natives.get(), *c.reader);
    ASSERT_TRUE(chain.run(c));
    ASSERT_TRUE(c.albumModelCmdExecutor);
    ASSERT_TRUE(c.albumWindowCmdExecutor);
    // Command codes 0x300 and 0x303 go to the model executor, 0x310 to the window executor.
    EXPECT_EQ(c.decoder->executorFor(0x300), c.albumModelCmdExecutor.get());
    EXPECT_EQ(c.decoder->executorFor(0x303), c.albumModelCmdExecutor.get());
    EXPECT_EQ(c.decoder->executorFor(0x310), c.albumWindowCmdExecutor.get());
    // The system holders are listed check state first, then seen state, which is the order the
    // round-trip test writes them in.
    EXPECT_EQ(c.systemHolders(), (std::vector<tyr::ContextHolder*> { c.albumWindowCmdExecutor->getCheckStateHolder(),
                                     c.albumWindowCmdExecutor->getSeenStateHolder() }));
    EXPECT_TRUE(c.albumSettingsLoaded);
    EXPECT_EQ(c.albumWindowCmdExecutor->settings().slideTime, 4321);

    // The seen state looks at the model's tree.
    c.albumModelCmdExecutor->root()->addChild(std::make_shared<AlbumDirectory>(u"d", u"", nullptr));
    // The directory added after setup is seen at once, which shows that the seen state shares the
    // model's root rather than a copy of it.
    EXPECT_TRUE(c.albumWindowCmdExecutor->seenState()->isSeen(u"/d"));

    // Shutdown writes the settings back through the hook.
    c.albumWindowCmdExecutor->setSettings({ 99, true, false, true });
    ASSERT_TRUE(c.hooks.saveAlbumSettings);
    c.hooks.saveAlbumSettings();
    ruvo::util::AppSettings raw(u"Tyr Tests", u"Album");
    ASSERT_TRUE(raw.open({}, false));
    EXPECT_EQ(raw.readInt("AlbumAutoSlideTime", 0), 99);
    c.tearDown();
}
