#pragma once

#include <bitset>
#include <cstdint>

namespace ruvo::textlayout {

// One yes/no answer per pair of break classes (first = the class before a boundary, second = the class
// after it), 64 x 64 bits. Classes outside 0..63 read the default.
class ClassPairTable {
public:
    static constexpr int ClassCount = 64;

    explicit ClassPairTable(bool initial = true);

    bool get(int first, int second) const;
    void set(int first, int second, bool value);
    void setRow(int first, bool value);
    void setColumn(int second, bool value);
    // Sets the pair in all four combinations of the half-width bit of both classes.
    void setBothWidths(int first, int second, bool value);
    bool defaultValue() const { return m_default; }

private:
    static bool isIndex(int breakClass) { return breakClass >= 0 && breakClass < ClassCount; }

    std::bitset<ClassCount * ClassCount> m_bits;
    bool m_default;
};

}
