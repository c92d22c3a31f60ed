#pragma once

#include "core/AnimationManager.h"
#include "core/AnimationTaskParams.h"
#include "layers/ManagedLayer.h"
#include "scenario/ContextHolder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo::animation {
class AnimationListener;
}
namespace ruvo::image {
class Image;
}

namespace tyr {

class LayerManager;
class VyrReader;

// What addAnimation takes: the layer and the task parameters. The parameters' target is filled in by
// addAnimation.
struct DynamicLayerAnimation {
    int32_t layerId { 0 };
    // Keep the images of resource-valued key values loaded while the task lives.
    bool preload { true };
    ruvo::animation::AnimationTaskParams params;
};

// Animates layer attributes: numbered keyframe tasks, each bound to one attribute of one layer through
// the layer's animation target, stepped 60 times a second by the owned animation manager. Images named
// by resource-valued keys stay loaded while their task exists; the tasks of a layer go with it; the
// running tasks are saved with the game (the "DLC3" record) and continue after a load where their curve
// was, shifted by the timer time that passed in between; a task stopped by a failure of its work is
// saved as such. Main thread only.
class DynamicLayerController final : public ContextHolder, public ManagedLayerDeleteListener {
public:
    // Written as the layer id of a task whose target is no registered layer.
    static constexpr int32_t kNoLayer = INT32_MIN;

    // Neither is owned; both must outlive the controller (and the layer manager must know it as a
    // delete listener for the layer deletion to reach it).
    DynamicLayerController(LayerManager& layers, VyrReader& reader);
    ~DynamicLayerController() override;
    DynamicLayerController(const DynamicLayerController&) = delete;
    DynamicLayerController& operator=(const DynamicLayerController&) = delete;

    // Creates the stopped task of the id for the record's layer, replacing any task of the id and the
    // images it held. Nothing when the layer does not exist or has no animation target. Integer-valued
    // attributes are animated in steps; missing key times are spread evenly over the duration.
    void addAnimation(int32_t id, DynamicLayerAnimation animation);
    // Removes the task and its image references; unknown ids are ignored.
    void removeAnimation(int32_t id);
    // Every id from first to last inclusive; nothing when last < first.
    void removeAnimationRange(int32_t first, int32_t last);
    void removeLayerAnimations(int32_t layerId);
    void removeTargetAnimations(const ruvo::animation::AnimationTargetElement* target);
    void removeAllAnimations();

    // B starts when A ends (once, however often it is chained); nothing unless both exist.
    void chainAnimations(int32_t a, int32_t b);
    void unchainAnimations(int32_t a, int32_t b);
    // Starts the task from the timer queue's current pass time (it waits for its delay, then runs).
    void restartAnimation(int32_t id);
    void restartAnimationRange(int32_t first, int32_t last);
    // Stops a running or waiting task at the timer queue's current pass time, see AnimationTask::stop.
    void stopAnimation(int32_t id, bool jumpToEnd, bool startFollowUps);

    // Called after any change of the tasks but a restart: an addition or replacement, a removal
    // (explicit, by a layer's deletion, by reset or by load), a chain, an unchain or a stop; so that
    // whoever waits for a task learns that it may be gone or may never run again
    // (AnimationTaskManager::canStillRun). One observer; null clears it.
    void setChangeObserver(std::function<void()> observer) { m_changeObserver = std::move(observer); }

    void addAnimationListener(ruvo::animation::AnimationListener* listener);
    void removeAnimationListener(ruvo::animation::AnimationListener* listener);

    ruvo::animation::AnimationManager& animationManager() { return m_manager; }
    // The task of the id, or null.
    std::shared_ptr<ruvo::animation::AnimationTask> findAnimation(int32_t id) const;
    // The number of images held for the id (for tests and diagnostics).
    size_t countResourceReferences(int32_t id) const;

    // ManagedLayerDeleteListener: the deleted layer's tasks go.
    void layerDeleted(int32_t id, ManagedLayer& layer) override;

    // ContextHolder: reset removes every task; save and load the "DLC3" record. Load binds every task to
    // its layer by id (so the layer manager loads first) and silently drops tasks whose layer is gone;
    // another tag gives false, short data or an unknown resource name ruvo::io::IOFormatException.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    struct ResourceReference {
        int32_t id;
        std::shared_ptr<ruvo::image::Image> image;
    };

    void changed() const;
    void dropResourceReferences(int32_t id);
    void keepResourceReferences(int32_t id, const DynamicLayerAnimation& animation,
        const LayerAttributeDescriptor* descriptor);
    bool hasResourceReferences(int32_t id) const;
    // The descriptor of the task's property when its target is a registered layer.
    const LayerAttributeDescriptor* descriptorOf(const ruvo::animation::AnimationTargetElement* target,
        int32_t property, int32_t& layerId) const;

    ruvo::animation::AnimationManager m_manager;
    LayerManager& m_layers;
    VyrReader& m_reader;
    std::vector<ResourceReference> m_references;
    std::function<void()> m_changeObserver;
};

}
