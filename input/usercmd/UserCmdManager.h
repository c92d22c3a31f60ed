#pragma once

#include "input/usercmd/UserCmd.h"

#include <memory>
#include <string>
#include <vector>

namespace tyr {

// Every user command of the running game, in registration order, found and started by name.
// Main thread only.
class UserCmdManager {
public:
    // Appends the command unless it is null or this very object is registered already (two
    // objects with one name are both kept; find gives the earlier).
    void add(const UserCmdPtr& command);
    // The first command whose name equals the text exactly, or null.
    UserCmdPtr find(const std::u16string& name) const;
    // Starts the named command with no completion listener (see UserCmd::start); false when there
    // is none or it did not start.
    bool execute(const std::u16string& name, const boost::any* argument = nullptr);

    const std::vector<UserCmdPtr>& commands() const { return m_commands; }

private:
    std::vector<UserCmdPtr> m_commands;
};

}
