/*
 * Stores the table as one flat bitset indexed first * 64 + second, so the pair (2, 5) is bit 133.
 * Reads outside 0..63 return the default, and writes outside that range are dropped.
 */
#include "ui/ClassPairTable.h"

namespace ruvo::textlayout {

ClassPairTable::ClassPairTable(bool initial)
    : m_default(initial)
{
    if (initial)
        m_bits.set();
}

bool ClassPairTable::get(int first, int second) const
{
    if (!isIndex(first) || !isIndex(second))
        return m_default;
    return m_bits[first * ClassCount + second];
}

void ClassPairTable::set(int first, int second, bool value)
{
    if (isIndex(first) && isIndex(second))
        m_bits[first * ClassCount + second] = value;
}

void ClassPairTable::setRow(int first, bool value)
{
    for (int second = 0; second < ClassCount; ++second)
        set(first, second, value);
}

void ClassPairTable::setColumn(int second, bool value)
{
    for (int first = 0; first < ClassCount; ++first)
        set(first, second, value);
}

void ClassPairTable::setBothWidths(int first, int second, bool value)
{
    // Masking keeps the low five bits, and the four sets cover both values of bit 32 on each side;
    // a first of 37 gives a = 5, so rows 5 and 37 are written.
    int a = first & 31;
    int b = second & 31;
    set(a, b, value);
    set(a | 32, b, value);
    set(a, b | 32, value);
    set(a | 32, b | 32, value);
}

}
