#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <memory>

namespace tyr {

class NativeFunctionManager;
class UserSettingManager;
class VariableManager;

// The scenario's access to the user settings by key: 0xb8 reads a setting into variables (whether
// it exists, its type, its integer or string value with defaults), 0xb9 sets one. Both complete at
// once; a missing item, an empty key or a value of the other kind does nothing.
class UserSettingCmdExecutor final : public NoBlockCodeCmdExecutorImpl<UserSettingCmdExecutor> {
public:
    enum Code : uint32_t {
        GetSetting = 0xb8,
        SetSetting = 0xb9,
    };

    // What 0xb8 reports as the type of a key.
    enum ValueType : int32_t {
        NoItem = -1,
        IntegerValue = 0,
        StringValue = 1,
        OtherValue = -2,
    };

    UserSettingCmdExecutor(std::shared_ptr<UserSettingManager> manager, VariableManager& variables);
    ~UserSettingCmdExecutor() override;

    static const CodeCmdTableRow<UserSettingCmdExecutor>* commandTable();

private:
    void getSettingCommand();
    void setSettingCommand();

    std::shared_ptr<UserSettingManager> m_manager;
    VariableManager& m_variables;
};

// Registers the two natives: the integer value of a setting (key, default) and its string value
// (key, default), each giving the default when the key names no item of that kind.
void initUserSettingFunctions(NativeFunctionManager& natives, std::shared_ptr<UserSettingManager> manager,
    VariableManager& variables);

}
