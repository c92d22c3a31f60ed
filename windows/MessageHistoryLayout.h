#pragma once

#include "ui/Inline.h"
#include "ui/StyleValue.h"
#include "windows/HistoryVoices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::qiv {
class TextRenderer;
}
namespace ruvo::textlayout {
class Document;
struct RubyText;
}

namespace tyr {

class MessageHistoryBuffer;

namespace msghist::layout {

// Metrics used when a box has no text renderer.
constexpr int32_t DefaultFontHeight = 16;
constexpr int32_t DefaultFontAscent = 14;
constexpr int32_t DefaultAverageWidth = 8;

// A character of the history's layout, measured with a text renderer (or the default metrics). CJK
// punctuation takes half an em: opening brackets (class 1) are drawn shifted left into the half
// they keep, closing ones (2, 7 to 10) and the middle dots (6, 11) as the class asks.
class LayouterCharacter final : public ruvo::textlayout::Inline {
public:
    LayouterCharacter(uint32_t codePoint, ruvo::qiv::TextRenderer* renderer);

    ruvo::qiv::TextRenderer* renderer { nullptr };
    int32_t offsetX { 0 };
};

// One glyph of a laid-out block: pass 1 main text, 2 ruby; (x, y) is the top-left of the glyph's
// line box in block coordinates.
struct GlyphSpan {
    int32_t pass { 1 };
    uint32_t code { 0 };
    int32_t x { 0 };
    int32_t y { 0 };
};

// One message of the history as the window shows it.
struct MessageBlock {
    std::vector<GlyphSpan> spans;
    std::vector<VoiceRef> voices;
    int32_t group { -1 };
    int32_t x { 0 };
    int32_t y { 0 };
    int32_t textWidth { 0 };
    int32_t textHeight { 0 };

    // The main text's code points as UTF-16 (what a click copies).
    std::u16string mainText() const;
};

struct MessageBook {
    std::vector<MessageBlock> blocks;
    int32_t totalHeight { 0 };
    int32_t maxWidth { 0 };
};

// The style values that shape the book.
struct BookStyle {
    std::shared_ptr<ruvo::qiv::TextRenderer> renderer;
    std::shared_ptr<ruvo::qiv::TextRenderer> rubyRenderer;
    ruvo::qiv::Insets bookPadding;
    ruvo::qiv::Insets pagePadding;
    int32_t spacePageToPage { 0 };
    int32_t spaceLineToLine { 0 };
    int32_t lineTextWidth { 520 };

    int32_t fontHeight() const;
    int32_t fontAscent() const;
};

// Turns the history ring into laid-out blocks: a page end or a message bracket ends a block, text
// and line breaks fill its paragraph, voices attach to it, ruby groups with as many readings as
// bases are set over their bases (others are dropped whole), voice groups number the blocks they
// span.
class BookBuilder {
public:
    explicit BookBuilder(const BookStyle& style);
    ~BookBuilder();

    MessageBook readHistory(const MessageHistoryBuffer& buffer);

private:
    void startBook();
    void addCharacters(const std::u16string& text, bool lineFeedBreaks);
    void newLine();
    void voice(const VoiceRef& voice);
    void closeRuby();
    void finishBlock();
    std::vector<std::shared_ptr<LayouterCharacter>> characters(const std::u16string& text,
        ruvo::qiv::TextRenderer* renderer) const;

    const BookStyle& m_style;
    MessageBook m_book;
    std::unique_ptr<ruvo::textlayout::Document> m_document;
    std::vector<std::shared_ptr<LayouterCharacter>> m_main;
    std::vector<std::shared_ptr<ruvo::textlayout::RubyText>> m_rubies;
    MessageBlock m_block;
    bool m_hasBlock { false };
    int32_t m_group { -1 };
    int32_t m_groupCounter { 0 };
    std::vector<std::u16string> m_pendingBases;
    std::vector<std::u16string> m_pendingReadings;
};

}
}
