/*
 * Opens GAR archives once per absolute path, then hands out entry locations and bounded entry
 * streams. openArchive reads the whole collection tree, closes the archive's file and caches the
 * archive. getEntryLocation resolves an in-archive path against that cached tree. openEntryStream
 * opens the location's file anew, seeks to the entry and limits reading to its size, so streams
 * never share the archive's own descriptor.
 */
#include "scene3d/GarArchive.h"

#include "core/FileInputStream.h"
#include "core/IOException.h"
#include "core/LimitedSizeInputStream.h"
#include "core/PathUtil.h"
#include "scene3d/GarFile.h"

#include <map>

namespace gar {

namespace {

std::map<std::u16string, std::shared_ptr<GarFile>>& archiveCache()
{
    // This is a function-local static built on first use. Nothing removes entries, so each cached
    // archive lives until the process ends.
    static std::map<std::u16string, std::shared_ptr<GarFile>> cache;
    return cache;
}

}

std::shared_ptr<GarFile> openArchive(const std::u16string& archivePath)
{
    if (archivePath.empty())
        return nullptr;
    std::u16string fullPath = ruvo::util::getFullPathName(archivePath);
    if (fullPath.empty())
        return nullptr;
    auto& cache = archiveCache();
    if (auto it = cache.find(fullPath); it != cache.end())
        return it->second;
    auto archive = std::make_shared<GarFile>();
    // Both calls return an empty string on success and error text otherwise. loadAllCollections
    // runs before closing because sub-collections can only be read while the file is open.
    if (!archive->open(fullPath).empty() || !archive->loadAllCollections().empty())
        return nullptr;
    // After loadAllCollections the whole tree is in memory, so the descriptor is released and
    // later lookups need no open file.
    archive->closeFile();
    cache.emplace(fullPath, archive);
    return archive;
}

ResourceLocation getEntryLocation(const std::u16string& archivePath, const std::string& entryPath)
{
    std::shared_ptr<GarFile> archive = openArchive(archivePath);
    if (!archive)
        return {};
    ResourceLocation location;
    if (!archive->getResourceLocation(entryPath, &location).empty())
        return {};
    return location;
}

std::shared_ptr<ruvo::io::InputStream> openEntryStream(const std::u16string& archivePath,
    const std::string& entryPath)
{
    ResourceLocation location = getEntryLocation(archivePath, entryPath);
    if (location.empty())
        return nullptr;
    auto file = std::make_shared<ruvo::io::FileInputStream>(location.path);
    if (!file->isOpen())
        return nullptr;
    try {
        file->seek(location.offset);
    } catch (const ruvo::io::IOException&) {
        return nullptr;
    }
    return std::make_shared<ruvo::io::LimitedSizeInputStream>(file, uint64_t(location.size));
}

}
