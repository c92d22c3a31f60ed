#include "app/settings/SettingsFile.h"

#include "platform/Utf.h"

namespace ruvo::util {

namespace {

constexpr std::string_view s_header = "tyr5-settings 1";
constexpr std::string_view s_byteOrderMark = "\xEF\xBB\xBF";

// Folds only ASCII A–Z, so "MainWindowPosX" and "mainwindowposx" share one key while non-ASCII
// letters keep their case.
std::u16string foldName(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    }
    return folded;
}

// Gives the value of one hex digit in either case, or -1, which every caller treats as a refusal.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr char s_hex[] = "0123456789abcdef";

// Reads one line's tokens; every method returns false on malformed input.
class LineReader {
public:
    explicit LineReader(std::string_view line) : m_line(line) {}

    bool atEnd()
    {
        skipSpaces();
        return m_pos == m_line.size();
    }

    bool word(std::string_view& out)
    {
        skipSpaces();
        size_t start = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t')
            ++m_pos;
        out = m_line.substr(start, m_pos - start);
        return !out.empty();
    }

    // The length check runs before each character, so a text that has already passed maxLength
    // units is refused even if its closing quote comes next. Running off the line end without a
    // closing quote is also refused.
    bool quoted(std::u16string& out, size_t maxLength)
    {
        out.clear();
        skipSpaces();
        if (m_pos == m_line.size() || m_line[m_pos] != '"')
            return false;
        ++m_pos;
        while (m_pos < m_line.size()) {
            if (out.size() > maxLength)
                return false;
            unsigned char c = static_cast<unsigned char>(m_line[m_pos]);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            // Raw control bytes and DEL may only appear through escapes, which matches what
            // appendQuoted writes.
            if (c < 0x20 || c == 0x7F)
                return false;
            if (c == '\\') {
                if (!escape(out))
                    return false;
            } else if (c < 0x80) {
                out.push_back(char16_t(c));
                ++m_pos;
            } else if (!utf8Sequence(out)) {
                return false;
            }
        }
        return false;
    }

    // Takes the whole word as the number. More than 10 digits, a non-digit, a value over
    // UINT32_MAX (4294967296) or a leading zero ("007") is refused, while "0" alone is accepted.
    bool unsignedNumber(uint32_t& out)
    {
        std::string_view digits;
        if (!word(digits) || digits.size() > 10)
            return false;
        uint64_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + uint64_t(c - '0');
        }
        if (value > UINT32_MAX || (digits.size() > 1 && digits[0] == '0'))
            return false;
        out = uint32_t(value);
        return true;
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }

    bool escape(std::u16string& out)
    {
        if (m_pos + 1 >= m_line.size())
            return false;
        char e = m_line[m_pos + 1];
        m_pos += 2;
        switch (e) {
        case '\\': out.push_back(u'\\'); return true;
        case '"': out.push_back(u'"'); return true;
        case 'n': out.push_back(u'\n'); return true;
        case 'r': out.push_back(u'\r'); return true;
        case 't': out.push_back(u'\t'); return true;
        case 'u': break;
        default: return false;
        }
        if (m_pos + 4 > m_line.size())
            return false;
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexDigit(m_line[m_pos + i]);
            if (digit < 0)
                return false;
            unit = unit * 16 + uint32_t(digit);
        }
        m_pos += 4;
        out.push_back(char16_t(unit));
        return true;
    }

    // One multi-byte UTF-8 character (shortest form, no surrogates, at most U+10FFFF).
    bool utf8Sequence(std::u16string& out)
    {
        unsigned char lead = static_cast<unsigned char>(m_line[m_pos]);
        // The lead byte sets the length. Continuation bytes 0x80–0xBF as a lead give 0 and are
        // refused, as are leads above 0xF4.
        int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || m_pos + size_t(length) > m_line.size())
            return false;
        // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. For
        // C3 A9 this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        uint32_t code = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            unsigned char next = static_cast<unsigned char>(m_line[m_pos + size_t(i)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The minimum for each length rejects overlong forms, for example C0 80 decoding to 0,
        // which is below 0x80.
        static constexpr uint32_t s_minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < s_minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        m_pos += size_t(length);
        // Code points above the BMP become a pair. U+1F600 minus 0x10000 is 0xF600, which gives
        // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        return true;
    }

    std::string_view m_line;
    size_t m_pos { 0 };
};

// Turns the quoted hex text into bytes, two digits per byte: "00ff7e" gives 3 bytes. An odd length
// or a non-ASCII unit fails the whole value.
bool parseBinary(const std::u16string& hex, std::string& out)
{
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = hex[i] < 0x80 ? hexDigit(char(hex[i])) : -1;
        int low = hex[i + 1] < 0x80 ? hexDigit(char(hex[i + 1])) : -1;
        if (high < 0 || low < 0)
            return false;
        out.push_back(char(high * 16 + low));
    }
    return true;
}

bool parseLine(std::string_view line, SettingsValueTable& table)
{
    LineReader reader(line);
    // Blank lines and lines whose first non-blank character is '#' are accepted and store nothing.
    if (reader.atEnd() || line.find_first_not_of(" \t") == line.find('#'))
        return true;
    std::string_view type;
    std::u16string name;
    if (!reader.word(type) || !reader.quoted(name, SettingsNameMaxLength))
        return false;
    SettingsValue value;
    if (type == "dword") {
        value.type = SettingsValue::Type::Dword;
        if (!reader.unsignedNumber(value.dword))
            return false;
    } else if (type == "string") {
        value.type = SettingsValue::Type::String;
        if (!reader.quoted(value.string, SettingsFileMaxSize))
            return false;
    } else if (type == "binary") {
        value.type = SettingsValue::Type::Binary;
        std::u16string hex;
        if (!reader.quoted(hex, SettingsFileMaxSize) || !parseBinary(hex, value.bytes))
            return false;
    } else {
        return false;
    }
    // Anything left after the value makes the line unreadable, so no partial value is stored.
    if (!reader.atEnd())
        return false;
    // A name seen again replaces the earlier value. The table keeps the spelling from the first
    // line.
    table.set(name, std::move(value));
    return true;
}

void appendQuoted(std::string& out, std::u16string_view text)
{
    out.push_back('"');
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        switch (c) {
        case u'\\': out += "\\\\"; continue;
        case u'"': out += "\\\""; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        bool pair = platform::isHighSurrogate(c) && i + 1 < text.size() && platform::isLowSurrogate(text[i + 1]);
        if (c < 0x20 || c == 0x7F || ((c >= 0xD800 && c <= 0xDFFF) && !pair)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(s_hex[(c >> shift) & 0xF]);
        } else if (pair) {
            out += platform::utf16ToUtf8(text.substr(i, 2));
            ++i;
        } else {
            out += platform::utf16ToUtf8(text.substr(i, 1));
        }
    }
    out.push_back('"');
}

}

const SettingsValue* SettingsValueTable::find(std::u16string_view name) const
{
    auto found = m_values.find(foldName(name));
    return found == m_values.end() ? nullptr : &found->second.value;
}

void SettingsValueTable::set(std::u16string_view name, SettingsValue value)
{
    // try_emplace leaves an existing entry's name untouched, so only the value changes for a name
    // that differs in case.
    auto [it, inserted] = m_values.try_emplace(foldName(name), Entry { std::u16string(name), SettingsValue() });
    it->second.value = std::move(value);
}

bool SettingsValueTable::erase(std::u16string_view name)
{
    return m_values.erase(foldName(name)) != 0;
}

// Both maps are sorted by folded name, so they can be walked in step. Equal tables must also match
// in stored spelling, not just folded keys.
bool SettingsValueTable::operator==(const SettingsValueTable& other) const
{
    if (m_values.size() != other.m_values.size())
        return false;
    for (auto a = m_values.begin(), b = other.m_values.begin(); a != m_values.end(); ++a, ++b) {
        if (a->first != b->first || a->second.name != b->second.name || !(a->second.value == b->second.value))
            return false;
    }
    return true;
}

bool parseSettingsFile(std::string_view bytes, SettingsValueTable& out, std::vector<size_t>* badLines)
{
    out = SettingsValueTable();
    if (badLines)
        badLines->clear();
    // The size check comes before the byte-order mark is removed, so the mark counts toward the
    // limit.
    if (bytes.size() > SettingsFileMaxSize)
        return false;
    auto bad = [badLines](size_t line) {
        if (badLines)
            badLines->push_back(line);
    };
    // An editor may have put a byte-order mark in front.
    if (bytes.substr(0, s_byteOrderMark.size()) == s_byteOrderMark)
        bytes.remove_prefix(s_byteOrderMark.size());
    bool sound = true;
    size_t pos = 0;
    size_t number = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        // Removing a trailing CR lets files with CRLF line ends read the same as LF ones.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // When the input ends with '\n', pos moves past the end and no empty last line is counted.
        pos = end + 1;
        ++number;
        // A damaged header loses nothing but itself: the lines after it are read all the same.
        bool read = number == 1 ? line == s_header : parseLine(line, out);
        if (!read) {
            sound = false;
            bad(number);
        }
    }
    if (number == 0) {
        bad(1);
        return false;
    }
    return sound;
}

std::string formatSettingsFile(const SettingsValueTable& table)
{
    std::string out(s_header);
    out.push_back('\n');
    // Each value becomes one line ending in '\n'. Dwords are decimal, and binary is lowercase hex
    // inside quotes, which parseBinary reads back.
    table.forEach([&out](const std::u16string& name, const SettingsValue& value) {
        switch (value.type) {
        case SettingsValue::Type::Dword:
            out += "dword ";
            appendQuoted(out, name);
            out += ' ' + std::to_string(value.dword);
            break;
        case SettingsValue::Type::String:
            out += "string ";
            appendQuoted(out, name);
            out.push_back(' ');
            appendQuoted(out, value.string);
            break;
        case SettingsValue::Type::Binary:
            out += "binary ";
            appendQuoted(out, name);
            out += " \"";
            for (char byte : value.bytes) {
                out.push_back(s_hex[(uint8_t(byte) >> 4) & 0xF]);
                out.push_back(s_hex[uint8_t(byte) & 0xF]);
            }
            out.push_back('"');
            break;
        }
        out.push_back('\n');
    });
    return out;
}

}
