#pragma once

#include "message/BitArray.h"
#include "scenario/ContextHolder.h"
#include "scenario/ExecSpeed.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tyr {

class VyrReader;

// A named, contiguous range of read-mark ids: idLower <= id < idUpper.
struct CpmZone {
    std::u16string name;
    uint32_t idLower { 0 };
    uint32_t idUpper { 0 };

    bool contains(uint32_t id) const { return id >= idLower && id < idUpper; }
    uint32_t size() const { return idUpper - idLower; }
};

// The read marks: one bit per mark id (0 to "CPM_COUNT" - 1), set once the player has passed that
// mark. The scenario groups its ids into named zones ("CPM_ZONES"); bits and saved positions are
// stored zone by zone, by name and offset, so that they survive a rebuilt scenario whose zones
// grew, shrank or moved. A system context holder: the bits outlive single play-throughs.
class CpmCheckList final : public ContextHolder, public ReadMarkList {
public:
    static constexpr uint32_t Magic = 0xB14C4343;
    static constexpr uint32_t MaxZoneNameLength = 1048576;

    // The reader is not owned and may be null (no marks); the list is empty until reset.
    explicit CpmCheckList(VyrReader* reader);

    // Reads "CPM_COUNT" and "CPM_ZONES" and makes a fresh, all-clear bit set. The zones must follow
    // each other from id 0 on: an element that is not a complete zone map is skipped, and the first
    // zone that does not start where the previous one ended, ends before it starts or runs past
    // the count ends the list.
    bool reset() override;
    // The magic, the bits, then each zone's name and size.
    void save(ruvo::io::OutputStream& stream) override;
    // Copies the saved bits of each zone into the current zone of the same name (as many as both
    // hold) and the unzoned tail when its length is unchanged; every other bit keeps its value.
    // ruvo::io::IOFormatException for malformed data (the bits copied so far stay).
    bool load(ruvo::io::InputStream& stream) override;

    // The zone with exactly this name, or null.
    const CpmZone* findZone(const std::u16string& name) const;
    const std::vector<CpmZone>& zones() const { return m_zones; }
    uint32_t count() const { return m_count; }
    ruvo::util::BitArray& bits() { return m_bits; }
    const ruvo::util::BitArray& bits() const { return m_bits; }

    // ReadMarkList.
    uint32_t markCount() const override { return m_bits.bitCount(); }
    bool isMarkRead(uint32_t id) const override { return m_bits.get(id); }
    void setMarkRead(uint32_t id) override { m_bits.set(id); }
    // The first zone holding the id, by name and offset; an id in no zone (-1 among them) by its
    // raw value with an empty name.
    void writePosition(ruvo::io::OutputStream& out, int32_t id) const override;
    // A zone position gives the zone's current idLower plus the offset; -1 when the zone is gone or
    // the id is not below the count. ruvo::io::IOFormatException on short data.
    int32_t readPosition(ruvo::io::InputStream& in) const override;

private:
    VyrReader* m_reader;
    std::vector<CpmZone> m_zones;
    ruvo::util::BitArray m_bits;
    uint32_t m_count { 0 };
};

}
