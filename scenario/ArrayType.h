#pragma once

#include "scenario/Type.h"

namespace ketvm {

// A fixed number of elements of one type; element i lies at i times the element size.
class ArrayType final : public CompositionType {
public:
    // Throws std::invalid_argument for a null element type and VMException "Type is too large."
    // when count times the element size does not fit in 32 bits.
    ArrayType(TypePtr elementType, uint32_t count);

    const TypePtr& elementType() const { return m_elementType; }
    uint32_t count() const { return m_count; }
    // The element type's size, taken once at construction (types do not change).
    uint32_t elementSize() const { return m_elementSize; }

    uint32_t size() const override { return m_elementSize * m_count; }
    bool equals(const Type* other) const override;
    bool containsReference() const override { return m_containsReference; }

    uint32_t memberCount() const override { return m_count; }
    uint32_t memberOffset(uint32_t index) const override;
    const TypePtr& memberType(uint32_t index) const override;
    // offset / element size without a range check, so an offset past the end gives an index at
    // or past the count. Elements of size 0 cover no byte: the result is then the count.
    uint32_t memberIndexAt(uint32_t offset) const override;

private:
    TypePtr m_elementType;
    uint32_t m_count;
    uint32_t m_elementSize;
    bool m_containsReference;
};

std::shared_ptr<const ArrayType> makeArrayType(TypePtr elementType, uint32_t count);

}
