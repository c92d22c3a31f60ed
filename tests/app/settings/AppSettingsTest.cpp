/*
 * Tests AppSettings, a key/value store for the user or the machine kept in a text ".values" file
 * under tyr5/<manufacturer>/<application>[/category…][/subcategory] in the config home. It also
 * tests the scenario-driven AppSettingsWriter and AppSettingsReader built on it. A key is opened
 * for reading or for writing, and writes stay in memory until the writer is destroyed. Reading a
 * missing or differently typed value returns the caller's default and sets the error flag. Further
 * tests cover escaping of names taken from the scenario, recovery from damaged or oversized files
 * (with .bad copies and a log line), and a failed write that leaves the old file. XdgSandbox
 * points the config folders at a temporary folder.
 */
#include "app/settings/AppSettings.h"
#include "app/settings/AppSettingsBase.h"

#include "scenario/VyrReader.h"
#include "app/settings/SettingsFile.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/LogCapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/resource.h>

using ruvo::util::AppSettings;
using tyr::testsupport::readWholeFile;
using tyr::testsupport::writeWholeFile;

namespace fs = std::filesystem;

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    // The folder of a key below the sandbox's user config home, and its single values file.
    std::string keyFolder(const std::string& relative) const { return sandbox.configHome() + "/tyr5/" + relative; }
    std::string valuesFile(const std::string& relative) const { return keyFolder(relative) + "/.values"; }

    tyr::test::XdgSandbox sandbox;
};

}

TEST_F(AppSettingsTest, ValuesKeepTheirTypeAndReadsOfAnotherTypeGiveTheDefault)
{
    {
        // The writer lives in its own scope, so its values reach the file before any reader opens
        // the key.
        AppSettings writer(u"Maker", u"Game");
        ASSERT_TRUE(writer.open(u"", true));
        writer.writeInt("Number", -5);
        writer.writeBool("Flag", true);
        writer.writeString("Text", u"\u65e5\u672c\u8a9e");
        EXPECT_FALSE(writer.hasError());
    }
    struct Case {
        const char* name;
        bool asInt;
        int32_t intResult;
        std::u16string stringResult;
        bool error;
    };
    // Names ignore case ("number" finds "Number"), and a bool reads back as the integer 1. A value
    // of the wrong type, or a missing value, gives the default and sets the error flag.
    const Case cases[] = {
        { "Number", true, -5, u"", false },
        { "number", true, -5, u"", false },
        { "Flag", true, 1, u"", false },
        { "Text", false, 0, u"\u65e5\u672c\u8a9e", false },
        { "Text", true, 99, u"", true },      // a string read as an integer
        { "Number", false, 0, u"dflt", true }, // an integer read as a string
        { "Missing", true, 99, u"", true },
        { "Missing", false, 0, u"dflt", true },
    };
    for (const Case& c : cases) {
        // A fresh reader for each case, so an error from one case does not carry over to the next.
        AppSettings reader(u"Maker", u"Game");
        ASSERT_TRUE(reader.open(u"", false));
        if (c.asInt)
            EXPECT_EQ(reader.readInt(c.name, 99), c.intResult) << c.name;
        else
            EXPECT_EQ(reader.readString(c.name, u"dflt"), c.stringResult) << c.name;
        EXPECT_EQ(reader.hasError(), c.error) << c.name;
    }
    AppSettings reader(u"Maker", u"Game");
    ASSERT_TRUE(reader.open(u"", false));
    EXPECT_TRUE(reader.readBool("Flag", false));
    EXPECT_TRUE(reader.hasValue("Text"));
    EXPECT_FALSE(reader.hasValue("Missing"));
    // A missing bool gives the default, true here.
    EXPECT_TRUE(reader.readBool("Missing", true));
}

TEST_F(AppSettingsTest, StringsOf4096CharactersOrMoreReadAsTheDefault)
{
    {
        AppSettings writer(u"Maker", u"Game");
        ASSERT_TRUE(writer.open(u"", true));
        writer.writeString("Longest", std::u16string(4095, u'x'));
        writer.writeString("TooLong", std::u16string(4096, u'x'));
    }
    AppSettings reader(u"Maker", u"Game");
    ASSERT_TRUE(reader.open(u"", false));
    // 4095 characters is the longest string that reads back. At 4096 the read gives the default
    // and sets the error.
    EXPECT_EQ(reader.readString("Longest", u"d").size(), 4095u);
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(reader.readString("TooLong", u"d"), u"d");
    EXPECT_TRUE(reader.hasError());
}

TEST_F(AppSettingsTest, EmptyManufacturerOrApplicationOpensAndWritesNothing)
{
    // An empty manufacturer or application makes open fail. Writes are then dropped and reads give
    // the default, and not even the tyr5 folder is created.
    for (auto [manufacturer, application] : { std::pair(u"", u"Game"), std::pair(u"Maker", u"") }) {
        {
            AppSettings settings(manufacturer, application);
            EXPECT_FALSE(settings.open(u"", true));
            settings.writeInt("A", 1);
            EXPECT_EQ(settings.readInt("A", 7), 7);
            EXPECT_TRUE(settings.hasError());
        }
        EXPECT_FALSE(fs::exists(sandbox.configHome() + "/tyr5"));
    }
}

TEST_F(AppSettingsTest, ReaderFindsNoKeyUntilTheFirstWriterCreatesItAndWritesOnlyWhenDestroyed)
{
    {
        AppSettings reader(u"Maker", u"Game");
        // A reader cannot open a key that no writer has created yet.
        EXPECT_FALSE(reader.open(u"", false));
        EXPECT_FALSE(reader.isOpen());
    }
    {
        AppSettings writer(u"Maker", u"Game");
        ASSERT_TRUE(writer.open(u"", true));
        EXPECT_FALSE(writer.open(u"", true)); // already open
        writer.writeInt("A", 1);
        // The value is still only in memory, so no file exists before the writer is destroyed.
        EXPECT_FALSE(fs::exists(valuesFile("Maker/Game")));
    }
    EXPECT_TRUE(fs::exists(valuesFile("Maker/Game")));
    {
        // A second writer keeps the values it does not write.
        AppSettings writer(u"Maker", u"Game");
        ASSERT_TRUE(writer.open(u"", true));
        writer.writeInt("B", 2);
    }
    AppSettings reader(u"Maker", u"Game");
    ASSERT_TRUE(reader.open(u"", false));
    EXPECT_EQ(reader.readInt("A", 0), 1);
    EXPECT_EQ(reader.readInt("B", 0), 2);
    reader.writeInt("C", 3); // a reader never writes
    EXPECT_TRUE(reader.hasError());
}

TEST_F(AppSettingsTest, KeyPathsFollowCategoryAndSubCategory)
{
    struct Case {
        std::u16string category;
        std::u16string subCategory;
        std::string folder;
    };
    // Backslashes in the category separate folders, and the subcategory is always the last folder.
    const Case cases[] = {
        { u"", u"", "Maker/Game" },
        { u"Cat", u"", "Maker/Game/Cat" },
        { u"", u"keybindings", "Maker/Game/keybindings" },
        { u"Cat", u"keybindings", "Maker/Game/Cat/keybindings" },
        { u"Cat\\Sub", u"keybindings", "Maker/Game/Cat/Sub/keybindings" },
    };
    for (const Case& c : cases) {
        auto scenario = tyr::test::makeScenarioReader({ { "Registry", tyr::test::registryOption(u"Maker", u"Game", c.category) } });
        {
            tyr::AppSettingsWriter writer(scenario.get(), c.subCategory);
            EXPECT_TRUE(writer.isOpen());
            writer.writeInt("Where", 1);
        }
        EXPECT_TRUE(fs::exists(valuesFile(c.folder))) << c.folder;
        tyr::AppSettingsReader reader(scenario.get(), c.subCategory);
        EXPECT_EQ(reader.readInt("Where", 0), 1) << c.folder;
        // Removed between cases, so a folder left by an earlier case cannot satisfy the next
        // existence check.
        fs::remove_all(sandbox.configHome() + "/tyr5");
    }
}

TEST_F(AppSettingsTest, NamesFromTheScenarioNeverLeaveTheSettingsFolder)
{
    struct Case {
        std::u16string manufacturer;
        std::u16string application;
        std::u16string category;
        std::string folder;
    };
    // A dot at the start of a folder name becomes %2E, so ".." becomes "%2E.". '/', '\' and '%'
    // become %2F, %5C and %25. In the category, backslashes separate folders and empty parts are
    // dropped, so "\\x\.\" gives x/%2E.
    const Case cases[] = {
        { u"..", u"..", u"..\\..", "%2E./%2E./%2E./%2E." },
        { u"a/b", u"c\\d", u"", "a%2Fb/c%5Cd" },
        { u"M", u"G", u"\\\\x\\.\\", "M/G/x/%2E" },
        { u".hidden", u"G%2F", u"", "%2Ehidden/G%252F" },
    };
    for (const Case& c : cases) {
        auto scenario = tyr::test::makeScenarioReader({ { "Registry", tyr::test::registryOption(c.manufacturer, c.application, c.category) } });
        {
            tyr::AppSettingsWriter writer(scenario.get());
            ASSERT_TRUE(writer.isOpen());
            writer.writeInt("A", 1);
        }
        EXPECT_TRUE(fs::exists(valuesFile(c.folder))) << c.folder;
        // The sandbox folder still holds exactly three entries, so no name escaped outside the
        // settings folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(sandbox.dir().path()), fs::directory_iterator()), 3);
        fs::remove_all(sandbox.configHome() + "/tyr5");
    }
}

TEST_F(AppSettingsTest, ADamagedFileKeepsWhatCanBeReadAndIsKeptAsideWithALogLine)
{
    fs::create_directories(keyFolder("Maker/Game"));
    // A bad value on line 3, and a file cut short in its last line.
    const std::string damaged = "tyr5-settings 1\ndword \"A\" 1\ndword \"B\" oops\ndword \"C\" 3\nstring \"D\" \"cut";
    writeWholeFile(valuesFile("Maker/Game"), damaged);
    {
        tyr::testsupport::LogCapture shown(2);
        AppSettings reader(u"Maker", u"Game");
        // Even a reader rewrites the file with only the sound lines, after copying the damaged
        // original to .bad.
        ASSERT_TRUE(reader.open(u"", false));
        EXPECT_EQ(reader.readInt("A", 0), 1);
        EXPECT_EQ(reader.readInt("C", 0), 3);
        EXPECT_FALSE(reader.hasValue("B"));
        EXPECT_FALSE(reader.hasValue("D"));
        EXPECT_EQ(shown.lines(),
            std::vector<std::string> { "The settings file " + valuesFile("Maker/Game")
                + " is damaged at line 3 (2 damaged lines); the values of the other lines were kept, and the damaged "
                  "file was kept as "
                + valuesFile("Maker/Game") + ".bad." });
    }
    EXPECT_EQ(readWholeFile(valuesFile("Maker/Game") + ".bad"), damaged);
    EXPECT_EQ(readWholeFile(valuesFile("Maker/Game")), "tyr5-settings 1\ndword \"A\" 1\ndword \"C\" 3\n");
    {
        // Sound again: the next reader says nothing, and the next writer keeps what was read.
        tyr::testsupport::LogCapture logged(3);
        AppSettings writer(u"Maker", u"Game");
        ASSERT_TRUE(writer.open(u"", true));
        writer.writeInt("E", 5);
        EXPECT_TRUE(logged.lines().empty());
    }
    // The writer keeps the A and C it read and adds E.
    EXPECT_EQ(readWholeFile(valuesFile("Maker/Game")), "tyr5-settings 1\ndword \"A\" 1\ndword \"C\" 3\ndword \"E\" 5\n");

    // Later damage keeps the earlier copies too.
    writeWholeFile(valuesFile("Maker/Game"), "tyr5-settings 1\nbroken\n");
    // The older .bad copy is renamed to .bad.1, and the new damage is saved as .bad.
    AppSettings(u"Maker", u"Game").open(u"", false);
    EXPECT_EQ(readWholeFile(valuesFile("Maker/Game") + ".bad"), "tyr5-settings 1\nbroken\n");
    EXPECT_EQ(readWholeFile(valuesFile("Maker/Game") + ".bad.1"), damaged);

    // A byte-order mark that an editor added is no damage.
    writeWholeFile(valuesFile("Maker/Game"), "\xEF\xBB\xBFtyr5-settings 1\ndword \"A\" 7\n");
    {
        tyr::testsupport::LogCapture logged(3);
        AppSettings reader(u"Maker", u"Game");
        ASSERT_TRUE(reader.open(u"", false));
        EXPECT_EQ(reader.readInt("A", 0), 7);
        EXPECT_TRUE(logged.lines().empty());
    }
    EXPECT_EQ(readWholeFile(valuesFile("Maker/Game") + ".bad"), "tyr5-settings 1\nbroken\n");
}

TEST_F(AppSettingsTest, AFileTooLargeToReadIsMovedAside)
{
    fs::create_directories(keyFolder("Maker/Game"));
    std::string huge = "tyr5-settings 1\n";
    // One byte past the size limit: the file is moved whole to .bad, and the writer starts from an
    // empty key.
    huge.resize(ruvo::util::SettingsFileMaxSize + 1, '#');
    writeWholeFile(valuesFile("Maker/Game"), huge);
    tyr::testsupport::LogCapture shown(2);
    {
        AppSettings writer(u"Maker", u"Game");
        ASSERT_TRUE(writer.open(u"", true));
        writer.writeInt("A", 1);
    }
    EXPECT_EQ(shown.lines(),
        std::vector<std::string> { "The settings file " + valuesFile("Maker/Game") + " is too large to be read and was moved to "
            + valuesFile("Maker/Game") + ".bad." });
    EXPECT_EQ(fs::file_size(valuesFile("Maker/Game") + ".bad"), huge.size());
    EXPECT_EQ(readWholeFile(valuesFile("Maker/Game")), "tyr5-settings 1\ndword \"A\" 1\n");
}

TEST_F(AppSettingsTest, WriteThatFailsPartWayKeepsTheOldFile)
{
    {
        AppSettings writer(u"Maker", u"Game");
        ASSERT_TRUE(writer.open(u"", true));
        writer.writeInt("A", 1);
    }
    std::string before = readWholeFile(valuesFile("Maker/Game"));
    auto writer = std::make_unique<AppSettings>(u"Maker", u"Game");
    ASSERT_TRUE(writer->open(u"", true));
    // 20000 characters cannot fit in the 4096-byte file limit set below.
    writer->writeString("Big", std::u16string(20000, u'x'));
    // Files of this process cannot grow past 4 KiB while the writer writes.
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so that going past the limit makes the write fail with an error instead
    // of ending the process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    tyr::testsupport::LogCapture shown(2);
    writer.reset();
    // The limit and the signal handler are put back at once, before the checks below write any
    // more files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(shown.lines(), std::vector<std::string> { "The settings file " + valuesFile("Maker/Game")
                                 + " could not be written: file write failed: File too large" });
    EXPECT_EQ(readWholeFile(valuesFile("Maker/Game")), before);
    // The key folder holds only the old values file, so the failed write left no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(keyFolder("Maker/Game")), fs::directory_iterator()), 1);
}

TEST_F(AppSettingsTest, MachineWideKeyIsReadOnlyAndFoundInTheConfigDirs)
{
    fs::create_directories(sandbox.machineConfig() + "/tyr5/Maker/Game");
    writeWholeFile(sandbox.machineConfig() + "/tyr5/Maker/Game/.values", "tyr5-settings 1\ndword \"A\" 42\n");
    // Machine-wide keys are read from the machine config folders. Writing sets the error, and
    // opening for creation fails.
    AppSettings machine(u"Maker", u"Game", AppSettings::Root::Machine);
    ASSERT_TRUE(machine.open(u"", false));
    EXPECT_EQ(machine.readInt("A", 0), 42);
    machine.writeInt("A", 1);
    EXPECT_TRUE(machine.hasError());

    AppSettings creating(u"Maker", u"Game", AppSettings::Root::Machine);
    EXPECT_FALSE(creating.open(u"", true));
    AppSettings user(u"Maker", u"Game");
    // The user root does not see the machine-wide value, so it finds no key to open.
    EXPECT_FALSE(user.open(u"", false));
}
