// Message boxes: buttons by flags, Enter, Escape, the right button and the buttons, results posted
// once to each listener.
#include "tests/windows/WindowFixture.h"
#include "ui/PushButton.h"
#include "ui/TextLabel.h"
#include "windows/MessageBox.h"

#include <gtest/gtest.h>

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
