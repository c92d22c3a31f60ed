#pragma once

#include <memory>
#include <string>

namespace ruvo::io {
class InputStream;
}

namespace gar {

class GarFile;
struct ResourceLocation;

// The engine's way into GAR archives. No archive error leaves these functions: every failure gives none or
// the empty location, without a report.

// The archive at this path, opened, fully read and closed again, from a process-wide cache keyed by the
// absolute path. A failed open is not cached, so a later call tries again. Main thread only.
std::shared_ptr<GarFile> openArchive(const std::u16string& archivePath);
// Where the entry at the in-archive path ("/models/cube.r3m") lies.
ResourceLocation getEntryLocation(const std::u16string& archivePath, const std::string& entryPath);
// A stream over exactly the entry's bytes, reading a file of its own; none when anything fails.
std::shared_ptr<ruvo::io::InputStream> openEntryStream(const std::u16string& archivePath,
    const std::string& entryPath);

}
