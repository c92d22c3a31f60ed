// The edit box widget over a fixed-metric font: narrow characters advance 8 pixels, the shape's
// content inset is 1 on every side.
#include "core/GlobalTimerTaskManager.h"
#include "image/GlyphCache.h"
#include "tests/support/core/FakeClock.h"
#include "ui/ScreenInputComponent.h"
#include "tests/support/image/TestGlyphSource.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/EditBox.h"
#include "ui/EditBoxView.h"
#include "ui/StyleObjectParams.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/TextRenderer.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::KeyEvent;
using ruvo::imagecompo::makeComponent;
using ruvo::qiv::test::keyEvent;

namespace {

// Modifier bits that press passes on to keyEvent.
constexpr int Shift = 1;
constexpr int Ctrl = 4;

// Each test gets a 100 × 24 edit box whose view draws one FilledRectShape in the normal, focused
// and disabled states, with a text renderer over the test glyph source.
class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruvo::qiv::test::useDefaultKeys();
        StyleSheetObjectFactory factory(nullptr);
        StyleValue shape;
        // ASSERT inside SetUp stops the test if the factory cannot build the shape.
        ASSERT_TRUE(factory.createObject("FilledRectShape", {}, shape));
        EditBoxViewParams params;
        params.shapeNormal = params.shapeFocused = params.shapeDisabled = *shape.get<std::shared_ptr<Shape>>();
        params.textRenderer = std::make_shared<TextRenderer>(m_source, m_cache, TextRendererParams {});
        m_view = std::make_shared<EditBoxView>(params);
        m_box = makeComponent<EditBox>(nullptr, "", "");
        m_box->setView(m_view);
        m_box->setPositionAndSize(0, 0, 100, 24);
    }
    void TearDown() override
    {
        // Releases the box before clearing the shared rule store and pumping messages, so anything
        // its destruction posts is handled within this test.
        m_box.reset();
        StyleRuleStore::instance().clear();
        ruvo::test::pumpMessages();
    }

    void type(const std::u16string& text)
    {
        // Sends each UTF-16 unit as its own Typed event, so a surrogate pair would arrive as two
        // events.
        for (char16_t c : text) {
            KeyEvent event;
            event.kind = KeyEvent::Typed;
            event.keyCode = c;
            m_box->keyTyped(event);
        }
    }
    // Editing keys such as arrows, Home and Delete go through keyPressed, while characters go
    // through keyTyped in type.
    void press(int key, int modifiers = 0) { m_box->keyPressed(keyEvent(key, true, modifiers)); }

    ruvo::image::test::TestGlyphSource m_source;
    ruvo::image::GlyphCache m_cache;
    std::shared_ptr<EditBoxView> m_view;
    ComponentPtr<EditBox> m_box;
};

}

TEST_F(EditBoxTest, TypingMovingAndSelecting)
{
    type(u"hello");
    EXPECT_EQ(m_box->getText(), u"hello");
    EXPECT_EQ(m_box->getCaretPosition(), 5u);
    // The caret x is the 1 pixel inset plus 5 characters of 8 pixels: 41.
    EXPECT_EQ(m_box->getCaretRect().x, 1 + 5 * 8);

    press(0x25, Shift); // Shift+Left
    EXPECT_EQ(m_box->getEditText().selectionAnchor(), 5u);
    EXPECT_EQ(m_box->getEditText().selectionEnd(), 4u);
    EXPECT_EQ(m_box->getSelectedText(), u"o");
    press(0x25); // Left clears the selection and moves on
    EXPECT_FALSE(m_box->getEditText().hasSelection());
    // The caret was at 4, the selection's end; Left drops the selection and moves to 3.
    EXPECT_EQ(m_box->getCaretPosition(), 3u);

    press(0x24); // Home
    EXPECT_EQ(m_box->getCaretPosition(), 0u);
    press(0x24);
    press(0x25); // at 0 Left goes to focus navigation and leaves the caret
    EXPECT_EQ(m_box->getCaretPosition(), 0u);
    // Backspace at position 0 has nothing before it and deletes nothing.
    type(u"\b");
    EXPECT_EQ(m_box->getText(), u"hello");
    press(0x2E); // Delete
    EXPECT_EQ(m_box->getText(), u"ello");
    press(0x23, Shift); // Shift+End selects the rest
    EXPECT_EQ(m_box->getSelectedText(), u"ello");
    type(u"\x01"); // control characters are ignored
    // The typed X replaces the selected "ello".
    type(u"X");
    EXPECT_EQ(m_box->getText(), u"X");
    type(u"\b");
    EXPECT_EQ(m_box->getText(), u"");
}

TEST_F(EditBoxTest, MaximumLengthAndInsertion)
{
    m_box->setMaxLength(5);
    type(u"hello!");
    // Typing stops at 5 code points, so the '!' is dropped.
    EXPECT_EQ(m_box->getText(), u"hello");
    // In a full box the selection is deleted before the length test.
    m_box->setSelection(1, 3);
    type(u"Z");
    // Trace: deleting "el" (1..3) gives "hlo", then Z goes in at 1, leaving the caret at 2.
    EXPECT_EQ(m_box->getText(), u"hZlo");
    EXPECT_EQ(m_box->getCaretPosition(), 2u);
    // Only the leading code points that fit are inserted; the caret ends behind them.
    m_box->insertText(u"abcdef");
    EXPECT_EQ(m_box->getText(), u"hZalo");
    EXPECT_EQ(m_box->getCaretPosition(), 3u);
    // setText keeps the caret at 0; a lone high surrogate keeps the letter after it.
    m_box->setMaxLength(100);
    m_box->setText(std::u16string(u"a\xD800") + u"b\xD83D\xDE00");
    EXPECT_EQ(m_box->getCaretPosition(), 0u);
    EXPECT_EQ(m_box->getText(), u"a\xFFFD" u"b\xD83D\xDE00");
    // The length counts code points: a, U+FFFD, b and the surrogate pair make 4.
    EXPECT_EQ(m_box->getEditText().length(), 4u);
}

TEST_F(EditBoxTest, KeysItLeavesToTheWindow)
{
    // handleKey returns false for keys the box leaves to its window and true for keys it takes.
    // Once the box is disabled it takes no keys, cannot be focused and ignores typing.
    EXPECT_FALSE(m_box->handleKey(keyEvent(0x0D)));
    EXPECT_FALSE(m_box->handleKey(keyEvent(0x1B)));
    EXPECT_TRUE(m_box->handleKey(keyEvent(0x41)));
    EXPECT_TRUE(m_box->handleKey(keyEvent(0x26)));
    m_box->setEnabled(false);
    EXPECT_FALSE(m_box->handleKey(keyEvent(0x41)));
    EXPECT_FALSE(m_box->isFocusable());
    type(u"x");
    EXPECT_EQ(m_box->getText(), u"");
}

TEST_F(EditBoxTest, CopyKeepsTextAndCaretButDropsTheSelection)
{
    type(u"abc");
    m_box->setSelection(0, 2);
    // The Ctrl press leaves the text and the caret at 3 and only removes the selection.
    press(0x43, Ctrl);
    EXPECT_EQ(m_box->getText(), u"abc");
    EXPECT_EQ(m_box->getCaretPosition(), 3u);
    EXPECT_FALSE(m_box->getEditText().hasSelection());
}

TEST_F(EditBoxTest, ScrollingKeepsTheCaretInside)
{
    m_box->setPositionAndSize(0, 0, 40, 24); // text area 1..39
    type(u"aaaaaaaaaa");
    // Caret right edge 1 + 80 + 3 − scroll meets 39.
    EXPECT_EQ(m_box->getScrollX(), 45);
    EXPECT_EQ(m_box->getCaretRect().x + m_box->getCaretRect().width, 39);
    // Home returns the caret to 0, and the scroll goes back to 0 so the caret sits at the 1 pixel
    // inset.
    press(0x24);
    EXPECT_EQ(m_box->getScrollX(), 0);
    EXPECT_EQ(m_box->getCaretRect().x, 1);
}

TEST_F(EditBoxTest, CharacterUnderAPoint)
{
    type(u"hello");
    struct Case {
        int32_t x;
        int32_t index;
    } cases[] = { { 0, 0 }, { 4, 0 }, { 5, 1 }, { 12, 1 }, { 13, 2 }, { 36, 4 }, { 37, 5 }, { 90, 5 } };
    // Character k spans 1 + 8k to 9 + 8k, and a point maps to k + 1 from the middle, 5 + 8k,
    // onward: 4 maps to 0 and 5 to 1, 36 to 4 and 37 to 5. Points past the end map to the length,
    // 5.
    for (const Case& c : cases)
        EXPECT_EQ(m_view->getCharIndexAt(*m_box, c.x), c.index) << c.x;
    m_box->setPositionAndSize(0, 0, 2, 2); // no room for text
    // In a 2 × 2 box the 1 pixel insets leave no text area, so any point yields -1.
    EXPECT_EQ(m_view->getCharIndexAt(*m_box, 10), -1);
}

TEST_F(EditBoxTest, PreferredSizeUsesTheSampleText)
{
    Size size = m_box->getPreferredSize();
    // Width is 14 characters of 8 pixels plus the inset on both sides; height is a 16 pixel line
    // plus the same insets.
    EXPECT_EQ(size.width, 14 * 8 + 2);
    EXPECT_EQ(size.height, 16 + 2);
}

TEST_F(EditBoxTest, FocusBlinksTheCaretAndPlacesTheInputMethodWindow)
{
    // With the fake clock, the loops below advance time in 1 ms steps and run the timers after
    // each step.
    ruvo::test::FakeClock::install();
    auto screen = std::make_shared<ruvo::test::FakeScreen2D>(200, 100);
    auto root = makeComponent<ruvo::imagecompo::ScreenInputComponent>(screen);
    root->setVisible(true);
    root->setFocusable(true);
    auto box = makeComponent<EditBox>(root.get(), "", "");
    box->setView(m_view);
    box->setPositionAndSize(30, 40, 100, 24);
    box->setText(u"abc");
    box->requestFocus();
    ruvo::test::pumpMessages();
    EXPECT_TRUE(box->isCaretVisible());
    EXPECT_TRUE(box->isScheduled());
    ASSERT_FALSE(screen->input.imePositions.empty());
    // setText leaves the caret at 0, so the input-method window sits at the box's corner (30, 40)
    // plus the 1 pixel inset.
    EXPECT_EQ(screen->input.imePositions.back(), (ruvo::imagecompo::Point { 31, 41 }));

    box->setCaretPosition(2, false);
    // Moving the caret to 2 moves the window right by 2 × 8 pixels.
    EXPECT_EQ(screen->input.imePositions.back(), (ruvo::imagecompo::Point { 31 + 16, 41 }));

    // The caret flips every 500 ms while the box has the focus.
    for (int t = 0; t < 500; ++t) {
        ruvo::test::FakeClock::advanceMs(1);
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }
    EXPECT_FALSE(box->isCaretVisible());
    for (int t = 0; t < 500; ++t) {
        ruvo::test::FakeClock::advanceMs(1);
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }
    EXPECT_TRUE(box->isCaretVisible());

    // Dropping the focus hides the caret and takes the box off the timer schedule.
    root->setFocusedChild(nullptr);
    ruvo::test::pumpMessages();
    EXPECT_FALSE(box->isCaretVisible());
    EXPECT_FALSE(box->isScheduled());
    // The children are removed and messages pumped before the fixture's teardown runs.
    root->removeAllChildren();
    ruvo::test::pumpMessages();
}
