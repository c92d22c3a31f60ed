/*
 * Keeps one bool per resource index, sized from the reader, and stores the marks as names. save
 * writes the names of set bits, and load maps each name back through the reader's index lookup,
 * setting the bit when it is in range. The list hands itself to the reader at construction and
 * hands null at destruction, so the reader's lifetime must enclose the list's.
 */
#include "scenario/ResourceReadCheckList.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "scenario/VyrReader.h"

namespace tyr {

ResourceReadCheckList::ResourceReadCheckList(VyrReader& reader)
    : m_reader(reader)
    , m_bits(static_cast<size_t>(reader.getResourceCount()), false)
{
    m_reader.attachReadCheckList(this);
}

ResourceReadCheckList::~ResourceReadCheckList()
{
    m_reader.attachReadCheckList(nullptr);
}

bool ResourceReadCheckList::isRead(int32_t index) const
{
    return index >= 0 && index < bitCount() && m_bits[static_cast<size_t>(index)];
}

void ResourceReadCheckList::markAllRead()
{
    m_bits.assign(m_bits.size(), true);
}

void ResourceReadCheckList::markResourceRead(int32_t index)
{
    if (index >= 0 && index < bitCount())
        m_bits[static_cast<size_t>(index)] = true;
}

bool ResourceReadCheckList::reset()
{
    // Unlike markAllRead, this takes the reader's current count, so it picks up a changed resource
    // table.
    m_bits.assign(static_cast<size_t>(m_reader.getResourceCount()), false);
    return true;
}

void ResourceReadCheckList::save(ruvo::io::OutputStream& stream)
{
    for (int32_t i = 0; i < bitCount(); ++i) {
        if (!m_bits[static_cast<size_t>(i)])
            continue;
        std::string name = m_reader.getResourceName(i);
        if (!name.empty())
            ruvo::io::writeString(stream, name);
    }
    // The u32 0 ends the list. Because load stops at the first empty name, an empty name must
    // never be written in the middle, which is why unnamed resources are skipped.
    ruvo::io::writeUInt32(stream, 0);
}

bool ResourceReadCheckList::load(ruvo::io::InputStream& stream)
{
    for (;;) {
        std::string name = ruvo::io::readString(stream, kMaxSavedName);
        if (name.empty())
            return true;
        // The index lookup goes through markResourceRead, whose range check drops names the
        // scenario no longer has.
        markResourceRead(m_reader.findResourceIndex(name));
    }
}

}
