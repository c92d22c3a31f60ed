/*
 * User commands: start or startDespiteDisabled enter run, which sets the completion listener,
 * marks the command running and calls setArgument and then execute; finish ends the run. Observers
 * hear of enabled and running changes through notifyObservers. UserCmdDisabler holds one disable
 * count on one command at a time.
 */
#include "input/usercmd/UserCmd.h"

#include <algorithm>

namespace tyr {

UserCmd::UserCmd(std::u16string name, int32_t priority, bool exclusive)
    : m_name(std::move(name))
    , m_priority(priority)
    , m_exclusive(exclusive)
{
}

UserCmd::~UserCmd() = default;

void UserCmd::setArgument(const boost::any*)
{
}

void UserCmd::disable()
{
    // Only the 0 to 1 step is reported. With two disablers the count is 2, and releasing one
    // leaves 1, still disabled and with no notice.
    if (++m_disableCount == 1)
        notifyObservers();
}

void UserCmd::enable()
{
    if (--m_disableCount == 0)
        notifyObservers();
}

void UserCmd::finish(bool result)
{
    if (!m_running)
        return;
    // Running is cleared before the sender hears, so the sender may start the command again.
    m_running = false;
    if (m_sender)
        m_sender->onUserCmdFinished(*this, result);
    notifyObservers();
}

void UserCmd::notifyObservers()
{
    // An observer may remove itself while being told; walk a copy.
    std::vector<UserCmdStateObserver*> observers = m_observers;
    for (UserCmdStateObserver* observer : observers)
        observer->onUserCmdStateChanged(*this);
}

void UserCmd::addStateObserver(UserCmdStateObserver* observer)
{
    m_observers.push_back(observer);
}

void UserCmd::removeStateObserver(UserCmdStateObserver* observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

bool UserCmd::start(const boost::any* argument, UserCmdSender* sender)
{
    if (!isEnabled())
        return false;
    return run(argument, sender);
}

bool UserCmd::startDespiteDisabled()
{
    return run(nullptr, nullptr);
}

bool UserCmd::run(const boost::any* argument, UserCmdSender* sender)
{
    if (m_running)
        return false;
    // The sender is set before execute, so a finish that happens inside execute reaches it.
    m_sender = sender;
    m_running = true;
    try {
        setArgument(argument);
        execute();
    } catch (...) {
        // A run that throws has ended, failed: the command can run again and its sender is told.
        finish(false);
        throw;
    }
    // A run that finished inside execute has already told the observers through finish.
    if (m_running)
        notifyObservers();
    return true;
}

void UserCmd::forgetSender(UserCmdSender* sender)
{
    if (m_sender == sender)
        m_sender = nullptr;
}

void UserCmdDisabler::set(UserCmd* command)
{
    // The same command again changes nothing, which avoids an enable and disable pair that would
    // notify twice.
    if (command == m_command)
        return;
    if (m_command)
        m_command->enable();
    m_command = command;
    if (m_command)
        m_command->disable();
}

void UserCmdDisabler::release(UserCmd* command, bool release)
{
    if (!release) {
        set(command);
        return;
    }
    if (m_command)
        m_command->enable();
    m_command = nullptr;
}

}
