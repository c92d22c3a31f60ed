/*
 * Checks how UserDataDirLocator picks and creates a user data folder, with each case inside an
 * XdgSandbox so the data, config and machine-config homes are private temporary folders. Choices
 * are planted as ".values" files under the sandbox config homes before a locator is built. The
 * result is compared both as the returned UTF-16 path and as a directory on disk. FixedUserLocator
 * replaces the login name so rule-3 paths are predictable; one test checks the real name instead,
 * and another drives locateUserDataDirectory from scenario options.
 */
#include "app/settings/UserDataDirLocator.h"

#include "app/settings/AppSettings.h"
#include "app/settings/AppSettingsBase.h"
#include "platform/NativePath.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using ruvo::util::AppSettings;
using ruvo::util::UserDataDirLocator;

namespace fs = std::filesystem;

namespace {

// Widens byte by byte, so comparisons against the locator's output only hold for ASCII paths.
std::u16string wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A locator whose user name is fixed by the test.
class FixedUserLocator : public UserDataDirLocator {
public:
    FixedUserLocator(Inputs inputs, std::u16string user) : UserDataDirLocator(std::move(inputs)), m_user(std::move(user)) {}

protected:
    std::u16string userName() const override { return m_user; }

private:
    std::u16string m_user;
};

// Writes under root the key path tyr5/Maker/Game, which matches the manufacturer and application
// used by every case that has a choice. UserDataDirType goes in as a dword and UserDataDirStr as a
// quoted string; root is either the user or the machine config home.
void writeChoice(const std::string& root, int type, const std::string& text)
{
    fs::create_directories(root + "/tyr5/Maker/Game");
    std::string file = "tyr5-settings 1\ndword \"UserDataDirType\" " + std::to_string(type) + "\nstring \"UserDataDirStr\" \"" + text + "\"\n";
    tyr::testsupport::writeWholeFile(root + "/tyr5/Maker/Game/.values", file);
}

}

TEST(UserDataDirLocatorTest, RulesFromSettingsAndDefaults)
{
    struct Case {
        const char* name;
        std::u16string manufacturer;
        std::u16string application;
        std::u16string category;
        int defaultRule;
        bool composeOnly;
        std::optional<std::pair<int, std::string>> userChoice;    // type, "UserDataDirStr" ("@" = an existing folder)
        std::optional<std::pair<int, std::string>> machineChoice;
        std::u16string user;
        std::string expected; // "@data", "@base", "@folder" stand for the sandbox folders
        // created is whether the expected folder must exist as a directory after locate(); only
        // the compose-only cases expect false.
        bool created;
    };
    // Outcomes worth tracing: a type-1 folder given as "@folder/" comes back without the trailing
    // slash. A type-1 folder that does not exist falls back to the data-home path even when the
    // default rule is 3, and an empty user name becomes UnknownUserName. A leading dot and each
    // slash in a name are escaped, so ".." becomes "%2E." and "a/b" becomes "a%2Fb", while a
    // backslash in the category splits it into nested folders.
    const Case cases[] = {
        { "default rule 2", u"Maker", u"Game", u"", 2, false, {}, {}, u"me", "@data/Maker/Game", true },
        { "rule 2 with category", u"Maker", u"Game", u"Cat\\Sub", 2, false, {}, {}, u"me", "@data/Maker/Game/Cat/Sub", true },
        { "default rule 3", u"Maker", u"Game", u"", 3, false, {}, {}, u"me", "@base/UserData/me", true },
        { "default rule 1 has no path", u"Maker", u"Game", u"", 1, false, {}, {}, u"me", "@data/Maker/Game", true },
        { "type 1 to a folder", u"Maker", u"Game", u"", 2, false, std::pair(1, "@folder/"), {}, u"me", "@folder", true },
        { "type 1 to a missing folder", u"Maker", u"Game", u"", 3, false, std::pair(1, "@folder/missing"), {}, u"me", "@data/Maker/Game", true },
        { "type 3 from settings", u"Maker", u"Game", u"", 2, false, std::pair(3, ""), {}, u"me", "@base/UserData/me", true },
        { "type 7 goes on to the machine", u"Maker", u"Game", u"", 2, false, std::pair(7, ""), std::pair(1, "@folder"), u"me", "@folder", true },
        { "machine only", u"Maker", u"Game", u"", 2, false, {}, std::pair(3, ""), u"me", "@base/UserData/me", true },
        { "empty application falls to rule 3", u"Maker", u"", u"", 2, false, {}, {}, u"me", "@base/UserData/me", true },
        { "unknown user name", u"Maker", u"Game", u"", 3, false, {}, {}, u"", "@base/UserData/UnknownUserName", true },
        { "names are escaped", u"..", u"a/b", u"..\\.", 2, false, {}, {}, u"me", "@data/%2E./a%2Fb/%2E./%2E", true },
        { "user name is escaped", u"Maker", u"Game", u"", 3, false, {}, {}, u"../x", "@base/UserData/%2E.%2Fx", true },
        { "compose only creates nothing", u"Maker", u"Game", u"Cat", 2, true, {}, {}, u"me", "@data/Maker/Game/Cat", false },
        { "compose only rule 3", u"Maker", u"Game", u"", 3, true, {}, {}, u"me", "@base/UserData/me", false },
    };
    for (const Case& c : cases) {
        tyr::test::XdgSandbox sandbox;
        std::string base = sandbox.dir().file("base");
        std::string folder = sandbox.dir().file("folder");
        fs::create_directories(base);
        fs::create_directories(folder);
        // Replaces a leading marker with its sandbox folder; rfind(mark, 0) == 0 is a prefix test,
        // and text without a marker is returned unchanged.
        auto expand = [&](std::string text) {
            for (auto [mark, value] : { std::pair("@data", sandbox.dataHome()), std::pair("@base", base), std::pair("@folder", folder) }) {
                if (text.rfind(mark, 0) == 0)
                    return value + text.substr(std::string(mark).size());
            }
            return text;
        };
        // The user choice goes to the config home and the machine choice to the machine config;
        // the "type 7" case shows the locator moves on to the machine choice when the user choice
        // is type 7.
        if (c.userChoice)
            writeChoice(sandbox.configHome(), c.userChoice->first, expand(c.userChoice->second));
        if (c.machineChoice)
            writeChoice(sandbox.machineConfig(), c.machineChoice->first, expand(c.machineChoice->second));
        // Category keys hold no choice here; the category only shapes the key path.
        UserDataDirLocator::Inputs inputs { c.manufacturer, c.application, c.category, wide(base), c.defaultRule, c.composeOnly };
        FixedUserLocator locator(inputs, c.user);
        std::string expected = expand(c.expected);
        EXPECT_EQ(locator.locate(), wide(expected)) << c.name;
        EXPECT_EQ(fs::is_directory(expected), c.created) << c.name;
    }
}

TEST(UserDataDirLocatorTest, UnwritableApplicationDataFallsToTheBaseFolder)
{
    tyr::test::XdgSandbox sandbox;
    std::string base = sandbox.dir().file("base");
    fs::create_directories(base);
    // A file where the data folder should be: nothing can be made below it.
    tyr::testsupport::writeWholeFile(sandbox.dir().file("file"), "x");
    // Pointing XDG_DATA_HOME at a regular file makes every folder below it impossible to create,
    // so rule 2 fails and the locator falls back to base/UserData/me.
    setenv("XDG_DATA_HOME", sandbox.dir().file("file").c_str(), 1);
    FixedUserLocator locator({ u"Maker", u"Game", u"", wide(base), 2, false }, u"me");
    EXPECT_EQ(locator.locate(), wide(base + "/UserData/me"));

    // Without a base folder that exists rule 3 gives nothing either.
    FixedUserLocator nowhere({ u"Maker", u"Game", u"", wide(sandbox.dir().file("missing")), 2, false }, u"me");
    // An empty string is the result when no rule yields a folder.
    EXPECT_EQ(nowhere.locate(), u"");
}

TEST(UserDataDirLocatorTest, RealUserNameIsTheLoginName)
{
    tyr::test::XdgSandbox sandbox;
    std::string base = sandbox.dir().file("base");
    fs::create_directories(base);
    // Uses the base class, so userName() returns the real login name; compose-only keeps the test
    // from creating folders under base.
    UserDataDirLocator locator({ u"Maker", u"Game", u"", wide(base), 3, true });
    std::u16string path = locator.locate();
    EXPECT_EQ(path.rfind(wide(base + "/UserData/"), 0), 0u);
    // "/UserData/" is 10 characters, so a path longer than base plus 10 proves the login name part
    // is non-empty.
    EXPECT_GT(path.size(), base.size() + 10);
}

TEST(UserDataDirLocatorTest, GameFolderFollowsTheScenarioOptions)
{
    tyr::test::XdgSandbox sandbox;
    using tyr::test::OptionNode;
    struct Case {
        std::vector<OptionNode::Entry> options;
        std::string expected;
    };
    const Case cases[] = {
        { { { "Registry", tyr::test::registryOption(u"Maker", u"Game", u"Cat") } }, sandbox.dataHome() + "/Maker/Game/Cat" },
        { { { "Registry", tyr::test::registryOption(u"Maker", u"Game") }, { "ContextDirTypeDefault", OptionNode::integer(9) } },
            sandbox.dataHome() + "/Maker/Game" },
    };
    for (const Case& c : cases) {
        // The Registry option supplies manufacturer, application and category; a
        // ContextDirTypeDefault of 9 still yields data/Maker/Game.
        auto reader = tyr::test::makeScenarioReader(c.options);
        EXPECT_EQ(tyr::locateUserDataDirectory(*reader), wide(c.expected)) << c.expected;
    }
}

// A game's folder that exists is found ignoring case, so saves made in "tyr5/Demo" stay the
// game's; a new one is made with the names as given, not inside the engine's own "tyr5".
TEST(UserDataDirLocatorTest, ANewGameFolderKeepsApartFromOneWhoseNameDiffersInCase)
{
    for (bool savedBefore : { false, true }) {
        SCOPED_TRACE(savedBefore ? "saves in tyr5/Demo" : "only the engine's own tyr5");
        tyr::test::XdgSandbox sandbox;
        const std::string data = sandbox.dataHome();
        // Stands for the engine's own lower-case tyr5 folder, which exists in both runs.
        fs::create_directories(data + "/tyr5/instance");
        if (savedBefore) {
            fs::create_directories(data + "/tyr5/Demo");
            tyr::testsupport::writeWholeFile(data + "/tyr5/Demo/save00.dat", "saved");
        }
        UserDataDirLocator locator({ u"Tyr5", u"Demo", u"", u"", 2, false });
        const std::u16string folder = locator.locate();
        // The returned path always spells the names as given; only the native resolution below
        // differs between the runs.
        EXPECT_EQ(folder, wide(data + "/Tyr5/Demo"));
        const std::string where = data + (savedBefore ? "/tyr5/Demo" : "/Tyr5/Demo");
        // toNativePath maps onto the existing tyr5/Demo, ignoring case, when saves exist;
        // otherwise it maps onto the newly made Tyr5/Demo.
        EXPECT_EQ(ruvo::platform::toNativePath(folder + u"/save00.dat"), where + "/save00.dat");
        EXPECT_TRUE(fs::is_directory(where));
        // On a case-sensitive file system a separate Tyr5 appears only when no game folder
        // existed, and no Demo is made inside the engine's tyr5.
        EXPECT_EQ(fs::exists(data + "/Tyr5"), !savedBefore);
        EXPECT_EQ(fs::exists(data + "/tyr5/Demo"), savedBefore);
    }
}
