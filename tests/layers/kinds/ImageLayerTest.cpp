/*
 * Drives ImageLayer and its commands through LayerCommandFixture. Each test queues commands with
 * the CommandAssembler, then run() loads the scenario and lets the decoder execute them. After
 * that the test checks the layers, their filter sequences and the bound Game variables. The tests
 * cover creating and modifying layers, image ids, point mapping, and adding, removing and setting
 * filters by command and by native call. They also cover saving and reloading a layer record, and
 * painting a filtered layer. Commands must be queued before load(), which ends the code block.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageFilters.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/ImageLayerCmdExecutor.h"
#include "layers/kinds/LayerFilters.h"
#include "raster3d/Canvas.h"
#include "scenario/ExecutionContext.h"
#include "scenario/ImageResource.h"
#include "scenario/ArrayType.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"
#include "scenario/VMException.h"
#include "tests/layers/kinds/LayerCommandFixture.h"
#include "ui/Component.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using Rect = ruvo::imagecompo::Rect;

namespace {

// Attribute operands are tagged 16 above the attribute id, so Attr(1) is tag 17 and the id-0 tag 0
// stays free for the layer id.
constexpr uint8_t Attr(int id)
{
    return static_cast<uint8_t>(16 + id);
}

// Each native is named by 32 hex digits, the form callNative accepts and turns into a function id.
constexpr char AddFilterNative[] = "77dfcd5dbe15444fb733b47b3e610632";
constexpr char RemoveFilterNative[] = "7088ee855b7d324eab3188320913337b";
constexpr char ClearFiltersNative[] = "6450570d49c46e4a88d823879bf8d137";

// Copies what the stream has written so far into a vector, so a record can be compared and damaged
// byte by byte.
std::vector<uint8_t> layerBytesOf(const ruvo::io::ByteArrayOutputStream& out)
{
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// Packs three bytes of the pixel: byte 2 goes to the top, byte 0 to the bottom, and any fourth
// byte is ignored. The drawing test reads red with >> 16 and blue with & 0xFF.
uint32_t rgbAt(const ruvo::image::Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.pixelAddress(x, y);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}

class ImageLayerCommands : public LayerCommandFixture {
protected:
    // Null when the layer under this id is not an ImageLayer.
    ImageLayer* image(int32_t id) { return dynamic_cast<ImageLayer*>(layers.findLayer(id).get()); }
    // Fails the test without stopping it when the layer has no filter sequence.
    imagefilter::FilterSequence& filters(int32_t id)
    {
        imagefilter::FilterSequence* sequence = imagefilter::filterSequenceOf(*image(id));
        EXPECT_NE(sequence, nullptr);
        return *sequence;
    }
    // Keys come out in the sequence's entry order, not sorted by key, as the { 5, 4 } expectation
    // below shows.
    std::vector<int32_t> keys(int32_t id)
    {
        std::vector<int32_t> out;
        for (const auto& e : filters(id).entries())
            out.push_back(e.key);
        return out;
    }
};

TEST_F(ImageLayerCommands, CreateAppliesDefaultsAndReplacesOnlyLocalLayers)
{
    // X 10.7 and Y -0.5 are expected to come out floored, as 10 and -1.
    c.command(0x180, { Op::intValue(0, 7), Op::doubleValue(Attr(LayerAttr::Image), 0), Op::doubleValue(Attr(1), 10.7),
                         Op::doubleValue(Attr(2), -0.5) });
    // Operand tag 1 names a parent layer, so layer 8 is created as a child of layer 7.
    c.command(0x180, { Op::intValue(0, 8), Op::intValue(1, 7) });
    c.command(0x180, { Op::intValue(0, -3) }); // a global id: the new layer is dropped
    // Ids -3 and -1 hold the fixture's global layers, which a create command leaves in place.
    c.command(0x180, { Op::intValue(0, -1) });
    c.command(0x180, { Op::intValue(1, 7) }); // no id: nothing
    run();
    ImageLayer* seven = image(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->getImageId(), LayerTestScenario::Pic);
    EXPECT_EQ(seven->getSourceImage(), getImageResource(&scenario->reader, LayerTestScenario::Pic));
    EXPECT_EQ(seven->getX(), 10);
    EXPECT_EQ(seven->getY(), -1);
    // The test expects a new layer's z-order to default to its negated id.
    EXPECT_EQ(seven->getZOrder(), -7);
    EXPECT_EQ(seven->getValue(LayerAttr::Opacity), 1.0);
    // With no parent operand, the layer is attached to the component behind global layer -3.
    EXPECT_EQ(seven->getParent(), graphArea.get());
    ImageLayer* eight = image(8);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->getParent(), seven);
    EXPECT_EQ(eight->getImageId(), -1);
    // The global layers are not counted, only 7 and 8.
    EXPECT_EQ(layers.countLocalLayers(), 2u);
    EXPECT_STREQ(layers.findLayer(-3)->getTypeName(), "ManagedGlobalLayer");
    EXPECT_STREQ(layers.findLayer(-1)->getTypeName(), "ManagedGlobalLayer");
}

TEST_F(ImageLayerCommands, CreateOverAnExistingIdReplacesIt)
{
    // The create command is queued first, but load() is called without execute(), so a layer can
    // be placed at id 4 before the command runs.
    c.command(0x180, { Op::intValue(0, 4) });
    load();
    std::shared_ptr<ManagedLayer> first = layers.createLayer("ImageLayer");
    ASSERT_TRUE(layers.addLayer(4, first));
    first->getAnimationTarget()->set(LayerAttr::X, 3);
    first->getAnimationTarget()->apply();
    execute();
    std::shared_ptr<ManagedLayer> second = layers.findLayer(4);
    // The command builds a new layer instead of reusing the one it finds, so the X of 3 set on the
    // first layer is gone.
    EXPECT_NE(first, second);
    EXPECT_EQ(image(4)->getX(), 0);
    EXPECT_EQ(layers.countLocalLayers(), 1u);
}

TEST_F(ImageLayerCommands, ModifyReattachesOnlyWithAParent)
{
    for (int id : { 1, 2, 3, 4 })
        c.command(0x180, { Op::intValue(0, id) });
    // The test expects opacity 0.5 to come back as 128.
    c.command(0x181, { Op::intValue(0, 2), Op::doubleValue(Attr(1), 5), Op::doubleValue(Attr(LayerAttr::Opacity), 0.5) });
    c.command(0x181, { Op::intValue(0, 99), Op::doubleValue(Attr(1), 5) }); // absent: nothing
    c.command(0x181, { Op::intValue(0, 3), Op::intValue(1, 1) });
    c.command(0x181, { Op::intValue(0, 4), Op::intValue(1, 50) }); // no such parent: detached
    run();
    EXPECT_EQ(image(2)->getX(), 5);
    EXPECT_EQ(image(2)->getOpacity(), 128);
    // A modify without a parent operand keeps the parent that the create command gave.
    EXPECT_EQ(image(2)->getParent(), graphArea.get());
    EXPECT_EQ(image(3)->getParent(), image(1));
    EXPECT_EQ(image(4)->getParent(), nullptr);
}

TEST_F(ImageLayerCommands, ImageIdsAndTheSourceImage)
{
    run();
    // This layer is made by the manager but never added under an id; only its own value handling
    // is exercised.
    auto layer = std::dynamic_pointer_cast<ImageLayer>(layers.createLayer("ImageLayer"));
    ASSERT_NE(layer, nullptr);
    layer->setValue(LayerAttr::Image, 0.9); // floored
    // getValue returns the set value until applyValues commits it.
    EXPECT_EQ(layer->getValue(LayerAttr::Image), 0.9); // pending
    layer->applyValues();
    EXPECT_EQ(layer->getImageId(), 0);
    auto shown = layer->getSourceImage();
    ASSERT_NE(shown, nullptr);
    layer->setValue(LayerAttr::Image, 0);
    layer->applyValues();
    // Setting the same id again gives back the same source image object.
    EXPECT_EQ(layer->getSourceImage(), shown);
    layer->setValue(LayerAttr::Image, 42); // no such resource: no image, the id kept
    layer->applyValues();
    EXPECT_EQ(layer->getImageId(), 42);
    EXPECT_EQ(layer->getSourceImage(), nullptr);
    layer->setValue(LayerAttr::Image, -1);
    layer->applyValues();
    // After -1, getValue reports -1 and the layer has no image.
    EXPECT_EQ(layer->getValue(LayerAttr::Image), -1);
    EXPECT_EQ(layer->getImage(), nullptr);
}

TEST_F(ImageLayerCommands, MapPointThroughTheLayerMatrices)
{
    // Layer 3 is scaled by 2 on both axes, so the mapped point should double.
    c.command(0x180, { Op::intValue(0, 3), Op::doubleValue(Attr(LayerAttr::Image), 0), Op::doubleValue(Attr(LayerAttr::SX), 2),
                         Op::doubleValue(Attr(LayerAttr::SY), 2) });
    // Tags 2 and 3 carry the point (3, 4). Tags 1, 5, 6 and 10 write into R0 to R3 through var().
    c.command(0x183, { Op::intValue(0, 3), var(1, R0), Op::doubleValue(2, 3), Op::doubleValue(3, 4), var(5, R1), var(6, R2),
                         var(10, R3) });
    run();
    EXPECT_DOUBLE_EQ(realAt(R0), 2.0);
    // The point (3, 4) comes back doubled, as (6, 8), in R1 and R2.
    EXPECT_DOUBLE_EQ(realAt(R1), 6.0);
    EXPECT_DOUBLE_EQ(realAt(R2), 8.0);
    EXPECT_DOUBLE_EQ(realAt(R3), 0.0);
}

TEST_F(ImageLayerCommands, MapPointWithoutALayer)
{
    // With no layer 99, R0 is expected to read 1.0 and R1 and R2 stay at 0.
    c.command(0x183, { Op::intValue(0, 99), var(1, R0), Op::doubleValue(2, 3), var(5, R1), var(9, R2) });
    run();
    EXPECT_DOUBLE_EQ(realAt(R0), 1.0);
    EXPECT_DOUBLE_EQ(realAt(R1), 0.0);
    EXPECT_DOUBLE_EQ(realAt(R2), 0.0);
}

TEST_F(ImageLayerCommands, AddFilterKeysAndDefaults)
{
    c.command(0x180, { Op::intValue(0, 1) });
    // Operand 1 is the key, operand 2 the order and operand 3 the filter type name. The order
    // defaults to the key, as blur->order == 5 shows.
    c.command(0x184, { Op::intValue(0, 1), Op::intValue(1, 5), str(3, "BOX_BLUR_FILTER") });
    c.command(0x184, { Op::intValue(0, 1), Op::intValue(1, 0), Op::intValue(2, 9), str(3, "HOR_WAVE_FILTER") });
    // Without a key the filter gets one past the highest key so far, 6. Tags 5 and 6 then set
    // parameter and value pairs, so parameter 3 becomes 128 and parameter 0 becomes 255.
    c.command(0x184, { Op::intValue(0, 1), str(3, "COLOR_OVERLAY_FILTER"), Op::intValue(5, 3), Op::intValue(6, 128),
                         Op::intValue(5, 0), Op::intValue(6, 255), Op::intValue(5, 1) }); // key 6; one index left over
    c.command(0x184, { Op::intValue(0, 1), Op::intValue(1, 0), str(3, "MASK_FILTER") }); // replaces key 0
    c.command(0x184, { Op::intValue(0, 1), Op::intValue(1, 11), str(3, "BLUR") }); // unknown type: nothing
    c.command(0x184, { Op::intValue(0, 1), Op::intValue(1, 5), str(3, "BLUR") }); // unknown: key 5 stays
    c.command(0x184, { Op::intValue(0, 1), Op::intValue(1, 12) }); // no type name: nothing
    run();
    // The mask took key 0 from the wave, so three entries remain.
    EXPECT_EQ(keys(1), (std::vector<int32_t> { 0, 5, 6 }));
    const imagefilter::FilterEntry* mask = filters(1).findEntry(0);
    EXPECT_STREQ(mask->filter->getTypeName(), "MASK_FILTER");
    EXPECT_EQ(mask->order, 0);
    // Parameter numbers are handed out in creation order and a replaced filter's range is not
    // reused. So the mask starts at 110, not at the wave's old start.
    EXPECT_EQ(mask->firstParameter, 110); // after the blur, the wave it replaces and the overlay
    const imagefilter::FilterEntry* blur = filters(1).findEntry(5);
    EXPECT_STREQ(blur->filter->getTypeName(), "BOX_BLUR_FILTER");
    EXPECT_EQ(blur->order, 5);
    // The first filter on a layer starts its parameters at 100.
    EXPECT_EQ(blur->firstParameter, 100);
    const imagefilter::FilterEntry* overlay = filters(1).findEntry(6);
    EXPECT_EQ(overlay->firstParameter, 106);
    EXPECT_EQ(overlay->filter->getParameter(3), 128);
    EXPECT_EQ(overlay->filter->getParameter(0), 255);
    EXPECT_EQ(overlay->filter->getParameter(1), 0);
    // Filter parameters are layer attributes above 71.
    EXPECT_EQ(image(1)->getValue(106 + 3), 128);
    // Attribute 109 is parameter 3 of the overlay that starts at 106, and it carries that
    // parameter's descriptor name.
    EXPECT_STREQ(image(1)->getAttributeDescriptor(106 + 3)->name, "COLOVL_OPACITY");
}

TEST_F(ImageLayerCommands, RemoveAndSetFilterParameters)
{
    c.command(0x180, { Op::intValue(0, 1) });
    c.command(0x180, { Op::intValue(0, 2) });
    // Both layers get the same four blur filters, so the removals below can be checked per layer.
    for (int key : { 0, 1, 2, 3 }) {
        c.command(0x184, { Op::intValue(0, 1), Op::intValue(1, key), str(3, "BOX_BLUR_FILTER") });
        c.command(0x184, { Op::intValue(0, 2), Op::intValue(1, key), str(3, "BOX_BLUR_FILTER") });
    }
    // A true boolean at tag 2 is expected to clear layer 2 entirely, whatever key is given.
    c.command(0x185, { Op::intValue(0, 2), Op::intValue(1, 1), Op::boolValue(2, true) });
    // Tag 1 may repeat: keys 2 and 0 are removed and the absent key 77 is passed over.
    c.command(0x185, { Op::intValue(0, 1), Op::intValue(1, 2), Op::intValue(1, 77), Op::intValue(1, 0) });
    // Tags 3 and 4 pair a parameter index with its value; the trailing index 1 has no value, so
    // parameter 1 stays 0.
    c.command(0x186, { Op::intValue(0, 1), Op::intValue(1, 3), Op::intValue(3, 0), Op::intValue(4, 4), Op::intValue(3, 2),
                         Op::intValue(4, 50), Op::intValue(3, 1) });
    c.command(0x186, { Op::intValue(0, 1), Op::intValue(3, 0), Op::intValue(4, 9) }); // no key: nothing
    run();
    EXPECT_EQ(keys(1), (std::vector<int32_t> { 1, 3 }));
    const auto& blur = *filters(1).findEntry(3)->filter;
    EXPECT_EQ(blur.getParameter(0), 4);
    EXPECT_EQ(blur.getParameter(1), 0);
    EXPECT_EQ(blur.getParameter(2), 50);
    EXPECT_TRUE(keys(2).empty());
}

TEST_F(ImageLayerCommands, KindCommandsAddOnceAndSetParametersByKey)
{
    c.command(0x180, { Op::intValue(0, 1) });
    // Operand tags from 4 upward map to parameters from 0 upward, so tag 9 sets mask parameter 5
    // to 3.
    c.command(0x18b, { Op::intValue(0, 1), Op::intValue(1, 4), Op::intValue(4, LayerTestScenario::Mask), Op::intValue(5, 200),
                         Op::intValue(9, 3) });
    // The blur command on the mask's key sets the mask's parameters 0 to 2.
    c.command(0x18a, { Op::intValue(0, 1), Op::intValue(1, 4), Op::intValue(4, -1), Op::intValue(5, 17), Op::intValue(6, 9) });
    // With no key the overlay gets key 5, one past the mask's 4. Tag 2 sets its order to -5 and
    // tag 7 sets parameter 3.
    c.command(0x18c, { Op::intValue(0, 1), Op::intValue(2, -5), Op::intValue(7, 100), Op::intValue(20, 1) });
    run();
    // The overlay's order of -5 puts it ahead of the mask.
    EXPECT_EQ(keys(1), (std::vector<int32_t> { 5, 4 }));
    const auto& mask = *filters(1).findEntry(4)->filter;
    EXPECT_STREQ(mask.getTypeName(), "MASK_FILTER");
    EXPECT_EQ(mask.getParameter(0), -1);
    EXPECT_EQ(mask.getParameter(1), 17);
    EXPECT_EQ(mask.getParameter(2), 9);
    EXPECT_EQ(mask.getParameter(5), 3);
    const auto& overlay = *filters(1).findEntry(5);
    EXPECT_STREQ(overlay.filter->getTypeName(), "COLOR_OVERLAY_FILTER");
    EXPECT_EQ(overlay.order, -5);
    EXPECT_EQ(overlay.filter->getParameter(3), 100);
}

TEST_F(ImageLayerCommands, FilterNatives)
{
    // run() with no commands still builds the decoder and registers the filter natives used below.
    run();
    auto layer = std::dynamic_pointer_cast<ImageLayer>(layers.createLayer("ImageLayer"));
    ASSERT_TRUE(layers.addLayer(3, layer));
    ketvm::ExecutionContext context(nullptr, nullptr);
    // Builds an Int8 array holding the text's bytes, with no terminator, and hands the object to
    // the context.
    auto pushString = [&](const std::string& text) {
        auto type = ketvm::makeArrayType(ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int8), static_cast<uint32_t>(text.size()));
        ketvm::Object* object = ketvm::Object::create(type);
        std::memcpy(object->data(), text.data(), text.size());
        context.pushAdoptedObject(object);
    };
    // Pushes, in order, the layer id, key, type name, first parameter, order and a final 0 cell.
    auto addFilter = [&](int32_t key, const std::string& name, int32_t first, int32_t order) {
        context.clear();
        context.pushInt32(3);
        context.pushInt32(key);
        pushString(name);
        context.pushInt32(first);
        context.pushInt32(order);
        context.pushInt32(0); // the top cell
        callNative(AddFilterNative, context);
    };
    // INT_MIN asks for a default: here that means key 0, first parameter 100 and an order that
    // sorts after the noise overlay's -1.
    addFilter(INT_MIN, "BOX_BLUR_FILTER", INT_MIN, INT_MIN);
    addFilter(INT_MIN, "NOISE_OVERLAY_FILTER", 300, -1);
    addFilter(9, "VER_WAVE_FILTER", INT_MIN, INT_MIN);
    // A reference into the live sequence, so the size checks after each native see its removals.
    const auto& entries = imagefilter::filterSequenceOf(*layer)->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, 1);
    EXPECT_EQ(entries[0].firstParameter, 300);
    EXPECT_EQ(entries[1].key, 0);
    EXPECT_EQ(entries[1].firstParameter, 100);
    EXPECT_EQ(entries[2].key, 9);
    // The wave's range starts after the noise overlay's range at 300, not after the blur's at 100.
    EXPECT_EQ(entries[2].firstParameter, 310);

    // Removing takes the layer id, the key and the top cell.
    context.clear();
    context.pushInt32(3);
    context.pushInt32(1);
    context.pushInt32(0);
    callNative(RemoveFilterNative, context);
    EXPECT_EQ(entries.size(), 2u);
    // Clearing takes the layer id and the top cell.
    context.clear();
    context.pushInt32(3);
    context.pushInt32(0);
    callNative(ClearFiltersNative, context);
    EXPECT_TRUE(entries.empty());

    // The checks: cells for every argument and the top, and their tags.
    context.clear();
    // Only two cells where removal needs three.
    context.pushInt32(3);
    context.pushInt32(1);
    EXPECT_THROW(
        {
            try {
                callNative(RemoveFilterNative, context);
            } catch (const ketvm::VMException& e) {
                EXPECT_STREQ(e.what(), "Short stack size.");
                // Rethrown so that EXPECT_THROW also sees the exception whose message was just
                // checked.
                throw;
            }
        },
        ketvm::VMException);
    context.clear();
    context.pushInt32(3);
    context.pushInt32(1);
    context.pushInt32(2);
    context.pushInt32(3);
    context.pushInt32(4);
    context.pushInt32(0);
    EXPECT_THROW(
        {
            try {
                callNative(AddFilterNative, context); // an int where the type name goes
            } catch (const ketvm::VMException& e) {
                EXPECT_STREQ(e.what(), "Type mismatch.");
                throw;
            }
        },
        ketvm::VMException);
    context.clear();
    // A double where the layer id's int cell is expected.
    context.pushDouble(3);
    context.pushInt32(0);
    EXPECT_THROW(callNative(ClearFiltersNative, context), ketvm::VMException);
    context.clear();
}

TEST_F(ImageLayerCommands, SavedLayersComeBackWithImageAttributesAndFilters)
{
    // The hit image and angle are set here so the record has to carry them through.
    c.command(0x180, { Op::intValue(0, 2), Op::doubleValue(Attr(LayerAttr::Image), LayerTestScenario::Pic),
                         Op::doubleValue(Attr(LayerAttr::X), 12), Op::doubleValue(Attr(LayerAttr::Angle), 30),
                         Op::doubleValue(Attr(LayerAttr::HitImage), LayerTestScenario::Mask) });
    // No key: the mask filter gets key 0, and tag 5 sets its parameter 1 to 99.
    c.command(0x18b, { Op::intValue(0, 2), Op::intValue(5, 99) });
    // Tag 4 sets the blend filter's parameter 0 to the mask image id.
    c.command(0x187, { Op::intValue(0, 2), Op::intValue(4, LayerTestScenario::Mask), Op::intValue(5, 40) });
    run();
    ImageLayer* original = image(2);
    ruvo::io::ByteArrayOutputStream out;
    original->save(out);
    std::vector<uint8_t> bytes = layerBytesOf(out);
    ASSERT_GE(bytes.size(), 8u);
    // A layer record opens with a four-byte tag; byte 4 holds the version that the damage checks
    // alter.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ImgL");

    ImageLayerType type(&scenario->reader, nullptr);
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    auto loaded = std::dynamic_pointer_cast<ImageLayer>(type.createFromStream(in));
    ASSERT_NE(loaded, nullptr);
    // Loading must use up the whole record and leave no bytes behind.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(loaded->getImageId(), LayerTestScenario::Pic);
    EXPECT_EQ(loaded->getX(), 12);
    EXPECT_EQ(loaded->getValue(LayerAttr::Angle), 30);
    EXPECT_EQ(loaded->getHitImageId(), LayerTestScenario::Mask);
    const auto& entries = imagefilter::filterSequenceOf(*loaded)->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[1].filter->getTypeName(), "IMAGE_BLEND_FILTER");
    EXPECT_EQ(entries[1].filter->getParameter(0), LayerTestScenario::Mask);
    EXPECT_EQ(entries[0].filter->getParameter(1), 99);
    ruvo::io::ByteArrayOutputStream again;
    loaded->save(again);
    // Saving the loaded layer gives the same bytes, so nothing is lost or reordered on the way.
    EXPECT_EQ(layerBytesOf(again), bytes);

    // Bad records throw: a foreign tag, another version, a cut, an unknown filter.
    auto damaged = [&](std::vector<uint8_t> data) {
        ruvo::io::MemoryInputStream stream(data.data(), data.data() + data.size());
        return type.createFromStream(stream);
    };
    std::vector<uint8_t> foreign = bytes;
    foreign[0] = 'X';
    EXPECT_THROW(damaged(foreign), ruvo::io::IOFormatException);
    std::vector<uint8_t> version = bytes;
    version[4] = 1;
    EXPECT_THROW(damaged(version), ruvo::io::IOFormatException);
    // Dropping the last byte cuts the record short.
    EXPECT_THROW(damaged(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)), ruvo::io::IOFormatException);
    std::vector<uint8_t> unknown = bytes;
    std::string name = "MASK_FILTER";
    // Finds the first place the mask filter's name appears in the record.
    auto at = std::search(unknown.begin(), unknown.end(), name.begin(), name.end());
    ASSERT_NE(at, unknown.end());
    *at = 'W'; // "WASK_FILTER"
    EXPECT_THROW(damaged(unknown), ruvo::io::IOFormatException);
}

TEST_F(ImageLayerCommands, BlurredAndTintedLayerDrawsAndSurvivesTheLayerRecord)
{
    // The left half of the picture is red, the right half blue. A 1-pixel horizontal blur mixes the
    // two columns at the seam; a green overlay at 128 then tints every pixel.
    c.command(0x180, { Op::intValue(0, 1), Op::doubleValue(Attr(LayerAttr::Image), LayerTestScenario::Pic),
                         Op::doubleValue(Attr(LayerAttr::X), 10), Op::doubleValue(Attr(LayerAttr::Y), 20) });
    // Tag 4 sets blur parameter 0 to 1, the one-pixel blur described above.
    c.command(0x18a, { Op::intValue(0, 1), Op::intValue(4, 1) });
    // Tag 7 sets overlay parameter 3, the opacity, to 128; tag 5 sets parameter 1 to 255.
    c.command(0x18c, { Op::intValue(0, 1), Op::intValue(5, 255), Op::intValue(7, 128) });
    run();
    // Paints the whole component tree onto a black 64 by 48 image, the size of the graph area.
    auto render = [&]() {
        std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(64, 48);
        ruvo::image::setRect(target.get(), 0, 0, 64, 48, 0xFF000000);
        ruvo::screen2d::Canvas canvas(target);
        graphArea->paintTree(canvas);
        return target;
    };
    std::shared_ptr<ruvo::image::Image> picture = render();
    // The filtered image, made while painting: red 255 -> 255 + floor(-255 * 128 / 256) = 127 and
    // green 0 -> 127; at the seam the blur averages two reds and a blue (red 170, blue 85) before
    // the tint; one pixel left of the picture a third of the red remains, at alpha 85.
    const std::shared_ptr<ruvo::image::Image>& filtered = filters(1).result();
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->width(), 10);
    EXPECT_EQ(pixelAt(*filtered, 1, 2), 0xFF7F7F00u);
    EXPECT_EQ(pixelAt(*filtered, 6, 2), 0xFF007F7Fu);
    EXPECT_EQ(pixelAt(*filtered, 3, 2), 0xFF557F2Au);
    EXPECT_EQ(pixelAt(*filtered, -1, 2), 0x557F7F00u);
    // On the screen the layer sits at (10, 20) and nothing is drawn outside the blurred frame.
    EXPECT_GT(rgbAt(*picture, 11, 22) >> 16, 0x70u);
    EXPECT_GT(rgbAt(*picture, 16, 22) & 0xFF, 0x70u);
    // The blur reaches one column left of the layer, so column 9 is lit and column 8 is not.
    EXPECT_NE(rgbAt(*picture, 9, 22), 0u);
    EXPECT_EQ(rgbAt(*picture, 8, 22), 0u);
    // The blur is only horizontal, so the row above the layer stays black.
    EXPECT_EQ(rgbAt(*picture, 12, 19), 0u);

    ruvo::io::ByteArrayOutputStream saved;
    // Saves the whole layer manager; reset then empties it, so the next render is black.
    layers.save(saved);
    std::vector<uint8_t> bytes = layerBytesOf(saved);
    layers.reset();
    EXPECT_EQ(rgbAt(*render(), 11, 22), 0u);
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(layers.load(in));
    std::shared_ptr<ruvo::image::Image> again = render();
    // Every pixel must match the first render, which shows that the filters came back with the
    // layer.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(rgbAt(*again, x, y), rgbAt(*picture, x, y)) << x << "," << y;
}
