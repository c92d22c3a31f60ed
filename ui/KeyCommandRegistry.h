#pragma once

#include "ui/Forward.h"

#include <map>
#include <memory>
#include <string>

namespace ruvo::qiv {

// A logical key command and the caption shown for it on the key-map page.
class KeyCommand {
public:
    explicit KeyCommand(std::u16string name) : m_name(std::move(name)) {}

    const std::u16string& getName() const { return m_name; }
    void setCaption(std::u16string caption) { m_caption = std::move(caption); }
    // The caption when one was set; otherwise the name translated through the message catalog
    // (the name itself when the catalog has no entry).
    std::u16string getCaption() const;

private:
    std::u16string m_name;
    std::u16string m_caption;
};

// The process-wide table of known key commands, ordered by name.
class KeyCommandRegistry {
public:
    using CommandMap = std::map<std::u16string, std::shared_ptr<KeyCommand>>;

    // The command of that name, created with an empty caption when it does not exist yet.
    static std::shared_ptr<KeyCommand> getOrCreate(const std::u16string& name);
    static const CommandMap& getCommands();

private:
    static CommandMap& commands();
};

// Registers name (nothing for an empty name) and sets its caption, also when caption is empty.
void registerKeyCommand(const std::u16string& name, const std::u16string& caption);

}
