#pragma once

#include "core/ChangeListener.h"

#include <memory>
#include <string>
#include <vector>

namespace ruvo::imagecompo {
class Component;
}
namespace ruvo::qiv {
class TextRenderer;
}

namespace tyr {

class VirtualFontNameTable;
class VyrReader;

// Binds the style sheet's text renderers to virtual fonts: each mapping names an element id of the
// sheet's "QivVirtualFontMapperEntry" rules, whose "text-renderer" then takes the face of a virtual
// font, now and whenever the table changes (heard through posted change events). The system windows
// under the root are repainted after a change. Main thread only.
class QivVirtualFontMapper final : public ruvo::core::ChangeListener {
public:
    struct Entry {
        std::u16string virtualId;
        std::shared_ptr<ruvo::qiv::TextRenderer> renderer;
    };

    // Listens to the table until destroyed. The root (the parent of the engine's windows) may be null.
    QivVirtualFontMapper(std::shared_ptr<VirtualFontNameTable> table, ruvo::imagecompo::Component* root);
    ~QivVirtualFontMapper() override;
    QivVirtualFontMapper(const QivVirtualFontMapper&) = delete;
    QivVirtualFontMapper& operator=(const QivVirtualFontMapper&) = delete;

    // The scenario's "QivVirtualFontMappings": records with the strings "QivId" and "VirtualId",
    // each added; then the faces are applied once.
    void readMappings(const VyrReader& reader);
    // An entry for the sheet's renderer of the element id, when both ids are given and the sheet has
    // one.
    void addMapping(const std::string& elementId, const std::u16string& virtualId);
    // Gives every renderer its virtual font's face where it differs, then repaints the root.
    void applyMappings();

    const std::vector<Entry>& entries() const { return m_entries; }

    void stateChanged(const ruvo::core::ChangeEvent& event) override;

private:
    std::shared_ptr<VirtualFontNameTable> m_table;
    ruvo::imagecompo::Component* m_root;
    std::vector<Entry> m_entries;
};

}
