/*
 * Google Test cases for TextArea: the typewriter display, wait segments and stacks, punctuation
 * compression, style sizes, ruby, inline images, origins, vertical layout, ranges and highlights,
 * canvas handling and size caps, and drawing with system fonts. The fixture's services() connects
 * each area to a test glyph source, a shared history buffer and callbacks that read the fixture's
 * speed, speedFails and images fields, so a test steers an area by changing those fields. Time
 * moves only through advance, which moves the fake clock and then runs due timer tasks. Layer
 * events reach listeners only when deliver pumps the message queue.
 */
#include "core/GlobalTimerTaskManager.h"
#include "core/MainLoop.h"
#include "core/MessagePump.h"
#include "image/DrawingPrimitives.h"
#include "image/Font.h"
#include "image/GlyphCache.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "message/CharAtr.h"
#include "message/MessageHistoryBuffer.h"
#include "message/TextArea.h"
#include "message/TextAreaInline.h"
#include "message/TextAreaLayerEvent.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/image/TestGlyphSource.h"
#include "ui/Document.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

using namespace tyr;
using namespace tyr::textarealayer;
using ruvo::imagecompo::Rect;
using ruvo::test::FakeClock;

namespace {

// Builds a w by h ARGB image of one colour with its origin moved; setRect gets the negated origin
// because drawing coordinates count from the origin, so with origin (2, 5) the fill starts at (-2,
// -5) and still covers all 10 x 12 pixels.
std::shared_ptr<ruvo::image::Image> areaSolid(int w, int h, uint32_t color, int originX = 0, int originY = 0)
{
    std::shared_ptr<ruvo::image::Image> image(ruvo::image::createImageBARGB(w, h, true));
    image->setOrigin(originX, originY);
    ruvo::image::setRect(image.get(), -originX, -originY, w, h, color);
    return image;
}

// Keeps every event in arrival order; events arrive only after the test calls deliver.
class EventRecorder final : public TextAreaLayerListener {
public:
    void onTextAreaLayerEvent(const TextAreaLayerEvent& event) override { events.push_back(event); }
    std::vector<TextAreaLayerEvent> events;
};

// A text area that counts what it tells its layer.
class RecordingArea final : public TextArea {
public:
    using TextArea::TextArea;
    // replaced also counts a canvas being dropped: it goes from 1 to 2 when a zero width leaves
    // the area with no canvas. moved counts origin shifts of a kept canvas.
    int replaced { 0 };
    int moved { 0 };
    std::vector<Rect> repainted;

protected:
    void canvasReplaced(const std::shared_ptr<ruvo::image::ImageBARGB>&) override { ++replaced; }
    void canvasMoved() override { ++moved; }
    void canvasRepainted(const Rect& r) override { repainted.push_back(r); }
};

class TextAreaTest : public ::testing::Test {
protected:
    // Installed once for the whole suite, so every area's timers read fake time and fire only
    // through advance.
    static void SetUpTestSuite() { FakeClock::install(); }

    // The callbacks capture this and read speed, speedFails and images at call time, so a test can
    // change them after the area exists, and the fixture must outlive every area.
    TextAreaServices services()
    {
        TextAreaServices s;
        s.glyphSource = &glyphs;
        s.glyphCache = &cache;
        s.history = history;
        // Throwing here with "no speed" is how a test makes the area's next tick fail.
        s.messageSpeed = [this] {
            if (speedFails)
                throw std::logic_error("no speed");
            return speed;
        };
        // Unknown ids give nullptr; id 99 then yields advance 0, height 0 and ascent -2 in
        // InlineImageMetrics.
        s.resources.image = [this](int32_t id) {
            auto found = images.find(id);
            return found == images.end() ? nullptr : found->second;
        };
        s.resources.name = [](int32_t id) { return "img" + std::to_string(id); };
        // Inverse of name for names of the form img plus a number: "img12" gives 12, any other
        // prefix gives -1.
        s.resources.find = [](const std::string& name) {
            return name.rfind("img", 0) == 0 ? std::stoi(name.substr(3)) : -1;
        };
        return s;
    }

    // Running timers and delivering messages are separate steps, so a test can check display state
    // before any event reaches a listener.
    static void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }
    static void deliver() { ruvo::core::MessagePump::getInstance().process(); }
    // Moving the clock alone fires nothing; the pass after it lets due ticks run, so advancing 14
    // ms and then 1 ms shows the next character exactly on the 15th.
    static void advance(uint32_t ms)
    {
        FakeClock::advanceMs(ms);
        pass();
    }

    ruvo::image::test::TestGlyphSource glyphs;
    ruvo::image::GlyphCache cache;
    std::shared_ptr<MessageHistoryBuffer> history = std::make_shared<MessageHistoryBuffer>();
    // Percent handed to the area as message speed: at 50 a wait of 30 ticks every 15 ms and one of
    // 7 every 3 ms; 0 shows a whole text at once.
    int speed { 100 };
    bool speedFails { false };
    std::map<int32_t, std::shared_ptr<ruvo::image::Image>> images;
};

// Every visible pixel of the canvas lies inside the ink of a shown inline or ruby character.
void expectInkOnlyInsideInk(const TextArea& area)
{
    auto canvas = area.canvas();
    ASSERT_TRUE(canvas);
    std::vector<Rect> inks;
    // Hidden items add no rectangle, so a lit pixel over a hidden character fails; ruby characters
    // are added because they draw outside their base's ink.
    auto add = [&](const Inline& item) {
        if (!item.shown)
            return;
        Rect r = item.inkRect();
        // Ink rectangles are relative to the area's anchor while the pixel scan runs in canvas
        // coordinates, so each is shifted by the anchor first.
        r.x += area.anchorX();
        r.y += area.anchorY();
        inks.push_back(r);
    };
    for (const auto& item : area.inlines()) {
        add(*item);
        if (item->ruby)
            for (const auto& c : item->ruby->characters)
                add(static_cast<const Inline&>(*c));
    }
    int lit = 0;
    // The scan runs from -origin to size minus origin, visiting each pixel once whatever the
    // canvas origin is.
    for (int y = -canvas->originY(); y < canvas->height() - canvas->originY(); ++y)
        for (int x = -canvas->originX(); x < canvas->width() - canvas->originX(); ++x) {
            if (ruvo::image::getPixelAlpha(canvas.get(), x, y) == 0)
                continue;
            ++lit;
            bool inside = false;
            for (const Rect& r : inks)
                inside = inside || (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height);
            // Inside a void helper, ASSERT stops only this helper at the first stray pixel and
            // prints its coordinates.
            ASSERT_TRUE(inside) << x << "," << y;
        }
    // Fails on a fully transparent canvas, which would otherwise pass the scan trivially.
    EXPECT_GT(lit, 0);
}

std::vector<uint16_t> historyKinds(const MessageHistoryBuffer& b, std::vector<std::u16string>* texts = nullptr)
{
    std::vector<uint16_t> kinds;
    if (b.isEmpty())
        return kinds;
    // Steps from head to each record's end; texts receives text only for plain, ruby base and ruby
    // reading records.
    for (uint32_t p = b.head();; p = b.readHeader(p).end) {
        uint16_t kind = b.readHeader(p).kind;
        kinds.push_back(kind);
        if (texts && (kind == HistoryText || kind == HistoryRubyBase || kind == HistoryRubyReading))
            texts->push_back(b.readText(p));
        // The loop has no condition of its own; it ends only on reaching the record at last().
        if (p == b.last())
            return kinds;
    }
}

}

TEST_F(TextAreaTest, TypewriterShowsTextRubyAndImageAndPostsOneEvent)
{
    images[7] = areaSolid(10, 10, 0xFF00FF00);
    RecordingArea area(services());
    EventRecorder listener;
    // Registered twice, the listener still receives a single event at the end.
    area.addListener(&listener);
    area.addListener(&listener);
    area.addText(u"「あいう」\n");
    area.addRuby({ u"漢字" }, { u"かんじ" }, 1);
    area.addInlineImage(7, 0);
    area.applyPendingValues();
    // Six inlines for 「あいう」 and the line feed, two bases for 漢字, one for image 7.
    ASSERT_EQ(area.inlines().size(), 9u);

    // The first character shows at once, then one more per tick at the 15 ms interval.
    area.startDisplay();
    EXPECT_TRUE(area.isDisplaying());
    EXPECT_EQ(area.shownCount(), 1u); // the first character at once
    EXPECT_EQ(area.tickInterval(), 15);
    expectInkOnlyInsideInk(area);
    for (size_t expected : { 2u, 3u, 4u }) {
        advance(14);
        EXPECT_EQ(area.shownCount(), expected - 1);
        advance(1);
        EXPECT_EQ(area.shownCount(), expected);
    }
    advance(15); // the line feed waits nothing: it comes with the closing bracket
    EXPECT_EQ(area.shownCount(), 6u);
    advance(15);
    EXPECT_EQ(area.shownCount(), 7u);
    // Index 6 is 漢; its reading becomes visible together with it.
    EXPECT_TRUE(static_cast<const Inline&>(*area.inlines()[6]->ruby->characters[0]).shown);
    advance(15);
    deliver();
    EXPECT_TRUE(listener.events.empty());
    advance(15);
    EXPECT_EQ(area.shownCount(), 9u);
    EXPECT_FALSE(area.isDisplaying());
    EXPECT_FALSE(area.isScheduled());
    deliver();
    // Only showing the ninth item, the image, ends the display and posts one event of kind 0 with
    // count 9.
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].source, &area);
    EXPECT_EQ(listener.events[0].kind, 0);
    EXPECT_EQ(listener.events[0].count, 9);
    expectInkOnlyInsideInk(area);
    // The image's pixels are in the canvas at its ink.
    Rect ink = area.inlines()[8]->inkRect();
    // Five pixels into the image's ink lies inside its 10 by 10 green fill, so the canvas must
    // hold the image's own pixels there.
    EXPECT_EQ(ruvo::image::getPixel(area.canvas().get(), ink.x + area.anchorX() + 5, ink.y + area.anchorY() + 5), 0xFF00FF00u);

    std::vector<std::u16string> texts;
    // The image leaves no history record, and a ruby is stored as open, reading, base, close, the
    // reading before the base.
    EXPECT_EQ(historyKinds(*history, &texts), (std::vector<uint16_t> { HistoryText, HistoryLineBreak, HistoryRubyOpen,
                                                  HistoryRubyReading, HistoryRubyBase, HistoryRubyClose }));
    EXPECT_EQ(texts, (std::vector<std::u16string> { u"「あいう」", u"かんじ", u"漢字" }));
    EXPECT_EQ(area.getText(), u"「あいう」漢字");
    EXPECT_EQ(area.appendedCount(), 8u);
}

// A tick that throws cannot show the page on: the display ends as if the page had been shown (every
// character shown, one display-finished event for whoever waits on it), and the error is told once.
TEST_F(TextAreaTest, ATickThatThrowsEndsTheDisplay)
{
    std::vector<std::string> reports;
    // The reporter lambda has no captures, so the vector is reached through a static pointer.
    static std::vector<std::string>* s_reports = &reports;
    ruvo::core::MainLoop::setErrorReporter([](const char* what, ruvo::core::MainLoopError) { s_reports->push_back(what); });
    RecordingArea area(services());
    EventRecorder listener;
    area.addListener(&listener);
    area.addText(u"あいうえお");
    area.startDisplay();
    EXPECT_EQ(area.shownCount(), 1u);
    // Only the tick run by the next advance sees the failing speed.
    speedFails = true;
    advance(15);
    speedFails = false;
    // Cleared before the checks so nothing reports into this test's local vector once it is gone.
    ruvo::core::MainLoop::setErrorReporter(nullptr);
    EXPECT_EQ(reports, std::vector<std::string> { "no speed" });
    EXPECT_FALSE(area.isDisplaying());
    EXPECT_FALSE(area.isScheduled());
    // All five characters count as shown though only one had appeared before the failing tick.
    EXPECT_EQ(area.shownCount(), 5u);
    deliver();
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, TextAreaLayerEvent::DisplayFinished);
    expectInkOnlyInsideInk(area);
}

TEST_F(TextAreaTest, SpeedZeroAndControlTextShowEverythingInOneTick)
{
    EventRecorder listener;
    // Speed 0 finishes any text in one tick, and line feeds alone need one tick even at 100
    // because they wait nothing; each run still posts its finished event.
    for (auto [text, percent] : { std::pair { u"あいうえお", 0 }, std::pair { u"\n\n\n", 100 } }) {
        speed = percent;
        TextArea area(services());
        area.addListener(&listener);
        area.addText(text);
        area.startDisplay();
        EXPECT_EQ(area.shownCount(), area.inlines().size());
        EXPECT_FALSE(area.isDisplaying());
        EXPECT_FALSE(area.isScheduled());
        deliver();
    }
    EXPECT_EQ(listener.events.size(), 2u);

    // showAll ends a running display without an event.
    speed = 100;
    TextArea area(services());
    area.addListener(&listener);
    area.addText(u"あいう");
    area.startDisplay();
    // showAll finishes at once and cancels the timer; the count staying at 2 after deliver shows
    // it posts no event.
    area.showAll();
    EXPECT_EQ(area.shownCount(), 3u);
    EXPECT_FALSE(area.isScheduled());
    deliver();
    EXPECT_EQ(listener.events.size(), 2u);
}

TEST_F(TextAreaTest, WaitSegmentsScaleAndStack)
{
    TextArea area(services());
    area.setCharacterWait(30);
    area.addText(u"0123456789");
    // With no text appended since setCharacterWait(5) opened a segment at index 10, this call
    // overwrites it, leaving two segments.
    area.setCharacterWait(5);
    area.setCharacterWait(7); // nothing appended in between: replaces the 5
    ASSERT_EQ(area.waitSegments().size(), 2u);
    EXPECT_EQ(area.waitSegments()[1].first, 10u);
    EXPECT_EQ(area.waitSegments()[1].wait, 7);
    area.addText(u"a\u3000b");
    EXPECT_EQ(area.getCharacterWait(0), 30);
    EXPECT_EQ(area.getCharacterWait(9), 30);
    EXPECT_EQ(area.getCharacterWait(10), 7);
    // An ideographic space waits 0 whatever segment it falls in; indexes past the text use the
    // last segment.
    EXPECT_EQ(area.getCharacterWait(11), 0); // ideographic space
    EXPECT_EQ(area.getCharacterWait(99), 7);

    // The running timer is rescheduled only when the scaled wait changes.
    speed = 50;
    area.startDisplay();
    EXPECT_EQ(area.tickInterval(), 15);
    // Nine ticks after the first character leave 10 shown; the next wait, 7 scaled by 50 percent
    // and truncated to 3, replaces the 15 ms interval.
    advance(15 * 9);
    EXPECT_EQ(area.shownCount(), 10u);
    EXPECT_EQ(area.tickInterval(), 3);

    // Consistent with the asserts: each push saves the current wait, and the stack keeps the four
    // newest saves, so pushing 1 to 6 onto 7 leaves 2, 3, 4, 5 with 6 current.
    for (int ms : { 1, 2, 3, 4, 5, 6 })
        area.pushCharacterWait(ms);
    EXPECT_EQ(area.waitStack(), (std::vector<int32_t> { 2, 3, 4, 5 }));
    // Four pops restore 5, 4, 3, 2; the last two find the stack empty and leave the wait at 2.
    for (int i = 0; i < 6; ++i)
        area.popCharacterWait();
    EXPECT_EQ(area.characterWait(), 2);
    EXPECT_TRUE(area.waitStack().empty());
}

TEST_F(TextAreaTest, PunctuationIsCompressedByClass)
{
    TextArea area(services());
    struct Case {
        uint32_t code;
        int advance;
        int shift;
    };
    // With an em of 16, listed brackets and stops get half an em; opening brackets also shift left
    // half an em, the middle dot and colon a quarter.
    const Case cases[] = {
        { 0x300C, 8, -8 }, { 0xFF08, 8, -8 },                                   // opening
        { 0x300D, 8, 0 }, { 0xFF0C, 8, 0 }, { 0x3001, 8, 0 }, { 0xFF0E, 8, 0 }, { 0x3002, 8, 0 }, // closing, stops
        { 0x30FB, 8, -4 }, { 0xFF1A, 8, -4 },                                   // middle dot, colon
        { 0x3042, 16, 0 }, { 'A', 8, 0 }, { 0x2018, 8, -8 }, { 0x3000, 16, 0 },                    // others; below U+0100
    };
    for (const Case& c : cases) {
        auto item = std::static_pointer_cast<Character>(area.createCharacter(c.code));
        EXPECT_EQ(item->advance, c.advance) << std::hex << c.code;
        EXPECT_EQ(item->shift, c.shift) << std::hex << c.code;
        EXPECT_EQ(item->em, 16);
    }
    // The shift moves the drawing and the ink.
    area.addText(u"「");
    area.applyPendingValues();
    const Inline& bracket = *area.inlines()[0];
    // Ink starts one pixel right of the pen, so the -8 shift appears unchanged in the ink's x.
    EXPECT_EQ(bracket.inkRect().x, bracket.placedX - 8 + 1);

    auto control = area.createCharacter(7);
    EXPECT_EQ(control->advance, 0);
    // A code the glyph source cannot draw gets no advance and no body.
    glyphs.missingCharacters.insert(0x4E00);
    auto missing = std::static_pointer_cast<Character>(area.createCharacter(0x4E00));
    EXPECT_EQ(missing->advance, 0);
    EXPECT_FALSE(missing->body);
}

TEST_F(TextAreaTest, StyleSizesAndTheStackOfEight)
{
    TextArea area(services());
    struct Case {
        int width, height, scale, fontWidth, fontHeight;
    };
    // In these cases font height is attribute height times scale over 256 (16 at 128 gives 8, 20
    // at 384 gives 30), width likewise (10 at 384 gives 15), while 0 and -1 pass through and 1 at
    // 128 and 3 at 64 give 1.
    for (const Case& c : { Case { 1, 16, 128, 1, 8 }, Case { 0, 16, 128, 0, 8 }, Case { -1, 16, 128, -1, 8 },
             Case { 3, 16, 64, 1, 4 }, Case { 10, 20, 384, 15, 30 } }) {
        CharAtr atr;
        atr.width = c.width;
        atr.height = c.height;
        atr.sizeScale = c.scale;
        area.setCharAtr(atr);
        EXPECT_EQ(area.mainFont().description().width, c.fontWidth) << c.width << " " << c.scale;
        EXPECT_EQ(area.mainFont().description().height, c.fontHeight) << c.width << " " << c.scale;
    }

    // Nine pushes against a stack that keeps eight: the oldest save is dropped.
    for (int i = 1; i <= 9; ++i) {
        CharAtr atr;
        atr.height = i;
        area.pushCharAtr(atr);
    }
    EXPECT_EQ(area.charAtrStack().size(), 8u);
    // Each pop restores the previous attribute and its main font, so heights 8 down to 1 return in
    // turn; one more pop on the empty stack keeps 1.
    for (int i = 8; i >= 1; --i) {
        area.popCharAtr();
        EXPECT_EQ(area.charAtr().height, i);
        EXPECT_EQ(area.mainFont().description().height, i);
    }
    area.popCharAtr();
    EXPECT_EQ(area.charAtr().height, 1);

    // An out-of-range 7 resets alignment to 0; 3 is kept.
    area.setInlineAlign(7);
    EXPECT_EQ(area.inlineAlign(), 0);
    area.setInlineAlign(3);
    EXPECT_EQ(area.inlineAlign(), 3);
}

TEST_F(TextAreaTest, SurrogatesRubyGroupsAndLineFeeds)
{
    TextArea area(services());
    // Per the expected text: the surrogate pair is kept, only x of the second call remains, the
    // lone low surrogate opening the third call is kept, and nothing after the embedded NUL is
    // added.
    area.addText(u"a\xD83D\xDE00" u"b");
    area.addText(u"x\xD800" u"Ay");
    area.addText(u"\xDC00z");
    area.addText(std::u16string(u"p\0q", 3));
    EXPECT_EQ(area.getText(), u"a\xD83D\xDE00" u"bx\xDC00zp");

    area.clearText();
    // One base with one reading gets no group object; three bases with count 3 share one group
    // while each keeps its own ruby.
    area.addRuby({ u"一" }, { u"いち" }, 1);
    EXPECT_FALSE(area.inlines()[0]->ruby->ruby);
    area.addRuby({ u"二", u"三", u"四" }, { u"に", u"さん", u"し" }, 3);
    EXPECT_TRUE(area.inlines()[1]->ruby->ruby);
    EXPECT_EQ(area.inlines()[1]->ruby->ruby, area.inlines()[3]->ruby->ruby);
    EXPECT_NE(area.inlines()[1]->ruby, area.inlines()[2]->ruby);
    // The two characters of さん advance 16 in all and align to the bottom.
    EXPECT_EQ(area.inlines()[2]->ruby->totalAdvance, 16);
    EXPECT_EQ(area.inlines()[2]->ruby->characters[0]->verticalAlign, ruvo::textlayout::Inline::AlignBottom);

    CharAtr big;
    big.height = 32;
    area.setCharAtr(big);
    // A line feed on an empty line takes its height, 32, from the current attribute and adds no
    // inline to that line.
    area.addText(u"\n");
    EXPECT_EQ(area.document().lastLogicalLine().lineHeight, 32);
    EXPECT_TRUE(area.document().lastLogicalLine().inlines.empty());

    // Recording off, and text of the ruby bases, write nothing more.
    size_t before = historyKinds(*history).size();
    // With recording off, neither appending nor clearing adds a record.
    area.setRecordHistory(false);
    area.addText(u"無");
    area.clearText();
    EXPECT_EQ(historyKinds(*history).size(), before);
}

TEST_F(TextAreaTest, InlineImageMetrics)
{
    // Origin (2, 5) shortens the advance along the line: 10 - 2 = 8 across, 12 - 5 = 7 vertical.
    images[3] = areaSolid(10, 12, 0xFF0000FF);
    images[4] = areaSolid(10, 12, 0xFF0000FF, 2, 5); // rectangle {-2, -5, 10, 12}
    TextArea area(services());
    struct Case {
        int id;
        bool vertical;
        int advance, height, ascent;
    };
    // The second argument comes off the height for the ascent: 12 - 2 = 10, or 10 - 2 = 8
    // vertical, where width and height swap.
    for (const Case& c : { Case { 3, false, 10, 12, 10 }, Case { 3, true, 12, 10, 8 }, Case { 4, false, 8, 12, 10 },
             Case { 4, true, 7, 10, 8 }, Case { 99, false, 0, 0, -2 } }) {
        area.setVertical(c.vertical);
        auto item = area.createInlineImage(c.id, 2);
        EXPECT_EQ(item->advance, c.advance) << c.id << c.vertical;
        EXPECT_EQ(item->height, c.height) << c.id << c.vertical;
        EXPECT_EQ(item->ascent, c.ascent) << c.id << c.vertical;
        EXPECT_EQ(item->code, ruvo::textlayout::Inline::ObjectCode);
    }
    // A negative id adds no inline.
    area.addInlineImage(-1, 0);
    EXPECT_TRUE(area.inlines().empty());
}

TEST_F(TextAreaTest, SpecialOriginsAndAutomaticWidth)
{
    TextArea area(services());
    area.addText(u"あいう");
    struct Case {
        int32_t origin;
        int x;
    };
    // Width -1 is automatic, 48 for three characters; OriginCentre puts the middle at 0 (-24
    // across, -100 down for height 200), OriginEnd the end at 0, other values stand as given.
    for (const Case& c : { Case { TextArea::OriginZero, 0 }, Case { TextArea::OriginCentre, -24 },
             Case { TextArea::OriginEnd, -48 }, Case { 5, 5 } }) {
        area.setTextArea(c.origin, TextArea::OriginCentre, -1, 200);
        area.relayout();
        EXPECT_EQ(area.textRect(), (Rect { c.x, -100, 48, 200 })) << std::hex << c.origin;
    }
    // Height -1 grows with the lines: two lines of 16 give 32.
    area.setTextArea(0, 0, 100, -1);
    area.addText(u"\nえ");
    area.relayout();
    EXPECT_EQ(area.textRect(), (Rect { 0, 0, 100, 32 }));
}

TEST_F(TextAreaTest, VerticalPensAndInk)
{
    TextArea area(services());
    area.setVertical(true);
    // Columns run from the right: the first pen is at x 88, and height 64 fits four characters
    // before the fifth starts a column 16 pixels left at y 0.
    area.setTextArea(0, 0, 100, 64);
    area.addText(u"あいうえお");
    area.showAll();
    struct Case {
        size_t index;
        int penX, penY;
        Rect ink;
    };
    for (const Case& c : { Case { 0, 88, 0, { -19, 1, 14, 14 } }, Case { 3, 88, 48, { -19, 49, 14, 14 } },
             Case { 4, 72, 0, { -35, 1, 14, 14 } } }) {
        int x, y;
        area.penOf(*area.inlines()[c.index], x, y);
        EXPECT_EQ(x, c.penX) << c.index;
        EXPECT_EQ(y, c.penY) << c.index;
        EXPECT_EQ(area.inlines()[c.index]->inkRect(), c.ink) << c.index;
    }
    EXPECT_EQ(ruvo::image::getPixelAlpha(area.canvas().get(), 82, 2), 255u);
    expectInkOnlyInsideInk(area);
}

TEST_F(TextAreaTest, RangesHitTestsAndHighlights)
{
    TextArea area(services());
    // Width 64 holds four 16-pixel characters per line, so range 2 to 6 has two on each line;
    // bounds given in either order are stored low to high.
    area.setTextArea(100, 50, 64, 100);
    area.addText(u"あいうえおか");
    area.showAll();
    auto range = area.createRange(6, 2);
    EXPECT_EQ(range->from, 2u);
    EXPECT_EQ(range->to, 6u);
    EXPECT_EQ(area.getRangeRects(*range), (std::vector<Rect> { { 132, 50, 32, 16 }, { 100, 66, 32, 16 } }));
    struct Hit {
        int x, y;
        bool inside;
    };
    // Rectangles are half-open: x 164 and row 82 fall outside, and 131 on the first line or 132 on
    // the second belong to characters outside the range.
    for (const Hit& h : { Hit { 132, 50, true }, Hit { 164, 50, false }, Hit { 163, 65, true }, Hit { 131, 65, false },
             Hit { 131, 66, true }, Hit { 132, 66, false }, Hit { 100, 82, false } })
        EXPECT_EQ(area.rangeContains(*range, h.x, h.y), h.inside) << h.x << "," << h.y;

    area.addHighlight(range);
    area.applyPendingValues();
    // (100, 81) is the second rectangle's bottom-left pixel, outside any glyph ink, so only the
    // highlight colours it, at alpha 0x80.
    uint32_t highlighted = ruvo::image::getPixel(area.canvas().get(), 100, 81);
    EXPECT_EQ(highlighted >> 24, 0x80u);
    area.removeHighlight(range);
    area.applyPendingValues();
    EXPECT_EQ(ruvo::image::getPixel(area.canvas().get(), 100, 81), 0u);

    // Equal ends give no rectangles, no hits and nothing to repaint.
    auto empty = area.createRange(3, 3);
    EXPECT_TRUE(area.getRangeRects(*empty).empty());
    EXPECT_FALSE(area.rangeContains(*empty, 148, 55));
    area.addHighlight(empty);
    EXPECT_TRUE(area.dirtyRect().isEmpty());

    // Bounds clamp to 0 and the text length, 6; clearRanges then detaches every range, leaving no
    // owner, rectangles or hits.
    auto clamped = area.createRange(-5, 100);
    EXPECT_EQ(clamped->to, 6u);
    area.clearRanges();
    EXPECT_EQ(range->owner, nullptr);
    EXPECT_TRUE(area.getRangeRects(*range).empty());
    EXPECT_FALSE(area.rangeContains(*range, 132, 50));
}

TEST_F(TextAreaTest, CanvasFollowsTheDrawBoundsAndRepaintsOnlyWhatChanged)
{
    RecordingArea area(services());
    area.setTextArea(0, 0, 100, 40);
    area.addText(u"あ");
    area.showAll();
    auto canvas = area.canvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(area.replaced, 1);

    // Moving the area keeps the canvas object, shifts its origin to -30 and reports a move, not a
    // replace.
    area.setTextArea(30, 0, 100, 40);
    area.applyPendingValues();
    EXPECT_EQ(area.canvas(), canvas);
    EXPECT_EQ(canvas->originX(), -30);
    EXPECT_EQ(area.moved, 1);
    EXPECT_EQ(area.replaced, 1);

    area.repainted.clear();
    area.addText(u"い");
    area.applyPendingValues();
    EXPECT_TRUE(area.repainted.empty()); // appended, not shown yet
    // Only the second character's ink is repainted: x = 30 + 16 advance + 1 ink offset.
    area.showCharactersUpTo(2);
    area.applyPendingValues();
    ASSERT_EQ(area.repainted.size(), 1u);
    EXPECT_EQ(area.repainted[0], (Rect { 30 + 16 + 1, 1, 14, 14 }));

    // Width 0 leaves nothing to draw, so the canvas is dropped, counted as a replace.
    area.setTextArea(30, 0, 0, 40);
    area.applyPendingValues();
    EXPECT_FALSE(area.canvas());
    EXPECT_EQ(area.replaced, 2);
}

// An automatic size grows with the text only as far as the largest canvas a window may have: 131,071
// pixels a side, counted with what the backgrounds add. Across the lines the text goes on out of
// sight; along them it wraps at the capped length, as in a window of that fixed size.
TEST_F(TextAreaTest, AutomaticSizesStopAtTheLargestCanvas)
{
    constexpr int32_t edge = ruvo::image::MaxImageEdge;
    struct Case {
        const char* what;
        bool vertical;
        int32_t width, height;
        int32_t paddingLeft, paddingTop; // of a tile background; 0 for none
        Rect expected;
    };
    // Uncapped, 9000 lines of 16 pixels would take 144,000; with padding of edge - 500, only 500
    // pixels remain for the text.
    const Case cases[] = {
        { "automatic height", false, 16, -1, 0, 0, { 0, 0, 16, edge } },
        { "automatic width, vertical", true, -1, 16, 0, 0, { 0, 0, edge, 16 } },
        { "automatic height under a background", false, 16, -1, 0, edge - 500, { 0, 0, 16, 500 } },
        { "automatic width under a background", false, -1, 16, edge - 500, 0, { 0, 0, 500, 16 } },
    };
    std::u16string lines;
    for (int i = 0; i < 9000; ++i)
        lines += u"a\n";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TextArea area(services());
        area.setVertical(k.vertical);
        area.setTextArea(0, 0, k.width, k.height);
        area.setAutoWidthParams(2000, 2000, 2000, 0);
        if (k.paddingLeft || k.paddingTop)
            area.setTileBackground(0, false, 80, { -1, -1, -1, -1, -1, -1, -1, -1, -1 }, k.paddingLeft, k.paddingTop, 0, 0, 0, 0);
        // One long line when the automatic size is along the lines, else many.
        area.addText(k.width == -1 && !k.vertical ? std::u16string(3000, u'a') : lines);
        area.showAll();
        EXPECT_EQ(area.textRect(), k.expected);
        const Rect bounds = area.getDrawBounds();
        EXPECT_TRUE(TextArea::isAllowedCanvas(bounds));
        // Draw bounds include the padding, so one side reaches edge exactly yet is still an
        // allowed canvas.
        EXPECT_EQ(std::max(bounds.width, bounds.height), edge);
        ASSERT_TRUE(area.canvas());
        EXPECT_EQ(area.canvas()->width(), bounds.width);
        // Every character is laid out; along the lines none goes past the rectangle.
        int lineCount = 0;
        for (const auto& item : area.inlines()) {
            lineCount = std::max(lineCount, item->placedLine + 1);
            if (!k.vertical) {
                EXPECT_LE(item->placedX + item->advance, area.textRect().width);
            }
        }
        // More than one line shows the capped side made the text wrap or run on past sight.
        EXPECT_GT(lineCount, 1);
    }
}

// No canvas beyond the largest a window may have is ever made, whatever sets the size: the window
// shows nothing until it is small enough again, and says so once.
TEST_F(TextAreaTest, NoCanvasBeyondTheLargestAWindowMayHave)
{
    RecordingArea area(services());
    // 16384 on both sides is refused as a canvas.
    area.setTextArea(0, 0, TextArea::MaxLength, TextArea::MaxLength);
    area.addText(u"あ");
    testsupport::LogCapture log;
    area.showAll();
    EXPECT_FALSE(area.canvas());
    EXPECT_EQ(area.replaced, 0);
    // A second showAll with the window still too large makes no canvas and logs nothing more.
    area.addText(u"い");
    area.showAll();
    EXPECT_FALSE(area.canvas());
    EXPECT_EQ(log.count(u"A message window of 16384 x 16384 pixels is too large to be drawn"), 1u) << log.text();
    // Shrinking lets the next applyPendingValues make the area's first canvas.
    area.setTextArea(0, 0, 100, 40);
    area.applyPendingValues();
    ASSERT_TRUE(area.canvas());
    EXPECT_EQ(area.canvas()->width(), 100);
    EXPECT_EQ(area.replaced, 1);
}

TEST_F(TextAreaTest, JapaneseTextWithRubyOnTheRealGothicFace)
{
    // Without a glyph source and cache the area uses the system's fonts, and the asserts expect an
    // IPA face to be found.
    TextAreaServices s = services();
    s.glyphSource = nullptr; // the system's fonts
    s.glyphCache = nullptr;
    // The asserted canvas width of 400 matches this background image, not the 360-wide text
    // rectangle.
    images[1] = areaSolid(400, 150, 0xC0203050);
    TextArea area(s);
    area.setTextArea(20, 20, 360, 110);
    CharAtr atr;
    atr.face = u"IPAGothic";
    atr.height = 22;
    atr.decorationColor = 0xFF000000;
    atr.decorationEdgeX = atr.decorationEdgeY = 2;
    area.setCharAtr(atr);
    CharAtr ruby = CharAtr::ruby();
    ruby.face = u"IPAGothic";
    ruby.height = 11;
    area.setRubyCharAtr(ruby);
    area.setSingleBackground(0, false, 0, 1);
    area.addText(u"吾輩は");
    area.addRuby({ u"猫" }, { u"ねこ" }, 1);
    area.addText(u"である。名前はまだ無い。\n「どこで生まれたか、とんと");
    area.addRuby({ u"見当" }, { u"けんとう" }, 1);
    area.addText(u"がつかぬ。」");
    area.showAll();

    EXPECT_NE(area.mainFont().getFaceName().find(u"IPA"), std::u16string::npos);
    auto canvas = area.canvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->width(), 400);
    // Every character has its glyph, and the ruby sits above its base.
    for (const auto& item : area.inlines()) {
        if (item->code == 10)
            continue;
        EXPECT_GT(item->advance, 0) << std::hex << item->code;
        EXPECT_TRUE(static_cast<const Character&>(*item).body) << std::hex << item->code;
        if (item->ruby) {
            const auto& first = static_cast<const Inline&>(*item->ruby->characters[0]);
            // A reading's ink must end above its base's ink top, with 2 pixels of slack.
            EXPECT_LT(first.inkRect().y + first.inkRect().height, item->inkRect().y + 2) << std::hex << item->code;
        }
    }
    // Bright body pixels lie inside the text rectangle.
    int bright = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 400; ++x) {
            // The background's lowest byte, 0x50, is below 0xC0, so only drawn text passes, and it
            // must lie across the text rectangle and above row 130.
            if ((ruvo::image::getPixelRGB(canvas.get(), x, y) & 0xFF) > 0xC0) {
                ++bright;
                EXPECT_TRUE(x >= 20 && x < 380 && y >= 0 && y < 130) << x << "," << y;
            }
        }
    EXPECT_GT(bright, 1000);
    // The picture is kept for a person to look at in the build's test data folder.
    if (const char* dir = std::getenv("TYR5_TEST_DATA"); dir && *dir) {
        // Written only when TYR5_TEST_DATA is set and not empty; a failed write fails the test.
        std::string path = std::string(dir) + "/message_textarea_ipa_gothic.png";
        EXPECT_TRUE(ruvo::test::writePng(*canvas, path)) << path;
    }
}

TEST_F(TextAreaTest, VerticalJapaneseOnTheRealGothicFace)
{
    TextAreaServices s = services();
    s.glyphSource = nullptr;
    s.glyphCache = nullptr;
    images[1] = areaSolid(200, 260, 0xC0203050);
    TextArea area(s);
    area.setVertical(true);
    area.setTextArea(10, 10, 180, 240);
    CharAtr atr;
    atr.face = u"IPAGothic";
    atr.height = 22;
    area.setCharAtr(atr);
    CharAtr ruby = CharAtr::ruby();
    ruby.face = u"IPAGothic";
    ruby.height = 11;
    area.setRubyCharAtr(ruby);
    area.setSingleBackground(0, false, 0, 1);
    area.addText(u"「吾輩は");
    area.addRuby({ u"猫" }, { u"ねこ" }, 1);
    area.addText(u"である。」\n名前はまだ無い。");
    area.showAll();
    auto canvas = area.canvas();
    ASSERT_TRUE(canvas);
    // The first column stands at the right edge, the second to its left.
    int firstX, firstY, lastX, lastY;
    area.penOf(*area.inlines()[1], firstX, firstY);
    area.penOf(*area.inlines().back(), lastX, lastY);
    // Index 1 is 吾 after the bracket, and the last inline follows the line feed, so it must stand
    // in a column more than 20 pixels left and lower down.
    EXPECT_GT(firstX, 150);
    EXPECT_LT(lastX, firstX - 20);
    EXPECT_LT(firstY, lastY);
    // The picture is kept for a person to look at in the build's test data folder.
    if (const char* dir = std::getenv("TYR5_TEST_DATA"); dir && *dir) {
        std::string path = std::string(dir) + "/message_textarea_vertical.png";
        EXPECT_TRUE(ruvo::test::writePng(*canvas, path)) << path;
    }
}
