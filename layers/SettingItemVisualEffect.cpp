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
    if (!m_graph || !m_graph->areEffectsPlayed())
        return 0;
    return m_graph->isSkippable() ? 1 : 2;
}

void SettingItemVisualEffect::setIndex(int32_t index)
{
    if (!m_graph || index < 0 || index > 2)
        return;
    m_graph->setEffectsPlayed(index != 0);
    m_graph->setSkippable(index != 2);
}

}
