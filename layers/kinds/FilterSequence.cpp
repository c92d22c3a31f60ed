/*
 * Implements the filter chain of an image-like layer, plus reading, writing and creating filters
 * by type name. Entries stay sorted by order, and keys are unique. Layer-wide parameter indexes
 * resolve through each entry's range of parameters. apply must run first: it works out the frame
 * after every entry and whether an output image is needed, and allocates only the final one.
 * updateRegion then fills requested rectangles of that output. It walks back to find what each
 * entry needs, then runs the entries forward over just those parts, and the up-to-date rectangle
 * grows. An entry that is too large or cannot get memory is marked and passed over.
 */
#include "layers/kinds/FilterSequence.h"

#include "core/FloatToInt.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageAttributes.h"
#include "image/ImageClipScope.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "layers/LayerAttributes.h"
#include "layers/kinds/ImageFilters.h"
#include "scenario/VyrReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tyr::imagefilter {

namespace {

using Rect = ruvo::imagecompo::Rect;

// Upper bound for the type names and resource names read from a filter list.
constexpr uint32_t MaxTypeNameLength = 1048576;

int64_t rangeEnd(const FilterEntry& entry)
{
    // Summed in 64 bits, so a first index near INT32_MAX plus the parameter count cannot overflow.
    return int64_t { entry.firstParameter } + entry.filter->getParameterCount();
}

bool contains(const Rect& outer, const Rect& inner)
{
    // An empty outer rectangle holds nothing, so while the valid rectangle is empty no request
    // counts as already done.
    if (outer.isEmpty())
        return false;
    return inner.x >= outer.x && inner.y >= outer.y && int64_t { inner.x } + inner.width <= int64_t { outer.x } + outer.width
        && int64_t { inner.y } + inner.height <= int64_t { outer.y } + outer.height;
}

Rect intersection(const Rect& a, const Rect& b)
{
    Rect out;
    ruvo::imagecompo::intersectRect(out, a, b);
    // Any empty intersection is normalised to the default rectangle.
    return out.isEmpty() ? Rect {} : out;
}

// A new ARGB image placed on the frame's rectangle, carrying the frame's display scale; an empty
// rectangle gives an image of no pixels. The pixels are left as they are: region updates write them.
std::shared_ptr<ruvo::image::ImageBARGB> createFrameImage(const Rect& rect, const ImageFrame& scale)
{
    const bool empty = rect.isEmpty();
    std::shared_ptr<ruvo::image::ImageBARGB> image
        = ruvo::image::createImageBARGB(empty ? 0 : rect.width, empty ? 0 : rect.height, false);
    // The origin puts pixel (0,0) at the rectangle's corner: a rectangle at (10,20) gives origin
    // (-10,-20), so image coordinates match the frame's.
    image->setOrigin(-rect.x, -rect.y);
    auto attributes = std::make_unique<ruvo::image::ImageAttributes>();
    // The frame's two scale fractions go into attribute slots 4 to 7.
    attributes->values[4] = scale.scaleNumX;
    attributes->values[5] = scale.scaleDenX;
    attributes->values[6] = scale.scaleNumY;
    attributes->values[7] = scale.scaleDenY;
    image->setAttributes(std::move(attributes));
    return image;
}

void reportOversized(const Filter& filter)
{
    ruvo::core::log(ruvo::core::LogLevelWarning,
        ruvo::core::translate("A layer's filter %s would make an image larger than the largest image (%d pixels a "
                              "side, %d pixels in all); the layer is drawn without it."),
        filter.getTypeName(), ruvo::image::MaxImageEdge, static_cast<int32_t>(ruvo::image::MaxImagePixels));
}

}

FilterSequence::FilterSequence() = default;
FilterSequence::~FilterSequence() = default;

bool FilterSequence::addFilter(int32_t key, int32_t order, std::shared_ptr<Filter> filter, int32_t firstParameter)
{
    if (!filter)
        return false;
    // Removing the key first makes adding an existing key replace it rather than duplicate it.
    std::erase_if(m_entries, [key](const FilterEntry& e) { return e.key == key; });
    // upper_bound places the new entry after every entry of equal order: orders 1,3,3,5 plus
    // another 3 go in before the 5.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), order,
        [](int32_t value, const FilterEntry& e) { return value < e.order; });
    m_entries.insert(at, FilterEntry { key, order, std::move(filter), firstParameter });
    m_changed = true;
    return true;
}

void FilterSequence::removeFilter(int32_t key)
{
    // Only a removal that found something marks the sequence changed.
    if (std::erase_if(m_entries, [key](const FilterEntry& e) { return e.key == key; }) > 0)
        m_changed = true;
}

void FilterSequence::clearFilters()
{
    m_entries.clear();
    // Marked changed even when the list was already empty.
    m_changed = true;
}

const FilterEntry* FilterSequence::findEntry(int32_t key) const
{
    for (const FilterEntry& e : m_entries) {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

bool FilterSequence::setFilterParameter(int32_t key, int32_t index, int32_t value)
{
    const FilterEntry* entry = findEntry(key);
    if (!entry)
        return false;
    // True whenever the key exists. The sequence is marked changed only if the filter reports that
    // the value actually changed.
    if (entry->filter->setParameter(index, value))
        parameterChanged(*entry);
    return true;
}

void FilterSequence::parameterChanged(const FilterEntry& entry)
{
    m_changed = true;
    // Turns the const reference back into a writable entry by its position, so it must point into
    // m_entries. Clearing the flag lets an entry refused for memory be tried again.
    m_entries[static_cast<size_t>(&entry - m_entries.data())].allocationFailed = false;
}

void FilterSequence::refuseAllocation(size_t i, int32_t width, int32_t height)
{
    FilterEntry& e = m_entries[i];
    // An entry already passed over, for size or memory, is not reported again.
    if (!e.isSkipped()) {
        ruvo::core::log(ruvo::core::LogLevelWarning,
            ruvo::core::translate("A layer's filter %s could not have an image of %d x %d pixels: there was not "
                                  "enough memory; the layer is drawn without it."),
            e.filter->getTypeName(), width, height);
    }
    e.allocationFailed = true;
}

FilterSequence::Lookup FilterSequence::lookup(int32_t index) const
{
    for (const FilterEntry& e : m_entries) {
        // The first entry in drawing order wins where ranges overlap. An entry at 100 with 4
        // parameters takes 100 to 103, and index 102 is its parameter 2.
        if (index >= e.firstParameter && index < rangeEnd(e))
            return { &e, static_cast<int32_t>(int64_t { index } - e.firstParameter) };
    }
    return { nullptr, 0 };
}

bool FilterSequence::setParameter(int32_t index, int32_t value)
{
    Lookup found = lookup(index);
    if (!found.entry)
        return false;
    if (found.entry->filter->setParameter(found.index, value))
        parameterChanged(*found.entry);
    return true;
}

FilterParameterValue FilterSequence::getParameter(int32_t index) const
{
    Lookup found = lookup(index);
    if (!found.entry)
        return {};
    return { found.entry->filter->getParameter(found.index), true };
}

const LayerAttributeDescriptor* FilterSequence::getParameterDescriptor(int32_t index) const
{
    Lookup found = lookup(index);
    return found.entry ? found.entry->filter->getParameterDescriptor(found.index) : nullptr;
}

bool FilterSequence::getParameter(int id, double& value) const
{
    FilterParameterValue found = getParameter(static_cast<int32_t>(id));
    if (found.found)
        value = found.value;
    return found.found;
}

void FilterSequence::setParameter(int id, double value)
{
    setParameter(static_cast<int32_t>(id), ruvo::core::truncateToInt(value));
}

int32_t FilterSequence::nextFilterId() const
{
    if (m_entries.empty())
        return 0;
    int32_t largest = m_entries.front().key;
    for (const FilterEntry& e : m_entries)
        largest = std::max(largest, e.key);
    // Keys 2, 7 and 4 give 8. The unsigned addition wraps a largest key of INT32_MAX instead of
    // overflowing a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(largest) + 1u);
}

int32_t FilterSequence::nextParameterIndex() const
{
    // Starting at 100 makes an empty sequence hand out 100, and the result is clamped to
    // INT32_MAX.
    int64_t next = FirstParameterIndex;
    for (const FilterEntry& e : m_entries)
        next = std::max(next, rangeEnd(e));
    return static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
}

std::shared_ptr<ruvo::image::Image> FilterSequence::apply(const std::shared_ptr<ruvo::image::Image>& source)
{
    // Runs again without an entry whose output image could not be allocated.
    for (;;) {
        // Records what the last entry that did anything did; this decides what the layer draws.
        enum class Last { Nothing, Replaced, Filtered } last = Last::Nothing;
        size_t lastFiltered = 0;
        // frames[0] is the source's frame, and each entry pushes exactly one frame, so the list
        // ends with entries + 1 frames.
        std::vector<ImageFrame> frames { frameOf(source.get()) };
        frames.reserve(m_entries.size() + 1);
        std::shared_ptr<ruvo::image::Image> current = source;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            FilterEntry& e = m_entries[i];
            ImageFrame frame = frames.back();
            // Identity and replacing entries make no output of their own, so they are never too
            // large.
            if (e.filter->isIdentity() || e.filter->replacesImage())
                e.oversized = false;
            if (e.filter->isIdentity()) {
                frames.push_back(frame);
            } else if (e.filter->replacesImage()) {
                // A replacement image restarts the geometry; what came before it no longer
                // matters.
                current = e.filter->getReplacementImage();
                frames.push_back(frameOf(current.get()));
                last = Last::Replaced;
            } else {
                ImageFrame out = e.filter->getOutputBounds(frame);
                // An output of no pixels is no image to make, however long its other side.
                const bool oversized = !out.isEmpty() && !ruvo::image::isAllowedImageSize(out.width, out.height);
                // Reported only on the pass in which the entry starts being passed over.
                if (oversized && !e.isSkipped())
                    reportOversized(*e.filter);
                e.oversized = oversized;
                // A skipped entry keeps its input frame and leaves `last` as it was.
                if (e.isSkipped()) {
                    frames.push_back(frame);
                    continue;
                }
                // A filtered output has no pixels until updateRegion writes them, so no image
                // carries forward.
                current.reset();
                frames.push_back(out);
                last = Last::Filtered;
                lastFiltered = i;
            }
        }
        // Nothing of a freshly prepared output is up to date.
        m_valid = Rect {};
        if (last == Last::Filtered) {
            const ImageFrame& out = frames.back();
            try {
                m_output = createFrameImage(out.rect(), out);
            } catch (const std::bad_alloc&) {
                m_output.reset();
                // The failed entry was not skipped before, so each retry skips one more entry.
                // Once no filtering entry remains, nothing is allocated and the loop ends.
                refuseAllocation(lastFiltered, out.width, out.height);
                continue;
            }
            // Source and frames are kept for updateRegion to rebuild pixels from.
            m_source = source;
            m_frames = std::move(frames);
            m_result = m_output;
        } else {
            // Without a filtering entry the source or the replacement is drawn as it is, and the
            // cleared state makes updateRegion return at once.
            m_source.reset();
            m_output.reset();
            m_frames.clear();
            m_result = current;
        }
        return m_result;
    }
}

void FilterSequence::updateRegion(const Rect& rect)
{
    // The frames are those of the last preparation: entries added or removed since wait for the next.
    if (!m_output || m_frames.size() != m_entries.size() + 1)
        return;
    Rect clipped = intersection(rect, frameOf(m_output.get()).rect());
    if (clipped.isEmpty() || contains(m_valid, clipped))
        return;
    Rect work;
    // The valid part is one bounding rectangle, so its union with the request is rebuilt: valid
    // (0,0,10,10) and request (20,0,5,5) give work (0,0,25,10).
    ruvo::imagecompo::unionRect(work, clipped, m_valid);

    // Entries passed over run as if they changed nothing.
    const int32_t count = static_cast<int32_t>(m_entries.size());
    auto passes = [this](int32_t i) {
        return isSkipped(static_cast<size_t>(i)) || m_entries[static_cast<size_t>(i)].filter->isIdentity();
    };

    // Backward: the part of each entry's input that the work rectangle needs, back to the source or
    // to the last entry whose output does not depend on what lies before it.
    std::vector<Rect> needed { work };
    std::shared_ptr<ruvo::image::Image> current = m_source;
    int32_t first = 0;
    for (int32_t n = count - 1; n >= 0; --n) {
        const Filter& filter = *m_entries[static_cast<size_t>(n)].filter;
        if (isSkipped(static_cast<size_t>(n))) {
            // A skipped entry needs from its input exactly what is wanted from its output; pushing
            // a copy keeps the stack aligned with the entry indexes.
            needed.push_back(needed.back());
            continue;
        }
        Rect input = filter.getInputBounds(needed.back(), m_frames[static_cast<size_t>(n)]);
        // Output of a replacing entry does not depend on its input, so the forward pass starts
        // after it with the replacement image.
        if (filter.replacesImage()) {
            current = filter.getReplacementImage();
            first = n + 1;
            break;
        }
        // An entry whose prepared output has no pixels leaves nothing for later entries, so they
        // start from no image.
        if (m_frames[static_cast<size_t>(n) + 1].isEmpty()) {
            current.reset();
            first = n + 1;
            break;
        }
        needed.push_back(input);
    }
    int32_t last = count - 1;
    // Trailing entries that change nothing are dropped, so the last working entry writes straight
    // into the output.
    while (last >= 0 && passes(last))
        --last;

    // Forward: each entry computes only the part of its output that the next one needs. An entry
    // whose image cannot be had is passed over from now on (the sequence is then prepared again at
    // the layer's next apply); until then the output image, laid out with that entry, is cleared
    // where this update writes, so that no stale pixels show around what is drawn instead.
    bool written = false;
    bool passedOver = false;
    auto clearWork = [&] {
        // Clears only after an entry has been passed over in this update, since the output was
        // laid out with that entry in place.
        if (passedOver)
            ruvo::image::setRect(m_output.get(), work.x, work.y, work.width, work.height, 0);
    };
    for (int32_t i = first; i <= last; ++i) {
        // Popped before the pass-over check, so the stack stays aligned for passed entries too.
        needed.pop_back();
        const Rect wanted = needed.back();
        Filter& filter = *m_entries[static_cast<size_t>(i)].filter;
        if (passes(i))
            continue;
        if (filter.replacesImage()) {
            current = filter.getReplacementImage();
            continue;
        }
        ImageFrame out = filter.getOutputBounds(frameOf(current.get()));
        Rect region = intersection(wanted, out.rect());
        // The entry yields nothing inside the wanted part, so the next entry sees no input.
        if (region.isEmpty()) {
            current.reset();
            continue;
        }
        try {
            std::shared_ptr<ruvo::image::Image> target;
            if (i == last) {
                clearWork();
                target = m_output;
            } else {
                // Intermediate results get a new image covering just the region, not the whole
                // frame.
                target = createFrameImage(region, out);
            }
            {
                // The clip keeps the filter's writes inside the region; the inner block ends it
                // before the image moves on.
                ruvo::image::ImageClipScope clip(*target, region.x, region.y, region.width, region.height);
                filter.apply(target.get(), current.get());
            }
            written = i == last;
            current = std::move(target);
        } catch (const std::bad_alloc&) {
            refuseAllocation(static_cast<size_t>(i), region.width, region.height);
            // The sequence is marked changed so it is prepared again without this entry. current
            // is left alone, so the next entry reads the previous image as if this one changed
            // nothing.
            m_changed = true;
            passedOver = true;
        }
    }
    // When the last working entry did not write, for instance because it was passed over, the
    // latest image is copied into the output at its own placement, with alpha replaced at 255.
    if (!written && current && current != m_output) {
        clearWork();
        // The negated origin is the image's top-left corner in frame coordinates.
        int32_t left = -current->originX();
        int32_t top = -current->originY();
        ruvo::image::blitReplaceAlpha(m_output.get(), current.get(), left, top, left, top, current->width(),
            current->height(), 255);
    }
    m_valid = work;
}

std::shared_ptr<Filter> createFilter(const std::string& typeName, VyrReader* reader)
{
    // Type names match exactly and are case-sensitive; only the two kinds that load images get the
    // reader.
    if (typeName == "IMAGE_BLEND_FILTER")
        return std::make_shared<ImageBlendFilter>(reader);
    if (typeName == "HOR_WAVE_FILTER")
        return std::make_shared<HorizontalWaveFilter>();
    if (typeName == "VER_WAVE_FILTER")
        return std::make_shared<VerticalWaveFilter>();
    if (typeName == "BOX_BLUR_FILTER")
        return std::make_shared<BoxBlurFilter>();
    if (typeName == "MASK_FILTER")
        return std::make_shared<MaskFilter>(reader);
    if (typeName == "COLOR_OVERLAY_FILTER")
        return std::make_shared<ColorOverlayFilter>();
    if (typeName == "NOISE_OVERLAY_FILTER")
        return std::make_shared<NoiseOverlayFilter>();
    return nullptr;
}

void writeFilterSequence(ruvo::io::OutputStream& out, const std::vector<FilterEntry>& entries, const VyrReader* reader)
{
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(entries.size()));
    for (const FilterEntry& e : entries) {
        ruvo::io::writeInt32(out, e.key);
        ruvo::io::writeInt32(out, e.order);
        ruvo::io::writeInt32(out, e.firstParameter);
        ruvo::io::writeString(out, e.filter->getTypeName());
        // A negative parameter count is written as 0.
        int32_t count = std::max(e.filter->getParameterCount(), 0);
        ruvo::io::writeUInt32(out, static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const LayerAttributeDescriptor* descriptor = e.filter->getParameterDescriptor(i);
            int32_t value = e.filter->getParameter(i);
            // A resource parameter is written as marker 1 and the resource's name, empty without a
            // reader; any other parameter is written as marker 0 and its int32 value.
            if (descriptor && descriptor->resource != 0) {
                out.writeByte(1);
                ruvo::io::writeString(out, reader ? reader->getResourceName(value) : std::string());
            } else {
                out.writeByte(0);
                ruvo::io::writeInt32(out, value);
            }
        }
    }
}

std::shared_ptr<FilterSequence> readFilterSequence(ruvo::io::InputStream& in, VyrReader* reader)
{
    auto sequence = std::make_shared<FilterSequence>();
    // Every entry holds at least 17 bytes, so a count beyond the data ends in a short read.
    uint32_t count = ruvo::io::readUInt32(in);
    for (uint32_t n = 0; n < count; ++n) {
        int32_t key = ruvo::io::readInt32(in);
        int32_t order = ruvo::io::readInt32(in);
        int32_t firstParameter = ruvo::io::readInt32(in);
        std::string typeName = ruvo::io::readString(in, MaxTypeNameLength);
        std::shared_ptr<Filter> filter = createFilter(typeName, reader);
        // One unknown type rejects the whole list, and entries read so far are dropped.
        if (!filter)
            return nullptr;
        uint32_t parameterCount = ruvo::io::readUInt32(in);
        for (uint32_t i = 0; i < parameterCount; ++i) {
            int32_t value;
            if (ruvo::io::readByte(in) != 0) {
                if (reader) {
                    value = readResourceIndex(in, *reader);
                } else {
                    // Without a scenario only an empty name is accepted, giving index -1.
                    if (!ruvo::io::readString(in, MaxTypeNameLength).empty())
                        throw ruvo::io::IOFormatException("filter list names a resource without a scenario");
                    value = -1;
                }
            } else {
                value = ruvo::io::readInt32(in);
            }
            // Keeps the index in int32 range. Parameters beyond the filter's count still go to
            // setParameter, and its result is ignored.
            if (i <= static_cast<uint32_t>(INT32_MAX))
                filter->setParameter(static_cast<int32_t>(i), value);
        }
        // A key repeated in the data replaces the earlier entry of that key.
        sequence->addFilter(key, order, std::move(filter), firstParameter);
    }
    return sequence;
}

}
