#pragma once

#include "core/Rect.h"
#include "core/TimerTask.h"
#include "message/TextAreaBackground.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ruvo::io {
class InputStream;
class OutputStream;
}
namespace ruvo::image {
class Font;
class GlyphCache;
class Image;
class ImageBARGB;
}
namespace ruvo::platform {
class GlyphSource;
}
namespace ruvo::textlayout {
struct AutoIndent;
class Document;
struct LineMode;
struct RubyText;
struct TabSet;
}

namespace tyr {
class MessageHistoryBuffer;
class VirtualFontNameTable;
struct TextWaitMarkSettings;
}

namespace tyr::textarealayer {

struct CharAtr;
class Character;
class Inline;
class InlineImage;
struct InlineRange;
class TextAreaLayerListener;

// What a message window is given by whoever makes it.
struct TextAreaServices {
    TextAreaResources resources;
    // The message-speed percentage (100 = waits as written, 0 = no waits); null counts as 100.
    std::function<int32_t()> messageSpeed;
    // Where appended text is recorded; may be null.
    std::shared_ptr<MessageHistoryBuffer> history;
    // The real face of a possibly virtual font name; null uses the name itself.
    std::function<std::u16string(const std::u16string&)> fontName;
    // The table of the virtual fonts, when the names go through one: a message window listens to it
    // while it lives and makes its characters again when a face changes. May be null.
    std::shared_ptr<VirtualFontNameTable> virtualFonts;
    // The glyph source and cache of the fonts; null for the system's fonts and the shared cache.
    ruvo::platform::GlyphSource* glyphSource { nullptr };
    ruvo::image::GlyphCache* glyphCache { nullptr };
};

// The page of a message window: styled characters, ruby and inline images laid out with Japanese
// line breaking into a text rectangle, backgrounds behind them, drawn into a canvas image and shown
// over time by a typewriter that posts an event when it has shown everything. The layer that shows
// the canvas derives from this class and hears about the canvas through the protected hooks.
// Main thread only.
class TextArea : public ruvo::core::TimerTask {
public:
    using Rect = ruvo::imagecompo::Rect;
    using InlinePtr = std::shared_ptr<Inline>;

    // Origin values resolved against the text rectangle's size.
    static constexpr int32_t OriginZero = int32_t(0x80000001);
    static constexpr int32_t OriginCentre = int32_t(0x80000002);
    static constexpr int32_t OriginEnd = int32_t(0x80000003);
    static constexpr size_t MaxCharAtrStack = 8;
    // The lengths a page is laid out with (the text rectangle, the candidate widths, indents,
    // spacing, tab stops, line heights, character offsets, an inline image's baseline offset) are
    // held within +-MaxLength pixels, whether a script command or a saved record sets them, so
    // that the layout's sums of them stay within 32 bits.
    static constexpr int32_t MaxLength = 1 << 14;
    static int32_t boundLength(int32_t value) { return value < -MaxLength ? -MaxLength : value > MaxLength ? MaxLength : value; }
    // Hold every length of the value within +-MaxLength.
    static void boundLengths(CharAtr& atr);
    static void boundLengths(ruvo::textlayout::LineMode& mode);
    static void boundLengths(ruvo::textlayout::TabSet& tabs);
    static void boundLengths(ruvo::textlayout::AutoIndent& indent);
    static constexpr size_t MaxWaitStack = 4;

    struct WaitSegment {
        uint32_t first; // first inline index the wait applies to
        int32_t wait;   // ms
    };

    explicit TextArea(TextAreaServices services);
    ~TextArea() override;
    TextArea(const TextArea&) = delete;
    TextArea& operator=(const TextArea&) = delete;

    // Back to the state of a new window: no text, default styles and geometry, no backgrounds,
    // ranges or waits; the listeners and appendedCount stay.
    void resetTextArea();

    // ---- text and inlines (all mark the layout for renewal) ----
    // Appends each code point; a high surrogate not followed by a low one ends the text, and so
    // does a 0 unit.
    void addText(const std::u16string& text);
    void addCharacter(uint32_t code);
    // An image resource as one inline; id -1 adds nothing. The image's lower edge lies baselineOffset
    // below the baseline.
    void addInlineImage(int32_t resourceId, int32_t baselineOffset);
    // n parts, each a base text under a ruby text; the parts of a ruby of several parts share a
    // ruby group.
    void addRuby(const std::vector<std::u16string>& bases, const std::vector<std::u16string>& rubies, size_t n);
    // A new empty page; ranges and highlights stay (see clearRanges).
    void clearText();
    std::shared_ptr<Inline> createCharacter(uint32_t code);
    std::shared_ptr<Inline> createGroupedCharacter(uint32_t code, std::shared_ptr<ruvo::textlayout::RubyText> ruby);
    std::shared_ptr<Inline> createRubyCharacter(uint32_t code);
    std::shared_ptr<Inline> createInlineImage(int32_t resourceId, int32_t baselineOffset);
    std::shared_ptr<Inline> createGroupedInlineImage(int32_t resourceId, int32_t baselineOffset,
        std::shared_ptr<ruvo::textlayout::RubyText> ruby);
    void appendInline(std::shared_ptr<Inline> item);
    // Every inline with a code of 32 or more, as UTF-16.
    std::u16string getText() const;

    // ---- style ----
    void setCharAtr(const CharAtr& atr);
    void setRubyCharAtr(const CharAtr& atr);
    // Saves the current style (at most 8 are kept, the oldest goes) and makes atr current.
    void pushCharAtr(const CharAtr& atr);
    // Makes the latest saved style current again; nothing when none is saved.
    void popCharAtr();
    // Replaces the saved styles (bottom first; at most 8 are kept, the newest).
    void setCharAtrStack(std::vector<std::shared_ptr<const CharAtr>> stack);
    const CharAtr& charAtr() const { return *m_charAtr; }
    const CharAtr& rubyCharAtr() const { return *m_rubyCharAtr; }
    const std::vector<std::shared_ptr<const CharAtr>>& charAtrStack() const { return m_charAtrStack; }
    // 1 centre, 2 baseline, 3 bottom; any other value is 0, top.
    void setInlineAlign(int32_t mode);
    int32_t inlineAlign() const { return m_inlineAlign; }
    // Selects the font for a style: the real face, width and height scaled (a non-zero width never
    // becomes 0), weight, italic, fixed pitch and the writing direction.
    void applyCharAtrToFont(ruvo::image::Font& font, const CharAtr& atr);
    ruvo::image::Font& mainFont() { return *m_mainFont; }
    ruvo::image::Font& rubyFont() { return *m_rubyFont; }

    // ---- paragraphs ----
    // The eight values: first indent, indent, end indent, alignment as a script code (0 start,
    // 1 centre, 2 end, 3 justified, -1 the layout default), space above, space below, line spacing,
    // paragraph spacing. setLineMode is for paragraphs started later, setCurrentLineMode for the last.
    void setLineMode(const std::array<int32_t, 8>& values);
    void setCurrentLineMode(const std::array<int32_t, 8>& values);
    int32_t getAlignment() const;
    int32_t getCurrentAlignment() const;
    void setTabStops(const std::vector<int32_t>& stops);
    void clearTabStops();
    void setAutoIndentKind1(int32_t a, int32_t b);
    void setAutoIndentKind2(int32_t a, int32_t b);
    static int32_t alignmentFromScript(int32_t code);
    static int32_t alignmentToScript(int32_t align);

    // ---- geometry ----
    // Width or height -1 is automatic; an origin may be one of the Origin values.
    void setTextArea(int32_t originX, int32_t originY, int32_t areaWidth, int32_t areaHeight);
    void setAutoWidthParams(int32_t w1, int32_t w2, int32_t w3, int32_t threshold);
    // The three candidate widths and the short-last-line threshold.
    const std::array<int32_t, 4>& autoWidthParams() const { return m_autoWidths; }
    // Vertical writing: lines run top to bottom, successive lines right to left. Characters made
    // afterwards use vertical glyphs.
    void setVertical(bool vertical);
    bool isVertical() const { return m_vertical; }
    // Lays the text out again when something changed; resolves the text rectangle. An automatic
    // width or height grows with the text only as far as isAllowedCanvas lets the window go; past
    // that the text is laid out as in a window of that fixed size.
    void relayout();
    void markRelayout() { m_relayoutNeeded = true; }
    const Rect& textRect() const { return m_textRect; }
    // The point the layout's coordinates start from: the top left, or the top right in vertical writing.
    int anchorX() const { return m_vertical ? m_textRect.x + m_textRect.width : m_textRect.x; }
    int anchorY() const { return m_textRect.y; }
    // Where a click-wait mark of that size goes by the settings' line and align modes, in layer
    // coordinates.
    std::pair<int32_t, int32_t> computeMarkPosition(const TextWaitMarkSettings& settings, int32_t markW, int32_t markH) const;
    // The canvas position of an inline's pen.
    void penOf(const Inline& item, int& x, int& y) const;

    // ---- display ----
    void startDisplay();
    void stopDisplay();
    // Shows everything at once; posts no event.
    void showAll();
    void showCharactersUpTo(size_t n);
    void setCharacterWait(int32_t ms);
    // Saves the current wait (at most 4 are kept) and sets a new one.
    void pushCharacterWait(int32_t ms);
    void popCharacterWait();
    // The wait before inline index is shown: 0 for control characters and the ideographic space.
    int32_t getCharacterWait(size_t index) const;
    void setScaleBySpeed(bool scale) { m_scaleBySpeed = scale; }
    bool scaleBySpeed() const { return m_scaleBySpeed; }
    bool isDisplaying() const { return m_displaying; }
    int32_t tickInterval() const { return m_tickInterval; }
    // The typewriter's step: shows the next inline and those without a wait after it.
    void onDisplayTick();
    // The timer's step. A step that throws is reported once and ends the display as if the page
    // had been shown: every character is marked shown and the display-finished event is posted.
    void run() override;

    // ---- the saved state ----
    // The text-area part of the window's record: geometry, automatic width, direction, the text as
    // logical-line, ruby and inline records, styles, paragraph settings for new lines and the
    // display state. resources name inline images.
    void writeState(ruvo::io::OutputStream& stream) const;
    // Reads writeState's bytes into this window, replacing its text; the history is not written.
    // A rebuild keeps the ranges and highlights. False for a record kind or value that cannot be
    // taken (what was read so far stays); ruvo::io::IOFormatException for malformed bytes. The
    // caller applies the values and restarts a display that was running (the second result).
    bool readState(ruvo::io::InputStream& stream, bool rebuild, bool& wasDisplaying);

    // The canvas spans the draw bounds: it is one image and so within the largest image
    // (ruvo::image::isAllowedImageSize). A saved window beyond that is refused when it is loaded,
    // and no canvas beyond it is ever made (the window then shows nothing, with a warning).
    static bool isAllowedCanvas(const Rect& bounds);
    // Makes a change of the geometry or the backgrounds that a script asks for and lays the text
    // out. A change that takes a window within isAllowedCanvas past it is undone, the window
    // staying as it was, with a warning in the log: so every window the script makes can be saved
    // and loaded again. False when refused.
    bool changeWithinCanvas(const std::function<void()>& change);

    // Relayout, canvas and repaint: everything a change needs. The layer adds its own part.
    virtual void applyPendingValues();
    void updateCanvas();
    void redraw();
    // The backgrounds' bounds united with the text rectangle.
    Rect getDrawBounds() const;
    // The same for another text rectangle.
    Rect drawBoundsOf(const Rect& text) const;
    const std::shared_ptr<ruvo::image::ImageBARGB>& canvas() const { return m_canvas; }
    const Rect& dirtyRect() const { return m_dirtyRect; }
    void addDirty(const Rect& r) { m_dirtyRect.unite(r); }

    void addListener(TextAreaLayerListener* listener);
    void removeListener(TextAreaLayerListener* listener);

    // ---- ranges and highlights ----
    std::shared_ptr<InlineRange> createRange(int64_t a, int64_t b);
    void clearRanges();
    // One rectangle per visual line over the cells of the range, in layer coordinates. Without
    // blanks, a line's rectangle spans its other characters only (the ideographic space that
    // follows a choice is not part of its highlight); a line of blanks alone then has none.
    std::vector<Rect> getRangeRects(const InlineRange& range, bool withoutBlanks = false) const;
    // The point is in the layer's target space; the left and top edges are inside.
    bool rangeContains(const InlineRange& range, int x, int y) const;
    void invalidateRange(const InlineRange& range);
    void addHighlight(const std::shared_ptr<InlineRange>& range);
    void removeHighlight(const std::shared_ptr<InlineRange>& range);
    void clearHighlights();
    void invalidateHighlights();
    static constexpr uint32_t HighlightColor = 0x80FF0000;

    // ---- backgrounds (each change repaints the old and the new area) ----
    void removeBackground(int32_t key, bool all);
    void setSingleBackground(int32_t key, bool exposed, int32_t firstId, int32_t imageId);
    void setTileBackground(int32_t key, bool exposed, int32_t firstId, const std::array<int32_t, 9>& imageIds,
        int32_t paddingLeft, int32_t paddingTop, int32_t paddingRight, int32_t paddingBottom, int32_t repeatH,
        int32_t repeatV);
    TextAreaLayerBackground::BackgroundMap& backgrounds() { return m_backgrounds; }
    // A background parameter exposed as an attribute: set and applied at once; false when no
    // exposed background has the id.
    bool setBackgroundValue(int32_t attributeId, double value);

    // ---- state read by the commands ----
    const std::vector<InlinePtr>& inlines() const { return m_inlines; }
    size_t shownCount() const { return m_shownCount; }
    ruvo::textlayout::Document& document() { return *m_document; }
    const std::vector<WaitSegment>& waitSegments() const { return m_waitSegments; }
    const std::vector<int32_t>& waitStack() const { return m_waitStack; }
    int32_t characterWait() const { return m_characterWait; }
    int32_t originX() const { return m_originX; }
    int32_t originY() const { return m_originY; }
    int32_t areaWidth() const { return m_areaWidth; }
    int32_t areaHeight() const { return m_areaHeight; }
    int32_t autoDisplay() const { return m_autoDisplay; }
    void setAutoDisplay(int32_t value) { m_autoDisplay = value ? 1 : 0; }
    bool recordHistory() const { return m_recordHistory; }
    void setRecordHistory(bool record) { m_recordHistory = record; }
    void setHistorySuppressed(bool suppressed) { m_historySuppressed = suppressed; }
    uint64_t appendedCount() const { return m_appendedCount; }
    const TextAreaServices& services() const { return m_services; }

protected:
    // The canvas was made or dropped (null): it is the layer's source image from now on.
    virtual void canvasReplaced(const std::shared_ptr<ruvo::image::ImageBARGB>&) {}
    // The canvas moved its origin: the layer's image needs a refresh.
    virtual void canvasMoved() {}
    // The canvas was repainted inside the rectangle (layer coordinates).
    virtual void canvasRepainted(const Rect&) {}
    // Maps a point of the layer's target space into layer coordinates; false when it cannot.
    virtual bool mapToLayer(int x, int y, int& layerX, int& layerY) const
    {
        layerX = x;
        layerY = y;
        return true;
    }

private:
    void fillCharacter(Character& c, uint32_t code, ruvo::image::Font& font, const std::shared_ptr<const CharAtr>& atr, int align);
    void fillInlineImage(InlineImage& image, int32_t resourceId, int32_t baselineOffset);
    void startLineBox();
    void writeHistoryText(const std::u16string& text, uint16_t kind);
    void drawInlines(ruvo::image::Image& canvas) const;
    void drawHighlights(ruvo::image::Image& canvas) const;
    void postDisplayFinished();
    void failDisplay(const char* what);
    template<typename Apply>
    void changeBackgrounds(Apply apply);
    int32_t speedPercent() const;

    TextAreaServices m_services;
    std::shared_ptr<ruvo::image::ImageBARGB> m_canvas;
    TextAreaLayerBackground::BackgroundMap m_backgrounds;
    int32_t m_originX { 0 };
    int32_t m_originY { 0 };
    int32_t m_areaWidth { 400 };
    int32_t m_areaHeight { 200 };
    Rect m_textRect;
    Rect m_shownArea;
    bool m_vertical { false };
    std::unique_ptr<ruvo::textlayout::Document> m_document;
    std::vector<InlinePtr> m_inlines;
    std::shared_ptr<const CharAtr> m_charAtr;
    std::shared_ptr<const CharAtr> m_rubyCharAtr;
    std::unique_ptr<ruvo::image::Font> m_mainFont;
    std::unique_ptr<ruvo::image::Font> m_rubyFont;
    std::vector<std::shared_ptr<const CharAtr>> m_charAtrStack;
    int32_t m_inlineAlign { 1 };
    std::array<int32_t, 4> m_autoWidths { 400, 350, 450, 120 };
    size_t m_shownCount { 0 };
    bool m_relayoutNeeded { true };
    Rect m_dirtyRect;
    int32_t m_autoDisplay { 1 };
    std::vector<int32_t> m_waitStack;
    int32_t m_characterWait { 15 };
    std::vector<WaitSegment> m_waitSegments;
    bool m_scaleBySpeed { true };
    bool m_displaying { false };
    int32_t m_tickInterval { 0 };
    std::vector<TextAreaLayerListener*> m_listeners;
    std::vector<std::shared_ptr<InlineRange>> m_ranges;
    std::vector<std::shared_ptr<InlineRange>> m_highlights;
    bool m_recordHistory { true };
    bool m_historySuppressed { false };
    uint64_t m_appendedCount { 0 };
    bool m_canvasRefused { false };
};

}
