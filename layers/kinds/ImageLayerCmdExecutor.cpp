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
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <climits>
#include <vector>

namespace tyr {

namespace {

constexpr uint8_t EndOfOperands = 255;
// Repeatable key, index and value operands keep this many.
constexpr size_t MaxListed = 50;

void keep(std::vector<int32_t>& list, int32_t value)
{
    if (list.size() < MaxListed)
        list.push_back(value);
}

ImageLayerBase* findImageLike(LayerManager& layers, int32_t id)
{
    std::shared_ptr<ManagedLayer> layer = layers.findLayer(id);
    return dynamic_cast<ImageLayerBase*>(layer.get());
}

struct Mapped {
    float x { 0 };
    float y { 0 };
    float z { 0 };
};

// (x, y, z, 1) times the matrix; divided by W unless W is exactly 1, a coordinate of exactly 0 staying 0.
Mapped mapPointThrough(const ruvo::gl::Matrix4& m, float x, float y, float z)
{
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = x * m(0, c) + y * m(1, c) + z * m(2, c) + m(3, c);
    if (out[3] != 1.0f) {
        for (int c = 0; c < 3; ++c) {
            if (out[c] != 0.0f)
                out[c] /= out[3];
        }
    }
    return { out[0], out[1], out[2] };
}

// Filter commands of one kind: its type name and its parameter count.
struct KindCommand {
    uint32_t code;
    const char* typeName;
    int32_t parameterCount;
};

constexpr KindCommand KindCommands[] {
    { ImageLayerCmdExecutor::ImageBlendFilter, "IMAGE_BLEND_FILTER", 2 },
    { ImageLayerCmdExecutor::HorizontalWaveFilter, "HOR_WAVE_FILTER", 3 },
    { ImageLayerCmdExecutor::VerticalWaveFilter, "VER_WAVE_FILTER", 3 },
    { ImageLayerCmdExecutor::BoxBlurFilter, "BOX_BLUR_FILTER", 3 },
    { ImageLayerCmdExecutor::MaskFilter, "MASK_FILTER", 6 },
    { ImageLayerCmdExecutor::ColorOverlayFilter, "COLOR_OVERLAY_FILTER", 4 },
    { ImageLayerCmdExecutor::NoiseOverlayFilter, "NOISE_OVERLAY_FILTER", 10 },
};

// Adds a filter with the defaults of the add-filter command for the key, first index and order
// left out; then sets the listed parameters and applies the layer.
void addFilterWithDefaults(ImageLayerBase& layer, imagefilter::FilterSequence& sequence, const std::string& typeName,
    const int32_t* key, const int32_t* order, const int32_t* firstParameter, const std::vector<int32_t>& indexes,
    const std::vector<int32_t>& values)
{
    int32_t k = key ? *key : layer.nextFilterId();
    int32_t first = firstParameter ? *firstParameter : sequence.nextParameterIndex();
    int32_t o = order ? *order : k;
    layer.addFilter(typeName, k, o, first);
    for (size_t i = 0; i < indexes.size() && i < values.size(); ++i)
        sequence.setFilterParameter(k, indexes[i], values[i]);
    layer.applyValues();
}

}

ImageLayerCmdExecutor::ImageLayerCmdExecutor(LayerManager& layers, VariableManager& variables)
    : m_layers(layers)
    , m_variables(variables)
{
}

const CodeCmdTableRow<ImageLayerCmdExecutor>* ImageLayerCmdExecutor::commandTable()
{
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
    m_code = code;
    NoBlockCodeCmdExecutorImpl<ImageLayerCmdExecutor>::execute(code, reader, decoder);
}

void ImageLayerCmdExecutor::create()
{
    CodeReader& r = *reader();
    LayerAttributeSet values;
    bool hasId = false;
    int32_t id = 0;
    int32_t parent = -3;
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            id = r.readInt();
            hasId = true;
        } else if (tag == 1) {
            parent = r.readInt();
        } else if (tag >= 16 && tag < 16 + LayerAttr::ImageLayerCount) {
            values.set(tag - 16, r.readReal());
        } else {
            r.evaluate();
        }
    }
    if (!hasId)
        return;
    std::shared_ptr<ManagedLayer> layer = m_layers.createLayer("ImageLayer");
    auto* image = dynamic_cast<ImageLayer*>(layer.get());
    if (!image)
        return;
    values.setDefaults(-static_cast<double>(id));
    values.applyTo(*image);
    image->applyValues();
    std::shared_ptr<LayerManager::LayerInfo> existing = m_layers.findLayerInfo(id);
    if (existing && !existing->global)
        m_layers.eraseLayer(id);
    if (m_layers.addLayer(id, layer))
        m_layers.attachToLayer(image->getComponent(), parent);
}

void ImageLayerCmdExecutor::modify()
{
    CodeReader& r = *reader();
    LayerAttributeSet values;
    bool hasId = false;
    bool hasParent = false;
    int32_t id = 0;
    int32_t parent = 0;
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            id = r.readInt();
            hasId = true;
        } else if (tag == 1) {
            parent = r.readInt();
            hasParent = true;
        } else if (tag >= 16 && tag < 16 + LayerAttr::ImageLayerCount) {
            values.set(tag - 16, r.readReal());
        } else {
            r.evaluate();
        }
    }
    if (!hasId)
        return;
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(id);
    auto* image = dynamic_cast<ImageLayer*>(layer.get());
    if (!image)
        return;
    values.applyTo(*image);
    image->applyValues();
    if (hasParent)
        m_layers.attachToLayer(image->getComponent(), parent);
}

void ImageLayerCmdExecutor::mapPoint()
{
    CodeReader& r = *reader();
    bool hasId = false;
    int32_t id = 0;
    double point[3] = { 0, 0, 0 };
    VariableRef scale;
    VariableRef drawn[3];
    VariableRef transformed[3];
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            id = r.readInt();
            hasId = true;
        } else if (tag == 1) {
            scale = r.readVariable();
        } else if (tag >= 2 && tag <= 4) {
            point[tag - 2] = r.readReal();
        } else if (tag >= 5 && tag <= 7) {
            drawn[tag - 5] = r.readVariable();
        } else if (tag >= 8 && tag <= 10) {
            transformed[tag - 8] = r.readVariable();
        } else {
            r.evaluate();
        }
    }
    std::shared_ptr<ManagedLayer> found = hasId ? m_layers.findLayer(id) : nullptr;
    auto* layer = dynamic_cast<ImageLayer*>(found.get());
    float x = static_cast<float>(point[0]);
    float y = static_cast<float>(point[1]);
    float z = static_cast<float>(point[2]);

    if (!scale.isNull())
        setVariableReal(scale, layer ? layer->getScreenScale() : 1.0);
    auto store = [&](VariableRef (&targets)[3], const ruvo::gl::Matrix4* matrix) {
        if (targets[0].isNull() && targets[1].isNull() && targets[2].isNull())
            return;
        Mapped m = matrix ? mapPointThrough(*matrix, x, y, z) : Mapped {};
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
    CodeReader& r = *reader();
    bool hasId = false;
    int32_t id = 0;
    int32_t key = 0;
    int32_t order = 0;
    int32_t first = 0;
    bool hasKey = false;
    bool hasOrder = false;
    bool hasFirst = false;
    std::string typeName;
    std::vector<int32_t> indexes;
    std::vector<int32_t> values;
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        switch (tag) {
        case 0: id = r.readInt(); hasId = true; break;
        case 1: key = r.readInt(); hasKey = true; break;
        case 2: order = r.readInt(); hasOrder = true; break;
        case 3: typeName = r.readString(); break;
        case 4: first = r.readInt(); hasFirst = true; break;
        case 5: keep(indexes, r.readInt()); break;
        case 6: keep(values, r.readInt()); break;
        default: r.evaluate(); break;
        }
    }
    ImageLayerBase* layer = hasId ? findImageLike(m_layers, id) : nullptr;
    imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
    if (!sequence || typeName.empty())
        return;
    addFilterWithDefaults(*layer, *sequence, typeName, hasKey ? &key : nullptr, hasOrder ? &order : nullptr,
        hasFirst ? &first : nullptr, indexes, values);
}

void ImageLayerCmdExecutor::removeFilters()
{
    CodeReader& r = *reader();
    bool hasId = false;
    int32_t id = 0;
    bool all = false;
    std::vector<int32_t> keys;
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            id = r.readInt();
            hasId = true;
        } else if (tag == 1) {
            keep(keys, r.readInt());
        } else if (tag == 2) {
            all = r.readBool();
        } else {
            r.evaluate();
        }
    }
    ImageLayerBase* layer = hasId ? findImageLike(m_layers, id) : nullptr;
    imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
    if (!sequence)
        return;
    if (all) {
        sequence->clearFilters();
    } else {
        for (int32_t key : keys)
            sequence->removeFilter(key);
    }
    layer->applyValues();
}

void ImageLayerCmdExecutor::setFilterParameters()
{
    CodeReader& r = *reader();
    bool hasId = false;
    bool hasKey = false;
    int32_t id = 0;
    int32_t key = 0;
    std::vector<int32_t> indexes;
    std::vector<int32_t> values;
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        switch (tag) {
        case 0: id = r.readInt(); hasId = true; break;
        case 1: key = r.readInt(); hasKey = true; break;
        case 3: keep(indexes, r.readInt()); break;
        case 4: keep(values, r.readInt()); break;
        default: r.evaluate(); break;
        }
    }
    ImageLayerBase* layer = hasId ? findImageLike(m_layers, id) : nullptr;
    imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
    if (!sequence || !hasKey)
        return;
    for (size_t i = 0; i < indexes.size() && i < values.size(); ++i)
        sequence->setFilterParameter(key, indexes[i], values[i]);
    layer->applyValues();
}

void ImageLayerCmdExecutor::addKindFilter()
{
    const KindCommand* kind = nullptr;
    for (const KindCommand& k : KindCommands) {
        if (static_cast<int>(k.code) == m_code)
            kind = &k;
    }
    CodeReader& r = *reader();
    bool hasId = false;
    int32_t id = 0;
    int32_t key = 0;
    int32_t order = 0;
    int32_t first = 0;
    bool hasKey = false;
    bool hasOrder = false;
    bool hasFirst = false;
    std::vector<int32_t> indexes;
    std::vector<int32_t> values;
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            id = r.readInt();
            hasId = true;
        } else if (tag == 1) {
            key = r.readInt();
            hasKey = true;
        } else if (tag == 2) {
            order = r.readInt();
            hasOrder = true;
        } else if (tag == 3) {
            first = r.readInt();
            hasFirst = true;
        } else if (kind && tag >= 4 && tag < 4 + kind->parameterCount) {
            // Each parameter once, the last operand of a tag winning.
            int32_t index = tag - 4;
            int32_t value = r.readInt();
            bool replaced = false;
            for (size_t i = 0; i < indexes.size(); ++i) {
                if (indexes[i] == index) {
                    values[i] = value;
                    replaced = true;
                }
            }
            if (!replaced) {
                indexes.push_back(index);
                values.push_back(value);
            }
        } else {
            r.evaluate();
        }
    }
    ImageLayerBase* layer = hasId && kind ? findImageLike(m_layers, id) : nullptr;
    imagefilter::FilterSequence* sequence = layer ? imagefilter::filterSequenceOf(*layer) : nullptr;
    if (!sequence)
        return;
    // Parameters go in ascending order.
    std::vector<int32_t> sortedIndexes;
    std::vector<int32_t> sortedValues;
    for (int32_t p = 0; p < kind->parameterCount; ++p) {
        for (size_t i = 0; i < indexes.size(); ++i) {
            if (indexes[i] == p) {
                sortedIndexes.push_back(p);
                sortedValues.push_back(values[i]);
            }
        }
    }
    int32_t k = hasKey ? key : layer->nextFilterId();
    if (sequence->findEntry(k)) {
        for (size_t i = 0; i < sortedIndexes.size(); ++i)
            sequence->setFilterParameter(k, sortedIndexes[i], sortedValues[i]);
        layer->applyValues();
        return;
    }
    addFilterWithDefaults(*layer, *sequence, kind->typeName, &k, hasOrder ? &order : nullptr, hasFirst ? &first : nullptr,
        sortedIndexes, sortedValues);
}

void initImageFilterFunctions(NativeFunctionManager& natives, LayerManager& layers, const VyrReader& reader)
{
    LayerManager* manager = &layers;
    const VyrReader* scenario = &reader;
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
            std::string typeName = getVmStringBytes(name, scenario->vmStringCodePage());
            addFilterWithDefaults(*layer, *sequence, typeName, key == INT32_MIN ? nullptr : &key,
                order == INT32_MIN ? nullptr : &order, first == INT32_MIN ? nullptr : &first, {}, {});
        });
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
