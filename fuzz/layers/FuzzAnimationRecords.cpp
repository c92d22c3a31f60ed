// The saved records of layer animation: the dynamic layer controller's "DLC3" and the camera layer's
// "Camr". Bad bytes must give false, null or ruvo::io::IOFormatException, never a crash; tasks that
// load must step, stop and save again.

#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "fuzz/layers/AnimationScene.h"
#include "layers/motion/Camera3DManager.h"
#include "layers/motion/DynamicLayerController.h"
#include "scenario/VyrReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ruvo::io::MemoryInputStream in(data + 1, data + size);
    tyr::Camera3DManager cameras(64, 48);
    tyr::LayerManager layers;
    try {
        if (data[0] & 1) {
            tyr::Camera3DLayerType type(cameras);
            if (auto layer = type.createFromStream(in)) {
                ruvo::io::ByteArrayOutputStream out;
                layer->save(out);
            }
        } else {
            tyr::VyrReader reader;
            tyr::fuzz::addAnimationLayers(layers, cameras);
            tyr::DynamicLayerController controller(layers, reader);
            layers.addDeleteListener(&controller);
            if (controller.load(in)) {
                auto& manager = controller.animationManager();
                int64_t t = 0;
                for (int frame = 0; frame < 4; ++frame) {
                    t += 16666667;
                    manager.stepTasks(t, true);
                }
                for (const auto& entry : manager.getTasks())
                    controller.stopAnimation(entry.first, true, true);
                ruvo::io::ByteArrayOutputStream out;
                controller.save(out);
                layers.eraseLayer(0);
            }
            layers.reset();
        }
    } catch (const ruvo::io::IOFormatException&) {
    }
    return 0;
}
