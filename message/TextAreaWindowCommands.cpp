// The window and style commands of the text-area executor: 0x1F0 and 0x1F1 (windows), 0x1F3 to
// 0x1F5 (backgrounds), 0x1FA (ruby style), 0x1FB and 0x1FC (tab stops), 0x1FE (inline alignment),
// 0x1FF (paragraph settings) and 0x200 to 0x20F (styles). All of them complete at once.

#include "layers/LayerAttributeOperands.h"
#include "layers/LayerManager.h"
#include "message/CharAtr.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerCmdExecutor.h"
#include "scenario/CodeReader.h"
#include "scenario/OperandTable.h"
#include "ui/AutoIndent.h"
#include "ui/Document.h"
#include "ui/LineMode.h"
#include "ui/LogicalLine.h"

#include <array>
#include <functional>
#include <optional>

namespace tyr {

using textarealayer::CharAtr;
using textarealayer::TextArea;
using textarealayer::TextAreaLayer;

namespace {

// Keeps the top byte of color and puts the low 24 bits of value below it, e.g. color 0x80112233
// with value 0x445566 gives 0x80445566; withAlpha keeps the low 24 bits and puts value's low byte
// on top.
uint32_t withRgb(uint32_t color, int32_t value) { return (color & 0xFF000000u) | (uint32_t(value) & 0xFFFFFFu); }
uint32_t withAlpha(uint32_t color, int32_t value) { return (color & 0xFFFFFFu) | ((uint32_t(value) & 0xFFu) << 24); }

// The first five values go to the body edge and offset fields, the last five to the same
// decoration fields, in the order shown.
void setDecorationFields(CharAtr& atr, std::array<int32_t, 10> values)
{
    atr.bodyEdgeX = values[0];
    atr.bodyEdgeY = values[1];
    atr.bodyEdgeStrength = values[2];
    atr.bodyOffsetX = values[3];
    atr.bodyOffsetY = values[4];
    atr.decorationEdgeX = values[5];
    atr.decorationEdgeY = values[6];
    atr.decorationEdgeStrength = values[7];
    atr.decorationOffsetX = values[8];
    atr.decorationOffsetY = values[9];
}

using StyleChange = std::function<void(CharAtr&)>;

// The change of a style by an int style operand of 0x1FA and 0x200 (tags 2 to 7, 16 to 22, 32 to
// 38); the face (tag 1) is the only text.
StyleChange intStyleChange(uint8_t tag, int32_t v)
{
    using Field = int32_t CharAtr::*;
    // Builds a change that stores v into whichever int member of CharAtr it is given.
    auto field = [v](Field f) { return StyleChange([f, v](CharAtr& atr) { atr.*f = v; }); };
    switch (tag) {
    // Computed in unsigned arithmetic: v 0 gives 64 and v 3 gives 256, which styleStep reads back
    // as step sizeScale / 64.
    case 2: return [v](CharAtr& atr) { atr.sizeScale = int32_t((uint32_t(v) + 1) * 64); };
    case 3: return field(&CharAtr::width);
    case 4: return field(&CharAtr::height);
    // Tag 5 replaces the whole body color with alpha forced to 0xFF, while tags 16 and 17 change
    // only the RGB or only the alpha.
    case 5: return [v](CharAtr& atr) { atr.bodyColor = (uint32_t(v) & 0xFFFFFFu) | 0xFF000000u; };
    case 16: return [v](CharAtr& atr) { atr.bodyColor = withRgb(atr.bodyColor, v); };
    case 17: return [v](CharAtr& atr) { atr.bodyColor = withAlpha(atr.bodyColor, v); };
    case 18: return field(&CharAtr::bodyEdgeX);
    case 19: return field(&CharAtr::bodyEdgeY);
    case 20: return field(&CharAtr::bodyEdgeStrength);
    case 21: return field(&CharAtr::bodyOffsetX);
    case 22: return field(&CharAtr::bodyOffsetY);
    // Tag 6 changes the decoration color exactly as tag 32 does, leaving its alpha as it was.
    case 6:
    case 32: return [v](CharAtr& atr) { atr.decorationColor = withRgb(atr.decorationColor, v); };
    case 33: return [v](CharAtr& atr) { atr.decorationColor = withAlpha(atr.decorationColor, v); };
    case 34: return field(&CharAtr::decorationEdgeX);
    case 35: return field(&CharAtr::decorationEdgeY);
    case 36: return field(&CharAtr::decorationEdgeStrength);
    case 37: return field(&CharAtr::decorationOffsetX);
    case 38: return field(&CharAtr::decorationOffsetY);
    case 7: // a decoration preset
        return [v](CharAtr& atr) {
            // Preset 0 zeroes every decoration field and makes the decoration transparent, 1 sets
            // only the decoration offsets, 2 only the decoration edges; any other value leaves the
            // attribute unchanged.
            switch (v) {
            case 0:
                setDecorationFields(atr, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
                atr.decorationColor = withAlpha(atr.decorationColor, 0);
                break;
            case 1: // shadow
                setDecorationFields(atr, { 0, 0, 0, 0, 0, 0, 0, 0, 2, 2 });
                atr.decorationColor = withAlpha(atr.decorationColor, 255);
                break;
            case 2: // outline
                setDecorationFields(atr, { 0, 0, 0, 0, 0, 2, 2, 2, 0, 0 });
                atr.decorationColor = withAlpha(atr.decorationColor, 255);
                break;
            default:
                break;
            }
        };
    // Any other tag gets an empty StyleChange.
    default:
        return {};
    }
}

// Reads the operands of a style command: the target and the style changes in list order. The
// preset tag 7 is a style tag only when presets are allowed.
struct StyleOperands {
    // Target window id from operand 0; it stays empty when that operand is absent and is handed to
    // target() as is.
    std::optional<int32_t> id;
    // Changes run in the order their operands were read, so a later change to the same field wins.
    std::vector<StyleChange> changes;

    void read(CodeReader& r, bool presets)
    {
        // One handler serves every int style tag and keeps the change in list order alongside the
        // face changes.
        auto add = [this](uint8_t tag, int32_t value) { changes.push_back(intStyleChange(tag, value)); };
        readOperandBlock(r, {
            { 0, id },
            Operand::onWString(1, [this](std::u16string face) {
                // The face is captured by value, so the change can run after the read has
                // finished.
                changes.push_back([face](CharAtr& atr) { atr.face = face; });
            }),
            Operand::onInt(2, 5, add),
            Operand::onInt(7, add).when(presets),
            Operand::onInt(16, 7, add),
            Operand::onInt(32, 7, add),
        });
    }
    // Works on a copy taken by value and returns it; the window is changed only when the caller
    // passes the result to a setter.
    CharAtr applied(CharAtr atr) const
    {
        for (const StyleChange& change : changes)
            change(atr);
        return atr;
    }
};

std::array<int32_t, 8> lineModeValues(const ruvo::textlayout::LineMode* mode, int32_t scriptAlignment)
{
    // A null mode falls back to a default-constructed LineMode.
    ruvo::textlayout::LineMode m = mode ? *mode : ruvo::textlayout::LineMode();
    // Index order is 0 to 2 indents, 3 alignment, 4 and 5 space above and below, 6 line spacing
    // and 7 paragraph spacing, matching the values array in paragraph().
    return { m.firstIndent, m.indent, m.endIndent, scriptAlignment, m.spaceAbove, m.spaceBelow, m.lineSpacing,
        m.paragraphSpacing };
}

// The window operands shared by 0x1F0 and 0x1F1.
struct WindowOperands {
    std::optional<int32_t> id;
    std::optional<int32_t> parent;
    std::array<std::optional<int32_t>, 4> area; // originX, originY, areaWidth, areaHeight
    // Set by any operand from tag 2 to 9, even when its value is rejected, so applyTo then
    // re-applies the area with the current values filling the gaps.
    bool areaGiven { false };
    // Unset slots keep the window's current auto-width parameters in applyTo.
    std::array<std::optional<int32_t>, 4> autoWidth;
    std::optional<int32_t> background;
    std::optional<bool> vertical;
    LayerAttributeSet attributes;

    void read(CodeReader& r)
    {
        readOperandBlock(r, {
            { 0, id },
            { 1, parent },
            Operand::onInt(2, 4, [this](uint8_t tag, int32_t value) {
                // Tags 2 to 5 fill area slots 0 to 3 directly.
                area[tag - 2] = value;
                areaGiven = true;
            }),
            // The origin as a kind: 0 to 2.
            Operand::onInt(6, 2, [this](uint8_t tag, int32_t value) {
                areaGiven = true;
                // Tags 6 and 7 put an origin kind into the originX and originY slots, e.g. tag 7
                // with value 1 sets area[1] to OriginZero + 1; values outside 0 to 2 are dropped.
                if (value >= 0 && value <= 2)
                    area[tag - 6] = TextArea::OriginZero + value;
            }),
            // The area size left to the text: -1.
            Operand::onBool(8, 2, [this](uint8_t tag, bool automatic) {
                areaGiven = true;
                // Tags 8 and 9 mark the width and height slots as -1 when true; false leaves the
                // slot unchanged.
                if (automatic)
                    area[tag - 6] = -1;
            }),
            { 10, background },
            { 11, vertical },
            { 12, 4, autoWidth.data() },
            attributeOperands(attributes),
        });
    }

    void applyTo(TextAreaLayer& w) const
    {
        // Each missing slot takes the window's current value, so one operand changes one
        // coordinate and keeps the rest.
        if (areaGiven) {
            w.changeWithinCanvas([&] {
                w.setTextArea(area[0].value_or(w.originX()), area[1].value_or(w.originY()),
                    area[2].value_or(w.areaWidth()), area[3].value_or(w.areaHeight()));
            });
        }
        if (autoWidth[0] || autoWidth[1] || autoWidth[2] || autoWidth[3]) {
            // Current parameters are read before the change, so they fill any unset slot.
            const std::array<int32_t, 4> current = w.autoWidthParams();
            w.changeWithinCanvas([&] {
                w.setAutoWidthParams(autoWidth[0].value_or(current[0]), autoWidth[1].value_or(current[1]),
                    autoWidth[2].value_or(current[2]), autoWidth[3].value_or(current[3]));
            });
        }
        if (background) {
            // -1 removes background key 0 with the all flag set; any other value installs it as a
            // single background image on key 0.
            if (*background == -1)
                w.removeBackground(0, true);
            else
                w.changeWithinCanvas([&] { w.setSingleBackground(0, false, 80, *background); });
        }
        // After the orientation changes, both the main and ruby attributes are applied to their
        // fonts again and the existing text and ranges are cleared.
        if (vertical) {
            w.setVertical(*vertical);
            w.applyCharAtrToFont(w.mainFont(), w.charAtr());
            w.applyCharAtrToFont(w.rubyFont(), w.rubyCharAtr());
            w.clearText();
            w.clearRanges();
        }
    }
};

}

void TextAreaLayerCmdExecutor::createWindow()
{
    // Builds a fresh layer, applies the window operands and then the attributes, and registers it
    // under the id, replacing a non-global layer that already has that id.
    WindowOperands operands;
    operands.read(*reader());
    // Without an id no window is made, but the command still finishes.
    if (operands.id) {
        int32_t id = *operands.id;
        WindowPtr window = std::dynamic_pointer_cast<TextAreaLayer>(m_layers.createLayer(TextAreaLayer::TypeName));
        if (window) {
            operands.applyTo(*window);
            window->applyPendingValues();
            LayerAttributeSet attributes = operands.attributes;
            // Defaults come from the negated id, e.g. id 5 gives -5.0.
            attributes.setDefaults(-double(id));
            attributes.applyTo(*window);
            window->applyPendingValues();
            std::shared_ptr<LayerManager::LayerInfo> existing = m_layers.findLayerInfo(id);
            // A global layer with the same id is not erased, so addLayer decides, and the window
            // is attached only when it was added; without a parent operand it attaches to -1.
            if (existing && !existing->global)
                m_layers.eraseLayer(id);
            if (m_layers.addLayer(id, window))
                m_layers.attachToLayer(window->getComponent(), operands.parent.value_or(-1));
        }
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::changeWindow()
{
    WindowOperands operands;
    operands.read(*reader());
    // Order matters: window operands first, then apply(), then the attribute operands, then the
    // pending values are flushed.
    if (WindowPtr window = target(operands.id)) {
        operands.applyTo(*window);
        apply(*window);
        operands.attributes.applyTo(*window);
        window->applyPendingValues();
        // The parent changes only when the operand is given.
        if (operands.parent)
            m_layers.attachToLayer(window->getComponent(), *operands.parent);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::removeBackground()
{
    std::optional<int32_t> id;
    int32_t key = 0;
    bool all = false;
    // Missing operands leave key 0 and all false.
    readOperandBlock(*reader(), { { 0, id }, { 1, key }, { 2, all } });
    if (WindowPtr window = target(id)) {
        window->removeBackground(key, all);
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::singleBackground()
{
    std::optional<int32_t> id;
    // Without operand 1 the image id stays -1.
    int32_t image = -1;
    int32_t key = 0;
    std::optional<int32_t> firstId;
    readOperandBlock(*reader(), { { 0, id }, { 1, image }, { 2, key }, { 3, firstId } });
    if (WindowPtr window = target(id)) {
        // Whether a first id was given is passed as a flag; when absent, 80 is passed in its
        // place.
        window->changeWithinCanvas([&] { window->setSingleBackground(key, firstId.has_value(), firstId.value_or(80), image); });
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::tileBackground()
{
    std::optional<int32_t> id;
    std::array<int32_t, 9> images;
    // Every unused slot stays -1; images beyond the ninth are dropped.
    images.fill(-1);
    size_t imageCount = 0;
    std::array<int32_t, 4> paddings {};
    int32_t key = 0;
    std::optional<int32_t> firstId;
    std::array<int32_t, 2> repeats {};
    readOperandBlock(*reader(), {
        { 0, id },
        Operand::onInt(1, [&](int32_t image) {
            if (imageCount < images.size())
                images[imageCount++] = image;
        }),
        { 2, 4, paddings.data() },
        { 6, key },
        { 7, firstId },
        { 8, 2, repeats.data() },
    });
    if (WindowPtr window = target(id)) {
        window->changeWithinCanvas([&] {
            window->setTileBackground(key, firstId.has_value(), firstId.value_or(80), images, paddings[0], paddings[1],
                paddings[2], paddings[3], repeats[0], repeats[1]);
        });
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::rubyStyle()
{
    StyleOperands operands;
    // Ruby styles allow the tag 7 preset and start from the window's current ruby attribute.
    operands.read(*reader(), true);
    if (WindowPtr window = target(operands.id))
        window->setRubyCharAtr(operands.applied(window->rubyCharAtr()));
    finishCommand();
}

void TextAreaLayerCmdExecutor::pushStyle()
{
    StyleOperands operands;
    // Pushing disallows the preset tag and stacks a copy of the current attribute with the changes
    // applied.
    operands.read(*reader(), false);
    if (WindowPtr window = target(operands.id))
        window->pushCharAtr(operands.applied(window->charAtr()));
    finishCommand();
}

void TextAreaLayerCmdExecutor::popStyle()
{
    if (WindowPtr window = readTargetOnly())
        window->popCharAtr();
    finishCommand();
}

// m_code picks the change; the result replaces the current attribute with setCharAtr, unlike
// pushStyle.
void TextAreaLayerCmdExecutor::styleStep()
{
    WindowPtr window = readTargetOnly();
    if (!window) {
        finishCommand();
        return;
    }
    CharAtr atr = window->charAtr();
    // Integer division: sizeScale 256 gives step 4, so SizeUp sets 320; a sizeScale of 100 gives
    // step 1.
    int32_t step = atr.sizeScale / 64;
    switch (m_code) {
    case SizeUp:
        // Steps stay within 1 to 16: up at 16 and down at 1 finish without changing anything.
        if (step >= 16) {
            finishCommand();
            return;
        }
        atr.sizeScale = (step + 1) * 64;
        break;
    case SizeDown:
        if (step <= 1) {
            finishCommand();
            return;
        }
        atr.sizeScale = (step - 1) * 64;
        break;
    case ItalicOn: atr.italic = true; break;
    case ItalicOff: atr.italic = false; break;
    // 700 and 400 are the usual bold and normal font weights.
    case BoldOn: atr.weight = 700; break;
    case BoldOff: atr.weight = 400; break;
    case Spare1On: atr.spareFlag1 = true; break;
    case Spare1Off: atr.spareFlag1 = false; break;
    case Spare2On: atr.spareFlag2 = true; break;
    case Spare2Off: atr.spareFlag2 = false; break;
    // Unlike preset tag 7, these also set body and decoration edge strength to 1.
    case Shadow:
        atr.decorationColor = withAlpha(atr.decorationColor, 255);
        setDecorationFields(atr, { 0, 0, 1, 0, 0, 0, 0, 1, 2, 2 });
        break;
    case Outline:
        atr.decorationColor = withAlpha(atr.decorationColor, 255);
        setDecorationFields(atr, { 0, 0, 1, 0, 0, 2, 2, 2, 0, 0 });
        break;
    // Every code not listed above lands here.
    default: // 0x20D, 0x20F: no decoration
        atr.decorationColor = withAlpha(atr.decorationColor, 0);
        setDecorationFields(atr, { 0, 0, 1, 0, 0, 0, 0, 1, 0, 0 });
        break;
    }
    window->setCharAtr(atr);
    finishCommand();
}

void TextAreaLayerCmdExecutor::setTabStops()
{
    std::optional<int32_t> id;
    std::vector<int32_t> stops;
    // The list is read into stops up to MaxTabStops entries.
    readOperandBlock(*reader(), { { 0, id }, Operand::list(1, stops, MaxTabStops) });
    if (WindowPtr window = target(id)) {
        // An empty list keeps the existing tab stops, though apply() still runs.
        if (!stops.empty())
            window->setTabStops(stops);
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::clearTabStops()
{
    if (WindowPtr window = readTargetOnly()) {
        window->clearTabStops();
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::inlineAlign()
{
    std::optional<int32_t> id;
    std::optional<int32_t> mode;
    readOperandBlock(*reader(), { { 0, id }, { 1, mode } });
    WindowPtr window = target(id);
    // A missing mode or one outside 0 to 3 is ignored; this command calls no apply().
    if (window && mode && *mode >= 0 && *mode <= 3)
        window->setInlineAlign(*mode);
    finishCommand();
}

void TextAreaLayerCmdExecutor::paragraph()
{
    std::optional<int32_t> id;
    // By default both the current paragraph and the mode for new lines change.
    bool current = true;
    bool newLines = true;
    // Values by LineMode index; index 3 is the alignment as a script code.
    std::array<std::optional<int32_t>, 8> values;
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, current },
        { 2, newLines },
        { 3, 3, &values[0] }, // first indent, indent, end indent
        { 6, values[3] },
        { 7, 2, &values[4] }, // space above and below
        Operand::onInt(9, [&values](int32_t v) {
            values[6] = v;
            values[7] = v;
        }),
        { 10, values[6] },
        { 11, values[7] },
    });
    WindowPtr window = target(id);
    if (!window) {
        finishCommand();
        return;
    }
    // Overlays the given values on base, e.g. only values[1] = 20 keeps base and sets the indent
    // to 20.
    auto merged = [&values](std::array<int32_t, 8> base) {
        for (size_t i = 0; i < base.size(); ++i)
            base[i] = values[i].value_or(base[i]);
        return base;
    };
    auto& document = window->document();
    if (current) {
        // The current paragraph is the last logical line; its mode is paired with the window's
        // current alignment.
        window->setCurrentLineMode(merged(
            lineModeValues(document.logicalLines().back()->lineMode.get(), window->getCurrentAlignment())));
    }
    if (newLines)
        window->setLineMode(merged(lineModeValues(document.lineMode().get(), window->getAlignment())));
    apply(*window);
    finishCommand();
}

}
