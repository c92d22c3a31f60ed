/*
 * Tests the runtime file checker: the message text it builds from missing-file lines, how the
 * button the player picks maps to Continue or Abort, the shortening of long lists, and the
 * start-up check that finds missing files through a scenario reader. A Player object installs its
 * own button message box handler for its lifetime, so no real box appears. It records the caption,
 * text, buttons and number of boxes shown, then returns a chosen answer. Its destructor puts back
 * the handler it replaced, so players must end in the reverse order of their creation.
 */
#include "app/context/RuntimeFileCheckerWindow.h"

#include "platform/MessageBox.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

using tyr::RuntimeFileCheckerWindow;
using ruvo::platform::MessageBoxButton;

namespace {

// Answers the checker box as the player would, and records what it showed.
class Player {
public:
    explicit Player(int answer)
    {
        m_previous = ruvo::platform::setButtonMessageBoxHandler(
            [this, answer](const std::string& caption, const std::string& text, const std::vector<MessageBoxButton>& buttons) {
                this->caption = caption;
                this->text = text;
                this->buttons = buttons;
                ++shown;
                // 'R' and 'E' are not button ids here: they mean "press the button flagged as the
                // Return key" or "the Escape key". Any other answer is returned unchanged as the
                // pressed id.
                if (answer == 'R' || answer == 'E') {
                    for (const MessageBoxButton& button : buttons) {
                        if (answer == 'R' ? button.returnKey : button.escapeKey)
                            return button.id;
                    }
                    // -100 is returned when no button carries the wanted flag, an id that none of
                    // these tests expect.
                    return -100;
                }
                return answer;
            });
    }
    // Restores the saved handler, so a box shown after this player is gone reaches the handler
    // that was there before.
    ~Player() { ruvo::platform::setButtonMessageBoxHandler(m_previous); }

    std::string caption;
    std::string text;
    std::vector<MessageBoxButton> buttons;
    int shown { 0 };

private:
    ruvo::platform::ButtonMessageBoxHandler m_previous;
};

}

// The lines arrive unsorted, and the text lists them as alpha, Beta, zeta. The sort therefore
// ignores case; plain character order would put "Beta" first.
TEST(RuntimeFileCheckerTest, ListsTheMissingFilesSortedBetweenTheTexts)
{
    std::vector<std::u16string> lines = { u"zeta.ogg (/g/zeta.ogg)", u"Beta.iar (/g/Beta.iar)", u"alpha.wav (/g/alpha.wav)" };
    Player player(RuntimeFileCheckerWindow::Continue);
    RuntimeFileCheckerWindow window(lines);
    EXPECT_EQ(window.showRuntimeFileChecker(nullptr), RuntimeFileCheckerWindow::Continue);
    EXPECT_EQ(player.caption, "Runtime File Checker Error");
    EXPECT_EQ(player.text, "The following files is missing.\n\nalpha.wav (/g/alpha.wav)\nBeta.iar (/g/Beta.iar)\n"
                           "zeta.ogg (/g/zeta.ogg)\n\nTry re-install and restart application.");
    ASSERT_EQ(player.buttons.size(), 2u);
    EXPECT_EQ(player.buttons[0].text, "Continue");
    EXPECT_EQ(player.buttons[1].text, "Abort");
}

TEST(RuntimeFileCheckerTest, ReturnEscapeAndCloseAbortAFailingBoxContinues)
{
    std::vector<std::u16string> lines = { u"a (b)" };
    // Return, Escape and closing the box all abort. Only an explicit Continue, or a box that could
    // not be shown at all, lets the program go on.
    const std::pair<int, int> cases[] = {
        { 'R', RuntimeFileCheckerWindow::Abort },
        { 'E', RuntimeFileCheckerWindow::Abort },
        { ruvo::platform::MessageBoxClosed, RuntimeFileCheckerWindow::Abort },
        { RuntimeFileCheckerWindow::Abort, RuntimeFileCheckerWindow::Abort },
        { RuntimeFileCheckerWindow::Continue, RuntimeFileCheckerWindow::Continue },
        { ruvo::platform::MessageBoxFailed, RuntimeFileCheckerWindow::Continue },
    };
    for (auto [answer, expected] : cases) {
        Player player(answer);
        EXPECT_EQ(RuntimeFileCheckerWindow(lines).showRuntimeFileChecker(nullptr), expected) << answer;
    }
}

TEST(RuntimeFileCheckerTest, LongListsEndWithACountOfTheRest)
{
    std::vector<std::u16string> lines;
    // This builds 100 names, file099 down to file000. After sorting, the text lists file000
    // through file038 (39 lines) and then "(+61)" for the 61 names left out, so 39 + 61 = 100.
    for (int i = 99; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "file%03d", i);
        lines.emplace_back(name, name + std::strlen(name));
    }
    std::u16string text = RuntimeFileCheckerWindow(lines).messageText();
    EXPECT_NE(text.find(u"file038\n(+61)\n"), std::u16string::npos);
}

TEST(RuntimeFileCheckerTest, StartUpCheckShowsTheBoxOnlyForMissingFiles)
{
    tyr::testsupport::TempDir dir;
    tyr::testsupport::writeWholeFile(dir.file("present.wav"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    auto reader = tyr::test::makeScenarioReader({}, { dir.file("present.wav"), dir.file("missing.ogg"), dir.file("folder") });
    // The folder counts as missing just like the absent file, giving two entries. missing[0] is
    // missing.ogg, which follows the reader's order; sorting happens only in the message text.
    // Each entry reads "path (path)".
    std::vector<std::u16string> missing = tyr::findMissingRuntimeFiles(*reader);
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0], dir.wideFile("missing.ogg") + u" (" + dir.wideFile("missing.ogg") + u")");

    {
        // 'R' presses the Return button, which aborts, so the check returns false after showing
        // one box.
        Player player('R');
        EXPECT_FALSE(tyr::checkRuntimeFiles(*reader));
        EXPECT_EQ(player.shown, 1);
    }
    auto complete = tyr::test::makeScenarioReader({}, { dir.file("present.wav") });
    Player player('R');
    // With nothing missing, the check passes without showing any box.
    EXPECT_TRUE(tyr::checkRuntimeFiles(*complete));
    EXPECT_EQ(player.shown, 0);
}
