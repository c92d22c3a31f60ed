/*
 * Builds a function table holding only the native registered under the id, then calls that native
 * directly on the context's cells.
 */
#include "tests/support/scenario/NativeCall.h"

#include "scenario/Reference.h"
#include "scenario/VyrOption.h"

#include <stdexcept>

namespace tyr::test {

void callNativeById(NativeFunctionManager& natives, const std::string& idBytes, ketvm::ExecutionContext& context)
{
    auto imports = std::make_shared<VyrOptionTuple>();
    imports->items.push_back(std::make_shared<VyrOptionBinary>(idBytes));
    ketvm::ObjectRef table = natives.createFunctionTable(imports);
    // An empty table stops the call with std::logic_error before any reference into it is built.
    if (!table)
        throw std::logic_error("no native is registered under the id");
    // Entry 0 of the table is a record: member 0 holds the function handle and member 1 its data,
    // both read as int64 and passed on as unsigned values.
    ketvm::Reference entry = ketvm::Reference::toObject(table);
    entry.selectArrayElement(0);
    ketvm::Reference fun = entry;
    fun.selectRecordMember(0);
    ketvm::Reference data = entry;
    data.selectRecordMember(1);
    natives.callNative(context, static_cast<uint64_t>(fun.asInt64().get()), static_cast<uint64_t>(data.asInt64().get()));
}

}
