/*
 * Shows wait marks, small animated images placed in text-area windows. Script operands fill
 * TextWaitMarkSettings with frames and a placement, and the settings go to and from streams under
 * a tag, with frame images stored by resource name. TextWaitMarkManager::show hides any earlier
 * marks, makes one TextWaitMark per target window, sizes it from its frames, positions it with
 * TextArea::computeMarkPosition and then starts it; hide cancels and detaches them. A mark steps
 * its frames by elapsed time, or in progress mode by a 0 to 10000 progress value.
 */
#include "message/TextWaitMark.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/Blit.h"
#include "layers/LayerManager.h"
#include "message/TextAreaInline.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerSelector.h"
#include "scenario/OperandTable.h"
#include "scenario/VyrReader.h"
#include "raster3d/Canvas.h"
#include "ui/Document.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"

#include <algorithm>

namespace tyr {

namespace {

constexpr uint32_t kTag = 0x534D5754; // "TWMS"

}

void TextWaitMarkPlacement::set(int index, int32_t value)
{
    // Index 2, the line mode, accepts 0 to 4 and index 3, the align mode, 0 to 3; out-of-range
    // values are dropped, other indices are stored unchecked.
    if ((index == 2 && (value < 0 || value > 4)) || (index == 3 && (value < 0 || value > 3)))
        return;
    values[index] = value;
}

void TextWaitMarkPlacement::applyTo(TextWaitMarkSettings& settings) const
{
    // A placement other than 0 or 1 leaves the settings untouched; 0 means absolute.
    if (placement != 0 && placement != 1)
        return;
    settings.absolute = placement == 0;
    settings.x = values[0];
    settings.y = values[1];
    settings.lineMode = values[2];
    settings.alignMode = values[3];
    settings.offsetAcross = values[4];
    settings.offsetAlong = values[5];
}

void readTextWaitMarkFrames(CodeReader& reader, TextWaitMarkSettings& settings)
{
    // Earlier frames are dropped even when the block has no frame operands.
    settings.frames.clear();
    // Each frame takes the duration in force when it is read, 500 until operand 0 changes it.
    int32_t duration = 500;
    readOperandBlock(reader, {
        { 0, duration },
        Operand::onInt(1, [&](int32_t image) { settings.frames.push_back({ image, duration }); }),
    });
}

void readTextWaitMarkPlacement(CodeReader& reader, TextWaitMarkSettings& settings)
{
    TextWaitMarkPlacement placement;
    readOperandBlock(reader, {
        { 0, placement.placement },
        Operand::onInt(1, 6, [&placement](uint8_t tag, int32_t value) { placement.set(tag - 1, value); }),
    });
    placement.applyTo(settings);
}

void writeTextWaitMarkSettings(ruvo::io::OutputStream& out, const TextWaitMarkSettings& s, const VyrReader* reader)
{
    using namespace ruvo::io;
    writeUInt32(out, kTag);
    out.writeByte(s.absolute ? 1 : 0);
    for (int32_t v : { s.x, s.y, s.lineMode, s.alignMode, s.offsetAcross, s.offsetAlong })
        writeInt32(out, v);
    writeUInt32(out, static_cast<uint32_t>(s.frames.size()));
    for (const auto& frame : s.frames) {
        // Images are written by resource name, or as an empty string when no reader is given.
        writeString(out, reader ? reader->getResourceName(frame.imageId) : std::string());
        writeInt32(out, frame.duration);
    }
    out.writeByte(s.allTextAreas ? 1 : 0);
    out.writeByte(s.currentTextArea ? 1 : 0);
    writeUInt32(out, static_cast<uint32_t>(s.layerIds.size()));
    for (int32_t id : s.layerIds)
        writeInt32(out, id);
    out.writeByte(s.useProgress ? 1 : 0);
}

TextWaitMarkSettings readTextWaitMarkSettings(ruvo::io::InputStream& in, VyrReader* reader)
{
    using namespace ruvo::io;
    // A stream without the tag is rejected before anything else is read.
    if (readUInt32(in) != kTag)
        throwIOFormatException("wait-mark settings without their tag");
    TextWaitMarkSettings s;
    s.absolute = readBool(in);
    for (int32_t* v : { &s.x, &s.y, &s.lineMode, &s.alignMode, &s.offsetAcross, &s.offsetAlong })
        *v = readInt32(in);
    uint32_t frames = readUInt32(in);
    for (uint32_t i = 0; i < frames; ++i) {
        int32_t id = -1;
        if (reader) {
            // With a reader the stored name resolves to a resource index; without one only an
            // empty name is accepted and the id stays -1.
            id = readResourceIndex(in, *reader);
        } else if (!readString(in, 1048576).empty()) {
            throwIOFormatException("wait-mark image named without a scenario");
        }
        s.frames.push_back({ id, readInt32(in) });
    }
    s.allTextAreas = readBool(in);
    s.currentTextArea = readBool(in);
    uint32_t ids = readUInt32(in);
    for (uint32_t i = 0; i < ids; ++i)
        s.layerIds.push_back(readInt32(in));
    s.useProgress = readBool(in);
    return s;
}

// ---- the mark ----

void TextWaitMark::clearFrames(size_t n)
{
    m_frames.clear();
    m_frames.reserve(n);
    // The empty rect lets addFrame take the first image's rect as it is.
    setRect({ 0, 0, 0, 0 });
}

void TextWaitMark::addFrame(int32_t duration, std::shared_ptr<ruvo::image::Image> image)
{
    if (image) {
        ruvo::imagecompo::Rect r = textarealayer::imageRect(image.get());
        ruvo::imagecompo::Rect own = getRect();
        // The first image sets the rect and later ones are united into it, so the mark covers
        // every frame; null images add a frame without changing the rect.
        if (own.width < 1 || own.height < 1)
            own = r;
        else
            own.unite(r);
        setRect(own);
    }
    m_frames.push_back({ std::move(image), duration });
}

void TextWaitMark::setProgress(const std::shared_ptr<TextWaitMarkProgress>& progress)
{
    // Progress mode stays on once set; only a weak reference to the source is kept.
    m_progressMode = true;
    m_progress = progress;
}

void TextWaitMark::restart()
{
    m_index = 0;
    m_elapsed = 0;
}

void TextWaitMark::paintContent(ruvo::screen2d::Canvas& canvas)
{
    // An index past the end or a frame without an image paints nothing.
    if (m_index >= m_frames.size() || !m_frames[m_index].image)
        return;
    ruvo::image::drawImage(canvas.getImage().get(), m_frames[m_index].image.get(), 0, 0);
}

uint32_t TextWaitMark::runsToNextChange() const
{
    // Progress mode wakes every tick, since progress can change at any time.
    if (m_progressMode || m_index >= m_frames.size())
        return 1;
    // A frame of a day or longer is woken for once a day: the runs stay countable in 32 bits.
    constexpr int64_t MaxRuns = 24 * 3600 * 1000 / TickMs;
    int64_t left = m_frames[m_index].duration - m_elapsed;
    // Rounds the remaining time up to whole ticks, at least one; with a 10 ms tick and 25 ms left,
    // (25 + 9) / 10 gives 3.
    return static_cast<uint32_t>(std::clamp<int64_t>((left + TickMs - 1) / TickMs, 1, MaxRuns));
}

void TextWaitMark::startAnimation()
{
    // Zero or one frame needs no animation.
    if (m_frames.size() <= 1)
        return;
    m_runsPerWake = runsToNextChange();
    ruvo::core::TimerTask::scheduleRepeatAfter(this, m_runsPerWake * TickMs, TickMs, 0);
}

void TextWaitMark::run()
{
    // One wake performs m_runsPerWake ticks, then reschedules with a fresh count while the task is
    // still scheduled.
    for (uint32_t i = 0; i < m_runsPerWake; ++i)
        onTimer();
    if (isScheduled())
        startAnimation();
}

void TextWaitMark::onTimer()
{
    size_t n = m_frames.size();
    if (n <= 1) {
        cancel();
        return;
    }
    if (m_progressMode) {
        std::shared_ptr<TextWaitMarkProgress> source = m_progress.lock();
        if (!source)
            return;
        invalidate(getRect());
        uint32_t progress = static_cast<uint32_t>(std::clamp(source->progress(), 0, 10000));
        // Progress maps linearly onto frames: 4 frames at 5000 give index 2, and 10000 gives 4,
        // held to 3.
        m_index = std::min<size_t>(n - 1, size_t(n * progress / 10000u));
        return;
    }
    m_elapsed += TickMs;
    if (m_elapsed < m_frames[m_index].duration)
        return;
    invalidate(getRect());
    // Subtracting the duration keeps the leftover time for the next frame; the index wraps to 0
    // after the last frame.
    m_elapsed -= m_frames[m_index].duration;
    m_index = (m_index + 1) % n;
}

// ---- the manager ----

TextWaitMarkManager::TextWaitMarkManager(LayerManager& layers, TextAreaLayerSelector& selector, ImageSource images)
    : m_layers(layers)
    , m_selector(selector)
    , m_images(std::move(images))
{
}

TextWaitMarkManager::~TextWaitMarkManager()
{
    // Hiding on destruction cancels the timers and detaches every mark from its window.
    hide();
}

std::vector<int32_t> TextWaitMarkManager::targetIds(const TextWaitMarkSettings& settings) const
{
    std::vector<int32_t> ids;
    // allTextAreas ignores the current-window flag and the id list.
    if (settings.allTextAreas) {
        ids = m_layers.findLayersByType(textarealayer::TextAreaLayer::TypeName);
    } else {
        auto [current, found] = m_selector.getCurrentId();
        if (settings.currentTextArea && found)
            ids.push_back(current);
        ids.insert(ids.end(), settings.layerIds.begin(), settings.layerIds.end());
    }
    // Sorting and removing duplicates give a window named twice only one mark.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void TextWaitMarkManager::show(const TextWaitMarkSettings& settings, const std::shared_ptr<TextWaitMarkProgress>& progress)
{
    // Earlier marks are removed first; with no frames nothing is shown and m_shown stays false.
    hide();
    if (settings.frames.empty())
        return;
    for (int32_t id : targetIds(settings)) {
        auto window = std::dynamic_pointer_cast<textarealayer::TextAreaLayer>(m_layers.findLayer(id));
        if (!window)
            continue;
        auto mark = ruvo::imagecompo::makeComponent<TextWaitMark>();
        mark->clearFrames(settings.frames.size());
        for (const auto& frame : settings.frames)
            mark->addFrame(frame.duration, m_images ? m_images(frame.imageId) : nullptr);
        if (progress && settings.useProgress)
            mark->setProgress(progress);
        const ruvo::imagecompo::Rect& own = mark->getRect();
        // Placement uses the size built up from all frames.
        auto [x, y] = window->computeMarkPosition(settings, own.width, own.height);
        mark->setPosition(x, y);
        window->getComponent()->addChild(mark.get());
        m_marks.push_back(mark);
    }
    // A second pass after every mark is attached: marks with an empty rect stay hidden but still
    // restart and animate.
    for (auto& mark : m_marks) {
        const ruvo::imagecompo::Rect& own = mark->getRect();
        if (own.width > 0 && own.height > 0)
            mark->setVisible(true);
        mark->restart();
        mark->startAnimation();
        mark->invalidate(own);
    }
    m_shown = true;
}

void TextWaitMarkManager::hide()
{
    m_shown = false;
    for (auto& mark : m_marks) {
        mark->cancel();
        mark->setVisible(false);
        if (ruvo::imagecompo::Component* parent = mark->getParent())
            parent->removeChild(mark.get());
    }
    m_marks.clear();
}

}

namespace tyr::textarealayer {

std::pair<int32_t, int32_t> TextArea::computeMarkPosition(const TextWaitMarkSettings& s, int32_t markW, int32_t markH) const
{
    const Rect& r = m_textRect;
    // Sizes are taken along and across the line direction, so a vertical area swaps width and
    // height.
    const int32_t along = m_vertical ? markH : markW;
    const int32_t lineLength = m_vertical ? r.height : r.width;
    const int32_t across = m_vertical ? r.width : r.height;
    const ruvo::textlayout::Document& d = *m_document;
    // Tells whether the paragraph holding a visual line is end-aligned; a paragraph index out of
    // range counts as not.
    auto endAligned = [&](int line) {
        int paragraph = d.findVisualLine(line).first;
        const auto& lines = d.logicalLines();
        if (paragraph < 0 || size_t(paragraph) >= lines.size())
            return false;
        const auto& mode = lines[paragraph]->lineMode;
        return mode && mode->align == ruvo::textlayout::LineMode::End;
    };
    int32_t a = 0;
    int32_t b = 0;
    // Absolute placement is an offset from the text rect's corner and ignores orientation and the
    // other settings.
    if (s.absolute) {
        a = s.x;
        b = s.y;
        return { r.x + a, r.y + b };
    }
    // A line with ruby is taller by the ruby above its text: the mark keeps to the text's line,
    // where it stands on a line without ruby.
    const int count = d.getVisualLineCount();
    const int last = count < 2 ? 0 : count - 1;
    int line = last;
    // Line mode 0 uses the first line, 1 the last, 3 the line after the last and 4 the far edge of
    // the area; any other value uses the last line, or the next when it lacks room, e.g. mark
    // length 24 against room 10 moves down.
    switch (s.lineMode) {
    case 0:
        line = 0;
        b = d.getVisualLineTextPosition(0);
        break;
    case 1:
        line = last;
        b = d.getVisualLineTextPosition(last);
        break;
    case 3:
        line = count;
        b = d.getVisualLinePosition(count);
        break;
    case 4:
        line = count;
        b = across - (m_vertical ? markW : markH);
        break;
    default: {
        int32_t room = endAligned(last) ? d.getVisualLineStartX(last) : d.getVisualLineSpace(last);
        line = room < along ? last + 1 : last;
        b = d.getVisualLineTextPosition(line);
        break;
    }
    }
    // Align mode 1 puts the mark at the line start, 2 at its end, 3 in the middle; otherwise it
    // follows the text, ending where an end-aligned line's text begins.
    switch (s.alignMode) {
    case 1:
        a = 0;
        break;
    case 2:
        a = lineLength - along;
        break;
    case 3:
        a = (lineLength - along) / 2;
        break;
    default:
        a = endAligned(line) ? d.getVisualLineStartX(line) - along : lineLength - d.getVisualLineSpace(line);
        break;
    }
    a += s.offsetAlong;
    b += s.offsetAcross;
    // In a vertical area b counts leftward from the right edge and a runs downward, so x is r.x +
    // r.width - b - markW.
    if (m_vertical)
        return { r.x + (r.width - b - markW), r.y + a };
    return { r.x + a, r.y + b };
}

}
