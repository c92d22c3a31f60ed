/*
 * Serves the album commands that the command table maps to openAlbum, markSeen and
 * markReadPicturesSeen. openAlbum either fails and finishes its command at once, or opens a window
 * and leaves the command unfinished until that window's close event reaches closeAlbum, which
 * calls finishCommand. The held AlbumSettings are pushed into each new window and read back
 * through currentSettings when it closes or when saveSettings runs, while loadSettings fills them
 * from the settings store. markReadPicturesSeen walks the album tree and marks seen each
 * multi-image picture whose layer entries agree with the image layers the layer manager now shows.
 */
#include "album/AlbumWindowCmdExecutor.h"

#include "album/AlbumImageVyr.h"
#include "album/AlbumModel.h"
#include "album/AlbumState.h"
#include "album/AlbumWindow.h"
#include "app/settings/AppSettingsBase.h"
#include "core/AnimationTargetElement.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "scenario/OperandTable.h"
#include "scenario/VyrReader.h"

#include <vector>

namespace tyr5album {

namespace {

// The settings keys, one per AlbumSettings field, shared by loadSettings and saveSettings so that
// both use the same names.
constexpr const char* kSlideTime = "AlbumAutoSlideTime";
constexpr const char* kRepeat = "AlbumRepeatMode";
constexpr const char* kBarExtended = "AlbumBarExtended";
constexpr const char* kBarVisible = "AlbumBarVisible";

// The type name of the image layers whose shown resource 0x312 compares.
constexpr const char* kImageLayerType = "ImageLayer";
// The image layer's property that holds its image resource index.
constexpr int kImageProperty = 0;

}

// The check and seen states are built here, before any window exists, so the getters and every
// window opened later share the same two objects.
AlbumWindowCmdExecutor::AlbumWindowCmdExecutor(std::shared_ptr<album::AlbumDirectory> root,
    const tyr::ResourceReadCheckList* readCheckList, const tyr::VyrReader* reader, ruvo::imagecompo::Component* parent,
    AlbumOtherWindowManager* otherWindows, const tyr::LayerManager* layerManager)
    : m_root(root)
    , m_reader(reader)
    , m_parent(parent)
    , m_otherWindows(otherWindows)
    , m_layerManager(layerManager)
    , m_checkState(std::make_shared<AlbumCheckStateVyr>())
    , m_seenState(std::make_shared<AlbumSeenStateVyr>(root, readCheckList))
{
}

AlbumWindowCmdExecutor::~AlbumWindowCmdExecutor()
{
    // Closes through the window itself rather than closeAlbum, so no finishCommand runs and no
    // settings are copied back while the executor is being destroyed.
    if (m_window) {
        m_window->close();
        m_window = nullptr;
    }
}

const tyr::CodeCmdTableRow<AlbumWindowCmdExecutor>* AlbumWindowCmdExecutor::commandTable()
{
    // The row of zeros and nullptr ends the table.
    static const tyr::CodeCmdTableRow<AlbumWindowCmdExecutor> rows[] = {
        { OpenAlbum, 0, &AlbumWindowCmdExecutor::openAlbum },
        { MarkSeen, 0, &AlbumWindowCmdExecutor::markSeen },
        { MarkReadPicturesSeen, 1, &AlbumWindowCmdExecutor::markReadPicturesSeen },
        { 0, 0, nullptr },
    };
    return rows;
}

void AlbumWindowCmdExecutor::abort()
{
    closeAlbum();
}

void AlbumWindowCmdExecutor::saveState(ruvo::io::OutputStream&)
{
}

// saveState writes nothing, so a restored command is begun and finished at once and the script
// never waits for a window that is not there.
void AlbumWindowCmdExecutor::restoreState(ruvo::io::InputStream&, int, tyr::CodeReader* reader, tyr::Decoder* decoder,
    bool)
{
    begin(reader, decoder);
    finishCommand();
}

void AlbumWindowCmdExecutor::openAlbum()
{
    // Defaults for operands the block leaves out: the album root and fit to view.
    std::u16string path = u"/";
    bool fit = true;
    tyr::readOperandBlock(*reader(), { { 0, path }, { 1, fit } });
    // A window that opened keeps the command pending until closeAlbum.
    if (!openAlbumWindow(path, fit))
        finishCommand();
}

bool AlbumWindowCmdExecutor::openAlbumWindow(const std::u16string& path, bool fitToView)
{
    // A second open command while a window is up gets false here, so openAlbum finishes it at once
    // while the first command keeps waiting.
    if (m_windowOpen || !m_parent)
        return false;
    auto window = ruvo::imagecompo::makeComponent<AlbumWindow>(m_parent, m_otherWindows);
    m_window = window;
    // The interface is read from the scenario's directory, or from an empty path when there is no
    // reader; on failure the half-built window is detached from its parent and dropped.
    if (!window->setupInterface(m_reader ? m_reader->directory() : std::u16string())) {
        if (auto* parent = window->getParent())
            parent->removeChild(window.get());
        m_window = nullptr;
        return false;
    }
    window->setFitToView(fitToView);
    // The held settings go into the window here and come back through currentSettings when it
    // closes.
    window->setSlideTime(m_settings.slideTime);
    window->setRepeat(m_settings.repeat);
    window->setBarExtended(m_settings.barExtended);
    window->setBarVisible(m_settings.barVisible);
    window->setRoot(m_root);
    window->setCheckState(m_checkState);
    window->setSeenState(m_seenState);
    window->openPath(path);
    window->addFrameEventListener(ruvo::core::MemFun1InvokerImpl<AlbumWindowCmdExecutor, ruvo::qiv::FrameEvent>(this,
        &AlbumWindowCmdExecutor::onWindowClosed, static_cast<ruvo::core::MemFunEventListener*>(this)));
    window->activate(true);
    // Set last, so a failed open leaves currentSettings returning the held values.
    m_windowOpen = true;
    return true;
}

void AlbumWindowCmdExecutor::onWindowClosed(const ruvo::qiv::FrameEvent& event)
{
    // The close ends the 0x310 command from outside the decoder's call: what it throws fails the
    // command instead of leaving the script waiting for a window that is gone.
    if (m_window && event.frame == m_window.get())
        runCommandWork([this] { closeAlbum(); });
}

void AlbumWindowCmdExecutor::closeAlbum()
{
    if (!m_windowOpen)
        return;
    // Read before the window is closed and dropped, because currentSettings needs both
    // m_windowOpen and m_window.
    m_settings = currentSettings();
    m_window->close();
    m_window = nullptr;
    finishCommand();
    m_windowOpen = false;
}

void AlbumWindowCmdExecutor::markSeen()
{
    // A path operand marks that path; a true flag marks everything, and a false one changes
    // nothing.
    AlbumSeenStateVyr& seen = *m_seenState;
    tyr::readOperandBlock(*reader(), {
        tyr::Operand::onWString(0, [&seen](std::u16string path) { seen.markSeen(path); }),
        tyr::Operand::onBool(1, [&seen](bool all) {
            if (all)
                seen.markAllSeen();
        }),
    });
    finishCommand();
}

void AlbumWindowCmdExecutor::markReadPicturesSeen()
{
    // Without a root nothing is marked, but the command still finishes.
    if (m_root)
        markReadPicturesSeenIn(*m_root, u"/");
    finishCommand();
}

void AlbumWindowCmdExecutor::markReadPicturesSeenIn(const album::AlbumDirectory& directory, const std::u16string& path)
{
    // Depth first in child order, with a stack of its own: the scenario decides how deep the tree is.
    struct Level {
        const album::AlbumDirectory* directory;
        std::u16string path;
        size_t next;
    };
    // Example: a root holding directory a with picture p; a's level is pushed, p is tested and
    // marked under a's path, a's level is popped, and the root resumes at its next child. Level&
    // must not be used after push_back, which may reallocate the vector; the child and its path
    // are taken before the push.
    std::vector<Level> stack { { &directory, path, 0 } };
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.directory->childCount()) {
            stack.pop_back();
            continue;
        }
        const auto& child = level.directory->children()[level.next++];
        std::u16string childPath = album::joinPath(level.path, child->name());
        if (auto* sub = dynamic_cast<const album::AlbumDirectory*>(child.get()))
            stack.push_back({ sub, std::move(childPath), 0 });
        else if (auto* picture = dynamic_cast<const album::AlbumPicture*>(child.get()); picture && matchesScreen(*picture))
            m_seenState->markSeen(childPath);
    }
}

bool AlbumWindowCmdExecutor::matchesScreen(const album::AlbumPicture& picture) const
{
    // Only multi-image pictures can match; any other picture yields false.
    auto* layered = dynamic_cast<const AlbumMultipleImageVyr*>(picture.getImage().get());
    if (!layered)
        return false;
    // An entry of mode 0 needs its image absent from every image layer, one of mode 1 needs it
    // present, and other modes impose nothing; a picture with no entries matches.
    for (const AlbumMultipleImageVyr::Entry& entry : layered->entries()) {
        if (entry.mode == 0 && isImageShown(entry.index))
            return false;
        if (entry.mode == 1 && !isImageShown(entry.index))
            return false;
    }
    return true;
}

bool AlbumWindowCmdExecutor::isImageShown(int32_t index) const
{
    if (!m_layerManager)
        return false;
    for (int32_t id : m_layerManager->findLayersByType(kImageLayerType)) {
        std::shared_ptr<tyr::ManagedLayer> layer = m_layerManager->findLayer(id);
        ruvo::animation::AnimationTargetElement* target = layer ? layer->getAnimationTarget() : nullptr;
        // Each image layer's property holds a double, so the index is converted for an exact
        // comparison; a missing layer or animation target counts as not showing it.
        if (target && target->get(kImageProperty) == static_cast<double>(index))
            return true;
    }
    return false;
}

tyr::ContextHolder* AlbumWindowCmdExecutor::getCheckStateHolder() const
{
    return m_checkState.get();
}

tyr::ContextHolder* AlbumWindowCmdExecutor::getSeenStateHolder() const
{
    return m_seenState.get();
}

void AlbumWindowCmdExecutor::loadSettings(const tyr::VyrReader* reader)
{
    tyr::AppSettingsReader store(reader);
    // An unopened store leaves the held settings as they were.
    if (!store.isOpen())
        return;
    m_settings.slideTime = store.readInt(kSlideTime, m_settings.slideTime);
    m_settings.repeat = store.readBool(kRepeat, m_settings.repeat);
    m_settings.barExtended = store.readBool(kBarExtended, m_settings.barExtended);
    m_settings.barVisible = store.readBool(kBarVisible, m_settings.barVisible);
}

void AlbumWindowCmdExecutor::saveSettings(const tyr::VyrReader* reader) const
{
    tyr::AppSettingsWriter store(reader);
    if (!store.isOpen())
        return;
    // An open window's values win over the held ones, so a shutdown with the album up saves what
    // the player last chose.
    AlbumSettings values = currentSettings();
    store.writeInt(kSlideTime, values.slideTime);
    store.writeBool(kRepeat, values.repeat);
    store.writeBool(kBarExtended, values.barExtended);
    store.writeBool(kBarVisible, values.barVisible);
}

AlbumSettings AlbumWindowCmdExecutor::currentSettings() const
{
    if (!m_windowOpen || !m_window)
        return m_settings;
    return { m_window->getSlideTime(), m_window->getRepeat(), m_window->getBarExtended(), m_window->getBarVisible() };
}

}
