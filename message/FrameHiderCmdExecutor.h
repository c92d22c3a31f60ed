#pragma once

#include "input/usercmd/UserCmd.h"
#include "layers/ManagedLayer.h"
#include "message/FrameHider.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"

#include <memory>
#include <vector>

namespace tyr {

class ExecSpeed;
class LayerManager;
class NativeFunctionManager;

// The scenario's side of the frame hider: 0x50 adds and removes layers as frames, switches the
// player's "HideFrames" on or off and shows or hides the frames; 0x51 shows them, 0x52 hides them.
// The script's visible flag, not the hide count, decides: a second 0x52 does nothing. While fast
// forward runs the frames change without effect. Deleted layers leave the frames. A game context
// holder: the visible flag, the HideFrames switch and the layers it added.
class FrameHiderCmdExecutor final : public CodeCmdExecutorImpl<FrameHiderCmdExecutor>,
                                    public FrameHiderNotify,
                                    public ContextHolder,
                                    public ManagedLayerDeleteListener {
public:
    enum Code : uint32_t {
        Configure = 0x50,
        Show = 0x51,
        Hide = 0x52,
    };

    // The hider and the layer manager are not owned and must outlive the executor; the user
    // command and the fast-forward state may be null.
    FrameHiderCmdExecutor(FrameHider& hider, std::shared_ptr<UserCmd> hideFrames, ExecSpeed* execSpeed,
        LayerManager& layers);
    ~FrameHiderCmdExecutor() override;

    static const CodeCmdTableRow<FrameHiderCmdExecutor>* commandTable();

    void finishNow() override;
    void abort() override;
    // A pending show or hide is not saved; restoring one finishes it at once.
    void saveState(ruvo::io::OutputStream&) override {}
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    void hidden(FrameHider&) override { notified(); }
    void shown(FrameHider&) override { notified(); }
    void layerDeleted(int32_t id, ManagedLayer& layer) override { removeLayerFrame(id, &layer); }

    // The layer's component joins the frames (the id is remembered once).
    void addLayerFrame(int32_t id);
    // The layer (looked up when not given) leaves the frames when this executor added it.
    void removeLayerFrame(int32_t id, ManagedLayer* layer = nullptr);
    // Shows or hides the frames at once when the flag changes.
    void setFramesVisible(bool visible);

    bool isVisible() const { return m_visible; }
    bool isHideFramesEnabled() const { return m_hideFramesEnabled; }
    const std::vector<int32_t>& layerIds() const { return m_layerIds; }

    bool reset() override;
    // byte visible, byte hideFramesEnabled, u32 count, the layer ids as i32.
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    void configure();
    void show();
    void hide();
    // Starts a show or hide; the running command (if any) finishes when it is done.
    void change(bool visible, bool instant);
    void notified();
    void setHideFramesEnabled(bool enabled);
    bool skipping() const;

    FrameHider& m_hider;
    std::shared_ptr<UserCmd> m_hideFrames;
    ExecSpeed* m_execSpeed;
    LayerManager& m_layers;
    bool m_visible { true };
    bool m_hideFramesEnabled { true };
    bool m_waiting { false };
    UserCmdDisabler m_disabler;
    std::vector<int32_t> m_layerIds;
};

// Registers the three natives addLayerFrame, removeLayerFrame and setFramesVisible (one integer
// argument each); once the executor is gone they only check their argument.
void initFrameHiderFunctions(NativeFunctionManager& natives, std::shared_ptr<FrameHiderCmdExecutor> executor);

}
