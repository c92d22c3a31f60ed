#pragma once

#include "album/AlbumModel.h"

#include <cstdint>
#include <vector>

namespace tyr {
class ResourceReadCheckList;
class VyrReader;
}

namespace tyr5album {

// A picture made of one image resource of the scenario.
class AlbumImageVyr final : public album::AlbumImage {
public:
    // The reader is not owned and must outlive the image (it may be null: nothing loads).
    AlbumImageVyr(tyr::VyrReader* reader, int32_t index)
        : m_reader(reader)
        , m_index(index)
    {
    }

    // The resource's image through the shared image cache.
    std::shared_ptr<ruvo::image::Image> loadImage() override;
    // Whether the list marks the resource as read (the player has seen it in play).
    bool isRead(const tyr::ResourceReadCheckList& readCheckList) const;
    int32_t index() const { return m_index; }

private:
    tyr::VyrReader* m_reader;
    int32_t m_index;
};

// A picture composed of several image resources, each with a mode: 1 (drawn; the album's
// condition: some image layer shows it), 0 (not drawn; condition: no image layer shows it),
// 3 (drawn, no condition), 2 and others (not drawn, no condition).
class AlbumMultipleImageVyr final : public album::AlbumImage {
public:
    struct Entry {
        int32_t index;
        int32_t mode;
        bool operator==(const Entry&) const = default;
    };

    AlbumMultipleImageVyr(tyr::VyrReader* reader, std::vector<Entry> entries)
        : m_reader(reader)
        , m_entries(std::move(entries))
    {
    }

    // A copy of the first drawn entry that loads, with every later drawn entry blended over it at
    // its own coordinates; null when no entry is drawn.
    std::shared_ptr<ruvo::image::Image> loadImage() override;
    const std::vector<Entry>& entries() const { return m_entries; }

    static bool isDrawn(int32_t mode) { return mode == 1 || mode == 3; }

private:
    tyr::VyrReader* m_reader;
    std::vector<Entry> m_entries;
};

}
