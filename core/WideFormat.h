#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace ruvo::util {

// One argument of a printf-style UTF-16 format, captured with its type so that a format that
// does not match its arguments (or a format that came from outside data) can never read memory
// it should not: a missing argument formats as 0 or as an empty string.
class FormatArg {
public:
    enum class Kind { None, Signed, Unsigned, Double, WideText, NarrowText, Pointer };

    FormatArg() = default;
    template<std::signed_integral T>
    FormatArg(T value) : m_kind(Kind::Signed), m_signed(value) {}
    template<std::unsigned_integral T>
    FormatArg(T value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    FormatArg(bool value) : m_kind(Kind::Signed), m_signed(value) {}
    FormatArg(char16_t value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    FormatArg(double value) : m_kind(Kind::Double), m_double(value) {}
    FormatArg(const char16_t* text) : m_kind(Kind::WideText), m_wide(text ? std::u16string_view(text) : std::u16string_view(u"(null)")) {}
    FormatArg(const std::u16string& text) : m_kind(Kind::WideText), m_wide(text) {}
    FormatArg(std::u16string_view text) : m_kind(Kind::WideText), m_wide(text) {}
    FormatArg(const char* text) : m_kind(Kind::NarrowText), m_narrow(text ? std::string_view(text) : std::string_view("(null)")) {}
    FormatArg(const std::string& text) : m_kind(Kind::NarrowText), m_narrow(text) {}
    FormatArg(std::string_view text) : m_kind(Kind::NarrowText), m_narrow(text) {}
    template<typename T>
        requires std::is_enum_v<T>
    FormatArg(T value) : FormatArg(std::underlying_type_t<T>(value)) {}
    FormatArg(std::nullptr_t) : m_kind(Kind::Pointer) {}
    FormatArg(const void* pointer) : m_kind(Kind::Pointer), m_unsigned(reinterpret_cast<uintptr_t>(pointer)) {}

    Kind kind() const { return m_kind; }
    // The value as a 64-bit integer (a double is truncated toward zero, text is 0).
    int64_t asSigned() const;
    uint64_t asUnsigned() const { return uint64_t(asSigned()); }
    double asDouble() const;
    std::u16string_view wideText() const { return m_wide; }
    std::string_view narrowText() const { return m_narrow; }

private:
    Kind m_kind { Kind::None };
    int64_t m_signed { 0 };
    uint64_t m_unsigned { 0 };
    double m_double { 0 };
    std::u16string_view m_wide;
    std::string_view m_narrow;
};

// Formats with the meanings of the Windows wide printf family: %s (and %ls, %ws) is a wide string,
// %S and %hs a narrow one (converted from the ANSI code page), %c a wide character, %d %i %u %o
// %x %X integers (32-bit unless h, hh, l, ll, I32, I64, I, z, j or t says otherwise), %f %e %g %a
// and their capitals, %p, and %%. Flags "-+ #0", width and precision (also as "*") work as usual.
// %n writes nothing. A text format never reaches the C library. The result is cut to maxUnits.
std::u16string formatWide(const char16_t* format, std::span<const FormatArg> args, size_t maxUnits = SIZE_MAX);

template<typename... Args>
std::u16string formatString(const char16_t* format, const Args&... args)
{
    const FormatArg list[] = { FormatArg(args)..., FormatArg() };
    return formatWide(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}
