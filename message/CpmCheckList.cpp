/*
 * Keeps the read-mark bits together with the zone layout that gives them names. reset builds both
 * from the scenario options, and save writes the bits followed by each zone's name and size. load
 * matches the saved bits to the current zones by name. writePosition and readPosition turn a mark
 * id into and out of the same name-plus-offset form, so a saved position resolves against the
 * current scenario's zones. Before any reset there are no zones and no bits, so load copies
 * nothing and readPosition returns -1.
 */
#include "message/CpmCheckList.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"

#include <algorithm>

namespace tyr {

namespace {

// A zone from an element of "CPM_ZONES", or false when the element is no complete zone map.
bool readZone(const VyrOptionPtr& element, CpmZone& zone, int32_t& lower, int32_t& upper)
{
    // Rejects elements that are not maps, and maps lacking "Name", "IdLower" or "IdUpper" or
    // holding them with other types.
    VyrOptionMapPtr map = toVyrOptionMap(element);
    if (!map)
        return false;
    auto name = toVyrOptionString(map->find("Name"));
    auto idLower = toVyrOptionInteger(map->find("IdLower"));
    auto idUpper = toVyrOptionInteger(map->find("IdUpper"));
    if (!name || !idLower || !idUpper)
        return false;
    zone.name = name->value;
    lower = idLower->value;
    upper = idUpper->value;
    return true;
}

}

CpmCheckList::CpmCheckList(VyrReader* reader)
    : m_reader(reader)
{
}

bool CpmCheckList::reset()
{
    // With no reader, or a negative count, there are zero marks.
    int32_t count = m_reader ? m_reader->getOptionInt("CPM_COUNT", 0) : 0;
    if (count < 0)
        count = 0;
    std::vector<CpmZone> zones;
    if (VyrOptionTuplePtr tuple = m_reader ? m_reader->getOptionTuple("CPM_ZONES") : nullptr) {
        int64_t expected = 0;
        for (const VyrOptionPtr& element : tuple->items) {
            CpmZone zone;
            int32_t lower = 0;
            int32_t upper = 0;
            // A skipped element does not break the chain: the next zone must still start at
            // expected.
            if (!readZone(element, zone, lower, upper))
                continue;
            // With a count of 100, zones [0,40) and [40,100) are kept, and a following [50,60)
            // ends the list because it does not start at 100.
            if (lower != expected || upper < lower || upper > count)
                break;
            zone.idLower = static_cast<uint32_t>(lower);
            zone.idUpper = static_cast<uint32_t>(upper);
            zones.push_back(std::move(zone));
            expected = upper;
        }
    }
    m_count = static_cast<uint32_t>(count);
    // A fresh all-clear set of m_count bits; earlier bits are dropped.
    m_bits = ruvo::util::BitArray(m_count);
    m_zones = std::move(zones);
    return true;
}

void CpmCheckList::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeUInt32(stream, Magic);
    // The bit count comes before the bits so that load knows how many to read.
    ruvo::io::writeUInt32(stream, m_bits.bitCount());
    m_bits.write(stream);
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_zones.size()));
    for (const CpmZone& zone : m_zones) {
        ruvo::io::writeWString(stream, zone.name);
        // Only sizes are written; load rebuilds each zone's saved offset by adding up the sizes in
        // order.
        ruvo::io::writeUInt32(stream, zone.size());
    }
}

bool CpmCheckList::load(ruvo::io::InputStream& stream)
{
    if (ruvo::io::readUInt32(stream) != Magic)
        ruvo::io::throwIOFormatException("read marks record: wrong signature");
    uint32_t n = ruvo::io::readUInt32(stream);
    ruvo::util::BitArray saved;
    saved.read(stream, n);
    uint32_t zoneCount = ruvo::io::readUInt32(stream);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < zoneCount; ++i) {
        std::u16string name = ruvo::io::readWString(stream, MaxZoneNameLength);
        uint32_t size = ruvo::io::readUInt32(stream);
        // Written as two comparisons so that offset + size cannot overflow. For example, with n =
        // 100, offset = 90 and size = 20, n - offset = 10 < 20, so it throws.
        if (size > n || size > n - offset)
            ruvo::io::throwIOFormatException("read marks record: a zone runs past the saved marks");
        // A saved zone with no current namesake is skipped, but offset still advances past its
        // bits.
        if (const CpmZone* zone = findZone(name)) {
            // A saved zone of 50 bits loaded into a current zone of 40 copies the first 40 bits;
            // offset still advances by 50.
            uint32_t copied = std::min(size, zone->size());
            m_bits.copyBits(zone->idLower, zone->idLower + copied, saved, offset);
        }
        offset += size;
    }
    // The tail consists of the ids from the end of the last zone up to the count, or all ids when
    // there are no zones.
    uint32_t tailStart = m_zones.empty() ? 0 : m_zones.back().idUpper;
    // With a count of 120 and a last zone ending at 100, the 20 tail bits are copied only if
    // exactly 20 saved bits remain after the zones.
    if (offset <= n && tailStart < m_count && n - offset == m_count - tailStart)
        m_bits.copyBits(tailStart, m_count, saved, offset);
    return true;
}

const CpmZone* CpmCheckList::findZone(const std::u16string& name) const
{
    for (const CpmZone& zone : m_zones) {
        if (zone.name == name)
            return &zone;
    }
    return nullptr;
}

void CpmCheckList::writePosition(ruvo::io::OutputStream& out, int32_t id) const
{
    // Negative ids skip the zone search and use the raw form.
    if (id >= 0) {
        for (const CpmZone& zone : m_zones) {
            if (zone.contains(static_cast<uint32_t>(id))) {
                ruvo::io::writeWString(out, zone.name);
                ruvo::io::writeUInt32(out, static_cast<uint32_t>(id) - zone.idLower);
                return;
            }
        }
    }
    ruvo::io::writeUInt32(out, 0);
    // -1 is written as its unsigned pattern. readPosition finds it not below m_count, which came
    // from a non-negative int32, and returns -1.
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(id));
}

int32_t CpmCheckList::readPosition(ruvo::io::InputStream& in) const
{
    std::u16string name = ruvo::io::readWString(in, MaxZoneNameLength);
    uint32_t offset = ruvo::io::readUInt32(in);
    uint32_t id = offset;
    if (!name.empty()) {
        const CpmZone* zone = findZone(name);
        if (!zone)
            return -1;
        // A zone now at idLower 40 with a saved offset of 5 gives id 45.
        id = zone->idLower + offset;
        if (id < offset) // wrapped past 2^32
            return -1;
    }
    // Ids past the current count, for example from a scenario that shrank, give -1.
    return id < m_count ? static_cast<int32_t>(id) : -1;
}

}
