/*
 * Switches a group of user commands on and off together and saves that state as a tagged one-byte
 * record. The group holds weak pointers, so it never keeps a command alive. Each actual change of
 * state calls enable or disable once on every live member.
 */
#include "input/usercmd/UserCmdEnabled.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"

namespace tyr {

void UserCmdEnabled::addUserCmd(const std::weak_ptr<UserCmd>& command)
{
    // A command that has already expired is not stored at all.
    std::shared_ptr<UserCmd> live = command.lock();
    if (!live)
        return;
    m_commands.push_back(command);
    if (!m_enabled)
        live->disable();
}

void UserCmdEnabled::setEnabled(bool enabled)
{
    // Returning early when nothing changes keeps every enable matched by a disable, so the group
    // never adds two counts to one command.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    for (const std::weak_ptr<UserCmd>& weak : m_commands) {
        if (std::shared_ptr<UserCmd> command = weak.lock()) {
            if (enabled)
                command->enable();
            else
                command->disable();
        }
    }
}

bool UserCmdEnabled::reset()
{
    // reset returns the group to m_defaultEnabled, which is off.
    setEnabled(m_defaultEnabled);
    return true;
}

void UserCmdEnabled::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeUInt32(stream, kTag);
    stream.writeByte(m_enabled ? 1 : 0);
}

bool UserCmdEnabled::load(ruvo::io::InputStream& stream)
{
    if (ruvo::io::readUInt32(stream) != kTag)
        return false;
    // A tag mismatch returns false before any byte is read, leaving the state untouched.
    setEnabled(ruvo::io::readByte(stream) != 0);
    return true;
}

}
