#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo::textlayout {

// The break class of every code point. Bit 5 (32) of a class marks the half-width (Western) form of
// the kind named by the low 5 bits. The table is built once, before it is first used, and never
// changes afterwards, so it may be read from any thread.
class CharClassTable {
public:
    static constexpr int DefaultClass = 19;

    // A span of code points with their classes.
    class CharRange {
    public:
        virtual ~CharRange() = default;
        virtual bool contains(uint32_t code) const = 0;
        virtual int classOf(uint32_t code) const = 0;
        virtual void setClass(uint32_t code, int breakClass) = 0;
    };

    // The half-open range [first, last) holding one class per code point.
    class CharRangeSeparate final : public CharRange {
    public:
        CharRangeSeparate(uint32_t first, uint32_t last, int initialClass);
        bool contains(uint32_t code) const override { return code >= m_first && code < m_last; }
        int classOf(uint32_t code) const override { return m_classes[code - m_first]; }
        void setClass(uint32_t code, int breakClass) override;

    private:
        uint32_t m_first;
        uint32_t m_last;
        std::vector<uint8_t> m_classes;
    };

    // The class of a code point in the process-wide table.
    static int getClass(uint32_t code);
    static const CharClassTable& instance();

    // The class stored in the first range that contains the code, else DefaultClass.
    int classOf(uint32_t code) const;

private:
    CharClassTable();
    void addRange(uint32_t first, uint32_t last, int breakClass);
    // Ranges are searched in order; a code outside every range keeps the default class.
    void setClass(uint32_t code, int breakClass);
    void setClasses(const char* bytes, int breakClass);
    void setSpan(uint32_t first, uint32_t lastInclusive, int breakClass);

    std::vector<std::unique_ptr<CharRange>> m_ranges;
};

}
