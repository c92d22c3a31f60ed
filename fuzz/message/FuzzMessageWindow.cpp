// The message window's saved record "TxAL" (attributes, filters, backgrounds, the page with its
// styles, ruby, inline images and display state), read into a live window as a game context load
// does. Bad bytes must give false or ruvo::io::IOFormatException, never a crash, a hang or a huge
// allocation; a window that loads must lay out, show its page, paint and save again.

#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "fuzz/message/MessageWindowScene.h"
#include "image/ImageBRGB.h"
#include "raster3d/Canvas.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tyr::fuzz::MessageWindowScene scene;
    ruvo::io::MemoryInputStream in(data, data + size);
    try {
        if (scene.window->load(in)) {
            scene.window->showAll();
            scene.window->applyValues();
            std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(64, 48);
            ruvo::screen2d::Canvas canvas(target);
            scene.screen->paintTree(canvas);
            ruvo::io::ByteArrayOutputStream out;
            scene.window->save(out);
        }
    } catch (const ruvo::io::IOFormatException&) {
    }
    return 0;
}
