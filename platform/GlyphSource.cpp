/*
 * Maps Windows font face names to installed family names by scanning a fixed alias table, ignoring
 * ASCII case. A name with no entry comes back unchanged, so callers can pass any face name through
 * it.
 */
#include "platform/GlyphSource.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace ruvo::platform {

namespace {

// Both views point at string literals, which live for the whole program, so table entries never
// dangle.
struct FamilyAlias {
    std::u16string_view windowsFace;
    std::u16string_view family;
};

// Windows faces the engine asks for by name, in their English and Japanese spellings.
constexpr FamilyAlias Aliases[] = {
    { u"MS Gothic", u"IPAGothic" },
    { u"MS UI Gothic", u"IPAPGothic" },
    { u"MS PGothic", u"IPAPGothic" },
    { u"MS Mincho", u"IPAMincho" },
    { u"MS PMincho", u"IPAPMincho" },
    { u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", u"IPAGothic" },          // ＭＳ ゴシック
    { u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", u"IPAPGothic" },   // ＭＳ Ｐゴシック
    { u"\uFF2D\uFF33 \u660E\u671D", u"IPAMincho" },                      // ＭＳ 明朝
    { u"\uFF2D\uFF33 \uFF30\u660E\u671D", u"IPAPMincho" },               // ＭＳ Ｐ明朝
    { u"MS Shell Dlg", u"sans-serif" },
    { u"MS Shell Dlg 2", u"sans-serif" },
    { u"MingLiU", u"sans-serif" },
    { u"SimHei", u"sans-serif" },
};

char16_t foldCase(char16_t c)
{
    // Only ASCII A to Z fold, so full-width and other non-ASCII characters must match exactly.
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // The four-iterator std::equal answers false when the lengths differ, so "MS Shell Dlg" does
    // not match "MS Shell Dlg 2".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

}

std::u16string installedFamilyFor(const std::u16string& windowsFace)
{
    auto it = std::find_if(std::begin(Aliases), std::end(Aliases),
        [&](const FamilyAlias& alias) { return equalsIgnoringCase(alias.windowsFace, windowsFace); });
    // The first match in table order wins. For example, "ms gothic" gives "IPAGothic", while
    // "Arial" comes back as given.
    return it != std::end(Aliases) ? std::u16string(it->family) : windowsFace;
}

}
