#pragma once

#include "layers/LayerAttributes.h"
#include "scenario/OperandTable.h"

#include <cstdint>

namespace tyr {

// Layer commands carry attribute values under tag 16 + the attribute id, as reals.
constexpr uint8_t kFirstAttributeTag = 16;

// The operand row of the attribute values of a layer command: tags 16 to 16 + count - 1 set
// attributes 0 to count - 1 of the set (count at most the set's size).
template<int Count>
Operand attributeOperands(BasicLayerAttributeSet<Count>& set, int count = Count)
{
    static_assert(kFirstAttributeTag + Count < 0xFF);
    return Operand::onReal(kFirstAttributeTag, uint8_t(count < Count ? count : Count),
        [target = &set](uint8_t tag, double value) { target->set(tag - kFirstAttributeTag, value); });
}

}
