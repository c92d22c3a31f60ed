/*
 * Binds style-sheet text renderers to virtual font names. Each mapping makes a throwaway,
 * invisible component so the style rules resolve its "text-renderer", and keeps only that renderer
 * with the virtual id. applyMappings then pushes the table's face name into every kept renderer
 * and repaints. The mapper registers with the table in the constructor and unregisters in the
 * destructor, and it reapplies the faces whenever the table posts a change.
 */
#include "app/settings/QivVirtualFontMapper.h"

#include "app/settings/VirtualFontNameTable.h"
#include "core/TextEncoding.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"
#include "ui/ComponentHandle.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextRenderer.h"
#include "ui/UIComponent.h"

namespace tyr {

namespace {

// An element that exists only to look up its style; never shown.
class QivVirtualFontMapperEntryComponent final : public ruvo::qiv::UIComponent {
public:
    explicit QivVirtualFontMapperEntryComponent(std::string id)
        : UIComponent(nullptr, std::move(id), "", "QivVirtualFontMapperEntry")
    {
    }
    ruvo::qiv::Size getPreferredSize() override { return {}; }
    ruvo::qiv::Insets getBackgroundInsets() override { return {}; }
};

}

QivVirtualFontMapper::QivVirtualFontMapper(std::shared_ptr<VirtualFontNameTable> table,
    ruvo::imagecompo::Component* root)
    : m_table(std::move(table))
    , m_root(root)
{
    if (m_table)
        m_table->addListener(this);
}

QivVirtualFontMapper::~QivVirtualFontMapper()
{
    if (m_table)
        m_table->removeListener(this);
}

void QivVirtualFontMapper::readMappings(const VyrReader& reader)
{
    if (VyrOptionTuplePtr mappings = reader.getOptionTuple("QivVirtualFontMappings")) {
        for (const VyrOptionPtr& node : mappings->items) {
            VyrOptionMapPtr record = toVyrOptionMap(node);
            auto elementId = record ? toVyrOptionString(record->find("QivId")) : nullptr;
            auto virtualId = record ? toVyrOptionString(record->find("VirtualId")) : nullptr;
            // The element id is encoded from UTF-16 into the ANSI code page, the form the
            // component ids take.
            if (elementId && virtualId)
                addMapping(ruvo::util::encodeString(elementId->value, ruvo::util::getAnsiCodePage()), virtualId->value);
        }
    }
    applyMappings();
}

void QivVirtualFontMapper::addMapping(const std::string& elementId, const std::u16string& virtualId)
{
    if (elementId.empty() || virtualId.empty())
        return;
    // The component is dropped at the end of this call; only the renderer outlives it.
    auto element = ruvo::imagecompo::makeComponent<QivVirtualFontMapperEntryComponent>(elementId);
    auto renderer = ruvo::qiv::getStyleObjectProperty<ruvo::qiv::TextRenderer>(element.get(), "text-renderer");
    if (renderer)
        m_entries.push_back({ virtualId, std::move(renderer) });
}

void QivVirtualFontMapper::applyMappings()
{
    for (const Entry& entry : m_entries) {
        // Without a table, the virtual id itself is used as the face.
        std::u16string face = m_table ? m_table->getFontName(entry.virtualId) : entry.virtualId;
        if (face != entry.renderer->face())
            entry.renderer->setFace(face);
    }
    // A root with zero width or height is not repainted.
    if (m_root && m_root->getRect().width > 0 && m_root->getRect().height > 0)
        m_root->invalidateAll();
}

void QivVirtualFontMapper::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // Events from any other source are ignored.
    if (m_table && event.source == m_table.get())
        applyMappings();
}

}
