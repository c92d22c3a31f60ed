#pragma once

#include "app/settings/SettingItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::platform {
struct FontFamilyQuery;
}

namespace tyr {

class VirtualFontNameTable;

// The player's face for one virtual font: a font chooser (kind 4) keyed "VirtualFontName_" + id
// whose string is the table's effective face and whose choices are the installed faces that meet
// the font's pitch requirement, listed once on first use. Stored as the face name.
class SettingItemVirtualFontName final : public SettingItemString {
public:
    using FamilyLister = std::function<std::vector<std::u16string>(const ruvo::platform::FontFamilyQuery&)>;

    // The installed faces for the requirement, listed on demand.
    class FontEnumerator {
    public:
        FontEnumerator(bool fixedPitchOnly, bool variablePitchOnly, const FamilyLister& lister);
        const std::vector<std::u16string>& faces() const { return m_faces; }

    private:
        std::vector<std::u16string> m_faces;
    };

    // The lister defaults to the system's fonts in the language of the ANSI code page.
    SettingItemVirtualFontName(const std::u16string& id, std::shared_ptr<VirtualFontNameTable> table,
        FamilyLister lister = {});
    ~SettingItemVirtualFontName() override;

    // The entry's caption, or the id when the table has no such entry.
    std::u16string getCaption() const override;
    int32_t getUiKind() const override { return UiFont; }
    std::u16string getString() const override;
    void setString(const std::u16string& value) override;
    int32_t getStringChoiceCount() const override;
    // Face i of the list; an empty text out of range.
    std::optional<std::u16string> getChoiceCaption(int32_t index) const override;

private:
    const FontEnumerator& enumerator() const;

    std::u16string m_id;
    std::shared_ptr<VirtualFontNameTable> m_table;
    FamilyLister m_lister;
    mutable std::unique_ptr<FontEnumerator> m_enumerator;
};

}
