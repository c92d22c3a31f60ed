#pragma once

#include "core/MemFunEventListener.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "ui/ComponentHandle.h"

#include <cstdint>
#include <memory>

namespace ruvo::imagecompo {
class Component;
}
namespace ruvo::qiv {
struct FrameEvent;
}
namespace tyr {
class ContextHolder;
class LayerManager;
class ResourceReadCheckList;
class VyrReader;
}

namespace tyr5album {

namespace album {
class AlbumDirectory;
class AlbumPicture;
}
class AlbumOtherWindowManager;
class AlbumWindow;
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

// The script side of the album window: 0x310 opens the window on a directory and keeps the script
// waiting until the player closes it (the game itself runs on); 0x311 marks paths seen, or
// everything; 0x312 marks the pictures whose layer condition matches the image layers on screen.
// It owns the seen and check states (system context holders, registered by the init chain check
// state first) and holds the album settings between start-up, which reads them, and shutdown, which
// writes them back; an open window's settings are copied back when it closes.
class AlbumWindowCmdExecutor final : public tyr::CodeCmdExecutorImpl<AlbumWindowCmdExecutor>,
                                     public ruvo::core::MemFunEventListener {
public:
    enum Code : uint32_t {
        OpenAlbum = 0x310,
        MarkSeen = 0x311,
        MarkReadPicturesSeen = 0x312,
    };

    // None of the pointers is owned; each must outlive the executor. The read-check list may be
    // null (single-image pictures then count as seen only when marked); without a parent component
    // no window opens, without a layer manager no layer condition holds.
    AlbumWindowCmdExecutor(std::shared_ptr<album::AlbumDirectory> root, const tyr::ResourceReadCheckList* readCheckList,
        const tyr::VyrReader* reader = nullptr, ruvo::imagecompo::Component* parent = nullptr,
        AlbumOtherWindowManager* otherWindows = nullptr, const tyr::LayerManager* layerManager = nullptr);
    ~AlbumWindowCmdExecutor() override;

    // Closes an open window (the command in progress finishes).
    void abort() override;
    // Nothing is kept: a game saved while the album is open comes back with it closed.
    void saveState(ruvo::io::OutputStream& stream) override;
    void restoreState(ruvo::io::InputStream& stream, int code, tyr::CodeReader* reader, tyr::Decoder* decoder,
        bool paused) override;

    static const tyr::CodeCmdTableRow<AlbumWindowCmdExecutor>* commandTable();

    tyr::ContextHolder* getCheckStateHolder() const;
    tyr::ContextHolder* getSeenStateHolder() const;
    const std::shared_ptr<AlbumCheckStateVyr>& checkState() const { return m_checkState; }
    const std::shared_ptr<AlbumSeenStateVyr>& seenState() const { return m_seenState; }

    // Replaces each held setting by its stored value when the settings key opens; a missing value
    // keeps the held one.
    void loadSettings(const tyr::VyrReader* reader);
    // Writes the four values, in the order of AlbumSettings, when the key opens: those of the open
    // window when there is one, else the held ones.
    void saveSettings(const tyr::VyrReader* reader) const;
    // The held settings.
    const AlbumSettings& settings() const { return m_settings; }
    // The open window's settings, else the held ones.
    AlbumSettings currentSettings() const;
    void setSettings(const AlbumSettings& settings) { m_settings = settings; }

    // Builds and opens the window on the path; false when one is open already or its interface
    // images cannot be read.
    bool openAlbumWindow(const std::u16string& path, bool fitToView);
    // Copies the open window's settings back, closes and drops it, and finishes the command.
    void closeAlbum();
    bool isAlbumOpen() const { return m_windowOpen; }
    AlbumWindow* window() const { return m_window.get(); }

    // Whether the picture's layer condition holds for the image layers now shown.
    bool matchesScreen(const album::AlbumPicture& picture) const;
    // Whether an image layer shows the image resource.
    bool isImageShown(int32_t index) const;

private:
    void openAlbum();
    void markSeen();
    void markReadPicturesSeen();
    void markReadPicturesSeenIn(const album::AlbumDirectory& directory, const std::u16string& path);
    void onWindowClosed(const ruvo::qiv::FrameEvent& event);

    std::shared_ptr<album::AlbumDirectory> m_root;
    const tyr::VyrReader* m_reader;
    ruvo::imagecompo::Component* m_parent;
    AlbumOtherWindowManager* m_otherWindows;
    const tyr::LayerManager* m_layerManager;
    bool m_windowOpen { false };
    ruvo::imagecompo::ComponentPtr<AlbumWindow> m_window;
    std::shared_ptr<AlbumCheckStateVyr> m_checkState;
    std::shared_ptr<AlbumSeenStateVyr> m_seenState;
    AlbumSettings m_settings;
};

}
