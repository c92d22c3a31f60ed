/*
 * Script commands and natives that decide which layers' components belong to the frame hider and
 * whether the frames are shown. m_visible holds the requested visibility, and change forwards it
 * to the counted hider, finishing the command either at once or when the hider calls back.
 * m_layerIds records only the layers this executor added, so reset and save handle only those. The
 * executor registers as a layer delete listener for its whole lifetime and keeps visibility, the
 * hide-frames flag and the layer ids as context.
 */
#include "message/FrameHiderCmdExecutor.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerManager.h"
#include "scenario/OperandTable.h"
#include "scenario/ExecSpeed.h"
#include "scenario/ExecutionContext.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VMException.h"
#include "scenario/Value.h"

#include <algorithm>
#include <optional>

namespace tyr {

namespace {

// The integer argument of a frame-hider native: the cell below the top.
int32_t nativeArgument(ketvm::ExecutionContext& context)
{
    // The argument is the cell just below the top, so fewer than two cells throws.
    if (context.size() < 2)
        throw ketvm::VMException("Short stack size.");
    const ketvm::Value& value = context.cellAt(context.size() - 2);
    if (value.tag != ketvm::ValueTag::Int32)
        throw ketvm::VMException("Type mismatch.");
    return value.i32;
}

}

FrameHiderCmdExecutor::FrameHiderCmdExecutor(FrameHider& hider, std::shared_ptr<UserCmd> hideFrames,
    ExecSpeed* execSpeed, LayerManager& layers)
    : m_hider(hider)
    , m_hideFrames(std::move(hideFrames))
    , m_execSpeed(execSpeed)
    , m_layers(layers)
{
    m_layers.addDeleteListener(this);
}

FrameHiderCmdExecutor::~FrameHiderCmdExecutor()
{
    m_layers.removeDeleteListener(this);
}

const CodeCmdTableRow<FrameHiderCmdExecutor>* FrameHiderCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<FrameHiderCmdExecutor> rows[] = {
        { Configure, 0, &FrameHiderCmdExecutor::configure },
        { Show, 1, &FrameHiderCmdExecutor::show },
        { Hide, 1, &FrameHiderCmdExecutor::hide },
        { 0, 0, nullptr },
    };
    return rows;
}

bool FrameHiderCmdExecutor::skipping() const
{
    // Without an ExecSpeed, changes are never made instant on account of fast forward.
    return m_execSpeed && m_execSpeed->isFastForward();
}

void FrameHiderCmdExecutor::configure()
{
    std::optional<bool> visible;
    std::optional<bool> hideFramesEnabled;
    // Tags 2 and 3 add or remove layers as the block is read, before the visibility below is
    // applied.
    readOperandBlock(*reader(), {
        { 0, visible },
        { 1, hideFramesEnabled },
        Operand::onInt(2, [this](int32_t id) { addLayerFrame(id); }),
        Operand::onInt(3, [this](int32_t id) { removeLayerFrame(id); }),
    });
    // The enabled flag is applied before any visibility change.
    if (hideFramesEnabled)
        setHideFramesEnabled(*hideFramesEnabled);
    // When visibility is unchanged or absent the command completes at once; otherwise the change
    // is instant under fast forward.
    if (visible && *visible != m_visible) {
        m_visible = *visible;
        change(m_visible, skipping());
    } else {
        finishCommand();
    }
}

void FrameHiderCmdExecutor::show()
{
    if (m_visible) {
        finishCommand();
        return;
    }
    m_visible = true;
    change(true, skipping());
}

void FrameHiderCmdExecutor::hide()
{
    if (!m_visible) {
        finishCommand();
        return;
    }
    m_visible = false;
    change(false, skipping());
}

void FrameHiderCmdExecutor::change(bool visible, bool instant)
{
    // Set before calling the hider because a hider may call notified from inside show or hide, and
    // notified finishes only while m_waiting holds.
    m_waiting = true;
    bool started = visible ? m_hider.show(this, instant) : m_hider.hide(this, instant);
    // When the call only moved the count no notification follows, so the command is finished here.
    if (!started) {
        m_waiting = false;
        finishCommand();
    }
}

void FrameHiderCmdExecutor::notified()
{
    // A notification that arrives with no change pending is ignored, so the command is finished at
    // most once.
    if (!m_waiting)
        return;
    m_waiting = false;
    finishCommand();
}

void FrameHiderCmdExecutor::finishNow()
{
    // Asks the hider to finish the change in progress; with none pending there is nothing to do.
    if (m_waiting)
        m_hider.complete();
}

void FrameHiderCmdExecutor::abort()
{
    if (m_waiting)
        m_hider.complete();
}

void FrameHiderCmdExecutor::restoreState(ruvo::io::InputStream&, int, CodeReader* reader, Decoder* decoder, bool)
{
    // Nothing was saved for the command, so a restored command completes immediately.
    begin(reader, decoder);
    finishCommand();
}

void FrameHiderCmdExecutor::setHideFramesEnabled(bool enabled)
{
    m_hideFramesEnabled = enabled;
    // The flag is always stored; m_disabler is used only when a hide-frames command exists.
    if (m_hideFrames)
        m_disabler.release(m_hideFrames.get(), enabled);
}

void FrameHiderCmdExecutor::addLayerFrame(int32_t id)
{
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(id);
    // An unknown layer, or a component the hider rejects, is not recorded, so m_layerIds lists
    // only frames this executor added.
    if (!layer || !m_hider.add(layer->getComponent()))
        return;
    if (std::find(m_layerIds.begin(), m_layerIds.end(), id) == m_layerIds.end())
        m_layerIds.push_back(id);
}

void FrameHiderCmdExecutor::removeLayerFrame(int32_t id, ManagedLayer* layer)
{
    std::shared_ptr<ManagedLayer> found;
    // When no layer is passed, it is looked up by id.
    if (!layer) {
        found = m_layers.findLayer(id);
        layer = found.get();
    }
    if (!layer || !layer->getComponent())
        return;
    auto known = std::find(m_layerIds.begin(), m_layerIds.end(), id);
    // Ids this executor did not add are left alone, so frames added elsewhere stay.
    if (known == m_layerIds.end())
        return;
    m_layerIds.erase(known);
    m_hider.remove(layer->getComponent());
}

void FrameHiderCmdExecutor::setFramesVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    // Always instant, whatever the fast-forward state.
    change(visible, true);
}

bool FrameHiderCmdExecutor::reset()
{
    setFramesVisible(true);
    setHideFramesEnabled(true);
    // The layers this executor added leave the frames with their ids, so that no frame outlives
    // its layer unseen by removeLayerFrame.
    std::vector<int32_t> ids = m_layerIds;
    // Iterates over a copy because removeLayerFrame erases from m_layerIds.
    for (int32_t id : ids)
        removeLayerFrame(id);
    // Also drops ids whose layer can no longer be found, since removeLayerFrame returns early for
    // those without erasing them.
    m_layerIds.clear();
    return true;
}

void FrameHiderCmdExecutor::save(ruvo::io::OutputStream& stream)
{
    // The order is visible, enabled, count, then the ids, which is the order load reads them back.
    stream.writeByte(m_visible ? 1 : 0);
    stream.writeByte(m_hideFramesEnabled ? 1 : 0);
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_layerIds.size()));
    for (int32_t id : m_layerIds)
        ruvo::io::writeInt32(stream, id);
}

bool FrameHiderCmdExecutor::load(ruvo::io::InputStream& stream)
{
    // Applied through the setters so that the hider and the disabler follow the saved values.
    // Saved ids whose layer is missing are skipped by addLayerFrame.
    setFramesVisible(ruvo::io::readByte(stream) != 0);
    setHideFramesEnabled(ruvo::io::readByte(stream) != 0);
    uint32_t count = ruvo::io::readUInt32(stream);
    for (uint32_t i = 0; i < count; ++i)
        addLayerFrame(ruvo::io::readInt32(stream));
    return true;
}

void initFrameHiderFunctions(NativeFunctionManager& natives, std::shared_ptr<FrameHiderCmdExecutor> executor)
{
    // Held weakly: the native manager outlives the executor at shutdown.
    std::weak_ptr<FrameHiderCmdExecutor> weak = executor;
    natives.registerFunction(0xEADF8958, 0x0EE2, 0x4B84, { 0xA1, 0xF3, 0xDC, 0x60, 0x5D, 0xD3, 0xD7, 0xF2 },
        [weak](ketvm::ExecutionContext& context) {
            // The argument is read before the lock, so a malformed stack throws even when the
            // executor is gone.
            int32_t id = nativeArgument(context);
            if (auto executor = weak.lock())
                executor->addLayerFrame(id);
        });
    natives.registerFunction(0x68A9908A, 0x2055, 0x4430, { 0x83, 0xC8, 0x2A, 0x78, 0x95, 0xC0, 0x3D, 0xAC },
        [weak](ketvm::ExecutionContext& context) {
            int32_t id = nativeArgument(context);
            if (auto executor = weak.lock())
                executor->removeLayerFrame(id);
        });
    natives.registerFunction(0xF8472C54, 0x7507, 0x407F, { 0x9E, 0x44, 0x64, 0x99, 0x2D, 0xC6, 0xAD, 0x6E },
        [weak](ketvm::ExecutionContext& context) {
            // Any nonzero int counts as visible.
            bool visible = nativeArgument(context) != 0;
            if (auto executor = weak.lock())
                executor->setFramesVisible(visible);
        });
}

}
