/*
 * Runs the scenario's graph opcodes 0xa0 to 0xa8, which create, change and remove layers in the
 * graph-layer id range, attach them under the graph area (layer -3), and drive the area's
 * ImageEffector. A command that changes the picture first calls prepare, which freezes the current
 * scene as the "from" picture, then changes the layers. It then calls run, which captures the "to"
 * picture and either starts the effect or finishes at once. A waiting command finishes later
 * through the effector's completion callback, with m_waiting marking that state. m_timeScale is
 * this holder's whole save record.
 */
#include "layers/GraphCmdExecutor.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/GraphArea.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "layers/kinds/ColorLayer.h"
#include "layers/motion/ImageEffector.h"
#include "scenario/CodeReader.h"
#include "scenario/ExecSpeed.h"
#include "scenario/OperandTable.h"
#include "scenario/ImageResource.h"

#include <cstring>

namespace tyr {

namespace {

namespace A = LayerAttr;

// The global layer id of the graph area, under which every new graph layer is attached.
constexpr int32_t kGraphAreaId = -3;
// Change-form tags from 128 cancel a value: 128 plus an attribute tag. 145 cancels the colour, and
// 146 is read and ignored.
constexpr uint8_t kCancelBase = 128;
constexpr uint8_t kCancelColor = 145;
constexpr uint8_t kIgnoredFlag = 146;
constexpr int32_t kRuleEffect = 300;

// The attribute a layer operand tag describes, -1 for the other tags.
int attributeOfTag(uint8_t tag)
{
    // Tags 1, 2, 5, 6, 8, 17 and 18 are not attributes and map to -1.
    switch (tag) {
    case 0: return A::Image;
    case 3: return A::X;
    case 4: return A::Y;
    case 7: return A::Z;
    case 9: return A::Visible;
    case 10: return A::Opacity;
    case 11: return A::SX;
    case 12: return A::SY;
    case 13: return A::SOX;
    case 14: return A::SOY;
    case 15: return A::Angle;
    case 16: return A::HitOpacity;
    default: return -1;
    }
}

// Graph layers are image layers (known by their type name) or colour layers.
bool isImageLayer(const ManagedLayer* layer)
{
    return layer && std::strcmp(layer->getTypeName(), "ImageLayer") == 0;
}

// Multiplying as unsigned wraps modulo 2^32 instead of overflowing a signed int, which the
// language leaves undefined.
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// Signed division that cannot trap (INT32_MIN / -1 is never asked for here, divisors are 100).
int32_t divide(int32_t a, int32_t b) { return a / b; }

}

struct GraphCmdExecutor::LayerOperands {
    GraphAttributeSet attributes;
    int32_t effect { 0 };
    bool noWait { false };
    bool hasLayerId { false };
    int32_t layerId { 0 };
    // A percent of 100 gives the base duration from toMilliseconds.
    int32_t percent { 100 };
    bool hasColor { false };
    uint32_t color { 0 };
    bool force { false };

    // The layer operands of 0xa1, 0xa3 and 0xa5; the change form (0xa5) adds tag 18 (force) and
    // the cancel tags: 128 + an attribute tag drops that attribute, 145 the colour.
    void read(CodeReader& in, bool changeForm)
    {
        auto setInt = [this](uint8_t tag, int32_t value) { attributes.set(attributeOfTag(tag), double(value)); };
        auto setReal = [this](uint8_t tag, double value) { attributes.set(attributeOfTag(tag), value); };
        // A cancel tag minus 128 gives the attribute tag. For example, 131 becomes 3 (X), whose
        // set value is then dropped.
        auto cancel = [this](uint8_t tag, bool yes) {
            if (yes)
                attributes.reset(attributeOfTag(uint8_t(tag - kCancelBase)));
        };
        // The range forms read consecutive tags: 3 with 2 covers X and Y, and 10 with 3 covers
        // opacity, SX and SY. In the change form, 128+9 with 8 covers cancel tags 137 to 144,
        // which are Visible through HitOpacity.
        readOperandBlock(in, {
            Operand::onInt(0, setInt), // IMAGE
            { 1, effect },
            { 2, noWait },
            Operand::onInt(3, 2, setInt), // X, Y
            { 5, layerId, hasLayerId },
            { 6, percent },
            Operand::onInt(7, setInt), // Z
            Operand::onBool(9, [this](bool visible) { attributes.set(A::Visible, visible ? 1.0 : 0.0); }),
            Operand::onReal(10, 3, setReal), // OPACITY, SX, SY
            Operand::onInt(13, 2, setInt), // SOX, SOY
            Operand::onReal(15, 2, setReal), // ANGLE, HITOPACITY
            Operand::onInt(17, [this](int32_t rgb) {
                color = static_cast<uint32_t>(rgb);
                hasColor = true;
            }),
            Operand(18, force).when(changeForm),
            Operand::onBool(kCancelColor, [this](bool yes) {
                if (yes)
                    hasColor = false;
            }).when(changeForm),
            Operand::onBool(kIgnoredFlag, [](bool) {}).when(changeForm),
            Operand::onBool(kCancelBase + 0, cancel).when(changeForm),
            Operand::onBool(kCancelBase + 3, 2, cancel).when(changeForm),
            Operand::onBool(kCancelBase + 7, cancel).when(changeForm),
            Operand::onBool(kCancelBase + 9, 8, cancel).when(changeForm),
        });
    }
};

GraphCmdExecutor::GraphCmdExecutor(GraphArea* graphArea, std::shared_ptr<ExecSpeed> execSpeed, VyrReader* reader,
    std::shared_ptr<LayerManager> layerManager)
    : m_graphArea(graphArea)
    , m_execSpeed(std::move(execSpeed))
    , m_reader(reader)
    , m_layerManager(std::move(layerManager))
{
}

// Cancelling the wait first clears the completion callback, so the effector is not left holding a
// callback to this executor.
GraphCmdExecutor::~GraphCmdExecutor() { cancelWait(); }

const CodeCmdTableRow<GraphCmdExecutor>* GraphCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<GraphCmdExecutor> table[] = {
        { 0xa0, 0, &GraphCmdExecutor::clearScene },
        { 0xa1, 0, &GraphCmdExecutor::showLayer },
        { 0xa2, 0, &GraphCmdExecutor::clearLayers },
        { 0xa3, 0, &GraphCmdExecutor::addLayer },
        { 0xa4, 0, &GraphCmdExecutor::removeLayer },
        { 0xa5, 0, &GraphCmdExecutor::changeLayer },
        { 0xa6, 0, &GraphCmdExecutor::transition },
        { 0xa7, 0, &GraphCmdExecutor::waitEffect },
        { 0xa8, 0, &GraphCmdExecutor::runEffect },
        { 0, 0, nullptr },
    };
    return table;
}

int32_t GraphCmdExecutor::toMilliseconds(int32_t percent) const
{
    // For example, with percent 50, m_timeScale 20 and m_speed 100: 50*20*10 = 10000, divided by
    // 100 gives 100, then 100*100/100 gives 100 ms.
    int32_t scaled = divide(wrapMul(wrapMul(percent, m_timeScale), 10), 100);
    return divide(wrapMul(scaled, m_speed), 100);
}

int32_t GraphCmdExecutor::highestGraphLayerId() const
{
    if (!m_layerManager)
        return -1;
    // The scan runs from the top id downward, so the first layer found is the highest. With no
    // graph layer the result is -1.
    for (int32_t id = kLastGraphLayer; id >= kFirstGraphLayer; --id)
        if (m_layerManager->findLayerInfo(id))
            return id;
    return -1;
}

bool GraphCmdExecutor::isGraphTarget() const
{
    return m_graphArea && m_graphArea->getEffector() && m_graphArea->getEffector()->getTarget() == m_graphArea;
}

// Commands.

void GraphCmdExecutor::clearScene()
{
    // The rectangle is applied only when all four values were given and are non-negative.
    int32_t rect[4] = { -1, -1, -1, -1 };
    // Operand 4 writes m_timeScale directly, so it stays in effect for later commands and is
    // saved.
    readOperandBlock(*reader(), { { 0, 4, rect }, { 4, m_timeScale } });
    if (m_layerManager)
        m_layerManager->removeLayerRange(kFirstGraphLayer, kLastGraphLayer);
    if (m_graphArea && rect[0] >= 0 && rect[1] >= 0 && rect[2] >= 0 && rect[3] >= 0)
        m_graphArea->setPositionAndSize(rect[0], rect[1], rect[2], rect[3]);
    // Clearing the scene plays no transition: it neither prepares nor runs the effector.
    finishCommand();
}

void GraphCmdExecutor::showLayer()
{
    LayerOperands operands;
    operands.read(*reader(), false);
    // prepare runs before the old layers are removed, so the frozen "from" picture still shows
    // them.
    prepare(operands.effect);
    if (m_layerManager)
        m_layerManager->removeLayerRange(kFirstGraphLayer, kLastGraphLayer);
    // An image takes precedence over a colour. With neither, the command only clears the layers,
    // behind a transition.
    if (operands.attributes.isSet(A::Image))
        createImageLayer(operands.layerId, operands.attributes);
    else if (operands.hasColor)
        createColorLayer(operands.layerId, operands.color, operands.attributes);
    run(operands.effect, toMilliseconds(operands.percent), operands.noWait, -1, 0);
}

void GraphCmdExecutor::addLayer()
{
    LayerOperands operands;
    operands.read(*reader(), false);
    // Without an id, the layer goes just above the highest existing one; with no graph layers that
    // is -1 + 1 = 0.
    if (!operands.hasLayerId)
        operands.layerId = highestGraphLayerId() + 1;
    prepare(operands.effect);
    if (operands.attributes.isSet(A::Image))
        createImageLayer(operands.layerId, operands.attributes);
    else if (operands.hasColor)
        createColorLayer(operands.layerId, operands.color, operands.attributes);
    run(operands.effect, toMilliseconds(operands.percent), operands.noWait, -1, 0);
}

void GraphCmdExecutor::clearLayers() { effectCommand(100, true); }

void GraphCmdExecutor::runEffect() { effectCommand(200, false); }

void GraphCmdExecutor::effectCommand(int32_t effectBase, bool clearLayers)
{
    int32_t effect = 0;
    int32_t percent = 100;
    bool noWait = false;
    readOperandBlock(*reader(), { { 0, effect }, { 1, percent }, { 2, noWait } });
    // Non-negative effects are moved into the command's range: effect 0 for 0xa2 becomes 100, and
    // 3 for 0xa8 becomes 203. A negative effect stays negative, and run then finishes without
    // playing an effect.
    if (effect >= 0)
        effect += effectBase;
    prepare(effect);
    if (clearLayers && m_layerManager)
        m_layerManager->removeLayerRange(kFirstGraphLayer, kLastGraphLayer);
    run(effect, toMilliseconds(percent), noWait, -1, 0);
}

void GraphCmdExecutor::removeLayer()
{
    int32_t effect = 0;
    bool hasId = false;
    int32_t id = 0;
    int32_t percent = 100;
    bool noWait = false;
    readOperandBlock(*reader(), { { 0, effect }, { 1, id, hasId }, { 2, percent }, { 3, noWait } });
    // With no explicit id the topmost layer is removed. If there is none, -1 fails the range
    // check.
    if (!hasId)
        id = highestGraphLayerId();
    prepare(effect);
    if (m_layerManager && id >= kFirstGraphLayer && id <= kLastGraphLayer) {
        std::shared_ptr<LayerManager::LayerInfo> info = m_layerManager->findLayerInfo(id);
        // Global layers in the range are kept.
        if (info && !info->global)
            m_layerManager->eraseLayer(id);
    }
    run(effect, toMilliseconds(percent), noWait, -1, 0);
}

void GraphCmdExecutor::changeLayer()
{
    LayerOperands operands;
    operands.read(*reader(), true);
    std::shared_ptr<ManagedLayer> layer;
    if (operands.hasLayerId && m_layerManager)
        layer = m_layerManager->findLayer(operands.layerId);
    ColorLayer* colorLayer = dynamic_cast<ColorLayer*>(layer.get());
    bool changeable = colorLayer || isImageLayer(layer.get());
    // changeable implies a non-null layer, so layer is dereferenced only when a layer was found.
    ruvo::animation::AnimationTargetElement* target = changeable ? layer->getAnimationTarget() : nullptr;
    if (!target)
        changeable = false;

    // Without force, the command finishes at once if nothing would change and no prepared
    // transition is waiting to run.
    if (!operands.force) {
        // A transition prepared by an earlier command but not started must still be run, even when
        // the layer is unchanged.
        bool pendingSetUp = isGraphTarget() && !m_graphArea->getEffector()->isRunning();
        bool differs = false;
        if (operands.hasLayerId) {
            // A layer id that names a missing or unchangeable layer counts as a difference. With
            // no layer id at all, differs stays false.
            if (!changeable) {
                differs = true;
            } else {
                for (int id = 0; id < A::CommonCount && !differs; ++id)
                    differs = operands.attributes.isSet(id) && !(target->get(id) == operands.attributes.get(id));
                if (colorLayer && operands.hasColor && !differs) {
                    const int channels[3] = { ColorLayer::Red, ColorLayer::Green, ColorLayer::Blue };
                    for (int i = 0; i < 3 && !differs; ++i) {
                        // For colour 0x336699, i=0 shifts by 16 and gives 0x33 (51), then 0x66 and
                        // 0x99 follow.
                        int32_t byte = int32_t(operands.color >> (16 - 8 * i) & 0xFF);
                        const LayerAttributeDescriptor* d = colorLayer->getAttributeDescriptor(channels[i]);
                        int32_t scale = d && d->scale != 0 ? d->scale : 1;
                        // The byte is divided by the descriptor's scale in integers. With scale 2,
                        // a byte of 51 compares against 25.
                        differs = !(colorLayer->get(channels[i]) == double(byte / scale));
                    }
                }
            }
        }
        if (!pendingSetUp && !differs) {
            finishCommand();
            return;
        }
    }

    prepare(operands.effect);
    if (changeable) {
        // Only the attributes that were set are written. They take effect at target->apply.
        operands.attributes.applyTo(*target);
        if (colorLayer && operands.hasColor) {
            colorLayer->set(ColorLayer::Red, (operands.color >> 16) & 0xFF);
            colorLayer->set(ColorLayer::Green, (operands.color >> 8) & 0xFF);
            colorLayer->set(ColorLayer::Blue, operands.color & 0xFF);
        }
        target->apply();
    }
    run(operands.effect, toMilliseconds(operands.percent), operands.noWait, -1, 0);
}

void GraphCmdExecutor::transition()
{
    bool hasEffect = false;
    int32_t effect = 0;
    bool hasRule = false;
    int32_t ruleId = -1;
    int32_t softness = 0;
    bool noWait = false;
    // The default duration is the 100 percent value. Operand 1 gives a percent, and operand 5
    // gives raw milliseconds.
    int32_t duration = toMilliseconds(100);
    readOperandBlock(*reader(), {
        { 0, effect, hasEffect },
        Operand::onInt(1, [this, &duration](int32_t percent) { duration = toMilliseconds(percent); }),
        { 2, ruleId, hasRule },
        { 3, softness },
        { 4, noWait },
        { 5, duration }, // in milliseconds
    });
    // Without an explicit effect, a given rule image selects the rule effect (300); otherwise the
    // effect is 0, which is an immediate change.
    if (!hasEffect)
        effect = hasRule ? kRuleEffect : 0;
    prepare(effect);
    run(effect, duration, noWait, ruleId, softness);
}

void GraphCmdExecutor::waitEffect()
{
    bool finishNow = false;
    readOperandBlock(*reader(), { { 0, finishNow } });
    if (isGraphTarget() && m_graphArea->getEffector()->isRunning()) {
        if (finishNow) {
            m_graphArea->getEffector()->finish();
        } else {
            waitForEffect();
            return;
        }
    }
    finishCommand();
}

// The two halves of a transition.

void GraphCmdExecutor::prepare(int32_t effectId)
{
    if (!m_graphArea || !m_graphArea->getEffector())
        return;
    ImageEffector& effector = *m_graphArea->getEffector();
    // Any transition still running or frozen from an earlier command is finished before a new one
    // is set up.
    if (isGraphTarget())
        effector.finish();
    // Effect 0 captures nothing. The target is checked again because finish may have detached the
    // area.
    if (effectId != 0 && !isGraphTarget() && effector.attach(m_graphArea)) {
        effector.capture(ImageEffector::CaptureFrom);
        effector.showFromPicture();
        effector.freeze();
    }
}

void GraphCmdExecutor::run(int32_t effectId, int32_t durationMs, bool noWait, int32_t ruleImageId, int32_t softness)
{
    // A negative effect, or an area the effector is not attached to, finishes the command with no
    // transition.
    if (effectId < 0 || !isGraphTarget()) {
        finishCommand();
        return;
    }
    ImageEffector& effector = *m_graphArea->getEffector();
    bool fastForward = m_execSpeed && m_execSpeed->isFastForward();
    // In each of these cases the layers have already changed and the frozen picture is released,
    // so the change shows at once.
    if ((fastForward && m_skippable) || !m_effectsPlayed || effectId == 0 || durationMs <= 0) {
        effector.detach();
        finishCommand();
        return;
    }
    std::shared_ptr<ruvo::image::Image> rule;
    if (ruleImageId != -1)
        rule = getImageResource(m_reader, ruleImageId);
    // A rule transition whose rule picture is missing or cannot be read has nothing to wipe by: it
    // becomes an immediate change rather than a blank screen for its duration.
    if (effectId == kRuleEffect && !rule) {
        effector.detach();
        finishCommand();
        return;
    }
    // The "to" picture is captured after the layer changes, so the effect runs from the old scene
    // to the new one.
    effector.capture(ImageEffector::CaptureTo);
    if (rule)
        effector.setRulePicture(rule, softness);
    effector.start(effectId, durationMs);
    // With noWait, or when the effect ended during start, the command finishes now.
    if (!noWait && isGraphTarget() && effector.isRunning()) {
        waitForEffect();
        return;
    }
    finishCommand();
}

void GraphCmdExecutor::waitForEffect()
{
    m_waiting = true;
    // The effect ends outside the decoder's call (its last frame, a skip): finishing is the
    // waiting command's work, and what it throws fails that command.
    m_graphArea->getEffector()->setCompletionCallback([this] {
        m_waiting = false;
        runCommandWork([this] { finishCommand(); });
    });
}

void GraphCmdExecutor::cancelWait()
{
    // The callback is cleared only while the area is still the effector's target; m_waiting is
    // reset either way.
    if (m_waiting && isGraphTarget())
        m_graphArea->getEffector()->setCompletionCallback(nullptr);
    m_waiting = false;
}

// Graph layers.

void GraphCmdExecutor::createImageLayer(int32_t id, GraphAttributeSet attributes)
{
    // Ids outside the graph range, or no layer manager, create nothing.
    if (id < kFirstGraphLayer || id > kLastGraphLayer || !m_layerManager)
        return;
    std::shared_ptr<ManagedLayer> layer = m_layerManager->createLayer("ImageLayer");
    if (!isImageLayer(layer.get()) || !layer->getAnimationTarget())
        return;
    // The defaults are filled from the negated id; for id 5 that value is -5.
    attributes.setDefaults(-double(id));
    ruvo::animation::AnimationTargetElement& target = *layer->getAnimationTarget();
    attributes.applyTo(target);
    target.apply();
    placeLayer(id, layer);
}

void GraphCmdExecutor::createColorLayer(int32_t id, uint32_t color, GraphAttributeSet attributes)
{
    if (id < kFirstGraphLayer || id > kLastGraphLayer || !m_layerManager)
        return;
    std::shared_ptr<ColorLayer> layer = makeComponentLayer<ColorLayer>();
    attributes.setDefaults(-double(id));
    attributes.applyTo(*layer);
    // A colour layer is sized to the graph area's current rectangle, or 0 by 0 without an area.
    layer->set(ColorLayer::Width, m_graphArea ? m_graphArea->getRect().width : 0);
    layer->set(ColorLayer::Height, m_graphArea ? m_graphArea->getRect().height : 0);
    layer->set(ColorLayer::Red, (color >> 16) & 0xFF);
    layer->set(ColorLayer::Green, (color >> 8) & 0xFF);
    layer->set(ColorLayer::Blue, color & 0xFF);
    layer->apply();
    placeLayer(id, layer);
}

void GraphCmdExecutor::placeLayer(int32_t id, const std::shared_ptr<ManagedLayer>& layer)
{
    std::shared_ptr<LayerManager::LayerInfo> existing = m_layerManager->findLayerInfo(id);
    // A non-global layer already at the id is replaced. A global one is left for addLayer to deal
    // with.
    if (existing && !existing->global)
        m_layerManager->eraseLayer(id);
    // The layer is attached under the graph area only when addLayer accepted it.
    if (m_layerManager->addLayer(id, layer))
        m_layerManager->attachToLayer(layer->getComponent(), kGraphAreaId);
}

// Executor and holder operations.

void GraphCmdExecutor::pause()
{
    if (isGraphTarget())
        m_graphArea->getEffector()->pause();
}

void GraphCmdExecutor::resume()
{
    // Only a paused effect is resumed.
    if (isGraphTarget() && m_graphArea->getEffector()->getRunState() == ImageEffector::Paused)
        m_graphArea->getEffector()->resume();
}

void GraphCmdExecutor::finishNow()
{
    if (isGraphTarget())
        m_graphArea->getEffector()->finish();
}

void GraphCmdExecutor::abort()
{
    // The decoder is being reset: the command is dropped, not finished.
    cancelWait();
    clear();
    if (isGraphTarget())
        m_graphArea->getEffector()->finish();
}

void GraphCmdExecutor::saveState(ruvo::io::OutputStream&)
{
    // A save is possible only while a command waits on its transition. Otherwise the save fails
    // with an IOException.
    if (!m_waiting)
        throw ruvo::io::IOException("graph command: no transition to save");
}

void GraphCmdExecutor::restoreState(ruvo::io::InputStream&, int, CodeReader* reader, Decoder* decoder, bool)
{
    // The transition is not restored. The command is rebound to the reader and decoder and
    // finished at once.
    begin(reader, decoder);
    m_waiting = false;
    finishCommand();
}

bool GraphCmdExecutor::reset()
{
    m_timeScale = kDefaultScale;
    return true;
}

void GraphCmdExecutor::save(ruvo::io::OutputStream& stream) { ruvo::io::writeInt32(stream, m_timeScale); }

bool GraphCmdExecutor::load(ruvo::io::InputStream& stream)
{
    // The scale is taken as read, with no range check.
    m_timeScale = ruvo::io::readInt32(stream);
    return true;
}

}
