/*
 * Implements the auto-mode user commands. On and Off register with the manager as change listeners
 * when built, unregister in their destructors if it still exists, and keep their disabler in step
 * with its enabled state; Toggle only flips that state. Each execute finishes successfully, even
 * when the manager is gone.
 */
#include "message/UserCmdAutoClick.h"

#include "message/AutoClickManager.h"

namespace tyr {

UserCmdAutoClickOn::UserCmdAutoClickOn(std::shared_ptr<AutoClickManager> manager)
    : UserCmd(u"AutoClickOn")
    , m_manager(manager)
{
    manager->addChangeListener(this);
    // Released, so enabled, only while auto mode is off.
    m_disabler.release(this, !manager->isEnabled());
}

UserCmdAutoClickOn::~UserCmdAutoClickOn()
{
    // The manager may already be gone at shutdown; then there is nothing to unregister from.
    if (auto manager = m_manager.lock())
        manager->removeChangeListener(this);
}

void UserCmdAutoClickOn::execute()
{
    if (auto manager = m_manager.lock())
        manager->setEnabled(true);
    finish(true);
}

void UserCmdAutoClickOn::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // Only events whose what is 1 change the disabler: value 1 holds the command disabled, any
    // other value releases it.
    if (event.what == 1)
        m_disabler.release(this, event.value != 1);
}

UserCmdAutoClickOff::UserCmdAutoClickOff(std::u16string name, std::shared_ptr<AutoClickManager> manager,
    int32_t priority, bool exclusive)
    : UserCmd(std::move(name), priority, exclusive)
    , m_manager(manager)
{
    manager->addChangeListener(this);
    m_disabler.release(this, manager->isEnabled());
}

UserCmdAutoClickOff::~UserCmdAutoClickOff()
{
    if (auto manager = m_manager.lock())
        manager->removeChangeListener(this);
}

void UserCmdAutoClickOff::execute()
{
    if (auto manager = m_manager.lock())
        manager->setEnabled(false);
    finish(true);
}

void UserCmdAutoClickOff::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // The reverse of the On command: value 0 holds it disabled.
    if (event.what == 1)
        m_disabler.release(this, event.value != 0);
}

UserCmdAutoClickToggle::UserCmdAutoClickToggle(std::shared_ptr<AutoClickManager> manager)
    : UserCmd(u"AutoClickToggle")
    , m_manager(manager)
{
}

void UserCmdAutoClickToggle::execute()
{
    if (auto manager = m_manager.lock())
        manager->setEnabled(!manager->isEnabled());
    finish(true);
}

std::shared_ptr<UserCmdAutoClickOff> createUserCmdAutoClickOff(std::shared_ptr<AutoClickManager> manager)
{
    return std::make_shared<UserCmdAutoClickOff>(u"AutoClickOff", std::move(manager), 0, false);
}

std::shared_ptr<UserCmdAutoClickOff> createUserCmdAutoClickOffExclusive(std::shared_ptr<AutoClickManager> manager)
{
    return std::make_shared<UserCmdAutoClickOff>(u"AutoClickOffExclusive", std::move(manager), 1, true);
}

}
