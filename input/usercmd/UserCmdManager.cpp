/*
 * Keeps user commands in registration order and looks them up by exact name with a linear scan.
 */
#include "input/usercmd/UserCmdManager.h"

#include <algorithm>

namespace tyr {

void UserCmdManager::add(const UserCmdPtr& command)
{
    // Duplicates are detected by pointer identity, not by name.
    if (!command || std::find(m_commands.begin(), m_commands.end(), command) != m_commands.end())
        return;
    m_commands.push_back(command);
}

UserCmdPtr UserCmdManager::find(const std::u16string& name) const
{
    for (const UserCmdPtr& command : m_commands) {
        if (command->getName() == name)
            return command;
    }
    return nullptr;
}

bool UserCmdManager::execute(const std::u16string& name, const boost::any* argument)
{
    // find returns the first match, so a later command with the same name is never executed by
    // name.
    UserCmdPtr command = find(name);
    // The local reference keeps the command alive while it runs.
    return command && command->start(argument, nullptr);
}

}
