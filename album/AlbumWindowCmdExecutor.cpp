#include "album/AlbumWindowCmdExecutor.h"

#include "album/AlbumModel.h"
#include "album/AlbumState.h"
#include "app/settings/AppSettingsBase.h"

namespace tyr5album {

namespace {

constexpr const char* kSlideTime = "AlbumAutoSlideTime";
constexpr const char* kRepeat = "AlbumRepeatMode";
constexpr const char* kBarExtended = "AlbumBarExtended";
constexpr const char* kBarVisible = "AlbumBarVisible";

}

AlbumWindowCmdExecutor::AlbumWindowCmdExecutor(std::shared_ptr<album::AlbumDirectory> root,
    const tyr::ResourceReadCheckList* readCheckList)
    : m_root(root)
    , m_checkState(std::make_shared<AlbumCheckStateVyr>())
    , m_seenState(std::make_shared<AlbumSeenStateVyr>(root, readCheckList))
{
}

AlbumWindowCmdExecutor::~AlbumWindowCmdExecutor() = default;

const tyr::CodeCmdTableRow<AlbumWindowCmdExecutor>* AlbumWindowCmdExecutor::commandTable()
{
    static const tyr::CodeCmdTableRow<AlbumWindowCmdExecutor> rows[] = {
        { 0, 0, nullptr },
    };
    return rows;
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
    store.writeInt(kSlideTime, m_settings.slideTime);
    store.writeBool(kRepeat, m_settings.repeat);
    store.writeBool(kBarExtended, m_settings.barExtended);
    store.writeBool(kBarVisible, m_settings.barVisible);
}

}
