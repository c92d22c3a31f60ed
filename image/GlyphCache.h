#pragma once

#include "image/GlyphKey.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace ruvo::image {

struct GlyphRecord;

// Glyph metrics and coverage of every font, most recently used first. After each insertion the
// least recently used entries are dropped until at most maxEntries remain and their boxes cover at
// most maxPixels; the newest entry and entries that a Font holds always stay. Main thread only.
class GlyphCache {
public:
    static constexpr size_t DefaultMaxEntries = 2000;
    static constexpr int64_t DefaultMaxPixels = 0x100000;

    explicit GlyphCache(size_t maxEntries = DefaultMaxEntries, int64_t maxPixels = DefaultMaxPixels);
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The process-wide cache, created on first use and destroyed at exit.
    static GlyphCache& instance();

    // The record of key, moved to the front; null when absent.
    std::shared_ptr<GlyphRecord> find(const GlyphKey& key);
    // Puts a record that is not yet cached at the front, then trims.
    void insert(const GlyphKey& key, std::shared_ptr<GlyphRecord> record);
    // Whether key is cached, without touching the order.
    bool contains(const GlyphKey& key) const;

    size_t size() const { return m_entries.size(); }
    int64_t pixelCount() const { return m_pixelCount; }

private:
    struct Entry {
        GlyphKey key;
        std::shared_ptr<GlyphRecord> record;
    };
    using EntryList = std::list<Entry>;
    struct KeyPointerHash {
        size_t operator()(const GlyphKey* key) const { return key->hash; }
    };
    struct KeyPointerEqual {
        bool operator()(const GlyphKey* a, const GlyphKey* b) const { return *a == *b; }
    };

    void trim();

    size_t m_maxEntries;
    int64_t m_maxPixels;
    EntryList m_entries; // front = most recently used
    // Keys point into m_entries, whose nodes never move.
    std::unordered_map<const GlyphKey*, EntryList::iterator, KeyPointerHash, KeyPointerEqual> m_index;
    int64_t m_pixelCount { 0 };
};

}
