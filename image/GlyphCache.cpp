/*
 * A least-recently-used cache. Entries live in a std::list ordered by use, and an unordered_map
 * maps pointers to the keys inside the list nodes to their iterators. find moves a hit to the
 * front, insert pushes a new entry to the front and then trims, and trim evicts from the back.
 * m_pixelCount tracks the sum of the box areas.
 */
#include "image/GlyphCache.h"

#include "image/GlyphRecord.h"
#include "image/ImageBS.h"

namespace ruvo::image {

GlyphCache::GlyphCache(size_t maxEntries, int64_t maxPixels)
    : m_maxEntries(maxEntries)
    , m_maxPixels(maxPixels)
{
}

GlyphCache::~GlyphCache() = default;

GlyphCache& GlyphCache::instance()
{
    static GlyphCache cache;
    return cache;
}

std::shared_ptr<GlyphRecord> GlyphCache::find(const GlyphKey& key)
{
    // The map is searched with a pointer to the caller's key. KeyPointerEqual compares the keys
    // themselves, so a temporary key finds the stored one.
    auto it = m_index.find(&key);
    if (it == m_index.end())
        return nullptr;
    // splice relinks the node without moving it, so the key pointer and iterator in m_index stay
    // valid.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->record;
}

bool GlyphCache::contains(const GlyphKey& key) const
{
    return m_index.count(&key) != 0;
}

void GlyphCache::insert(const GlyphKey& key, std::shared_ptr<GlyphRecord> record)
{
    int64_t area = record->area();
    m_entries.push_front(Entry { key, std::move(record) });
    // The index points at the key copy inside the new list node, not at the caller's key, which
    // may not live on.
    m_index.emplace(&m_entries.front().key, m_entries.begin());
    m_pixelCount += area;
    trim();
}

// Walks from the least recently used entry towards the front, skipping held records, until both
// limits hold again; the front entry is never removed.
void GlyphCache::trim()
{
    if (m_entries.size() <= m_maxEntries && m_pixelCount <= m_maxPixels)
        return;
    auto it = std::prev(m_entries.end());
    while (it != m_entries.begin()) {
        if (m_entries.size() <= m_maxEntries && m_pixelCount <= m_maxPixels)
            break;
        // The previous node is taken before any erase, because erasing invalidates it.
        auto previous = std::prev(it);
        // Held records are skipped, so the limits can remain exceeded after trim.
        if (it->record->holders <= 0) {
            m_pixelCount -= it->record->area();
            m_index.erase(&it->key);
            m_entries.erase(it);
        }
        it = previous;
    }
}

}
