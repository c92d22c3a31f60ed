// The message history window: the book built from the ring (blocks, groups, ruby), the bounded
// walks over a damaged ring, the window's buttons, voices, copying, wheel closing, and the
// "MessageHistory" command.
#include "audio/AudioManager.h"
#include "message/MessageHistoryBuffer.h"
#include "scenario/PauseState.h"
#include "tests/audio/AudioTestScenario.h"
#include "tests/audio/RecordingAudioPlayer.h"
#include "tests/windows/HistoryRing.h"
#include "tests/windows/WindowFixture.h"
#include "ui/PushButton.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/TextLabel.h"
#include "windows/HistoryVoices.h"
#include "windows/MessageHistoryLayout.h"
#include "windows/MessageHistoryWindow.h"
#include "windows/ReplayLastVoice.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tyr;
using tyr::msghist::VoiceRef;

using tyr::msghist::layout::BookBuilder;
using tyr::msghist::layout::BookStyle;
using tyr::msghist::layout::GlyphSpan;
using tyr::msghist::layout::MessageBook;
using tyr::test::HistoryRing;
using tyr::test::WindowFixture;

namespace {

// Collects one character per glyph span drawn in the given pass, in span order, so the base text
// (pass 1) and the ruby readings (pass 2) of a block can be compared as strings; each code is cast
// to a single UTF-16 unit, so only Basic Multilingual Plane characters compare correctly here.
std::u16string spansText(const tyr::msghist::layout::MessageBlock& block, int32_t pass)
{
    std::u16string text;
    for (const GlyphSpan& span : block.spans) {
        if (span.pass == pass)
            text += static_cast<char16_t>(span.code);
    }
    return text;
}

MessageBook build(const HistoryRing& ring, const BookStyle& style = {})
{
    return BookBuilder(style).readHistory(ring.buffer);
}

}

TEST(MessageHistoryBook, PageEndsAndMessageBracketsSplitBlocksPlacedDownTheBook)
{
    HistoryRing ring;
    // Three blocks come out: "AB" closed by the page end, "CD\nEF" closed by the message-open
    // entry, and "G", line break, "H" running to the end of the ring without a closing page end.
    ring.text(u"AB").page().text(u"CD\nEF").entry(HistoryMessageOpen).text(u"G").entry(HistoryLineBreak).text(u"H");
    BookStyle style;
    style.bookPadding = { 2, 3, 4, 5 };
    style.pagePadding = { 1, 2, 1, 2 };
    style.spacePageToPage = 7;
    MessageBook book = build(ring, style);
    ASSERT_EQ(book.blocks.size(), 3u);

    // Default metrics: Latin letters 8 wide, lines 16 high, the glyph's line box top at y.
    const auto& first = book.blocks[0];
    ASSERT_EQ(first.spans.size(), 2u);
    EXPECT_EQ(first.spans[0].x, 0);
    EXPECT_EQ(first.spans[1].x, 8);
    EXPECT_EQ(first.spans[1].y, 0);
    EXPECT_EQ(first.textHeight, 16);
    // The block takes the book padding's first value (2) as x and its second (3) as y, while span
    // x stays relative to the block, so the first padding values act as left and top.
    EXPECT_EQ(first.x, 2);
    EXPECT_EQ(first.y, 3);
    // A line feed inside a text, and a line-break entry, start new lines.
    const auto& second = book.blocks[1];
    EXPECT_EQ(second.mainText(), u"CDEF");
    EXPECT_EQ(second.spans[2].x, 0);
    EXPECT_EQ(second.spans[2].y, 16);
    EXPECT_EQ(second.textHeight, 32);
    EXPECT_EQ(book.blocks[2].spans[1].y, 16);
    // Block 1 follows block 0 (3 + 2 + 16 + 2) and the page gap; the book's height sums them all.
    EXPECT_EQ(second.y, 3 + 2 + 16 + 2 + 7);
    // Each block adds page padding 2 + 2 around its text, and the page gap of 7 falls only between
    // blocks: 3 + 5 + 20 + 7 + 36 + 7 + 36 = 114.
    EXPECT_EQ(book.totalHeight, 3 + 5 + (2 + 16 + 2) + 7 + (2 + 32 + 2) + 7 + (2 + 32 + 2));
    // The width adds the page's left and right paddings (1, 1) and the book's (2, 4) around the
    // middle term; the top and bottom values play no part.
    EXPECT_EQ(book.maxWidth, 2 + 1 + 520 + 1 + 4);
}

TEST(MessageHistoryBook, EmptyRingGivesAnEmptyBookOfItsPaddings)
{
    HistoryRing ring;
    BookStyle style;
    style.bookPadding = { 1, 6, 1, 9 };
    MessageBook book = build(ring, style);
    EXPECT_TRUE(book.blocks.empty());
    // With no blocks and no gaps, the height is just the book's top and bottom paddings, 6 + 9;
    // the horizontal values are ignored.
    EXPECT_EQ(book.totalHeight, 15);
}

TEST(MessageHistoryBook, VoicesGroupsAndRuby)
{
    HistoryRing ring;
    // A voice before any text opens the block; a short payload reads as resource -1.
    ring.voice(5, 2).text(u"a").page();
    // Group numbers count up from 1 in the order the groups open, so "b" and "c" both get 1, while
    // "d" after the close gets -1. A voice given with one argument reads back with -1 as its
    // second value.
    ring.entry(HistoryVoiceGroupOpen).text(u"b").voice(6).page().text(u"c").page().entry(HistoryVoiceGroupClose);
    ring.text(u"d").page();
    // A second group holding a single block still gets its own number, 2.
    ring.entry(HistoryVoiceGroupOpen).text(u"e").page().entry(HistoryVoiceGroupClose);
    // Two ruby parts over two bases, then a group with two readings over one base: dropped whole.
    ring.text(u"x").ruby({ { u"漢", u"かん" }, { u"字", u"じ" } }).ruby({ { u"本", u"ほん" }, { u"", u"ね" } }).text(u"y");
    // A voice entry written with no payload gives the ruby block its single {-1, -1} voice.
    ring.entry(HistoryVoice).page();
    MessageBook book = build(ring);
    ASSERT_EQ(book.blocks.size(), 6u);
    EXPECT_EQ(book.blocks[0].voices, (std::vector<VoiceRef> { { 5, 2 } }));
    std::vector<int32_t> groups;
    for (const auto& block : book.blocks)
        groups.push_back(block.group);
    // Six blocks: "a", "b", "c", "d", "e", and the ruby line closed by the last page end.
    EXPECT_EQ(groups, (std::vector<int32_t> { -1, 1, 1, -1, 2, -1 }));
    EXPECT_EQ(book.blocks[1].voices, (std::vector<VoiceRef> { { 6, -1 } }));

    const auto& ruby = book.blocks[5];
    // The dropped group leaves neither its base "本" nor its readings, so only the first group's
    // bases appear between "x" and "y".
    EXPECT_EQ(spansText(ruby, 1), u"x漢字y");
    EXPECT_EQ(spansText(ruby, 2), u"かんじ");
    EXPECT_EQ(ruby.voices, (std::vector<VoiceRef> { { -1, -1 } }));
    // The readings sit above their bases' line.
    for (const GlyphSpan& span : ruby.spans) {
        if (span.pass == 2) {
            EXPECT_LT(span.y, ruby.spans[1].y);
        }
    }
}

namespace {

// A ring whose links can be broken at will: the same accessors as the history buffer.
struct FakeRing {
    // One entry's header: where it starts, the start of the entry before it, and where it ends,
    // which is also where the next entry starts.
    struct Entry {
        uint32_t position;
        uint32_t previous;
        uint32_t end;
    };
    std::vector<Entry> entries;
    uint32_t ringCapacity { 100 };
    uint32_t headPosition { 0 };
    uint32_t lastPosition { 0 };
    uint32_t tailPosition { 0 };

    bool isEmpty() const { return headPosition == tailPosition; }
    uint32_t head() const { return headPosition; }
    uint32_t last() const { return lastPosition; }
    uint32_t capacity() const { return ringCapacity; }
    // Distance from head to tail going round the ring: head 80 and tail 20 in 100 bytes give (20 +
    // 100 - 80) % 100 = 40, four 10-byte entries.
    uint32_t usedSpace() const { return (tailPosition + ringCapacity - headPosition) % ringCapacity; }
    // Looks the position up among the fake entries; every entry reads as text and hands back its
    // stored links unchanged.
    MessageHistoryEntryHeader readHeader(uint32_t position) const
    {
        for (const Entry& e : entries) {
            if (e.position == position)
                return { e.previous, HistoryText, e.end };
        }
        // An unknown position returns links beyond any capacity, which a walk meets as a link that
        // leaves the ring.
        return { 0xFFFFFFFFu, 0, 0xFFFFFFFFu };
    }
};

}

TEST(MessageHistoryWalks, StopAtLinksThatLeaveTheRingOrTurnBack)
{
    // Four entries of 10 bytes from 80, wrapping: 80, 90, 0, 10; tail 20.
    FakeRing intact;
    intact.headPosition = 80;
    intact.lastPosition = 10;
    intact.tailPosition = 20;
    // Each entry's end is the next entry's position, and each previous is the entry before it. The
    // head's previous points to itself, and the last entry ends at the tail.
    intact.entries = { { 80, 80, 90 }, { 90, 80, 0 }, { 0, 90, 10 }, { 10, 0, 20 } };
    EXPECT_EQ(msghist::historyEntriesForward(intact), (std::vector<uint32_t> { 80, 90, 0, 10 }));
    EXPECT_EQ(msghist::historyEntriesBackward(intact), (std::vector<uint32_t> { 10, 0, 90, 80 }));

    struct Case {
        const char* name;
        size_t entry;
        uint32_t previous;
        uint32_t end;
        std::vector<uint32_t> forward;
        std::vector<uint32_t> backward;
    };
    // Each case overwrites one entry's links. Going forward, the walk stops before following an
    // end that returns to the head, passes the capacity, lands between tail (20) and head (80), or
    // repeats the entry. Going backward, it stops at a previous that is the entry itself or lies
    // later in the chain, as 10 does from entry 0.
    const Case cases[] = {
        { "loop back to the head", 2, 90, 80, { 80, 90, 0 }, { 10, 0, 90, 80 } },
        { "link past the capacity", 1, 80, 500, { 80, 90 }, { 10, 0, 90, 80 } },
        { "link into the free part", 2, 90, 50, { 80, 90, 0 }, { 10, 0, 90, 80 } },
        { "entry linking to itself", 1, 90, 90, { 80, 90 }, { 10, 0, 90 } },
        { "previous pointing forward", 2, 10, 10, { 80, 90, 0, 10 }, { 10, 0 } },
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the intact ring, so only one entry's links are
        // broken at a time.
        FakeRing ring = intact;
        ring.entries[c.entry].previous = c.previous;
        ring.entries[c.entry].end = c.end;
        EXPECT_EQ(msghist::historyEntriesForward(ring), c.forward) << c.name;
        EXPECT_EQ(msghist::historyEntriesBackward(ring), c.backward) << c.name;
    }

    // A chain longer than capacity / 10 entries is cut there.
    FakeRing tiny = intact;
    tiny.ringCapacity = 100;
    // Twelve correctly linked entries, ten of 2 bytes from 80 and two of 10 from 0, so the bound
    // of 100 / 10 = 10 cuts the chain even though no link is broken.
    tiny.entries = { { 80, 80, 82 }, { 82, 80, 84 }, { 84, 82, 86 }, { 86, 84, 88 }, { 88, 86, 90 }, { 90, 88, 92 },
        { 92, 90, 94 }, { 94, 92, 96 }, { 96, 94, 98 }, { 98, 96, 0 }, { 0, 98, 10 }, { 10, 0, 20 } };
    EXPECT_EQ(msghist::historyEntriesForward(tiny).size(), 10u);
    EXPECT_EQ(msghist::historyEntriesBackward(tiny).size(), 10u);
}

namespace {

// Sets up a history window command over a real audio manager with a recording player, plus a
// clipboard that records text instead of writing it.
class HistoryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers resources v0 to v29, so the voice resource indices the tests write (up to 24)
        // resolve to sounds.
        for (int i = 0; i < 30; ++i) {
            const std::string index = std::to_string(i);
            tyr::test::addAudioResource(builder, "v" + index, "file-ogg", "v.ogg");
        }
        ASSERT_TRUE(tyr::test::readScenario(builder, reader));
        player = std::make_shared<tyr::test::RecordingAudioPlayer>();
        audio = std::make_unique<AudioManager>(&reader);
        audio->setAudioPlayer(player);
        // Every copy from the window lands in copied; TearDown clears the writer again so no other
        // test sees this fixture's lambda.
        msghist::clipboardWriter() = [this](const std::u16string& text) {
            copied.push_back(text);
            return true;
        };
    }
    void TearDown() override { msghist::clipboardWriter() = nullptr; }

    std::shared_ptr<UserCmdMsgHistQiv> command(bool copy = false)
    {
        auto c = std::make_shared<UserCmdMsgHistQiv>(ring, w.root(), pause);
        c->setCopyEnabled(copy);
        // The voice settings decide what a click produces: sound ids count up from 100, a voice
        // whose class is -1 plays in class 3, and every sound gets volume 8000, as the assertions
        // below show.
        c->setVoiceSettings({ audio.get(), 3, 100, 8000 });
        return c;
    }

    // Starts the command and pumps once so the window is built. It returns whatever window the
    // command then holds, which is null once the command has ended.
    MessageHistoryWindowQiv* open(UserCmdMsgHistQiv& c)
    {
        EXPECT_TRUE(c.start(nullptr));
        w.pump();
        return c.getWindow();
    }

    void wheel(MessageHistoryWindowQiv* window, int delta)
    {
        int32_t x = 0;
        int32_t y = 0;
        WindowFixture::screenOrigin(window->getBox(), x, y);
        // Wheels 20 pixels inside the box's top-left corner on screen. A positive delta of 120 is
        // one notch up and scrolls back through older messages.
        w.root()->wheel(x + 20, y + 20, 0, delta);
        w.pump();
    }

    // The sound ids the audio manager holds, with their resource and class.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> sounds() const
    {
        std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
        // The id comes from the manager's map key, and the resource index and class from the sound
        // itself.
        for (const auto& [id, sound] : audio->sounds())
            out.emplace_back(id, sound->resourceIndex(), sound->audioClass());
        return out;
    }

    WindowFixture w;
    tyr::test::ScenarioBuilder builder;
    VyrReader reader;
    std::shared_ptr<tyr::test::RecordingAudioPlayer> player;
    std::unique_ptr<AudioManager> audio;
    std::shared_ptr<PauseState> pause = std::make_shared<PauseState>();
    std::shared_ptr<MessageHistoryBuffer> ring = std::make_shared<MessageHistoryBuffer>();
    std::vector<std::u16string> copied;
};

// Each message is a text entry closed by a page end, so count messages become count blocks. The
// letter cycles A to Z to tell them apart.
void writeMessages(MessageHistoryBuffer& buffer, int count)
{
    for (int i = 0; i < count; ++i) {
        buffer.beginEntry(HistoryText);
        buffer.appendUtf16(u"メッセージ " + std::u16string(1, char16_t(u'A' + i % 26)) + u"。長い文章が続きます。");
        buffer.beginEntry(HistoryPageEnd);
    }
}

}

TEST_F(HistoryWindow, OpensPausedAtTheNewestMessagesWithButtonsOnlyForVisibleBlocks)
{
    writeMessages(*ring, 40);
    auto c = command();
    MessageHistoryWindowQiv* window = open(*c);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(pause->count(), 1);
    EXPECT_TRUE(c->isRunning());
    EXPECT_EQ(window->styleClass(), "tyr-msghist");
    auto* caption = w.findAs<ruvo::qiv::TextLabel>(window, "caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_NE(w.find(window, "close-button"), nullptr);

    MessageHistoryBox* box = window->getBox();
    const auto& book = box->getBook();
    ASSERT_EQ(book.blocks.size(), 40u);
    // The window opens scrolled to the bottom: the scroll offset is the book's height less the
    // box's visible height.
    EXPECT_EQ(box->getScrollY(), book.totalHeight - box->getRect().height);
    const auto& pages = box->getPageButtons();
    ASSERT_FALSE(pages.empty());
    // Buttons exist only for the blocks in view, keyed by block index; the newest block (39) is
    // among them, and each button's y is its block's y less the scroll offset.
    EXPECT_LT(pages.size(), 40u);
    EXPECT_EQ(pages.rbegin()->first, 39u);
    for (const auto& [index, button] : pages) {
        EXPECT_EQ(button->styleClass(), "tyr-msghist-page-button-inactive");
        EXPECT_EQ(button->getY(), book.blocks[index].y - box->getScrollY());
    }
    w.savePicture("msghist-window");

    // Scrolling to the top brings the first blocks' buttons and drops the last ones.
    window->getScrollbar()->getTrack()->setValue(0, true);
    w.pump();
    EXPECT_EQ(box->getScrollY(), 0);
    EXPECT_EQ(box->getPageButtons().begin()->first, 0u);
    EXPECT_EQ(box->getPageButtons().count(39), 0u);
    w.savePicture("msghist-window-top");

    // Key 27 (Escape) closes the window, ends the command and releases its pause.
    w.key(27);
    EXPECT_EQ(c->getWindow(), nullptr);
    EXPECT_FALSE(c->isRunning());
    EXPECT_EQ(pause->count(), 0);
}

TEST_F(HistoryWindow, ClickingABlockPlaysItsFirstTwentyVoicesAndCopiesWhenAllowed)
{
    ring->beginEntry(HistoryText);
    ring->appendUtf16(u"声のある文");
    // Twenty-five voices on one block: voice i uses resource i, with class 7 for i == 1 and -1 (so
    // the default class) for all the others.
    for (int i = 0; i < 25; ++i) {
        ring->beginEntry(HistoryVoice);
        ring->appendUInt32(static_cast<uint32_t>(i));
        ring->appendUInt32(static_cast<uint32_t>(i == 1 ? 7 : -1));
    }
    ring->beginEntry(HistoryPageEnd);
    ring->beginEntry(HistoryText);
    ring->appendUtf16(u"声のない文");

    auto c = command();
    MessageHistoryWindowQiv* window = open(*c);
    const auto& pages = window->getBox()->getPageButtons();
    // Only two blocks, both in view. The block with voices is active; the one without is inactive
    // while copying is off.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages.at(0)->styleClass(), "tyr-msghist-page-button-active");
    EXPECT_EQ(pages.at(1)->styleClass(), "tyr-msghist-page-button-inactive");
    w.savePicture("msghist-voices");

    // Without the copy flag an inactive block does nothing.
    w.click(pages.at(1).get());
    EXPECT_TRUE(audio->sounds().empty());
    EXPECT_TRUE(copied.empty());

    w.click(pages.at(0).get());
    auto held = sounds();
    // Only the first twenty voices play, in order, as ids 100 to 119; resources 20 to 24 get no
    // sound.
    ASSERT_EQ(held.size(), 20u);
    EXPECT_EQ(held.front(), std::make_tuple(100, 0, 3));
    EXPECT_EQ(held[1], std::make_tuple(101, 1, 7));
    EXPECT_EQ(held.back(), std::make_tuple(119, 19, 3));
    for (const auto& [id, sound] : audio->sounds()) {
        EXPECT_EQ(sound->volume(), 8000);
        ASSERT_NE(player->channel(sound->channel()), nullptr);
        EXPECT_TRUE(player->channel(sound->channel())->playing) << id;
    }
    EXPECT_TRUE(copied.empty());
    c->getWindow()->close();
    w.pump();

    // With the copy flag every block is active and a click copies its text.
    auto copying = command(true);
    // A new command over the same ring; the first window was closed and pumped away above.
    window = open(*copying);
    const auto& copyPages = window->getBox()->getPageButtons();
    EXPECT_EQ(copyPages.at(1)->styleClass(), "tyr-msghist-page-button-active");
    w.click(copyPages.at(1).get());
    EXPECT_EQ(copied, (std::vector<std::u16string> { u"声のない文" }));
}

TEST_F(HistoryWindow, GroupedBlocksShareOneMsgSyncButtonThatPlaysAllTheirVoices)
{
    HistoryRing r;
    // Block 0 holds a ruby line, blocks 1 and 2 are grouped with voices 1, 2 and 3, and block 3
    // follows the close with voice 4.
    r.text(u"前").ruby({ { u"漢字", u"かんじ" } }).page();
    r.entry(HistoryVoiceGroupOpen).text(u"一").voice(1).page().text(u"二").voice(2).voice(3).page();
    r.entry(HistoryVoiceGroupClose).text(u"後").voice(4).page();
    ring = r.shared;

    auto c = command();
    MessageHistoryWindowQiv* window = open(*c);
    MessageHistoryBox* box = window->getBox();
    const auto& groups = box->getMsgSyncButtons();
    ASSERT_EQ(groups.size(), 1u);
    MessageHistoryMsgSyncButton* sync = groups.begin()->second.get();
    EXPECT_EQ(sync->styleClass(), "tyr-msghist-msgsync-button");
    // The button covers blocks from 1 up to, but not including, 3.
    EXPECT_EQ(sync->getFirstBlock(), 1u);
    EXPECT_EQ(sync->getEndBlock(), 3u);
    const auto& pages = box->getPageButtons();
    // It starts at the top of block 1's page button and ends at the bottom of block 2's.
    EXPECT_EQ(sync->getY(), pages.at(1)->getY());
    EXPECT_EQ(sync->getY() + sync->getRect().height, pages.at(2)->getY() + pages.at(2)->getRect().height);
    w.savePicture("msghist-msgsync");

    w.click(sync);
    // Only the group's three voices play, in block order with ids from 100 and the default class
    // 3; voice 4 outside the group stays silent.
    EXPECT_EQ(sounds(), (std::vector<std::tuple<int32_t, int32_t, int32_t>> {
                            { 100, 1, 3 }, { 101, 2, 3 }, { 102, 3, 3 } }));
}

TEST_F(HistoryWindow, WheelingPastTheNewestMessageClosesAfterTheDelayUnlessWheeledBack)
{
    writeMessages(*ring, 40);
    auto c = command();
    MessageHistoryWindowQiv* window = open(*c);
    MessageHistoryBox* box = window->getBox();
    // The starting scroll offset is the end of the book, as the window opens at the newest
    // messages.
    int32_t end = box->getScrollY();

    // Up one notch scrolls six lines; down again returns to the end.
    wheel(window, 120);
    EXPECT_EQ(box->getScrollY(), end - 6 * box->getLineHeight());
    wheel(window, -120);
    EXPECT_EQ(box->getScrollY(), end);

    // Down at the end hides the window; up within 300 ms brings it back.
    wheel(window, -120);
    EXPECT_TRUE(window->isClosing());
    EXPECT_FALSE(window->isVisible());
    w.advance(200);
    wheel(window, 120);
    EXPECT_FALSE(window->isClosing());
    EXPECT_TRUE(window->isVisible());
    // By now 600 ms have passed since the closing notch, so the wheel-back has cancelled the
    // delay.
    w.advance(400);
    EXPECT_TRUE(c->isRunning());

    // Down again: each further step down restarts the delay; it closes 300 ms after the last.
    wheel(window, -120);
    // The -240 at 200 ms restarts the 300 ms delay. At 400 ms, 200 ms after it, the command still
    // runs; at 500 ms it has ended.
    w.advance(200);
    wheel(window, -240);
    w.advance(200);
    EXPECT_TRUE(c->isRunning());
    w.advance(100);
    EXPECT_FALSE(c->isRunning());
    EXPECT_EQ(c->getWindow(), nullptr);
    EXPECT_EQ(pause->count(), 0);
}

TEST_F(HistoryWindow, EmptyHistoryShowsAnEmptyBoxAndClosesByRightClickOrTheCloseButton)
{
    auto c = command();
    MessageHistoryWindowQiv* window = open(*c);
    MessageHistoryBox* box = window->getBox();
    EXPECT_TRUE(box->getBook().blocks.empty());
    // The scrollbar maximum is the book's height, here only its paddings.
    EXPECT_EQ(window->getScrollbar()->getTrack()->getMaximum(), box->getBook().totalHeight);
    EXPECT_EQ(box->getScrollY(), 0);
    w.savePicture("msghist-empty");
    // Wheel down on an empty history closes too.
    w.rightClick(10, 10);
    EXPECT_FALSE(c->isRunning());

    // The ended command can be started again, which opens a fresh window.
    window = open(*c);
    w.click(w.find(window, "close-button"));
    EXPECT_FALSE(c->isRunning());
    EXPECT_EQ(pause->count(), 0);
}

TEST(ReplayLastVoiceWalk, CollectsTheLastMessagesVoicesNewestFirst)
{
    struct Case {
        const char* name;
        std::function<void(HistoryRing&)> write;
        std::vector<VoiceRef> expected;
    };
    // The walk reads from the newest entry backward and returns voices newest first. Page ends met
    // before any voice is found do not stop it. Page ends inside a group do not stop it either, so
    // voice 9, which sits ahead of the group and a page end, stays out.
    const std::vector<Case> cases = {
        { "empty ring", [](HistoryRing&) {}, {} },
        { "the previous message's voice stays out",
            [](HistoryRing& r) { r.text(u"a").voice(1).page().text(u"b").voice(2).voice(3, 4); },
            { { 3, 4 }, { 2, -1 } } },
        { "message ends before any voice are passed",
            [](HistoryRing& r) { r.text(u"a").voice(1).page().text(u"b").page().page(); }, { { 1, -1 } } },
        { "a group spans its messages",
            [](HistoryRing& r) {
                r.voice(9).page().entry(HistoryVoiceGroupOpen).text(u"a").voice(1).page().text(u"b").voice(2).page();
                r.entry(HistoryVoiceGroupClose);
            },
            { { 2, -1 }, { 1, -1 } } },
        { "message brackets do not end the walk",
            [](HistoryRing& r) {
                r.page().voice(1).entry(HistoryMessageOpen).text(u"a").entry(HistoryMessageClose).voice(2);
            },
            { { 2, -1 }, { 1, -1 } } },
        { "voices of resource -1 and short ones are skipped",
            [](HistoryRing& r) { r.voice(5).voice(-1).entry(HistoryVoice); }, { { 5, -1 } } },
    };
    // Each case writes into a fresh ring, so no entries carry over between cases.
    for (const Case& c : cases) {
        HistoryRing ring;
        c.write(ring);
        EXPECT_EQ(UserCmdReplayLastVoice::collectLastVoices(ring.buffer), c.expected) << c.name;
    }
}

TEST_F(HistoryWindow, ReplayLastVoicePlaysTheTenNewestOfFifteen)
{
    // Still the fixture's empty ring: start succeeds, plays nothing, and the command does not stay
    // running.
    UserCmdReplayLastVoice replay(ring, audio.get());
    EXPECT_EQ(replay.getName(), u"ReplayLastVoice");
    EXPECT_TRUE(replay.start(nullptr));
    EXPECT_FALSE(replay.isRunning());
    EXPECT_TRUE(audio->sounds().empty());

    HistoryRing r;
    r.text(u"前").voice(20).page().text(u"十五の声");
    for (int i = 0; i < 15; ++i)
        r.voice(i, i == 14 ? 6 : -1);
    // Replaces the fixture's ring with the new one; the first command keeps the old one.
    ring = r.shared;
    UserCmdReplayLastVoice command(ring, audio.get());
    // The second and third values set the first sound id (50) and the default class (2), as the
    // ids and classes below show.
    command.setPlaybackParameters(7000, 50, 2);
    EXPECT_EQ(UserCmdReplayLastVoice::collectLastVoices(*ring).size(), 15u);
    EXPECT_TRUE(command.start(nullptr));
    EXPECT_FALSE(command.isRunning());
    auto held = sounds();
    ASSERT_EQ(held.size(), 10u);
    // Ten sounds, ids 50 to 59, take the newest voices, resources 14 down to 5. Voice 14 keeps its
    // own class 6, and voice 20 from the previous message is never reached.
    EXPECT_EQ(held.front(), std::make_tuple(50, 14, 6));
    EXPECT_EQ(held[1], std::make_tuple(51, 13, 2));
    EXPECT_EQ(held.back(), std::make_tuple(59, 5, 2));
    EXPECT_EQ(pause->count(), 0);
}
