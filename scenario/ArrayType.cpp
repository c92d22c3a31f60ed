/*
 * Describes a fixed-length array type. It caches the element size and the reference flag at
 * construction, so size and offset queries need no call into the element type.
 */
#include "scenario/ArrayType.h"

#include "scenario/VMException.h"

#include <stdexcept>

namespace ketvm {

ArrayType::ArrayType(TypePtr elementType, uint32_t count)
    : CompositionType(TypeForm::Array)
    , m_elementType(std::move(elementType))
    , m_count(count)
{
    if (!m_elementType)
        throw std::invalid_argument("Invalid argument in ArrayType constructor.");
    // The product is formed in 64 bits: 8-byte elements times 600,000,000 give 4.8e9, which
    // exceeds UINT32_MAX and throws.
    if (static_cast<uint64_t>(m_elementType->size()) * count > UINT32_MAX)
        throw VMException("Type is too large.");
    m_elementSize = m_elementType->size();
    m_containsReference = m_elementType->containsReference();
}

bool ArrayType::equals(const Type* other) const
{
    if (other == this)
        return true;
    if (!other || other->form() != TypeForm::Array)
        return false;
    auto& array = static_cast<const ArrayType&>(*other);
    // Two array types are equal when their counts match and their element types compare equal;
    // identity was handled above.
    return array.m_count == m_count && m_elementType->equals(array.m_elementType.get());
}

uint32_t ArrayType::memberOffset(uint32_t index) const
{
    if (index >= m_count)
        throw VMException("Array index out of range.");
    // This cannot overflow, because the constructor ensured that count times element size fits in
    // 32 bits and index is below count.
    return index * m_elementSize;
}

const TypePtr& ArrayType::memberType(uint32_t index) const
{
    if (index >= m_count)
        throw VMException("Array index out of range.");
    return m_elementType;
}

uint32_t ArrayType::memberIndexAt(uint32_t offset) const
{
    if (m_elementSize == 0)
        return m_count;
    return offset / m_elementSize;
}

std::shared_ptr<const ArrayType> makeArrayType(TypePtr elementType, uint32_t count)
{
    return std::make_shared<ArrayType>(std::move(elementType), count);
}

}
