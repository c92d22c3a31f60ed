// libstdc++'s regular expressions copy std::function members in ways that GCC 12 reports as
// "may be used uninitialized" at -O2 (a false positive inside the library); this file holds the
// only use of them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/context/FileNamePattern.h"

#include <regex>

namespace tyr {

namespace {

// The text as code points: the library has no regular expressions over UTF-16.
std::wstring toCodePoints(std::u16string_view text)
{
    std::wstring wide;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        wide.push_back(static_cast<wchar_t>(c));
    }
    return wide;
}

}

struct FileNamePattern::Impl {
    std::wregex regex;
};

FileNamePattern::FileNamePattern(std::u16string_view pattern)
{
    try {
        m_impl = std::make_unique<Impl>(Impl { std::wregex(toCodePoints(pattern), std::regex::ECMAScript | std::regex::icase) });
    } catch (const std::regex_error&) {
        m_impl.reset();
    }
}

FileNamePattern::~FileNamePattern() = default;

bool FileNamePattern::matches(std::u16string_view name) const
{
    if (!m_impl)
        return false;
    try {
        return std::regex_match(toCodePoints(name), m_impl->regex);
    } catch (const std::regex_error&) {
        // The library gives up on patterns that need too much work for the name.
        return false;
    }
}

}
