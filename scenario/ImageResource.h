#pragma once

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace tyr {

class VyrReader;

// Loads the image of a resource: category "image" with kind "file-iar" (entry "arc-index" of an
// IAR file, with its attributes) or "file-vgf" (item "arc-index" of an image set), from the
// resource's "path" resolved against the scenario's directory. Null for a null reader, an unknown
// index, another category or kind, no path, a negative "arc-index", or a file that does not load.
// Looking the entry up marks the resource read.
std::unique_ptr<ruvo::image::Image> loadImageResource(VyrReader* reader, int32_t index);

// The shared image of a resource. A process-wide cache keeps a weak reference per index, so every
// holder of the same resource shares one decoded image while any of them keeps it alive; once all
// have released it, the next request loads it again. Index -1, and a failed load, give null.
// Main thread only.
std::shared_ptr<ruvo::image::Image> getImageResource(VyrReader* reader, int32_t index);

// Forgets every cache entry (the images stay with their holders). For tests and scenario switches.
void clearImageResourceCache();

}
