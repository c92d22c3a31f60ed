/*
 * Tests SourceFileOpener, which maps code positions of a scenario to source file lines through the
 * debug chunk. It picks either the current position or a caller's return address from the
 * decoder's code reader, and launches an editor with arguments built from a per-editor format. The
 * fixture builds a reader with a known debug layout and a decoder over it. It replaces the
 * opener's program locator and launcher with lambdas that only record what they get, so no process
 * starts except in the test that runs a real script. callers() must be called before each open to
 * set the code position and the return-address stack it reads.
 */
#include "app/context/SourceFileOpener.h"

#include "core/MemoryInputStream.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace tyr;
using tyr::test::OptionNode;

namespace {

// One recorded launch: the full argument list with the program first, and the working folder it
// was started in.
struct Launch {
    std::vector<std::string> arguments;
    std::string folder;
};

// A scenario whose code is 400 bytes long, with three source files: "main.qel" from offset 2,
// "System.qel" from offset 100 and "empty.qel" (no entries) from offset 300.
std::shared_ptr<VyrReader> makeReader(const std::string& sourceFolder, std::vector<OptionNode::Entry> options = {},
    const std::string& mainFile = "main.qel")
{
    test::ScenarioBuilder builder;
    for (auto& [key, value] : options)
        builder.option(key, value);
    builder.code().raw(std::vector<uint8_t>(399, 0)).end();
    test::VyrWriter writer = builder.writer();
    writer.debugChunk(sourceFolder, {
        { mainFile, 10, 2, { 0, 10, 20 }, { 0, 5, 9 } },
        { "System.qel", 100, 100, { 4, 30 }, { 1, 3 } },
        { "empty.qel", 1, 300, {}, {} },
    });
    std::vector<uint8_t> bytes = writer.bytes();
    auto reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    // A failed read is reported by the expectation, but the reader is still returned, so the
    // calling test goes on.
    EXPECT_TRUE(reader->readStream(stream));
    return reader;
}

class SourceFileOpenerTest : public ::testing::Test {
protected:
    // An opener whose editor is the program given and whose launches are recorded.
    std::shared_ptr<SourceFileOpener> makeOpener(std::vector<OptionNode::Entry> options = {},
        const std::string& program = "/usr/bin/editor")
    {
        // The reader and decoder are kept as members so that callers() can still reach the
        // decoder's code reader after makeOpener returns.
        reader = makeReader("/src/game", std::move(options));
        decoder = std::make_shared<Decoder>(nullptr, nullptr, *reader);
        auto opener = std::make_shared<SourceFileOpener>(reader, decoder);
        // Records every path asked for, and answers with the same program whatever the path.
        opener->setProgramLocator([this, program](const std::string& path) {
            located.push_back(path);
            return program;
        });
        opener->setLauncher([this](const std::vector<std::string>& arguments, const std::string& folder) {
            launches.push_back({ arguments, folder });
        });
        return opener;
    }
    // The arguments after the program of the one launch since the last call; empty for none.
    std::vector<std::string> launched()
    {
        // A moved-from vector has unspecified contents, so it is cleared to leave it empty for the
        // next call. An empty result stands both for no launch and for several launches, so a test
        // that expects one launch also fails when two happened.
        std::vector<Launch> all = std::move(launches);
        launches.clear();
        if (all.size() != 1)
            return {};
        return std::vector<std::string>(all[0].arguments.begin() + 1, all[0].arguments.end());
    }
    void callers(int32_t current, std::vector<int32_t> returnAddresses)
    {
        CodeReader& code = decoder->codeReader();
        code.setPosition(current);
        int32_t ignored = 0;
        // Empties the stack first, so return addresses from an earlier case do not stay below the
        // new ones. The address pushed last is the innermost caller.
        while (code.popReturnAddress(ignored)) {
        }
        for (int32_t address : returnAddresses)
            code.pushReturnAddress(address);
    }

    std::shared_ptr<VyrReader> reader;
    std::shared_ptr<Decoder> decoder;
    std::vector<std::string> located;
    std::vector<Launch> launches;
};

}

TEST_F(SourceFileOpenerTest, CodePositionsToSourceLines)
{
    auto opener = makeOpener();
    struct Case {
        int32_t position;
        std::optional<SourcePosition> line;
    };
    // 100 is where System.qel starts, but its first entry is at offset 4, so that position has no
    // line. 131 lies 31 bytes in, past the entry at 30 with delta 3, so it maps to 103.
    const Case cases[] = {
        { -1, std::nullopt },
        { 1, std::nullopt },                 // before the first file
        { 2, SourcePosition { u"main.qel", 10 } }, // the file's start, an entry at offset 0
        { 7, SourcePosition { u"main.qel", 10 } },
        { 12, SourcePosition { u"main.qel", 15 } },
        { 27, SourcePosition { u"main.qel", 19 } },  // after the last entry
        { 99, SourcePosition { u"main.qel", 19 } },
        { 100, std::nullopt },               // before the file's first entry
        { 104, SourcePosition { u"System.qel", 101 } },
        { 120, SourcePosition { u"System.qel", 101 } },
        { 131, SourcePosition { u"System.qel", 103 } },
        { 300, std::nullopt },               // a file without entries
        { 399, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(opener->lookupSourcePosition(c.position), c.line) << c.position;
}

TEST_F(SourceFileOpenerTest, CurrentPositionAndCallerLevels)
{
    auto opener = makeOpener();
    callers(12, { 104, 130 });
    struct Case {
        int32_t choice;
        std::vector<std::string> arguments;
    };
    // Choice 0 opens the current position (12, main.qel). Choices from 1 up count callers from the
    // innermost, and any choice past the last caller uses the outermost one.
    const Case cases[] = {
        { 0, { "main.qel" } },
        { 1, { "System.qel" } }, // the innermost caller, at 130
        { 2, { "System.qel" } }, // the outer one, at 104
        { 3, { "System.qel" } }, // clamped to the outermost
    };
    for (const Case& c : cases) {
        // start() launches right away through the recorded launcher and does not stay running.
        UserCmdOpenSourceFile command(opener, c.choice);
        ASSERT_TRUE(command.start(nullptr));
        EXPECT_FALSE(command.isRunning());
        EXPECT_EQ(launched(), c.arguments) << c.choice;
    }
    // The path asked of the locator is the source folder joined with the file name.
    EXPECT_EQ(located.back(), "/src/game/System.qel");

    // The line reaches an editor that takes one.
    auto emacs = makeOpener({}, "/usr/bin/EmacsClient.exe");
    callers(12, { 104, 130 });
    emacs->openCallerAt(0);
    EXPECT_EQ(launched(), (std::vector<std::string> { "--no-wait", "+103", "System.qel" }));
    emacs->openCallerAt(7);
    EXPECT_EQ(launched(), (std::vector<std::string> { "--no-wait", "+101", "System.qel" }));
    callers(12, {});
    emacs->openCallerAt(2);
    EXPECT_EQ(launched(), (std::vector<std::string> { "--no-wait", "+15", "main.qel" }));
    // A position without a line opens nothing.
    callers(300, {});
    emacs->openAt(emacs->currentPosition());
    EXPECT_TRUE(launches.empty());

    // A negative choice gives the bare name; choice 3 gets "3" appended.
    EXPECT_EQ(UserCmdOpenSourceFile(opener, -1).getName(), u"OpenSourceFile");
    EXPECT_EQ(UserCmdOpenSourceFile(opener, 3).getName(), u"OpenSourceFile3");
}

TEST_F(SourceFileOpenerTest, PreferredFileByPattern)
{
    struct Case {
        const char16_t* pattern;
        int32_t current;
        std::vector<int32_t> returnAddresses;
        std::vector<std::string> arguments;
    };
    // With choice -1, a frame whose file name matches the whole pattern, in any case, wins over
    // the current position. Without a match, the current position is used if it has a line, and
    // otherwise the innermost caller with a line. An empty pattern, or one that is not a valid
    // expression such as "(system", simply uses the current position.
    const Case cases[] = {
        { u"system.*", 12, { 104 }, { "System.qel" } }, // the caller's file, whatever the case
        { u"SYSTEM\\.QEL", 12, { 104 }, { "System.qel" } },
        { u"ystem.qel", 12, { 104 }, { "main.qel" } }, // matched as a whole only
        { u"nothing", 300, { 12 }, { "main.qel" } },   // the innermost with a line
        { u"nothing", 300, {}, {} },
        { u"", 104, { 12 }, { "System.qel" } },
        { u"(system", 104, { 12 }, { "System.qel" } }, // not a pattern: the current position
    };
    for (const Case& c : cases) {
        // Each case builds a fresh reader, so each opener sees only its own pattern option.
        auto opener = makeOpener({ { "SourceFileOpener",
            OptionNode::map({ { "PriorityQelFileRegexp", OptionNode::string(c.pattern) } }) } });
        callers(c.current, c.returnAddresses);
        UserCmdOpenSourceFile(opener, -1).start(nullptr);
        // Narrows the pattern one unit at a time for the failure message, which is enough for
        // these ASCII patterns.
        EXPECT_EQ(launched(), c.arguments) << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
    }
}

TEST_F(SourceFileOpenerTest, EditorsAndTheirArguments)
{
    auto opener = makeOpener({ { "SourceFileOpener", OptionNode::map({ { "Editors", OptionNode::tuple({
        OptionNode::map({ { "ProgramName", OptionNode::string(u"\\bin\\vim") }, { "ArgumentFormat", OptionNode::string(u"+%LINE% %FILE%") } }),
        OptionNode::map({ { "ProgramName", OptionNode::string(u"nano") } }),
        OptionNode::integer(3),
    }) } }) } });
    // The two maps, the integer and the built-in editors together give five entries, with a
    // built-in \Hidemaru.exe entry second.
    ASSERT_EQ(opener->getEditors().size(), 5u);
    EXPECT_EQ(opener->getEditors()[1].programName, u"\\Hidemaru.exe");

    struct Format {
        const char16_t* program;
        const char16_t* format;
    };
    const Format formats[] = {
        { u"C:\\Tools\\HIDEMARU.EXE", u"/m3 /j%LINE% \"%FILE%\"" },
        { u"/opt/tools/hidemaru.exe", u"/m3 /j%LINE% \"%FILE%\"" },
        { u"/usr/bin/vim", u"+%LINE% %FILE%" },
        { u"/usr/bin/emacsclient.exe", u"--no-wait +%LINE% \"%FILE%\"" },
        { u"/usr/bin/nano", u"\"%FILE%\"" },
    };
    for (const Format& f : formats)
        EXPECT_EQ(opener->findArgumentFormat(f.program), f.format);

    struct Arguments {
        const char16_t* format;
        const char16_t* file;
        std::vector<std::u16string> arguments;
    };
    // The format is split on spaces and tabs, and double quotes group words and are removed.
    // Quotes and spaces inside the substituted file name stay in one argument. Only the first
    // %LINE% is replaced, and text brought in by the file name is not scanned again. An empty
    // quoted pair gives an empty argument, and an empty format gives none.
    const Arguments cases[] = {
        { u"/m3 /j%LINE% \"%FILE%\"", u"my \"odd\" file.qel", { u"/m3", u"/j7", u"my \"odd\" file.qel" } },
        { u"%LINE% %LINE%", u"a.qel", { u"7", u"%LINE%" } },
        { u"%FILE% %LINE%", u"x%LINE%.qel", { u"x%LINE%.qel", u"7" } },
        { u"--file=\"%FILE%\"\t +%LINE%", u"a b.qel", { u"--file=a b.qel", u"+7" } },
        { u"  \"\"  x ", u"a.qel", { u"", u"x" } },
        { u"", u"a.qel", {} },
    };
    for (const Arguments& c : cases)
        EXPECT_EQ(SourceFileOpener::makeArguments(c.format, c.file, 7), c.arguments);
}

// The launcher is not replaced here, so the default one runs the shell script. The script writes
// its working folder and each argument on separate lines to a .part file. It then moves that file
// into place, so the test never reads a half-written file.
TEST_F(SourceFileOpenerTest, TheEditorGetsTheFileAsOneArgumentInTheSourceFolder)
{
    testsupport::TempDir dir;
    std::string source = dir.file("source folder");
    std::filesystem::create_directory(source);
    std::string output = dir.file("out.txt");
    std::string script = dir.file("editor.sh");
    testsupport::writeWholeFile(script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + output
            + ".part\" && mv \"" + output + ".part\" \"" + output + "\"\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);

    const std::string file = "my \"quoted\" file.qel";
    // The file name contains quotes and spaces, and the source folder contains a space, to check
    // that each reaches the editor intact.
    reader = makeReader(source, {}, file);
    decoder = std::make_shared<Decoder>(nullptr, nullptr, *reader);
    SourceFileOpener opener(reader, decoder);
    opener.setProgramLocator([&script](const std::string&) { return script; });
    opener.openAt(12);

    // Waits up to 500 × 20 ms = 10 s for the started script to finish.
    for (int i = 0; i < 500 && !std::filesystem::exists(output); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // editor.sh matches no configured editor, so it gets the default format and receives exactly
    // one argument, the file name. The folder is compared in canonical form, since that is the
    // form the script's pwd is expected to print.
    EXPECT_EQ(testsupport::readWholeFile(output), std::filesystem::canonical(source).string() + "\n" + file + "\n");
}

TEST_F(SourceFileOpenerTest, DesktopEntryPrograms)
{
    test::XdgSandbox sandbox;
    std::string applications = sandbox.dataHome() + "/applications";
    std::filesystem::create_directories(applications);
    // Only the [Desktop Entry] group is read, so the earlier action's Exec=/wrong is ignored. The
    // program is the first word of Exec, with its quotes removed and leading spaces skipped.
    testsupport::writeWholeFile(applications + "/ed.desktop",
        "[Desktop Action New]\nExec=/wrong\n[Desktop Entry]\nName=Ed\nExec=\"/opt/my editor/ed\" --new %F\n");
    testsupport::writeWholeFile(applications + "/plain.desktop", "[Desktop Entry]\nExec=  emacsclient -c %f\n");
    EXPECT_EQ(SourceFileOpener::findDesktopEntryProgram("ed.desktop"), "/opt/my editor/ed");
    EXPECT_EQ(SourceFileOpener::findDesktopEntryProgram("plain.desktop"), "emacsclient");
    // A missing entry gives an empty name, and so does a name with folder parts such as "..".
    EXPECT_EQ(SourceFileOpener::findDesktopEntryProgram("missing.desktop"), "");
    EXPECT_EQ(SourceFileOpener::findDesktopEntryProgram("../applications/ed.desktop"), "");
}
