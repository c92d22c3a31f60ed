#pragma once

#include "layers/LayerAttributes.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"

#include <cstdint>
#include <memory>

namespace tyr {

class ExecSpeed;
class GraphArea;
class LayerManager;
class ManagedLayer;
class VyrReader;

// Commands 0xa0 to 0xa8: a compact scene language over the graph layers 0 to 99 (simple image and
// colour layers under the graph area), each change covered by a numbered screen transition. A
// transition command prepares (captures the graph area and freezes it), changes the layers behind
// the frozen picture, then runs (captures the new picture and plays the effect), and by default
// waits for the effect's end. Durations in percent or graph units become milliseconds through the
// time scale (set by 0xa0, saved as this holder's record: one int32) and the speed.
class GraphCmdExecutor final : public CodeCmdExecutorImpl<GraphCmdExecutor>, public ContextHolder {
public:
    static constexpr int32_t kFirstGraphLayer = 0;
    static constexpr int32_t kLastGraphLayer = 99;
    static constexpr int32_t kDefaultScale = 100;

    // The fast-forward state and the reader may be null.
    GraphCmdExecutor(GraphArea* graphArea, std::shared_ptr<ExecSpeed> execSpeed, VyrReader* reader,
        std::shared_ptr<LayerManager> layerManager);
    ~GraphCmdExecutor() override;

    static const CodeCmdTableRow<GraphCmdExecutor>* commandTable();

    void pause() override;
    void resume() override;
    void finishNow() override;
    void abort() override;
    // Nothing to write while a transition is waited on; otherwise ruvo::io::IOException.
    void saveState(ruvo::io::OutputStream& stream) override;
    // A command that was waiting at save time finishes at once after load.
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    // ContextHolder: the time scale.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

    // The visual-effect setting: effects off replaces every transition by an immediate change;
    // skippable makes fast forward do the same.
    void setEffectsPlayed(bool played) { m_effectsPlayed = played; }
    bool areEffectsPlayed() const { return m_effectsPlayed; }
    void setSkippable(bool skippable) { m_skippable = skippable; }
    bool isSkippable() const { return m_skippable; }

    int32_t getTimeScale() const { return m_timeScale; }
    int32_t getSpeed() const { return m_speed; }
    bool isWaiting() const { return m_waiting; }
    // A percentage (or graph units) as milliseconds: ((p x scale x 10) / 100 x speed) / 100, with
    // 32-bit wrap-around products.
    int32_t toMilliseconds(int32_t percent) const;
    // The largest registered id from 99 down to 0, or -1.
    int32_t highestGraphLayerId() const;

private:
    using GraphAttributeSet = BasicLayerAttributeSet<LayerAttr::CommonCount>;
    struct LayerOperands;

    void clearScene();     // 0xa0
    void showLayer();      // 0xa1
    void clearLayers();    // 0xa2
    void addLayer();       // 0xa3
    void removeLayer();    // 0xa4
    void changeLayer();    // 0xa5
    void transition();     // 0xa6
    void waitEffect();     // 0xa7
    void runEffect();      // 0xa8
    // 0xa2 and 0xa8: effect (tag 0, plus the base unless negative), duration percent (1), no wait
    // (2); 0xa2 clears the graph layers behind the frozen picture.
    void effectCommand(int32_t effectBase, bool clearLayers);

    void prepare(int32_t effectId);
    void run(int32_t effectId, int32_t durationMs, bool noWait, int32_t ruleImageId, int32_t softness);
    void waitForEffect();
    void createImageLayer(int32_t id, GraphAttributeSet attributes);
    void createColorLayer(int32_t id, uint32_t color, GraphAttributeSet attributes);
    void placeLayer(int32_t id, const std::shared_ptr<ManagedLayer>& layer);
    bool isGraphTarget() const;
    void cancelWait();

    GraphArea* m_graphArea;
    std::shared_ptr<ExecSpeed> m_execSpeed;
    VyrReader* m_reader;
    std::shared_ptr<LayerManager> m_layerManager;
    int32_t m_timeScale { kDefaultScale };
    bool m_effectsPlayed { true };
    bool m_skippable { true };
    int32_t m_speed { kDefaultScale };
    bool m_waiting { false };
};

}
