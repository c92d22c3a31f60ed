/*
 * Tests Decoder, which steps through scenario code on timer passes and hands text and each command
 * to the executor registered for its code. The executors here record what they receive in a shared
 * log. The fixture wires them up with the decoder's own command executor, a stop listener and a
 * PauseState, and drives time through the fake clock, timer passes (pass) and message delivery
 * (deliver). The tests cover stepping and continuous mode, pausing, jumps and calls, a command's
 * work failing wherever it throws, skip feed, saving and restoring a pending command, positions
 * that follow rebuilt code, and table-driven executors.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/HandledException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "core/OutputStream.h"
#include "scenario/CodeCmdExecutor.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/DecoderListener.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/PauseState.h"
#include "scenario/VyrReader.h"
#include "tests/scenario/ScenarioRuntimeTestHelpers.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"

#include "core/IOException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <stdexcept>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;

namespace {

// A test command family. Text (code -1) is read and recorded; commands record their code and int
// operands ("C100:5:6"). Blocking commands keep the decoder until finish() is called.
class RecordingExecutor final : public CodeCmdExecutor {
public:
    // Appends to a log owned by the fixture, so several executors write one combined record in
    // call order.
    RecordingExecutor(std::string& log, std::vector<int> codes) : m_log(log), m_codes(std::move(codes)) {}

    // The decoder asks for codes by index: index i gives the i-th listed code, and any index past
    // the list gives 0, as TableExecutor also returns.
    int commandCode(int index) override { return index < int(m_codes.size()) ? m_codes[size_t(index)] : 0; }

    void execute(int code, CodeReader* reader, Decoder* decoder) override
    {
        // Code -1 is text; the executor reads it itself, which moves the reader past it.
        if (code == -1) {
            m_log += "T:" + narrow(reader->readText()) + " ";
        } else {
            m_log += "C" + std::to_string(code);
            // Reads tag and value pairs until the end tag 0xFF. The tag is dropped and only the
            // int is logged, so "C100:5:6" comes from tags 0 and 1.
            for (uint8_t tag = reader->readByte(); tag != 0xFF; tag = reader->readByte())
                m_log.append(":").append(std::to_string(reader->readInt()));
            m_log += " ";
        }
        // Moving the fake clock inside execute lets a test use up the continuous-mode time slice.
        if (advanceMs)
            ruvo::test::FakeClock::advanceMs(advanceMs);
        // Kept even for immediate commands, because finish() below reports the end to this
        // decoder.
        m_decoder = decoder;
        if (!blocking)
            finish();
    }
    void pause() override { m_log += "pause "; }
    void resume() override { m_log += "resume "; }
    // Every skip request is logged, but only a skippable command ends; otherwise it stays pending.
    void finishNow() override
    {
        m_log += "skip ";
        if (skippable)
            finish();
    }
    void abort() override
    {
        m_log += "abort ";
        // Cleared so that a later finish() has no decoder to tell.
        m_decoder = nullptr;
    }
    void saveState(ruvo::io::OutputStream& stream) override { ruvo::io::writeString(stream, stateToSave); }
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader*, Decoder* decoder, bool paused) override
    {
        // Records the saved string, the code and "p" when restored paused; text restored unpaused
        // gives "state@-1".
        restored = ruvo::io::readString(stream, 100) + "@" + std::to_string(code) + (paused ? "p" : "");
        m_decoder = decoder;
    }

    void finish()
    {
        // The pointer is cleared before finishCommand, so isPending is already false while the
        // decoder handles the end, and a second finish() does nothing.
        Decoder* decoder = m_decoder;
        m_decoder = nullptr;
        if (decoder)
            decoder->finishCommand(true);
    }
    bool isPending() const { return m_decoder != nullptr; }

    bool blocking { false };
    bool skippable { true };
    uint32_t advanceMs { 0 };
    std::string stateToSave;
    std::string restored;

private:
    std::string& m_log;
    std::vector<int> m_codes;
    Decoder* m_decoder { nullptr };
};

// A table-driven family: 200 has its block skipped, 201 reads its operands, 202 blocks.
class TableExecutor final : public CodeCmdExecutorImpl<TableExecutor> {
public:
    // Each row gives a code, a flag and a handler, and a zero row ends the table. With flag 1 the
    // command's operand block is skipped before the handler runs, so 200 sees the position after
    // its block. 202 waits because it never calls finishCommand.
    static const CodeCmdTableRow<TableExecutor>* commandTable()
    {
        static const CodeCmdTableRow<TableExecutor> rows[] = {
            { 200, 1, &TableExecutor::skipped },
            { 201, 0, &TableExecutor::reading },
            { 202, 1, &TableExecutor::waiting },
            { 0, 0, nullptr },
        };
        return rows;
    }

    std::string seen;

private:
    void skipped()
    {
        seen += "200@" + std::to_string(reader()->position()) + " ";
        finishCommand();
    }
    void reading()
    {
        seen += "201";
        // 201 has flag 0, so its operands are still unread and it reads them itself.
        for (uint8_t tag = reader()->readByte(); tag != 0xFF; tag = reader()->readByte())
            seen.append(":").append(std::to_string(reader()->readInt()));
        seen += " ";
        finishCommand();
    }
    // Not finishing leaves the decoder Executing until the code calls finishCommand.
    void waiting() { seen += "202 "; }
};

// Command 103 waits; its work throws the error where it is told: in execute, in the work of its
// wait (waitEnds, as the executor's own timer runs it), in pause, in finishNow, in abort or in
// restoreState (abortToo: abort throws as well).
class FaultyExecutor final : public CodeCmdExecutor {
public:
    // Only index 0 gives a code, so this executor takes 103 alone.
    int commandCode(int index) override { return index == 0 ? 103 : 0; }
    void execute(int, CodeReader* reader, Decoder* decoder) override
    {
        // The arguments are skipped before any fault, so the reader is past the command whether or
        // not execute throws.
        reader->skipArguments();
        m_decoder = decoder;
        fault("execute");
    }
    void pause() override { fault("pause"); }
    void resume() override {}
    void finishNow() override { fault("finishNow"); }
    void abort() override
    {
        ++aborts;
        m_decoder = nullptr;
        // With abortToo, abort throws on every call, whatever where names.
        if (abortToo)
            std::rethrow_exception(error);
        fault("abort");
    }
    void saveState(ruvo::io::OutputStream&) override {}
    void restoreState(ruvo::io::InputStream&, int, CodeReader*, Decoder* decoder, bool) override
    {
        m_decoder = decoder;
        fault("restore");
    }

    void waitEnds()
    {
        Decoder* decoder = m_decoder;
        // The end of the wait runs through runCommandWork, so the decoder handles a throw there as
        // the command's failure.
        decoder->runCommandWork([this, decoder] {
            fault("wait");
            // Reached only when fault does not throw; the wait then ends normally.
            m_decoder = nullptr;
            decoder->finishCommand(true);
        });
    }

    std::string where;
    std::exception_ptr error;
    bool abortToo { false };
    int aborts { 0 };

private:
    void fault(const std::string& at)
    {
        // Rethrows only at the named place; everywhere else the method carries on as normal.
        if (at == where)
            std::rethrow_exception(error);
    }

    Decoder* m_decoder { nullptr };
};

class StopRecorder final : public DecoderListener {
public:
    // Reasons seen here: 1 when the code runs out or command 1 ends it, and 0 after a failed
    // command or a return with an empty stack.
    void stopped(Decoder&, int32_t reason) override { reasons.push_back(reason); }
    std::vector<int32_t> reasons;
};

class DecoderTest : public ::testing::Test {
protected:
    // Installed once for the whole suite, so timers and the executors' clock advances run on fake
    // time.
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    // Called during construction, codeTextCodePage resolves to DecoderTest's own version, 932.
    // builder is declared before c, so it exists when c takes its code.
    DecoderTest()
        : builder(932, codeTextCodePage(), 932)
        , c(builder.code())
    {
    }

    virtual int codeTextCodePage() const { return 932; }

    void SetUp() override { CapturedLog::instance().clear(); }

    // Reads the assembled scenario and makes the decoder with the decoder's own commands, the
    // text executor and commands 100 (immediate) and 101 (blocking).
    Decoder& load(bool withText = true)
    {
        // Reads into the one reader member, so a later readScenario on it followed by
        // codeReader().loaded() swaps the scenario under the same decoder.
        readScenario(reader, builder);
        decoder = std::make_unique<Decoder>(nullptr, &natives, reader);
        // Later registrations replace earlier ones for a shared code, so this order decides
        // owners: immediate takes 100 and 102, and blocking takes 101.
        decoder->registerExecutor(&own);
        if (withText)
            decoder->registerExecutor(&text);
        decoder->registerExecutor(&immediate);
        decoder->registerExecutor(&blocking);
        decoder->addListener(&stops);
        // The decoder listens to the fixture's PauseState; in these tests a pause or resume takes
        // effect after deliver().
        pauses.addListener(decoder.get());
        // Set on every load because RecordingExecutor starts non-blocking.
        blocking.blocking = true;
        return *decoder;
    }

    static void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }
    static void deliver() { ruvo::core::MessagePump::getInstance().process(); }
    // Runs passes while the decoder is scheduled; the number run.
    int runPasses(int limit = 1000)
    {
        int n = 0;
        // Stops after limit passes or once the decoder is no longer scheduled, as when it has
        // stopped or waits on a blocking command.
        while (n < limit && decoder->isScheduled()) {
            pass();
            ++n;
        }
        return n;
    }

    // The faulty command failed as a failing command does: aborted once, the decoder stopped with
    // reason 0, and one report naming the scenario and the error's text.
    void expectCommandFailed(const FaultyExecutor& faulty, const std::string& what)
    {
        EXPECT_EQ(decoder->state(), Decoder::Stopped);
        EXPECT_FALSE(decoder->isScheduled());
        EXPECT_EQ(decoder->currentExecutor(), nullptr);
        EXPECT_EQ(faulty.aborts, 1);
        EXPECT_EQ(stops.reasons, std::vector<int32_t> { 0 });
        std::vector<std::string> lines = CapturedLog::instance().narrowLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("Failed to run a command of this scenario program.\n[")) << lines[0];
        // The failing command starts at code byte 1, right after the one-byte text "a" under code
        // page 932.
        EXPECT_NE(lines[0].find("Because: " + what + " (code byte 1)"), std::string::npos) << lines[0];
    }

    ScenarioBuilder builder;
    Op c;
    VyrReader reader;
    NativeFunctionManager natives;
    PauseState pauses;
    std::string log;
    DecoderCmdExecutor own;
    RecordingExecutor text { log, { -1 } };
    RecordingExecutor immediate { log, { 100, 102 } };
    RecordingExecutor blocking { log, { 101 } };
    StopRecorder stops;
    std::unique_ptr<Decoder> decoder;
};

}

TEST_F(DecoderTest, RunsTextAndCommandsOneUnitPerPassToTheEnd)
{
    // The code is text, command 100 with two ints, a pad unit, the unknown command 555, text, the
    // end command, and text after it.
    c.text(u"Hello").command(100, { Op::intValue(0, 5), Op::intValue(1, 6) }).pad().command(555, { Op::intValue(0, 1) });
    c.text(u"World").end().text(u"never");
    Decoder& d = load();
    // A freshly made decoder is Stopped until start is called.
    EXPECT_EQ(d.state(), Decoder::Stopped);
    ASSERT_TRUE(d.start(0));
    // A second start while running is refused.
    EXPECT_FALSE(d.start(0));
    EXPECT_EQ(d.state(), Decoder::Running);
    EXPECT_TRUE(d.isScheduled());
    d.run(); // without the continuous flag a timer run decodes one unit
    EXPECT_EQ(log, "T:Hello ");
    EXPECT_TRUE(d.isScheduled());
    d.run();
    EXPECT_EQ(log, "T:Hello C100:5:6 ");
    // The remaining passes skip the pad and 555 with its block, show "World" and reach the end
    // command.
    runPasses();
    EXPECT_EQ(log, "T:Hello C100:5:6 T:World "); // padding and the unknown command 555 skipped
    EXPECT_EQ(d.state(), Decoder::Stopped);
    // Reason 1 comes from the end command, so "never" is not decoded.
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 1 });
    EXPECT_FALSE(d.isScheduled());
}

TEST_F(DecoderTest, EmptyCodeAndACutOffCommandIndexEndTheScenario)
{
    Decoder& d = load();
    ASSERT_TRUE(d.start(0));
    // Empty code stops on the first pass with reason 1.
    pass();
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 1 });

    ScenarioBuilder cut;
    Op(cut.code()).text(u"a").raw({ 0x1B, 0x64 }); // the index has one byte of two
    readScenario(reader, cut);
    // The decoder keeps its code reader; loaded points it at the new scenario before the restart.
    decoder->codeReader().loaded(reader);
    ASSERT_TRUE(d.start(0));
    runPasses();
    EXPECT_EQ(log, "T:a ");
    EXPECT_EQ(stops.reasons, (std::vector<int32_t> { 1, 1 }));
}

TEST_F(DecoderTest, TextWithoutADefaultExecutorIsDropped)
{
    c.text(u"dropped").command(100).end();
    // Without the text executor, code -1 has no owner.
    load(false);
    decoder->start(0);
    runPasses();
    EXPECT_EQ(log, "C100 ");
}

TEST_F(DecoderTest, BlockingCommandKeepsTheDecoderUntilFinished)
{
    c.command(101, { Op::intValue(0, 1) }).text(u"after").end();
    Decoder& d = load();
    d.start(0);
    runPasses();
    EXPECT_EQ(log, "C101:1 ");
    EXPECT_EQ(d.state(), Decoder::Executing);
    EXPECT_EQ(d.currentCommandCode(), 101);
    // The blocking command began at byte 0.
    EXPECT_EQ(d.currentCommandPosition(), 0);
    // A waiting decoder is not scheduled, so passes would do nothing until the command finishes.
    EXPECT_FALSE(d.isScheduled());
    EXPECT_EQ(d.waitCount(), 1u);
    // finish() reports to the decoder at once, so the state changes without a pass.
    blocking.finish();
    EXPECT_EQ(d.state(), Decoder::Running);
    EXPECT_EQ(d.currentCommandCode(), Decoder::kNoCommand);
    runPasses();
    EXPECT_EQ(log, "C101:1 T:after ");
    // Only the command that stayed pending was a wait.
    EXPECT_EQ(d.waitCount(), 1u);
}

TEST_F(DecoderTest, ContinuousModeDecodesUntilTheTimeSliceIsUsed)
{
    // Command 7: continuous on, slice 50 ms. Each command 102 takes 20 ms of the fake clock.
    c.command(7, { Op::boolValue(0, true), Op::intValue(1, 50) });
    for (int i = 0; i < 5; ++i)
        c.command(102);
    c.command(101).command(102).end();
    Decoder& d = load();
    immediate.advanceMs = 20;
    d.start(0);
    // In the first pass command 7 runs, then 102s start at 0, 20 and 40 ms; after the third, 60 ms
    // have passed, over the 50 ms slice.
    pass();
    EXPECT_TRUE(d.isContinuous());
    EXPECT_EQ(d.timeSlice(), 50);
    EXPECT_EQ(log, "C102 C102 C102 "); // 0, 20, 40 ms started; at 60 the slice is used up
    // The next pass has a new slice: the two remaining 102s take 40 ms, then 101 blocks and the
    // run ends there.
    pass();
    EXPECT_EQ(log, "C102 C102 C102 C102 C102 C101 "); // a blocking command ends the run
    EXPECT_EQ(d.state(), Decoder::Executing);
}

TEST_F(DecoderTest, PauseStopsAndResumesDecoding)
{
    c.text(u"a").command(101).text(u"b").end();
    Decoder& d = load();
    d.start(0);
    // Two pauses need two resumes; after the first resume the decoder is still Paused.
    pauses.pause();
    pauses.pause();
    deliver();
    EXPECT_EQ(d.state(), Decoder::Paused);
    // While paused, passes decode nothing.
    runPasses();
    EXPECT_EQ(log, "");
    pauses.resume();
    deliver();
    EXPECT_EQ(d.state(), Decoder::Paused);
    pauses.resume();
    deliver();
    EXPECT_EQ(d.state(), Decoder::Running);
    runPasses();
    EXPECT_EQ(log, "T:a C101 ");

    // Pausing during a blocking command gives PausedExecuting and calls the executor's pause,
    // logged as "pause".
    pauses.pause();
    deliver();
    EXPECT_EQ(d.state(), Decoder::PausedExecuting);
    blocking.finish(); // the command completes while paused
    // A command that ends while paused leaves plain Paused. No command is pending at the resume,
    // so no executor resume is logged.
    EXPECT_EQ(d.state(), Decoder::Paused);
    pauses.resume();
    deliver();
    runPasses();
    EXPECT_EQ(log, "T:a C101 pause T:b ");
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 1 });
}

TEST_F(DecoderTest, RegistrationGrowsTheTableAndLaterExecutorsReplaceEarlierOnes)
{
    Decoder& d = load();
    // The table starts at 1024 entries, and registering code 2000 grows it to 2010.
    EXPECT_EQ(d.executorTableSize(), 1024u);
    RecordingExecutor far { log, { 2000, 100 } };
    d.registerExecutor(&far);
    EXPECT_EQ(d.executorTableSize(), 2010u);
    EXPECT_EQ(d.executorFor(2000), &far);
    // far lists 100 after 2000 and, being registered last, takes it over from immediate.
    EXPECT_EQ(d.executorFor(100), &far);
    EXPECT_EQ(d.executorFor(102), &immediate);
    // Code -1 (text) has its own slot; -2 and 5000 have none.
    EXPECT_EQ(d.executorFor(-1), &text);
    EXPECT_EQ(d.executorFor(-2), nullptr);
    EXPECT_EQ(d.executorFor(5000), nullptr);
}

TEST_F(DecoderTest, JumpsCallsAndReturns)
{
    auto sub = c.newLabel(), skipped = c.newLabel(), next = c.newLabel();
    // Command 2 jumps only when it has a target and its bool operand, if given, is true. So "a"
    // and "b" follow, and the third command 2 jumps to next.
    c.command(2, { Op::boolValue(0, true) }).text(u"a");                                   // no target: stays
    c.command(2, { Op::boolValue(0, false), Op::codeAddress(1, skipped) }).text(u"b");     // false: stays
    c.command(2, { Op::codeAddress(1, next) });                                            // jumps
    c.bind(skipped).text(u"skipped");
    // Command 3 calls sub, which shows "sub", and sub's command 4 returns to "back" right after
    // the call.
    c.bind(next).command(3, { Op::codeAddress(1, sub), Op::intValue(7, 0) }).text(u"back");
    c.command(4, { Op::boolValue(0, false) }).text(u"kept");                               // false: no return
    // With the stack empty, command 4 stops the decoder with reason 0, so "never" stays unread.
    c.command(4);                                                                          // empty stack
    c.text(u"never");
    c.bind(sub).text(u"sub").command(4);
    Decoder& d = load();
    d.start(0);
    runPasses();
    EXPECT_EQ(log, "T:a T:b T:sub T:back T:kept ");
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 0 });
    EXPECT_EQ(d.state(), Decoder::Stopped);
}

TEST_F(DecoderTest, ReturnAddressCommandsAndTheDecoderOption)
{
    // Commands 5 and 6 work on the return stack, which ends as 11, 12. Command 7 with only a slice
    // operand sets the slice and leaves continuous mode off.
    c.command(5, { Op::codeAddress(0, 11u), Op::intValue(1, 0), Op::codeAddress(0, 12u), Op::codeAddress(0, 13u) });
    c.command(6);
    c.command(7, { Op::intValue(1, 50) });
    // Command 1 stops the run with reason 1 before "never".
    c.command(1).text(u"never");
    Decoder& d = load();
    d.start(0);
    runPasses();
    EXPECT_EQ(d.codeReader().returnStack(), (std::vector<int32_t> { 11, 12 }));
    EXPECT_FALSE(d.isContinuous());
    EXPECT_EQ(d.timeSlice(), 50);
    EXPECT_EQ(log, "");
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 1 });
}

TEST_F(DecoderTest, OperandCutOffByTheEndStopsTheScenario)
{
    // Command 7 begins with tag 1 and only one byte of its length before the code ends.
    c.text(u"a").beginCommand(7).raw({ 0x01, 0x09 });
    Decoder& d = load();
    d.start(0);
    runPasses();
    EXPECT_EQ(log, "T:a ");
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 1 });
    EXPECT_EQ(d.state(), Decoder::Stopped);
    // The cut is reported once; "a" had already run.
    EXPECT_EQ(CapturedLog::instance().lines.size(), 1u);
}

// Whatever a command's work throws, wherever it throws it (the command itself, the end of its
// wait, a pause, a skip), the command fails alone: one report naming the command's place, the
// executor aborted, and the decoder stopped as after a failed command, never left executing.
TEST_F(DecoderTest, ACommandWhoseWorkThrowsFailsAndStopsTheDecoder)
{
    c.text(u"a").command(103).text(u"never").end();
    Decoder& d = load();
    FaultyExecutor faulty;
    d.registerExecutor(&faulty);
    const std::pair<std::exception_ptr, std::string> errors[] = {
        { std::make_exception_ptr(std::bad_alloc()), std::bad_alloc().what() },
        { std::make_exception_ptr(ruvo::io::IOFormatException("Damaged rule picture.")), "Damaged rule picture." },
        { std::make_exception_ptr(std::logic_error("no such layer kind")), "no such layer kind" },
    };
    for (const char* where : { "execute", "wait", "pause", "finishNow" }) {
        for (const auto& [error, what] : errors) {
            SCOPED_TRACE(std::string(where) + " throws " + what);
            log.clear();
            stops.reasons.clear();
            CapturedLog::instance().clear();
            faulty.where = where;
            faulty.error = error;
            faulty.aborts = 0;
            ASSERT_TRUE(d.start(0));
            runPasses();
            // After the first passes, each place needs its own trigger: the wait ended by hand, a
            // pause and resume, or a skip feed.
            if (faulty.where == "wait") {
                ASSERT_EQ(d.state(), Decoder::Executing);
                faulty.waitEnds();
            } else if (faulty.where == "pause") {
                pauses.pause();
                deliver();
                pauses.resume();
                deliver();
            } else if (faulty.where == "finishNow") {
                d.skipFeed();
            }
            runPasses();
            EXPECT_EQ(log, "T:a ");
            // The code did not run out; the stop comes from the failure.
            EXPECT_FALSE(d.codeRanOut());
            expectCommandFailed(faulty, what);
        }
    }

    // An error reported already goes to the log only; the decoder stops all the same.
    CapturedLog::instance().clear();
    faulty.where = "execute";
    // HandledException marks an error already shown, so no report is written.
    faulty.error = std::make_exception_ptr(ruvo::core::HandledException("shown before"));
    ASSERT_TRUE(d.start(0));
    runPasses();
    EXPECT_EQ(d.state(), Decoder::Stopped);
    EXPECT_TRUE(CapturedLog::instance().lines.empty());
}

// The abort of a reset and the restore of a load are the command's work too: an error there
// (other than a damaged saved state, which fails the load) fails the command as above, and the
// failed abort is not tried again.
TEST_F(DecoderTest, AResetOrALoadWhoseCommandWorkThrowsFailsTheCommand)
{
    c.text(u"a").command(103).text(u"never").end();
    Decoder& d = load();
    FaultyExecutor faulty;
    d.registerExecutor(&faulty);
    ASSERT_TRUE(d.start(0));
    runPasses();
    ASSERT_EQ(d.currentCommandCode(), 103);
    ruvo::io::ByteArrayOutputStream saved;
    // Saved while 103 waits, for the load cases below; reset and stop(9) then end that run.
    d.save(saved);
    d.reset();
    d.stop(9);
    const std::pair<std::exception_ptr, std::string> errors[] = {
        { std::make_exception_ptr(std::bad_alloc()), std::bad_alloc().what() },
        { std::make_exception_ptr(std::logic_error("no such layer kind")), "no such layer kind" },
    };
    for (const char* where : { "abort", "restore" }) {
        for (const auto& [error, what] : errors) {
            SCOPED_TRACE(std::string(where) + " throws " + what);
            faulty.where = "";
            ASSERT_TRUE(d.start(0));
            runPasses();
            ASSERT_EQ(d.state(), Decoder::Executing);
            // For a restore, the decoder is first brought back to a just-started, cancelled state,
            // as a game load does; the abort case is reached through reset alone.
            const bool load = std::string(where) == "restore";
            if (load) {
                // As a load of the game begins: the reset, and the decoder running at its start.
                d.reset();
                d.stop(9);
                ASSERT_TRUE(d.start(0));
                d.cancel();
            }
            stops.reasons.clear();
            CapturedLog::instance().clear();
            faulty.where = where;
            faulty.error = error;
            faulty.aborts = 0;
            if (load) {
                ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
                ASSERT_TRUE(d.load(in));
                EXPECT_TRUE(d.postLoad()); // the load went well; the command failed
            } else {
                // reset aborts the pending 103, and the abort throws.
                d.reset();
            }
            expectCommandFailed(faulty, what);
        }
    }

    // A damaged saved state fails the load, not the game.
    faulty.where = "restore";
    faulty.error = std::make_exception_ptr(ruvo::io::IOFormatException("Damaged wait."));
    stops.reasons.clear();
    CapturedLog::instance().clear();
    ASSERT_TRUE(d.start(0));
    d.cancel();
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
    ASSERT_TRUE(d.load(in));
    // The damaged state makes postLoad return false, leaving the decoder Running with no stop and
    // no report.
    EXPECT_FALSE(d.postLoad());
    EXPECT_EQ(d.state(), Decoder::Running);
    EXPECT_TRUE(stops.reasons.empty());
    EXPECT_TRUE(CapturedLog::instance().lines.empty());
}

// What the failure of a command cannot do itself (the executor's abort, a listener told of the
// stop) reaches the log, and the decoder stops all the same.
TEST_F(DecoderTest, WhatAFailedCommandCannotEndReachesTheLog)
{
    c.command(103).end();
    Decoder& d = load();
    FaultyExecutor faulty;
    d.registerExecutor(&faulty);
    struct ThrowingListener final : DecoderListener {
        // The listener throws, so telling listeners of the stop fails after the command has
        // failed.
        void stopped(Decoder&, int32_t) override { throw std::logic_error("listener gone wrong"); }
    } throwing;
    d.addListener(&throwing);
    faulty.where = "execute";
    // abortToo makes the abort throw the same error, which gives the second log line.
    faulty.abortToo = true;
    faulty.error = std::make_exception_ptr(std::logic_error("no such layer kind"));
    // Lowered to the warning level for the run and raised again afterwards, so the lines after the
    // report are captured.
    ruvo::core::setLogOutputLevel(u"ScenarioRuntimeTestLog", ruvo::core::LogLevelWarning);
    ASSERT_TRUE(d.start(0));
    runPasses();
    ruvo::core::setLogOutputLevel(u"ScenarioRuntimeTestLog", ruvo::core::LogLevelError);
    EXPECT_EQ(d.state(), Decoder::Stopped);
    EXPECT_EQ(faulty.aborts, 1);
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 0 });
    std::vector<std::string> lines = CapturedLog::instance().narrowLines();
    // The report comes first, then the failed abort, then the failing listener.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("Failed to run a command of this scenario program.\n[")) << lines[0];
    EXPECT_EQ(lines[1], "A failed command could not be ended: no such layer kind");
    EXPECT_EQ(lines[2], "An error came while the scenario stopped: listener gone wrong");
}

TEST_F(DecoderTest, SkipFeedRunsThroughTextAndImmediateCommands)
{
    c.text(u"a").command(100).text(u"b").command(101).text(u"c").end();
    Decoder& d = load();
    // Text blocks here, so the first pass leaves "a" pending.
    text.blocking = true;
    d.start(0);
    pass();
    EXPECT_TRUE(d.isExecutingText());
    // skipFeed asks the pending text to finish, then keeps going through immediate commands and
    // text until 101 blocks.
    d.skipFeed();
    EXPECT_EQ(log, "T:a skip C100 T:b skip C101 ");
    EXPECT_EQ(d.currentCommandCode(), 101);
    blocking.skippable = false;
    // 101 is not skippable: finishNow is called and logged, but 101 stays pending.
    d.skipFeed();
    EXPECT_EQ(log, "T:a skip C100 T:b skip C101 skip ");
    EXPECT_EQ(d.state(), Decoder::Executing);
}

TEST_F(DecoderTest, SavedCommandIsRestartedAfterLoad)
{
    c.text(u"a").text(u"").command(100).text(u"b").end();
    Decoder& d = load();
    text.blocking = true;
    text.stateToSave = "state";
    // Non-default values, so the load can be seen restoring them.
    d.setContinuous(true);
    d.setTimeSlice(70);
    d.start(0);
    pass();
    ASSERT_EQ(d.currentCommandCode(), -1);
    ruvo::io::ByteArrayOutputStream saved;
    d.save(saved);
    // flag, slice, "CoRd" block, then code -1, the start position, and the executor's bytes.
    ASSERT_GT(saved.length(), 5u + 4u);
    // One flag byte and the four-byte slice come first, so the code reader block starts at byte 5.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()) + 5, 4), "CoRd");

    // reset aborts the pending text and brings back the defaults: continuous off, slice 200,
    // position 0.
    EXPECT_TRUE(d.reset());
    EXPECT_EQ(log, "T:a abort ");
    EXPECT_FALSE(d.isContinuous());
    EXPECT_EQ(d.timeSlice(), 200);
    EXPECT_EQ(d.codeReader().position(), 0);
    // Stopped, started again and cancelled, the state in which a game load begins.
    d.stop(9);
    ASSERT_TRUE(d.start(0));
    d.cancel();

    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
    ASSERT_TRUE(d.load(in));
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_TRUE(d.isContinuous());
    EXPECT_EQ(d.timeSlice(), 70);
    EXPECT_EQ(d.codeReader().position(), 1); // after the text the executor had read
    const uint64_t waits = d.waitCount();
    // postLoad restarts the saved command through its executor's restoreState, with code -1 and
    // not paused.
    ASSERT_TRUE(d.postLoad());
    EXPECT_EQ(text.restored, "state@-1");
    EXPECT_EQ(d.state(), Decoder::Executing);
    EXPECT_EQ(d.waitCount(), waits + 1); // the command the load brought back waits again
    EXPECT_EQ(d.currentCommandCode(), -1);
    EXPECT_EQ(d.currentCommandPosition(), 0);
    EXPECT_TRUE(d.postLoad()); // nothing pending any more

    text.blocking = false;
    // Non-blocking again, so "b" finishes at once after the restored text ends.
    text.finish();
    runPasses();
    EXPECT_EQ(log, "T:a abort C100 T:b ");

    // A save with no command running ends with -2 after the code reader block.
    ruvo::io::ByteArrayOutputStream idle;
    d.save(idle);
    int32_t last = 0;
    // memcpy reads the last four bytes in host byte order.
    std::memcpy(&last, idle.data() + idle.length() - 4, 4);
    EXPECT_EQ(last, Decoder::kNoCommand);
    ruvo::io::MemoryInputStream idleIn(idle.data(), idle.data() + idle.length());
    // An idle save brings no command back, so postLoad has nothing to restore.
    EXPECT_TRUE(d.load(idleIn));
    EXPECT_TRUE(d.postLoad());
}

TEST_F(DecoderTest, LoadingACommandWhoseExecutorIsGoneFails)
{
    c.command(101).end();
    Decoder& d = load();
    blocking.stateToSave = "x";
    d.start(0);
    pass();
    ruvo::io::ByteArrayOutputStream saved;
    d.save(saved);

    // other has no executors registered, so the saved 101 finds no owner; load succeeds but
    // postLoad fails.
    Decoder other(nullptr, &natives, reader);
    other.start(0);
    other.cancel();
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
    ASSERT_TRUE(other.load(in));
    EXPECT_FALSE(other.postLoad());

    // A cut-off block is a format error.
    ruvo::io::MemoryInputStream cut(saved.data(), saved.data() + saved.length() - 1);
    EXPECT_THROW(other.load(cut), ruvo::io::IOFormatException);
    // A huge state size is found short, not allocated.
    ruvo::io::ByteArrayOutputStream huge;
    huge.write(saved.data(), saved.length() - 9); // up to the state size
    ruvo::io::writeUInt32(huge, 0xFFFFFFF0u);
    // Only one byte follows where 0xFFFFFFF0 bytes are claimed.
    huge.writeByte('x');
    ruvo::io::MemoryInputStream hugeIn(huge.data(), huge.data() + huge.length());
    EXPECT_THROW(other.load(hugeIn), ruvo::io::IOFormatException);
}

TEST_F(DecoderTest, PositionsSavedMidRunFollowTheCodeIntoARebuiltScenario)
{
    // Writes an optional prefix, then the labelled section "scene" with its opening text, a
    // blocking 101 and the text after it.
    auto write = [](ScenarioBuilder& b, const std::u16string& prefix) {
        Op c(b.code());
        auto start = c.newLabel();
        c.text(prefix).bind(start).text(u"opening line of the scene").command(101, { Op::intValue(0, 4) });
        c.text(u"after the wait").end();
        b.section("scene", start);
    };
    write(builder, u"");
    Decoder& d = load();
    d.start(0);
    runPasses();
    ASSERT_EQ(d.currentCommandCode(), 101);
    blocking.stateToSave = "w";
    ruvo::io::ByteArrayOutputStream saved;
    // Saved while 101 waits after the opening text.
    d.save(saved);

    ScenarioBuilder rebuilt;
    write(rebuilt, u"a new first line");
    readScenario(reader, rebuilt);
    // The decoder's reader is pointed at the rebuilt code before reset, stop and the load-start
    // steps.
    d.codeReader().loaded(reader);
    d.reset();
    d.stop(9);
    d.start(0);
    d.cancel();
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
    ASSERT_TRUE(d.load(in));
    ASSERT_TRUE(d.postLoad());
    EXPECT_EQ(blocking.restored, "w@101");
    // The prefix "a new first line" is 16 bytes and the opening text 25 in code page 932, so 101
    // now begins at 41.
    EXPECT_EQ(d.currentCommandPosition(), 16 + 25);
    blocking.finish();
    log.clear();
    runPasses();
    EXPECT_EQ(log, "T:after the wait ");
}

TEST_F(DecoderTest, TableDrivenExecutorsSkipFlaggedBlocksAndUnknownCodes)
{
    c.command(200, { Op::intValue(0, 1) });
    // The position after 200 and its skipped block, which 200 reports.
    const uint32_t after200 = c.position();
    c.command(201, { Op::intValue(0, 2), Op::intValue(1, 3) }).command(202);
    const uint32_t block = c.position();
    c.operand(Op::intValue(0, 1)).endOperands();
    const uint32_t text = c.position();
    c.text(u"x").end();
    Decoder& d = load();
    TableExecutor table;
    EXPECT_EQ(table.commandCode(0), 200);
    EXPECT_EQ(table.commandCode(2), 202);
    EXPECT_EQ(table.commandCode(3), 0);
    EXPECT_EQ(table.commandCode(9), 0);
    d.registerExecutor(&table);
    d.start(0);
    runPasses();
    EXPECT_EQ(table.seen, "200@" + std::to_string(after200) + " 201:2:3 202 ");
    EXPECT_EQ(d.state(), Decoder::Executing);
    ruvo::io::ByteArrayOutputStream out;
    EXPECT_THROW(d.save(out), ruvo::io::IOException); // table-driven commands cannot be saved pending
    table.finishCommand();
    EXPECT_EQ(d.state(), Decoder::Running);

    // A code the table lacks: the block is skipped and the command finishes.
    d.cancel();
    // cancel leaves the reader after 202's block, at the lone operand block written for this
    // check.
    EXPECT_EQ(d.codeReader().position(), int32_t(block));
    // The decoder's own executor lacks code 99, so it skips that block and finishes, leaving the
    // reader on the text.
    own.execute(99, &d.codeReader(), &d);
    EXPECT_EQ(d.state(), Decoder::Running);
    EXPECT_EQ(d.codeReader().position(), int32_t(text));
    // Driven by run() directly instead of passes; the loop ends when the end command stops the
    // decoder.
    while (d.state() == Decoder::Running)
        d.run();
    EXPECT_EQ(log, "T:x ");
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 1 });
}
