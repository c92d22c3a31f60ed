#pragma once

#include "input/usercmd/UserCmd.h"
#include "scenario/ContextHolder.h"

#include <memory>
#include <vector>

namespace tyr {

// An on/off switch for a group of user commands, saved with the game as the record "UCE " and a
// byte. Both the default and the current state start off: the group's commands stay disabled until
// the scenario switches the group on.
class UserCmdEnabled final : public ContextHolder {
public:
    static constexpr uint32_t kTag = 0x20454355; // "UCE "

    // Appends a live command; while the group is off it is disabled at once.
    void addUserCmd(const std::weak_ptr<UserCmd>& command);
    // A change enables or disables every command of the group that still exists.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // False for another tag; ruvo::io::IOFormatException for a short record.
    bool load(ruvo::io::InputStream& stream) override;

private:
    bool m_defaultEnabled { false };
    bool m_enabled { false };
    std::vector<std::weak_ptr<UserCmd>> m_commands;
};

}
