/*
 * Keeps the process-wide, name-ordered table of key commands, each created once and handed out as
 * a shared pointer, and supplies their captions.
 */
#include "ui/KeyCommandRegistry.h"

#include "core/MessageCatalog.h"

namespace ruvo::qiv {

std::u16string KeyCommand::getCaption() const
{
    if (!m_caption.empty())
        return m_caption;
    // An empty caption means none was set, so the name is looked up in the message catalog.
    return core::translateWide(m_name.c_str());
}

KeyCommandRegistry::CommandMap& KeyCommandRegistry::commands()
{
    static CommandMap s_commands;
    return s_commands;
}

std::shared_ptr<KeyCommand> KeyCommandRegistry::getOrCreate(const std::u16string& name)
{
    // operator[] inserts a null pointer for a new name, which is filled just below; an existing
    // command keeps its caption.
    std::shared_ptr<KeyCommand>& command = commands()[name];
    if (!command)
        command = std::make_shared<KeyCommand>(name);
    return command;
}

const KeyCommandRegistry::CommandMap& KeyCommandRegistry::getCommands()
{
    return commands();
}

void registerKeyCommand(const std::u16string& name, const std::u16string& caption)
{
    if (name.empty())
        return;
    KeyCommandRegistry::getOrCreate(name)->setCaption(caption);
}

}
