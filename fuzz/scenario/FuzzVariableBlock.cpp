#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/ObjectWriter.h"
#include "scenario/ObjectWriterTYR5Stream.h"
#include "scenario/PrimitiveType.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Loads the input as a saved game block ("VarG" followed by references of other holders) or a
// system block ("VarS"). A block that loads must save and load again.

namespace {

using tyr::test::TypeNode;

tyr::VyrReader& scenario()
{
    static tyr::VyrReader reader;
    static bool loaded = [] {
        tyr::test::ScenarioBuilder builder;
        auto start = builder.code().newLabel();
        builder.code().bind(start).text(u"some text to point into").end();
        builder.section("main", start);
        uint32_t node = builder.type("Node", TypeNode::record({ { "next", TypeNode::primitive(6) }, { "value", TypeNode::primitive(2) } }));
        uint32_t game = builder.type("Game", TypeNode::record({
            { "n", TypeNode::primitive(2) }, { "s", TypeNode::primitive(6) }, { "r", TypeNode::primitive(7) },
            { "c", TypeNode::primitive(8) }, { "list", TypeNode::array(4, TypeNode::ref(node)) }, { "d", TypeNode::primitive(5) } }));
        uint32_t system = builder.type("System", TypeNode::record({ { "seen", TypeNode::array(8, TypeNode::primitive(0)) } }));
        builder.type("Frame", TypeNode::record({ { "i", TypeNode::primitive(2) } }));
        builder.variables(static_cast<int32_t>(game), static_cast<int32_t>(system));
        auto bytes = builder.bytes();
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        return reader.readStream(in);
    }();
    (void)loaded;
    return reader;
}

void clearReferences(const ketvm::Type& type, uint8_t* data)
{
    if (!type.containsReference())
        return;
    if (type.isPrimitive()) {
        if (ketvm::primitiveKindOf(&type) == static_cast<int>(ketvm::PrimitiveKind::ObjectRef))
            ketvm::ObjectSlot(data).set(nullptr);
        else
            ketvm::ReferenceSlot(data).set(ketvm::Reference());
        return;
    }
    auto& composition = static_cast<const ketvm::CompositionType&>(type);
    for (uint32_t i = 0; i < composition.memberCount(); ++i)
        clearReferences(*composition.memberType(i), data + composition.memberOffset(i));
}

// Loaded graphs may hold cycles, which counting never frees: cut every reference first.
void cutCycles(tyr::VariableManager& manager)
{
    ruvo::io::ByteArrayOutputStream sink;
    tyr::ObjectWriterTYR5Stream binding(sink, scenario());
    ketvm::ObjectWriter writer(binding, manager.typeManager());
    writer.addObject(manager.gameVariables());
    writer.addObject(manager.systemVariables());
    for (const auto& frame : manager.frames())
        writer.addObject(frame.object.get());
    writer.collectObjects();
    std::vector<ketvm::ObjectRef> all;
    for (ketvm::Object* object : writer.objects())
        all.emplace_back(object);
    for (const ketvm::ObjectRef& object : all)
        clearReferences(*object->type(), object->data());
}

std::vector<uint8_t> saveGame(tyr::VariableManager& manager)
{
    ruvo::io::ByteArrayOutputStream out;
    manager.saveGameVariables(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tyr::VariableManager manager(scenario());
    ruvo::io::MemoryInputStream in(data, data + size);
    try {
        if (manager.loadGameVariables(in)) {
            std::vector<tyr::VariableRef> references;
            while (in.remaining())
                references.push_back(manager.readReference(in));
            std::vector<uint8_t> saved = saveGame(manager);
            cutCycles(manager);
            manager.resetGameVariables();
            ruvo::io::MemoryInputStream again(saved.data(), saved.data() + saved.size());
            try {
                manager.loadGameVariables(again);
            } catch (const ruvo::io::IOException&) {
                __builtin_trap(); // a block this engine saved must load
            }
        } else {
            manager.loadSystemVariables(in);
        }
    } catch (const ruvo::io::IOException&) {
    }
    cutCycles(manager);
    manager.resetGameVariables();
    manager.resetSystemVariables();
    return 0;
}
