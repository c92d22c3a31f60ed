/*
 * Checks how the app turns process arguments into a scenario path, style sheet, reload flag and
 * kept arguments, how log-level requests reach named outputs, and which argument is the context
 * file. It also checks how the global app id is formed and how external payloads run user
 * commands. Arguments and log outputs are process-wide, so tests that set arguments clear them at
 * the end. readerWith feeds scenario options in by loading a built scenario into a fresh reader.
 */
#include "app/AppBase.h"
#include "app/AppExternalCommandReceiver.h"
#include "app/InstanceChannel.h"
#include "app/SystemContainer.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/LogOutput.h"
#include "core/MemoryInputStream.h"
#include "input/usercmd/UserCmd.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tyr;
using tyr::test::OptionNode;

namespace {

// The scenario holds only these options and a code section that ends at once; a failed read is
// reported, but the reader is still returned.
std::shared_ptr<VyrReader> readerWith(std::vector<OptionNode::Entry> options)
{
    test::ScenarioBuilder builder;
    for (auto& [key, value] : options)
        builder.option(key, value);
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    auto reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(reader->readStream(stream));
    return reader;
}

// Discards everything written, so an output can be registered under a name just to give it a level
// the test can read back.
class NullOutput final : public ruvo::core::LogOutput {
public:
    void write(const char16_t*, const char16_t*) override {}
};

}

TEST(CommandLine, OptionsBareFilesAndKeptArguments)
{
    struct Case {
        std::u16string initialScenario; // what string resource 1 gave
        std::vector<std::u16string> args;
        std::u16string scenario;
        std::u16string styleSheet;
        bool reload;
        std::vector<std::u16string> kept;
    };
    // With no preset path, a bare game.vyr5 becomes the scenario, but the resource's preset
    // survives a bare file and yields only to -s; a trailing -s clears it. -k swallows look.txt
    // and -r sets reload. The empty argument and -R vanish while save.sdt and GAME.VYR5 are kept.
    // The dot in dir.d does not count, and once .vyr5 is taken, a.vyr5 and b.vyr5 are dropped, not
    // kept.
    const Case cases[] = {
        { u"", { u"/bin/tyr5", u"game.vyr5" }, u"game.vyr5", u"", false, { u"/bin/tyr5" } },
        { u"/res/default.vyr5", { u"tyr5", u"game.vyr5" }, u"/res/default.vyr5", u"", false, { u"tyr5" } },
        { u"/res/default.vyr5", { u"tyr5", u"-s", u"game.vyr5" }, u"game.vyr5", u"", false, { u"tyr5" } },
        { u"/res/default.vyr5", { u"tyr5", u"-s" }, u"", u"", false, { u"tyr5" } },
        { u"", { u"tyr5", u"-k", u"look.txt", u"other.lsty", u"-r" }, u"", u"other.lsty", true, { u"tyr5" } },
        { u"", { u"tyr5", u"-S", u"x.vyr5", u"", u"-R", u"save.sdt", u"GAME.VYR5" }, u"x.vyr5", u"", false,
            { u"tyr5", u"save.sdt", u"GAME.VYR5" } },
        { u"", { u"tyr5", u"dir.d/file", u".vyr5", u"a.vyr5", u"b.vyr5" }, u".vyr5", u"", false, { u"tyr5", u"dir.d/file" } },
        { u"", { u"tyr5", u"--log-level", u"-s", u"y.vyr5" }, u"y.vyr5", u"", false, { u"tyr5" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        ruvo::core::setCommandLineArgs(c.args);
        EngineApp app(u"test");
        app.scenarioPath = c.initialScenario;
        app.parseCommandLine();
        EXPECT_EQ(app.scenarioPath, c.scenario);
        EXPECT_EQ(app.styleSheetPath, c.styleSheet);
        EXPECT_EQ(app.reloadRequested, c.reload);
        EXPECT_EQ(app.keptArguments, c.kept);
    }
    ruvo::core::setCommandLineArgs({});
}

TEST(CommandLine, LogLevelRequestsWaitForTheirOutput)
{
    std::vector<PendingLogLevel> pending;
    // ProbeA starts at 3, and each case sees the level the earlier requests left, since they apply
    // in order.
    ruvo::core::addLogOutput(u"ProbeA", 3, std::make_shared<NullOutput>());
    struct Case {
        std::u16string request;
        int probeLevel; // ProbeA's level after the request
        size_t pendingCount;
    };
    // A space and a plus before the digits are accepted and trailing text is ignored, so the
    // second row sets 2; 0, 7, -1 and a missing colon all leave 2. An unknown output is queued
    // only when its level parses: ProbeB and ProbeC queue, Probe with A:6 does not.
    const Case cases[] = {
        { u"ProbeA:5", 5, 0 },
        { u"ProbeA: +2trailing", 2, 0 },
        { u"ProbeA:0", 2, 0 },
        { u"ProbeA:7", 2, 0 },
        { u"ProbeA", 2, 0 },
        { u"ProbeA:-1", 2, 0 },
        { u"ProbeB:4", 2, 1 },
        { u"Probe:A:6", 2, 1 }, // split at the first colon: "Probe" with "A:6", no digits
        { u"ProbeC:6", 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request.begin(), c.request.end()));
        applyLogLevelRequest(c.request, pending);
        EXPECT_EQ(ruvo::core::getLogOutputLevel(u"ProbeA"), c.probeLevel);
        EXPECT_EQ(pending.size(), c.pendingCount);
    }
    ruvo::core::addLogOutput(u"ProbeB", 3, std::make_shared<NullOutput>());
    // Now that ProbeB exists, its queued level 4 applies and its entry leaves the queue; ProbeC
    // still has no output and stays.
    retryPendingLogLevels(pending);
    EXPECT_EQ(ruvo::core::getLogOutputLevel(u"ProbeB"), 4);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].outputName, u"ProbeC");
}

TEST(CommandLine, ContextFileArgumentHasTheScenariosExtension)
{
    // first.SDT is skipped although only the case differs, so without the option the match is
    // second.sdt; the option names the extension to look for, and an empty one yields no argument.
    ruvo::core::setCommandLineArgs({ u"tyr5", u"notes.txt", u"first.SDT", u"second.sdt", u"third.sav" });
    {
        EngineApp app(u"test");
        app.parseCommandLine();
        app.system()->reader = readerWith({});
        EXPECT_EQ(app.getContextFileArgument(), u"second.sdt");
        app.system()->reader = readerWith({ { "ContextFileDotExtension", OptionNode::string(u".sav") } });
        EXPECT_EQ(app.getContextFileArgument(), u"third.sav");
        app.system()->reader = readerWith({ { "ContextFileDotExtension", OptionNode::string(u"") } });
        EXPECT_EQ(app.getContextFileArgument(), u"");
    }
    ruvo::core::setCommandLineArgs({});
}

TEST(GlobalAppId, FromTheOptionOrTheRegistryNames)
{
    auto registry = [](std::u16string manufacturer, std::u16string application) {
        return OptionNode::map({ { "Manufacturer", OptionNode::string(manufacturer) }, { "Application", OptionNode::string(application) } });
    };
    const std::u16string longName(300, u'x');
    // Without GlobalAppId the id is Tyr5.GlobalAppId., the manufacturer, a dot and the
    // application. An explicit option wins and keeps all 300 characters, while a built id is cut
    // to 250 with its 23-character prefix intact. An empty application or option, or no reader,
    // gives an empty id.
    EXPECT_EQ(makeGlobalAppId(readerWith({ { "Registry", registry(u"Maker", u"Game") } }).get()), u"Tyr5.GlobalAppId.Maker.Game");
    EXPECT_EQ(makeGlobalAppId(readerWith({ { "GlobalAppId", OptionNode::string(longName) }, { "Registry", registry(u"M", u"G") } }).get()),
        longName);
    std::u16string cut = makeGlobalAppId(readerWith({ { "Registry", registry(u"Maker", longName) } }).get());
    EXPECT_EQ(cut.size(), 250u);
    EXPECT_EQ(cut.substr(0, 23), u"Tyr5.GlobalAppId.Maker.");
    EXPECT_EQ(makeGlobalAppId(readerWith({ { "Registry", registry(u"Maker", u"") } }).get()), u"");
    EXPECT_EQ(makeGlobalAppId(readerWith({ { "GlobalAppId", OptionNode::string(u"") } }).get()), u"");
    EXPECT_EQ(makeGlobalAppId(nullptr), u"");
}

namespace {

class ArgumentCmd final : public UserCmd {
public:
    using UserCmd::UserCmd;
    void setArgument(const boost::any* argument) override
    {
        const auto* text = argument ? boost::any_cast<std::u16string>(argument) : nullptr;
        runs.push_back(text ? *text : u"<none>");
    }
    void execute() override { finish(true); }
    std::vector<std::u16string> runs;
};

std::vector<uint8_t> utf16(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

}

TEST(ExternalRequests, PayloadsBecomeUserCommands)
{
    auto manager = std::make_shared<UserCmdManager>();
    auto reload = std::make_shared<ArgumentCmd>(u"ReloadVyr");
    auto quickLoad = std::make_shared<ArgumentCmd>(u"QuickLoad");
    manager->add(reload);
    manager->add(quickLoad);
    AppExternalCommandReceiver receiver(nullptr, manager);

    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        std::vector<std::u16string> reloads;
        std::vector<std::u16string> quickLoads;
    };
    std::vector<uint8_t> odd = makeExternalRequest(u"UserCmdExec", u"ReloadVyr");
    odd.push_back('x');
    // A name without a terminating NUL, an empty name, or one differing only in case runs nothing.
    // A payload led by a command name runs it with the next piece as argument and ignores the
    // rest; the length 23 keeps the embedded NULs.
    const Case cases[] = {
        { "no NUL", utf16(u"UserCmdExec"), {}, {} },
        { "empty name", makeExternalRequest(u"UserCmdExec", u""), {}, {} },
        { "odd byte", odd, { u"<none>" }, {} },
        { "extra pieces", utf16(std::u16string(u"QuickLoad\0/s/a.sdt\0more", 23)), {}, { u"/s/a.sdt" } },
        { "case differs", makeExternalRequest(u"userCmdExec", u"ReloadVyr"), {}, {} },
        { "activation without a window", makeExternalRequest(u"MainWindow", u"Active"), {}, {} },
        { "empty payload", {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reload->runs.clear();
        quickLoad->runs.clear();
        receiver.handleCopyData(c.payload.data(), c.payload.size());
        EXPECT_EQ(reload->runs, c.reloads);
        EXPECT_EQ(quickLoad->runs, c.quickLoads);
    }
}
