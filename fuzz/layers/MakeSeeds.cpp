// Writes the starting corpus of the layers fuzz targets with the engine's own writers: a camera
// layer record and the dynamic layer controller's record with tasks of every curve kind, running,
// waiting and chained; the layer manager's record with a layer of every kind, nested, filtered and
// transformed. Usage: fuzz_layers_seeds <corpus root>
#include "core/ByteArrayOutputStream.h"
#include "fuzz/layers/AnimationScene.h"
#include "fuzz/layers/LayerScene.h"
#include "fuzz/support/Seeds.h"
#include "layers/motion/Camera3DManager.h"
#include "layers/LayerAttributes.h"
#include "layers/motion/DynamicLayerController.h"
#include "scenario/VyrReader.h"

#include <string>
#include <vector>

namespace {

// Durations are given in milliseconds and stored multiplied by this: 1000 ms becomes 1000000000,
// the same unit as the target's step of 16666667 per frame.
constexpr int64_t Ms = 1000000;

// The target's first byte: bit 0 picks the camera layer record, else the controller's record.
std::vector<uint8_t> withSelector(uint8_t selector, const ruvo::io::ByteArrayOutputStream& out)
{
    // The selector comes first, then the record bytes exactly as the writer left them.
    std::vector<uint8_t> input { selector };
    input.insert(input.end(), out.data(), out.data() + out.length());
    return input;
}

// Only the layer, property, curve kind, key values and duration are set; every other parameter
// keeps its default unless the caller changes it afterwards.
tyr::DynamicLayerAnimation animation(int32_t layer, int property, int kind, std::vector<double> values, int64_t durationMs)
{
    tyr::DynamicLayerAnimation a;
    a.layerId = layer;
    a.params.property = property;
    a.params.kind = kind;
    a.params.keyValues = std::move(values);
    a.params.duration = durationMs * Ms;
    return a;
}

// A layer of the type with the values, registered under the id and attached to the parent.
std::shared_ptr<tyr::ManagedLayer> addLayer(tyr::LayerManager& layers, const char* type, int32_t id, int32_t parent,
    std::initializer_list<std::pair<int, double>> values)
{
    // createLayer gives null for a type name that is not registered. The layer is then not added,
    // which is why the callers check their casts.
    std::shared_ptr<tyr::ManagedLayer> layer = layers.createLayer(type);
    if (!layer)
        return nullptr;
    // All values are set first and applied once at the end.
    for (auto [attribute, value] : values)
        layer->getAnimationTarget()->set(attribute, value);
    layer->getAnimationTarget()->apply();
    layers.addLayer(id, layer);
    // The parent -3 is the scene's global area; a positive parent nests the layer under that
    // layer's component.
    layers.attachToLayer(layer->getComponent(), parent);
    return layer;
}

void saveLayerRecords(tyr::fuzz::Seeds& seeds)
{
    {
        tyr::fuzz::LayerScene scene;
        addLayer(scene.layers, "ColorLayer", 1, -3, {});
        addLayer(scene.layers, "ImageLayer", 2, -3, { { tyr::LayerAttr::X, 8 }, { tyr::LayerAttr::Angle, 30 } });
        // The filter and its value 100 = 2 go into the record, so filter loading is reached.
        auto composite = std::dynamic_pointer_cast<tyr::CompositeLayer>(
            addLayer(scene.layers, "CompositeLayer", 3, -3, { { tyr::LayerAttr::Opacity, 128 } }));
        if (composite) {
            composite->addFilter("BOX_BLUR_FILTER", 0, 0, 100);
            composite->setValue(100, 2);
            composite->applyValues();
        }
        // The text and adjustment layers go under the composite layer 3, which gives the record
        // nesting.
        auto text = std::dynamic_pointer_cast<tyr::TextLayer>(addLayer(scene.layers, "TextLayer", 4, 3, { { tyr::LayerAttr::Y, 4 } }));
        if (text) {
            text->setText(u"Hi");
            text->setTextArea(0, 0, 40, 20);
            text->setShadow(true);
        }
        addLayer(scene.layers, "AdjustmentLayer", 5, 3, {});
        addLayer(scene.layers, "Camera3DLayer", 6, -3, {});
        // The focus is saved as part of the record.
        scene.layers.setFocusLayer(4);
        ruvo::io::ByteArrayOutputStream out;
        scene.layers.save(out);
        seeds.save("layers_layer_records", "kinds", std::vector<uint8_t>(out.data(), out.data() + out.length()));
    }
}

}

int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);

    // One camera manager serves both the camera record and the camera layer 4 of the controller
    // scene.
    tyr::Camera3DManager cameras(64, 48);
    {
        tyr::Camera3DLayer camera(cameras);
        camera.setValue(tyr::CameraLayerAttr::FovY, 45);
        camera.setValue(tyr::CameraLayerAttr::EyeZ, -300);
        camera.setValue(tyr::CameraLayerAttr::TargetX, 12.5);
        ruvo::io::ByteArrayOutputStream out;
        camera.save(out);
        seeds.save("layers_animation_records", "camera", withSelector(1, out));
    }

    tyr::LayerManager layers;
    tyr::VyrReader reader;
    // The same layers as in the target, ids 0 to 3 and camera 4, so the layer ids in the saved
    // tasks resolve when the target loads them.
    tyr::fuzz::addAnimationLayers(layers, cameras);
    {
        tyr::DynamicLayerController controller(layers, reader);
        layers.addDeleteListener(&controller);
        using Params = ruvo::animation::AnimationTaskParams;
        // Task ids 1 to 4; task 4 animates the camera layer's own attribute.
        controller.addAnimation(1, animation(0, tyr::LayerAttr::X, Params::Linear, { 0, 100, 40 }, 1000));
        tyr::DynamicLayerAnimation spline = animation(1, tyr::LayerAttr::Y, Params::Spline, { 0, 50, 10 }, 800);
        // Two sets of four control numbers for the three key values of the spline.
        spline.params.controls = { { 0.25, 0.1, 0.75, 0.9 }, { 0.4, 0, 0.6, 1 } };
        controller.addAnimation(2, spline);
        tyr::DynamicLayerAnimation steps = animation(2, tyr::LayerAttr::X, Params::Discrete, { 1, 2, 3, 4 }, 400);
        steps.params.delay = 100 * Ms;
        steps.params.absolute = 0;
        steps.params.endMode = 1;
        controller.addAnimation(3, steps);
        controller.addAnimation(4, animation(4, tyr::CameraLayerAttr::EyeX, Params::Linear, { -10, 10 }, 500));
        // Task 3 is chained after task 1 and is not restarted below, so it is saved as waiting on
        // the chain.
        controller.chainAnimations(1, 3);
        controller.restartAnimation(1);
        controller.restartAnimation(2);
        controller.restartAnimation(4);
        ruvo::io::ByteArrayOutputStream out;
        controller.save(out);
        seeds.save("layers_animation_records", "tasks", withSelector(0, out));
        // The layers are reset while the controller, still a delete listener, exists, as the
        // target does.
        layers.reset();
    }
    // Uses its own LayerScene, apart from the layers above.
    saveLayerRecords(seeds);
    return seeds.status();
}
