#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The file form of one settings key: typed values (32-bit integers, strings, raw bytes) by name.
//
//   tyr5-settings 1
//   dword "MainWindowPosX" 120
//   string "Title" "A \"quoted\" text\n"
//   binary "Blob" "00ff7e"
//
// One value per line after the header line; blank lines and lines starting with "#" are skipped,
// and a line that cannot be read loses only its own value.
// Names and strings are UTF-8 between double quotes with the escapes \\ \" \n \r \t and \uXXXX (one
// UTF-16 unit, so unpaired surrogates survive); dwords are unsigned decimal; binary data is hex.
namespace ruvo::util {

struct SettingsValue {
    enum class Type : uint8_t { Dword, String, Binary };

    Type type { Type::Dword };
    uint32_t dword { 0 };
    std::u16string string;
    std::string bytes;

    bool operator==(const SettingsValue&) const = default;
};

// The values of one key. Names are matched ignoring ASCII case, as value names always were; a name
// keeps the spelling it was first stored with.
class SettingsValueTable {
public:
    // The value under the name, or null.
    const SettingsValue* find(std::u16string_view name) const;
    void set(std::u16string_view name, SettingsValue value);
    // Removes the value under the name; false when there is none.
    bool erase(std::u16string_view name);
    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }

    // Calls f(name, value) for every value in the order of the folded names.
    template<typename F>
    void forEach(F&& f) const
    {
        for (const auto& [folded, entry] : m_values)
            f(entry.name, entry.value);
    }

    bool operator==(const SettingsValueTable& other) const;

private:
    struct Entry {
        std::u16string name;
        SettingsValue value;
    };
    std::map<std::u16string, Entry> m_values;
};

// Files larger than this are not read (a settings key holds a few hundred short values).
constexpr size_t SettingsFileMaxSize = 4 * 1024 * 1024;
// Longer names are refused when read.
constexpr size_t SettingsNameMaxLength = 16383;

// Reads a whole file's bytes into out (cleared first), line by line: a line that cannot be read (an
// unknown type, a bad escape, invalid UTF-8, a number out of range, a line cut short) loses its own
// value only; a wrong header line loses nothing else. A UTF-8 byte-order mark in front is skipped.
// False when anything was wrong; badLines (when given) then holds the numbers (from 1) of the lines
// that could not be read, line 1 standing for a wrong or missing header. A file over
// SettingsFileMaxSize is not read at all (false, no line named).
bool parseSettingsFile(std::string_view bytes, SettingsValueTable& out, std::vector<size_t>* badLines = nullptr);
// The file form of the table; parseSettingsFile reads it back unchanged.
std::string formatSettingsFile(const SettingsValueTable& table);

}
