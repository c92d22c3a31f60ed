#pragma once

#include "scenario/Reference.h"

namespace tyr {

// A storage reference that engine objects keep to a script variable. References registered with
// the variable manager sit in its live list, so that a holder can save one as a small index and
// get the same place back after a load (VariableManager::writeReference / readReference).
//
// Each reference is a node of an intrusive doubly linked ring. A null reference made by the
// default constructor is unlinked (its links point to itself).
class VariableRef {
public:
    VariableRef() = default;
    // Takes the source's place (one count added) and links this reference directly after the
    // source, in the source's ring.
    VariableRef(const VariableRef& other);
    // The same as copying, after leaving the old ring and releasing the old object.
    // Self-assignment changes nothing.
    VariableRef& operator=(const VariableRef& other);
    // Unlinks the reference and releases its object.
    ~VariableRef();

    const ketvm::Reference& reference() const { return m_reference; }
    operator const ketvm::Reference&() const { return m_reference; }
    bool isNull() const { return m_reference.isNull(); }
    // True while other references share the ring (for a manager's sentinel: while the live list
    // is not empty).
    bool isLinked() const { return m_next != this; }

    // Detaches the reference from its ring and drops its place.
    void clear();

private:
    friend class VariableManager;

    void unlink();
    // Links this reference directly after the other one.
    void linkAfter(VariableRef& other);

    ketvm::Reference m_reference;
    VariableRef* m_next { this };
    VariableRef* m_previous { this };
};

// Destroys a range of references: each is unlinked and releases its object.
template<typename Iterator>
void destroyVmObjectHandles(Iterator first, Iterator last)
{
    for (; first != last; ++first)
        first->clear();
}

}
