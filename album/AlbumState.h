#pragma once

#include "scenario/ContextHolder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace tyr {
class ResourceReadCheckList;
}

namespace tyr5album {

namespace album {
class AlbumDirectory;
}

// Which album pictures the player may look at.
class AlbumSeenState {
public:
    virtual ~AlbumSeenState() = default;
    virtual bool isSeen(const std::u16string& path) = 0;
};

// The check mark the player keeps per picture.
class AlbumCheckState {
public:
    virtual ~AlbumCheckState() = default;
    virtual bool isChecked(const std::u16string& path) = 0;
    virtual void setChecked(const std::u16string& path, bool checked) = 0;
};

// The tag of both saved records, the bytes "ACSS".
constexpr uint32_t kAlbumStateMagic = 0x53534341;
// The longest path a record may hold, in UTF-16 units.
constexpr uint32_t kMaxAlbumStatePath = 1048576;

// The seen state, a system context holder: an all-seen flag and the set of paths marked seen.
// Saved as the all-seen byte, "ACSS", the seen paths (u32 length in UTF-16 units and the units;
// empty paths left out) and an empty string.
class AlbumSeenStateVyr final : public AlbumSeenState, public tyr::ContextHolder {
public:
    // Neither is owned; the read-check list (which may be null) must outlive the state.
    AlbumSeenStateVyr(std::shared_ptr<album::AlbumDirectory> root, const tyr::ResourceReadCheckList* readCheckList);

    // True with the all-seen flag, for every directory, and for a picture in the seen set; a
    // single-image picture also when its resource was read in play. False for a missing path and
    // a picture without image.
    bool isSeen(const std::u16string& path) override;
    // Adds the path unless everything counts as seen.
    void markSeen(const std::u16string& path);
    // Sets the all-seen flag and empties the set.
    void markAllSeen();
    bool isAllSeen() const { return m_allSeen; }
    const std::set<std::u16string>& seenPaths() const { return m_seen; }

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // ruvo::io::IOFormatException for a wrong tag, a short record or an over-long path.
    bool load(ruvo::io::InputStream& stream) override;

private:
    std::shared_ptr<album::AlbumDirectory> m_root;
    const tyr::ResourceReadCheckList* m_readCheckList;
    bool m_allSeen { false };
    std::set<std::u16string> m_seen;
};

// The check state, a system context holder: the marks set for paths; a path not stored counts as
// checked. Saved as "ACSS", the unchecked paths (empty paths left out) and an empty string, so a
// checked mark is never written and reads back as the default.
class AlbumCheckStateVyr final : public AlbumCheckState, public tyr::ContextHolder {
public:
    bool isChecked(const std::u16string& path) override;
    void setChecked(const std::u16string& path, bool checked) override;
    const std::map<std::u16string, bool>& marks() const { return m_marks; }

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // False, keeping the marks, for a record with a wrong tag; ruvo::io::IOFormatException for a
    // short record or an over-long path.
    bool load(ruvo::io::InputStream& stream) override;

private:
    std::map<std::u16string, bool> m_marks;
};

}
