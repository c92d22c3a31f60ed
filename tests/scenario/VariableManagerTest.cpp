/*
 * Tests VariableManager over scenarios built in memory: the game and system variable objects it
 * makes from the Game and System types, the stack of auto variable frames with their ids,
 * registered references, and how these are saved to and loaded from tagged blocks. Each test
 * starts from the older scenario layout in the fixture. A recorder installed once per process
 * collects the manager's reports, so misuse is checked by message. Loads are checked for round
 * trips, for a changed Game record, and for malformed blocks that must throw and leave the current
 * state unchanged.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/Log.h"
#include "core/LogOutput.h"
#include "core/MemoryInputStream.h"
#include "platform/MessageBox.h"
#include "scenario/ArrayType.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "scenario/TypeManager.h"
#include "scenario/VMException.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

using namespace tyr;
using tyr::test::ScenarioBuilder;
using tyr::test::TypeNode;

namespace {

using Bytes = std::vector<uint8_t>;

// Log lines at or below level 3, for the reports of the manager.
class RecordingOutput : public ruvo::core::LogOutput {
public:
    void write(const char16_t*, const char16_t* text) override { lines.push_back(text); }
    std::vector<std::u16string> lines;
};

// Installs the recorder on the first call at level 3 and replaces the message box handler with a
// no-op, so reports only reach the lines. SetUp clears those lines before each test.
RecordingOutput& logRecorder()
{
    static auto recorder = [] {
        auto output = std::make_shared<RecordingOutput>();
        ruvo::core::addLogOutput(u"VariableManagerTest", 3, output);
        ruvo::platform::setMessageBoxHandler([](const std::string&, const std::string&) {});
        return output;
    }();
    return *recorder;
}

// Game {n: int32, s: object, node: object, flag: int8, real: double, list: int32[3]},
// System {seen: int32}, frame records Frame {i: int32} and Other {j: int32}, and Node {next: object}.
// A newer version of the scenario reorders Game, adds a member and lengthens the list.
Bytes scenarioBytes(bool newer, int codePage = 932)
{
    // Only the third code page is a parameter. It sets how VM strings are stored, and the last
    // test passes 1200.
    ScenarioBuilder scenario(932, 932, codePage);
    auto start = scenario.code().newLabel();
    scenario.code().bind(start).text(u"text").end();
    scenario.section("main", start);
    // The primitive codes read back through the accessors used below: 0 as int8, 2 as int32, 3 as
    // int64, 5 as double and 6 as an object.
    std::vector<TypeNode::Member> game = {
        { "n", TypeNode::primitive(2) }, { "s", TypeNode::primitive(6) }, { "node", TypeNode::primitive(6) },
        { "flag", TypeNode::primitive(0) }, { "real", TypeNode::primitive(5) }, { "list", TypeNode::array(3, TypeNode::primitive(2)) },
    };
    // The newer layout reverses the order, widens n to 64 bits, lengthens list to 5 and puts a new
    // member first, so values land correctly only if loading matches members by name.
    if (newer) {
        game = {
            { "added", TypeNode::primitive(3) }, { "list", TypeNode::array(5, TypeNode::primitive(2)) }, { "real", TypeNode::primitive(5) },
            { "flag", TypeNode::primitive(0) }, { "node", TypeNode::primitive(6) }, { "s", TypeNode::primitive(6) }, { "n", TypeNode::primitive(3) },
        };
    }
    uint32_t gameType = scenario.type("Game", TypeNode::record(game));
    uint32_t systemType = scenario.type("System", TypeNode::record({ { "seen", TypeNode::primitive(2) } }));
    scenario.type("Frame", TypeNode::record({ { "i", TypeNode::primitive(2) } }));
    scenario.type("Other", TypeNode::record({ { "j", TypeNode::primitive(2) } }));
    scenario.type("Node", TypeNode::record({ { "next", TypeNode::primitive(6) } }));
    // Passes the Game and System type indices as the scenario's variable types. Without this call
    // the manager cannot be built.
    scenario.variables(static_cast<int32_t>(gameType), static_cast<int32_t>(systemType));
    return scenario.bytes();
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void.
std::unique_ptr<VyrReader> readScenario(const Bytes& bytes)
{
    auto reader = std::make_unique<VyrReader>();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(reader->readStream(in));
    return reader;
}

Bytes bytesOf(const ruvo::io::ByteArrayOutputStream& out)
{
    return Bytes(out.data(), out.data() + out.length());
}

// The cast assumes the object's type is a RecordType. The returned place starts at the object and
// then selects the named member.
ketvm::Reference memberOf(ketvm::Object* object, const std::string& name)
{
    ketvm::Reference place = ketvm::Reference::toObject(ketvm::ObjectRef(object));
    auto& record = static_cast<const ketvm::RecordType&>(*object->type());
    place.selectRecordMember(record.memberIndexByName(name));
    return place;
}

class VariableManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logRecorder().lines.clear();
        m_reader = readScenario(scenarioBytes(false));
        m_manager = std::make_unique<VariableManager>(*m_reader);
    }

    // Linear search by registered name, returning 0xFFFFFFFF when no type has that name.
    uint32_t typeIndex(const std::string& name) const
    {
        const auto& types = *m_reader->typeManager();
        for (uint32_t i = 0; i < types.typeCount(); ++i) {
            if (types.nameOf(types.typeAt(i).get()) == name)
                return i;
        }
        return 0xFFFFFFFF;
    }

    Bytes saveGame(VariableManager& manager)
    {
        ruvo::io::ByteArrayOutputStream out;
        manager.saveGameVariables(out);
        return bytesOf(out);
    }

    std::unique_ptr<VyrReader> m_reader;
    std::unique_ptr<VariableManager> m_manager;
};

}

TEST_F(VariableManagerTest, StartsWithZeroedVariablesOfTheScenarioTypes)
{
    ASSERT_NE(m_manager->gameVariables(), nullptr);
    ASSERT_NE(m_manager->systemVariables(), nullptr);
    EXPECT_EQ(m_manager->gameVariables()->type(), m_reader->typeManager()->typeByName("Game"));
    EXPECT_EQ(m_manager->systemVariables()->type(), m_reader->typeManager()->typeByName("System"));
    EXPECT_EQ(memberOf(m_manager->gameVariables(), "n").asInt32().get(), 0);
    EXPECT_EQ(m_manager->currentFrameObject(), nullptr);
    // No frame is current at the start, and frame ids begin at 1.
    EXPECT_EQ(m_manager->nextFrameId(), 1u);

    // A scenario without variable types cannot give variables.
    ScenarioBuilder bare;
    auto start = bare.code().newLabel();
    bare.code().bind(start).end();
    auto reader = readScenario(bare.bytes());
    try {
        VariableManager manager(*reader);
        ADD_FAILURE() << "no exception";
    } catch (const ketvm::VMException& error) {
        EXPECT_STREQ(error.what(), "Invalid type index.");
    }
}

TEST_F(VariableManagerTest, GameVariablesFramesAndReferencesSurviveSaveResetLoad)
{
    VariableManager& manager = *m_manager;
    ketvm::Object* game = manager.gameVariables();
    memberOf(game, "n").asInt32().set(-12);
    manager.setString(memberOf(game, "s"), u"\u3053\u3093\u306b\u3061\u306f");
    setVariableBool(memberOf(game, "flag"), true);
    setVariableReal(memberOf(game, "real"), 2.5);
    ketvm::Reference list = memberOf(game, "list");
    list.selectArrayElement(2);
    setVariableInt(list, 33);
    // A cycle of two nodes.
    const auto& nodeType = m_reader->typeManager()->typeByName("Node");
    auto a = ketvm::ObjectRef::adopt(ketvm::Object::create(nodeType));
    auto b = ketvm::ObjectRef::adopt(ketvm::Object::create(nodeType));
    memberOf(a.get(), "next").asObject().set(b.get());
    memberOf(b.get(), "next").asObject().set(a.get());
    // The game member n keeps the two-node cycle reachable from the variables, while a and b are
    // the test's own handles.
    memberOf(game, "node").asObject().set(a.get());

    // Frames get consecutive ids from nextFrameId, and the first one entered is frames()[0].
    manager.enterAutoVariableFrame(typeIndex("Frame"));
    manager.enterAutoVariableFrame(typeIndex("Other"));
    EXPECT_EQ(manager.frames()[0].id, 1u);
    EXPECT_EQ(manager.frames()[1].id, 2u);
    setVariableInt(memberOf(manager.frames()[0].object.get(), "i"), 5);
    // Makes frame id 1 current, passed as the low and high halves of the 64-bit id, so the test
    // can later see which frame a load makes current.
    manager.selectAutoVariableFrame(1, 0);

    // Three registrations: a null reference, game member n, and member i of frame 0. Each counts
    // as live.
    VariableRef nullRef = manager.registerReference(ketvm::Reference());
    VariableRef toN = manager.registerReference(memberOf(game, "n"));
    VariableRef toFrame = manager.registerReference(memberOf(manager.frames()[0].object.get(), "i"));
    EXPECT_EQ(manager.liveReferenceCount(), 3u);

    ruvo::io::ByteArrayOutputStream out;
    manager.saveGameVariables(out);
    // References go after the game block in the same stream, in an order that differs from
    // registration. A default VariableRef that was never registered comes last.
    manager.writeReference(out, toFrame);
    manager.writeReference(out, nullRef);
    manager.writeReference(out, toN);
    manager.writeReference(out, VariableRef());
    Bytes saved = bytesOf(out);
    // Cuts the original cycle so a and b do not keep each other alive. The saved bytes still hold
    // the link.
    memberOf(b.get(), "next").asObject().set(nullptr);

    // Resetting through the game context holder drops every frame and unlinks every registration.
    ASSERT_TRUE(manager.gameContextHolder().reset());
    EXPECT_EQ(manager.liveReferenceCount(), 0u);
    EXPECT_TRUE(manager.frames().empty());
    // Detached references keep their places.
    EXPECT_EQ(toN.reference().asInt32().get(), -12);

    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    // After the holder's load, readReference must be called in the same order as writeReference,
    // which uses up the stream exactly.
    ASSERT_TRUE(manager.gameContextHolder().load(in));
    VariableRef frameBack = manager.readReference(in);
    VariableRef nullBack = manager.readReference(in);
    VariableRef nBack = manager.readReference(in);
    VariableRef noneBack = manager.readReference(in);
    EXPECT_EQ(in.remaining(), 0u);

    ketvm::Object* loaded = manager.gameVariables();
    // load builds new objects rather than writing into the old ones.
    ASSERT_NE(loaded, game);
    EXPECT_EQ(memberOf(loaded, "n").asInt32().get(), -12);
    EXPECT_EQ(stringObjectToWString(memberOf(loaded, "s").asObject().get(), 932), u"\u3053\u3093\u306b\u3061\u306f");
    EXPECT_EQ(memberOf(loaded, "flag").asInt8().get(), 1);
    EXPECT_EQ(memberOf(loaded, "real").asDouble().get(), 2.5);
    ketvm::Reference loadedList = memberOf(loaded, "list");
    loadedList.selectArrayElement(2);
    EXPECT_EQ(loadedList.asInt32().get(), 33);
    ketvm::Object* a2 = memberOf(loaded, "node").asObject().get();
    ASSERT_NE(a2, nullptr);
    ketvm::Object* b2 = memberOf(a2, "next").asObject().get();
    ASSERT_NE(b2, nullptr);
    // b2.next leading back to a2 shows the cycle was rebuilt as one cycle, not as copies.
    EXPECT_EQ(memberOf(b2, "next").asObject().get(), a2);

    ASSERT_EQ(manager.frames().size(), 2u);
    EXPECT_EQ(manager.frames()[0].id, 1u);
    EXPECT_EQ(manager.frames()[1].id, 2u);
    // The saved next id, 3, is one past the last frame id.
    EXPECT_EQ(manager.nextFrameId(), 3u);
    // The newest frame is current after a load.
    EXPECT_EQ(manager.currentFrameObject(), manager.frames()[1].object.get());
    EXPECT_EQ(memberOf(manager.frames()[0].object.get(), "i").asInt32().get(), 5);

    // frameBack resolves into the loaded frame object, not the one from before the reset.
    EXPECT_EQ(frameBack.reference().object().get(), manager.frames()[0].object.get());
    EXPECT_EQ(frameBack.reference().asInt32().get(), 5);
    EXPECT_TRUE(nullBack.isNull());
    EXPECT_EQ(nBack.reference().object().get(), loaded);
    EXPECT_EQ(nBack.reference().asInt32().get(), -12);
    EXPECT_TRUE(noneBack.isNull());
    // Saved null references come back unlinked.
    EXPECT_EQ(manager.liveReferenceCount(), 2u);

    // Loaded frames have the scenario's own types, so they can be left.
    manager.leaveAutoVariableFrame(typeIndex("Other"));
    EXPECT_EQ(manager.frames().size(), 1u);
    // None of the steps so far logged a report.
    EXPECT_TRUE(logRecorder().lines.empty());

    // Each loaded entry serves one holder.
    const uint8_t claimAgain[] = { 0, 2, 0, 0, 0 };
    ruvo::io::MemoryInputStream again(claimAgain, claimAgain + sizeof claimAgain);
    // An entry that an earlier readReference already claimed yields a null reference instead of
    // throwing.
    EXPECT_TRUE(manager.readReference(again).isNull());
    // Cuts the loaded cycle for the same reason as before.
    memberOf(b2, "next").asObject().set(nullptr);
}

TEST_F(VariableManagerTest, GameBlockLoadsIntoAChangedScenario)
{
    ketvm::Object* game = m_manager->gameVariables();
    setVariableInt(memberOf(game, "n"), 1234567);
    ketvm::Reference list = memberOf(game, "list");
    list.selectArrayElement(1);
    setVariableInt(list, 8);
    m_manager->setString(memberOf(game, "s"), u"abc");
    Bytes saved = saveGame(*m_manager);

    auto reader = readScenario(scenarioBytes(true));
    // The newer manager loads the older block: n widens from int32 to int64 keeping its value, the
    // new member stays 0, list keeps element 1 though it grew to 5, and the string survives.
    VariableManager newer(*reader);
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    ASSERT_TRUE(newer.loadGameVariables(in));
    ketvm::Object* loaded = newer.gameVariables();
    EXPECT_EQ(loaded->type(), reader->typeManager()->typeByName("Game"));
    EXPECT_EQ(memberOf(loaded, "n").asInt64().get(), 1234567);
    EXPECT_EQ(memberOf(loaded, "added").asInt64().get(), 0);
    ketvm::Reference loadedList = memberOf(loaded, "list");
    loadedList.selectArrayElement(1);
    EXPECT_EQ(loadedList.asInt32().get(), 8);
    EXPECT_EQ(stringObjectToWString(memberOf(loaded, "s").asObject().get(), 932), u"abc");
}

TEST_F(VariableManagerTest, SystemVariablesRoundTripAndTagsAreChecked)
{
    setVariableInt(memberOf(m_manager->systemVariables(), "seen"), 99);
    ruvo::io::ByteArrayOutputStream out;
    // Each holder writes a four-character tag first: VarS for system and VarG for game.
    m_manager->systemContextHolder().save(out);
    Bytes system = bytesOf(out);
    ASSERT_EQ(std::string(system.begin(), system.begin() + 4), "VarS");
    Bytes game = saveGame(*m_manager);
    ASSERT_EQ(std::string(game.begin(), game.begin() + 4), "VarG");

    // Each block in the other's slot loads nothing.
    ketvm::Object* before = m_manager->gameVariables();
    ruvo::io::MemoryInputStream wrongGame(system.data(), system.data() + system.size());
    // A block with the other tag makes load return false, without throwing, and the current
    // objects stay.
    EXPECT_FALSE(m_manager->gameContextHolder().load(wrongGame));
    EXPECT_EQ(m_manager->gameVariables(), before);
    ruvo::io::MemoryInputStream wrongSystem(game.data(), game.data() + game.size());
    EXPECT_FALSE(m_manager->systemContextHolder().load(wrongSystem));

    // reset zeroes the system variables, so the load that follows must bring back 99.
    m_manager->systemContextHolder().reset();
    EXPECT_EQ(memberOf(m_manager->systemVariables(), "seen").asInt32().get(), 0);
    ruvo::io::MemoryInputStream in(system.data(), system.data() + system.size());
    ASSERT_TRUE(m_manager->systemContextHolder().load(in));
    EXPECT_EQ(memberOf(m_manager->systemVariables(), "seen").asInt32().get(), 99);
}

TEST_F(VariableManagerTest, MalformedGameBlocksFailAndChangeNothing)
{
    m_manager->enterAutoVariableFrame(typeIndex("Frame"));
    VariableRef live = m_manager->registerReference(memberOf(m_manager->gameVariables(), "n"));
    // A node that refers to itself: cuts after the cycle is restored must not leak it.
    auto node = ketvm::ObjectRef::adopt(ketvm::Object::create(m_reader->typeManager()->typeByName("Node")));
    memberOf(node.get(), "next").asObject().set(node.get());
    memberOf(m_manager->gameVariables(), "node").asObject().set(node.get());
    // The good block holds one frame, the registration of n and the node's self-loop.
    Bytes good = saveGame(*m_manager);
    memberOf(node.get(), "next").asObject().set(nullptr);
    // Returns a copy of the good block with the given bytes written over it at an offset.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        Bytes copy = good;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<ptrdiff_t>(at));
        return copy;
    };
    // The block ends with: next frame id, frame count 1, one frame id, reference count 1, one path
    // {1, object, type, record step "n", 255}.
    size_t pathStart = good.size() - (1 + 4 + 4 + 1 + 4 + 1 + 1);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        { "type count too long", patched(4, { 0x01, 0x00, 0x04, 0x00 }) },
        { "reference path to a missing object", patched(pathStart + 1, { 9, 0, 0, 0 }) },
        { "reference path to a missing member", patched(pathStart + 14, { 'x' }) },
    };
    // Every proper prefix, from empty to one byte short, must throw as well.
    for (size_t length = 0; length < good.size(); ++length)
        cases.push_back({ "cut", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)) });

    ketvm::Object* game = m_manager->gameVariables();
    ketvm::Object* frame = m_manager->currentFrameObject();
    for (const Case& test : cases) {
        ruvo::io::MemoryInputStream in(test.bytes.data(), test.bytes.data() + test.bytes.size());
        // A case whose first four bytes are not the tag would return false rather than throw, so
        // it is skipped. Prefixes shorter than the tag are still expected to throw.
        if (test.bytes.size() >= 4 && std::string(test.bytes.begin(), test.bytes.begin() + 4) != "VarG")
            continue;
        EXPECT_THROW(m_manager->loadGameVariables(in), ruvo::io::IOFormatException) << test.name << " " << test.bytes.size();
        // After every failed case the game object, the current frame and the frame count are
        // unchanged, so a failure changes nothing the test can see.
        EXPECT_EQ(m_manager->gameVariables(), game);
        EXPECT_EQ(m_manager->currentFrameObject(), frame);
        ASSERT_EQ(m_manager->frames().size(), 1u);
    }
    // The intact block still loads, after all those failures.
    ruvo::io::MemoryInputStream in(good.data(), good.data() + good.size());
    // The intact block loads its one frame onto the one already there.
    EXPECT_TRUE(m_manager->loadGameVariables(in));
    EXPECT_EQ(m_manager->frames().size(), 2u);
    ketvm::Object* loadedNode = memberOf(m_manager->gameVariables(), "node").asObject().get();
    ASSERT_NE(loadedNode, nullptr);
    // The saved self-loop comes back as a self-loop. The next line cuts it.
    EXPECT_EQ(memberOf(loadedNode, "next").asObject().get(), loadedNode);
    memberOf(loadedNode, "next").asObject().set(nullptr);

    // References of other holders: a short read and an index past the table.
    for (const Bytes& bytes : { Bytes {}, Bytes { 0, 1, 0 }, Bytes { 0, 5, 0, 0, 0 } }) {
        ruvo::io::MemoryInputStream reference(bytes.data(), bytes.data() + bytes.size());
        EXPECT_THROW(m_manager->readReference(reference), ruvo::io::IOFormatException);
    }
}

TEST_F(VariableManagerTest, SaveErrorsComeOutAsIOException)
{
    // The stored reference claims type int64 at offset 0 of the game object, where n, an int32,
    // sits.
    auto other = ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int64);
    ketvm::Object* game = m_manager->gameVariables();
    auto holder = std::make_shared<ketvm::RecordType>(std::vector<ketvm::RecordType::Member> { { "r", ketvm::makePrimitiveType(ketvm::PrimitiveKind::StorageRef) } });
    auto object = ketvm::ObjectRef::adopt(ketvm::Object::create(holder));
    memberOf(object.get(), "r").asReference().set(ketvm::Reference(ketvm::ObjectRef(game), 0, other.get()));
    // pushAutoVariableFrame takes any object, which puts the bad reference where the game save
    // reaches it.
    m_manager->pushAutoVariableFrame(object.get());
    ruvo::io::ByteArrayOutputStream out;
    // The save fails as an IOException.
    EXPECT_THROW(m_manager->saveGameVariables(out), ruvo::io::IOException);
}

TEST_F(VariableManagerTest, FramesCountIdsAndReportMisuse)
{
    uint32_t frameType = typeIndex("Frame");
    uint32_t otherType = typeIndex("Other");
    // An unknown type index throws, while the stack misuses below only log.
    EXPECT_THROW(m_manager->enterAutoVariableFrame(1000), ketvm::VMException);

    // Leaving an empty stack logs one report and changes nothing.
    m_manager->leaveAutoVariableFrame(frameType);
    ASSERT_EQ(logRecorder().lines.size(), 1u);
    EXPECT_NE(logRecorder().lines[0].find(u"Auto variable stack is empty."), std::u16string::npos);

    m_manager->enterAutoVariableFrame(frameType);
    m_manager->enterAutoVariableFrame(otherType);
    // Leaving with a type other than the top frame's logs a consistency report and pops nothing.
    m_manager->leaveAutoVariableFrame(frameType);
    ASSERT_EQ(logRecorder().lines.size(), 2u);
    EXPECT_NE(logRecorder().lines[1].find(u"Auto variable stack has lost consistency."), std::u16string::npos);
    ASSERT_EQ(m_manager->frames().size(), 2u);
    // An invalid type index throws even when leaving a frame.
    EXPECT_THROW(m_manager->leaveAutoVariableFrame(1000), ketvm::VMException);

    // Selecting an id with no frame clears the current frame.
    m_manager->selectAutoVariableFrame(7, 0);
    EXPECT_EQ(m_manager->currentFrame(), nullptr);
    m_manager->selectAutoVariableFrame(1, 0);
    EXPECT_EQ(m_manager->currentFrameObject(), m_manager->frames()[0].object.get());

    m_manager->leaveAutoVariableFrame(otherType);
    // Leaving in the right order empties the stack, clears the current frame and adds no log line.
    m_manager->leaveAutoVariableFrame(frameType);
    EXPECT_TRUE(m_manager->frames().empty());
    EXPECT_EQ(m_manager->currentFrame(), nullptr);
    EXPECT_EQ(logRecorder().lines.size(), 2u);

    // The next frame id as saved: wrapping skips 0; a 0 stays 0.
    for (auto [next, first, after] : { std::tuple<uint64_t, uint64_t, uint64_t> { ~uint64_t(0), ~uint64_t(0), 1 }, { 0, 0, 0 } }) {
        m_manager->resetGameVariables();
        Bytes saved = saveGame(*m_manager);
        // With no frames and no references, the next frame id starts 16 bytes from the end and is
        // patched as 8 little-endian bytes.
        size_t at = saved.size() - 16;
        for (int k = 0; k < 8; ++k)
            saved[at + k] = static_cast<uint8_t>(next >> (8 * k));
        m_manager->resetGameVariables();
        ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
        ASSERT_TRUE(m_manager->loadGameVariables(in));
        m_manager->enterAutoVariableFrame(frameType);
        EXPECT_EQ(m_manager->frames().back().id, first);
        EXPECT_EQ(m_manager->nextFrameId(), after);
        // Selecting by the id's two 32-bit halves must find the frame, even for ~0 and 0.
        m_manager->selectAutoVariableFrame(static_cast<uint32_t>(first), static_cast<uint32_t>(first >> 32));
        EXPECT_NE(m_manager->currentFrame(), nullptr);
    }
}

TEST_F(VariableManagerTest, DetachedReferencesSaveAsNullAndSettersNeverThrow)
{
    ketvm::Object* game = m_manager->gameVariables();
    VariableRef live = m_manager->registerReference(memberOf(game, "n"));
    // The copy of a VariableRef counts as a second live registration.
    VariableRef copy = live;
    EXPECT_EQ(m_manager->liveReferenceCount(), 2u);
    // The reset detaches both registrations.
    m_manager->resetGameVariables();

    ruvo::io::ByteArrayOutputStream out;
    m_manager->writeReference(out, live);
    // A detached reference is written as the single byte 1, and the write logs one report.
    EXPECT_EQ(bytesOf(out), Bytes { 1 });
    ASSERT_EQ(logRecorder().lines.size(), 1u);

    // Setters leave places of other kinds, and null references, alone.
    ketvm::Object* fresh = m_manager->gameVariables();
    // A setter writes only when the place's type fits: bool, real and string into int32 n, and int
    // into int8 flag, all leave zeros.
    setVariableBool(memberOf(fresh, "n"), true);
    setVariableReal(memberOf(fresh, "n"), 1.0);
    m_manager->setString(memberOf(fresh, "n"), u"x");
    setVariableInt(memberOf(fresh, "flag"), 3);
    // Null places are ignored without throwing.
    setVariableInt(ketvm::Reference(), 3);
    m_manager->setString(ketvm::Reference(), u"x");
    EXPECT_EQ(memberOf(fresh, "n").asInt32().get(), 0);
    EXPECT_EQ(memberOf(fresh, "flag").asInt8().get(), 0);

    // Strings follow the scenario's VM-string code page.
    auto reader = readScenario(scenarioBytes(false, 1200));
    VariableManager wide(*reader);
    // Under code page 1200 the count is 3, the UTF-16 length of the surrogate pair plus 'a'.
    ketvm::ObjectRef text = wide.createStringObject(u"\U0001F600a");
    EXPECT_EQ(static_cast<const ketvm::ArrayType&>(*text->type()).count(), 3u);
    EXPECT_EQ(stringObjectToWString(text.get(), 1200), u"\U0001F600a");
}
