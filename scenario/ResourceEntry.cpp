/*
 * Reads the named properties of a resource record. Each getter finds the first property with the
 * name, checks its kind, and then either converts the value or reports that it is absent through a
 * false, -1 or default result. getFullPath builds on getPathProperty, and each -Or variant builds
 * on its bool getter, so a property of the wrong kind behaves exactly like a missing one.
 */
#include "scenario/ResourceEntry.h"

#include "core/TextEncoding.h"
#include "scenario/VyrReader.h"

namespace tyr {

const ResourceProperty* ResourceEntry::findProperty(const std::string& propertyName) const
{
    // The scan follows stored order, so with duplicate names the earliest wins; an empty property
    // list gives null.
    for (const ResourceProperty& property : properties) {
        if (property.name == propertyName)
            return &property;
    }
    return nullptr;
}

bool ResourceEntry::getPathProperty(const VyrReader& reader, std::u16string& path) const
{
    const ResourceProperty* property = findProperty("path");
    if (!property || property->kind != ResourceProperty::Kind::PoolString)
        return false;
    // The pool bytes are decoded with the reader's file code page, not the VM string code page.
    path = ruvo::util::decodeString(property->string, reader.fileCodePage());
    return true;
}

bool ResourceEntry::getFullPath(const VyrReader& reader, std::u16string& path) const
{
    std::u16string relative;
    if (!getPathProperty(reader, relative))
        return false;
    path = reader.resolvePath(relative);
    return true;
}

std::u16string ResourceEntry::getFullPathOr(const VyrReader& reader, const std::u16string& defaultPath) const
{
    std::u16string path;
    // getFullPath writes path only when it succeeds, so a failure returns the default untouched.
    return getFullPath(reader, path) ? path : defaultPath;
}

bool ResourceEntry::getArcPathProperty(std::string& arcPath) const
{
    const ResourceProperty* property = findProperty("arc-path");
    if (!property || property->kind != ResourceProperty::Kind::PoolString)
        return false;
    arcPath = property->string;
    return true;
}

std::string ResourceEntry::getArcPathOr(const std::string& defaultArcPath) const
{
    std::string arcPath;
    return getArcPathProperty(arcPath) ? arcPath : defaultArcPath;
}

int32_t ResourceEntry::getArcIndex() const
{
    const ResourceProperty* property = findProperty("arc-index");
    // An arc-index stored as a pool string also gives -1, so callers cannot tell it from an absent
    // one.
    if (!property || property->kind != ResourceProperty::Kind::Integer)
        return -1;
    return property->integer;
}

}
