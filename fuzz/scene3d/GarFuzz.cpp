// Reads arbitrary bytes as a GAR archive: the header, the block table, every collection and the path
// lookups must never crash, hang, recurse without end or over-allocate.
#include "scene3d/GarFile.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The scratch archive of this process, removed when the process ends.
const std::string& archivePath()
{
    struct ScratchFile {
        std::string path = "/tmp/tyr5-fuzz-gar-" + std::to_string(getpid()) + ".gar";
        ~ScratchFile() { std::remove(path.c_str()); }
    };
    static const ScratchFile scratch;
    return scratch.path;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = archivePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    gar::GarFile file;
    if (!file.open(std::u16string(path.begin(), path.end())).empty())
        return 0;
    const char* const paths[] = { "/models/cube.r3m", "/a", "/models", "\\x\\y\\z", "/ext" };
    for (const char* p : paths)
        file.getResourceLocation(p, nullptr); // lazily reads sub-collections on the way
    file.loadAllCollections();
    gar::ResourceLocation location;
    for (const char* p : paths)
        file.getResourceLocation(p, &location);
    return 0;
}
