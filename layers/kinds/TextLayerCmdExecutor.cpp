/*
 * Runs the text layer's script commands and registers its native functions. Each command reads an
 * operand block and finds the layer by id through the layer manager, where a layer of another kind
 * counts as missing. It then pushes the values into the TextLayer setters and ends with relayout
 * so the result shows. create and change also take layer attributes and apply them before and
 * after the text. The natives do the same for one group of settings each, taking their arguments
 * from the execution context.
 */
#include "layers/kinds/TextLayerCmdExecutor.h"

#include "image/TextRasterizer.h"
#include "layers/LayerAttributeOperands.h"
#include "layers/LayerManager.h"
#include "layers/LayerNatives.h"
#include "layers/kinds/TextLayer.h"
#include "scenario/CodeReader.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"
#include "ui/TextBoxImage.h"

#include <algorithm>
#include <optional>

namespace tyr {

namespace {

// The parent id used when create names none.
constexpr int32_t kDefaultParent = -3;
constexpr int32_t kNormalWeight = 400;
constexpr int32_t kBoldWeight = 700;

TextLayer* findTextLayer(LayerManager& layers, int32_t id)
{
    // dynamic_cast gives null for a layer of another kind, so such an id is treated like an
    // unknown one.
    return dynamic_cast<TextLayer*>(layers.findLayer(id).get());
}

// The text layer of the id given, or null (also without a manager).
TextLayer* findTextLayer(LayerManager* layers, const std::optional<int32_t>& id)
{
    return id && layers ? findTextLayer(*layers, *id) : nullptr;
}

// Replaces the text area values that are given, keeping the others.
void applyArea(TextLayer& layer, const std::optional<int32_t> (&area)[4])
{
    // The operands give width, height, x and y in that order, so area[2] is x. Example: only width
    // 300 given keeps x, y and height and sets width 300. setTextArea may still refuse the result.
    const ruvo::imagecompo::TextBoxRect& current = layer.textBox().getTextArea();
    layer.setTextArea(area[2].value_or(current.x), area[3].value_or(current.y), area[0].value_or(current.width),
        area[1].value_or(current.height));
}

}

// The operands of create and change: tag 0 id, 1 parent, 2 text, 3 width, 4 height, 5 x, 6 y.
struct TextLayerCmdExecutor::Operands {
    std::optional<int32_t> id;
    std::optional<int32_t> parent;
    std::optional<std::u16string> text;
    std::optional<int32_t> area[4];
    LayerAttributeSet attributes;
};

TextLayerCmdExecutor::TextLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager)
    : m_layerManager(std::move(layerManager))
{
}

const CodeCmdTableRow<TextLayerCmdExecutor>* TextLayerCmdExecutor::commandTable()
{
    // The all-zero row ends the table.
    static const CodeCmdTableRow<TextLayerCmdExecutor> table[] = {
        { Create, 0, &TextLayerCmdExecutor::create },
        { Remove, 0, &TextLayerCmdExecutor::remove },
        { Change, 0, &TextLayerCmdExecutor::change },
        { Font, 0, &TextLayerCmdExecutor::font },
        { Layout, 0, &TextLayerCmdExecutor::layout },
        { 0, 0, nullptr },
    };
    return table;
}

void TextLayerCmdExecutor::readOperands(Operands& operands)
{
    readOperandBlock(*reader(), {
        { 0, operands.id },
        { 1, operands.parent },
        { 2, operands.text },
        { 3, 4, operands.area },
        attributeOperands(operands.attributes),
    });
}

void TextLayerCmdExecutor::create()
{
    Operands operands;
    readOperands(operands);
    // Without an id or a manager, the operands are read and dropped.
    if (!operands.id || !m_layerManager)
        return;
    LayerManager& manager = *m_layerManager;
    int32_t id = *operands.id;
    std::shared_ptr<ManagedLayer> made = manager.createLayer(TextLayer::kTypeName);
    auto* layer = dynamic_cast<TextLayer*>(made.get());
    if (!layer) {
        // Only a failed or wrong-kind creation reports failure; the other early returns call no
        // finishCommand.
        finishCommand(false);
        return;
    }
    // setDefaults gets the negated id, so id 5 gives -5.
    operands.attributes.setDefaults(-static_cast<double>(id));
    operands.attributes.applyTo(*layer);
    // Attributes such as the background image are applied before the text and area, so relayout
    // renders with them. applyValues runs once more after relayout.
    layer->applyValues();
    if (operands.text)
        layer->setText(*operands.text);
    applyArea(*layer, operands.area);
    layer->relayout();
    layer->applyValues();
    // The new layer is fully set up before an existing non-global layer with the same id is
    // erased. A global one is left for addLayer, which may refuse.
    std::shared_ptr<LayerManager::LayerInfo> existing = manager.findLayerInfo(id);
    if (existing && !existing->global)
        manager.eraseLayer(id);
    if (!manager.addLayer(id, made))
        return;
    // The layer is attached only after addLayer succeeds; an unknown parent leaves it unattached.
    if (ruvo::imagecompo::Component* parent = manager.findLayerComponent(operands.parent.value_or(kDefaultParent)))
        parent->addChild(layer->getComponent());
}

void TextLayerCmdExecutor::remove()
{
    std::optional<int32_t> id;
    bool all = false;
    readOperandBlock(*reader(), { { 0, id }, { 1, all } });
    if (!m_layerManager)
        return;
    // An id and the all flag may both be given, and each is acted on.
    if (id)
        m_layerManager->removeLayer(*id);
    if (all)
        m_layerManager->removeLayers(TextLayer::kTypeName);
}

void TextLayerCmdExecutor::change()
{
    Operands operands;
    readOperands(operands);
    if (!operands.id || !m_layerManager)
        return;
    TextLayer* layer = findTextLayer(*m_layerManager, *operands.id);
    if (!layer)
        return;
    operands.attributes.applyTo(*layer);
    layer->applyValues();
    if (operands.text)
        layer->setText(*operands.text);
    applyArea(*layer, operands.area);
    layer->relayout();
    layer->applyValues();
    // The parent changes only when one is given, through attachToLayer rather than addChild.
    if (operands.parent)
        m_layerManager->attachToLayer(layer->getComponent(), *operands.parent);
}

void TextLayerCmdExecutor::font()
{
    std::optional<int32_t> id, width, height, textColor, decorationColor;
    std::optional<std::u16string> face;
    std::optional<bool> vertical, italic, underline, strikeout, bold, shadow, outline;
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, width },
        { 2, height },
        { 3, face },
        { 4, vertical },
        { 5, italic },
        { 6, underline },
        { 7, strikeout },
        { 8, bold },
        { 10, shadow },
        { 11, outline },
        { 12, textColor },
        { 13, decorationColor },
    });
    TextLayer* layer = findTextLayer(m_layerManager.get(), id);
    if (!layer)
        return;
    // The font is rebuilt only when some font operand is given. Each missing one comes from the
    // rasterizer or the stored face, and monospace is always false.
    if (width || height || face || vertical || italic || bold) {
        const ruvo::image::TextRasterizer& r = *layer->textBox().getRasterizer();
        // bold true gives weight 700, false gives 400, and absent keeps the current weight.
        int32_t weight = bold ? (*bold ? kBoldWeight : kNormalWeight) : r.weight();
        layer->setFont(face.value_or(layer->getFace()), height.value_or(r.height()), width.value_or(r.width()), weight,
            italic.value_or((r.flags() & ruvo::image::FontItalic) != 0), false,
            vertical.value_or((r.flags() & ruvo::image::FontVertical) != 0));
    }
    if (underline)
        layer->setUnderline(*underline);
    if (strikeout)
        layer->setStrikeout(*strikeout);
    // Shadow runs before outline, so when both are given the outline settings win.
    if (shadow)
        layer->setShadow(*shadow);
    if (outline)
        layer->setOutline(*outline);
    if (textColor)
        layer->setBodyColor(0xFF000000u | (static_cast<uint32_t>(*textColor) & 0xFFFFFFu));
    if (decorationColor)
        layer->setDecorationRgb(static_cast<uint32_t>(*decorationColor));
    layer->relayout();
}

void TextLayerCmdExecutor::layout()
{
    std::optional<int32_t> id, verticalAlign, horizontalAlign, lineSpacing, letterSpacing;
    readOperandBlock(*reader(), {
        { 0, id },
        { 2, verticalAlign },
        { 3, horizontalAlign },
        { 4, lineSpacing },
        { 5, letterSpacing },
    });
    TextLayer* layer = findTextLayer(m_layerManager.get(), id);
    if (!layer)
        return;
    auto known = [](int32_t align) { return align >= TextLayer::AlignStart && align <= TextLayer::AlignEnd; };
    // Unknown vertical values become start. Unknown horizontal ones become AlignOther (3), which
    // draws as start but is stored and saved as 3.
    if (verticalAlign)
        layer->setVerticalAlign(known(*verticalAlign) ? *verticalAlign : TextLayer::AlignStart);
    if (horizontalAlign)
        layer->setHorizontalAlign(known(*horizontalAlign) ? *horizontalAlign : TextLayer::AlignOther);
    if (lineSpacing)
        layer->setLineSpacing(*lineSpacing);
    if (letterSpacing)
        layer->setLetterSpacing(*letterSpacing);
    layer->relayout();
}

void initTextLayerFunctions(NativeFunctionManager& natives, LayerManager& layers, const VyrReader& reader)
{
    // Raw pointers are captured, so the layer manager and the reader must outlive the registered
    // functions.
    LayerManager* manager = &layers;
    const VyrReader* scenario = &reader;
    auto id = [](uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t(&data4)[8]) {
        return NativeFunctionId::fromParts(data1, data2, data3, data4);
    };
    static constexpr uint8_t setText[8] { 0x80, 0x1F, 0xCA, 0x13, 0x0D, 0xF8, 0xFD, 0xF4 };
    static constexpr uint8_t setArea[8] { 0xA3, 0x92, 0xEC, 0x19, 0x5E, 0x79, 0x4A, 0x53 };
    static constexpr uint8_t setFont[8] { 0x81, 0xEA, 0x52, 0x35, 0x33, 0x4A, 0x65, 0x0F };
    static constexpr uint8_t setRgb[8] { 0xA9, 0xF0, 0xB5, 0x7B, 0x0E, 0x81, 0x14, 0x0C };
    static constexpr uint8_t setArgb[8] { 0x98, 0xB8, 0xD3, 0xCD, 0x3D, 0x65, 0x86, 0x28 };
    static constexpr uint8_t setLayout[8] { 0x8D, 0x5A, 0xC7, 0x89, 0x25, 0x80, 0x33, 0xDF };

    natives.registerFunction(id(0x5E60ED93, 0xEFCC, 0x4273, setText), [manager, scenario](ketvm::ExecutionContext& context) {
        NativeArgumentsNoResult args(context, 2);
        int32_t layerId = args.int32At(0);
        ketvm::Object* text = args.objectAt(1);
        if (TextLayer* layer = findTextLayer(*manager, layerId)) {
            // The VM string is converted with the scenario's code page.
            layer->setText(stringObjectToWString(text, scenario->vmStringCodePage()));
            layer->relayout();
        }
    });
    natives.registerFunction(id(0x1246193D, 0xD4F4, 0x4329, setArea), [manager](ketvm::ExecutionContext& context) {
        NativeArgumentsNoResult args(context, 5);
        // Arguments are id, x, y, width and height, unlike the command's width-first order.
        int32_t v[5];
        for (uint32_t i = 0; i < 5; ++i)
            v[i] = args.int32At(i);
        if (TextLayer* layer = findTextLayer(*manager, v[0])) {
            layer->setTextArea(v[1], v[2], v[3], v[4]);
            layer->relayout();
        }
    });
    natives.registerFunction(id(0x8016AFB3, 0x69DA, 0x419C, setFont), [manager, scenario](ketvm::ExecutionContext& context) {
        NativeArgumentsNoResult args(context, 12);
        // Argument types are checked before the layer is looked up.
        args.expect(0, ketvm::ValueTag::Int32);
        args.expect(1, ketvm::ValueTag::Object);
        for (uint32_t i = 2; i < 12; ++i)
            args.expect(i, ketvm::ValueTag::Int32);
        TextLayer* layer = findTextLayer(*manager, args.int32At(0));
        if (!layer)
            return;
        // Arguments: id, face, height, width, vertical, italic, underline, strike-out, bold, shadow,
        // outline, decoration colour.
        std::u16string face = stringObjectToWString(args.objectAt(1), scenario->vmStringCodePage());
        layer->setFont(face, args.int32At(2), args.int32At(3), args.int32At(8) != 0 ? kBoldWeight : kNormalWeight,
            args.int32At(5) != 0, false, args.int32At(4) != 0);
        layer->setUnderline(args.int32At(6) != 0);
        layer->setStrikeout(args.int32At(7) != 0);
        layer->setShadow(args.int32At(9) != 0);
        layer->setOutline(args.int32At(10) != 0);
        // The decoration keeps the alpha that setShadow and setOutline just left.
        layer->setDecorationRgb(static_cast<uint32_t>(args.int32At(11)));
        layer->relayout();
    });
    natives.registerFunction(id(0x80A197F3, 0x15E9, 0x421C, setRgb), [manager](ketvm::ExecutionContext& context) {
        NativeArgumentsNoResult args(context, 2);
        int32_t layerId = args.int32At(0);
        uint32_t rgb = static_cast<uint32_t>(args.int32At(1));
        if (TextLayer* layer = findTextLayer(*manager, layerId)) {
            // Made opaque like the command's text colour; the ARGB function below keeps the alpha
            // as given.
            layer->setBodyColor(0xFF000000u | (rgb & 0xFFFFFFu));
            layer->relayout();
        }
    });
    natives.registerFunction(id(0xB4032372, 0xA950, 0x49EB, setArgb), [manager](ketvm::ExecutionContext& context) {
        NativeArgumentsNoResult args(context, 2);
        int32_t layerId = args.int32At(0);
        uint32_t argb = static_cast<uint32_t>(args.int32At(1));
        if (TextLayer* layer = findTextLayer(*manager, layerId)) {
            layer->setBodyColor(argb);
            layer->relayout();
        }
    });
    natives.registerFunction(id(0x97C30F35, 0x5D3F, 0x436D, setLayout), [manager](ketvm::ExecutionContext& context) {
        NativeArgumentsNoResult args(context, 5);
        int32_t v[5];
        for (uint32_t i = 0; i < 5; ++i)
            v[i] = args.int32At(i);
        TextLayer* layer = findTextLayer(*manager, v[0]);
        if (!layer)
            return;
        // Both alignments are clamped to 0 to 2, so 5 draws as 2 and AlignOther is never stored,
        // unlike with the layout command.
        layer->setVerticalAlign(std::clamp(v[1], 0, 2));
        layer->setHorizontalAlign(std::clamp(v[2], 0, 2));
        layer->setLineSpacing(v[3]);
        layer->setLetterSpacing(v[4]);
        layer->relayout();
    });
}

}
