/*
 * Loads image resources listed by a VyrReader and shares them through a process-wide cache of weak
 * pointers. The cache is keyed by resource index alone. An image stays shared while any caller
 * holds it and is loaded again once all holders let go.
 */
#include "scenario/ImageResource.h"

#include "image/IarReader.h"
#include "image/Image.h"
#include "image/ImageSet.h"
#include "scenario/VyrReader.h"

#include <map>

namespace tyr {

namespace {

std::map<int32_t, std::weak_ptr<ruvo::image::Image>>& imageCache()
{
    static std::map<int32_t, std::weak_ptr<ruvo::image::Image>> cache;
    return cache;
}

}

std::unique_ptr<ruvo::image::Image> loadImageResource(VyrReader* reader, int32_t index)
{
    // Returns null for no reader, a non-image entry, a file kind other than the two handled, an
    // empty path or a negative archive index.
    if (!reader)
        return nullptr;
    const ResourceEntry* entry = reader->getResource(index);
    if (!entry || entry->category != "image")
        return nullptr;
    const bool isSet = entry->fileKind == "file-vgf";
    if (!isSet && entry->fileKind != "file-iar")
        return nullptr;
    std::u16string path = entry->getFullPathOr(*reader, std::u16string());
    int32_t arcIndex = entry->getArcIndex();
    if (path.empty() || arcIndex < 0)
        return nullptr;
    if (isSet)
        return ruvo::image::loadVgf(path, static_cast<uint32_t>(arcIndex));
    return ruvo::image::loadIar(path, arcIndex, true);
}

std::shared_ptr<ruvo::image::Image> getImageResource(VyrReader* reader, int32_t index)
{
    // Only -1 is treated as no image; other indexes go to the lookup.
    if (index == -1)
        return nullptr;
    auto& cache = imageCache();
    auto found = cache.find(index);
    if (found != cache.end()) {
        if (std::shared_ptr<ruvo::image::Image> live = found->second.lock())
            return live;
    }
    std::shared_ptr<ruvo::image::Image> image(loadImageResource(reader, index));
    // A failed load stores an empty weak pointer, whose lock yields null, so the next call tries
    // to load again.
    cache[index] = image;
    return image;
}

void clearImageResourceCache()
{
    imageCache().clear();
}

}
