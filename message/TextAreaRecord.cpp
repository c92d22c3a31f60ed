// The text-area part of the "TxAL" record: how a message window's page, styles and display are
// written and read back.

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/Font.h"
#include "message/CharAtr.h"
#include "message/TextArea.h"
#include "message/TextAreaInline.h"
#include "ui/AutoIndent.h"
#include "ui/Document.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"
#include "ui/RubyText.h"
#include "ui/TabSet.h"

namespace tyr::textarealayer {

namespace {

using namespace ruvo::io;
using ruvo::textlayout::AutoIndent;
using ruvo::textlayout::LineMode;
using ruvo::textlayout::RubyText;
using ruvo::textlayout::TabSet;

constexpr uint32_t kMaxFaceLength = 0x100000;
constexpr uint32_t kCharacterRecord = 1;
constexpr uint32_t kImageRecord = 2;

// Field order here must match readCharAtr exactly: face length and UTF-16 units, four ints, four
// flag bytes, body colour and five ints, then decoration colour and five ints.
void writeCharAtr(OutputStream& out, const CharAtr& atr)
{
    writeUInt32(out, static_cast<uint32_t>(atr.face.size()));
    for (char16_t unit : atr.face)
        writeUInt16(out, unit);
    for (int32_t v : { atr.width, atr.height, atr.sizeScale, atr.weight })
        writeInt32(out, v);
    for (bool b : { atr.italic, atr.fixedPitch, atr.spareFlag1, atr.spareFlag2 })
        out.writeByte(b ? 1 : 0);
    writeUInt32(out, atr.bodyColor);
    for (int32_t v : { atr.bodyEdgeX, atr.bodyEdgeY, atr.bodyEdgeStrength, atr.bodyOffsetX, atr.bodyOffsetY })
        writeInt32(out, v);
    writeUInt32(out, atr.decorationColor);
    for (int32_t v : { atr.decorationEdgeX, atr.decorationEdgeY, atr.decorationEdgeStrength, atr.decorationOffsetX,
             atr.decorationOffsetY })
        writeInt32(out, v);
}

CharAtr readCharAtr(InputStream& in)
{
    CharAtr atr;
    uint32_t length = readUInt32(in);
    // The bound is checked before reading the name, so a corrupt length fails fast instead of
    // reading up to four billion units.
    if (length > kMaxFaceLength)
        throwIOFormatException("message window record: a font face name is too long");
    atr.face = readFixedWString(in, length);
    for (int32_t* v : { &atr.width, &atr.height, &atr.sizeScale, &atr.weight })
        *v = readInt32(in);
    for (bool* b : { &atr.italic, &atr.fixedPitch, &atr.spareFlag1, &atr.spareFlag2 })
        *b = readBool(in);
    atr.bodyColor = readUInt32(in);
    for (int32_t* v : { &atr.bodyEdgeX, &atr.bodyEdgeY, &atr.bodyEdgeStrength, &atr.bodyOffsetX, &atr.bodyOffsetY })
        *v = readInt32(in);
    atr.decorationColor = readUInt32(in);
    for (int32_t* v : { &atr.decorationEdgeX, &atr.decorationEdgeY, &atr.decorationEdgeStrength, &atr.decorationOffsetX,
             &atr.decorationOffsetY })
        *v = readInt32(in);
    return atr;
}

void writeLineMode(OutputStream& out, const LineMode* mode)
{
    // A missing mode writes a default LineMode, so every line record has the same size.
    LineMode m = mode ? *mode : LineMode();
    for (int v : { m.firstIndent, m.indent, m.endIndent, m.align, m.spaceAbove, m.spaceBelow, m.lineSpacing,
             m.paragraphSpacing })
        writeInt32(out, v);
}

LineMode readLineMode(InputStream& in)
{
    LineMode m;
    for (int* v : { &m.firstIndent, &m.indent, &m.endIndent, &m.align, &m.spaceAbove, &m.spaceBelow, &m.lineSpacing,
             &m.paragraphSpacing })
        *v = readInt32(in);
    return m;
}

void writeTabs(OutputStream& out, const TabSet* tabs)
{
    // A missing tab set is written as an empty list, which reads back as a TabSet with no stops.
    writeUInt32(out, tabs ? static_cast<uint32_t>(tabs->stops.size()) : 0);
    if (tabs)
        for (int stop : tabs->stops)
            writeInt32(out, stop);
}

// A count of i32 values; each is read before it is kept, so a false count fails at the end of the
// bytes instead of allocating.
std::vector<int32_t> readInt32List(InputStream& in)
{
    uint32_t n = readUInt32(in);
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < n; ++i)
        values.push_back(readInt32(in));
    return values;
}

TabSet readTabs(InputStream& in)
{
    TabSet tabs;
    std::vector<int32_t> stops = readInt32List(in);
    tabs.stops.assign(stops.begin(), stops.end());
    return tabs;
}

void writeAutoIndent(OutputStream& out, const AutoIndent* indent)
{
    AutoIndent a = indent ? *indent : AutoIndent();
    for (int v : { a.mode, a.offset, a.extra })
        writeInt32(out, v);
}

AutoIndent readAutoIndent(InputStream& in)
{
    AutoIndent a;
    for (int* v : { &a.mode, &a.offset, &a.extra })
        *v = readInt32(in);
    return a;
}

void writeCharacter(OutputStream& out, const Character& c)
{
    writeUInt32(out, kCharacterRecord);
    // Kind 1, then code and alignment, then a style-present byte that is always 1 here;
    // readState's takeStyle reads that byte and keeps the current style only on 0.
    writeInt32(out, static_cast<int32_t>(c.code));
    writeInt32(out, c.verticalAlign);
    out.writeByte(1);
    writeCharAtr(out, c.atr ? *c.atr : CharAtr());
}

// Clears the history suppression when the load ends, also by an exception.
struct HistorySuppression {
    // Suppression starts before any text is rebuilt and the destructor ends it on every exit of
    // readState, including a false return or an exception.
    explicit HistorySuppression(TextArea& area) : m_area(area) { m_area.setHistorySuppressed(true); }
    ~HistorySuppression() { m_area.setHistorySuppressed(false); }
    TextArea& m_area;
};

}

void TextArea::setCharAtrStack(std::vector<std::shared_ptr<const CharAtr>> stack)
{
    // Only the newest entries are kept: the oldest are erased from the front, e.g. three entries
    // over the limit drop the first three.
    if (stack.size() > MaxCharAtrStack)
        stack.erase(stack.begin(), stack.end() - MaxCharAtrStack);
    m_charAtrStack = std::move(stack);
}

void TextArea::writeState(OutputStream& out) const
{
    // The order below must match readState, which reads these values back in the same sequence.
    for (int32_t v : { m_originX, m_originY, m_areaWidth, m_areaHeight })
        writeInt32(out, v);
    // readState reads exactly four automatic-width values back.
    for (int32_t v : m_autoWidths)
        writeInt32(out, v);
    out.writeByte(m_vertical ? 1 : 0);

    // The inline count comes first so the reader knows how many item records follow.
    writeUInt32(out, static_cast<uint32_t>(m_inlines.size()));
    const auto& lines = m_document->logicalLines();
    size_t lineIndex = 0;
    // One line record: the line's own height and ascent when lineHeight >= 0, else its natural
    // ones, or -1 for both when the document has no such line; then its mode, tabs and
    // auto-indent.
    auto writeLine = [&] {
        const ruvo::textlayout::LogicalLine* line = lineIndex < lines.size() ? lines[lineIndex].get() : nullptr;
        ++lineIndex;
        bool own = line && line->lineHeight >= 0;
        writeInt32(out, !line ? -1 : own ? line->lineHeight : line->naturalHeight);
        writeInt32(out, !line ? -1 : own ? line->lineAscent : line->naturalAscent);
        writeLineMode(out, line ? line->lineMode.get() : nullptr);
        writeTabs(out, line ? line->tabSet.get() : nullptr);
        writeAutoIndent(out, line ? line->autoIndent.get() : nullptr);
    };
    // The first line's record precedes all items; each further one follows the newline that starts
    // it.
    writeLine();
    const ruvo::textlayout::Ruby* group = nullptr;
    const RubyText* rubyText = nullptr;
    for (const InlinePtr& item : m_inlines) {
        const RubyText* itemRuby = item->ruby.get();
        const ruvo::textlayout::Ruby* itemGroup = itemRuby ? itemRuby->ruby.get() : nullptr;
        // Groups are written as changes only: byte 0 keeps the previous group, byte 1 is followed
        // by 0 for a new group or 1 for none.
        if (itemGroup == group) {
            out.writeByte(0);
        } else {
            out.writeByte(1);
            out.writeByte(itemGroup ? 0 : 1);
            group = itemGroup;
        }
        // The ruby text uses the same change encoding; a new ruby text also carries its
        // characters, each as a character record.
        if (itemRuby == rubyText) {
            out.writeByte(0);
        } else {
            out.writeByte(1);
            out.writeByte(itemRuby ? 0 : 1);
            if (itemRuby) {
                writeUInt32(out, static_cast<uint32_t>(itemRuby->characters.size()));
                for (const auto& c : itemRuby->characters)
                    writeCharacter(out, static_cast<const Character&>(static_cast<const Inline&>(*c)));
            }
            rubyText = itemRuby;
        }
        if (auto* image = dynamic_cast<const InlineImage*>(item.get())) {
            writeUInt32(out, kImageRecord);
            // An image record stores height minus ascent, its alignment and its resource name, or
            // an empty name when no name lookup is provided.
            writeInt32(out, image->height - image->ascent);
            writeInt32(out, image->verticalAlign);
            writeString(out, m_services.resources.name ? m_services.resources.name(image->resourceId) : std::string());
        } else {
            writeCharacter(out, static_cast<const Character&>(*item));
        }
        // A newline (code 10) is followed by the record of the line it opens, mirroring readLine
        // in readState.
        if (item->code == 10)
            writeLine();
    }

    // After the items: main and ruby styles, the style stack, inline alignment, the document's
    // current mode, tabs and auto-indent, then the display state.
    writeCharAtr(out, *m_charAtr);
    writeCharAtr(out, *m_rubyCharAtr);
    writeUInt32(out, static_cast<uint32_t>(m_charAtrStack.size()));
    for (const auto& atr : m_charAtrStack)
        writeCharAtr(out, *atr);
    writeInt32(out, m_inlineAlign);
    writeLineMode(out, m_document->lineMode().get());
    writeTabs(out, m_document->tabSet().get());
    writeAutoIndent(out, m_document->autoIndent().get());
    // The count of shown inlines; readState treats a negative value as 0.
    writeInt32(out, static_cast<int32_t>(m_shownCount));
    writeInt32(out, m_autoDisplay);
    writeUInt32(out, static_cast<uint32_t>(m_waitStack.size()));
    for (int32_t wait : m_waitStack)
        writeInt32(out, wait);
    writeInt32(out, m_characterWait);
    writeUInt32(out, static_cast<uint32_t>(m_waitSegments.size()));
    // Each wait segment is its first index and its wait.
    for (const WaitSegment& segment : m_waitSegments) {
        writeInt32(out, static_cast<int32_t>(segment.first));
        writeInt32(out, segment.wait);
    }
    out.writeByte(m_scaleBySpeed ? 1 : 0);
    writeInt32(out, m_displaying ? 1 : 0);
    writeInt32(out, m_tickInterval);
    out.writeByte(m_recordHistory ? 1 : 0);
}

bool TextArea::readState(InputStream& in, bool rebuild, bool& wasDisplaying)
{
    HistorySuppression suppression(*this);
    // Cleared at once so every early false return or exception leaves the caller with false.
    wasDisplaying = false;

    int32_t area[4];
    for (int32_t& v : area)
        v = readInt32(in);
    int32_t widths[4];
    for (int32_t& v : widths)
        v = readInt32(in);
    // All eight values are read before either setter runs, so both see complete sets.
    setTextArea(area[0], area[1], area[2], area[3]);
    setAutoWidthParams(widths[0], widths[1], widths[2], widths[3]);
    clearText();
    // With rebuild the ranges survive the reload; otherwise they are emptied along with the text.
    if (!rebuild)
        clearRanges();
    // The fonts are restyled after the direction is set, as native 3 of the text-area functions
    // does.
    setVertical(readBool(in));
    applyCharAtrToFont(*m_mainFont, *m_charAtr);
    applyCharAtrToFont(*m_rubyFont, *m_rubyCharAtr);

    auto readLine = [&] {
        int32_t height = readInt32(in);
        int32_t ascent = readInt32(in);
        LineMode mode = readLineMode(in);
        TabSet tabs = readTabs(in);
        AutoIndent indent = readAutoIndent(in);
        // Lengths read from the record are passed through the bound helpers before use.
        boundLengths(mode);
        boundLengths(tabs);
        boundLengths(indent);
        // The record belongs to the document's last line, which is the line the next inlines are
        // appended to.
        ruvo::textlayout::LogicalLine& line = m_document->lastLogicalLine();
        line.lineHeight = boundLength(height);
        line.lineAscent = boundLength(ascent);
        // Setting the current mode, tabs and indent makes the following text take this line's
        // layout.
        m_document->setCurrentLineMode(mode);
        m_document->setCurrentTabSet(tabs);
        m_document->setCurrentAutoIndent(indent);
    };
    auto takeStyle = [&](bool ruby) {
        if (!readBool(in))
            return; // keeps the current style
        CharAtr atr = readCharAtr(in);
        // The setter is called only when the read style differs, so a run of characters with one
        // style reuses the current style.
        if (ruby ? !(atr == *m_rubyCharAtr) : !(atr == *m_charAtr))
            ruby ? setRubyCharAtr(atr) : setCharAtr(atr);
    };

    uint32_t count = readUInt32(in);
    readLine();
    std::shared_ptr<ruvo::textlayout::Ruby> group;
    std::shared_ptr<RubyText> rubyText;
    for (uint32_t i = 0; i < count; ++i) {
        // Mirrors the group encoding of writeState: a change byte, then 1 for no group or 0 for a
        // new Ruby object.
        if (readBool(in))
            group = readBool(in) ? nullptr : std::make_shared<ruvo::textlayout::Ruby>();
        if (readBool(in)) {
            rubyText = nullptr;
            if (!readBool(in)) {
                rubyText = std::make_shared<RubyText>();
                // A new ruby text joins whatever group is current at that point, which may be
                // none.
                rubyText->ruby = group;
                uint32_t characters = readUInt32(in);
                for (uint32_t k = 0; k < characters; ++k) {
                    // Ruby characters must be character records; any other kind rejects the
                    // record.
                    if (readUInt32(in) != kCharacterRecord)
                        return false;
                    uint32_t code = readUInt32(in);
                    readInt32(in); // ruby characters are always bottom-aligned
                    takeStyle(true);
                    rubyText->addCharacter(createRubyCharacter(code));
                }
            }
        }
        uint32_t kind = readUInt32(in);
        if (kind == kCharacterRecord) {
            uint32_t code = readUInt32(in);
            int32_t align = readInt32(in);
            takeStyle(false);
            // The alignment is set before appending so the new inline takes it.
            setInlineAlign(align);
            appendInline(createGroupedCharacter(code, rubyText));
            // A newline is followed by the record of the next line, as writeState wrote it.
            if (code == 10)
                readLine();
        } else if (kind == kImageRecord) {
            int32_t offset = readInt32(in);
            int32_t align = readInt32(in);
            // Names longer than 1048576 bytes are refused by the read.
            std::string name = readString(in, 1048576);
            int32_t id = -1;
            // An empty name means no image and keeps id -1; a non-empty name must resolve to a
            // resource, and without a find function it cannot, so the load fails.
            if (!name.empty()) {
                id = m_services.resources.find ? m_services.resources.find(name) : -1;
                if (id < 0)
                    throwIOFormatException(("message window record: unknown image resource " + name).c_str());
            }
            setInlineAlign(align);
            appendInline(createGroupedInlineImage(id, offset, rubyText));
        } else {
            return false;
        }
    }

    // The saved styles replace those left by the last item.
    setCharAtr(readCharAtr(in));
    setRubyCharAtr(readCharAtr(in));
    uint32_t stackCount = readUInt32(in);
    std::vector<std::shared_ptr<const CharAtr>> stack;
    for (uint32_t i = 0; i < stackCount; ++i) {
        auto atr = std::make_shared<CharAtr>(readCharAtr(in));
        // Each stack entry is bounded before it is stored, and setCharAtrStack keeps only the
        // newest entries.
        boundLengths(*atr);
        stack.push_back(std::move(atr));
    }
    setCharAtrStack(std::move(stack));
    setInlineAlign(readInt32(in));
    LineMode mode = readLineMode(in);
    boundLengths(mode);
    m_document->setLineMode(mode);
    TabSet tabs = readTabs(in);
    boundLengths(tabs);
    m_document->setTabSet(tabs);
    AutoIndent indent = readAutoIndent(in);
    boundLengths(indent);
    m_document->setAutoIndent(indent);
    int32_t shown = readInt32(in);
    // Negative counts show nothing.
    showCharactersUpTo(shown > 0 ? size_t(shown) : 0);
    int32_t autoDisplay = readInt32(in);
    // Only 0 and 1 are accepted; any other value rejects the record.
    if (autoDisplay != 0 && autoDisplay != 1)
        return false;
    m_autoDisplay = autoDisplay;
    m_waitStack = readInt32List(in);
    m_characterWait = readInt32(in);
    uint32_t segments = readUInt32(in);
    m_waitSegments.clear();
    // Each segment is read as first index and wait, in the order writeState wrote them.
    for (uint32_t i = 0; i < segments; ++i) {
        uint32_t first = readUInt32(in);
        int32_t wait = readInt32(in);
        m_waitSegments.push_back({ first, wait });
    }
    m_scaleBySpeed = readBool(in);
    // Only exactly 1 counts as displaying; the caller decides whether to restart the typewriter.
    wasDisplaying = readInt32(in) == 1;
    // The saved interval is read and dropped.
    readInt32(in); // the tick interval starts again from the restart
    m_recordHistory = readBool(in);
    return true;
}

}
