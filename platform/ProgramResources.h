#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ruvo::platform {

// Bytes built into the program and found by (type, name), such as ("GMO",
// "ID_GMO_TYR5_WITH_ALBUM"). The build embeds them with tyr_embed_resources (see
// cmake/TyrResources.cmake); the memory is read-only and lives as long as the program.
struct ProgramResource {
    const char* type;
    const char* name;
    const uint8_t* data;
    size_t size;
};

// Adds a table of resources whose memory lives for the rest of the program. A later entry with
// the same type and name hides an earlier one.
void registerProgramResources(const ProgramResource* table, size_t count);

// The bytes of the resource; an empty span with a null data pointer when there is none. Types
// and names are compared ignoring ASCII case.
std::span<const uint8_t> findProgramResource(std::string_view type, std::string_view name);

// Registers a table when constructed; generated resource files define one of these.
struct ProgramResourceRegistration {
    ProgramResourceRegistration(const ProgramResource* table, size_t count) { registerProgramResources(table, count); }
};

}
