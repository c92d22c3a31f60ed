#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "image/ImageLimits.h"
#include "image/Font.h"
#include "message/CharAtr.h"
#include "message/TextAreaInline.h"
#include "scenario/PauseState.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/scenario/ByteWriter.h"
#include "ui/Document.h"
#include "ui/LogicalLine.h"

using namespace tyr;
using namespace tyr::test;
using namespace tyr::textarealayer;

namespace {

using Record = TextAreaCommandFixture;

std::vector<uint8_t> bytesOf(const std::function<void(ruvo::io::OutputStream&)>& write)
{
    ruvo::io::ByteArrayOutputStream out;
    write(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

void charAtrBytes(ByteWriter& w, const CharAtr& a)
{
    w.u32(uint32_t(a.face.size()));
    for (char16_t unit : a.face)
        w.u16(unit);
    w.i32(a.width).i32(a.height).i32(a.sizeScale).i32(a.weight);
    w.u8(a.italic).u8(a.fixedPitch).u8(a.spareFlag1).u8(a.spareFlag2);
    w.u32(a.bodyColor).i32(a.bodyEdgeX).i32(a.bodyEdgeY).i32(a.bodyEdgeStrength).i32(a.bodyOffsetX).i32(a.bodyOffsetY);
    w.u32(a.decorationColor).i32(a.decorationEdgeX).i32(a.decorationEdgeY).i32(a.decorationEdgeStrength);
    w.i32(a.decorationOffsetX).i32(a.decorationOffsetY);
}

void emptyLineMode(ByteWriter& w)
{
    for (int i = 0; i < 8 + 1 + 3; ++i) // line mode, no tab stops, auto indent
        w.i32(0);
}

// The record tail after the text: styles, settings for new lines and the display state of a window
// as reset leaves it.
void defaultTail(ByteWriter& w, int32_t shown)
{
    charAtrBytes(w, CharAtr());
    charAtrBytes(w, CharAtr::ruby());
    w.u32(0).i32(1);
    emptyLineMode(w);
    w.i32(shown).i32(1).u32(0).i32(15).u32(0).u8(1).i32(0).i32(0).u8(1);
}

std::vector<uint16_t> historyKinds(const MessageHistoryBuffer& b)
{
    std::vector<uint16_t> kinds;
    for (uint32_t p = b.head(); !b.isEmpty() && kinds.size() < 100;) {
        MessageHistoryEntryHeader h = b.readHeader(p);
        kinds.push_back(h.kind);
        if (p == b.last())
            break;
        p = h.end;
    }
    return kinds;
}

TEST_F(Record, GoldenBytesOfThePage)
{
    TextArea area(services());
    const int height = area.mainFont().getHeight();
    const int ascent = area.mainFont().getAscent();
    // The first line's record: its own line box, or without one (after a reset) its tallest inline's.
    auto head = [&](ByteWriter& w, uint32_t inlines, int lineHeight, int lineAscent) {
        w.i32(0).i32(0).i32(400).i32(200).i32(400).i32(350).i32(450).i32(120).u8(0).u32(inlines);
        w.i32(lineHeight).i32(lineAscent);
        emptyLineMode(w);
    };
    {
        ByteWriter w;
        head(w, 0, 0, 0);
        defaultTail(w, 0);
        EXPECT_EQ(bytesOf([&](auto& out) { area.writeState(out); }), w.data());
    }
    // A line feed at the end starts a second logical line, which gets its record.
    area.addText(u"a\n");
    {
        ByteWriter w;
        head(w, 2, area.inlines()[0]->height, area.inlines()[0]->ascent);
        for (char16_t code : { u'a', u'\n' }) {
            w.u8(0).u8(0).u32(1).i32(code).i32(1).u8(1);
            charAtrBytes(w, CharAtr());
        }
        w.i32(height).i32(ascent);
        emptyLineMode(w);
        defaultTail(w, 0);
        EXPECT_EQ(bytesOf([&](auto& out) { area.writeState(out); }), w.data());
    }
    // A ruby of two parts, then a plain character: the character leaves the group and the ruby text.
    area.clearText();
    area.addRuby({ u"B", u"C" }, { u"b", u"c" }, 2);
    area.addText(u"d");
    {
        ByteWriter w;
        head(w, 3, height, ascent);
        auto character = [&](char16_t code, int align, const CharAtr& atr) {
            w.u32(1).i32(code).i32(align).u8(1);
            charAtrBytes(w, atr);
        };
        w.u8(1).u8(0).u8(1).u8(0).u32(1);
        character(u'b', ruvo::textlayout::Inline::AlignBottom, CharAtr::ruby());
        character(u'B', 1, CharAtr());
        w.u8(0).u8(1).u8(0).u32(1);
        character(u'c', ruvo::textlayout::Inline::AlignBottom, CharAtr::ruby());
        character(u'C', 1, CharAtr());
        w.u8(1).u8(1).u8(1).u8(1);
        character(u'd', 1, CharAtr());
        defaultTail(w, 0);
        EXPECT_EQ(bytesOf([&](auto& out) { area.writeState(out); }), w.data());
    }
}

TEST_F(Record, RoundTripThroughTheLayerType)
{
    auto layer = type->createTextAreaLayer();
    layer->setTextArea(5, TextArea::OriginCentre, 300, -1);
    layer->setAutoWidthParams(10, 20, 30, 4);
    layer->setTileBackground(2, true, 120, { 1, 2, 1, 2, 1, 2, 1, 2, 1 }, 1, 2, 3, 4, 1, 0);
    CharAtr style;
    style.bodyColor = 0xFF102030;
    style.weight = 700;
    layer->pushCharAtr(style);
    layer->setInlineAlign(3);
    layer->setTabStops({ 40, 80 });
    layer->setAutoIndentKind1(7, 1);
    layer->setLineMode({ 1, 2, 3, 1, 4, 5, 6, 7 });
    layer->addText(u"ab\n");
    layer->addInlineImage(2, 3);
    layer->addRuby({ u"CD" }, { u"cd" }, 1);
    layer->pushCharacterWait(40);
    layer->addText(u"ef");
    layer->setRecordHistory(false);
    layer->setValue(LayerAttr::Opacity, 0.5);
    layer->applyValues();
    layer->startDisplay();
    advance(30);
    ASSERT_TRUE(layer->isDisplaying());
    const size_t shown = layer->shownCount();
    ASSERT_GT(shown, 2u);
    ASSERT_LT(shown, layer->inlines().size());
    std::vector<uint8_t> record = bytesOf([&](auto& out) { layer->save(out); });
    layer->stopDisplay();
    std::vector<uint8_t> still = bytesOf([&](auto& out) { layer->save(out); });

    size_t historyUsed = history->usedSpace();
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    auto copy = std::dynamic_pointer_cast<TextAreaLayer>(type->createFromStream(in));
    ASSERT_TRUE(copy);
    EXPECT_EQ(history->usedSpace(), historyUsed); // loading writes no history
    EXPECT_EQ(copy->getText(), u"abCDef");
    EXPECT_EQ(copy->inlines().size(), layer->inlines().size());
    EXPECT_EQ(copy->document().logicalLines().size(), 2u);
    EXPECT_EQ(copy->charAtr(), style);
    EXPECT_EQ(copy->charAtrStack().size(), 1u);
    EXPECT_EQ(copy->backgrounds().map.size(), 1u);
    EXPECT_EQ(copy->getValue(121), layer->getValue(121));
    EXPECT_EQ(copy->getValue(LayerAttr::Opacity), layer->getValue(LayerAttr::Opacity));
    EXPECT_EQ(copy->getAlignment(), 1);
    EXPECT_FALSE(copy->recordHistory());
    EXPECT_EQ(copy->textRect(), layer->textRect());
    // The display goes on from where it was saved: the next character comes at once.
    EXPECT_TRUE(copy->isDisplaying());
    EXPECT_EQ(copy->shownCount(), shown + 1);
    advance(200);
    EXPECT_EQ(copy->shownCount(), copy->inlines().size());

    // A window at rest saves what it loaded, byte for byte.
    ruvo::io::MemoryInputStream stillIn(still.data(), still.data() + still.size());
    auto copy2 = std::dynamic_pointer_cast<TextAreaLayer>(type->createFromStream(stillIn));
    ASSERT_TRUE(copy2);
    EXPECT_FALSE(copy2->isDisplaying());
    EXPECT_EQ(bytesOf([&](auto& out) { copy2->save(out); }), still);
}

TEST_F(Record, LoadErrors)
{
    auto layer = type->createTextAreaLayer();
    layer->addText(u"x");
    std::vector<uint8_t> good = bytesOf([&](auto& out) { layer->save(out); });
    const size_t tail = 4 + 4 + 4 + 1 + 4 + 4 + 1; // the fields after autoDisplay
    // Offsets from the end: autoDisplay, then the character record's kind from the text's start.
    auto changed = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (8 * i));
        return bytes;
    };
    auto load = [&](const std::vector<uint8_t>& bytes) {
        auto fresh = type->createTextAreaLayer();
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        return fresh->load(in);
    };
    EXPECT_TRUE(load(good));
    EXPECT_THROW(load(changed(4, 1)), ruvo::io::IOFormatException);  // version
    EXPECT_THROW(load(changed(0, 0)), ruvo::io::IOFormatException);  // tag
    EXPECT_FALSE(load(changed(good.size() - tail - 4, 2)));          // autoDisplay 2
    // The character record's kind: after the text-area head, the line record and two ruby bytes.
    std::vector<uint8_t> state = bytesOf([&](auto& out) { layer->writeState(out); });
    size_t kindAt = good.size() - state.size() + 4 * 8 + 1 + 4 + 4 * (2 + 8 + 1 + 3) + 2;
    ASSERT_EQ(good[kindAt], 1);
    EXPECT_FALSE(load(changed(kindAt, 3)));
    EXPECT_THROW(load(changed(kindAt + 13, 0x100001)), ruvo::io::IOFormatException); // face length
    for (size_t cut : { size_t(1), size_t(20), good.size() / 2 }) {
        std::vector<uint8_t> bytes(good.begin(), good.end() - cut);
        EXPECT_THROW(load(bytes), ruvo::io::IOFormatException) << cut;
    }
}

// A record that fails to load, by running out of bytes or being refused, leaves the window as reset
// leaves it: nothing of the record stays, and the text rectangle it gave, as large as a damaged
// record can make it, is never laid out.
TEST_F(Record, AFailedLoadLeavesTheWindowAsResetLeavesIt)
{
    auto source = type->createTextAreaLayer();
    source->setTextArea(5, 6, TextArea::MaxLength, TextArea::MaxLength);
    source->setTileBackground(2, true, 120, { 1, 2, 1, 2, 1, 2, 1, 2, 1 }, 1, 2, 3, 4, 1, 0);
    CharAtr style;
    style.bodyColor = 0xFF102030;
    source->setCharAtr(style);
    source->addText(u"abc\ndef");
    source->setCharacterWait(40);
    source->setValue(LayerAttr::X, 30);
    const std::vector<uint8_t> record = bytesOf([&](auto& out) { source->save(out); });
    const size_t state = record.size() - bytesOf([&](auto& out) { source->writeState(out); }).size();
    const size_t firstKind = state + 4 * 8 + 1 + 4 + 4 * (2 + 8 + 1 + 3) + 2;
    ASSERT_EQ(record[firstKind], 1);
    const std::vector<uint8_t> fresh = bytesOf([&](auto& out) { type->createTextAreaLayer()->save(out); });

    struct Case {
        const char* what;
        size_t size; // the bytes kept
        size_t refusedKindAt; // 0: none
    };
    const Case cases[] = {
        { "cut in the backgrounds", state - 10, 0 },
        { "cut in the geometry", state + 10, 0 },
        { "cut in the text", firstKind + 40, 0 },
        { "cut one byte short", record.size() - 1, 0 },
        { "a refused inline kind", record.size(), firstKind },
        { "whole: the canvas is refused", record.size(), 0 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<uint8_t> bytes(record.begin(), record.begin() + ptrdiff_t(k.size));
        if (k.refusedKindAt)
            bytes[k.refusedKindAt] = 3;
        global->addText(u"before");
        global->setTextArea(0, 0, 300, 100);
        global->applyValues();
        history->clear();
        testsupport::LogCapture log;
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        if (k.refusedKindAt)
            EXPECT_FALSE(global->load(in));
        else
            EXPECT_THROW(global->load(in), ruvo::io::IOFormatException);
        EXPECT_EQ(bytesOf([&](auto& out) { global->save(out); }), fresh);
        EXPECT_TRUE(history->isEmpty());
        ASSERT_TRUE(global->canvas());
        EXPECT_EQ(global->canvas()->width(), 400);
        EXPECT_EQ(global->canvas()->height(), 200);
        // The game then starts afresh (a failed load restarts it).
        ASSERT_TRUE(global->reset());
        EXPECT_EQ(log.count(u"too large"), 0u) << log.text();
    }
}

// Text grows a window of automatic height no further than a saved window may be: the game's save
// of it loads.
TEST_F(Record, AWindowGrownByItsTextLoadsBack)
{
    auto layer = type->createTextAreaLayer();
    layer->setTextArea(0, 0, 16, -1);
    std::u16string lines;
    for (int i = 0; i < 9000; ++i)
        lines += u"a\n";
    layer->addText(lines);
    layer->showAll();
    ASSERT_GT(int64_t(9000) * layer->mainFont().getHeight(), int64_t { ruvo::image::MaxImageEdge });
    EXPECT_EQ(layer->textRect(), (ruvo::imagecompo::Rect { 0, 0, 16, ruvo::image::MaxImageEdge }));
    std::vector<uint8_t> saved = bytesOf([&](auto& out) { layer->save(out); });
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    std::shared_ptr<ManagedLayer> loaded;
    EXPECT_NO_THROW(loaded = type->createFromStream(in));
    auto copy = std::dynamic_pointer_cast<TextAreaLayer>(loaded);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->textRect(), layer->textRect());
    EXPECT_EQ(copy->getText(), layer->getText());
}

TEST_F(Record, ResetWritesTwoPageEndsAndStartsAfresh)
{
    global->setTextArea(9, 9, 50, 50);
    global->setSingleBackground(0, false, 80, 1);
    global->setValue(LayerAttr::MouseEnabled, 0);
    global->addText(u"abc");
    global->setCharacterWait(99);
    global->setRecordHistory(true);
    history->clear();
    ASSERT_TRUE(global->reset());
    EXPECT_EQ(historyKinds(*history), (std::vector<uint16_t> { HistoryPageEnd, HistoryPageEnd }));
    EXPECT_EQ(global->getText(), u"");
    EXPECT_EQ(global->textRect(), (ruvo::imagecompo::Rect { 0, 0, 400, 200 }));
    EXPECT_TRUE(global->backgrounds().map.empty());
    EXPECT_EQ(global->characterWait(), 15);
    EXPECT_EQ(global->getValue(LayerAttr::MouseEnabled), 1.0);
    EXPECT_EQ(global->getValue(LayerAttr::KeyEnabled), 0.0);
    EXPECT_TRUE(global->recordHistory());
    // The first line takes its tallest inline's box until the next page gives it the font's.
    for (auto [height, ascent] : { std::pair(-1, -1), std::pair(global->mainFont().getHeight(), global->mainFont().getAscent()) }) {
        ASSERT_EQ(global->document().logicalLines().size(), 1u);
        EXPECT_EQ(global->document().lastLogicalLine().lineHeight, height);
        EXPECT_EQ(global->document().lastLogicalLine().lineAscent, ascent);
        global->clearText();
    }

    // A new window records nothing yet when made, and it takes the pointer (hover and clicks over
    // its choices) but not the keys.
    history->clear();
    auto made = type->createTextAreaLayer();
    EXPECT_TRUE(history->isEmpty());
    EXPECT_TRUE(made->isInputEnabled());
    EXPECT_FALSE(made->isMouseTransparent());
    EXPECT_FALSE(made->isFocusable());
}

TEST_F(Record, FontRebuildKeepsDisplayAndHighlights)
{
    global->addText(u"abcdef");
    auto range = global->createRange(1, 3);
    global->addHighlight(range);
    global->startDisplay();
    advance(20);
    size_t shown = global->shownCount();
    global->rebuildForFontChange();
    EXPECT_EQ(global->getText(), u"abcdef");
    EXPECT_EQ(global->shownCount(), shown + 1); // restarted: the next character at once
    EXPECT_TRUE(global->isDisplaying());
    EXPECT_EQ(range->owner, static_cast<TextArea*>(global.get()));
    EXPECT_FALSE(global->getRangeRects(*range).empty());
}

TEST_F(Record, SavedGameGoesOnWhereItWas)
{
    c.command(0x1F0, { integer(0, 10), integer(4, 300), integer(5, 120) });
    c.command(0x1F5, { integer(0, 10), integer(1, 1), integer(1, 2), integer(2, 4), integer(6, 0) });
    c.command(0x212, { integer(0, 10) });
    c.command(0x200, { integer(5, 0x00FF00) });
    c.text(u"abcdefgh");
    c.command(0x215, { boolean(1, true) });
    c.text(u"ijkl");
    c.command(0x213);
    run();
    advance(110);
    ASSERT_TRUE(waiting());
    WindowPtr w = window(10);
    const size_t shown = w->shownCount();
    ASSERT_EQ(shown, 9u);

    // The game holders in their order: layers (window 10), the global window, the selector, the decoder.
    std::vector<uint8_t> saved = bytesOf([&](auto& out) {
        layers.save(out);
        global->save(out);
        selector.save(out);
        decoder->save(out);
    });
    decoder.reset();

    LayerManager layers2;
    layers2.addLayerType(type);
    layers2.addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen.get()));
    auto global2 = type->createTextAreaLayer();
    layers2.addGlobalLayer(-2, global2);
    TextAreaLayerSelector selector2(layers2);
    TextAreaLayerCmdExecutor executor2(nullptr, layers2, selector2, &execSpeed, nullptr);
    auto decoder2 = std::make_unique<Decoder>(variables.get(), &natives, reader);
    decoder2->registerExecutor(&executor2);
    ASSERT_TRUE(decoder2->start(0)); // a game loads into a running decoder
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    ASSERT_TRUE(layers2.load(in));
    ASSERT_TRUE(global2->load(in));
    ASSERT_TRUE(selector2.load(in));
    ASSERT_TRUE(decoder2->load(in));
    ASSERT_TRUE(decoder2->postLoad());

    auto w2 = std::dynamic_pointer_cast<TextAreaLayer>(layers2.findLayer(10));
    ASSERT_TRUE(w2);
    EXPECT_EQ(selector2.getCurrent(), w2);
    EXPECT_EQ(w2->getText(), u"abcdefghijkl");
    EXPECT_EQ(w2->shownCount(), shown + 1);
    EXPECT_EQ(w2->charAtr().bodyColor, 0xFF00FF00u);
    EXPECT_EQ(w2->backgrounds().map.size(), 1u);
    EXPECT_EQ(w2->autoDisplay(), 0);
    EXPECT_EQ(executor2.pendingWindows(), std::vector<WindowPtr> { w2 });
    EXPECT_EQ(decoder2->state(), Decoder::Executing);
    advance(15);
    EXPECT_EQ(w2->shownCount(), shown + 2);
    EXPECT_EQ(decoder2->state(), Decoder::Executing);
    advance(15);
    settle();
    EXPECT_EQ(decoder2->state(), Decoder::Stopped);
    decoder2.reset();
    layers2.reset();
}

// A game saved during a text wait and loaded again goes on past the text: saved while the game was
// paused (the display stopped, so the window stores none running) or with one character left, whose
// display the window's own load runs to the end before the wait is back; loaded into a running or a
// paused game.
TEST_F(Record, LoadedTextWaitAlwaysEnds)
{
    struct Case {
        bool pausedWhenSaved;
        bool pausedWhenLoaded;
    };
    const Case cases[] = { { true, false }, { false, false }, { false, true }, { true, true } };
    c.text(u"abc");
    load();
    const PauseEvent pause { nullptr, PauseEvent::Pause };
    const PauseEvent resume { nullptr, PauseEvent::Resume };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "paused when saved " << k.pausedWhenSaved << ", when loaded "
                                        << k.pausedWhenLoaded);
        decoder->reset();
        decoder->stop(0);
        global->clearText();
        ASSERT_TRUE(decoder->start(0));
        settle();
        ASSERT_TRUE(waiting());
        if (k.pausedWhenSaved) {
            decoder->onPause(pause); // the save window pauses the game
            ASSERT_EQ(global->shownCount(), 1u);
        } else {
            advance(15); // each character waits 15 ms
            ASSERT_EQ(global->shownCount(), 2u);
        }
        std::vector<uint8_t> saved = bytesOf([&](auto& out) {
            global->save(out);
            decoder->save(out);
        });
        if (k.pausedWhenSaved)
            decoder->onResume(resume);

        LayerManager layers2;
        layers2.addLayerType(type);
        layers2.addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen.get()));
        auto global2 = type->createTextAreaLayer();
        layers2.addGlobalLayer(-2, global2);
        TextAreaLayerSelector selector2(layers2);
        selector2.reset();
        TextAreaLayerCmdExecutor executor2(nullptr, layers2, selector2, &execSpeed, nullptr);
        auto decoder2 = std::make_unique<Decoder>(variables.get(), &natives, reader);
        decoder2->registerExecutor(&executor2);
        ASSERT_TRUE(decoder2->start(0));
        if (k.pausedWhenLoaded)
            decoder2->onPause(pause); // loaded from the load window
        ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
        ASSERT_TRUE(global2->load(in));
        ASSERT_TRUE(decoder2->load(in));
        ASSERT_TRUE(decoder2->postLoad());
        if (k.pausedWhenLoaded) {
            advance(100);
            EXPECT_EQ(global2->shownCount(), k.pausedWhenSaved ? 1u : 3u);
            decoder2->onResume(resume);
        }
        advance(100);
        EXPECT_EQ(global2->shownCount(), 3u);
        EXPECT_TRUE(executor2.pendingWindows().empty());
        EXPECT_EQ(decoder2->state(), Decoder::Stopped);
        decoder2.reset();
        layers2.reset();
    }
}

}

// A text wait whose window the layers no longer know (removed while its text was typing) is saved
// with no window at all: the game loads back and goes on past the text.
TEST_F(Record, AWaitForARemovedWindowLoadsBackAndGoesOn)
{
    c.command(0x1F0, { integer(0, 10) });
    c.command(0x212, { integer(0, 10) });
    c.text(u"abc");
    run();
    ASSERT_TRUE(waiting());
    ASSERT_TRUE(layers.eraseLayer(10));
    std::vector<uint8_t> saved = bytesOf([&](auto& out) { decoder->save(out); });

    LayerManager layers2;
    layers2.addLayerType(type);
    TextAreaLayerSelector selector2(layers2);
    TextAreaLayerCmdExecutor executor2(nullptr, layers2, selector2, &execSpeed, nullptr);
    auto decoder2 = std::make_unique<Decoder>(variables.get(), &natives, reader);
    decoder2->registerExecutor(&executor2);
    ASSERT_TRUE(decoder2->start(0));
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    ASSERT_TRUE(decoder2->load(in));
    ASSERT_TRUE(decoder2->postLoad());
    settle();
    EXPECT_TRUE(executor2.pendingWindows().empty());
    EXPECT_EQ(decoder2->state(), Decoder::Stopped);
    decoder2.reset();
}

// Lengths at the ends of 32 bits, from a saved record or from the commands, are held within the
// layout's range: the page lays out and draws (the sanitizer build reports any overflow) and saves
// the bounded values.
TEST_F(Record, ExtremeLengthsAreHeldWithinTheLayoutRange)
{
    const int32_t big = INT32_MAX;
    const int32_t small = INT32_MIN;
    const int32_t limit = TextArea::MaxLength;
    CharAtr wide;
    wide.bodyOffsetX = big;
    wide.bodyOffsetY = small;
    wide.decorationColor = 0xFF000000;
    wide.decorationOffsetX = small;
    wide.decorationOffsetY = big;
    auto lineMode = [&](ByteWriter& w) {
        w.i32(big).i32(small).i32(big).i32(0).i32(big).i32(big).i32(big).i32(big); // line mode
        w.u32(2).i32(big).i32(small);                                              // tab stops
        w.i32(1).i32(big).i32(big);                                                // auto indent
    };
    ByteWriter w;
    w.i32(small).i32(big).i32(big).i32(big).i32(big).i32(big).i32(small).i32(big).u8(0).u32(4);
    w.i32(big).i32(small);
    lineMode(w);
    for (char16_t code : { u'a', u'\t', u'\n', u'b' }) {
        w.u8(0).u8(0).u32(1).i32(code).i32(1).u8(1);
        charAtrBytes(w, wide);
        if (code == u'\n') {
            w.i32(big).i32(big);
            lineMode(w);
        }
    }
    charAtrBytes(w, wide);
    charAtrBytes(w, CharAtr::ruby());
    w.u32(1);
    charAtrBytes(w, wide);
    w.i32(1);
    lineMode(w);
    w.i32(4).i32(1).u32(0).i32(15).u32(0).u8(1).i32(0).i32(0).u8(1);

    TextArea loaded(services());
    ruvo::io::MemoryInputStream in(w.data().data(), w.data().data() + w.data().size());
    bool wasDisplaying = false;
    ASSERT_TRUE(loaded.readState(in, false, wasDisplaying));
    loaded.relayout();
    loaded.redraw();
    EXPECT_EQ(loaded.charAtr().bodyOffsetX, limit);
    EXPECT_EQ(loaded.charAtr().decorationOffsetX, -limit);
    EXPECT_EQ(loaded.autoWidthParams(), (std::array<int32_t, 4> { limit, limit, -limit, limit }));
    const TextArea::Rect& rect = loaded.textRect();
    EXPECT_EQ(rect.x, -limit);
    EXPECT_EQ(rect.width, limit);
    // Saved again, the record holds the bounded values.
    std::vector<uint8_t> again = bytesOf([&](auto& out) { loaded.writeState(out); });
    ByteWriter head;
    head.i32(-limit).i32(limit).i32(limit).i32(limit);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + 16), head.data());

    // The same values through the commands' setters.
    TextArea commanded(services());
    commanded.setTextArea(big, small, big, big);
    commanded.setAutoWidthParams(small, big, big, small);
    commanded.setLineMode({ big, small, big, 0, big, small, big, big });
    commanded.setCurrentLineMode({ small, big, small, 0, small, big, small, small });
    commanded.setTabStops({ big, small, big });
    commanded.setAutoIndentKind1(big, small);
    commanded.setCharAtr(wide);
    commanded.addText(u"a\tb\nc");
    commanded.addInlineImage(1, big);
    commanded.setAutoIndentKind2(small, big);
    commanded.setRubyCharAtr(wide);
    commanded.addRuby({ u"d" }, { u"e" }, 1);
    commanded.relayout();
    commanded.redraw();
    EXPECT_EQ(commanded.textRect().x, limit);
    EXPECT_EQ(commanded.textRect().y, -limit);
    EXPECT_EQ(commanded.rubyCharAtr().decorationOffsetY, limit);
}
