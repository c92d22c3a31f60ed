/*
 * Provides a font chooser for one virtual font, reading and writing the face through a
 * VirtualFontNameTable that may be shared and is looked up by the id. The table supplies the
 * caption, the pitch flags and the effective face; without a table, the caption and string are the
 * id and setString does nothing. The installed-face list is built on the first
 * getStringChoiceCount or getChoiceCaption call, using the entry's pitch flags at that moment, and
 * is then kept for the item's lifetime.
 */
#include "app/settings/SettingItemVirtualFontName.h"

#include "app/settings/VirtualFontNameTable.h"
#include "core/TextEncoding.h"
#include "platform/FontFamilyList.h"

namespace tyr {

SettingItemVirtualFontName::FontEnumerator::FontEnumerator(bool fixedPitchOnly, bool variablePitchOnly,
    const FamilyLister& lister)
{
    ruvo::platform::FontFamilyQuery query;
    // Faces are listed for the language of the system's ANSI code page.
    query.language = ruvo::platform::fontLanguageForCodePage(ruvo::util::getAnsiCodePage());
    query.fixedPitchOnly = fixedPitchOnly;
    query.variablePitchOnly = variablePitchOnly;
    // An empty std::function selects the system listing, and an injected lister replaces it.
    m_faces = lister ? lister(query) : ruvo::platform::listFontFamilies(query);
}

SettingItemVirtualFontName::SettingItemVirtualFontName(const std::u16string& id,
    std::shared_ptr<VirtualFontNameTable> table, FamilyLister lister)
    : SettingItemString(u"VirtualFontName_" + id, u"")
    , m_id(id)
    , m_table(std::move(table))
    , m_lister(std::move(lister))
{
}

SettingItemVirtualFontName::~SettingItemVirtualFontName() = default;

std::u16string SettingItemVirtualFontName::getCaption() const
{
    const VirtualFontNameTable::Entry* entry = m_table ? m_table->find(m_id) : nullptr;
    if (!entry)
        return m_id;
    // An empty caption shows the key through the message catalog.
    return entry->caption.empty() ? SettingItemString::getCaption() : entry->caption;
}

std::u16string SettingItemVirtualFontName::getString() const
{
    return m_table ? m_table->getFontName(m_id) : m_id;
}

void SettingItemVirtualFontName::setString(const std::u16string& value)
{
    if (m_table)
        m_table->setUserFace(m_id, value);
}

int32_t SettingItemVirtualFontName::getStringChoiceCount() const
{
    return static_cast<int32_t>(enumerator().faces().size());
}

std::optional<std::u16string> SettingItemVirtualFontName::getChoiceCaption(int32_t index) const
{
    const std::vector<std::u16string>& faces = enumerator().faces();
    if (index < 0 || static_cast<size_t>(index) >= faces.size())
        return std::u16string();
    return faces[static_cast<size_t>(index)];
}

const SettingItemVirtualFontName::FontEnumerator& SettingItemVirtualFontName::enumerator() const
{
    // The enumerator is created once, and the mutable pointer lets const getters fill it.
    if (!m_enumerator) {
        const VirtualFontNameTable::Entry* entry = m_table ? m_table->find(m_id) : nullptr;
        // Without an entry the flags are 0, so all faces are listed.
        int32_t flags = entry ? entry->pitchFlags : 0;
        m_enumerator = std::make_unique<FontEnumerator>((flags & VirtualFontNameTable::FixedPitchOnly) != 0,
            (flags & VirtualFontNameTable::VariablePitchOnly) != 0, m_lister);
    }
    return *m_enumerator;
}

}
