#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tyr {

// A string of the scenario's resource string pool: the bytes, with no terminator.
using VyrPoolString = std::string;

struct ResourceProperty {
    enum class Kind : uint8_t { Integer = 0, PoolString = 1 };

    VyrPoolString name;
    Kind kind { Kind::Integer };
    int32_t integer { 0 };
    VyrPoolString string;
};

// One record of the scenario's resource table.
struct ResourceEntry {
    VyrPoolString name;
    VyrPoolString category; // "image", "audio", "mesh3d", ...
    VyrPoolString fileKind; // "file-iar", "file-wav", ...
    std::vector<ResourceProperty> properties;
};

// Receives the read marks of resources that the running scenario has used.
class ResourceReadMarker {
public:
    virtual ~ResourceReadMarker() = default;
    // Marks the resource as read when the index is below the marker's bit count.
    virtual void markResourceRead(int32_t index) = 0;
};

}
