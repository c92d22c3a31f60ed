#pragma once

#include "app/settings/SettingItem.h"

#include <memory>

namespace tyr {

class GraphCmdExecutor;

// "VisualEffect": 0 no screen effects, 1 effects that fast forward skips, 2 effects that always
// play; other values are ignored.
class SettingItemVisualEffect final : public SettingItemChoice {
public:
    explicit SettingItemVisualEffect(std::shared_ptr<GraphCmdExecutor> graph);
    int32_t getIndex() const override;
    void setIndex(int32_t index) override;

private:
    std::shared_ptr<GraphCmdExecutor> m_graph;
};

}
