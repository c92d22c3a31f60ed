// The layer manager's saved record "LayM" with the records of every layer kind inside it (image,
// composite with its filters, colour, adjustment, text and camera layers). Bad bytes must give false
// or ruvo::io::IOFormatException, never a crash, a hang or a huge allocation; a population that
// loads must paint and save again.

#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "fuzz/layers/LayerScene.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "raster3d/Canvas.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tyr::fuzz::LayerScene scene;
    ruvo::io::MemoryInputStream in(data, data + size);
    try {
        if (scene.layers.load(in)) {
            std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(64, 48);
            ruvo::screen2d::Canvas canvas(target);
            scene.root->paintTree(canvas);
            ruvo::io::ByteArrayOutputStream out;
            scene.layers.save(out);
        }
    } catch (const ruvo::io::IOFormatException&) {
    }
    return 0;
}
