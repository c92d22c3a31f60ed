/*
 * Builds a fixed map from code points to line-break classes. Five ranges are created with a
 * starting class, and then individual codes and spans are overwritten. Lookups return the class
 * from the first range holding the code. The table is a function-local static built once at
 * start-up and only read afterwards.
 */
#include "ui/CharClassTable.h"

#include <initializer_list>

namespace ruvo::textlayout {

namespace {

// Builds the table during static initialisation, so that no caller pays for it later.
[[maybe_unused]] const CharClassTable& s_builtAtStartUp = CharClassTable::instance();

}

CharClassTable::CharRangeSeparate::CharRangeSeparate(uint32_t first, uint32_t last, int initialClass)
    : m_first(first)
    , m_last(last)
    , m_classes(last > first ? last - first : 0, static_cast<uint8_t>(initialClass))
{
}

void CharClassTable::CharRangeSeparate::setClass(uint32_t code, int breakClass)
{
    if (contains(code))
        m_classes[code - m_first] = static_cast<uint8_t>(breakClass);
}

const CharClassTable& CharClassTable::instance()
{
    // C++ builds a function-local static once, and concurrent first calls wait for that
    // construction.
    static const CharClassTable table;
    return table;
}

int CharClassTable::getClass(uint32_t code)
{
    return instance().classOf(code);
}

int CharClassTable::classOf(uint32_t code) const
{
    for (auto& range : m_ranges) {
        if (range->contains(code))
            return range->classOf(code);
    }
    // For example, 0x0500 lies in no range and gets DefaultClass.
    return DefaultClass;
}

void CharClassTable::addRange(uint32_t first, uint32_t last, int breakClass)
{
    m_ranges.push_back(std::make_unique<CharRangeSeparate>(first, last, breakClass));
}

void CharClassTable::setClass(uint32_t code, int breakClass)
{
    for (auto& range : m_ranges) {
        if (range->contains(code)) {
            range->setClass(code, breakClass);
            // Only the first matching range is written, and a code outside every range is dropped
            // without effect.
            return;
        }
    }
}

void CharClassTable::setClasses(const char* bytes, int breakClass)
{
    for (; *bytes; ++bytes)
        setClass(static_cast<unsigned char>(*bytes), breakClass);
}

void CharClassTable::setSpan(uint32_t first, uint32_t lastInclusive, int breakClass)
{
    for (uint32_t code = first; code <= lastInclusive; ++code)
        setClass(code, breakClass);
}

CharClassTable::CharClassTable()
{
    // Each range is half-open, so 0x0000..0x0100 holds 256 entries. A code such as 0x41 that no
    // later call touches keeps its range's starting class, here 52.
    addRange(0x0000, 0x0100, 52);
    addRange(0x0300, 0x0500, 20);
    addRange(0x2000, 0x2200, 19);
    addRange(0x3000, 0x3100, 19);
    addRange(0xFF00, 0x10000, 19);

    // Calls run in order, and a later call overwrites an earlier one for the same code. For
    // example, the hiragana span below gives 0x3041 the class 17, and the small-letter list then
    // gives it 3.
    setClasses("([{", 33);
    setClasses(")]}", 34);
    setClasses("-~", 36);
    setClasses("?!", 37);
    setClasses(":;", 38);
    setClasses(",", 39);
    setClasses(".", 41);
    setClasses("$#", 45);
    setClasses("%", 46);
    setClasses(" ", 48);
    setClasses("0123456789", 50);

    auto set = [this](std::initializer_list<uint32_t> codes, int breakClass) {
        for (uint32_t code : codes)
            setClass(code, breakClass);
    };
    // Opening and closing brackets.
    set({ 0x2018, 0x201C, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x301D, 0xFF08, 0xFF3B, 0xFF5B }, 1);
    set({ 0x2019, 0x201D, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301F, 0xFF09, 0xFF3D, 0xFF5D }, 2);
    // Hiragana, then their small letters, the iteration marks and the prolonged sound mark, which
    // may not start a line.
    setSpan(0x3041, 0x3096, 17);
    set({ 0x3005, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x309D,
            0x309E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5,
            0x30F6, 0x30FC, 0x30FD, 0x30FE },
        3);
    set({ 0x2010, 0xFF5E }, 4);                                           // hyphens
    set({ 0xFF01, 0xFF1F }, 5);                                           // exclamation, question marks
    set({ 0x30FB, 0xFF1A, 0xFF1B }, 6);                                   // middle dot, colon, semicolon
    set({ 0xFF0C }, 7);                                                   // full-width comma
    set({ 0x3001 }, 8);                                                   // ideographic comma
    set({ 0xFF0E }, 9);                                                   // full-width full stop
    set({ 0x3002 }, 10);                                                  // ideographic full stop
    set({ 0x2015, 0x2025, 0x2026 }, 12);                                  // inseparables
    set({ 0x2116, 0xFF03, 0xFF04, 0xFFE1, 0xFFE5 }, 13);                  // prefixed abbreviations
    set({ 0x00B0, 0x2030, 0x2032, 0x2033, 0x2103, 0xFF05, 0xFFE0 }, 14);  // postfixed abbreviations
    set({ 0x3000 }, 15);                                                  // ideographic space
    // Both ends of each span are included, so 0xFF10..0xFF19 covers ten codes.
    setSpan(0xFF10, 0xFF19, 18);                                          // full-width digits
    setSpan(0xFF21, 0xFF3A, 20);                                          // full-width Latin letters
    setSpan(0xFF41, 0xFF5A, 20);
}

}
