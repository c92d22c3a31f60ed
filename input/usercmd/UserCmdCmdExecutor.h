#pragma once

#include "input/usercmd/UserCmd.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"

#include <map>
#include <memory>
#include <string>

namespace tyr {

class NativeFunctionManager;
class UserCmdManager;
class VyrReader;

// The scenario's access to user commands: 0xb0 starts a command by name, 0xb1 disables or enables
// one by name, and two natives do the same. The names the script disabled are saved with the game
// (the executor's context record is that list). Both commands complete at once.
class UserCmdCmdExecutor final : public NoBlockCodeCmdExecutorImpl<UserCmdCmdExecutor>, public ContextHolder {
public:
    enum Code : uint32_t {
        Execute = 0xb0,
        SetEnabled = 0xb1,
    };

    // The names the script disabled, each keeping its command disabled by one count however often
    // it was disabled. A name with no command is kept (and saved) with a null command.
    class DisabledUserCmdContainer {
    public:
        static constexpr uint32_t kMaxCount = 10000;
        static constexpr uint32_t kMaxNameLength = 256;

        explicit DisabledUserCmdContainer(std::shared_ptr<UserCmdManager> manager);
        virtual ~DisabledUserCmdContainer();

        // Disable: false for an empty name or one already disabled. Enable: false unless the name
        // was disabled; its command gets its count back.
        bool setEnabled(const std::u16string& name, bool enable);
        bool isDisabled(const std::u16string& name) const { return m_disabled.count(name) != 0; }
        size_t size() const { return m_disabled.size(); }

        // Enables every stored command once and empties the list.
        virtual bool reset();
        // u32 count, then each name as u32 length and UTF-16 units, in ascending order.
        virtual void save(ruvo::io::OutputStream& stream);
        // False for more than 10000 names, an empty name or a name twice; a short record or a name
        // longer than 256 units throws ruvo::io::IOFormatException.
        virtual bool load(ruvo::io::InputStream& stream);

    private:
        std::shared_ptr<UserCmdManager> m_manager;
        std::map<std::u16string, UserCmdPtr> m_disabled;
    };

    // Registers the two natives with the native function manager.
    UserCmdCmdExecutor(NativeFunctionManager& natives, VyrReader& reader, std::shared_ptr<UserCmdManager> manager);
    ~UserCmdCmdExecutor() override;

    static const CodeCmdTableRow<UserCmdCmdExecutor>* commandTable();
    void initNativeFunction(NativeFunctionManager& natives);

    DisabledUserCmdContainer& disabledCommands() { return *m_disabled; }

    bool reset() override { return m_disabled->reset(); }
    void save(ruvo::io::OutputStream& stream) override { m_disabled->save(stream); }
    bool load(ruvo::io::InputStream& stream) override { return m_disabled->load(stream); }
    bool postLoad() override { return true; }

private:
    void executeCommand();
    void setEnabledCommand();

    VyrReader& m_reader;
    std::shared_ptr<UserCmdManager> m_manager;
    std::shared_ptr<DisabledUserCmdContainer> m_disabled;
};

}
