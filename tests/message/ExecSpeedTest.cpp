/*
 * Tests ExecSpeed, the fast-forward state kept over a CpmCheckList of read marks, together with
 * the script commands, native function and user commands that drive it. The FastForward fixture
 * builds a scenario with ten marks in two named zones and registers an ExecSpeedCmdExecutor. It
 * attaches an EventRecorder whose values takeEvents drains after delivery. Most tests call
 * prepare, which loads the scenario and sets marks 0 to 3 read, then run code and check getMode,
 * getSpeed, the recorded values and the marks. The recorder is registered in the constructor and
 * removed in the destructor.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "input/usercmd/UserCmdManager.h"
#include "message/ClickCmdExecutor.h"
#include "message/CpmCheckList.h"
#include "message/ExecSpeedCmdExecutor.h"
#include "message/UserCmdFastForward.h"
#include "scenario/ExecSpeed.h"
#include "scenario/ExecutionContext.h"
#include "scenario/VMException.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "tests/support/scenario/OptionNode.h"

#include <climits>
#include <string>
#include <vector>

using namespace tyr;
using namespace tyr::test;

namespace {

// Collects the posted events in delivery order.
class EventRecorder final : public ExecSpeedListener {
public:
    // Both callbacks append to one vector, so the test sees mode and skippable changes interleaved
    // in the order ExecSpeed posts them; only the event's value is kept.
    void onExecSpeedModeChanged(const ExecSpeedEvent& event) override { events.push_back(event.value); }
    void onExecSpeedSkippableChanged(const ExecSpeedEvent& event) override { events.push_back(event.value); }
    // Holds bare values, so a mode change and a skippable change carrying the same number look
    // alike here.
    std::vector<int32_t> events;
};

// The scenario declares 10 read marks (zones "A" 0-5 and "B" 5-10); a previous play read 0 to 3.
class FastForward : public TextAreaCommandFixture {
protected:
    FastForward()
    {
        builder.option("CPM_COUNT", OptionNode::integer(10));
        // Zone A covers ids 0 to 5 and zone B 5 to 10, so mark 7 lies in B at offset 2, which the
        // saved state test relies on.
        builder.option("CPM_ZONES",
            OptionNode::tuple({ zone(u"A", 0, 5), zone(u"B", 5, 10) }));
        // Removed again in the destructor body, which runs before the members, the recorder
        // included, are destroyed.
        speed->addListener(&recorder);
        // Game variable 0 is an int8, where the queries store their flags.
        uint32_t game = builder.type("Flags", TypeNode::record({ { "b", TypeNode::primitive(0) } }));
        // The system record mirrors the game one with a single member; builder.variables is given
        // the two type ids in game, system order.
        uint32_t system = builder.type("SystemFlags", TypeNode::record({ { "c", TypeNode::primitive(0) } }));
        builder.variables(int32_t(game), int32_t(system));
    }
    ~FastForward() override { speed->removeListener(&recorder); }

    // Builds one CPM_ZONES entry as a map of the zone's name and id range; the rebuilt scenario in
    // SavedStateFollowsTheZones uses it too.
    static OptionNode zone(const std::u16string& name, int32_t lower, int32_t upper)
    {
        return OptionNode::map({ { "Name", OptionNode::string(name) }, { "IdLower", OptionNode::integer(lower) },
            { "IdUpper", OptionNode::integer(upper) } });
    }

    // Reads the scenario and resets the marks, with the executor registered.
    void prepare(std::vector<CodeCmdExecutor*> others = {})
    {
        // The fast-forward executor goes after any executors the test passes in, such as the click
        // executor.
        others.push_back(&executor);
        load(others);
        // Loading comes first so the scenario's options are in place; the marks are then cleared
        // and ids 0 to 3 set read, so 1 and 2 serve as read text and 6, 7 and 8 as unread text.
        marks.reset();
        for (uint32_t id = 0; id < 4; ++id)
            marks.setMarkRead(id);
    }
    std::vector<int32_t> takeEvents()
    {
        // Pending events are delivered first so the last call's changes are recorded; clearing
        // after the move leaves the recorder empty for the next step whatever the moved-from
        // vector holds.
        deliver();
        std::vector<int32_t> events = std::move(recorder.events);
        recorder.events.clear();
        return events;
    }
    static CommandAssembler::Operand var(uint8_t tag)
    {
        // Refers to member 0 of preset reference 0, the field variable() reads back, so a query
        // command stores its answer there.
        return CommandAssembler::expression(tag, [](ExpressionAssembler& e) { e.presetReference(0).member(0); });
    }
    // Reads the flag field straight from the game variables object, so the probe can record what a
    // query stored.
    int32_t variable() const
    {
        ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
        reference.selectRecordMember(0);
        return reference.asInt8().get();
    }

    // Declaration order matters: marks needs the fixture's reader, speed needs marks and the
    // executor needs speed, so each is built after what it uses.
    CpmCheckList marks { &reader };
    std::shared_ptr<ExecSpeed> speed = std::make_shared<ExecSpeed>(&marks);
    ExecSpeedCmdExecutor executor { speed };
    EventRecorder recorder;
};

}

TEST_F(FastForward, Transitions)
{
    // Each op is one call made after the row's state has been set up; MarkRead and MarkUnread move
    // to another read or unread mark, SameMark repeats the current one.
    enum Op { StartNormal, StartForced, Stop, Revalidate, Reset, MarkRead, MarkUnread, SameMark, Disable, AlwaysOff };
    enum Mark { Read, Unread };
    struct Case {
        int line;
        int32_t mode;
        // Fed to setEnabled, setFastForwardAlways and setFastForwardAuto before the op runs.
        bool enabled, always, autoOn;
        // Read starts the row at mark 1, Unread at mark 6.
        Mark mark;
        Op op;
        int32_t expectedMode;
        // Only the values posted by the op itself, in order; the setup's events are drained first.
        std::vector<int32_t> events;
    };
    const int32_t Off = ExecSpeed::Off, Auto = ExecSpeed::Auto, Normal = ExecSpeed::Normal, Forced = ExecSpeed::Forced;
    // Each row carries __LINE__ so a failure names its row. Example: the first row starts Off on
    // read text, enabled, so startFastForward(-1) reaches Normal and posts a single 0; the third
    // is the same on unread text and stays Off with no event, while the fourth, with
    // FastForwardAlways, starts Normal anyway.
    const std::vector<Case> cases = {
        { __LINE__, Off, true, false, false, Read, StartNormal, Normal, { 0 } },
        { __LINE__, Auto, true, false, true, Read, StartNormal, Normal, {} },
        { __LINE__, Off, true, false, false, Unread, StartNormal, Off, {} },
        { __LINE__, Off, true, true, false, Unread, StartNormal, Normal, { 0 } },
        { __LINE__, Off, false, true, false, Read, StartNormal, Off, {} },
        { __LINE__, Forced, true, false, false, Read, StartNormal, Forced, {} },
        { __LINE__, Off, true, false, false, Unread, StartForced, Forced, { 0 } },
        { __LINE__, Normal, true, false, false, Read, StartForced, Forced, {} },
        { __LINE__, Off, false, false, false, Read, StartForced, Off, {} },
        { __LINE__, Normal, true, true, false, Read, Stop, Off, { 0 } },
        { __LINE__, Off, true, false, false, Read, Stop, Off, {} },
        { __LINE__, Auto, true, false, true, Read, Revalidate, Auto, {} },
        { __LINE__, Auto, true, false, false, Read, Revalidate, Off, { 0 } },
        { __LINE__, Normal, true, false, false, Read, Reset, Off, { 0, 1, 0 } },
        { __LINE__, Off, true, false, false, Read, Reset, Off, { 1, 0 } },
        // Reaching unread text stops Normal and Auto fast forward, Auto even with "FastForwardAlways".
        { __LINE__, Normal, true, false, false, Read, MarkUnread, Off, { 0, 1 } },
        { __LINE__, Normal, true, true, false, Read, MarkUnread, Normal, { 1 } },
        { __LINE__, Forced, true, false, false, Read, MarkUnread, Forced, { 1 } },
        { __LINE__, Auto, true, true, true, Read, MarkUnread, Off, { 0, 1 } },
        { __LINE__, Off, true, true, true, Unread, MarkUnread, Off, {} },
        // Read text starts Auto fast forward when the player asks for it.
        { __LINE__, Off, true, false, true, Unread, MarkRead, Auto, { 1, 0 } },
        { __LINE__, Off, true, false, true, Read, MarkRead, Auto, { 0 } },
        { __LINE__, Off, true, false, false, Read, MarkRead, Off, {} },
        { __LINE__, Off, false, true, true, Unread, MarkRead, Off, { 1 } },
        { __LINE__, Normal, true, false, true, Read, MarkRead, Normal, {} },
        // The second call for the same unread mark marks it read.
        { __LINE__, Off, true, false, true, Unread, SameMark, Auto, { 1, 0 } },
        { __LINE__, Forced, true, false, false, Unread, Disable, Off, { 0, 1 } },
        { __LINE__, Off, true, false, false, Read, Disable, Off, { 1 } },
        { __LINE__, Normal, true, true, false, Unread, AlwaysOff, Off, { 0, 1 } },
        { __LINE__, Normal, true, true, false, Read, AlwaysOff, Normal, { 1 } },
    };
    prepare();
    for (const Case& k : cases) {
        // Every row starts from the same marks, because leaving a mark marks it read and SameMark
        // marks the current one read, which would leak into the next row.
        marks.reset();
        for (uint32_t id = 0; id < 4; ++id)
            marks.setMarkRead(id);
        speed->reset();
        speed->setFastForwardAlways(k.always);
        speed->setFastForwardAuto(k.autoOn);
        speed->setEnabled(k.enabled);
        speed->setMark(k.mark == Read ? 1 : 6);
        // The mode is set last so the row starts from it whatever the earlier setters did.
        speed->setFastForwardMode(k.mode);
        // Drains the setup's events so only the op's events are compared below.
        takeEvents();
        switch (k.op) {
        // -1 asks for the default speed, as SpeedClamping shows.
        case StartNormal: speed->startFastForward(-1); break;
        case StartForced: speed->startForcedFastForward(); break;
        case Stop: speed->stopFastForward(); break;
        case Revalidate: speed->revalidate(); break;
        case Reset: speed->reset(); break;
        case MarkRead: speed->setMark(2); break;
        case MarkUnread: speed->setMark(7); break;
        // Sets the mark already held; the row shows that for an unread mark this second call marks
        // it read and lets Auto start.
        case SameMark: speed->setMark(speed->getMark()); break;
        case Disable: speed->setEnabled(false); break;
        case AlwaysOff: speed->setFastForwardAlways(false); break;
        }
        EXPECT_EQ(speed->getMode(), k.expectedMode) << "line " << k.line;
        EXPECT_EQ(takeEvents(), k.events) << "line " << k.line;
    }
    // The mark left behind counts as read; -1 is never read.
    speed->setMark(6);
    speed->setMark(-1);
    EXPECT_TRUE(marks.isMarkRead(6));
    EXPECT_FALSE(speed->isCurrentMarkRead());
}

TEST_F(FastForward, SpeedClamping)
{
    prepare();
    speed->setFastForwardAlways(true);
    // Speeds are clamped: -1 is kept, anything below it becomes 0 and anything above 10000 becomes
    // 10000, so INT_MIN gives 0 and INT_MAX gives 10000.
    for (auto [given, stored] : std::vector<std::pair<int32_t, int32_t>> {
             { -1, -1 }, { -2, 0 }, { INT_MIN, 0 }, { 0, 0 }, { 70, 70 }, { 10000, 10000 }, { 10001, 10000 }, { INT_MAX, 10000 } }) {
        // Stopping first makes each start a fresh one; FastForwardAlways is set because prepare
        // sets no current mark, where only the forced start is offered.
        speed->stopFastForward();
        speed->startFastForward(given);
        EXPECT_EQ(speed->getSpeed(), stored) << given;
    }
    // The new default does not reach a run already going; only after stop and a fresh start(-1)
    // does waitInterval give 30.
    speed->setDefaultSpeed(30);
    speed->startFastForward(-1);
    EXPECT_EQ(speed->waitInterval(), 10000); // still running at the earlier speed
    speed->stopFastForward();
    speed->startFastForward(-1);
    EXPECT_EQ(speed->waitInterval(), 30);
}

// The scenario walks its marks: read text starts Auto fast forward, unread text stops it.
TEST_F(FastForward, ScriptCommandsWalkTheMarks)
{
    // One mode sample per probe, so one per script command below.
    std::vector<int32_t> modes;
    probe.probe = [&] { modes.push_back(speed->getMode()); };
    // Emits command 0x39 with the mark id, then a probe.
    auto mark = [&](int32_t id) { c.command(0x39, { integer(0, id) }).command(ProbeCmdExecutor::Code); };
    mark(0);
    mark(1);
    mark(3);
    mark(5); // unread: Auto stops
    // After this command getMark is still 5.
    c.command(0x39, { integer(0, 6), integer(7, 1), integer(0, -1) }).command(ProbeCmdExecutor::Code); // -1: nothing
    // The same command twice; afterwards fast forward is disabled, and the expected events hold a
    // single change from it.
    c.command(0x38, { boolean(0, false) }).command(ProbeCmdExecutor::Code);
    c.command(0x38, { boolean(0, false) }).command(ProbeCmdExecutor::Code);
    prepare();
    // Auto is asked for before the script runs and its events drained, so only the script's events
    // are compared at the end.
    speed->setFastForwardAuto(true);
    takeEvents();
    ASSERT_TRUE(decoder->start(0));
    settle();
    EXPECT_TRUE(stopped());
    // Marks 0, 1 and 3 are read and give the same sample; at unread mark 5 it drops to 0 and stays
    // there.
    EXPECT_EQ(modes, (std::vector<int32_t> { 1, 1, 1, 0, 0, 0, 0 }));
    EXPECT_EQ(speed->getMark(), 5);
    EXPECT_TRUE(marks.isMarkRead(3));
    // Mark 5 is still current, so it has not been marked read.
    EXPECT_FALSE(marks.isMarkRead(5));
    EXPECT_FALSE(speed->isEnabled());
    // Auto started (1 then 0), then unread text: stop (0) and the read state (1); 0x38 once.
    EXPECT_EQ(takeEvents(), (std::vector<int32_t> { 1, 0, 0, 1, 1 }));
}

TEST_F(FastForward, QueriesStoreIntoVariables)
{
    std::vector<int32_t> values;
    probe.probe = [&] { values.push_back(variable()); };
    // Mark 2 is read text, so 0x3B stores 1, and with forced fast forward running 0x3A stores 1
    // too.
    c.command(0x39, { integer(0, 2) });
    c.command(0x3B, { var(0) }).command(ProbeCmdExecutor::Code);
    c.command(0x3A, { var(0) }).command(ProbeCmdExecutor::Code);
    // Mark 8 is unread, so 0x3B now stores 0; the last 0x3A has a plain integer operand, stores
    // nothing, and the probe sees the 0 already there.
    c.command(0x39, { integer(0, 8) });
    c.command(0x3B, { var(0) }).command(ProbeCmdExecutor::Code);
    c.command(0x3A, { integer(3, 1) }).command(ProbeCmdExecutor::Code); // no variable: nothing stored
    prepare();
    speed->startForcedFastForward();
    ASSERT_TRUE(decoder->start(0));
    settle();
    EXPECT_EQ(values, (std::vector<int32_t> { 1, 1, 0, 0 }));
}

TEST_F(FastForward, NativeTellsWhetherFastForwardRuns)
{
    // A fresh manager with only the fast-forward natives registered.
    NativeFunctionManager own;
    initExecSpeedFunctions(own, speed);
    // Fills the stack with -7 cells; the native's answer replaces cell 0, and too few cells make
    // it throw.
    auto call = [&](int cells) {
        ketvm::ExecutionContext context(nullptr, nullptr);
        for (int i = 0; i < cells; ++i)
            context.pushInt32(-7);
        own.callNative(context, NativeFunctionManager::kCallEntry, 1);
        return context.cellAt(0).i32;
    };
    // With two cells the answer is 0 while fast forward is off and 1 once forced fast forward
    // runs.
    EXPECT_EQ(call(2), 0);
    speed->startForcedFastForward();
    EXPECT_EQ(call(2), 1);
    try {
        call(1);
        FAIL();
    } catch (const ketvm::VMException& e) {
        EXPECT_STREQ(e.what(), "Short stack size.");
    }
}

TEST_F(FastForward, SavedStateFollowsTheZones)
{
    prepare();
    speed->setMark(7); // B + 2
    speed->setEnabled(false);
    ruvo::io::ByteArrayOutputStream out;
    // The record keeps the mark as zone and offset, not the id, so it can be placed again under
    // other zone ranges; the disabled state goes with it.
    speed->save(out);
    std::vector<uint8_t> bytes = std::vector<uint8_t>(out.data(), out.data() + out.length());
    EXPECT_EQ(bytes, (std::vector<uint8_t> { 0, 1, 0, 0, 0, 'B', 0, 2, 0, 0, 0 }));

    // Zone B now starts at 4 and fast forward runs: loading stops it.
    ScenarioBuilder rebuilt;
    rebuilt.code().end();
    rebuilt.option("CPM_COUNT", OptionNode::integer(10));
    // Zone B spans 0 to 4 here, so the saved B-plus-2 position loads as mark 2.
    rebuilt.option("CPM_ZONES", OptionNode::tuple({ zone(u"B", 0, 4), zone(u"A", 4, 9) }));
    std::vector<uint8_t> scenario = rebuilt.bytes();
    ruvo::io::MemoryInputStream scenarioIn(scenario.data(), scenario.data() + scenario.size());
    VyrReader otherReader;
    ASSERT_TRUE(otherReader.readStream(scenarioIn));
    CpmCheckList otherMarks(&otherReader);
    otherMarks.reset();
    ExecSpeed other(&otherMarks);
    other.addListener(&recorder);
    // Forced fast forward runs before loading so the test can see load stop it; its start events
    // are drained first.
    other.startForcedFastForward();
    takeEvents();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(other.load(in));
    EXPECT_EQ(other.getMark(), 2);
    EXPECT_FALSE(other.isEnabled());
    EXPECT_EQ(other.getMode(), ExecSpeed::Off);
    // Loading notifies the listeners as the setters do, three values here.
    EXPECT_EQ(takeEvents(), (std::vector<int32_t> { 0, 1, 0 }));
    other.removeListener(&recorder);

    // Every strict prefix of the record, the empty one included, must make load throw
    // IOFormatException.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ruvo::io::MemoryInputStream part(bytes.data(), bytes.data() + n);
        EXPECT_THROW(other.load(part), ruvo::io::IOFormatException) << n;
    }
}

TEST_F(FastForward, UserCommandsFollowTheState)
{
    // Only the ExecSpeed is passed; the other constructor arguments are null.
    ClickCmdExecutor click { nullptr, speed.get(), nullptr, nullptr };
    // Command 0x60 waits for a click before the probe, so probes stays 0 until something ends the
    // wait.
    c.command(0x60).command(ProbeCmdExecutor::Code);
    int probes = 0;
    probe.probe = [&] { ++probes; };
    prepare({ &click });

    UserCmdManager commands;
    commands.add(std::make_shared<UserCmdFastForwardOn>(speed, decoder.get()));
    commands.add(std::make_shared<UserCmdFastForwardOnForced>(speed, decoder.get()));
    commands.add(std::make_shared<UserCmdFastForwardOnFastest>(speed, decoder.get()));
    commands.add(createUserCmdFastForwardOff(speed));
    commands.add(createUserCmdFastForwardOffExclusive(speed));
    commands.add(std::make_shared<UserCmdFastForwardToggle>(speed, decoder.get()));
    // Delivers pending events so the commands have reacted, then returns one character per command
    // in registration order, '1' when enabled.
    auto enabled = [&] {
        deliver();
        std::string flags;
        for (const UserCmdPtr& command : commands.commands())
            flags += command->isEnabled() ? '1' : '0';
        return flags;
    };
    auto exclusive = commands.find(u"FastForwardOffExclusive");
    EXPECT_EQ(exclusive->getPriority(), 1);
    EXPECT_TRUE(exclusive->isExclusive());
    EXPECT_EQ(commands.find(u"FastForwardOff")->getPriority(), 0);
    EXPECT_FALSE(commands.find(u"FastForwardOff")->isExclusive());

    // Order: On, OnForced, OnFastest, Off, OffExclusive, Toggle. No mark yet: only forced.
    EXPECT_EQ(enabled(), "010000");
    speed->setMark(1);
    // With a read mark all three start commands and the toggle are enabled, and both stop commands
    // are not.
    EXPECT_EQ(enabled(), "111001");
    EXPECT_TRUE(commands.execute(u"FastForwardOnFastest"));
    EXPECT_EQ(speed->getMode(), ExecSpeed::Normal);
    // OnFastest starts Normal mode at speed 0, the lowest stored value.
    EXPECT_EQ(speed->getSpeed(), 0);
    EXPECT_EQ(enabled(), "000111");
    EXPECT_TRUE(commands.execute(u"FastForwardToggle"));
    EXPECT_EQ(speed->getMode(), ExecSpeed::Off);
    EXPECT_EQ(enabled(), "111001");
    EXPECT_TRUE(commands.execute(u"FastForwardToggle"));
    EXPECT_EQ(speed->getMode(), ExecSpeed::Normal);
    // The toggle starts with -1, the default request.
    EXPECT_EQ(speed->getSpeed(), -1);
    EXPECT_EQ(enabled(), "000111");
    EXPECT_TRUE(commands.execute(u"FastForwardOffExclusive"));
    EXPECT_EQ(speed->getMode(), ExecSpeed::Off);

    // Unread text: the toggle cannot stop a Forced fast forward there, "FastForwardOff" can.
    speed->setMark(8);
    EXPECT_EQ(enabled(), "010000");
    ASSERT_TRUE(decoder->start(0));
    settle();
    ASSERT_EQ(click.state(), ClickCmdExecutor::ClickWait);
    EXPECT_TRUE(commands.execute(u"FastForwardOnForced")); // also ends the click wait
    settle();
    // One probe ran, so the script has gone past the click command.
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(speed->getMode(), ExecSpeed::Forced);
    EXPECT_EQ(enabled(), "000110");
    // The toggle is disabled on unread text and execute reports false, while FastForwardOff still
    // stops the forced run.
    EXPECT_FALSE(commands.execute(u"FastForwardToggle"));
    EXPECT_TRUE(commands.execute(u"FastForwardOff"));
    EXPECT_EQ(speed->getMode(), ExecSpeed::Off);
    EXPECT_EQ(enabled(), "010000");
    // With fast forward disabled every command is off, the forced start included.
    speed->setEnabled(false);
    EXPECT_EQ(enabled(), "000000");
}
