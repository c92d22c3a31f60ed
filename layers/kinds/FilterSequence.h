#pragma once

#include "core/Rect.h"
#include "layers/LayerFilterChain.h"
#include "layers/kinds/ImageFilter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
class ImageBARGB;
}

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {
class VyrReader;
}

namespace tyr::imagefilter {

struct FilterEntry {
    // The filter's id within the layer, unique within a sequence.
    int32_t key { 0 };
    // Entries run in ascending order; equal orders in the order they were added.
    int32_t order { 0 };
    std::shared_ptr<Filter> filter;
    // Layer-wide index of the filter's parameter 0.
    int32_t firstParameter { 0 };
    // The layer is drawn without this filter while either holds: its output would be larger than
    // the largest image (found again at every preparation), or an image for it could not be
    // allocated (kept until one of its parameters changes through the sequence).
    bool oversized { false };
    bool allocationFailed { false };

    bool isSkipped() const { return oversized || allocationFailed; }
};

struct FilterParameterValue {
    int32_t value { 0 };
    bool found { false };
};

// The filters of one image-like layer in drawing order. Preparing (apply) works out the geometry
// after every filter and whether an output image is needed at all; pixels are computed later, only
// for the rectangles that the layer's draw component asks for (updateRegion), and only as far back
// through the chain as each filter needs. The part of the output that is up to date grows as one
// bounding rectangle until the next preparation.
//
// No image the sequence makes is larger than the largest image (ruvo::image::isAllowedImageSize):
// a filter whose output would be is passed over as if it changed nothing, and so is one whose image
// could not be allocated. Each such filter is reported once, as a warning, when it starts to be
// passed over; the layer is drawn without it and the game goes on.
class FilterSequence final : public LayerFilterChain {
public:
    using Rect = ruvo::imagecompo::Rect;

    // The lowest layer-wide parameter index handed out.
    static constexpr int32_t FirstParameterIndex = 100;

    FilterSequence();
    ~FilterSequence() override;
    FilterSequence(const FilterSequence&) = delete;
    FilterSequence& operator=(const FilterSequence&) = delete;

    // Replaces any entry of the key and inserts after all entries of lower or equal order. False and
    // no change for a null filter.
    bool addFilter(int32_t key, int32_t order, std::shared_ptr<Filter> filter, int32_t firstParameter);
    void removeFilter(int32_t key);
    void clearFilters();
    // False when no entry has the key.
    bool setFilterParameter(int32_t key, int32_t index, int32_t value);

    // Layer-wide parameters: the first entry in drawing order whose range holds the index.
    bool setParameter(int32_t index, int32_t value);
    FilterParameterValue getParameter(int32_t index) const;
    // The largest first index + parameter count over all entries, at least 100.
    int32_t nextParameterIndex() const;

    const std::vector<FilterEntry>& entries() const { return m_entries; }
    const FilterEntry* findEntry(int32_t key) const;
    bool isChanged() const override { return m_changed; }
    void clearChanged() override { m_changed = false; }

    // Prepares the sequence for a source image (may be null) and returns what the layer draws: the
    // output image, or the source or a replacement image passed through unchanged.
    std::shared_ptr<ruvo::image::Image> apply(const std::shared_ptr<ruvo::image::Image>& source);
    // Brings a rectangle (image coordinates) of the output image up to date.
    void updateRegion(const Rect& rect) override;

    // The layer's view: parameters by attribute id (values truncated toward zero), the result for
    // a source, and one more than the largest key (0 when empty).
    bool getParameter(int id, double& value) const override;
    void setParameter(int id, double value) override;
    const LayerAttributeDescriptor* getParameterDescriptor(int id) const override;
    std::shared_ptr<ruvo::image::Image> getFilteredImage(const std::shared_ptr<ruvo::image::Image>& source) override
    {
        return apply(source);
    }
    int32_t nextFilterId() const override;

    const std::shared_ptr<ruvo::image::Image>& result() const { return m_result; }
    // Frames after each entry (frames[0] is the source's); empty unless an output image is in use.
    const std::vector<ImageFrame>& frames() const { return m_frames; }
    const Rect& validRect() const { return m_valid; }

private:
    struct Lookup {
        const FilterEntry* entry;
        int32_t index;
    };
    Lookup lookup(int32_t index) const;
    // A parameter of the entry took a new value: the sequence must be prepared again, and an entry
    // passed over for want of memory is tried again.
    void parameterChanged(const FilterEntry& entry);
    // Whether entry i is passed over, by the flags of the last preparation or region update.
    bool isSkipped(size_t i) const { return i < m_entries.size() && m_entries[i].isSkipped(); }
    // Passes over entry i from now on for want of memory for an image of that size; reported once.
    void refuseAllocation(size_t i, int32_t width, int32_t height);

    std::vector<FilterEntry> m_entries;
    bool m_changed { false };
    std::shared_ptr<ruvo::image::Image> m_source;
    std::shared_ptr<ruvo::image::ImageBARGB> m_output;
    std::vector<ImageFrame> m_frames;
    Rect m_valid;
    std::shared_ptr<ruvo::image::Image> m_result;
};

// A new filter of the named kind with its defaults, or null for a name no kind has. The mask and
// image blend filters load their images through the reader.
std::shared_ptr<Filter> createFilter(const std::string& typeName, VyrReader* reader);

// The filter list of a layer record: a u32 count, then per entry key, order, first index, type name,
// parameter count and the parameters (resource parameters by the resource's name).
void writeFilterSequence(ruvo::io::OutputStream& out, const std::vector<FilterEntry>& entries, const VyrReader* reader);
// Reads a filter list into a new sequence. Null when a type name has no filter kind; malformed data
// throws ruvo::io::IOFormatException.
std::shared_ptr<FilterSequence> readFilterSequence(ruvo::io::InputStream& in, VyrReader* reader);

}
