/*
 * Formats a printf-style UTF-16 format string against a list of FormatArg values. Formatter copies
 * plain units and, for each '%', parses flags, width, precision and a length modifier, then hands
 * the next argument to one routine per conversion type. Arguments are consumed strictly in order,
 * including those taken by '*'. A missing argument reads as a default FormatArg, and a conversion
 * that cannot be parsed is copied verbatim. formatWide cuts the finished text to maxUnits.
 */
#include "core/WideFormat.h"

#include "core/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ruvo::util {

int64_t FormatArg::asSigned() const
{
    // Unsigned and pointer values are reinterpreted as their 64-bit pattern, so a value above
    // INT64_MAX becomes negative.
    switch (m_kind) {
    case Kind::Signed:
        return m_signed;
    case Kind::Unsigned:
    case Kind::Pointer:
        return int64_t(m_unsigned);
    case Kind::Double:
        // Out of range and NaN give the x86 result, the most negative value.
        if (!(m_double > -9223372036854775808.0 && m_double < 9223372036854775808.0))
            return std::numeric_limits<int64_t>::min();
        // Inside the range the conversion truncates toward zero: -2.7 gives -2.
        return int64_t(m_double);
    default:
        return 0;
    }
}

double FormatArg::asDouble() const
{
    // Pointer and text arguments give 0.
    switch (m_kind) {
    case Kind::Double:
        return m_double;
    case Kind::Signed:
        return double(m_signed);
    case Kind::Unsigned:
        return double(m_unsigned);
    default:
        return 0;
    }
}

namespace {

struct Spec {
    bool left { false };
    bool plus { false };
    bool space { false };
    bool alternate { false };
    bool zero { false };
    int width { 0 };
    // -1 means that no precision was given.
    int precision { -1 };
    int bits { 32 }; // integer width from the length modifier
    bool narrow { false }; // h or hs/hc: narrow text
    bool wide { false }; // l or w: wide text
};

class Formatter {
public:
    Formatter(std::span<const FormatArg> args)
        : m_args(args)
    {
    }

    std::u16string run(const char16_t* format)
    {
        // A null format gives an empty string.
        if (!format)
            return m_out;
        for (const char16_t* p = format; *p;) {
            if (*p != u'%') {
                m_out += *p++;
                continue;
            }
            p = conversion(p + 1);
        }
        return m_out;
    }

private:
    const FormatArg& next()
    {
        // Past the last argument, every conversion reads this default value instead of failing.
        static const FormatArg none;
        return m_index < m_args.size() ? m_args[m_index++] : none;
    }

    // Parses and formats one conversion after its "%"; returns the position after it.
    const char16_t* conversion(const char16_t* p)
    {
        // Kept so that a conversion that cannot be parsed is copied verbatim from its '%'.
        const char16_t* start = p - 1;
        Spec spec;
        // Flags may repeat and come in any order, up to the first other unit.
        for (;; ++p) {
            if (*p == u'-') spec.left = true;
            else if (*p == u'+') spec.plus = true;
            else if (*p == u' ') spec.space = true;
            else if (*p == u'#') spec.alternate = true;
            else if (*p == u'0') spec.zero = true;
            else break;
        }
        if (*p == u'*') {
            int64_t width = next().asSigned();
            // As in C, a negative '*' width means left alignment with its magnitude: -8 becomes
            // width 8 with '-'.
            if (width < 0) {
                spec.left = true;
                width = -width;
            }
            spec.width = int(std::min<int64_t>(width, MaxField));
            ++p;
        } else {
            spec.width = number(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                int64_t precision = next().asSigned();
                // A negative '*' precision counts as no precision.
                spec.precision = precision < 0 ? -1 : int(std::min<int64_t>(precision, MaxField));
                ++p;
            } else {
                spec.precision = number(p);
            }
        }
        p = lengthModifier(p, spec);
        char16_t type = *p;
        // The format ended inside the conversion: "%5" at the end is copied as "%5", though any
        // '*' arguments have already been consumed.
        if (type == 0) {
            m_out.append(start, p);
            return p;
        }
        ++p;
        switch (type) {
        case u'%': m_out += u'%'; break;
        case u'd': case u'i': integer(spec, next(), true, 10, false); break;
        case u'u': integer(spec, next(), false, 10, false); break;
        case u'o': integer(spec, next(), false, 8, false); break;
        case u'x': integer(spec, next(), false, 16, false); break;
        case u'X': integer(spec, next(), false, 16, true); break;
        case u'p': pointer(spec, next()); break;
        case u'c': character(spec, next(), spec.narrow); break;
        // 'c' is narrow only with h or hh, and 'C' is narrow unless l or w is given.
        case u'C': character(spec, next(), !spec.wide); break;
        case u's': text(spec, next()); break;
        case u'S': text(spec, next()); break;
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
            floating(spec, next(), char(type));
            break;
        case u'n': next(); break; // never writes through an argument
        // An unknown type such as "%q" is copied verbatim; no argument is consumed for it unless
        // '*' took one.
        default: m_out.append(start, p); break;
        }
        return p;
    }

    static int number(const char16_t*& p)
    {
        int value = 0;
        while (*p >= u'0' && *p <= u'9') {
            // Capped at each step, so the int never overflows: "99999" gives 4096.
            value = std::min(value * 10 + (*p - u'0'), MaxField);
            ++p;
        }
        return value;
    }

    static const char16_t* lengthModifier(const char16_t* p, Spec& spec)
    {
        // Longer prefixes are tested before their first letter alone (hh before h, ll before l,
        // I64 and I32 before I), so "hh" is not read as h followed by the type 'h'. L is accepted
        // and ignored.
        auto is = [&](std::u16string_view prefix) { return std::u16string_view(p).substr(0, prefix.size()) == prefix; };
        if (is(u"hh")) { spec.bits = 8; spec.narrow = true; return p + 2; }
        if (is(u"h")) { spec.bits = 16; spec.narrow = true; return p + 1; }
        if (is(u"ll")) { spec.bits = 64; return p + 2; }
        if (is(u"l")) { spec.wide = true; return p + 1; } // long is 32 bits on Windows
        if (is(u"w")) { spec.wide = true; return p + 1; }
        if (is(u"I64")) { spec.bits = 64; return p + 3; }
        if (is(u"I32")) { return p + 3; }
        if (is(u"I") || is(u"z") || is(u"j") || is(u"t")) { spec.bits = 64; return p + 1; }
        if (is(u"L")) { return p + 1; }
        return p;
    }

    void pad(const Spec& spec, std::u16string body, size_t zeroInsert = std::u16string::npos)
    {
        size_t width = size_t(spec.width);
        if (body.size() < width) {
            size_t missing = width - body.size();
            // Left alignment pads with spaces after the body and overrides '0'. Zero padding goes
            // after the sign or 0x prefix: "-42" in width 6 becomes "-00042".
            if (spec.left)
                body.append(missing, u' ');
            else if (zeroInsert != std::u16string::npos)
                body.insert(zeroInsert, missing, u'0');
            else
                body.insert(0, missing, u' ');
        }
        m_out += body;
    }

    void integer(const Spec& spec, const FormatArg& arg, bool isSigned, int radix, bool upper)
    {
        uint64_t bits = arg.asUnsigned();
        // The value is first cut to the modifier's width, so %hhu of 256 prints 0.
        uint64_t mask = spec.bits == 64 ? ~uint64_t(0) : (uint64_t(1) << spec.bits) - 1;
        bits &= mask;
        bool negative = false;
        // For signed types, a set top bit in the cut value means negative: %hhd of 255 gives the
        // bits 0xFF, the magnitude (~0xFF + 1) & 0xFF = 1, and prints "-1".
        if (isSigned && spec.bits < 64 && (bits >> (spec.bits - 1)) & 1) {
            negative = true;
            bits = (~bits + 1) & mask;
        } else if (isSigned && spec.bits == 64 && int64_t(bits) < 0) {
            negative = true;
            bits = 0 - bits;
        }

        std::u16string digits;
        // Zero produces no digits here; the minimum below then gives "0", or nothing at all with
        // precision 0, as in C.
        for (uint64_t v = bits; v != 0; v /= uint64_t(radix)) {
            int d = int(v % uint64_t(radix));
            digits.insert(digits.begin(), char16_t(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10));
        }
        size_t minimum = spec.precision >= 0 ? size_t(spec.precision) : 1;
        if (digits.size() < minimum)
            digits.insert(0, minimum - digits.size(), u'0');
        // digits[0] of an empty string reads its terminator, so "%#.0o" of 0 still prints "0".
        if (spec.alternate && radix == 8 && digits[0] != u'0')
            digits.insert(0, 1, u'0');

        std::u16string prefix;
        if (negative)
            prefix = u"-";
        else if (isSigned && spec.plus)
            prefix = u"+";
        else if (isSigned && spec.space)
            prefix = u" ";
        // 0x or 0X is added only for a nonzero value.
        if (spec.alternate && radix == 16 && bits != 0)
            prefix += upper ? u"0X" : u"0x";
        // A precision, like left alignment, turns the '0' flag off.
        bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
        pad(spec, prefix + digits, zeroPad ? prefix.size() : std::u16string::npos);
    }

    void pointer(const Spec& spec, const FormatArg& arg)
    {
        // Always 16 upper-case hex digits without 0x, whatever the modifiers: 0x1234 prints
        // "0000000000001234". Width and '-' still apply.
        Spec hex = spec;
        hex.bits = 64;
        hex.precision = 16;
        hex.alternate = false;
        integer(hex, arg, false, 16, true);
    }

    void character(const Spec& spec, const FormatArg& arg, bool narrow)
    {
        std::u16string body;
        if (narrow) {
            char byte = char(arg.asUnsigned() & 0xFF);
            // Code page 0 normalises to the ANSI code page, so the byte is decoded as text in that
            // code page.
            body = decodeBytes(&byte, &byte + 1, 0);
        } else {
            // Only the low 16 bits are kept; a code point above the BMP is not split into a pair.
            body = char16_t(arg.asUnsigned() & 0xFFFF);
        }
        pad(spec, body);
    }

    void text(const Spec& spec, const FormatArg& arg)
    {
        std::u16string body;
        // A None argument prints nothing; any other kind that is not text prints "(null)".
        if (arg.kind() == FormatArg::Kind::WideText)
            body = arg.wideText();
        else if (arg.kind() == FormatArg::Kind::NarrowText)
            body = decodeBytes(arg.narrowText().data(), arg.narrowText().data() + arg.narrowText().size(), 0);
        else if (arg.kind() != FormatArg::Kind::None)
            body = u"(null)";
        // The precision counts UTF-16 units.
        if (spec.precision >= 0 && body.size() > size_t(spec.precision))
            body.resize(size_t(spec.precision));
        pad(spec, body);
    }

    void floating(const Spec& spec, const FormatArg& arg, char type)
    {
        // The C library formats the number; its format is built here from parsed parts only.
        char format[32];
        // At most 10 characters plus the terminator ("%-+ #0*.*" and the type), so 32 bytes are
        // enough.
        char* f = format;
        *f++ = '%';
        if (spec.left) *f++ = '-';
        if (spec.plus) *f++ = '+';
        if (spec.space) *f++ = ' ';
        if (spec.alternate) *f++ = '#';
        if (spec.zero) *f++ = '0';
        *f++ = '*';
        *f++ = '.';
        *f++ = '*';
        *f++ = type;
        *f = 0;
        // A precision of -1 passed through '*' makes the C library use its own default: 'a' and
        // 'A' keep that, and the other types get 6.
        int precision = spec.precision >= 0 ? spec.precision : (type == 'a' || type == 'A' ? -1 : 6);
        double value = arg.asDouble();
        char small[128];
        // Width and precision go in as arguments for the '*' fields, so parsed numbers never
        // become part of the format text.
        int length = std::snprintf(small, sizeof small, format, spec.width, precision, value);
        if (length < 0)
            return;
        std::string buffer;
        // snprintf returns the full length. Only when the text does not fit in 128 bytes is it
        // formatted a second time, into a buffer one byte longer than that length, and the
        // terminator is then cut off.
        if (size_t(length) < sizeof small) {
            buffer.assign(small, size_t(length));
        } else {
            buffer.resize(size_t(length) + 1);
            std::snprintf(buffer.data(), buffer.size(), format, spec.width, precision, value);
            buffer.resize(size_t(length));
        }
        // Each byte becomes one UTF-16 unit.
        m_out.append(buffer.begin(), buffer.end());
    }

    // Widths and precisions are capped so that a hostile format cannot ask for gigabytes.
    static constexpr int MaxField = 4096;

    std::span<const FormatArg> m_args;
    // Advances once per argument taken, by '*' as well as by conversions.
    size_t m_index { 0 };
    std::u16string m_out;
};

}

std::u16string formatWide(const char16_t* format, std::span<const FormatArg> args, size_t maxUnits)
{
    std::u16string out = Formatter(args).run(format);
    // Truncation happens only after the whole text has been formatted.
    if (out.size() > maxUnits)
        out.resize(maxUnits);
    return out;
}

}
