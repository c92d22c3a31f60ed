#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <memory>

namespace tyr {
class ContextHolder;
class ResourceReadCheckList;
class VyrReader;
}

namespace tyr5album {

namespace album {
class AlbumDirectory;
}
class AlbumCheckStateVyr;
class AlbumSeenStateVyr;

// The album's four settings, kept in the game's settings key.
struct AlbumSettings {
    int32_t slideTime { 2000 }; // "AlbumAutoSlideTime": slide-show interval in milliseconds
    bool repeat { false };      // "AlbumRepeatMode": slide show and paging wrap around
    bool barExtended { false }; // "AlbumBarExtended": the picture bar in its extended form
    bool barVisible { true };   // "AlbumBarVisible": the picture bar shown

    bool operator==(const AlbumSettings&) const = default;
};

// The script side of the album window. It owns the seen and check states (system context
// holders, registered by the init chain check state first) and holds the album settings between
// start-up, which reads them, and shutdown, which writes them back.
class AlbumWindowCmdExecutor final : public tyr::CodeCmdExecutorImpl<AlbumWindowCmdExecutor> {
public:
    // The read-check list is not owned and must outlive the executor (null: single-image pictures
    // count as seen only when marked).
    AlbumWindowCmdExecutor(std::shared_ptr<album::AlbumDirectory> root, const tyr::ResourceReadCheckList* readCheckList);
    ~AlbumWindowCmdExecutor() override;

    static const tyr::CodeCmdTableRow<AlbumWindowCmdExecutor>* commandTable();

    tyr::ContextHolder* getCheckStateHolder() const;
    tyr::ContextHolder* getSeenStateHolder() const;
    const std::shared_ptr<AlbumCheckStateVyr>& checkState() const { return m_checkState; }
    const std::shared_ptr<AlbumSeenStateVyr>& seenState() const { return m_seenState; }

    // Replaces each held setting by its stored value when the settings key opens; a missing value
    // keeps the held one.
    void loadSettings(const tyr::VyrReader* reader);
    // Writes the four values, in the order of AlbumSettings, when the key opens.
    void saveSettings(const tyr::VyrReader* reader) const;
    const AlbumSettings& settings() const { return m_settings; }
    void setSettings(const AlbumSettings& settings) { m_settings = settings; }

private:
    std::shared_ptr<album::AlbumDirectory> m_root;
    std::shared_ptr<AlbumCheckStateVyr> m_checkState;
    std::shared_ptr<AlbumSeenStateVyr> m_seenState;
    AlbumSettings m_settings;
};

}
