/*
 * Helpers that turn free-form names into single path elements and split backslash key paths into
 * their parts.
 */
#include "app/settings/PathElement.h"

namespace ruvo::util {

std::u16string escapePathElement(std::u16string_view name)
{
    static constexpr char16_t s_hex[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        // "..\x" becomes "%2E.%5Cx": only the first dot is escaped.
        bool escape = c == u'%' || c == u'/' || c == u'\\' || c == u':' || c < 0x20 || c == 0x7F || (i == 0 && c == u'.');
        if (escape) {
            out.push_back(u'%');
            out.push_back(s_hex[(c >> 4) & 0xF]);
            out.push_back(s_hex[c & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::u16string> splitKeyPath(std::u16string_view path)
{
    std::vector<std::u16string> elements;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find(u'\\', pos);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > pos)
            elements.emplace_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return elements;
}

}
