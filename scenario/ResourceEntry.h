#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tyr {

class VyrReader;

// A string of the scenario's resource string pool: the bytes, with no terminator. Category and
// kind tests compare the whole string (length and bytes): entry.category == "image".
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
    VyrPoolString fileKind; // "file-iar", "file-vgf", "file-wav", ...
    std::vector<ResourceProperty> properties;

    const std::string& getName() const { return name; }
    // The first property with exactly that name, or null.
    const ResourceProperty* findProperty(const std::string& propertyName) const;

    // The "path" (a pool string in the file-string code page) as UTF-16; false when there is none or
    // it is an integer. The path is relative to the scenario's directory and uses "\" separators.
    bool getPathProperty(const VyrReader& reader, std::u16string& path) const;
    // The "path" resolved against the scenario's directory; false when there is no "path".
    bool getFullPath(const VyrReader& reader, std::u16string& path) const;
    std::u16string getFullPathOr(const VyrReader& reader, const std::u16string& defaultPath) const;
    // The raw bytes of the "arc-path" pool string; false when there is none or it is an integer.
    bool getArcPathProperty(std::string& arcPath) const;
    std::string getArcPathOr(const std::string& defaultArcPath) const;
    // The integer "arc-index", or -1 when it is absent or not an integer.
    int32_t getArcIndex() const;
};

// Receives the read marks of resources that the running scenario has used.
class ResourceReadMarker {
public:
    virtual ~ResourceReadMarker() = default;
    // Marks the resource as read when the index is below the marker's bit count.
    virtual void markResourceRead(int32_t index) = 0;
};

}
