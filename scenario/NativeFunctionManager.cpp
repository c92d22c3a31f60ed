/*
 * Registers native functions under their 16-byte ids, builds a scenario's native function table
 * from its import list, and dispatches native calls back to the registered functions. Each new
 * function is appended to a vector, and its id bytes map to its index there. Each bound table
 * entry is a {fun, data} record of two Int64s: fun is kCallEntry and data is that index plus one.
 * callNative checks both values before it indexes the vector. Ids are looked up only while the
 * table is built, so functions must be registered before bindScenarioFunctions.
 */
#include "scenario/NativeFunctionManager.h"

#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "scenario/ArrayType.h"
#include "scenario/ExecutionContext.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/VMException.h"
#include "scenario/VyrOption.h"

#include <cstring>

namespace tyr {

namespace {

std::string keyOf(const NativeFunctionId& id)
{
    // The raw id bytes serve as the map key, so import bytes from a scenario can be looked up
    // directly.
    return std::string(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size());
}

void writeInt64(ketvm::Object& object, uint32_t offset, uint64_t value)
{
    // memcpy is used because the packed layout gives no alignment; the value is written in host
    // byte order.
    std::memcpy(object.data() + offset, &value, sizeof value);
}

}

NativeFunctionManager::NativeFunctionManager() = default;
NativeFunctionManager::~NativeFunctionManager() = default;

void NativeFunctionManager::registerFunction(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8],
    NativeFunction function)
{
    registerFunction(NativeFunctionId::fromParts(data1, data2, data3, data4), std::move(function));
}

void NativeFunctionManager::registerFunction(const NativeFunctionId& id, NativeFunction function)
{
    // The index is the vector size before the push, which is the new function's position. A
    // duplicate id keeps the first function and drops the new one.
    auto [it, inserted] = m_registry.emplace(keyOf(id), m_functions.size());
    if (inserted)
        m_functions.push_back(std::move(function));
}

bool NativeFunctionManager::isRegistered(const NativeFunctionId& id) const
{
    return m_registry.count(keyOf(id)) != 0;
}

bool NativeFunctionManager::bindScenarioFunctions(const VyrOptionTuplePtr& imports)
{
    // With no imports, m_table is left unchanged and binding succeeds.
    if (!imports || imports->items.empty())
        return true;
    m_table = createFunctionTable(imports);
    // A failed build still replaces m_table, leaving it empty.
    return static_cast<bool>(m_table);
}

ketvm::ObjectRef NativeFunctionManager::createFunctionTable(const VyrOptionTuplePtr& imports)
{
    const size_t count = imports ? imports->items.size() : 0;
    auto int64Type = std::make_shared<ketvm::PrimitiveType>(ketvm::PrimitiveKind::Int64);
    auto recordType = std::make_shared<ketvm::RecordType>(
        std::vector<ketvm::RecordType::Member> { { "fun", int64Type }, { "data", int64Type } });
    auto tableType = std::make_shared<ketvm::ArrayType>(recordType, static_cast<uint32_t>(count));
    auto table = ketvm::ObjectRef::adopt(ketvm::Object::create(tableType));
    const uint32_t funOffset = recordType->memberOffset(0);
    const uint32_t dataOffset = recordType->memberOffset(1);

    for (size_t k = 0; k < count; ++k) {
        auto binary = toVyrOptionBinary(imports->items[k]);
        if (!binary) {
            // The import list is broken; start-up stops, so say why.
            ruvo::core::log(ruvo::core::LogLevelError,
                ruvo::core::translate("Native function entry %d specified by scenario program is not a function id."),
                static_cast<int32_t>(k));
            return {};
        }
        // An empty id leaves its entry as created.
        if (binary->bytes.empty())
            continue;
        auto found = m_registry.find(binary->bytes);
        if (found == m_registry.end()) {
            std::u16string hex = nativeFunctionIdToHex(binary->bytes);
            ruvo::core::log(ruvo::core::LogLevelError,
                ruvo::core::translate("Native function '%s' specified by scenario program is not found."), hex);
            return {};
        }
        const uint32_t element = tableType->memberOffset(static_cast<uint32_t>(k));
        writeInt64(*table, element + funOffset, kCallEntry);
        // The plus one keeps data 0 from naming a function: the function at index 0 is stored as
        // data 1.
        writeInt64(*table, element + dataOffset, static_cast<uint64_t>(found->second) + 1);
    }
    return table;
}

void NativeFunctionManager::callNative(ketvm::ExecutionContext& context, uint64_t fun, uint64_t data)
{
    // The table is writable by script, so both handles are range-checked: with 3 functions, data 4
    // is rejected.
    if (fun != kCallEntry || data == 0 || data > m_functions.size())
        throw ketvm::VMException("Invalid native function call.");
    m_functions[static_cast<size_t>(data - 1)](context);
}

std::u16string nativeFunctionIdToHex(const std::string& bytes)
{
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        // The high nibble comes first, so byte 0x3a gives "3a".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

}
