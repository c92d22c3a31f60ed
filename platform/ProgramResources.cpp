/*
 * Keeps one process-wide, mutex-guarded list of resource table entries: registerProgramResources
 * appends whole tables and findProgramResource searches them newest first. Registrations from
 * static initialisers and lookups from any thread share this list.
 */
#include "platform/ProgramResources.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace ruvo::platform {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<ProgramResource> entries;
};

// Created on first use, which may be a static initialiser of a generated resource table.
Registry& registry()
{
    // A function-local static is built on first call, so a table registered before main still
    // finds a constructed registry.
    static Registry instance;
    return instance;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

}

void registerProgramResources(const ProgramResource* table, size_t count)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.entries.insert(r.entries.end(), table, table + count);
}

std::span<const uint8_t> findProgramResource(std::string_view type, std::string_view name)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Searching backwards makes the most recently registered match win.
    for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it)
        if (equalsIgnoringAsciiCase(it->type, type) && equalsIgnoringAsciiCase(it->name, name))
            return { it->data, it->size };
    return {};
}

}
