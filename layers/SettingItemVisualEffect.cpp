/*
 * Maps the three-way visual effect choice onto two flags of the graph executor. The executor is
 * reached through a weak pointer on each call.
 */
#include "layers/SettingItemVisualEffect.h"

#include "core/MessageCatalog.h"
#include "layers/GraphCmdExecutor.h"

namespace tyr {

SettingItemVisualEffect::SettingItemVisualEffect(std::shared_ptr<GraphCmdExecutor> graph)
    : SettingItemChoice(u"VisualEffect", u"")
    , m_graph(std::move(graph))
{
    addChoice(ruvo::core::translate("VisualEffect:SkipAlways"));
    addChoice(ruvo::core::translate("VisualEffect:Skippable"));
    addChoice(ruvo::core::translate("VisualEffect:NonSkippable"));
}

int32_t SettingItemVisualEffect::getIndex() const
{
    std::shared_ptr<GraphCmdExecutor> graph = m_graph.lock();
    if (!graph || !graph->areEffectsPlayed())
        return 0;
    // Played and skippable gives 1; played and not skippable gives 2; not played gives 0, whatever
    // the skippable flag is.
    return graph->isSkippable() ? 1 : 2;
}

void SettingItemVisualEffect::setIndex(int32_t index)
{
    std::shared_ptr<GraphCmdExecutor> graph = m_graph.lock();
    if (!graph || index < 0 || index > 2)
        return;
    // Index 0 sets not played and skippable, 1 sets played and skippable, and 2 sets played and
    // not skippable.
    graph->setEffectsPlayed(index != 0);
    graph->setSkippable(index != 2);
}

}
