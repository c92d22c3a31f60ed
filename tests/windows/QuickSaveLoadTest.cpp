// Quick save and quick load with the confirmation window: the default comment, the date list with
// previews, the path argument used once, the boxes; and the confirmation window's clock and comment.
#include "app/context/UserSaveLoadProxy.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/WideFormat.h"
#include "scenario/PauseState.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"
#include "tests/windows/ContextFixture.h"
#include "tests/windows/WindowFixture.h"
#include "ui/DropDownList.h"
#include "ui/EditBox.h"
#include "ui/ImageLabel.h"
#include "ui/ListBox.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/TextLabel.h"
#include "windows/MessageBox.h"
#include "windows/QuickSaveLoad.h"
#include "windows/SaveConfirmWindow.h"

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

using namespace tyr;
using tyr::test::ContextFixture;
using tyr::test::WindowFixture;
using ruvo::qiv::TextLabel;

namespace {

class QuickCommands : public ::testing::Test {
protected:
    std::u16string text(ruvo::imagecompo::Component* from, const std::string& id)
    {
        auto* label = w.findAs<TextLabel>(from, id);
        return label ? label->getText() : u"<none>";
    }

    WindowFixture w;
    ContextFixture ctx;
    std::shared_ptr<PauseState> pause = std::make_shared<PauseState>();
    MessageBoxFactoryQiv factory { w.root() };
    UserCmdQuickSaveQiv quickSave { ctx.manager, ctx.proxy.get(), w.root(), pause, &factory };
    UserCmdQuickLoadQiv quickLoad { ctx.manager, ctx.proxy.get(), w.root(), pause, &factory };
};

}

TEST_F(QuickCommands, QuickSaveWithTheDefaultCommentAndItsFailureBox)
{
    quickSave.setDefaultComment(u"Autumn");
    ASSERT_TRUE(quickSave.start(nullptr));
    w.pump();
    EXPECT_EQ(pause->count(), 1);
    SaveConfirmWindowQiv* confirm = quickSave.getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getCaptionLabel()->getText(), u"Quick Save Confirmation");
    EXPECT_EQ(confirm->getComment(), u"Autumn");
    // Running already: a second start does nothing.
    EXPECT_FALSE(quickSave.start(nullptr));
    quickSave.execute();
    EXPECT_EQ(quickSave.getConfirmWindow(), confirm);
    // Cancel writes nothing.
    w.key(27);
    EXPECT_FALSE(quickSave.isRunning());
    EXPECT_EQ(pause->count(), 0);
    EXPECT_TRUE(ctx.manager->listQuickSaves().empty());

    quickSave.start(nullptr);
    w.pump();
    w.key(13);
    auto saves = ctx.manager->listQuickSaves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].summary->getString("comment")->getText(), u"Autumn");
    EXPECT_FALSE(quickSave.isRunning());

    // Refused: the box names the file and the log, which says why.
    ctx.proxy->saveSwitch().setEnabled(false);
    const std::u16string next = ctx.manager->getQuickSavePathForSave();
    testsupport::LogCapture warnings(3);
    quickSave.start(nullptr);
    w.pump();
    w.key(13);
    ASSERT_EQ(quickSave.getState(), UserCmdQuickSaveQiv::FailureShown);
    auto* box = dynamic_cast<MessageBoxQiv*>(quickSave.getFailureBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->frame().getTextLabel()->getText(), quickSaveFailureText(next));
    EXPECT_EQ(warnings.count(u"The game could not be saved [" + next + u"]: saving is switched off"), 1u);
    EXPECT_TRUE(quickSave.isRunning());
    EXPECT_EQ(pause->count(), 1);
    w.key(13);
    EXPECT_FALSE(quickSave.isRunning());
    EXPECT_EQ(pause->count(), 0);

    // A log file that cannot take the line (a full disk; here one that cannot be opened): the box
    // says why itself, and names no log.
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("user.log"));
    ASSERT_TRUE(ruvo::core::addLogFileOutput(u"QuickSaveLog", 3, dir.wideFile("user.log"), true));
    quickSave.start(nullptr);
    w.pump();
    w.key(13);
    box = dynamic_cast<MessageBoxQiv*>(quickSave.getFailureBox());
    ASSERT_NE(box, nullptr);
    const std::u16string message = ruvo::util::formatString(ruvo::core::translate("Failed to save game!\n[%s]"), next);
    EXPECT_EQ(box->frame().getTextLabel()->getText(),
        message + u"\n\nThe game could not be saved [" + next + u"]: saving is switched off by the scenario");
    w.key(13);
    ruvo::core::setLogOutputLevel(u"QuickSaveLog", 0);
}

TEST_F(QuickCommands, QuickLoadOffersTheDatesNewestFirst)
{
    // No quick save: a box, and the command ends at once.
    quickLoad.start(nullptr);
    w.pump();
    EXPECT_FALSE(quickLoad.isRunning());
    EXPECT_EQ(pause->count(), 0);
    auto* none = dynamic_cast<MessageBoxQiv*>(quickLoad.getMessageBox());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->frame().getTextLabel()->getText(), u"There are no quick saved data.");
    w.key(13);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickSavePathForSave(), 100 + i, u"Quick " + std::u16string(1, u'A' + i),
            u"", u"", 1700000000 + 3600 * i));
    ctx.holder.value = 0;
    ASSERT_TRUE(quickLoad.start(nullptr));
    w.pump();
    SaveConfirmWindowQiv* confirm = quickLoad.getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(pause->count(), 1);
    ruvo::qiv::DropDownList* dates = confirm->getDateList();
    ASSERT_NE(dates, nullptr);
    ASSERT_EQ(dates->getItemCount(), 3u);
    ContextSummaryDate newest(1700000000 + 7200);
    ContextSummaryDate oldest(1700000000);
    EXPECT_EQ(dates->getItemText(0), formatSummaryDate(&newest));
    EXPECT_EQ(dates->getItemText(2), formatSummaryDate(&oldest));
    EXPECT_EQ(text(confirm, "chapter"), u"Quick C");
    EXPECT_EQ(confirm->getDateLabel(), nullptr);

    // Highlighting previews, closing the list without a choice shows the selected one again.
    confirm->stateChanged({ static_cast<ruvo::qiv::UIComponent*>(dates), 0, ruvo::qiv::DropDownList::HotChanged, 2 });
    EXPECT_EQ(text(confirm, "chapter"), u"Quick A");
    EXPECT_EQ(confirm->getSelectedEntry(), 0);
    confirm->stateChanged({ static_cast<ruvo::qiv::UIComponent*>(dates), 0, ruvo::qiv::DropDownList::DropBoxChanged, 0 });
    EXPECT_EQ(text(confirm, "chapter"), u"Quick C");
    // Events from elsewhere are ignored.
    confirm->stateChanged({ nullptr, 0, ruvo::qiv::DropDownList::HotChanged, 1 });
    EXPECT_EQ(text(confirm, "chapter"), u"Quick C");
    dates->openDropBox();
    w.pump();
    w.savePicture("quick-load-dates");
    dates->closeDropBox();
    dates->setSelectedIndex(1);
    w.pump();
    EXPECT_EQ(confirm->getSelectedEntry(), 1);
    EXPECT_EQ(text(confirm, "chapter"), u"Quick B");
    EXPECT_EQ(confirm->getSelectedPath(), ctx.manager->listQuickSaves()[1].path);
    w.key(13);
    EXPECT_EQ(ctx.holder.value, 101);
    EXPECT_FALSE(quickLoad.isRunning());
    EXPECT_EQ(pause->count(), 0);
}

// A quick file cut or of another version is listed with its mark and the time it was written, and
// cannot be loaded; when no quick file loads, the box says why of the newest instead.
TEST_F(QuickCommands, DamagedAndForeignQuickFilesAreMarkedAndNotLoaded)
{
    ctx.manager->setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Game:2");
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickFilePath(2), 12, u"Foreign", u"", u"", 1700000000));
    ctx.manager->setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Game:1");
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickFilePath(0), 10, u"Sound", u"Hello", u"", 1700000000));
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickFilePath(1), 11, u"Cut", u"", u"", 1700000000));
    const std::string cut = ctx.dir.file("quick1.sdt");
    const std::string bytes = testsupport::readWholeFile(cut);
    testsupport::writeWholeFile(cut, bytes.substr(0, bytes.size() / 2));
    auto setWritten = [](const std::string& path, int64_t time) {
        const struct timespec times[2] = { { time, 0 }, { time, 0 } };
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    setWritten(cut, 1700009000);
    setWritten(ctx.dir.file("quick2.sdt"), 1700005000);

    ctx.holder.value = 0;
    ASSERT_TRUE(quickLoad.start(nullptr));
    w.pump();
    SaveConfirmWindowQiv* confirm = quickLoad.getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    ruvo::qiv::DropDownList* dates = confirm->getDateList();
    ASSERT_NE(dates, nullptr);
    ContextSummaryDate cutWritten(1700009000), foreignWritten(1700005000), saved(1700000000);
    EXPECT_EQ(dates->getItemText(0), formatSummaryDate(&cutWritten) + u"\u3000DAMAGED DATA");
    EXPECT_EQ(dates->getItemText(1), formatSummaryDate(&foreignWritten) + u"\u3000DATA OF ANOTHER GAME OR VERSION");
    EXPECT_EQ(dates->getItemText(2), formatSummaryDate(&saved));
    // The newest that loads is chosen.
    EXPECT_EQ(confirm->getSelectedEntry(), 2);
    EXPECT_EQ(dates->getSelectedIndex(), 2u);
    EXPECT_TRUE(confirm->getOkButton()->getModel().isEnabled());
    EXPECT_EQ(text(confirm, "chapter"), u"Sound");

    // Highlighting the damaged one shows its mark and nothing of the other entry.
    confirm->stateChanged({ static_cast<ruvo::qiv::UIComponent*>(dates), 0, ruvo::qiv::DropDownList::HotChanged, 0 });
    EXPECT_EQ(text(confirm, "chapter"), u"DAMAGED DATA");
    EXPECT_EQ(text(confirm, "message"), u"");
    EXPECT_EQ(w.findAs<ruvo::qiv::ImageLabel>(confirm, "thumbnail")->getImage(), nullptr);
    // Chosen, it cannot be confirmed: neither the button nor Enter loads it.
    dates->setSelectedIndex(1);
    w.pump();
    EXPECT_EQ(text(confirm, "chapter"), u"DATA OF ANOTHER GAME OR VERSION");
    EXPECT_FALSE(confirm->getOkButton()->getModel().isEnabled());
    w.savePicture("quick-load-foreign");
    w.key(13);
    EXPECT_TRUE(quickLoad.isConfirming());
    EXPECT_EQ(ctx.holder.value, 0);
    dates->setSelectedIndex(2);
    w.pump();
    EXPECT_TRUE(confirm->getOkButton()->getModel().isEnabled());
    w.key(13);
    EXPECT_EQ(ctx.holder.value, 10);
    EXPECT_FALSE(quickLoad.isRunning());

    // None loads: one box about the newest file, naming it; the command ends at once.
    const std::u16string cutPath = ctx.manager->getQuickFilePath(1);
    const std::u16string foreignPath = ctx.manager->getQuickFilePath(2);
    const std::pair<const char*, std::u16string> cases[] = {
        { "quick0.sdt", u"The quick saved data is damaged.\n[" + cutPath + u"]" },
        { "quick1.sdt", u"The quick saved data is of another game or version.\n[" + foreignPath + u"]" },
    };
    for (const auto& [removed, shown] : cases) {
        SCOPED_TRACE(removed);
        std::filesystem::remove(ctx.dir.file(removed));
        quickLoad.start(nullptr);
        w.pump();
        EXPECT_FALSE(quickLoad.isRunning());
        EXPECT_EQ(quickLoad.getConfirmWindow(), nullptr);
        EXPECT_EQ(pause->count(), 0);
        auto* box = dynamic_cast<MessageBoxQiv*>(quickLoad.getMessageBox());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->frame().getTextLabel()->getText().substr(0, shown.size()), shown);
        w.savePicture(std::string("quick-load-none-loads-") + removed);
        w.key(13);
    }
    // The file named by the argument is marked the same way.
    boost::any argument = foreignPath;
    quickLoad.start(&argument);
    w.pump();
    auto* box = dynamic_cast<MessageBoxQiv*>(quickLoad.getMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->frame().getTextLabel()->getText(),
        quickLoadUnavailableText({ foreignPath, nullptr, ContextManager::SaveFileState::OtherGame, 0 }));
    w.key(13);
}

// An older quick save picked by keys alone: the window opens on its load button, Up goes to the
// date list, Return opens its box on the selected date, Down previews the next one, Escape closes
// the box and keeps the window and the choice; then Down and Return choose the older save, and the
// load button loads it.
TEST_F(QuickCommands, QuickLoadPicksADateByKeys)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickSavePathForSave(), 100 + i, u"Quick " + std::u16string(1, u'A' + i),
            u"", u"", 1700000000 + 3600 * i));
    ctx.holder.value = 0;
    ASSERT_TRUE(quickLoad.start(nullptr));
    w.pump();
    SaveConfirmWindowQiv* confirm = quickLoad.getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    ruvo::qiv::DropDownList* dates = confirm->getDateList();
    ASSERT_NE(dates, nullptr);
    auto key = [this](int vk) { w.keyStroke(vk); };
    auto focusedDate = [dates]() -> int32_t {
        ruvo::qiv::ListBox* box = dates->getDropBox();
        for (int32_t i = 0; box && i < box->getItemCount(); ++i)
            if (box->getItem(i)->hasFocus())
                return i;
        return -1;
    };

    auto* load = w.findAs<ruvo::qiv::PushButton>(confirm, "load-button");
    ASSERT_NE(load, nullptr);
    ASSERT_TRUE(load->hasFocus()) << "the confirmation opens on its load button";
    key(38);
    ASSERT_TRUE(dates->getButton()->hasFocus());
    key(13);
    ASSERT_NE(dates->getDropBox(), nullptr);
    EXPECT_EQ(focusedDate(), 0);
    key(40);
    EXPECT_EQ(focusedDate(), 1);
    EXPECT_EQ(text(confirm, "chapter"), u"Quick B");
    w.savePicture("quick-load-dates-by-keys");
    key(27);
    EXPECT_EQ(dates->getDropBox(), nullptr);
    EXPECT_EQ(quickLoad.getConfirmWindow(), confirm);
    EXPECT_TRUE(confirm->isOpen());
    EXPECT_EQ(confirm->getSelectedEntry(), 0);
    EXPECT_EQ(text(confirm, "chapter"), u"Quick C");

    key(13);
    key(40);
    key(40);
    key(40);
    EXPECT_EQ(focusedDate(), 2);
    key(13);
    EXPECT_EQ(dates->getDropBox(), nullptr);
    EXPECT_EQ(confirm->getSelectedEntry(), 2);
    EXPECT_EQ(text(confirm, "chapter"), u"Quick A");
    ASSERT_TRUE(dates->getButton()->hasFocus());
    key(40);
    ASSERT_TRUE(load->hasFocus());
    key(13);
    EXPECT_EQ(ctx.holder.value, 100);
    EXPECT_FALSE(quickLoad.isRunning());
}

TEST_F(QuickCommands, PathArgumentIsUsedOnce)
{
    std::u16string path = ctx.manager->getContextFilePath(u"chosen.sdt");
    ASSERT_TRUE(ctx.saveAs(path, 42, u"Chosen", u"", u"picked", 1700000000));
    ASSERT_TRUE(ctx.saveAs(ctx.manager->getQuickSavePathForSave(), 7, u"Quick", u"", u"", 1700000500));
    boost::any argument = path;
    ASSERT_TRUE(quickLoad.start(&argument));
    w.pump();
    SaveConfirmWindowQiv* confirm = quickLoad.getConfirmWindow();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getDateList(), nullptr);
    EXPECT_EQ(text(confirm, "chapter"), u"Chosen");
    EXPECT_EQ(text(confirm, "comment"), u"picked");
    EXPECT_FALSE(quickLoad.getPathArgument());
    w.savePicture("quick-load-one");
    w.key(13);
    EXPECT_EQ(ctx.holder.value, 42);

    // Next time the quick saves are offered again; another kind of argument changes nothing.
    boost::any number = 5;
    quickLoad.start(&number);
    w.pump();
    ASSERT_NE(quickLoad.getConfirmWindow(), nullptr);
    EXPECT_EQ(text(quickLoad.getConfirmWindow(), "chapter"), u"Quick");
    w.rightClick(2, 2);
    EXPECT_FALSE(quickLoad.isRunning());
    EXPECT_EQ(ctx.holder.value, 42);

    // A failed load says the game restarts, with the file and where the log has the reason.
    ctx.holder.refuseLoad = true;
    quickLoad.start(nullptr);
    w.pump();
    const std::u16string chosen = quickLoad.getConfirmWindow()->getSelectedPath();
    w.key(13);
    auto* box = dynamic_cast<MessageBoxQiv*>(quickLoad.getMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->frame().getTextLabel()->getText(), loadFailureText(chosen));
    EXPECT_EQ(pause->count(), 0);
}

TEST_F(QuickCommands, ConfirmationClockAndComment)
{
    windowClock() = [this] { return ctx.now; };
    auto save = ruvo::imagecompo::makeComponent<SaveConfirmWindowQiv>(w.root(), true);
    ASSERT_TRUE(save->showCurrentState(*ctx.manager));
    ContextSummaryDate start(ctx.now);
    EXPECT_EQ(save->getDateLabel()->getText(), formatSummaryDate(&start));
    save->activate(true);
    w.pump();
    ASSERT_TRUE(save->getCommentEdit()->hasFocus());
    w.type(u"abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ(save->getComment(), u"abcdefghijklmnopqrstuvwx");
    ctx.now += 5;
    w.advance(199);
    EXPECT_EQ(save->getDateLabel()->getText(), formatSummaryDate(&start));
    w.advance(1);
    ContextSummaryDate later(ctx.now);
    EXPECT_EQ(save->getDateLabel()->getText(), formatSummaryDate(&later));

    // The load window shows the comment as a label and has no clock.
    auto load = ruvo::imagecompo::makeComponent<SaveConfirmWindowQiv>(w.root(), false);
    ContextSummary summary;
    summary.add("comment", std::make_shared<ContextSummaryString>(u"kept"));
    load->showSummary(summary);
    EXPECT_EQ(load->getCommentEdit(), nullptr);
    EXPECT_EQ(load->getComment(), u"kept");
    EXPECT_EQ(text(load.get(), "message"), u"");
    load->activate(false);
    EXPECT_FALSE(load->isScheduled());
    // Enter confirms, a right-button press does not.
    w.rightClick(1, 1);
    EXPECT_FALSE(load->isConfirmed());
    EXPECT_FALSE(load->isOpen());
    windowClock() = [] { return int64_t(0); };
}
