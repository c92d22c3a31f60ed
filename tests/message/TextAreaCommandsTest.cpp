/*
 * Runs the message-window commands through the fixture's decoder and checks the windows, the
 * selector and the executor afterwards: showing text and waiting for its display, picking the
 * target window, auto display, formatted text, ruby, new pages and their snapshots, character
 * styles and their stack, paragraph settings, making and changing windows with backgrounds, and
 * saving and restoring a pending wait. Fast-forward mode is set where only the final text matters,
 * and the probe command reads state between two commands of one scenario.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "message/CharAtr.h"
#include "message/TextAreaBackground.h"
#include "message/TextAreaInline.h"
#include "ui/RubyText.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "ui/Document.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"

using namespace tyr;
using namespace tyr::test;
using namespace tyr::textarealayer;

namespace {

using Commands = TextAreaCommandFixture;

TEST_F(Commands, TextWaitsForTheDisplayOfTheCurrentWindow)
{
    // Tags 2 to 5 give the text rect: x 5, y 6, width 200 and height 100.
    c.command(0x1F0, { integer(0, 10), integer(2, 5), integer(3, 6), integer(4, 200), integer(5, 100) });
    c.command(0x212, { integer(0, 10) });
    c.text(u"abc");
    c.command(0x1F8);
    run();
    WindowPtr w = window(10);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->textRect(), (ruvo::imagecompo::Rect { 5, 6, 200, 100 }));
    EXPECT_EQ(w->getText(), u"abc");
    // One character of abc is showing, the decoder waits for its display, and window 10 is the
    // only pending window.
    EXPECT_TRUE(waiting());
    EXPECT_EQ(w->shownCount(), 1u);
    EXPECT_EQ(executor.pendingWindows(), std::vector<WindowPtr> { w });
    // At speed 100 the display ends at the 30th millisecond: after 29 the decoder still waits, and
    // the next one completes it.
    advance(29);
    EXPECT_TRUE(waiting());
    advance(1);
    // The display-finished event completes the text; the decoder goes on with the new line.
    EXPECT_TRUE(stopped());
    EXPECT_EQ(w->shownCount(), 3u); // the new line waits for the next display
    EXPECT_EQ(w->inlines().back()->code, 10u);
    EXPECT_TRUE(executor.pendingWindows().empty());
    EXPECT_EQ(global->getText(), u"");
}

TEST_F(Commands, TextWithoutWindowIsDropped)
{
    c.command(0x212); // no id: no current window
    c.text(u"lost");
    // 0x212 with -2 makes the global window current again; lost was dropped, not kept for it.
    c.command(0x212, { integer(0, -2) });
    c.command(0x219, { integer(77, 1) }); // a command between: the decoder went on
    run();
    EXPECT_TRUE(stopped());
    EXPECT_EQ(global->getText(), u"");
    EXPECT_EQ(selector.getCurrent(), global);
}

TEST_F(Commands, FastForwardShowsTextAtOnce)
{
    // In fast-forward mode all six characters show at once and the decoder never waits.
    execSpeed.setFastForwardMode(1);
    c.text(u"abcdef");
    c.command(0x1F8);
    run();
    EXPECT_TRUE(stopped());
    EXPECT_EQ(global->shownCount(), 6u);
    EXPECT_FALSE(global->isDisplaying());
}

TEST_F(Commands, TargetWindowResolution)
{
    auto other = type->createTextAreaLayer();
    ASSERT_TRUE(layers.addLayer(5, other));
    auto plain = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    ASSERT_TRUE(layers.addLayer(6, std::make_shared<ManagedGlobalLayer>(plain.get())));
    // 0x215 tag 1 true: autoDisplay 0 on the target.
    c.command(0x215, { integer(0, 5), boolean(1, true) });  // a message window
    c.command(0x215, { integer(0, 6), boolean(1, true) });  // no message window: nothing
    c.command(0x215, { integer(0, 99), boolean(1, true) }); // no layer: nothing
    c.command(0x215, { boolean(1, true), boolean(2, true) }); // current window, the later tag wins
    run();
    EXPECT_TRUE(stopped());
    // Only window 5 changed; ids 6 and 99 were passed over without stopping the scenario.
    EXPECT_EQ(other->autoDisplay(), 0);
    EXPECT_EQ(global->autoDisplay(), 1);
}

TEST_F(Commands, AutoDisplayOffCollectsTextUntilStartDisplay)
{
    auto a = type->createTextAreaLayer();
    auto b = type->createTextAreaLayer();
    auto d = type->createTextAreaLayer();
    ASSERT_TRUE(layers.addLayer(1, a));
    ASSERT_TRUE(layers.addLayer(2, b));
    ASSERT_TRUE(layers.addLayer(3, d));
    for (int id : { 1, 2, 3 }) {
        c.command(0x215, { integer(0, id), boolean(1, true) });
        c.command(0x212, { integer(0, id) });
        c.text(u"xyz");
    }
    c.command(0x213, { integer(0, 1), boolean(1, false) }); // typewriter, unscaled: waits
    c.command(0x213, { integer(0, 2), boolean(2, true) });  // typewriter, no wait
    c.command(0x213, { integer(0, 3), boolean(3, true) });  // at once
    run();
    // The three texts completed without showing anything; the first 0x213 waits for window 1.
    EXPECT_TRUE(waiting());
    EXPECT_EQ(executor.pendingWindows(), std::vector<WindowPtr> { a });
    EXPECT_EQ(a->shownCount(), 1u);
    speed = 0; // window 1 runs unscaled by the player's speed
    advance(30);
    EXPECT_EQ(a->shownCount(), 3u);
    EXPECT_EQ(b->shownCount(), 3u); // ran on while the decoder went on
    EXPECT_EQ(d->shownCount(), 3u);
    EXPECT_FALSE(d->isDisplaying());
    EXPECT_TRUE(stopped());
}

TEST_F(Commands, FormattedText)
{
    struct Case {
        std::vector<Operand> operands;
        std::u16string text;
    };
    // Tag 3 sets the width for the values after it and tag 1 writes an integer zero-padded to it:
    // 42 at width 5 gives 00042. Width 200 yields 100 characters, 99 zeros and the 7; a negative
    // width pads nothing; the minus sign counts in the width, so -12 at 5 gives -0012. Strings,
    // tag 2, pad with spaces; reals, tag 5, print 2.5 as 2.5 and 1/3 as 0.333333; tag 4 false
    // drops what follows until tag 4 true, so only 1 and 3 remain; tag 9 adds nothing.
    const std::vector<Case> cases = {
        { { integer(3, 5), integer(1, 42) }, u"00042" },
        { { integer(3, 200), integer(1, 7) }, std::u16string(99, u'0') + u"7" },
        { { integer(3, -4), integer(1, -12) }, u"-12" },
        { { integer(3, 5), integer(1, -12) }, u"-0012" },
        { { integer(3, 4), string(2, "ab"), integer(3, 0), string(2, "c") }, u"ab  c" },
        { { integer(3, 8), real(5, 2.5) }, u"000002.5" },
        { { real(5, 1.0 / 3) }, u"0.333333" },
        { { integer(1, 1), boolean(4, false), integer(1, 2), string(2, "no"), boolean(4, true), integer(1, 3) }, u"13" },
        { { integer(9, 5) }, u"" },
    };
    execSpeed.setFastForwardMode(1);
    std::vector<std::u16string> texts;
    probe.probe = [&] { texts.push_back(global->getText()); };
    // Each case is read by the probe before 0x1F7 runs, and each expected text holds only that
    // case's output.
    for (const Case& k : cases)
        c.command(0x1F6, k.operands).command(ProbeCmdExecutor::Code).command(0x1F7);
    run();
    EXPECT_TRUE(stopped());
    ASSERT_EQ(texts.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(texts[i], cases[i].text) << i;
}

TEST_F(Commands, RubyUsesTheSmallerCountOfParts)
{
    execSpeed.setFastForwardMode(1);
    // Three base parts and two ruby parts give two pairs, AB; 25 pairs yield only 20 X; a base
    // with no ruby part adds nothing.
    c.command(0x1F9, { string(1, "A"), string(1, "B"), string(1, "C"), string(2, "a"), string(2, "b") });
    std::vector<Operand> many;
    for (int i = 0; i < 25; ++i) {
        many.push_back(string(1, "X"));
        many.push_back(string(2, "y"));
    }
    c.command(0x1F9, many);
    c.command(0x1F9, { string(1, "lonely") });
    run();
    EXPECT_TRUE(stopped());
    EXPECT_EQ(global->getText(), u"AB" + std::u16string(20, u'X'));
    // The two ruby inlines are distinct objects that point to one shared ruby group.
    EXPECT_NE(global->inlines()[0]->ruby, global->inlines()[1]->ruby);
    EXPECT_EQ(global->inlines()[0]->ruby->ruby, global->inlines()[1]->ruby->ruby); // one group
}

TEST_F(Commands, WaitDisplayOnlyWaitsForDisplayingWindows)
{
    auto a = type->createTextAreaLayer();
    auto plain = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    ASSERT_TRUE(layers.addLayer(4, a));
    ASSERT_TRUE(layers.addLayer(6, std::make_shared<ManagedGlobalLayer>(plain.get())));
    c.command(0x214, { integer(0, 4), integer(0, 6), integer(0, 9) }); // none displays: completes
    c.command(0x215, { integer(0, 4), boolean(1, true) });
    c.command(0x212, { integer(0, 4) });
    c.text(u"abc");
    c.command(0x213, { integer(0, 4), boolean(2, true) }); // starts without waiting
    c.command(0x214, { integer(0, 99), boolean(1, true) }); // every message window
    run();
    EXPECT_TRUE(waiting());
    // Only window 4 displays, so it alone is pending, and its 30 ms finish the wait.
    EXPECT_EQ(executor.pendingWindows(), std::vector<WindowPtr> { a });
    advance(30);
    EXPECT_TRUE(stopped());
}

TEST_F(Commands, NewPageSnapshots)
{
    struct Case {
        std::vector<Operand> operands;
        int snapshots;
        bool switchAfter;
    };
    // Traced: the first 0x21A takes a snapshot and the switch stays on; tag 2 false skips this
    // snapshot only; tag 1 false turns the switch off and this page already gets none; with it off
    // a bare call takes none, while tag 2 true forces one; tag 1 true with tag 2 false turns it on
    // without a snapshot, and the next bare call takes one again.
    const std::vector<Case> cases = {
        { {}, 1, true },
        { { boolean(2, false) }, 0, true },
        { { boolean(1, false) }, 0, false },
        { {}, 0, false },
        { { boolean(2, true) }, 1, false },
        { { boolean(1, true), boolean(2, false) }, 0, true },
        { {}, 1, true },
    };
    execSpeed.setFastForwardMode(1);
    std::vector<std::pair<int, bool>> seen;
    probe.probe = [&] {
        seen.emplace_back(snapshots, executor.snapshotOnClear());
        // Every 0x21A empties the text, snapshot or not.
        EXPECT_EQ(global->getText(), u"");
    };
    for (const Case& k : cases)
        c.text(u"t").command(0x21A, k.operands).command(ProbeCmdExecutor::Code);
    run();
    ASSERT_EQ(seen.size(), cases.size());
    // snapshots is cumulative, so each case is compared with the running sum of the expected
    // counts.
    int total = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        total += cases[i].snapshots;
        EXPECT_EQ(seen[i], std::make_pair(total, cases[i].switchAfter)) << i;
    }
}

TEST_F(Commands, StyleTagsApplyInListOrder)
{
    // Tag 16's colour comes after tag 5's and replaces it, while tag 17's 0x80 stays as its alpha,
    // hence 0x80ABCDEF; tags 33 and 32 do the same for the decoration colour.
    c.command(0x200, { integer(5, 0x123456), integer(17, 0x80), integer(16, 0xABCDEF), integer(2, 3), integer(4, 20),
                         integer(7, 1), integer(33, 0x40), integer(32, 0x111111), integer(38, 9) });
    // 0x1FA changes the ruby style instead: with no tag 16, tag 5's 0x00FF00 is the colour, and
    // tag 17 gives it alpha 0x10, 0x1000FF00.
    c.command(0x1FA, { integer(7, 1), integer(38, 5), integer(5, 0x00FF00), integer(17, 0x10) });
    c.command(0x1FA, { integer(0, -2), string(1, "Mincho"), integer(3, 7) });
    run();
    const CharAtr& atr = global->charAtr();
    EXPECT_EQ(atr.bodyColor, 0x80ABCDEFu);
    EXPECT_EQ(atr.sizeScale, 256);
    EXPECT_EQ(atr.height, 20);
    EXPECT_EQ(atr.decorationColor, 0x40111111u); // tag 7 is not a style tag of 0x200
    EXPECT_EQ(atr.decorationOffsetY, 9);
    // The 0x200 saved the previous style, leaving one entry on the stack.
    EXPECT_EQ(global->charAtrStack().size(), 1u);
    const CharAtr& ruby = global->rubyCharAtr();
    EXPECT_EQ(ruby.decorationOffsetX, 2);
    EXPECT_EQ(ruby.decorationOffsetY, 5);
    EXPECT_EQ(ruby.decorationEdgeStrength, 0);
    EXPECT_EQ(ruby.decorationColor >> 24, 255u);
    EXPECT_EQ(ruby.bodyColor, 0x1000FF00u);
    EXPECT_EQ(ruby.face, u"Mincho");
    EXPECT_EQ(ruby.width, 7);
    EXPECT_EQ(ruby.height, 8);
}

TEST_F(Commands, StyleStepsAndStack)
{
    CharAtr odd;
    odd.sizeScale = 300;
    global->setCharAtr(odd);
    for (int i = 0; i < 16; ++i)
        c.command(0x202);
    c.command(0x204).command(0x206).command(0x208).command(0x20B).command(0x20E);
    // Heights 100 to 108 are pushed; with eight saved styles at most, the ninth push loses the
    // style from before the first. Eight pops bring back 107 down to 100, and the ninth, on an
    // empty stack, leaves 100.
    for (int i = 0; i < 9; ++i)
        c.command(0x200, { integer(4, 100 + i) });
    for (int i = 0; i < 9; ++i)
        c.command(0x201);
    run();
    const CharAtr& top = global->charAtr();
    EXPECT_EQ(top.sizeScale, 1024); // 300 / 64 = 4, then up to 16 steps
    EXPECT_TRUE(top.italic);
    EXPECT_EQ(top.weight, 700);
    EXPECT_TRUE(top.spareFlag1);
    EXPECT_EQ(top.decorationEdgeX, 2);
    EXPECT_EQ(top.decorationColor >> 24, 255u);
    // The ninth push dropped the oldest saved style, so the pops end at the first push's style.
    EXPECT_EQ(top.height, 100);
    EXPECT_TRUE(global->charAtrStack().empty());

}

TEST_F(Commands, SizeStepDownStopsAt64)
{
    CharAtr odd;
    odd.sizeScale = 300;
    global->setCharAtr(odd);
    // Four 0x203 from 4 steps of 64 would reach 0, but the size stops at one step, 64.
    c.command(0x203).command(0x203).command(0x203).command(0x203).command(0x20C);
    run();
    EXPECT_EQ(global->charAtr().sizeScale, 64);
    EXPECT_EQ(global->charAtr().decorationOffsetX, 2);
    EXPECT_EQ(global->charAtr().decorationEdgeX, 0);
    EXPECT_EQ(global->charAtr().decorationColor >> 24, 255u);
}

TEST_F(Commands, ParagraphSettingsForTheCurrentAndNewLines)
{
    // The first call, with tag 2 false, sets first indent 4, centre alignment and spacing 6 on the
    // current line only; the second, with tag 1 false, sets indent 2, end alignment and paragraph
    // spacing 3 only for lines added later, so neither touches the other's mode.
    c.command(0x1FF, { boolean(2, false), integer(3, 4), integer(6, 1), integer(9, 6) });
    c.command(0x1FF, { boolean(1, false), integer(4, 2), integer(6, 2), integer(11, 3) });
    run();
    auto& document = global->document();
    const ruvo::textlayout::LineMode& current = *document.logicalLines().back()->lineMode;
    EXPECT_EQ(current.firstIndent, 4);
    EXPECT_EQ(current.indent, 0);
    EXPECT_EQ(current.align, ruvo::textlayout::LineMode::Centre);
    EXPECT_EQ(current.lineSpacing, 6);
    EXPECT_EQ(current.paragraphSpacing, 6);
    EXPECT_EQ(global->getCurrentAlignment(), 1);
    const ruvo::textlayout::LineMode& later = *document.lineMode();
    EXPECT_EQ(later.firstIndent, 0);
    EXPECT_EQ(later.indent, 2);
    EXPECT_EQ(later.align, ruvo::textlayout::LineMode::End);
    EXPECT_EQ(later.lineSpacing, 0);
    EXPECT_EQ(later.paragraphSpacing, 3);
    EXPECT_EQ(global->getAlignment(), 2);

    // Every script code goes to the layout and back.
    for (int code = -1; code <= 3; ++code)
        EXPECT_EQ(TextArea::alignmentToScript(TextArea::alignmentFromScript(code)), code);
}

TEST_F(Commands, CreateAndChangeWindows)
{
    auto old = type->createTextAreaLayer();
    ASSERT_TRUE(layers.addLayer(10, old));
    c.command(0x1F0, { integer(2, 1) });                                   // no id: nothing
    c.command(0x1F0, { integer(0, 10), integer(10, 1), integer(16 + 2, 7) }); // replaces 10
    c.command(0x1F0, { integer(0, 11), integer(10, -1), integer(7, 1), boolean(9, true) });
    c.command(0x1F0, { integer(0, -2), integer(10, 2) });                  // a global id: dropped
    c.command(0x212, { integer(0, 11) });
    c.text(u"ab");
    // 0x1F1 acts on window 11, the current window: tag 1 10 puts it under window 10's component,
    // tags 12 and 15 end up in its auto-width parameters, and tag 11 false empties the page.
    c.command(0x1F1, { boolean(11, false), integer(1, 10), integer(12, 300), integer(15, 9) });
    // Key 4 on window 11 gets a tile background: the two tag 1 values fill LT and CT in turn, tag
    // 2 3 is the left padding, tag 7 120 exposes it from attribute 120, and cells not given stay
    // -1.
    c.command(0x1F5, { integer(0, 11), integer(1, 1), integer(1, 2), integer(2, 3), integer(6, 4), integer(7, 120) });
    // 0x1F4 and 0x1F3 both name key 5, which is gone afterwards, leaving key 4 alone.
    c.command(0x1F4, { integer(0, 11), integer(1, 2), integer(2, 5) });
    c.command(0x1F3, { integer(0, 11), integer(1, 5) });
    execSpeed.setFastForwardMode(1);
    run();
    EXPECT_TRUE(stopped());
    WindowPtr ten = window(10);
    ASSERT_TRUE(ten);
    EXPECT_NE(ten, old);
    ASSERT_EQ(ten->backgrounds().map.size(), 1u);
    auto& single = *ten->backgrounds().map.at(0);
    EXPECT_FALSE(single.exposed);
    // Tag 16 + 2 left value 2 of window 10 at 7.
    EXPECT_EQ(ten->getValue(2), 7.0);
    EXPECT_EQ(ten->getValue(LayerAttr::Z), -10.0);
    EXPECT_EQ(ten->getComponent()->getParent(), screen.get());

    WindowPtr eleven = window(11);
    ASSERT_TRUE(eleven);
    EXPECT_EQ(eleven->originY(), TextArea::OriginCentre);
    EXPECT_EQ(eleven->areaHeight(), -1);
    EXPECT_EQ(eleven->getText(), u""); // tag 11 empties the page even without a change
    EXPECT_EQ(eleven->autoWidthParams(), (std::array<int32_t, 4> { 300, 350, 450, 9 }));
    EXPECT_EQ(eleven->getComponent()->getParent(), ten->getComponent());
    ASSERT_EQ(eleven->backgrounds().map.size(), 1u); // key 5 came and went
    auto& tile = static_cast<TextAreaLayerBackground::BackgroundTile&>(*eleven->backgrounds().map.at(4));
    EXPECT_TRUE(tile.exposed);
    EXPECT_EQ(tile.values[TextAreaLayerBackground::BG_TILE_IMAGE_LT], 1.0);
    EXPECT_EQ(tile.values[TextAreaLayerBackground::BG_TILE_IMAGE_CT], 2.0);
    EXPECT_EQ(tile.values[TextAreaLayerBackground::BG_TILE_IMAGE_RB], -1.0);
    EXPECT_EQ(tile.values[TextAreaLayerBackground::BG_TILE_PADDING_L], 3.0);
    EXPECT_EQ(eleven->getValue(120), 1.0); // exposed from attribute 120 on

    EXPECT_EQ(global->getValue(LayerAttr::Z), 0.0);
    EXPECT_TRUE(global->backgrounds().map.empty());
}

TEST_F(Commands, PendingWaitSkipAbortPauseAndSaving)
{
    // The two texts are separate, so the decoder waits first for abcdef and then for gh.
    c.text(u"abcdef").pad().text(u"gh");
    run();
    ASSERT_TRUE(waiting());
    executor.pause();
    EXPECT_FALSE(global->isDisplaying());
    // While paused, 50 ms pass and still only the first character shows.
    advance(50);
    EXPECT_EQ(global->shownCount(), 1u);
    executor.resume();
    EXPECT_TRUE(global->isDisplaying());

    ruvo::io::ByteArrayOutputStream saved;
    executor.saveState(saved);
    // The saved wait is a count of 1 and the global window's id -2, both as little-endian 32-bit
    // values.
    EXPECT_EQ(std::vector<uint8_t>(saved.data(), saved.data() + saved.length()),
        (std::vector<uint8_t> { 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF }));

    executor.finishNow(); // skip: the text is shown and the decoder goes on to the next one
    EXPECT_EQ(global->shownCount(), 6u);
    settle();
    EXPECT_TRUE(waiting());
    EXPECT_EQ(global->getText(), u"abcdefgh");
    executor.abort(); // the rest is not shown
    EXPECT_TRUE(executor.pendingWindows().empty());
    EXPECT_LT(global->shownCount(), 8u);
    settle();
    EXPECT_TRUE(stopped());
    // With the decoder stopped and nothing pending, saving throws IOException.
    EXPECT_THROW(executor.saveState(saved), ruvo::io::IOException);
}

TEST_F(Commands, RestoredWaits)
{
    auto plain = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    ASSERT_TRUE(layers.addLayer(6, std::make_shared<ManagedGlobalLayer>(plain.get())));
    run();
    auto restore = [&](std::vector<uint8_t> bytes, bool paused) {
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        executor.restoreState(in, -1, &decoder->codeReader(), decoder.get(), paused);
    };
    // {1,0,0} cannot hold the count and {1,0,0,0,0xFE,0xFF} cuts the id, both format errors; id 6
    // is a layer but not a message window, a plain IOException; none of them leaves a pending
    // window.
    EXPECT_THROW(restore({ 1, 0, 0 }, false), ruvo::io::IOFormatException);
    EXPECT_THROW(restore({ 1, 0, 0, 0, 0xFE, 0xFF }, false), ruvo::io::IOFormatException);
    EXPECT_THROW(restore({ 1, 0, 0, 0, 6, 0, 0, 0 }, false), ruvo::io::IOException);
    EXPECT_TRUE(executor.pendingWindows().empty());
    // Saved while its windows were unknown: completes at once.
    restore({ 0, 0, 0, 0 }, false);
    EXPECT_TRUE(executor.pendingWindows().empty());

    global->addText(u"abc");
    global->startDisplay();
    // Restored with paused true, the wait is set on global and its running display is halted until
    // resume, after which 30 ms finish it.
    restore({ 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF }, true);
    EXPECT_EQ(executor.pendingWindows(), std::vector<WindowPtr> { global });
    EXPECT_FALSE(global->isDisplaying()); // stopped until the decoder resumes
    executor.resume();
    advance(30);
    EXPECT_TRUE(executor.pendingWindows().empty());
}

}
