#pragma once

#include "app/settings/SettingItem.h"

#include <memory>

namespace tyr {

class GraphCmdExecutor;

// "VisualEffect": 0 no screen effects, 1 effects that fast forward skips, 2 effects that always
// play; other values are ignored. The item does not keep the graph executor alive: the setting
// manager outlives it, and an executor kept past the screen's effector would reach the freed
// effector when it goes (a transition running at exit). Without the executor the item reads 0.
class SettingItemVisualEffect final : public SettingItemChoice {
public:
    explicit SettingItemVisualEffect(std::shared_ptr<GraphCmdExecutor> graph);
    int32_t getIndex() const override;
    void setIndex(int32_t index) override;

private:
    std::weak_ptr<GraphCmdExecutor> m_graph;
};

}
