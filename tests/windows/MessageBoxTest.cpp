// Message boxes: buttons by flags, Enter, Escape, the right button and the buttons, results posted
// once to each listener.
#include "app/context/UserSaveLoadProxy.h"
#include "core/Log.h"
#include "platform/Utf.h"
#include "tests/support/core/TempDir.h"
#include "tests/windows/WindowFixture.h"
#include "ui/PushButton.h"
#include "ui/TextLabel.h"
#include "windows/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tyr;
using tyr::test::WindowFixture;

namespace {

struct Recorder : ruvo::core::MemFunEventListener {
    std::vector<int32_t> results;
    void onResult(const MessageBoxEvent& e) { results.push_back(e.result); }
    void onOther(const MessageBoxEvent& e) { results.push_back(100 + e.result); }
};

enum class Act { Enter, Escape, Right, Other, Ok, Yes, No };

struct Case {
    int32_t flags;
    Act act;
    int32_t result; // 0: the box stays open
};

class MessageBoxes : public ::testing::TestWithParam<Case> {
protected:
    WindowFixture w;
    MessageBoxFactoryQiv factory { w.root() };
};

}

TEST_P(MessageBoxes, ChoicesByFlags)
{
    const Case& c = GetParam();
    auto box = factory.create(u"Do you really want to exit the program?", c.flags);
    ASSERT_TRUE(box);
    auto& frame = static_cast<MessageBoxQiv&>(*box).frame();
    Recorder r;
    box->addResultListener(boxListener(&r, &Recorder::onResult));
    box->show();
    w.pump();
    EXPECT_EQ(box->getResult(), 0);
    bool hasOk = c.flags & 1;
    bool hasYesNo = !hasOk && (c.flags & 2);
    EXPECT_EQ(WindowFixture::find(&frame, "ok-button") != nullptr, hasOk);
    EXPECT_EQ(WindowFixture::find(&frame, "yes-button") != nullptr, hasYesNo);
    EXPECT_EQ(WindowFixture::find(&frame, "no-button") != nullptr, hasYesNo);

    switch (c.act) {
    case Act::Enter: w.key(13); break;
    case Act::Escape: w.key(27); break;
    case Act::Other: w.key('A'); break;
    case Act::Right: w.rightClick(5, 5); break; // outside the box: the capture brings it there
    case Act::Ok: w.click(WindowFixture::find(&frame, "ok-button")); break;
    case Act::Yes: w.click(WindowFixture::find(&frame, "yes-button")); break;
    case Act::No: w.click(WindowFixture::find(&frame, "no-button")); break;
    }
    w.pump();
    EXPECT_EQ(box->getResult(), c.result);
    EXPECT_EQ(frame.isOpen(), c.result == 0);
    if (c.result == 0) {
        EXPECT_TRUE(r.results.empty());
    } else {
        EXPECT_EQ(r.results, std::vector<int32_t> { c.result });
        // Closed boxes ignore further keys.
        w.key(13);
        EXPECT_EQ(r.results.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(FlagsAndInput, MessageBoxes,
    ::testing::Values(Case { 1, Act::Enter, 1 }, Case { 1, Act::Escape, 1 }, Case { 1, Act::Right, 1 },
        Case { 1, Act::Ok, 1 }, Case { 1, Act::Other, 0 }, Case { 2, Act::Enter, 2 }, Case { 2, Act::Escape, 3 },
        Case { 2, Act::Right, 3 }, Case { 2, Act::Yes, 2 }, Case { 2, Act::No, 3 }, Case { 3, Act::Enter, 1 },
        Case { 3, Act::Escape, 1 }, Case { 3, Act::Right, 1 }, Case { 0, Act::Enter, 0 }, Case { 0, Act::Escape, 0 },
        Case { 0, Act::Right, 0 }));

TEST(MessageBox, ListenersHearOnceAndBoxIsReadable)
{
    WindowFixture w;
    MessageBoxFactoryQiv factory(w.root());
    auto box = factory.create(u"Do you really want to restart the program?", 2);
    Recorder a;
    Recorder b;
    box->addResultListener(boxListener(&a, &Recorder::onResult));
    box->addResultListener(boxListener(&a, &Recorder::onResult));
    box->addResultListener(boxListener(&a, &Recorder::onOther));
    box->addResultListener(boxListener(&b, &Recorder::onResult));
    box->addResultListener(boxListener<Recorder>(nullptr, &Recorder::onResult));
    EXPECT_EQ(static_cast<MessageBoxQiv&>(*box).getResultListenerCount(), 3u);
    box->show();
    w.pump();
    auto& frame = static_cast<MessageBoxQiv&>(*box).frame();
    EXPECT_TRUE(frame.hasFocus());
    // Centred, with its text and both buttons inside it.
    EXPECT_NEAR(frame.getX() + frame.getRect().width / 2, 400, 1);
    EXPECT_NEAR(frame.getY() + frame.getRect().height / 2, 300, 1);
    EXPECT_GT(frame.getTextLabel()->getRect().width, 100);
    w.savePicture("msgbox-yes-no");
    // A result listener never runs inside the box's own input handling.
    bool handled = false;
    w.root()->key(handled, 13, true, false);
    w.root()->key(handled, 13, false, false);
    EXPECT_TRUE(a.results.empty());
    w.pump();
    EXPECT_EQ(a.results, (std::vector<int32_t> { 2, 102 }));
    EXPECT_EQ(b.results, std::vector<int32_t> { 2 });
}

// A box opens with its default button focused and marked, so Enter's choice can be seen; the arrow
// keys move the mark, and Enter then takes the marked button.
TEST(MessageBox, OpensWithTheDefaultButtonMarked)
{
    struct Case {
        int32_t flags;
        const char* marked;
        int32_t arrow; // 0: none
        int32_t result;
    } cases[] = {
        { 1, "ok-button", 0, 1 },
        { 2, "yes-button", 0, 2 },
        { 2, "yes-button", 39, 3 }, // Right to "No"
    };
    for (const Case& c : cases) {
        WindowFixture w;
        MessageBoxFactoryQiv factory(w.root());
        auto box = factory.create(u"Do you really want to exit the program?", c.flags);
        box->show();
        w.pump();
        auto& frame = static_cast<MessageBoxQiv&>(*box).frame();
        auto* marked = w.findAs<ruvo::qiv::PushButton>(&frame, c.marked);
        ASSERT_NE(marked, nullptr) << c.marked;
        EXPECT_TRUE(marked->showsFocusMark()) << c.marked;
        if (c.arrow) {
            w.key(c.arrow);
            EXPECT_FALSE(marked->showsFocusMark());
        }
        w.key(13);
        EXPECT_EQ(box->getResult(), c.result) << c.marked << " " << c.arrow;
    }
}

namespace {

// Every character of the text, line breaks aside.
std::u16string withoutBreaks(std::u16string text)
{
    std::erase(text, u'\n');
    return text;
}

struct PathCase {
    const char* name;
    size_t folderLength; // of the save's folder, below the log's folder
    bool elided;
};

class LongPathBoxes : public ::testing::TestWithParam<PathCase> {
protected:
    // An output of its own for each case: an output's name stays taken.
    std::u16string logName() const
    {
        return u"LongPathLog" + ruvo::platform::utf8ToUtf16(GetParam().name);
    }
    void TearDown() override { ruvo::core::setLogOutputLevel(logName(), 0); }
};

}

// A failed load's box names the save and the log file. However long their paths, the box breaks them
// anywhere and grows to the screen: the whole file name and the whole log path can be read. Only a
// text taller than the screen loses the middle of its longest paragraph, never its start or its end.
TEST_P(LongPathBoxes, ShowTheWholeSaveAndLogPaths)
{
    const PathCase& c = GetParam();
    testsupport::TempDir dir;
    // A data folder of more than 53 characters: the log's path alone takes two lines of the box.
    std::string data = dir.file("game-data-" + std::string(60, 'd'));
    std::filesystem::create_directories(data);
    std::string logPath = data + "/user.log";
    ASSERT_TRUE(ruvo::core::addLogFileOutput(logName(), 3, ruvo::platform::utf8ToUtf16(logPath), true));
    std::string folder;
    for (size_t i = 0; folder.size() < c.folderLength; ++i)
        folder += "/folder" + std::to_string(i);
    std::u16string save = ruvo::platform::utf8ToUtf16(data + folder.substr(0, c.folderLength) + "/slot01.sdt");
    std::u16string text = loadFailureText(save);
    ASSERT_NE(text.find(ruvo::platform::utf8ToUtf16(logPath)), std::u16string::npos) << "the box names the log";

    WindowFixture w;
    MessageBoxFactoryQiv factory(w.root());
    auto box = factory.create(text, MessageBoxOk);
    box->show();
    w.pump();
    auto& frame = static_cast<MessageBoxQiv&>(*box).frame();
    ruvo::qiv::TextLabel& label = *frame.getTextLabel();
    w.savePicture(std::string("msgbox-long-path-") + c.name);

    // Everything the label holds is drawn, and the box stays on the screen.
    EXPECT_EQ(withoutBreaks(label.getShownText()), withoutBreaks(label.getText()));
    EXPECT_GE(frame.getX(), 0);
    EXPECT_GE(frame.getY(), 0);
    EXPECT_LE(frame.getX() + frame.getRect().width, 800);
    EXPECT_LE(frame.getY() + frame.getRect().height, 600);
    const std::u16string& shown = label.getText();
    if (!c.elided) {
        EXPECT_EQ(shown, text);
        return;
    }
    // The save's path lost its middle; its start, its file name and the whole log path are there.
    EXPECT_NE(shown, text);
    size_t cut = shown.find(u'\u2026');
    ASSERT_NE(cut, std::u16string::npos);
    EXPECT_EQ(shown.substr(0, cut), text.substr(0, cut));
    EXPECT_NE(shown.find(u"/slot01.sdt]"), std::u16string::npos);
    EXPECT_GT(cut, text.find(ruvo::platform::utf8ToUtf16(data)) + 10) << "the path's start stays";
    EXPECT_NE(shown.find(ruvo::platform::utf8ToUtf16(logPath)), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(FolderLengths, LongPathBoxes,
    ::testing::Values(PathCase { "Short", 10, false }, PathCase { "TwoLines", 60, false },
        PathCase { "ManyLines", 600, false }, PathCase { "PastTheScreen", 20000, true }),
    [](const auto& info) { return std::string(info.param.name); });
