/*
 * Connects the scenario to the user-setting manager in two ways: two script commands and two
 * natives. The command table routes GetSetting and SetSetting to methods that read their operands
 * by index and look the key up in the manager. initUserSettingFunctions registers two natives
 * under fixed ids. Each returns the setting's integer index or string, or the caller's default
 * when the key names no item of that kind.
 */
#include "app/settings/UserSettingCmdExecutor.h"

#include "app/settings/UserSettingManager.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Object.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <optional>

namespace tyr {

namespace {


// These are the ids under which the two natives are registered. idFromBytes copies each one into a
// NativeFunctionId.
constexpr uint8_t kIntValueId[16] = { 0x86, 0xee, 0xc1, 0x47, 0xe8, 0x2d, 0x7a, 0x4a,
    0xac, 0x19, 0x04, 0x92, 0x07, 0x15, 0x3f, 0xaf };
constexpr uint8_t kStringValueId[16] = { 0xe2, 0x1d, 0x27, 0x9a, 0x84, 0x9c, 0x99, 0x4d,
    0x9a, 0x17, 0x10, 0xf7, 0x3c, 0xaa, 0xbf, 0xf0 };

NativeFunctionId idFromBytes(const uint8_t (&bytes)[16])
{
    NativeFunctionId id;
    for (size_t i = 0; i < 16; ++i)
        id.bytes[i] = bytes[i];
    return id;
}

// The key of a native: the object of a string argument; another kind of value is a type mismatch.
std::u16string keyArgument(const NativeArguments& arguments, uint32_t index, int codePage)
{
    ketvm::Object* object = arguments.objectAt(index);
    return stringObjectToWString(object, codePage);
}

}

UserSettingCmdExecutor::UserSettingCmdExecutor(std::shared_ptr<UserSettingManager> manager, VariableManager& variables)
    : m_manager(std::move(manager))
    , m_variables(variables)
{
}

UserSettingCmdExecutor::~UserSettingCmdExecutor() = default;

const CodeCmdTableRow<UserSettingCmdExecutor>* UserSettingCmdExecutor::commandTable()
{
    // The row with a null method ends the table.
    static const CodeCmdTableRow<UserSettingCmdExecutor> rows[] = {
        { GetSetting, 0, &UserSettingCmdExecutor::getSettingCommand },
        { SetSetting, 0, &UserSettingCmdExecutor::setSettingCommand },
        { 0, 0, nullptr },
    };
    return rows;
}

void UserSettingCmdExecutor::getSettingCommand()
{
    std::u16string key;
    std::optional<VariableRef> exists;
    std::optional<VariableRef> intValue;
    std::optional<VariableRef> stringValue;
    std::optional<VariableRef> type;
    int32_t intDefault = 0;
    std::u16string stringDefault;
    // Operands are read by index. Outputs left absent stay unset and are not written, and defaults
    // are 0 and empty when not given.
    readOperandBlock(*reader(), {
        { 0, key },
        { 1, exists },
        { 2, intValue },
        { 3, intDefault },
        { 4, stringValue },
        { 5, stringDefault },
        { 6, type },
    });
    // An empty key returns before any output variable is written, so exists and type keep their
    // old values.
    if (key.empty())
        return;
    SettingItemPtr item = m_manager ? m_manager->findItem(key) : nullptr;
    int32_t kind = item ? item->getUiKind() : -1;
    bool integer = item && SettingItem::isIntegerKind(kind);
    bool string = item && SettingItem::isStringKind(kind);
    if (exists)
        setVariableBool(*exists, item != nullptr);
    // Without a manager every key counts as missing. For an integer item with index 3, exists is
    // true, type is IntegerValue, intValue is 3, and stringValue receives stringDefault.
    if (type)
        setVariableInt(*type, !item ? NoItem : integer ? IntegerValue : string ? StringValue : OtherValue);
    if (intValue)
        setVariableInt(*intValue, integer ? item->getIndex() : intDefault);
    if (stringValue)
        m_variables.setString(*stringValue, string ? item->getString() : stringDefault);
}

void UserSettingCmdExecutor::setSettingCommand()
{
    std::u16string key;
    std::optional<int32_t> intValue;
    std::optional<std::u16string> stringValue;
    readOperandBlock(*reader(), { { 0, key }, { 1, intValue }, { 2, stringValue } });
    SettingItemPtr item = key.empty() || !m_manager ? nullptr : m_manager->findItem(key);
    if (!item)
        return;
    // When the item has an integer value, only an integer operand is applied, even if a string is
    // also given. An operand of the other kind is ignored.
    if (item->hasIntegerValue() && intValue)
        item->setIndex(*intValue);
    else if (item->hasStringValue() && stringValue)
        item->setString(*stringValue);
}

void initUserSettingFunctions(NativeFunctionManager& natives, std::shared_ptr<UserSettingManager> manager,
    VariableManager& variables)
{
    // The natives hold the manager themselves: the native function manager may outlive the executor.
    VariableManager* vars = &variables;
    // Argument 0 is the key and argument 1 is the default returned when no item has an integer
    // value. The code page is read on each call.
    natives.registerFunction(idFromBytes(kIntValueId), [manager, vars](ketvm::ExecutionContext& context) {
        NativeArguments arguments(context, 2);
        std::u16string key = keyArgument(arguments, 0, vars->reader().vmStringCodePage());
        int32_t result = arguments.int32At(1);
        SettingItemPtr item = manager ? manager->findItem(key) : nullptr;
        if (item && item->hasIntegerValue())
            result = item->getIndex();
        arguments.setInt32(result);
    });
    natives.registerFunction(idFromBytes(kStringValueId), [manager, vars](ketvm::ExecutionContext& context) {
        NativeArguments arguments(context, 2);
        int codePage = vars->reader().vmStringCodePage();
        std::u16string key = keyArgument(arguments, 0, codePage);
        std::u16string result = stringObjectToWString(arguments.objectAt(1), codePage);
        SettingItemPtr item = manager ? manager->findItem(key) : nullptr;
        if (item && item->hasStringValue())
            result = item->getString();
        // The new string object is handed over with leak() so that the arguments adopt it as the
        // native's result.
        arguments.setAdoptedObject(vars->createStringObject(result).leak());
    });
}

}
