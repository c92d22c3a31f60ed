// The save/load window over a context manager in a temporary folder: slots and pages, the
// confirmation and failure flow, the latest slot id, and the "Save" and "Load" commands.
#include "app/context/UserSaveLoadProxy.h"
#include "app/settings/AppSettingsBase.h"
#include "core/Log.h"
#include "image/Image.h"
#include "platform/Utf.h"
#include "scenario/PauseState.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"
#include "tests/windows/ContextFixture.h"
#include "tests/windows/WindowFixture.h"
#include "ui/DropDownList.h"
#include "ui/EditBox.h"
#include "ui/ImageLabel.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/TextLabel.h"
#include "windows/MessageBox.h"
#include "windows/QuickSaveLoad.h"
#include "windows/SaveConfirmWindow.h"
#include "windows/SaveWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace tyr;
using tyr::test::ContextFixture;
using tyr::test::WindowFixture;
using ruvo::qiv::PushButton;
using ruvo::qiv::TextLabel;

namespace {

class SaveWindows : public ::testing::Test {
protected:
    void SetUp() override { setLatestSlotId(-1); }
    void TearDown() override
    {
        setLatestSlotId(-1);
        saveFileChooser() = nullptr;
    }

    std::shared_ptr<UserCmdSaveLoadQiv> command(bool save, std::u16string onExit = u"")
    {
        return std::make_shared<UserCmdSaveLoadQiv>(save, ctx.manager, ctx.proxy.get(), w.root(), pause, &factory,
            std::move(onExit));
    }

    // Opens the save window, saves into its first slot and finds the window's failure box.
    SaveWindowQiv* saveIntoTheFirstSlotAndFail(UserCmdSaveLoadQiv& save)
    {
        save.start(nullptr);
        w.pump();
        SaveWindowQiv* window = save.getWindow();
        w.click(window->getSlotButton(0));
        w.key(13);
        EXPECT_EQ(window->getState(), SaveWindowQiv::FailureShown);
        auto* box = dynamic_cast<MessageBoxQiv*>(window->getFailureBox());
        const std::u16string path = ctx.manager->getSlotFilePath(0);
        const std::u16string shown = box ? box->frame().getTextLabel()->getText() : u"<no box>";
        EXPECT_EQ(shown, saveFailureText(path));
        const std::u16string named = u"Failed to save game.\n[" + path + u"]";
        EXPECT_EQ(shown.substr(0, named.size()), named);
        return window;
    }

    // The label shows whole characters: its whole text, or a start of it ending in an ellipsis, and
    // the strong pixels of its text (not its faint shadow) end at least a column before its right edge.
    void expectWholeCharacters(TextLabel* label, const std::u16string& full, const std::string& name)
    {
        ASSERT_NE(label, nullptr) << name;
        const std::u16string shown = label->getShownText();
        if (shown != full) {
            ASSERT_GT(shown.size(), 1u) << name;
            EXPECT_EQ(shown.back(), u'\u2026') << name;
            EXPECT_EQ(full.substr(0, shown.size() - 1), shown.substr(0, shown.size() - 1)) << name;
        }
        auto withText = w.paint();
        label->setText(u"");
        auto without = w.paint();
        label->setText(full);
        int32_t x0 = 0, y0 = 0;
        WindowFixture::screenOrigin(label, x0, y0);
        const ruvo::imagecompo::Rect r = label->getRect();
        x0 += r.x;
        y0 += r.y;
        int32_t rightmost = -1;
        for (int32_t y = y0; y < y0 + r.height; ++y) {
            for (int32_t x = x0; x < x0 + r.width; ++x) {
                const uint8_t* a = withText->pixelAddress(x, y);
                const uint8_t* b = without->pixelAddress(x, y);
                for (int i = 0; i < 3; ++i) {
                    if (std::abs(a[i] - b[i]) > 64)
                        rightmost = std::max(rightmost, x);
                }
            }
        }
        EXPECT_GE(rightmost, x0) << name << ": no text drawn";
        EXPECT_LT(rightmost, x0 + r.width - 1) << name;
    }

    std::u16string text(ruvo::imagecompo::Component* from, const std::string& id)
    {
        auto* label = w.findAs<TextLabel>(from, id);
        return label ? label->getText() : u"<none>";
    }

    WindowFixture w;
    ContextFixture ctx;
    std::shared_ptr<PauseState> pause = std::make_shared<PauseState>();
    MessageBoxFactoryQiv factory { w.root() };
};

}

TEST_F(SaveWindows, SaveIntoSlotTwelveKeepsTheWindowOnItsPage)
{
    ASSERT_TRUE(ctx.saveSlot(9, 90, u"Prologue", u"before the gate"));
    ctx.holder.value = 1234;
    ctx.chapter.setChapter(u"Chapter 2");
    ctx.textArea.item = std::make_shared<ContextSummaryString>(u"The rain had stopped.");
    ctx.manager->takeSnapshot(false);
    setLatestSlotId(10);
    pause->pause();

    auto save = command(true);
    ASSERT_TRUE(save->start(nullptr));
    w.pump();
    SaveWindowQiv* window = save->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getId(), "save-window");
    EXPECT_EQ(pause->count(), 2);
    EXPECT_TRUE(save->isRunning());
    EXPECT_EQ(window->getCurrentPage(), 1);
    // The save window's footer: any file and close only.
    EXPECT_EQ(w.find(window, "quick-button"), nullptr);
    EXPECT_EQ(w.find(window, "save-on-exit-button"), nullptr);
    EXPECT_NE(w.find(window, "any-button"), nullptr);
    // Slot 9 stands at position 1 with its summary; empty slots stay enabled in save mode.
    SaveSlotButton* nine = window->getSlotButton(1);
    EXPECT_EQ(nine->getChapter()->getText(), u"Prologue");
    EXPECT_EQ(nine->getComment()->getText(), u"before the gate");
    EXPECT_NE(nine->getThumbnail()->getImage(), nullptr);
    EXPECT_TRUE(nine->getBody()->isVisible());
    EXPECT_TRUE(window->getSlotButton(4)->getModel().isEnabled());
    EXPECT_EQ(window->getSlotButton(4)->getText(), u"NO DATA");
    w.savePicture("save-window");

    w.click(window->getSlotButton(4));
    SaveConfirmWindowQiv* confirm = window->getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(window->getState(), SaveWindowQiv::Confirming);
    EXPECT_EQ(confirm->getCaptionLabel()->getText(), u"Save : 12");
    EXPECT_EQ(text(confirm, "chapter"), u"Chapter 2");
    EXPECT_EQ(text(confirm, "message"), u"The rain had stopped.");
    // While the confirmation is open the save window ignores Escape and its page buttons.
    w.key(27); // to the confirmation window, which has the focus
    EXPECT_EQ(window->getConfirmWindow(), nullptr);
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(window->getState(), SaveWindowQiv::Idle);

    w.click(window->getSlotButton(4));
    confirm = window->getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(confirm->getCommentEdit()->hasFocus());
    w.type(u"at the gate");
    w.savePicture("save-confirm");
    w.click(w.find(confirm, "save-button"));
    EXPECT_EQ(window->getState(), SaveWindowQiv::Idle);
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(window->getCurrentPage(), 1);
    EXPECT_EQ(getLatestSlotId(), 12);
    ContextSummaryPtr written = ctx.manager->readSlotSummary(12);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->getString("comment")->getText(), u"at the gate");
    EXPECT_EQ(window->getSlotButton(4)->getChapter()->getText(), u"Chapter 2");
    EXPECT_EQ(window->getSlotButton(4)->getComment()->getText(), u"at the gate");

    w.key(27);
    EXPECT_FALSE(save->isRunning());
    EXPECT_EQ(save->getWindow(), nullptr);
    EXPECT_EQ(pause->count(), 1);
}

TEST_F(SaveWindows, LoadWindowSlotsAndFooter)
{
    ASSERT_TRUE(ctx.saveSlot(1, 11, u"One", u""));
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getContextFilePath(u"onexit.sdt"), 5, u"Exit", u"", u"", 1700000100));
    auto load = command(false, u"onexit.sdt");
    ASSERT_TRUE(load->start(nullptr));
    w.pump();
    SaveWindowQiv* window = load->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getId(), "load-window");
    EXPECT_EQ(window->getCurrentPage(), 0);
    // An empty comment shows the message; an empty slot is disabled and shows "NO DATA" alone.
    EXPECT_EQ(window->getSlotButton(1)->getComment()->getText(), u"Message of slot 1");
    SaveSlotButton* empty = window->getSlotButton(0);
    EXPECT_FALSE(empty->getModel().isEnabled());
    EXPECT_EQ(empty->getText(), u"NO DATA");
    EXPECT_FALSE(empty->getBody()->isVisible());
    auto* quick = w.findAs<PushButton>(window, "quick-button");
    ASSERT_NE(quick, nullptr);
    EXPECT_FALSE(quick->getModel().isEnabled());
    auto* onExit = w.findAs<PushButton>(window, "save-on-exit-button");
    ASSERT_NE(onExit, nullptr);
    EXPECT_TRUE(onExit->getModel().isEnabled());
    w.savePicture("load-window");

    // Page 2 is empty; back on page 1 slot 1 loads and the window closes.
    w.click(w.find(window, "page01"));
    EXPECT_EQ(window->getCurrentPage(), 1);
    EXPECT_FALSE(window->getSlotButton(1)->getModel().isEnabled());
    w.click(w.find(window, "page00"));
    EXPECT_EQ(window->getCurrentPage(), 0);
    ctx.holder.value = 77;
    w.click(window->getSlotButton(1));
    ASSERT_NE(window->getConfirmWindow(), nullptr);
    EXPECT_EQ(window->getConfirmWindow()->getCommentEdit(), nullptr);
    EXPECT_EQ(text(window->getConfirmWindow(), "chapter"), u"One");
    w.key(13);
    EXPECT_EQ(ctx.holder.value, 11);
    EXPECT_FALSE(load->isRunning());
    EXPECT_EQ(load->getWindow(), nullptr);
    EXPECT_EQ(pause->count(), 0);
    EXPECT_EQ(getLatestSlotId(), -1);
}

// A slot whose file cannot be read is not a free slot: the load window shows that it is damaged
// (or another game's) and does not offer it, the save window shows the same and replaces the file
// only when the player confirms, as for any slot. The file stays until then.
TEST_F(SaveWindows, DamagedAndForeignSavesAreMarkedKeptAndReplacedOnlyAfterAsking)
{
    ctx.manager->setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Game:2");
    ASSERT_TRUE(ctx.saveSlot(3, 30, u"Three"));
    ctx.manager->setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Game:1");
    for (int32_t slot : { 0, 1, 2 })
        ASSERT_TRUE(ctx.saveSlot(slot, slot + 10, u"Slot"));
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getContextFilePath(u"onexit.sdt"), 5, u"Exit", u"", u"", ctx.now));
    auto path = [this](int32_t slot) { return ctx.dir.file("slot00" + std::to_string(slot) + ".sdt"); };
    // Slot 1 cut in half (inside its thumbnail), slot 2 and the save-on-exit file short of their last
    // bytes (inside the saved state, behind a summary that reads).
    auto cut = [](const std::string& file, size_t keep) {
        std::string bytes = testsupport::readWholeFile(file);
        ASSERT_GT(bytes.size(), keep);
        testsupport::writeWholeFile(file, bytes.substr(0, keep ? keep : bytes.size() - 3));
    };
    cut(path(1), testsupport::readWholeFile(path(1)).size() / 2);
    cut(path(2), 0);
    cut(ctx.dir.file("onexit.sdt"), 0);
    const std::string damaged = testsupport::readWholeFile(path(1));

    using Look = SaveSlotButton::Look;
    const std::pair<Look, const char16_t*> expected[] = { { Look::Filled, u"" }, { Look::Damaged, u"DAMAGED DATA" },
        { Look::Damaged, u"DAMAGED DATA" }, { Look::OtherGame, u"DATA OF ANOTHER GAME OR VERSION" },
        { Look::Empty, u"NO DATA" } };
    auto expectSlots = [&](SaveWindowQiv* window) {
        for (int32_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            SaveSlotButton* button = window->getSlotButton(i);
            EXPECT_EQ(button->getLook(), expected[i].first);
            EXPECT_EQ(button->getText(), expected[i].second);
            EXPECT_EQ(button->getBody()->isVisible(), i == 0);
            EXPECT_EQ(button->getModel().isEnabled(), i == 0 || window->isSaveMode());
        }
    };

    auto load = command(false, u"onexit.sdt");
    ASSERT_TRUE(load->start(nullptr));
    w.pump();
    SaveWindowQiv* window = load->getWindow();
    expectSlots(window);
    EXPECT_FALSE(w.findAs<PushButton>(window, "save-on-exit-button")->getModel().isEnabled());
    w.savePicture("load-window-damaged");
    // A click on the damaged slot neither asks nor loads.
    ctx.holder.value = 77;
    w.click(window->getSlotButton(1));
    EXPECT_EQ(window->getConfirmWindow(), nullptr);
    EXPECT_EQ(ctx.holder.value, 77);
    w.key(27);
    EXPECT_FALSE(load->isRunning());

    auto save = command(true);
    ASSERT_TRUE(save->start(nullptr));
    w.pump();
    window = save->getWindow();
    expectSlots(window);
    w.savePicture("save-window-damaged");
    // Cancelled: the damaged file stays as it was.
    w.click(window->getSlotButton(1));
    ASSERT_NE(window->getConfirmWindow(), nullptr);
    EXPECT_EQ(window->getConfirmWindow()->getCaptionLabel()->getText(), u"Save : 01");
    w.key(27);
    EXPECT_EQ(window->getConfirmWindow(), nullptr);
    EXPECT_EQ(testsupport::readWholeFile(path(1)), damaged);
    // Confirmed: a sound save takes its place.
    ctx.holder.value = 21;
    ctx.manager->takeSnapshot(false);
    w.click(window->getSlotButton(1));
    ASSERT_NE(window->getConfirmWindow(), nullptr);
    w.key(13);
    EXPECT_EQ(window->getState(), SaveWindowQiv::Idle);
    EXPECT_EQ(window->getSlotButton(1)->getLook(), Look::Filled);
    EXPECT_TRUE(window->getSlotButton(1)->getBody()->isVisible());
    EXPECT_EQ(ctx.manager->inspectSlot(1).state, ContextManager::SaveFileState::Sound);
    EXPECT_EQ(getLatestSlotId(), 1);
}

// The slots and the confirmation show a message longer than their labels cut after a whole
// character, with an ellipsis; a message that fits stands whole.
TEST_F(SaveWindows, LongMessagesShowWholeCharacters)
{
    const std::u16string messages[] = {
        u"「また来たのね、旅の人さん」と、花の向こうで誰かが笑った。",
        u"風がやわらかく吹いていた。",
    };
    for (int32_t slot = 0; slot < 2; ++slot)
        ASSERT_TRUE(ctx.saveAs(ctx.manager->getSlotFilePath(slot), slot, u"第一章　星の庭", messages[slot], u"", ctx.now));
    auto load = command(false);
    ASSERT_TRUE(load->start(nullptr));
    w.pump();
    SaveWindowQiv* window = load->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->getSlotButton(0)->getComment()->getShownText(), messages[0]);
    EXPECT_EQ(window->getSlotButton(1)->getComment()->getShownText(), messages[1]);
    for (int32_t slot = 0; slot < 2; ++slot)
        expectWholeCharacters(window->getSlotButton(slot)->getComment(), messages[slot], "slot " + std::to_string(slot));
    w.savePicture("load-window-long-message");
    for (int32_t slot = 0; slot < 2; ++slot) {
        w.click(window->getSlotButton(slot));
        ASSERT_NE(window->getConfirmWindow(), nullptr);
        auto* message = w.findAs<TextLabel>(window->getConfirmWindow(), "message");
        expectWholeCharacters(message, messages[slot], "confirmation " + std::to_string(slot));
        w.savePicture("load-confirm-message-" + std::to_string(slot));
        w.key(27);
    }
}

TEST_F(SaveWindows, AFailedWriteIsShownOnceByTheWindowsOwnBox)
{
    // The saves' folder is a file: nothing can be written there. Level 2 is what the player is shown.
    testsupport::writeWholeFile(ctx.dir.file("file"), "not a folder");
    ctx.manager->setDirectory(ctx.dir.wideFile("file"));
    // Nothing at level 2, which the player would be shown a second time.
    const uint64_t shownBefore = ruvo::core::errorReportCount();
    testsupport::LogCapture warned(3);
    auto save = command(true);
    saveIntoTheFirstSlotAndFail(*save);
    w.savePicture("save-failed-write");
    w.key(13);
    EXPECT_EQ(save->getWindow()->getFailureBox(), nullptr);
    w.rightClick(3, 3);
    EXPECT_FALSE(save->isRunning());

    UserCmdQuickSaveQiv quickSave { ctx.manager, ctx.proxy.get(), w.root(), pause, &factory };
    const std::u16string quickPath = ctx.manager->getQuickSavePathForSave();
    quickSave.start(nullptr);
    w.pump();
    w.key(13);
    EXPECT_EQ(quickSave.getState(), UserCmdQuickSaveQiv::FailureShown);
    auto* box = dynamic_cast<MessageBoxQiv*>(quickSave.getFailureBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->frame().getTextLabel()->getText(), quickSaveFailureText(quickPath));
    w.key(13);
    EXPECT_FALSE(quickSave.isRunning());
    EXPECT_EQ(ruvo::core::errorReportCount(), shownBefore);
    // The log, where the boxes point, has why each write failed.
    for (const std::u16string& path : { ctx.manager->getSlotFilePath(0), quickPath })
        EXPECT_EQ(warned.count(u"The game could not be saved [" + path + u"]: "), 1u) << warned.text();
}

// Damaged slots paged through fill the log file's lines for the minute with their warnings. Each box
// that then sends the player to the log finds its reason there: a failed load, a damaged quick
// save, a failed save and a failed quick save.
TEST_F(SaveWindows, EveryBoxThatNamesTheLogFindsItsReasonThereAfterAFlood)
{
    const int debugLevel = ruvo::core::getLogOutputLevel(u"DebugString");
    ruvo::core::setLogOutputLevel(u"DebugString", 0);
    testsupport::TempDir logDir;
    const std::string logPath = logDir.file("user.log");
    ASSERT_TRUE(ruvo::core::addLogFileOutput(u"FloodedUserLog", 3, ruvo::platform::utf8ToUtf16(logPath), true));
    for (int32_t slot = 10; slot < 10 + 2 * int32_t(ruvo::core::LogLinesPerWindow); ++slot) {
        testsupport::writeWholeFile(ruvo::platform::utf16ToUtf8(ctx.manager->getSlotFilePath(slot)), "cut");
        ASSERT_EQ(ctx.manager->inspectSlot(slot).state, ContextManager::SaveFileState::Damaged);
    }
    {
        // The minute's lines are taken: the rest is left out.
        const std::u16string flooded = testsupport::readLogFile(logPath);
        size_t lines = 0;
        for (size_t at = 0; (at = flooded.find(u"\r\n", at)) != std::u16string::npos; at += 2)
            ++lines;
        ASSERT_EQ(lines, ruvo::core::LogLinesPerWindow);
    }

    ASSERT_TRUE(ctx.saveSlot(1, 11, u"One"));
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickFilePath(0), 5, u"Quick", u"", u"", ctx.now));
    const std::string quick = ruvo::platform::utf16ToUtf8(ctx.manager->getQuickFilePath(0));
    testsupport::writeWholeFile(quick, testsupport::readWholeFile(quick).substr(0, 100));
    UserCmdQuickLoadQiv quickLoad { ctx.manager, ctx.proxy.get(), w.root(), pause, &factory };
    UserCmdQuickSaveQiv quickSave { ctx.manager, ctx.proxy.get(), w.root(), pause, &factory };
    auto load = command(false);
    auto save = command(true);
    // The box each shows.
    auto boxText = [](MessageBoxBase* box) {
        auto* shown = dynamic_cast<MessageBoxQiv*>(box);
        return shown ? shown->frame().getTextLabel()->getText() : u"<no box>";
    };
    struct Case {
        const char* name;
        std::function<std::u16string()> fail; // gives the box's text
        std::u16string reason; // the start of the log's line
    };
    const Case cases[] = {
        { "failed load",
            [&] {
                ctx.holder.refuseLoad = true;
                load->start(nullptr);
                w.pump();
                w.click(load->getWindow()->getSlotButton(1));
                w.key(13);
                ctx.holder.refuseLoad = false;
                return boxText(load->getWindow()->getFailureBox());
            },
            u"The game could not be loaded [" + ctx.manager->getSlotFilePath(1) + u"]: " },
        { "damaged quick save",
            [&] {
                quickLoad.start(nullptr);
                w.pump();
                return boxText(quickLoad.getMessageBox());
            },
            u"The save file could not be read [" + ctx.manager->getQuickFilePath(0) + u"]: " },
        { "failed save",
            [&] {
                // The saves' folder is a file from here on: nothing can be written there.
                testsupport::writeWholeFile(ctx.dir.file("file"), "not a folder");
                ctx.manager->setDirectory(ctx.dir.wideFile("file"));
                save->start(nullptr);
                w.pump();
                w.click(save->getWindow()->getSlotButton(0));
                w.key(13);
                return boxText(save->getWindow()->getFailureBox());
            },
            u"The game could not be saved [" + ctx.dir.wideFile("file/slot000.sdt") + u"]: " },
        { "failed quick save",
            [&] {
                quickSave.start(nullptr);
                w.pump();
                w.key(13);
                return boxText(quickSave.getFailureBox());
            },
            u"The game could not be saved [" + ctx.dir.wideFile("file/quick0.sdt") + u"]: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string shown = c.fail();
        EXPECT_NE(shown.find(u"The details were written to the log file:\n" + ruvo::platform::utf8ToUtf16(logPath)),
            std::u16string::npos)
            << ruvo::platform::utf16ToUtf8(shown);
        w.key(13);
        const std::u16string file = testsupport::readLogFile(logPath);
        EXPECT_NE(file.find(u" " + c.reason), std::u16string::npos) << ruvo::platform::utf16ToUtf8(file);
    }
    ruvo::core::setLogOutputLevel(u"FloodedUserLog", 0);
    ruvo::core::setLogOutputLevel(u"DebugString", debugLevel);
}

// The quick button of the load window is there to use whenever a quick file is: it offers the
// quick load's list, where a file that cannot be loaded is marked and cannot be chosen.
TEST_F(SaveWindows, TheQuickButtonOffersTheQuickFilesWithTheUnloadableOnesMarked)
{
    ctx.manager->setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Game:1");
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickFilePath(0), 5, u"Quick", u"", u"", ctx.now));
    const std::string cut = ctx.dir.file("quick0.sdt");
    testsupport::writeWholeFile(cut, testsupport::readWholeFile(cut).substr(0, 100));

    auto load = command(false);
    ASSERT_TRUE(load->start(nullptr));
    w.pump();
    SaveWindowQiv* window = load->getWindow();
    auto* quick = w.findAs<PushButton>(window, "quick-button");
    ASSERT_NE(quick, nullptr);
    ASSERT_TRUE(quick->getModel().isEnabled());
    ctx.holder.value = 77;
    w.click(quick);
    SaveConfirmWindowQiv* confirm = window->getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getCaptionLabel()->getText(), u"Quick Load");
    EXPECT_EQ(text(confirm, "chapter"), u"DAMAGED DATA");
    EXPECT_FALSE(confirm->getOkButton()->getModel().isEnabled());
    w.savePicture("load-window-quick-damaged");
    w.key(13);
    EXPECT_EQ(window->getConfirmWindow(), confirm);
    w.key(27);
    EXPECT_EQ(window->getConfirmWindow(), nullptr);
    EXPECT_EQ(ctx.holder.value, 77);

    // A newer file that loads: offered first, and loaded from the list.
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickFilePath(1), 6, u"Newer", u"", u"", ctx.now + 60));
    ctx.holder.value = 77;
    w.click(quick);
    confirm = window->getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(confirm->getDateList(), nullptr);
    EXPECT_EQ(confirm->getDateList()->getItemCount(), 2u);
    EXPECT_EQ(text(confirm, "chapter"), u"Newer");
    w.key(13);
    EXPECT_EQ(ctx.holder.value, 6);
    EXPECT_FALSE(load->isRunning());
}

TEST_F(SaveWindows, FailureBoxesAndTheRightButton)
{
    ctx.proxy->saveSwitch().setEnabled(false);
    auto save = command(true);
    SaveWindowQiv* window = saveIntoTheFirstSlotAndFail(*save);
    w.savePicture("save-failed");
    // The box has the focus; the save window ignores its buttons meanwhile.
    window->actionPerformed({ nullptr, 0, { SaveWindowQiv::CodeClose, 0, 0 } });
    EXPECT_TRUE(window->isOpen());
    w.key(13);
    EXPECT_EQ(window->getState(), SaveWindowQiv::Idle);
    EXPECT_EQ(window->getFailureBox(), nullptr);
    EXPECT_EQ(getLatestSlotId(), -1);
    // A right-button press anywhere closes the window.
    w.rightClick(3, 3);
    EXPECT_FALSE(save->isRunning());

    // A failed load restarts the game (the holder is reset) and says so.
    ctx.proxy->saveSwitch().setEnabled(true);
    ASSERT_TRUE(ctx.saveSlot(3, 33, u"Three"));
    ctx.holder.refuseLoad = true;
    ctx.holder.value = 5;
    auto load = command(false);
    load->start(nullptr);
    w.pump();
    w.click(load->getWindow()->getSlotButton(3));
    w.key(13);
    ASSERT_EQ(load->getWindow()->getState(), SaveWindowQiv::FailureShown);
    // It names the file and where the log has the reason.
    EXPECT_EQ(dynamic_cast<MessageBoxQiv*>(load->getWindow()->getFailureBox())->frame().getTextLabel()->getText(),
        loadFailureText(ctx.manager->getSlotFilePath(3)));
    EXPECT_EQ(ctx.holder.value, 0);
    // The window belonged to the game that is gone: closing the box closes it too.
    w.key(13);
    EXPECT_FALSE(load->isRunning());
    EXPECT_EQ(load->getWindow(), nullptr);
    EXPECT_EQ(pause->count(), 0);
}

TEST_F(SaveWindows, FirstPageFromTheLatestSlot)
{
    const std::pair<int32_t, int32_t> cases[] = { { -1, 0 }, { 7, 0 }, { 8, 1 }, { 63, 7 } };
    for (auto [slot, page] : cases) {
        setLatestSlotId(slot);
        auto window = ruvo::imagecompo::makeComponent<SaveWindowQiv>(w.root(), true, u"", ctx.manager,
            ctx.proxy.get(), &factory);
        EXPECT_EQ(window->getCurrentPage(), page) << slot;
        w.pump();
        auto* radio = w.findAs<ruvo::qiv::RadioButton>(window.get(), "page0" + std::to_string(page));
        ASSERT_NE(radio, nullptr);
        EXPECT_TRUE(radio->getModel().isSelected()) << slot;
        w.root()->removeChild(window.get());
    }
    for (int32_t bad : { 64, -2, 1000 }) {
        setLatestSlotId(bad);
        EXPECT_EQ(getLatestSlotId(), -1);
    }
}

// By keys alone: the first Down or Right lights the first slot that can be chosen (the save
// window's first, the load window's first with a save), Enter asks, Enter again saves or loads.
TEST_F(SaveWindows, TheFirstArrowKeyLightsTheFirstSlotThatCanBeChosen)
{
    ASSERT_TRUE(ctx.saveSlot(2, 22, u"Two"));
    struct Case {
        bool save;
        int arrow;
        int32_t position;
    } cases[] = { { true, 40, 0 }, { true, 39, 0 }, { false, 40, 2 }, { false, 39, 2 } };
    for (const Case& c : cases) {
        const std::string name = std::string(c.save ? "save" : "load") + " key " + std::to_string(c.arrow);
        setLatestSlotId(-1);
        ctx.holder.value = 5;
        auto cmd = command(c.save);
        ASSERT_TRUE(cmd->start(nullptr));
        w.pump();
        SaveWindowQiv* window = cmd->getWindow();
        w.key(c.arrow);
        SaveSlotButton* slot = window->getSlotButton(c.position);
        EXPECT_TRUE(slot->showsFocusMark()) << name;
        w.key(13);
        ASSERT_NE(window->getConfirmWindow(), nullptr) << name;
        if (!c.save) {
            EXPECT_TRUE(w.find(window->getConfirmWindow(), "load-button")->showsFocusMark()) << name;
        }
        w.key(13);
        if (c.save) {
            EXPECT_EQ(getLatestSlotId(), 0) << name;
            EXPECT_EQ(window->getSlotButton(0)->getLook(), SaveSlotButton::Look::Filled) << name;
            // The slot has the focus again once the confirmation has gone.
            EXPECT_TRUE(slot->showsFocusMark()) << name;
            w.key(27);
            std::remove(ruvo::platform::utf16ToUtf8(ctx.manager->getSlotFilePath(0)).c_str());
        } else {
            EXPECT_EQ(ctx.holder.value, 22) << name;
        }
        EXPECT_FALSE(cmd->isRunning()) << name;
    }
}

TEST_F(SaveWindows, SlotTitlesAndAnyFile)
{
    setLatestSlotId(5);
    int asked = 0;
    std::u16string lastTitle;
    std::u16string lastFilter;
    std::u16string answer;
    bool installed = true;
    saveFileChooser() = [&](bool, const std::u16string&, const std::u16string& title, const std::u16string& filter,
                            const std::u16string& extension) -> std::optional<std::u16string> {
        ++asked;
        lastTitle = title;
        lastFilter = filter + u"|" + extension;
        if (!installed)
            return std::nullopt;
        return answer;
    };
    auto save = command(true);
    save->start(nullptr);
    w.pump();
    SaveWindowQiv* window = save->getWindow();
    w.click(window->getSlotButton(5));
    EXPECT_EQ(window->getConfirmWindow()->getCaptionLabel()->getText(), u"Save : 05");
    w.key(27);
    // Any file: a cancelled dialog does nothing; a chosen path is confirmed and written.
    w.click(w.find(window, "any-button"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lastTitle, u"Save Game Data");
    EXPECT_EQ(lastFilter, u"Saved game data file(*.sdt)|sdt");
    EXPECT_EQ(window->getConfirmWindow(), nullptr);
    answer = ctx.manager->getContextFilePath(u"mine.sdt");
    w.click(w.find(window, "any-button"));
    ASSERT_NE(window->getConfirmWindow(), nullptr);
    EXPECT_EQ(window->getConfirmWindow()->getCaptionLabel()->getText(), u"Save : File user selected");
    w.key(13);
    EXPECT_NE(ctx.manager->readFileSummary(answer), nullptr);
    EXPECT_EQ(getLatestSlotId(), 5);
    // Without a dialog program the player is told so; the window works again once the box is closed.
    installed = false;
    w.click(w.find(window, "any-button"));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(window->getConfirmWindow(), nullptr);
    auto* box = dynamic_cast<MessageBoxQiv*>(window->getFailureBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->frame().getTextLabel()->getText(),
        u"No window for choosing a file can be opened.\nInstall zenity or kdialog to use it.");
    EXPECT_EQ(window->getState(), SaveWindowQiv::FailureShown);
    w.key(13);
    EXPECT_EQ(window->getState(), SaveWindowQiv::Idle);
    installed = true;
    // An extension shorter than 2 characters opens no dialog.
    ctx.manager->setExtension(u".");
    w.click(w.find(window, "any-button"));
    EXPECT_EQ(asked, 3);
}

TEST_F(SaveWindows, LatestSlotIdInTheSettings)
{
    tyr::test::XdgSandbox sandbox;
    auto reader = tyr::test::makeScenarioReader({ { "Registry", tyr::test::registryOption(u"Maker", u"Game") } });
    auto stored = [&](std::optional<int32_t> value) {
        if (value) {
            AppSettingsWriter writer(reader.get(), u"");
            writer.writeInt("LatestSlotId", *value);
        }
        setLatestSlotId(-1);
        readLatestSlotId(reader.get());
        return getLatestSlotId();
    };
    EXPECT_EQ(stored(std::nullopt), -1);
    EXPECT_EQ(stored(12), 12);
    EXPECT_EQ(stored(64), -1);
    EXPECT_EQ(stored(-5), -1);
    EXPECT_EQ(stored(63), 63);
    setLatestSlotId(40);
    writeLatestSlotId(reader.get());
    setLatestSlotId(-1);
    readLatestSlotId(reader.get());
    EXPECT_EQ(getLatestSlotId(), 40);
}
