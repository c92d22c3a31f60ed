/*
 * Keeps each VariableRef in an intrusive ring: copying links the copy directly after its source,
 * and unlinking points a node's two links back at itself.
 */
#include "scenario/VariableRef.h"

namespace tyr {

VariableRef::VariableRef(const VariableRef& other)
    : m_reference(other.m_reference)
{
    // Linking changes the source's own links, hence the const_cast.
    linkAfter(const_cast<VariableRef&>(other));
}

VariableRef& VariableRef::operator=(const VariableRef& other)
{
    if (this == &other)
        return *this;
    // Take the new place first: releasing the old object may run arbitrary destruction.
    ketvm::Reference old = std::move(m_reference);
    m_reference = other.m_reference;
    unlink();
    linkAfter(const_cast<VariableRef&>(other));
    return *this;
}

VariableRef::~VariableRef()
{
    unlink();
}

void VariableRef::clear()
{
    unlink();
    m_reference = ketvm::Reference();
}

void VariableRef::unlink()
{
    // Pointing both links back at this node makes a second unlink, such as the destructor's after
    // clear(), change nothing.
    m_previous->m_next = m_next;
    m_next->m_previous = m_previous;
    m_next = this;
    m_previous = this;
}

void VariableRef::linkAfter(VariableRef& other)
{
    m_previous = &other;
    m_next = other.m_next;
    other.m_next->m_previous = this;
    other.m_next = this;
}

}
