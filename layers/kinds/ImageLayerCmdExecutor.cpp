/*
 * Runs the image layer script commands and registers the filter natives. Create and modify go to a
 * LayerKindCmdExecutor for the "ImageLayer" kind. Each filter command reads its operand block,
 * finds an image-like layer by id, gets its filter sequence and changes it, then applies the
 * layer's values so the change takes effect. execute records the command code before dispatch
 * because the seven per-kind filter commands share addKindFilter, which looks that code up in
 * KindCommands. Every filter addition, from a command or a native, goes through
 * addFilterWithDefaults, which fills in the key, order and first parameter index when they are
 * left out.
 */
#include "layers/kinds/ImageLayerCmdExecutor.h"

#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "layers/LayerNatives.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/LayerFilters.h"
#include "raster3d/Matrix4.h"
#include "scenario/CodeReader.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <array>
#include <climits>
#include <optional>
#include <vector>

namespace tyr {

namespace {

// Repeatable key, index and value operands keep this many.
constexpr size_t MaxListed = 50;
// The most parameters a filter kind has.
constexpr size_t MaxKindParameters = 10;

// Any layer deriving from ImageLayerBase matches, not only ImageLayer; an unknown id or a layer of
// another kind gives null.
ImageLayerBase* findImageLike(LayerManager& layers, int32_t id)
{
    std::shared_ptr<ManagedLayer> layer = layers.findLayer(id);
    return dynamic_cast<ImageLayerBase*>(layer.get());
}

// Filter commands of one kind: its type name and its parameter count.
struct KindCommand {
    uint32_t code;
    const char* typeName;
    uint8_t parameterCount;
};

// One row per per-kind filter command. addKindFilter reads operand tags 4 to 4 + parameterCount -
// 1 as the filter's parameters, so MASK_FILTER takes tags 4 to 9 as parameters 0 to 5.
constexpr KindCommand KindCommands[] {
    { ImageLayerCmdExecutor::ImageBlendFilter, "IMAGE_BLEND_FILTER", 2 },
    { ImageLayerCmdExecutor::HorizontalWaveFilter, "HOR_WAVE_FILTER", 3 },
    { ImageLayerCmdExecutor::VerticalWaveFilter, "VER_WAVE_FILTER", 3 },
    { ImageLayerCmdExecutor::BoxBlurFilter, "BOX_BLUR_FILTER", 3 },
    { ImageLayerCmdExecutor::MaskFilter, "MASK_FILTER", 6 },
    { ImageLayerCmdExecutor::ColorOverlayFilter, "COLOR_OVERLAY_FILTER", 4 },
    { ImageLayerCmdExecutor::NoiseOverlayFilter, "NOISE_OVERLAY_FILTER", 10 },
};
// Checked at compile time so that no kind reads more parameter operands than the fixed array in
// addKindFilter holds.
static_assert([] {
    for (const KindCommand& kind : KindCommands)
        if (kind.parameterCount > MaxKindParameters)
            return false;
    return true;
}());

// A native's int argument that may be left out (INT32_MIN).
std::optional<int32_t> unlessOmitted(int32_t value)
{
    // A native that passes INT32_MIN for the key gets a key from nextFilterId instead, so
    // INT32_MIN itself can never be given as a value.
    return value == INT32_MIN ? std::nullopt : std::optional<int32_t>(value);
}

// The image-like layer of the id given, or null.
ImageLayerBase* findImageLike(LayerManager& layers, const std::optional<int32_t>& id)
{
    // An absent id operand finds no layer.
    return id ? findImageLike(layers, *id) : nullptr;
}

// Adds a filter with the defaults of the add-filter command for the key, first index and order
// left out; then sets the listed parameters and applies the layer.
void addFilterWithDefaults(ImageLayerBase& layer, imagefilter::FilterSequence& sequence, const std::string& typeName,
    std::optional<int32_t> key, std::optional<int32_t> order, std::optional<int32_t> firstParameter,
    const std::vector<int32_t>& indexes, const std::vector<int32_t>& values)
{
    // The key defaults to the layer's next filter id, the first parameter index to the sequence's
    // next one, and the order to the key; a filter added with key 7 and no order sorts as 7.
    int32_t k = key ? *key : layer.nextFilterId();
    int32_t first = firstParameter ? *firstParameter : sequence.nextParameterIndex();
    int32_t o = order ? *order : k;
    layer.addFilter(typeName, k, o, first);
    // Indexes and values pair by position, and the longer list's extra entries are dropped:
    // indexes {0, 2} with values {5} set only parameter 0 to 5.
    for (size_t i = 0; i < indexes.size() && i < values.size(); ++i)
        sequence.setFilterParameter(k, indexes[i], values[i]);
    layer.applyValues();
}

}

// The aliasing constructor with an empty owner makes a shared_ptr that points at layers without
// owning it, so the layer manager must outlive this executor.
ImageLayerCmdExecutor::ImageLayerCmdExecutor(LayerManager& layers, VariableManager& variables)
    : m_layers(layers)
    , m_variables(variables)
    , m_imageLayers(std::shared_ptr<LayerManager>(std::shared_ptr<LayerManager>(), &layers), "ImageLayer", Create,
          Modify, LayerAttr::ImageLayerCount)
{
}

const CodeCmdTableRow<ImageLayerCmdExecutor>* ImageLayerCmdExecutor::commandTable()
{
    // Each command code maps to its handler. The seven per-kind filter codes all map to
    // addKindFilter, and the all-zero row ends the table.
    static const CodeCmdTableRow<ImageLayerCmdExecutor> rows[] = {
        { Create, 0, &ImageLayerCmdExecutor::create },
        { Modify, 0, &ImageLayerCmdExecutor::modify },
        { MapPoint, 0, &ImageLayerCmdExecutor::mapPoint },
        { AddFilter, 0, &ImageLayerCmdExecutor::addFilter },
        { RemoveFilters, 0, &ImageLayerCmdExecutor::removeFilters },
        { SetFilterParameters, 0, &ImageLayerCmdExecutor::setFilterParameters },
        { ImageBlendFilter, 0, &ImageLayerCmdExecutor::addKindFilter },
        { HorizontalWaveFilter, 0, &ImageLayerCmdExecutor::addKindFilter },
        { VerticalWaveFilter, 0, &ImageLayerCmdExecutor::addKindFilter },
        { BoxBlurFilter, 0, &ImageLayerCmdExecutor::addKindFilter },
        { MaskFilter, 0, &ImageLayerCmdExecutor::addKindFilter },
        { ColorOverlayFilter, 0, &ImageLayerCmdExecutor::addKindFilter },
        { NoiseOverlayFilter, 0, &ImageLayerCmdExecutor::addKindFilter },
        { 0, 0, nullptr },
    };
    return rows;
}

void ImageLayerCmdExecutor::execute(int code, CodeReader* reader, Decoder* decoder)
{
    // Stored before dispatch so that addKindFilter can tell which filter kind was invoked.
    m_code = code;
    NoBlockCodeCmdExecutorImpl<ImageLayerCmdExecutor>::execute(code, reader, decoder);
}

void ImageLayerCmdExecutor::create() { m_imageLayers.create(*reader()); }

void ImageLayerCmdExecutor::modify() { m_imageLayers.modify(*reader()); }

void ImageLayerCmdExecutor::mapPoint()
{
    std::optional<int32_t> id;
    double point[3] = { 0, 0, 0 };
    VariableRef scale;
    VariableRef drawn[3];
    VariableRef transformed[3];
    // Tags: 0 is the layer id, 1 a variable for the screen scale, 2 to 4 the point, 5 to 7
    // variables for the point through the draw matrix, and 8 to 10 variables for it through the
    // transform matrix.
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, scale },
        { 2, 3, point },
        { 5, 3, drawn },
        { 8, 3, transformed },
    });
    std::shared_ptr<ManagedLayer> found = id ? m_layers.findLayer(*id) : nullptr;
    // Only an ImageLayer proper is mapped here; other image-like layers behave as if absent.
    auto* layer = dynamic_cast<ImageLayer*>(found.get());
    float x = static_cast<float>(point[0]);
    float y = static_cast<float>(point[1]);
    float z = static_cast<float>(point[2]);

    // With no layer, the scale reads 1.0.
    if (!scale.isNull())
        setVariableReal(scale, layer ? layer->getScreenScale() : 1.0);
    auto store = [&](VariableRef (&targets)[3], const ruvo::gl::Matrix4* matrix) {
        // A group whose three variables are all left out is skipped without mapping.
        if (targets[0].isNull() && targets[1].isNull() && targets[2].isNull())
            return;
        // Without a matrix, each requested variable gets the matching coordinate of a default
        // MappedPoint3D.
        MappedPoint3D m = matrix ? mapPoint3D(*matrix, x, y, z) : MappedPoint3D {};
        const float values[3] = { m.x, m.y, m.z };
        for (int i = 0; i < 3; ++i) {
            if (!targets[i].isNull())
                setVariableReal(targets[i], values[i]);
        }
    };
    if (layer) {
        ruvo::gl::Matrix4 draw = layer->getDrawMatrix();
        store(drawn, &draw);
        ruvo::gl::Matrix4 transform = layer->getTransformMatrix();
        store(transformed, &transform);
    } else {
        store(drawn, nullptr);
        store(transformed, nullptr);
    }
}

void ImageLayerCmdExecutor::addFilter()
{
    std::optional<int32_t> id;
    std::optional<int32_t> key;
    std::optional<int32_t> order;
    std::optional<int32_t> first;
    std::string typeName;
    std::vector<int32_t> indexes;
    std::vector<int32_t> values;
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, key },
        { 2, order },
        { 3, typeName },
        { 4, first },
        Operand::list(5, indexes, MaxListed),
        Operand::list(6, values, MaxListed),
    });
    ImageLayerBase* layer = findImageLike(m_layers, id);
    imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
    // Nothing happens without an image-like layer whose chain is a filter sequence, or without a
    // type name.
    if (!sequence || typeName.empty())
        return;
    addFilterWithDefaults(*layer, *sequence, typeName, key, order, first, indexes, values);
}

void ImageLayerCmdExecutor::removeFilters()
{
    std::optional<int32_t> id;
    bool all = false;
    std::vector<int32_t> keys;
    readOperandBlock(*reader(), { { 0, id }, Operand::list(1, keys, MaxListed), { 2, all } });
    ImageLayerBase* layer = findImageLike(m_layers, id);
    imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
    if (!sequence)
        return;
    // With the all flag set, the listed keys are ignored and every filter is cleared.
    if (all) {
        sequence->clearFilters();
    } else {
        for (int32_t key : keys)
            sequence->removeFilter(key);
    }
    // Applied after the change so the layer picks up the new filter set.
    layer->applyValues();
}

void ImageLayerCmdExecutor::setFilterParameters()
{
    std::optional<int32_t> id;
    std::optional<int32_t> key;
    std::vector<int32_t> indexes;
    std::vector<int32_t> values;
    // Tag 2 is not read. Parameter indexes come from tag 3 and values from tag 4, paired by
    // position and truncated to the shorter list.
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, key },
        Operand::list(3, indexes, MaxListed),
        Operand::list(4, values, MaxListed),
    });
    ImageLayerBase* layer = findImageLike(m_layers, id);
    imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
    // Without a key there is no filter to change.
    if (!sequence || !key)
        return;
    for (size_t i = 0; i < indexes.size() && i < values.size(); ++i)
        sequence->setFilterParameter(*key, indexes[i], values[i]);
    layer->applyValues();
}

void ImageLayerCmdExecutor::addKindFilter()
{
    // An unmatched code leaves kind null; then no parameter operands are read and the command does
    // nothing.
    const KindCommand* kind = nullptr;
    for (const KindCommand& k : KindCommands) {
        if (static_cast<int>(k.code) == m_code)
            kind = &k;
    }
    std::optional<int32_t> id;
    std::optional<int32_t> key;
    std::optional<int32_t> order;
    std::optional<int32_t> first;
    // Each parameter once, the last operand of a tag winning.
    std::array<std::optional<int32_t>, MaxKindParameters> parameters;
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, key },
        { 2, order },
        { 3, first },
        { 4, kind ? kind->parameterCount : uint8_t(0), parameters.data() },
    });
    ImageLayerBase* layer = kind ? findImageLike(m_layers, id) : nullptr;
    imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
    if (!sequence)
        return;
    // Parameters go in ascending order.
    std::vector<int32_t> indexes;
    std::vector<int32_t> values;
    // Only the parameters that were given become pairs, in ascending index order: for
    // BOX_BLUR_FILTER with tags 4 and 6 given, the indexes are {0, 2}.
    for (int32_t p = 0; p < kind->parameterCount; ++p) {
        if (parameters[p]) {
            indexes.push_back(p);
            values.push_back(*parameters[p]);
        }
    }
    int32_t k = key ? *key : layer->nextFilterId();
    // When the key is already in the sequence, only its parameters are updated; the order and
    // first operands are then ignored.
    if (sequence->findEntry(k)) {
        for (size_t i = 0; i < indexes.size(); ++i)
            sequence->setFilterParameter(k, indexes[i], values[i]);
        layer->applyValues();
        return;
    }
    // k is passed as given, so addFilterWithDefaults does not generate another key.
    addFilterWithDefaults(*layer, *sequence, kind->typeName, k, order, first, indexes, values);
}

void initImageFilterFunctions(NativeFunctionManager& natives, LayerManager& layers, const VyrReader& reader)
{
    LayerManager* manager = &layers;
    const VyrReader* scenario = &reader;
    // Adds a filter by type name. The arguments are layer id, key, name object, first parameter
    // index and order; any int left as INT32_MIN takes its default. No parameters are set.
    natives.registerFunction(nativeIdFromHex("77dfcd5dbe15444fb733b47b3e610632"),
        [manager, scenario](ketvm::ExecutionContext& context) {
            NativeArgumentsNoResult args(context, 5);
            int32_t id = args.int32At(0);
            int32_t key = args.int32At(1);
            ketvm::Object* name = args.objectAt(2);
            int32_t first = args.int32At(3);
            int32_t order = args.int32At(4);
            ImageLayerBase* layer = findImageLike(*manager, id);
            imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
            if (!sequence)
                return;
            // The name is converted using the scenario's VM string code page.
            std::string typeName = getVmStringBytes(name, scenario->vmStringCodePage());
            addFilterWithDefaults(*layer, *sequence, typeName, unlessOmitted(key), unlessOmitted(order),
                unlessOmitted(first), {}, {});
        });
    // Removes the filter with the given key from the layer of the id.
    natives.registerFunction(nativeIdFromHex("7088ee855b7d324eab3188320913337b"), [manager](ketvm::ExecutionContext& context) {
        NativeArgumentsNoResult args(context, 2);
        int32_t id = args.int32At(0);
        int32_t key = args.int32At(1);
        ImageLayerBase* layer = findImageLike(*manager, id);
        imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
        if (!sequence)
            return;
        sequence->removeFilter(key);
        layer->applyValues();
    });
    // Clears every filter of the layer of the id.
    natives.registerFunction(nativeIdFromHex("6450570d49c46e4a88d823879bf8d137"), [manager](ketvm::ExecutionContext& context) {
        NativeArgumentsNoResult args(context, 1);
        ImageLayerBase* layer = findImageLike(*manager, args.int32At(0));
        imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
        if (!sequence)
            return;
        sequence->clearFilters();
        layer->applyValues();
    });
}

}
