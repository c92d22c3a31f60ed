/*
 * Two setting items that read and write the auto-click manager through weak pointers. Once the
 * manager is gone, they report defaults and ignore writes.
 */
#include "message/AutoClickSettingItems.h"

#include "message/AutoClickManager.h"
#include "platform/MessageId.h"

#include <algorithm>

namespace tyr {

SettingItemAutoClickWaitPerChar::SettingItemAutoClickWaitPerChar(std::shared_ptr<AutoClickManager> manager,
    int32_t maximum)
    : SettingItemIntLinear(u"AutoClickWait", u"")
    , m_manager(manager)
{
    // A negative maximum becomes 0, so the range is never inverted.
    setRange(0, std::max(maximum, 0));
    setCaptions(ruvo::messageId(u"Short"), ruvo::messageId(u"Long"));
}

int32_t SettingItemAutoClickWaitPerChar::getIndex() const
{
    auto manager = m_manager.lock();
    // Clamped because the manager's value can be set outside the slider's range. Without a
    // manager, the minimum is reported.
    return manager ? std::clamp(manager->waitPerChar(), getMinValue(), getMaxIndex()) : getMinValue();
}

void SettingItemAutoClickWaitPerChar::setIndex(int32_t index)
{
    // Clamped before storing, so the manager never receives a value outside the slider's range.
    if (auto manager = m_manager.lock())
        manager->setWaitPerChar(std::clamp(index, getMinValue(), getMaxIndex()));
}

SettingItemAutoClickVoiceEnabled::SettingItemAutoClickVoiceEnabled(std::shared_ptr<AutoClickManager> manager)
    : SettingItemBool(u"AutoClickVoiceEnabled", u"")
    , m_manager(manager)
{
}

bool SettingItemAutoClickVoiceEnabled::getBool() const
{
    auto manager = m_manager.lock();
    return manager && manager->isVoiceWaitEnabled();
}

void SettingItemAutoClickVoiceEnabled::setBool(bool value)
{
    if (auto manager = m_manager.lock())
        manager->setVoiceWaitEnabled(value);
}

}
