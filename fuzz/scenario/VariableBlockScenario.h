/*
 * Builds one scenario reader per process, shared by the variable-block fuzz target and its seed
 * writer. The scenario has a code section with a text block, four record types and a variable
 * declaration. cutCycles walks every object reachable from a VariableManager's game variables,
 * system variables and frames through an ObjectWriter, then clears each reference slot so
 * reference counting can release the graph. saveGame serialises only the game variables into a
 * byte vector.
 */
#pragma once

// The scenario of the variable-block fuzz target and what it does with a loaded block, shared with
// the program that writes its seeds.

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

namespace tyr::fuzz::variableblock {

using tyr::test::TypeNode;

inline tyr::VyrReader& scenario()
{
    // The reader lives for the whole process; the static bool's initializer below fills it on the
    // first call only.
    static tyr::VyrReader reader;
    // The result of readStream is stored and then ignored, so the reader is returned as it is even
    // when reading fails.
    static bool loaded = [] {
        tyr::test::ScenarioBuilder builder;
        auto start = builder.code().newLabel();
        builder.code().bind(start).text(u"some text to point into").end();
        builder.section("main", start);
        // Game's list holds references to Node, and Node has a field of its own, so loaded game
        // variables can form linked graphs and cycles.
        uint32_t node = builder.type("Node", TypeNode::record({ { "next", TypeNode::primitive(6) }, { "value", TypeNode::primitive(2) } }));
        uint32_t game = builder.type("Game", TypeNode::record({
            { "n", TypeNode::primitive(2) }, { "s", TypeNode::primitive(6) }, { "r", TypeNode::primitive(7) },
            { "c", TypeNode::primitive(8) }, { "list", TypeNode::array(4, TypeNode::ref(node)) }, { "d", TypeNode::primitive(5) } }));
        uint32_t system = builder.type("System", TypeNode::record({ { "seen", TypeNode::array(8, TypeNode::primitive(0)) } }));
        // Frame is registered but its id is not kept or passed on.
        builder.type("Frame", TypeNode::record({ { "i", TypeNode::primitive(2) } }));
        // The Game and System type ids are passed in that order.
        builder.variables(static_cast<int32_t>(game), static_cast<int32_t>(system));
        auto bytes = builder.bytes();
        // The stream reads straight from bytes, which stays alive until readStream returns.
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        return reader.readStream(in);
    }();
    (void)loaded;
    return reader;
}

// Recursively resets every reference slot inside a value laid out as type at data. Types without
// references are skipped whole. ObjectRef primitives become null and other reference primitives a
// default Reference; composites recurse at each member's offset.
inline void clearReferences(const ketvm::Type& type, uint8_t* data)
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
    // Assumes that every non-primitive type containing a reference is a CompositionType.
    auto& composition = static_cast<const ketvm::CompositionType&>(type);
    for (uint32_t i = 0; i < composition.memberCount(); ++i)
        clearReferences(*composition.memberType(i), data + composition.memberOffset(i));
}

// Loaded graphs may hold cycles, which counting never frees: cut every reference first.
inline void cutCycles(tyr::VariableManager& manager)
{
    // The sink only gives the writer a stream; what it writes is discarded.
    ruvo::io::ByteArrayOutputStream sink;
    tyr::ObjectWriterTYR5Stream binding(sink, scenario());
    ketvm::ObjectWriter writer(binding, manager.typeManager());
    writer.addObject(manager.gameVariables());
    writer.addObject(manager.systemVariables());
    for (const auto& frame : manager.frames())
        writer.addObject(frame.object.get());
    // Gathers every object reachable from the roots added above.
    writer.collectObjects();
    // Owning refs keep each collected object alive while slots are cleared, since clearing one
    // slot could otherwise release an object still to be visited.
    std::vector<ketvm::ObjectRef> all;
    for (ketvm::Object* object : writer.objects())
        all.emplace_back(object);
    for (const ketvm::ObjectRef& object : all)
        clearReferences(*object->type(), object->data());
}

// Copies the stream's bytes, so the result outlives out.
inline std::vector<uint8_t> saveGame(tyr::VariableManager& manager)
{
    ruvo::io::ByteArrayOutputStream out;
    manager.saveGameVariables(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

}
