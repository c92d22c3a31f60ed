/*
 * Links the layer-cursor setting to its manager through a weak pointer, so once the manager is
 * destroyed the item reads false and ignores writes.
 */
#include "input/LayerCursorSettingItem.h"

#include "input/LayerCursorManager.h"

namespace tyr {

SettingItemLayerCursorEnabled::SettingItemLayerCursorEnabled(std::shared_ptr<LayerCursorManager> manager)
    : SettingItemBool(u"LayerCursorEnabled", u"")
    , m_manager(manager)
{
}

bool SettingItemLayerCursorEnabled::getBool() const
{
    auto manager = m_manager.lock();
    return manager && manager->isEnabled();
}

void SettingItemLayerCursorEnabled::setBool(bool value)
{
    if (auto manager = m_manager.lock())
        manager->setEnabled(value);
}

}
