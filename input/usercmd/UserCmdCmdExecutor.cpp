/*
 * Connects the scenario to the user-command manager through two script opcodes (0xb0 starts a
 * command by name, 0xb1 disables or enables one) and two native functions that do the same. The
 * executor and the enable native share one DisabledUserCmdContainer through a shared_ptr. That
 * container resolves each name through the manager when the name is disabled and keeps the
 * resolved command, so a later enable reaches the same object. The container's save writes only
 * the names. Its load disables each name again through the manager, so loading needs the commands
 * to be registered first.
 */
#include "input/usercmd/UserCmdCmdExecutor.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/CodeReader.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <optional>

namespace tyr {

namespace {

// Copies the 16 raw bytes one by one into a NativeFunctionId, because the id type is built from a
// plain byte array.
NativeFunctionId idFromBytes(const uint8_t (&bytes)[16])
{
    NativeFunctionId id;
    for (int i = 0; i < 16; ++i)
        id.bytes[static_cast<size_t>(i)] = bytes[i];
    return id;
}

// These two 16-byte values are the ids that initNativeFunction registers the execute and
// set-enabled natives under.
constexpr uint8_t kExecuteId[16] = { 0xe4, 0x4c, 0x26, 0x7f, 0x6c, 0xf2, 0x6a, 0x43,
    0x9e, 0x82, 0xec, 0x98, 0xc0, 0x62, 0xdc, 0x31 };
constexpr uint8_t kSetEnabledId[16] = { 0x98, 0xe5, 0xc7, 0x31, 0x1d, 0xd0, 0xa8, 0x41,
    0x8a, 0xcc, 0xe6, 0x95, 0x36, 0x8a, 0xba, 0x4d };

}

UserCmdCmdExecutor::DisabledUserCmdContainer::DisabledUserCmdContainer(std::shared_ptr<UserCmdManager> manager)
    : m_manager(std::move(manager))
{
}

UserCmdCmdExecutor::DisabledUserCmdContainer::~DisabledUserCmdContainer()
{
    // Give the counts back so that no command stays disabled by a container that is gone.
    reset();
}

// Disabling a name records it and calls disable once; enabling it removes the record and calls
// enable once. Repeating either call returns false and leaves the command alone, so each name adds
// at most one disable count.
bool UserCmdCmdExecutor::DisabledUserCmdContainer::setEnabled(const std::u16string& name, bool enable)
{
    if (name.empty())
        return false;
    auto it = m_disabled.find(name);
    if (enable) {
        if (it == m_disabled.end())
            return false;
        // The command is moved out before the entry is erased, because erasing destroys the stored
        // pointer.
        UserCmdPtr command = std::move(it->second);
        m_disabled.erase(it);
        if (command)
            command->enable();
        return true;
    }
    // A name that is already recorded is refused, so a second disable does not add a second count
    // that no enable would remove.
    if (it != m_disabled.end())
        return false;
    // The lookup happens now. An unknown name, or no manager at all, still gets recorded, with a
    // null command.
    UserCmdPtr command = m_manager ? m_manager->find(name) : nullptr;
    if (command)
        command->disable();
    m_disabled.emplace(name, std::move(command));
    return true;
}

bool UserCmdCmdExecutor::DisabledUserCmdContainer::reset()
{
    // The list is swapped into a local before any command is enabled, so m_disabled is empty from
    // the start of the loop and stays empty afterwards.
    std::map<std::u16string, UserCmdPtr> disabled;
    disabled.swap(m_disabled);
    for (auto& [name, command] : disabled) {
        if (command)
            command->enable();
    }
    return true;
}

void UserCmdCmdExecutor::DisabledUserCmdContainer::save(ruvo::io::OutputStream& stream)
{
    // std::map iterates in key order, so the names are written sorted and the same set always
    // produces the same bytes.
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_disabled.size()));
    for (const auto& entry : m_disabled)
        ruvo::io::writeWString(stream, entry.first);
}

bool UserCmdCmdExecutor::DisabledUserCmdContainer::load(ruvo::io::InputStream& stream)
{
    // The count is checked before any name is read, so a corrupt count cannot start a loop of
    // billions of reads.
    uint32_t count = ruvo::io::readUInt32(stream);
    if (count > kMaxCount)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::u16string name = ruvo::io::readWString(stream, kMaxNameLength);
        // An empty or repeated name stops the load with false. Names read before it stay disabled,
        // which is why the caller must reset or discard the container.
        if (!setEnabled(name, false))
            return false;
    }
    return true;
}

UserCmdCmdExecutor::UserCmdCmdExecutor(NativeFunctionManager& natives, VyrReader& reader,
    std::shared_ptr<UserCmdManager> manager)
    : m_reader(reader)
    , m_manager(std::move(manager))
    , m_disabled(std::make_shared<DisabledUserCmdContainer>(m_manager))
{
    initNativeFunction(natives);
}

UserCmdCmdExecutor::~UserCmdCmdExecutor() = default;

const CodeCmdTableRow<UserCmdCmdExecutor>* UserCmdCmdExecutor::commandTable()
{
    // The row with code 0 and a null handler marks the end of the table.
    static const CodeCmdTableRow<UserCmdCmdExecutor> rows[] = {
        { Execute, 0, &UserCmdCmdExecutor::executeCommand },
        { SetEnabled, 0, &UserCmdCmdExecutor::setEnabledCommand },
        { 0, 0, nullptr },
    };
    return rows;
}

// The lambdas capture a shared_ptr copy of the manager or container and a pointer to the reader.
// The reader is a reference the executor does not own.
void UserCmdCmdExecutor::initNativeFunction(NativeFunctionManager& natives)
{
    // The natives hold the manager and the container themselves: the native function manager may
    // outlive this executor.
    natives.registerFunction(idFromBytes(kExecuteId),
        [manager = m_manager, reader = &m_reader](ketvm::ExecutionContext& context) {
            NativeArgumentsNoResult arguments(context, 1);
            // The VM string is converted with the reader's code page as it is at call time, not
            // when the native was registered.
            std::u16string name = stringObjectToWString(arguments.objectAt(0), reader->vmStringCodePage());
            if (manager)
                manager->execute(name);
        });
    natives.registerFunction(idFromBytes(kSetEnabledId),
        [disabled = m_disabled, reader = &m_reader](ketvm::ExecutionContext& context) {
            NativeArgumentsNoResult arguments(context, 2);
            ketvm::Object* nameObject = arguments.objectAt(0);
            // Any nonzero integer counts as enable; for example, 2 and -1 both enable.
            bool enable = arguments.int32At(1) != 0;
            // An empty name is refused by setEnabled itself, and the bool it returns is dropped.
            disabled->setEnabled(stringObjectToWString(nameObject, reader->vmStringCodePage()), enable);
        });
}

void UserCmdCmdExecutor::executeCommand()
{
    std::u16string name;
    // When operand 0 is missing, name stays empty and nothing runs.
    readOperandBlock(*reader(), { { 0, name } });
    if (!name.empty() && m_manager)
        m_manager->execute(name);
}

void UserCmdCmdExecutor::setEnabledCommand()
{
    std::u16string name;
    std::optional<bool> enable;
    // When operand 1 is absent the optional stays empty, and the command does nothing even if a
    // name was given.
    readOperandBlock(*reader(), { { 0, name }, { 1, enable } });
    if (!name.empty() && enable)
        m_disabled->setEnabled(name, *enable);
}

}
