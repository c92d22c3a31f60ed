/*
 * Tests LayerCursorManager over a LayerWorld of three boxed layers and a recording cursor back
 * end, whose last() and shown list expose each cursor set. The tests cover how a cursor index
 * resolves to a program resource, a system cursor or cursor 0, the forced cursor, and the on/off
 * switch. They also cover pointer moves in either listener order, window messages, the 0x1a0 and
 * 0x1a1 commands run through a real decoder, the table limit, and the save/load record, including
 * damaged records. The manager is created lazily, so a test can set up the back end's resources
 * before anything is loaded.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "input/LayerCursorCmdExecutor.h"
#include "input/LayerCursorManager.h"
#include "input/LayerCursorSettingItem.h"
#include "platform/WindowMessage.h"
#include "platform/WindowSdlRaw.h"
#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/input/LayerWorld.h"
#include "tests/support/input/RecordingCursorBackend.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "ui/Screen2DInputListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;

namespace {

// Names of the recording back end's cursors.
const std::string Arrow = "system:0";
const std::string IBeam = "system:3";
const std::string Help = "system:5";
const std::string Default = "program:ID_CURSOR_DEFAULT";

// Layers 10 (20, 20, 50 x 50), 11 (100, 20, 30 x 30) and 12 (100, 80, 30 x 30) on a 200 x 150
// input root that is the graph area -3, which counts as empty screen; the manager over them with a
// recording back end.
class LayerCursorManagerTest : public ::testing::Test {
protected:
    LayerCursorManagerTest()
    {
        world.addBox(10, 20, 20, 50, 50);
        world.addBox(11, 100, 20, 30, 30);
        world.addBox(12, 100, 80, 30, 30);
    }
    ~LayerCursorManagerTest() override { world.layers->reset(); }

    // Built on first use so that a test can fill programCursors or missingSystemCursors
    // beforehand.
    LayerCursorManager& manager()
    {
        if (!m_manager)
            m_manager = std::make_unique<LayerCursorManager>(nullptr, world.root.get(), *world.layers, backend);
        return *m_manager;
    }
    // Moves the pointer and sets the cursor for what is under it.
    std::string cursorAt(int32_t x, int32_t y)
    {
        world.root->mouseMove(x, y, 0);
        manager().updateCursor();
        return backend->last();
    }

    // Runs the commands through a decoder with the manager's executor.
    void runCommands(const std::function<void(CommandAssembler&)>& write)
    {
        // The scenario exists only so that a Decoder can be built. The written commands are
        // followed by an end so that the decoder terminates.
        ScenarioBuilder builder;
        uint32_t game = builder.type("Game", TypeNode::record({ { "a", TypeNode::primitive(2) } }));
        builder.variables(int32_t(game), int32_t(game));
        CommandAssembler c(builder.code());
        write(c);
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        VyrReader reader;
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        ASSERT_TRUE(reader.readStream(stream));
        VariableManager variables(reader);
        NativeFunctionManager natives;
        Decoder decoder(&variables, &natives, reader);
        LayerCursorCmdExecutor executor(manager());
        // Only the cursor executor is registered, so only its command codes are handled.
        decoder.registerExecutor(&executor);
        ASSERT_TRUE(decoder.start(0));
        // Pumps the global timer queue while the decoder stays scheduled; the cap of 1000 rounds
        // keeps a stuck decoder from hanging the test.
        for (int n = 0; n < 1000 && decoder.isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }

    LayerWorld world;
    std::shared_ptr<RecordingCursorBackend> backend = std::make_shared<RecordingCursorBackend>();

private:
    std::unique_ptr<LayerCursorManager> m_manager;
};

// Serialises the manager into a byte vector so records can be compared and reloaded.
std::vector<uint8_t> saved(LayerCursorManager& m)
{
    ruvo::io::ByteArrayOutputStream out;
    m.save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

}

// A program resource wins when one exists. Otherwise an index of 10 or below maps to a system
// cursor, and 2 falls back to the program's hand because the system lacks one. Indexes above 10
// without a resource, negative indexes and indexes above 99 show cursor 0.
TEST_F(LayerCursorManagerTest, IndexResolution)
{
    backend->programCursors.insert({ "ID_CURSOR_07", "ID_CURSOR_HAND" });
    backend->missingSystemCursors = { 2 }; // no system hand
    struct Case {
        int32_t index;
        std::string shown;
    };
    const Case cases[] = {
        { 7, "program:ID_CURSOR_07" }, // the program's resource
        { 3, IBeam },                  // no resource, 10 or below: the system's
        { 5, Help },
        { 10, "system:10" },
        { 2, "program:ID_CURSOR_HAND" }, // the system has no hand
        { 11, Arrow },                   // no resource above 10: cursor 0 (the arrow here)
        { 50, Arrow },
        { -4, Arrow },                   // negative: cursor 0
        { 150, Arrow },                  // above 99: never loaded
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        manager().setLayerCursor(10, k.index);
        // Setting a cursor refreshes at once, and with the pointer outside every layer that
        // refresh shows the default.
        EXPECT_EQ(backend->last(), Default); // the pointer rests outside every layer
        EXPECT_EQ(cursorAt(30, 30), k.shown);
        EXPECT_EQ(cursorAt(110, 30), Arrow); // layer 11 has no assignment: cursor 0
        EXPECT_EQ(cursorAt(190, 140), Default);
    }
    // Indexes that fell back to cursor 0 are not cached under their own number, while the
    // assignment keeps the last index set, 150.
    EXPECT_EQ(manager().findCachedCursor(50), nullptr);
    EXPECT_EQ(manager().findCachedCursor(150), nullptr);
    EXPECT_EQ(manager().assignments().at(10), 150);
}

// With ID_CURSOR_00 present, cursor 0 comes from the program. With no default resource, empty
// screen falls back to the arrow.
TEST_F(LayerCursorManagerTest, CursorZeroAndTheDefaultComeFromTheProgramWhenItHasThem)
{
    backend->programCursors = { "ID_CURSOR_00" };
    manager().setLayerCursor(10, 60);
    EXPECT_EQ(cursorAt(30, 30), "program:ID_CURSOR_00");
    EXPECT_EQ(cursorAt(190, 140), Arrow); // no default cursor: the arrow
    const int loads = backend->loads;
    manager().setLayerCursor(11, 60);
    manager().clearAll();
    manager().setLayerCursor(12, 0);
    // Setting 60 again loads once more because the failed lookup was never cached, while 0 comes
    // from the cache, which makes exactly one extra load.
    EXPECT_EQ(backend->loads, loads + 1); // 60 was tried once more (it was never cached); 0 is cached
}

// A forced cursor replaces the cursor of every layer, assigned or not, but empty screen keeps the
// default. Forcing 77 shows cursor 0, and clearAll drops both the force and the assignments but
// keeps the cache.
TEST_F(LayerCursorManagerTest, ForcedCursorShowsOverLayersOnly)
{
    manager().setLayerCursor(11, 5);
    manager().forceCursor(3);
    EXPECT_EQ(cursorAt(30, 30), IBeam);
    EXPECT_EQ(cursorAt(110, 30), IBeam);
    EXPECT_EQ(cursorAt(190, 140), Default);
    manager().forceCursor(77);
    EXPECT_EQ(cursorAt(110, 30), Arrow);
    manager().clearAll();
    EXPECT_EQ(cursorAt(110, 30), Arrow);
    EXPECT_TRUE(manager().assignments().empty());
    EXPECT_NE(manager().findCachedCursor(5), nullptr); // the cache stays
}

// Switched off, the arrow shows everywhere and new assignments do not change it. Switching on
// refreshes at once for the pointer's current position.
TEST_F(LayerCursorManagerTest, SwitchedOffShowsTheArrowEverywhereAndOnRestoresAtOnce)
{
    manager().setLayerCursor(10, 3);
    EXPECT_EQ(cursorAt(30, 30), IBeam);
    manager().setEnabled(false);
    EXPECT_EQ(backend->last(), Arrow);
    EXPECT_EQ(cursorAt(30, 30), Arrow);
    EXPECT_EQ(cursorAt(190, 140), Arrow);
    manager().setLayerCursor(11, 3);
    EXPECT_EQ(backend->last(), Arrow);
    world.root->mouseMove(30, 30, 0);
    manager().setEnabled(true);
    EXPECT_EQ(backend->last(), IBeam);
}

// The screen input has two listeners, the input root and the manager, and the cursor must be right
// whichever of them receives a move first.
TEST_F(LayerCursorManagerTest, PointerMovesAndWindowMessages)
{
    manager().setLayerCursor(10, 3);
    // A move reaches the input root and the manager through the screen's input; in either order the
    // cursor is that of the component under the pointer after the move.
    std::vector<ruvo::screen2d::Screen2DInputListener*>& listeners = world.screen->input.listeners;
    ASSERT_EQ(listeners.size(), 2u);
    auto move = [&](int32_t x, int32_t y) {
        for (ruvo::screen2d::Screen2DInputListener* l : std::vector(listeners))
            l->mouseMove(x, y, 0);
        return backend->last();
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "the root hears it first" : "the manager hears it first");
        EXPECT_EQ(move(30, 30), IBeam);
        EXPECT_EQ(move(110, 30), Arrow);  // layer 11 has no assignment: cursor 0
        EXPECT_EQ(move(190, 140), Default); // the root is the graph area: empty screen
        EXPECT_EQ(move(30, 30), IBeam);
        // Reversing the real listener list makes the second pass deliver moves to the manager
        // before the root.
        std::reverse(listeners.begin(), listeners.end());
    }
    manager().mouseLeave();
    EXPECT_EQ(backend->last(), Default);

    ruvo::core::WindowSdlRaw window;
    bool consumed = true;
    move(30, 30);
    backend->shown.clear();
    // A mouse-move message is left unconsumed and shows nothing. Only a set-cursor message with
    // hit-test 1 is consumed and reshows the current cursor.
    manager().onMessage(window, { ruvo::core::WM_MOUSEMOVE, 0, (30 << 16) | 30 }, consumed);
    EXPECT_FALSE(consumed);
    EXPECT_TRUE(backend->shown.empty()); // moves come through the screen's input
    manager().onMessage(window, { ruvo::core::WM_SETCURSOR, 0, 1 }, consumed); // HTCLIENT
    EXPECT_TRUE(consumed);
    EXPECT_EQ(backend->shown, (std::vector<std::string> { IBeam }));
    manager().onMessage(window, { ruvo::core::WM_SETCURSOR, 0, 2 }, consumed); // the caption
    EXPECT_FALSE(consumed);
    EXPECT_EQ(backend->shown.size(), 1u);
    manager().setEnabled(false);
    EXPECT_EQ(move(110, 30), Arrow);
    EXPECT_EQ(move(30, 30), Arrow);
}

// Within a command, the arguments tagged 1 and 2 give an inclusive layer range, 0 gives a single
// layer and 4 gives the index, and a later value for the same tag wins. A reversed range, or a
// command with no index, assigns nothing. In the first run the layers 10 to 12 get 1, layer 21
// gets 8, and then 11 and 12 are removed.
TEST_F(LayerCursorManagerTest, Commands)
{
    runCommands([](CommandAssembler& c) {
        c.command(0x1a0, { Op::intValue(1, 10), Op::intValue(2, 12), Op::intValue(4, 1) });      // a range
        c.command(0x1a0, { Op::intValue(1, 30), Op::intValue(2, 28), Op::intValue(4, 1) });      // reversed: nothing
        c.command(0x1a0, { Op::intValue(0, 40), Op::boolValue(3, true), Op::intValue(1, 41) }); // no index: nothing
        c.command(0x1a0, { Op::intValue(0, 20), Op::intValue(0, 21), Op::intValue(4, 9), Op::intValue(4, 8) });
        c.command(0x1a1, { Op::intValue(1, 11), Op::intValue(2, 11) });
        c.command(0x1a1, { Op::intValue(0, 12) });
    });
    EXPECT_EQ(manager().assignments(), (std::map<int32_t, int32_t> { { 10, 1 }, { 21, 8 } }));
    EXPECT_FALSE(manager().isForced());
    // The flag tagged 3 acts on the forced cursor. Because the final table holds 4 entries,
    // exactly the range -2 to 1, the flagged removal must have emptied the table before the last
    // command forced 6 and assigned that range.
    runCommands([](CommandAssembler& c) {
        c.command(0x1a0, { Op::boolValue(3, true), Op::intValue(4, 4) });
        c.command(0x1a1, { Op::boolValue(3, true), Op::intValue(0, 99) });
        c.command(0x1a0, { Op::boolValue(3, true), Op::intValue(4, 6), Op::intValue(1, -2), Op::intValue(2, 1) });
    });
    EXPECT_TRUE(manager().isForced());
    EXPECT_EQ(manager().getForcedIndex(), 6);
    EXPECT_EQ(manager().assignments().size(), 4u);
}

// The range assignment stops at MaxAssignments. A full table refuses even a replacement of an
// existing layer, and removal ranges are inclusive, so INT32_MIN to INT32_MIN + 9 removes 10
// entries.
TEST_F(LayerCursorManagerTest, TheTableHoldsAtMost65535Assignments)
{
    manager().setLayerCursorRange(INT32_MIN, INT32_MAX, 1); // stops when full
    EXPECT_EQ(manager().assignments().size(), LayerCursorManager::MaxAssignments);
    manager().setLayerCursor(INT32_MIN, 2); // full: even a replacement is refused
    EXPECT_EQ(manager().assignments().at(INT32_MIN), 1);
    manager().removeLayerCursorRange(INT32_MIN, INT32_MIN + 9);
    EXPECT_EQ(manager().assignments().size(), LayerCursorManager::MaxAssignments - 10);
    manager().removeLayerCursorRange(INT32_MIN, INT32_MAX);
    EXPECT_TRUE(manager().assignments().empty());
}

// A negative assignment and a forced index above 99 survive a byte-exact round trip. Loading also
// re-caches assigned cursors such as 5, and the forced 150 still shows cursor 0.
TEST_F(LayerCursorManagerTest, RecordRoundTripWithAForcedIndexOutOfRange)
{
    manager().setLayerCursor(12, -3);
    manager().setLayerCursor(10, 5);
    manager().forceCursor(150);
    std::vector<uint8_t> bytes = saved(manager());
    const uint8_t expected[] = { 'L', 'y', 'C', 'M', 'L', 'x', 'C', 'M', 1, 150, 0, 0, 0, 2, 0, 0, 0,
        10, 0, 0, 0, 5, 0, 0, 0, 12, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF };
    EXPECT_EQ(bytes, std::vector<uint8_t>(std::begin(expected), std::end(expected)));

    LayerCursorManager other(nullptr, world.root.get(), *world.layers, backend);
    other.reset();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(other.load(in));
    EXPECT_TRUE(other.isForced());
    EXPECT_EQ(other.getForcedIndex(), 150);
    EXPECT_EQ(other.assignments(), manager().assignments());
    EXPECT_NE(other.findCachedCursor(5), nullptr);
    EXPECT_EQ(saved(other), bytes);
    world.root->mouseMove(110, 90, 0);
    other.updateCursor();
    EXPECT_EQ(backend->last(), Arrow); // forced 150 shows cursor 0

    other.forceCursor(3);
    ruvo::io::ByteArrayOutputStream out;
    other.save(out);
    std::vector<uint8_t> forced(out.data(), out.data() + out.length());
    LayerCursorManager fresh(nullptr, world.root.get(), *world.layers, backend);
    ruvo::io::MemoryInputStream forcedIn(forced.data(), forced.data() + forced.size());
    ASSERT_TRUE(fresh.load(forcedIn));
    // Loading a record with a forced cursor into a fresh manager shows that cursor immediately.
    EXPECT_EQ(backend->last(), IBeam); // a new session loads the forced cursor
}

// Each variant loads into a new manager. A wrong tag at either position, or an entry count of
// 65536, makes load return false, while a record cut short at any tested length throws
// IOFormatException instead.
TEST_F(LayerCursorManagerTest, BadRecords)
{
    manager().setLayerCursor(10, 1);
    const std::vector<uint8_t> good = saved(manager());
    auto load = [&](std::vector<uint8_t> bytes) {
        LayerCursorManager m(nullptr, world.root.get(), *world.layers, backend);
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        return m.load(in);
    };
    std::vector<uint8_t> wrongTag = good;
    wrongTag[0] = 'X';
    EXPECT_FALSE(load(wrongTag));
    std::vector<uint8_t> wrongSecond = good;
    wrongSecond[5] = 'y';
    EXPECT_FALSE(load(wrongSecond));
    std::vector<uint8_t> tooMany = good;
    tooMany[13] = 0x00;
    tooMany[14] = 0x00;
    tooMany[15] = 0x01; // 65536 entries
    EXPECT_FALSE(load(tooMany));
    for (size_t length : { size_t(3), size_t(8), size_t(12), size_t(16), good.size() - 1 }) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(length));
        EXPECT_THROW(load(cut), ruvo::io::IOFormatException) << length;
    }
}

// Index 1 means enabled and 0 means disabled. Once the manager has been released, the item reports
// 0 and setIndex does nothing.
TEST(LayerCursorSetting, SwitchesTheManagerAndOutlivesIt)
{
    tyr::test::LayerWorld world;
    auto backend = std::make_shared<tyr::test::RecordingCursorBackend>();
    auto manager = std::make_shared<LayerCursorManager>(nullptr, world.root.get(), *world.layers, backend);
    SettingItemLayerCursorEnabled item(manager);
    EXPECT_EQ(item.getIndex(), 1);
    item.setIndex(0);
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_EQ(item.getIndex(), 0);
    item.setIndex(1);
    EXPECT_TRUE(manager->isEnabled());
    manager.reset();
    EXPECT_EQ(item.getIndex(), 0);
    item.setIndex(1); // nothing to switch
}
