/*
 * Unit tests of UserCmd, UserCmdManager, UserCmdDisabler, the DisabledUserCmdContainer of
 * UserCmdCmdExecutor and UserCmdEnabled, built without a scenario. RecordingCmd counts runs and
 * keeps its last argument, and RecordingObserver logs each state notice as running or idle plus on
 * or off, and each finish result it hears as a sender. Two helpers turn saved output into bytes
 * and build name records by hand, with a count that need not match the names. The tests cover
 * lookup by name, disable counts and their notices, the running state and finishing, runs that
 * throw, the disabler's single count, script disables, groups, and loading records with their
 * limits.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "input/usercmd/UserCmd.h"
#include "input/usercmd/UserCmdCmdExecutor.h"
#include "input/usercmd/UserCmdEnabled.h"
#include "input/usercmd/UserCmdManager.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace tyr;

namespace {

// A command that records its runs; with finishAtOnce false it stays running until finish.
class RecordingCmd final : public UserCmd {
public:
    explicit RecordingCmd(std::u16string name, bool finishAtOnce = true)
        : UserCmd(std::move(name))
        , m_finishAtOnce(finishAtOnce)
    {
    }
    void setArgument(const boost::any* argument) override
    {
        const auto* text = argument ? boost::any_cast<std::u16string>(argument) : nullptr;
        lastArgument = text ? *text : u"<none>";
    }
    // With m_finishAtOnce false the command stays running until the test calls finish.
    void execute() override
    {
        ++runs;
        if (m_finishAtOnce)
            finish(true);
    }
    int runs { 0 };
    std::u16string lastArgument;

private:
    bool m_finishAtOnce;
};

// Is also a sender, so a start can pass it in and it hears that run's result.
struct RecordingObserver final : UserCmdStateObserver, UserCmdSender {
    void onUserCmdStateChanged(UserCmd& command) override
    {
        events.push_back(std::string(command.isRunning() ? "running" : "idle") + (command.isEnabled() ? "+on" : "+off"));
    }
    void onUserCmdFinished(UserCmd&, bool result) override { events.push_back(result ? "finished:ok" : "finished:fail"); }
    std::vector<std::string> events;
};

std::vector<uint8_t> bytesOf(const ruvo::io::ByteArrayOutputStream& out)
{
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

std::vector<uint8_t> saved(UserCmdCmdExecutor::DisabledUserCmdContainer& container)
{
    ruvo::io::ByteArrayOutputStream out;
    container.save(out);
    return bytesOf(out);
}

// The count is written apart from the names, so a record can claim more names than it holds.
std::vector<uint8_t> nameRecord(const std::vector<std::u16string>& names, uint32_t count)
{
    ruvo::io::ByteArrayOutputStream out;
    ruvo::io::writeUInt32(out, count);
    for (const auto& name : names)
        ruvo::io::writeWString(out, name);
    return bytesOf(out);
}

}

// The same object added twice and a null pointer are skipped, but a second object with the same
// name is kept. Lookup is case-sensitive and returns the first one added.
TEST(UserCmdManager, FindsTheFirstOfOneNameAndIgnoresTheSameObjectTwice)
{
    UserCmdManager manager;
    auto first = std::make_shared<RecordingCmd>(u"Save");
    auto second = std::make_shared<RecordingCmd>(u"Save");
    manager.add(first);
    manager.add(first);
    manager.add(second);
    manager.add(nullptr);
    EXPECT_EQ(manager.commands().size(), 2u);
    EXPECT_EQ(manager.find(u"Save"), first);
    EXPECT_EQ(manager.find(u"save"), nullptr);
    EXPECT_FALSE(manager.execute(u"Load"));
    EXPECT_TRUE(manager.execute(u"Save"));
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(second->runs, 0);
}

TEST(UserCmd, DisableCountsAndObserversHearOnlyTheEdges)
{
    UserCmdManager manager;
    auto command = std::make_shared<RecordingCmd>(u"Exit");
    manager.add(command);
    RecordingObserver observer;
    command->addStateObserver(&observer);

    // Two disables need two enables: execute is refused until the count is back at 0.
    command->disable();
    command->disable();
    EXPECT_FALSE(manager.execute(u"Exit"));
    command->enable();
    EXPECT_FALSE(manager.execute(u"Exit"));
    command->enable();
    EXPECT_TRUE(manager.execute(u"Exit"));
    EXPECT_EQ(command->runs, 1);
    // 0 -> 1, 1 -> 0, then the run that finished inside execute: one notice.
    EXPECT_EQ(observer.events, (std::vector<std::string> { "idle+off", "idle+on", "idle+on" }));

    // After the observer is removed, the disable that follows adds no notice.
    command->removeStateObserver(&observer);
    command->disable();
    EXPECT_EQ(observer.events.size(), 3u);
}

TEST(UserCmd, RunningCommandCannotStartAgainAndFinishesOnce)
{
    UserCmdManager manager;
    auto config = std::make_shared<RecordingCmd>(u"Config", false);
    manager.add(config);
    RecordingObserver observer;
    config->addStateObserver(&observer);

    boost::any path = std::u16string(u"a.sdt");
    // The argument reaches setArgument before the run; with m_finishAtOnce false the command stays
    // running.
    EXPECT_TRUE(manager.execute(u"Config", &path));
    EXPECT_EQ(config->lastArgument, u"a.sdt");
    EXPECT_TRUE(config->isRunning());
    // A second start while running is refused and does not run again.
    EXPECT_FALSE(manager.execute(u"Config"));
    EXPECT_EQ(config->runs, 1);

    // Disabled while running: the run still finishes normally, then the command stays disabled.
    config->disable();
    config->finish(true);
    // The second finish changes nothing: no further notice follows.
    config->finish(true);
    EXPECT_FALSE(manager.execute(u"Config"));
    EXPECT_EQ(observer.events, (std::vector<std::string> { "running+on", "running+off", "idle+off" }));

    // A start by a sender (the main menu) hears the result; the manager's next start clears it.
    config->enable();
    observer.events.clear();
    EXPECT_TRUE(config->start(nullptr, &observer));
    EXPECT_EQ(config->lastArgument, u"<none>");
    config->finish(false);
    // A start through the manager carries no sender, so this run's finish adds only a state
    // notice.
    EXPECT_TRUE(manager.execute(u"Config"));
    config->finish(true);
    EXPECT_EQ(observer.events, (std::vector<std::string> { "running+on", "finished:fail", "idle+on", "running+on", "idle+on" }));
}

// A run whose action throws has ended, failed: its sender and observers hear it, and the command
// can start again.
TEST(UserCmd, ARunThatThrowsFinishesFailedAndTheCommandCanStartAgain)
{
    struct ThrowingCmd final : UserCmd {
        ThrowingCmd() : UserCmd(u"Throws") {}
        void execute() override
        {
            if (++runs == 1)
                throw std::bad_alloc();
            finish(true);
        }
        int runs { 0 };
    } command;
    RecordingObserver observer;
    command.addStateObserver(&observer);
    // The throw still leaves the command idle, with the sender told of a failed finish, before it
    // reaches the caller.
    EXPECT_THROW(command.start(nullptr, &observer), std::bad_alloc);
    EXPECT_FALSE(command.isRunning());
    EXPECT_EQ(observer.events, (std::vector<std::string> { "finished:fail", "idle+on" }));
    EXPECT_TRUE(command.start(nullptr, &observer));
    EXPECT_EQ(command.runs, 2);
}

TEST(UserCmdDisabler, HoldsOneCountAndGivesItBack)
{
    RecordingCmd a(u"A"), b(u"B");
    {
        // One disabler holds one count: setting a twice still gives a count of 1.
        UserCmdDisabler disabler;
        disabler.set(&a);
        disabler.set(&a);
        EXPECT_EQ(a.getDisableCount(), 1);
        // Moves the count from a to b.
        disabler.release(&b, false);
        EXPECT_EQ(a.getDisableCount(), 0);
        EXPECT_EQ(b.getDisableCount(), 1);
        // Gives b's count back and leaves the disabler holding nothing.
        disabler.release(&a, true);
        EXPECT_EQ(b.getDisableCount(), 0);
        EXPECT_EQ(disabler.get(), nullptr);
        // The count taken here is given back when the disabler leaves the scope.
        disabler.set(&a);
    }
    EXPECT_EQ(a.getDisableCount(), 0);
}

TEST(DisabledUserCmdContainer, ScriptDisableCountsOnceAndKeepsUnknownNames)
{
    auto manager = std::make_shared<UserCmdManager>();
    auto skip = std::make_shared<RecordingCmd>(u"SkipCommand");
    manager->add(skip);
    UserCmdCmdExecutor::DisabledUserCmdContainer container(manager);

    // setEnabled returns true only when the script state changes, and the command's count goes up
    // once however often it is disabled.
    EXPECT_TRUE(container.setEnabled(u"SkipCommand", false));
    EXPECT_FALSE(container.setEnabled(u"SkipCommand", false));
    EXPECT_EQ(skip->getDisableCount(), 1);
    // Names with no command are kept; an empty name and enabling a name that was never disabled
    // return false.
    EXPECT_TRUE(container.setEnabled(u"NoSuchCommand", false));
    EXPECT_FALSE(container.setEnabled(u"", false));
    EXPECT_FALSE(container.setEnabled(u"Other", true));

    // Ascending order of UTF-16 units; the unknown name is saved too.
    EXPECT_EQ(saved(container), nameRecord({ u"NoSuchCommand", u"SkipCommand" }, 2));

    // Lifting the script disable gives the command its count back; lifting the unknown name
    // empties the container.
    EXPECT_TRUE(container.setEnabled(u"SkipCommand", true));
    EXPECT_EQ(skip->getDisableCount(), 0);
    EXPECT_TRUE(container.setEnabled(u"NoSuchCommand", true));
    EXPECT_EQ(container.size(), 0u);
}

TEST(DisabledUserCmdContainer, ScriptAndGroupMustBothLift)
{
    auto manager = std::make_shared<UserCmdManager>();
    auto save = std::make_shared<RecordingCmd>(u"QuickSave");
    manager->add(save);
    UserCmdCmdExecutor::DisabledUserCmdContainer container(manager);
    UserCmdEnabled group;
    // Both the group and the script hold a count, so the command runs only once both are lifted.
    group.addUserCmd(save); // the group starts off: disabled at once
    EXPECT_FALSE(save->isEnabled());
    container.setEnabled(u"QuickSave", false);
    group.setEnabled(true);
    EXPECT_FALSE(manager->execute(u"QuickSave"));
    container.reset();
    EXPECT_TRUE(manager->execute(u"QuickSave"));
    // Resetting the group turns it off again and disables the command.
    group.reset();
    EXPECT_FALSE(save->isEnabled());
}

TEST(DisabledUserCmdContainer, LoadRoundTripAndItsLimits)
{
    auto manager = std::make_shared<UserCmdManager>();
    auto skip = std::make_shared<RecordingCmd>(u"SkipFeed");
    manager->add(skip);

    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        // A refused record makes load return false, while a record that ends too early or holds a
        // name that is too long throws.
        int outcome; // 1 loaded, 0 refused, -1 throws
    };
    const Case cases[] = {
        { "round trip", nameRecord({ u"Gone", u"SkipFeed" }, 2), 1 },
        { "10001 names", nameRecord({}, 10001), 0 },
        { "256 units", nameRecord({ std::u16string(256, u'a') }, 1), 1 },
        { "257 units", nameRecord({ std::u16string(257, u'a') }, 1), -1 },
        { "a name twice", nameRecord({ u"SkipFeed", u"SkipFeed" }, 2), 0 },
        { "an empty name", nameRecord({ u"" }, 1), 0 },
        { "short", nameRecord({ u"SkipFeed" }, 2), -1 },
        { "no count", {}, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserCmdCmdExecutor::DisabledUserCmdContainer container(manager);
        ruvo::io::MemoryInputStream in(c.record.data(), c.record.data() + c.record.size());
        if (c.outcome < 0) {
            EXPECT_THROW(container.load(in), ruvo::io::IOFormatException);
        } else {
            EXPECT_EQ(container.load(in), c.outcome == 1);
            if (c.outcome == 1 && std::string(c.what) == "round trip") {
                EXPECT_EQ(saved(container), c.record);
                EXPECT_EQ(skip->getDisableCount(), 1);
            }
        }
        // Each case's reset must give back every count it took, leaving SkipFeed at 0.
        container.reset();
        EXPECT_EQ(skip->getDisableCount(), 0);
    }
}

TEST(UserCmdEnabled, RecordRoundTripAndBadRecords)
{
    auto save = std::make_shared<RecordingCmd>(u"Save");
    UserCmdEnabled group;
    group.addUserCmd(save);
    {
        // The command made in this block is gone by the time the group is saved and enabled.
        auto gone = std::make_shared<RecordingCmd>(u"Gone");
        group.addUserCmd(gone);
    }
    group.setEnabled(true);
    EXPECT_TRUE(save->isEnabled());

    ruvo::io::ByteArrayOutputStream out;
    group.save(out);
    // The record is the four-byte tag followed by one byte for the enabled flag.
    EXPECT_EQ(bytesOf(out), (std::vector<uint8_t> { 'U', 'C', 'E', ' ', 1 }));

    UserCmdEnabled other;
    auto load = std::make_shared<RecordingCmd>(u"Load");
    other.addUserCmd(load);
    std::vector<uint8_t> bytes = bytesOf(out);
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    // Loading an enabled record turns the receiving group on, along with its own commands.
    EXPECT_TRUE(other.load(in));
    EXPECT_TRUE(other.isEnabled());
    EXPECT_TRUE(load->isEnabled());

    const std::vector<uint8_t> wrongTag { 'U', 'C', 'E', 'X', 1 };
    ruvo::io::MemoryInputStream wrong(wrongTag.data(), wrongTag.data() + wrongTag.size());
    // A wrong tag is refused with false, while a record that ends in the tag or before the flag
    // byte throws.
    EXPECT_FALSE(other.load(wrong));
    const std::vector<uint8_t> noByte { 'U', 'C', 'E', ' ' };
    ruvo::io::MemoryInputStream shortRecord(noByte.data(), noByte.data() + noByte.size());
    EXPECT_THROW(other.load(shortRecord), ruvo::io::IOFormatException);
    const std::vector<uint8_t> shortTag { 'U', 'C' };
    ruvo::io::MemoryInputStream shorterRecord(shortTag.data(), shortTag.data() + shortTag.size());
    EXPECT_THROW(other.load(shorterRecord), ruvo::io::IOFormatException);
}
