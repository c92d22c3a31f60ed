#include "app/context/ContextFileHeader.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "core/ByteArrayOutputStream.h"
#include "core/MemoryInputStream.h"
#include "platform/Utf.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/ContextFiles.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>

using namespace tyr;
using tyr::test::GameFileParts;
using tyr::test::u16le;
using tyr::test::u32le;
using tyr::test::u64le;
using tyr::test::ValueHolder;
using tyr::testsupport::readWholeFile;
using tyr::testsupport::writeWholeFile;

namespace {

constexpr char16_t kHeaderText[] = u"TYR5 GAME CONTEXT FILE:Title:1";

std::string blobBytes(const ContextBlob& blob)
{
    return std::string(reinterpret_cast<const char*>(blob->data()), blob->length());
}

// A manager over two game holders and one system holder, in a temporary folder, with the date,
// chapter and comment summaries (the clock is set by the test).
class ContextManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.setDirectory(dir.wideFile(""));
        manager.setGameHeaderText(kHeaderText);
        manager.addGameHolder(&a);
        manager.addGameHolder(&b);
        manager.addSystemHolder(&s);
        date.now = [this] { return now; };
        manager.addSummarizer(&date);
        manager.addSummarizer(&chapter);
        manager.addSummarizer(&comment);
    }

    // Saves the holders' current values to the file.
    bool saveValues(int32_t av, int32_t bv, const std::string& name)
    {
        a.value = av;
        b.value = bv;
        return manager.takeSnapshot(false) && manager.save(dir.wideFile(name));
    }

    std::string record(int32_t av, int32_t bv) const { return "AAAA" + u32le(av) + "BBBB" + u32le(bv); }
    // A file of this game's header holding the given record and no summary items.
    static GameFileParts gameFile(std::string blob)
    {
        GameFileParts parts;
        parts.headerText = kHeaderText;
        parts.blob = std::move(blob);
        return parts;
    }

    testsupport::TempDir dir;
    std::vector<std::string> log;
    ValueHolder a { "AAAA", &log };
    ValueHolder b { "BBBB", &log };
    ValueHolder s { "SSSS" };
    ContextSummarizerDate date;
    ContextSummarizerChapter chapter;
    ContextSummarizerComment comment;
    int64_t now { 1000 };
    ContextManager manager;
};

}

TEST_F(ContextManagerTest, GameFileBytesAndRoundTripPlainAndScrambled)
{
    for (uint8_t key : { uint8_t(0), uint8_t(0x5A) }) {
        SCOPED_TRACE(int(key));
        manager.setKey(key);
        chapter.setChapter(u"Ch");
        comment.setComment(u"Note");
        ASSERT_TRUE(saveValues(1, 2, "game.sdt"));
        EXPECT_EQ(blobBytes(manager.currentSnapshot()), record(1, 2));

        GameFileParts parts;
        parts.headerText = kHeaderText;
        parts.items = { { "date", "Date", u64le(1000) }, { "chapter", "Stri", u16le(u"Ch") },
            { "comment", "Stri", u16le(u"Note") } };
        parts.blob = record(1, 2);
        parts.key = key;
        std::string file = readWholeFile(dir.file("game.sdt"));
        EXPECT_EQ(file, test::buildGameFile(parts));
        // The length field is never scrambled; the data is, unless the key is 0.
        EXPECT_EQ(file.substr(file.size() - 20, 4), u32le(16));
        EXPECT_EQ(file.substr(file.size() - 16) == record(1, 2), key == 0);

        a.value = 7;
        b.value = 8;
        log.clear();
        ASSERT_TRUE(manager.load(dir.wideFile("game.sdt")));
        EXPECT_EQ(a.value, 1);
        EXPECT_EQ(b.value, 2);
        // Every holder is reset before any loads, then checked after all loaded.
        EXPECT_EQ(log, (std::vector<std::string> { "AAAA reset", "BBBB reset", "AAAA load", "BBBB load", "AAAA postLoad",
                           "BBBB postLoad" }));
        // The chapter is a summary, not a holder here: the loaded summary shows it.
        EXPECT_EQ(manager.readFileSummary(dir.wideFile("game.sdt"))->getString("chapter")->getText(), u"Ch");
    }
}

TEST_F(ContextManagerTest, AFileCutAtAnyByteFailsAndLeavesTheHoldersAlone)
{
    auto thumbnail = std::make_shared<ContextSummarizerThumbnail>(nullptr, 0, 0);
    manager.setHeaderProvider(std::make_shared<ContextFileHeaderRich>(
        parseGameGuid(std::string(31, '0') + "1"), u"Title", nullptr, nullptr, thumbnail));
    manager.setKey(3);
    ASSERT_TRUE(saveValues(1, 2, "whole.sdt"));
    std::string whole = readWholeFile(dir.file("whole.sdt"));
    ASSERT_GT(whole.size(), 8232u);
    // Every byte after the block and up to its text fields; around the borders of its 2048-byte
    // text fields (whose insides are read in one piece).
    std::vector<size_t> cuts;
    for (size_t length = 0; length < whole.size(); ++length) {
        bool inTexts = length > 48 && length < 8229;
        bool atBorder = length % 2048 == 40 || length % 2048 == 39 || length % 2048 == 41;
        if (!inTexts || atBorder)
            cuts.push_back(length);
    }
    for (size_t length : cuts) {
        writeWholeFile(dir.file("cut.sdt"), whole.substr(0, length));
        a.value = 5;
        log.clear();
        ASSERT_FALSE(manager.load(dir.wideFile("cut.sdt"))) << length;
        ASSERT_EQ(a.value, 5) << length;
        ASSERT_TRUE(log.empty()) << length;
    }
    writeWholeFile(dir.file("cut.sdt"), whole);
    EXPECT_TRUE(manager.load(dir.wideFile("cut.sdt")));
    EXPECT_EQ(a.value, 1);
}

TEST_F(ContextManagerTest, BlobLengthsOutOfRangeAreRefusedBeforeLoading)
{
    struct Case {
        const char* what;
        std::optional<uint32_t> length;
        bool loads;
    };
    const Case cases[] = {
        { "exact", std::nullopt, true },
        { "zero", 0, false },
        { "0x10000000", 0x10000000, false },
        { "0x0FFFFFFF, more than the file holds", 0x0FFFFFFF, false },
        { "one more than the file holds", 17, false },
        { "shorter: the holders read what is there, then a reset", 8, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFileParts parts = gameFile(record(4, 6));
        parts.blobLength = c.length;
        writeWholeFile(dir.file("lengths.sdt"), test::buildGameFile(parts));
        a.value = 1;
        log.clear();
        EXPECT_EQ(manager.load(dir.wideFile("lengths.sdt")), c.loads);
        EXPECT_EQ(a.value, c.loads ? 4 : c.length == 8u ? 0 : 1);
        if (c.length != 8u) {
            EXPECT_EQ(log.empty(), !c.loads);
        }
    }
}

TEST_F(ContextManagerTest, ForeignAndDamagedFilesAreRefused)
{
    GameFileParts parts = gameFile(record(4, 6));
    struct Case {
        const char* what;
        std::function<void(GameFileParts&)> change;
    };
    const Case cases[] = {
        { "another version", [](GameFileParts& p) { p.headerText = u"TYR5 GAME CONTEXT FILE:Title:2"; } },
        { "longer header text", [](GameFileParts& p) { p.headerText += u"x"; } },
        { "a header block the game does not use", [](GameFileParts& p) { p.block = "RGMH" + u32le(1) + u32le(8232); } },
        { "100 summary items", [](GameFileParts& p) { p.count = 100; } },
        { "more items than present", [](GameFileParts& p) { p.count = 1; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFileParts changed = parts;
        c.change(changed);
        writeWholeFile(dir.file("foreign.sdt"), test::buildGameFile(changed));
        EXPECT_FALSE(manager.load(dir.wideFile("foreign.sdt")));
        EXPECT_FALSE(manager.readFileSummary(dir.wideFile("foreign.sdt")));
    }
    EXPECT_FALSE(manager.load(dir.wideFile("missing.sdt")));
    EXPECT_FALSE(manager.load(dir.wideFile("")));

    // A holder that refuses its record or its check fails the load after the others changed; they
    // are then as a reset leaves them.
    writeWholeFile(dir.file("good.sdt"), test::buildGameFile(parts));
    a.value = 3;
    b.refuseLoad = true;
    EXPECT_FALSE(manager.load(dir.wideFile("good.sdt")));
    EXPECT_EQ(a.value, 0);
    b.refuseLoad = false;
    b.refusePostLoad = true;
    EXPECT_FALSE(manager.load(dir.wideFile("good.sdt")));
}

// The save windows tell a free slot from a file they cannot offer: cut or malformed files are
// damaged, files of another game or version are that, and either is logged with the reason.
TEST_F(ContextManagerTest, SaveFileStatesTellMissingDamagedAndForeignFiles)
{
    using State = ContextManager::SaveFileState;
    comment.setComment(u"Note");
    ASSERT_TRUE(saveValues(4, 6, "sound.sdt"));
    ContextManager::SaveFileInfo sound = manager.inspectSaveFile(dir.wideFile("sound.sdt"));
    EXPECT_EQ(sound.state, State::Sound);
    ASSERT_NE(sound.summary, nullptr);
    EXPECT_EQ(sound.summary->getString("comment")->getText(), u"Note");

    GameFileParts parts = gameFile(record(4, 6));
    struct Case {
        const char* what;
        std::function<void(GameFileParts&)> change;
        State state;
        const char* logged;
    };
    const Case cases[] = {
        { "sound", [](GameFileParts&) {}, State::Sound, nullptr },
        { "another version", [](GameFileParts& p) { p.headerText = u"TYR5 GAME CONTEXT FILE:Title:2"; }, State::OtherGame,
            "another version" },
        { "another title", [](GameFileParts& p) { p.headerText = u"TYR5 GAME CONTEXT FILE:Other:1"; }, State::OtherGame,
            "another title" },
        { "not a game file", [](GameFileParts& p) { p.headerText = u"TYR5 SYSTEM CONTEXT FILE:Title:1"; },
            State::Damaged, "does not begin with" },
        { "100 summary items", [](GameFileParts& p) { p.count = 100; }, State::Damaged, "too many items" },
        { "more items than present", [](GameFileParts& p) { p.count = 1; }, State::Damaged,
            "its summary cannot be read" },
        { "a state longer than the file", [](GameFileParts& p) { p.blobLength = 17; }, State::Damaged,
            "runs past the end" },
        { "a state of length 0", [](GameFileParts& p) { p.blobLength = 0; }, State::Damaged, "out of range" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFileParts changed = parts;
        c.change(changed);
        writeWholeFile(dir.file("file.sdt"), test::buildGameFile(changed));
        testsupport::LogCapture warnings;
        ContextManager::SaveFileInfo info = manager.inspectSaveFile(dir.wideFile("file.sdt"));
        EXPECT_EQ(info.state, c.state);
        EXPECT_EQ(info.summary != nullptr, c.state == State::Sound);
        if (c.logged) {
            ASSERT_EQ(warnings.lines().size(), 1u);
            EXPECT_NE(warnings.text().find("file.sdt"), std::string::npos) << warnings.text();
            EXPECT_NE(warnings.text().find(c.logged), std::string::npos) << warnings.text();
        } else {
            EXPECT_EQ(warnings.lines(), std::vector<std::string> {});
        }
    }

    testsupport::LogCapture warnings;
    EXPECT_EQ(manager.inspectSaveFile(dir.wideFile("missing.sdt")).state, State::Missing);
    EXPECT_EQ(manager.inspectSaveFile(dir.wideFile("no-folder/missing.sdt")).state, State::Missing);
    EXPECT_EQ(manager.inspectSlot(3).state, State::Missing);
    EXPECT_EQ(warnings.lines(), std::vector<std::string> {});
    std::filesystem::create_directory(dir.file("folder.sdt"));
    EXPECT_EQ(manager.inspectSaveFile(dir.wideFile("folder.sdt")).state, State::Damaged);

    // A file of another game's header block; a file cut anywhere, block and scrambled state
    // included, is damaged and never a free slot.
    auto provider = [](const char* title) {
        return std::make_shared<ContextFileHeaderRich>(parseGameGuid(std::string(31, '0') + "1"),
            std::u16string(title, title + std::strlen(title)), nullptr, nullptr, nullptr);
    };
    manager.setHeaderProvider(provider("Title"));
    manager.setKey(3);
    ASSERT_TRUE(saveValues(1, 2, "whole.sdt"));
    EXPECT_EQ(manager.inspectSaveFile(dir.wideFile("whole.sdt")).state, State::Sound);
    std::string whole = readWholeFile(dir.file("whole.sdt"));
    for (size_t length = 0; length < whole.size(); ++length) {
        // The insides of the block's 2048-byte text fields are read in one piece.
        if (length > 48 && length < 8229 && length % 2048 != 40)
            continue;
        writeWholeFile(dir.file("cut.sdt"), whole.substr(0, length));
        ASSERT_EQ(manager.inspectSaveFile(dir.wideFile("cut.sdt")).state, State::Damaged) << length;
    }
    manager.setHeaderProvider(provider("Another"));
    EXPECT_EQ(manager.inspectSaveFile(dir.wideFile("whole.sdt")).state, State::OtherGame);
}

TEST_F(ContextManagerTest, AFailedLoadLogsWhichCheckOrWhichRecordFailed)
{
    GameFileParts parts = gameFile(record(4, 6));
    struct Case {
        const char* what;
        std::function<void(GameFileParts&)> change; // null: the sound file
        std::function<void()> prepare;
        std::string logged;
    };
    const Case cases[] = {
        { "missing file", nullptr, [this] { std::filesystem::remove(dir.file("case.sdt")); },
            "cannot open the file: No such file or directory" },
        { "another version", [](GameFileParts& p) { p.headerText = u"TYR5 GAME CONTEXT FILE:Title:2"; }, nullptr,
            "its header text names another version: \"2\", this game's is \"1\"" },
        { "not a save file", [](GameFileParts& p) { p.headerText = u"PK\x03\x04"; }, nullptr,
            "damaged: it does not begin with the header text \"TYR5 GAME CONTEXT FILE:\" (found \"PK??\")" },
        { "100 summary items", [](GameFileParts& p) { p.count = 100; }, nullptr, "summary holds too many items" },
        { "blob longer than the file", [](GameFileParts& p) { p.blobLength = 17; }, nullptr,
            "length 17 runs past the end of the file (16 bytes left)" },
        { "blob length 0", [](GameFileParts& p) { p.blobLength = 0; }, nullptr, "length 0 is out of range" },
        { "record refused", nullptr, [this] { b.refuseLoad = true; },
            "record 2 (tyr::test::ValueHolder) at byte 12: the record was refused" },
        { "record cut short", [this](GameFileParts& p) { p.blob = record(4, 6).substr(0, 10); }, nullptr,
            "record 2 (tyr::test::ValueHolder) at byte 10: " },
        { "loaded state refused", nullptr, [this] { a.refusePostLoad = true; },
            "record 1 (tyr::test::ValueHolder) at byte 16: the loaded state was refused" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFileParts changed = parts;
        if (c.change)
            c.change(changed);
        writeWholeFile(dir.file("case.sdt"), test::buildGameFile(changed));
        if (c.prepare)
            c.prepare();
        testsupport::LogCapture warnings(3);
        EXPECT_FALSE(manager.load(dir.wideFile("case.sdt")));
        a.refusePostLoad = b.refuseLoad = false;
        std::vector<std::string> lines = warnings.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("The game could not be loaded [" + dir.file("case.sdt") + "]: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
}

TEST_F(ContextManagerTest, AHolderRunningOutOfMemoryWhileLoadingFailsTheLoadOnly)
{
    GameFileParts parts = gameFile(record(4, 6));
    writeWholeFile(dir.file("slot.sdt"), test::buildGameFile(parts));
    manager.addSystemContextSource(dir.wideFile(""), u"TYR5 SYSTEM CONTEXT FILE::");
    writeWholeFile(dir.file("persists.cfg"), test::buildSystemContextFile(u"TYR5 SYSTEM CONTEXT FILE::", "SSSS" + u32le(3)));
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* logged;
    };
    const Case cases[] = {
        { "allocation", [] { throw std::bad_alloc(); }, "out of memory" },
        { "container size", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); }, "size out of range" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture warnings(3);
        b.onLoad = c.fault;
        EXPECT_FALSE(manager.load(dir.wideFile("slot.sdt")));
        EXPECT_NE(warnings.text().find("record 2 (tyr::test::ValueHolder) at byte 8: " + std::string(c.logged)),
            std::string::npos)
            << warnings.text();
        b.onLoad = nullptr;
        // The game goes on as after any failed load: a new game, and a later load works.
        EXPECT_TRUE(manager.reset(true));
        EXPECT_TRUE(manager.load(dir.wideFile("slot.sdt")));
        EXPECT_EQ(b.value, 6);

        s.onLoad = c.fault;
        s.value = 7;
        EXPECT_FALSE(manager.loadSystemContext());
        EXPECT_EQ(s.value, 0);
        s.onLoad = nullptr;
    }
}

TEST_F(ContextManagerTest, SnapshotHistoryAndRewind)
{
    // Limit 0: no history at all.
    ASSERT_TRUE(manager.reset(true));
    a.value = 1;
    EXPECT_TRUE(manager.takeSnapshot(true));
    EXPECT_TRUE(manager.history().empty());
    EXPECT_FALSE(manager.restorePreviousSnapshot());

    // Limit 3 and five snapshots: the history keeps those current before the last three.
    manager.setMaxSnapshots(3);
    ASSERT_TRUE(manager.reset(true));
    for (int32_t k = 1; k <= 5; ++k) {
        a.value = k;
        ASSERT_TRUE(manager.takeSnapshot(true));
    }
    ASSERT_EQ(manager.history().size(), 3u);
    for (int32_t expected : { 4, 3 }) {
        a.value = 99;
        ASSERT_TRUE(manager.restorePreviousSnapshot());
        EXPECT_EQ(a.value, expected);
        EXPECT_EQ(blobBytes(manager.currentSnapshot()), record(expected, 0));
    }
    // reset(false) keeps the history, reset(true) empties it.
    ASSERT_TRUE(manager.reset(false));
    EXPECT_EQ(manager.history().size(), 1u);
    ASSERT_TRUE(manager.reset(true));
    EXPECT_TRUE(manager.history().empty());

    // A blob that no longer restores is passed over for the next older one.
    for (int32_t k = 1; k <= 3; ++k) {
        a.value = k;
        ASSERT_TRUE(manager.takeSnapshot(true));
    }
    ASSERT_EQ(manager.history().size(), 3u);
    int loads = 0;
    b.refuseLoad = true;
    // Each restore attempt calls a's load, and once more the game from before the rewind comes
    // back for the reset that ends a failed one; all fail: the history is used up. Each says why,
    // the last also that the game from before did not come back (b refuses that record too).
    log.clear();
    a.value = 7;
    testsupport::LogCapture warnings(3);
    EXPECT_FALSE(manager.restorePreviousSnapshot());
    for (const std::string& line : log)
        loads += line == "AAAA load";
    EXPECT_EQ(loads, 4);
    EXPECT_EQ(a.value, 0);
    EXPECT_TRUE(manager.history().empty());
    EXPECT_EQ(warnings.count(u"The game could not be rewound to an earlier state: record 2 (tyr::test::ValueHolder) "
                             u"at byte 12: the record was refused"),
        3u);
    EXPECT_EQ(warnings.count(u"the state before did not come back either: record 2 (tyr::test::ValueHolder) at byte 12"),
        1u);

    // A holder that cannot save leaves no current snapshot, and save fails until the next one.
    b.refuseLoad = false;
    ASSERT_TRUE(saveValues(1, 1, "kept.sdt"));
    std::string kept = readWholeFile(dir.file("kept.sdt"));
    b.throwOnSave = true;
    EXPECT_FALSE(manager.takeSnapshot(true));
    EXPECT_FALSE(manager.currentSnapshot());
    comment.setComment(u"lost");
    EXPECT_FALSE(manager.save(dir.wideFile("kept.sdt")));
    EXPECT_EQ(readWholeFile(dir.file("kept.sdt")), kept);
    // The failed save still took the pending comment.
    EXPECT_EQ(comment.getComment(), u"");
}

TEST_F(ContextManagerTest, SaveAfterLoadWritesTheLoadedState)
{
    ASSERT_TRUE(saveValues(1, 2, "first.sdt"));
    ASSERT_TRUE(saveValues(3, 4, "second.sdt"));
    manager.setMaxSnapshots(5);
    ASSERT_TRUE(manager.takeSnapshot(true));
    ASSERT_FALSE(manager.history().empty());
    ASSERT_TRUE(manager.load(dir.wideFile("first.sdt")));
    EXPECT_TRUE(manager.history().empty());
    a.value = 50; // the game runs on without a snapshot
    ASSERT_TRUE(manager.save(dir.wideFile("third.sdt")));
    ASSERT_TRUE(manager.load(dir.wideFile("third.sdt")));
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, 2);
}

TEST_F(ContextManagerTest, AWriteFailingPartWayKeepsTheOldFile)
{
    manager.addSystemContextSource(dir.wideFile(""), u"TYR5 SYSTEM CONTEXT FILE::");
    ASSERT_TRUE(saveValues(1, 2, "slot.sdt"));
    std::string old = readWholeFile(dir.file("slot.sdt"));
    // The process may write no more than 40 bytes to any file: the new version fails half-way.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 40;
    setrlimit(RLIMIT_FSIZE, &small);
    testsupport::LogCapture shown(2);
    bool written = saveValues(3, 4, "slot.sdt");
    bool systemWritten = manager.saveSystemContext();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_FALSE(systemWritten);
    EXPECT_EQ(readWholeFile(dir.file("slot.sdt")), old);
    // No temporary file is left behind.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
    // The player is told (the box shows the file), and the log has the system's reason.
    EXPECT_EQ(shown.lines(),
        (std::vector<std::string> {
            "The game could not be saved [" + dir.file("slot.sdt") + "]: file write failed: File too large",
            "The system context file could not be written [" + dir.file("") + "/persists.cfg"
                + "]: file write failed: File too large" }));
}

TEST_F(ContextManagerTest, WritesIntoAFolderThatCannotTakeThemAreShownWithTheReason)
{
    writeWholeFile(dir.file("file"), "not a folder");
    manager.addSystemContextSource(dir.wideFile("file"), u"TYR5 SYSTEM CONTEXT FILE::");
    testsupport::LogCapture shown(2);
    EXPECT_FALSE(saveValues(1, 2, "file/slot001.sdt"));
    EXPECT_FALSE(manager.saveSystemContext());
    EXPECT_EQ(shown.lines(),
        (std::vector<std::string> { "The game could not be saved [" + dir.file("file/slot001.sdt")
                + "]: cannot create a file in its folder: Not a directory",
            "The system context file could not be written [" + dir.file("file/persists.cfg")
                + "]: cannot create a file in its folder: Not a directory" }));

    // Nothing to write (a holder failed to record its state) is said too.
    shown.clear();
    b.throwOnSave = true;
    EXPECT_FALSE(manager.takeSnapshot(false));
    EXPECT_FALSE(manager.save(dir.wideFile("slot001.sdt")));
    EXPECT_EQ(shown.lines(),
        (std::vector<std::string> {
            "The game could not be saved [" + dir.file("slot001.sdt") + "]: the game's state could not be recorded" }));

    // A caller that shows a failure box of its own has the failure logged as a warning only.
    b.throwOnSave = false;
    ASSERT_TRUE(manager.takeSnapshot(false));
    shown.clear();
    EXPECT_FALSE(manager.save(dir.wideFile("file/slot001.sdt"), true));
    EXPECT_EQ(shown.lines(), std::vector<std::string> {});
    testsupport::LogCapture warned(3);
    EXPECT_FALSE(manager.save(dir.wideFile("file/slot001.sdt"), true));
    EXPECT_EQ(warned.count(u"The game could not be saved [" + dir.wideFile("file/slot001.sdt") + u"]: cannot create"), 1u);
}

TEST_F(ContextManagerTest, FileNamesAndTheQuickSaveChooser)
{
    EXPECT_EQ(manager.getSlotFilePath(7), dir.wideFile("slot007.sdt"));
    EXPECT_EQ(manager.getSlotFilePath(1234), dir.wideFile("slot1234.sdt"));
    EXPECT_EQ(manager.getQuickFilePath(9), dir.wideFile("quick9.sdt"));
    manager.setQuickSlotCount(1);
    EXPECT_EQ(manager.getQuickFilePath(0), dir.wideFile("quick.sdt"));
    EXPECT_EQ(manager.getQuickSavePathForSave(), dir.wideFile("quick.sdt"));
    manager.setQuickSlotCount(10);

    // quick0 and quick2 present: the first free one.
    now = 50;
    ASSERT_TRUE(saveValues(0, 0, "quick0.sdt"));
    ASSERT_TRUE(saveValues(0, 2, "quick2.sdt"));
    EXPECT_EQ(manager.getQuickSavePathForSave(), dir.wideFile("quick1.sdt"));
    // A file without a readable date counts as free.
    writeWholeFile(dir.file("quick1.sdt"), "broken");
    EXPECT_EQ(manager.getQuickSavePathForSave(), dir.wideFile("quick1.sdt"));

    // All ten present: the oldest, the lower index among equal dates.
    const int64_t dates[] = { 50, 30, 50, 30, 90, 70, 60, 80, 40, 31 };
    for (int i = 0; i < 10; ++i) {
        now = dates[i];
        ASSERT_TRUE(saveValues(i, 0, "quick" + std::to_string(i) + ".sdt"));
    }
    EXPECT_EQ(manager.getQuickSavePathForSave(), dir.wideFile("quick1.sdt"));

    // The list: newest first, the higher index first among equal dates.
    std::vector<ContextManager::QuickSave> list = manager.listQuickSaves();
    std::vector<std::u16string> order;
    for (const auto& save : list)
        order.push_back(save.path);
    auto q = [this](int i) { return dir.wideFile("quick" + std::to_string(i) + ".sdt"); };
    EXPECT_EQ(order, (std::vector<std::u16string> { q(4), q(7), q(5), q(6), q(2), q(0), q(8), q(9), q(3), q(1) }));

    // One item of a summary: null for an unreadable file, the fallback for a missing item.
    auto fallback = std::make_shared<ContextSummaryString>(u"none");
    EXPECT_EQ(manager.readSummaryItem(dir.wideFile("absent.sdt"), "date", fallback), nullptr);
    EXPECT_EQ(manager.readSummaryItem(q(0), "textarea", fallback), fallback);
    EXPECT_EQ(std::dynamic_pointer_cast<ContextSummaryDate>(manager.readSummaryItem(q(4), "date", fallback))->getTime(), 90);
}

// The quick load offers every quick file that is there: those that load by their saved date, the
// damaged and foreign ones (which have no date to read) by the time their file was written.
TEST_F(ContextManagerTest, QuickFilesAsTheQuickLoadFindsThem)
{
    using State = ContextManager::SaveFileState;
    auto q = [this](int i) { return dir.file("quick" + std::to_string(i) + ".sdt"); };
    EXPECT_FALSE(manager.hasQuickFiles());
    EXPECT_TRUE(manager.inspectQuickSaves().empty());

    const int64_t dates[] = { 50, 90, 0, 0, 70 };
    for (int i = 0; i < 5; ++i) {
        now = dates[i];
        ASSERT_TRUE(saveValues(i, 0, "quick" + std::to_string(i) + ".sdt"));
    }
    // quick2 cut inside its saved state (its summary still reads), quick3 another version's.
    std::string bytes = readWholeFile(q(2));
    writeWholeFile(q(2), bytes.substr(0, bytes.size() - 3));
    manager.setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Title:2");
    ASSERT_TRUE(saveValues(3, 0, "quick3.sdt"));
    manager.setGameHeaderText(kHeaderText);
    auto setWritten = [](const std::string& path, int64_t time) {
        const struct timespec times[2] = { { time, 0 }, { time, 0 } };
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    setWritten(q(2), 95);
    setWritten(q(3), 70);
    EXPECT_TRUE(manager.hasQuickFiles());

    testsupport::LogCapture warnings;
    std::vector<ContextManager::QuickSaveFile> files = manager.inspectQuickSaves();
    std::vector<std::tuple<std::string, State, int64_t, bool>> found;
    for (const auto& file : files)
        found.emplace_back(ruvo::platform::utf16ToUtf8(file.path), file.state, file.time, file.summary != nullptr);
    // Newest first; among equal times the higher index first.
    EXPECT_EQ(found, (std::vector<std::tuple<std::string, State, int64_t, bool>> {
                         { q(2), State::Damaged, 95, false },
                         { q(1), State::Sound, 90, true },
                         { q(4), State::Sound, 70, true },
                         { q(3), State::OtherGame, 70, false },
                         { q(0), State::Sound, 50, true },
                     }));
    EXPECT_EQ(warnings.count(u"quick2.sdt"), 1u);
    EXPECT_EQ(warnings.count(u"quick3.sdt"), 1u);
}

TEST_F(ContextManagerTest, SystemContextSources)
{
    std::filesystem::create_directories(dir.file("own"));
    std::filesystem::create_directories(dir.file("earlier"));
    const std::u16string own = dir.wideFile("own");
    const std::u16string earlier = dir.wideFile("earlier");
    manager.addSystemContextSource(own, u"TYR5 SYSTEM CONTEXT FILE:New:1");
    manager.addSystemContextSource(own, u"TYR5 SYSTEM CONTEXT FILE:Other:1");
    manager.addSystemContextSource(earlier, u"TYR5 SYSTEM CONTEXT FILE:Old:3");
    ASSERT_EQ(manager.systemContextSources().size(), 2u);

    // An earlier game's file of another title or version is no warning, only information.
    writeWholeFile(dir.file("earlier/persists.cfg"), test::buildSystemContextFile(u"TYR5 SYSTEM CONTEXT FILE:Old:2", "SSSS" + u32le(33)));
    {
        testsupport::LogCapture warnings(3);
        EXPECT_FALSE(manager.loadSystemContext());
        EXPECT_EQ(warnings.lines(), std::vector<std::string> {});
    }
    {
        testsupport::LogCapture information(4);
        EXPECT_FALSE(manager.loadSystemContext());
        EXPECT_EQ(information.count(u"its header text names another version: \"2\", this game's is \"3\""), 1u);
    }

    // No own file: the first import source that reads.
    writeWholeFile(dir.file("earlier/persists.cfg"), test::buildSystemContextFile(u"TYR5 SYSTEM CONTEXT FILE:Old:3", "SSSS" + u32le(33)));
    EXPECT_TRUE(manager.loadSystemContext());
    EXPECT_EQ(s.value, 33);

    // Saving writes the own folder only, with the own header text.
    s.value = 44;
    manager.setKey(9);
    ASSERT_TRUE(manager.saveSystemContext());
    EXPECT_EQ(readWholeFile(dir.file("own/persists.cfg")),
        test::buildSystemContextFile(u"TYR5 SYSTEM CONTEXT FILE:New:1", "SSSS" + u32le(44), 9));
    s.value = 0;
    EXPECT_TRUE(manager.loadSystemContext());
    EXPECT_EQ(s.value, 44);

    manager.setKey(0);
    // A damaged own file is moved aside before anything can overwrite it; the import source still reads.
    std::string damaged = readWholeFile(dir.file("own/persists.cfg")).substr(0, 70);
    writeWholeFile(dir.file("own/persists.cfg"), damaged);
    EXPECT_TRUE(manager.loadSystemContext());
    EXPECT_EQ(s.value, 33);
    EXPECT_FALSE(std::filesystem::exists(dir.file("own/persists.cfg")));
    EXPECT_EQ(readWholeFile(dir.file("own/persists.cfg.bad")), damaged);
    // Each damaged file is kept, the newest as ".bad", up to three.
    for (int i = 1; i <= 3; ++i) {
        writeWholeFile(dir.file("own/persists.cfg"), damaged + std::to_string(i));
        EXPECT_TRUE(manager.loadSystemContext());
    }
    EXPECT_EQ(readWholeFile(dir.file("own/persists.cfg.bad")), damaged + "3");
    EXPECT_EQ(readWholeFile(dir.file("own/persists.cfg.bad.1")), damaged + "2");
    EXPECT_EQ(readWholeFile(dir.file("own/persists.cfg.bad.2")), damaged + "1");
    EXPECT_FALSE(std::filesystem::exists(dir.file("own/persists.cfg.bad.3")));

    // A file whose records do not load leaves the holders reset; an import source's is a warning.
    writeWholeFile(dir.file("earlier/persists.cfg"), test::buildSystemContextFile(u"TYR5 SYSTEM CONTEXT FILE:Old:3", "XXXX" + u32le(1)));
    s.value = 5;
    testsupport::LogCapture warnings(3);
    EXPECT_FALSE(manager.loadSystemContext());
    EXPECT_EQ(s.value, 0);
    EXPECT_EQ(warnings.count(u"The system context file could not be read [" + earlier + u"/persists.cfg]: record 1"), 1u);
}

// A system context file that does not read says what was found: damage and which check, or the
// title or version of another game; only an import source's file of another game is information.
TEST_F(ContextManagerTest, AnUnreadableSystemContextFileSaysWhatWasFound)
{
    std::filesystem::create_directories(dir.file("own"));
    std::filesystem::create_directories(dir.file("earlier"));
    manager.addSystemContextSource(dir.wideFile("own"), u"TYR5 SYSTEM CONTEXT FILE:New:1");
    manager.addSystemContextSource(dir.wideFile("earlier"), u"TYR5 SYSTEM CONTEXT FILE:Old:3");
    const std::string blob = "SSSS" + u32le(33);
    auto file = [&blob](const std::u16string& header) { return test::buildSystemContextFile(header, blob); };
    const std::string sound = file(u"TYR5 SYSTEM CONTEXT FILE:New:1");
    struct Case {
        const char* what;
        std::string bytes;
        std::string found;
        bool imported; // the file of the import source, with the own folder empty
        int level;
    };
    const Case cases[] = {
        { "plain garbage", std::string(5000, '\x5a'), "damaged: its header text has no end within its first 4096 bytes",
            false, 3 },
        { "a text of another kind", file(u"Hello"),
            "damaged: it does not begin with the header text \"TYR5 SYSTEM CONTEXT FILE:\" (found \"Hello\")", false, 3 },
        { "cut inside the header text", sound.substr(0, 20), "damaged: the file ends inside its header text (after 20 bytes)",
            false, 3 },
        { "a game file", file(u"TYR5 GAME CONTEXT FILE:New:1"),
            "damaged: it does not begin with the header text \"TYR5 SYSTEM CONTEXT FILE:\" (found \"TYR5 GAME CONTEXT FILE:New:1\")",
            false, 3 },
        { "another version", file(u"TYR5 SYSTEM CONTEXT FILE:New:2"),
            "its header text names another version: \"2\", this game's is \"1\"", false, 3 },
        { "another title", file(u"TYR5 SYSTEM CONTEXT FILE:Newer:1"),
            "its header text names another title: \"Newer\", this game's is \"New\"", false, 3 },
        { "another title and version", file(u"TYR5 SYSTEM CONTEXT FILE:Other:2"),
            "its header text names another title and version: \"Other:2\", this game's is \"New:1\"", false, 3 },
        { "an earlier game's file", file(u"TYR5 SYSTEM CONTEXT FILE:Old:2"),
            "its header text names another version: \"2\", this game's is \"3\"", true, 4 },
        { "an earlier game's damaged file", "garbage", "damaged: the file ends inside its header text (after 6 bytes)",
            true, 3 },
        { "a damaged blob", sound.substr(0, sound.size() - 2), "the saved state's length 8 runs past the end of the file",
            false, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.imported ? "earlier/persists.cfg" : "own/persists.cfg";
        const std::u16string line = u"The system context file could not be read [" + dir.wideFile(name) + u"]: "
            + ruvo::platform::utf8ToUtf16(c.found);
        // Logged once, at its level (a damaged own file is moved aside: written anew for each look).
        for (int threshold : { 4, 3 }) {
            std::filesystem::remove(dir.file("own/persists.cfg"));
            std::filesystem::remove(dir.file("earlier/persists.cfg"));
            writeWholeFile(dir.file(name), c.bytes);
            testsupport::LogCapture lines(threshold);
            EXPECT_FALSE(manager.loadSystemContext());
            EXPECT_EQ(lines.count(line), threshold >= c.level ? 1u : 0u) << lines.text();
        }
    }
}

TEST(ContextManagerVariables, ALoadOverAGameWithFramesKeepsOnlyTheSavedFrames)
{
    test::ScenarioBuilder builder;
    uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    uint32_t frame = builder.type("Frame", test::TypeNode::record({ { "x", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    VyrReader reader;
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(reader.readStream(stream));
    VariableManager variables(reader);

    ContextManager manager;
    manager.addGameHolder(&variables.gameContextHolder());
    ASSERT_TRUE(manager.reset(true));
    variables.enterAutoVariableFrame(frame);
    ASSERT_TRUE(manager.takeSnapshot(false));
    variables.enterAutoVariableFrame(frame);
    variables.enterAutoVariableFrame(frame);
    ASSERT_EQ(variables.frames().size(), 3u);
    ASSERT_TRUE(manager.restoreFromBlob(manager.currentSnapshot()));
    EXPECT_EQ(variables.frames().size(), 1u);
}
