#pragma once

#include "scenario/ContextHolder.h"
#include "scenario/ResourceEntry.h"

#include <cstdint>
#include <vector>

namespace tyr {

// Remembers which resources the player has met, one bit per resource index. Kept in the system
// context, so the marks outlive a play-through; saved by resource name, so they stay valid when a
// rebuilt scenario renumbers its resources. Main thread only.
class ResourceReadCheckList final : public ContextHolder, public ResourceReadMarker {
public:
    static constexpr uint32_t kMaxSavedName = 0x100000;

    // Sizes the bits to the reader's resource count, all clear, and attaches itself to the reader
    // so that every VyrReader::getResource marks its resource. The reader must outlive the list;
    // the destructor detaches it.
    explicit ResourceReadCheckList(VyrReader& reader);
    ~ResourceReadCheckList() override;

    ResourceReadCheckList(const ResourceReadCheckList&) = delete;
    ResourceReadCheckList& operator=(const ResourceReadCheckList&) = delete;

    // The bit; false for a negative index or one not below the bit count.
    bool isRead(int32_t index) const;
    void markAllRead();
    int32_t bitCount() const { return static_cast<int32_t>(m_bits.size()); }

    void markResourceRead(int32_t index) override;

    // Resizes the bits to the reader's current resource count and clears them.
    bool reset() override;
    // The names of the read resources in ascending index order (u32 length and bytes; resources
    // without a name are left out), then a u32 0.
    void save(ruvo::io::OutputStream& stream) override;
    // Sets the bits of the saved names that the scenario still has below the bit count; unknown
    // names are ignored and bits already set stay set. ruvo::io::IOFormatException for a short read
    // or a name longer than kMaxSavedName.
    bool load(ruvo::io::InputStream& stream) override;

private:
    VyrReader& m_reader;
    std::vector<bool> m_bits;
};

}
