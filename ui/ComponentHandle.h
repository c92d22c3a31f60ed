#pragma once

#include <utility>

namespace ruvo::imagecompo {

// An intrusive pointer to a component (or any type with addRef and release). Holding one holds one
// reference; copying adds one, destruction releases one. Plain counts: main thread only.
template<typename T>
class ComponentPtr {
public:
    ComponentPtr() = default;
    // Takes a new reference on the component.
    ComponentPtr(T* component)
        : m_component(component)
    {
        if (m_component)
            m_component->addRef();
    }
    ComponentPtr(const ComponentPtr& other)
        : ComponentPtr(other.m_component)
    {
    }
    template<typename U>
    ComponentPtr(const ComponentPtr<U>& other)
        : ComponentPtr(other.get())
    {
    }
    ComponentPtr(ComponentPtr&& other) noexcept
        : m_component(std::exchange(other.m_component, nullptr))
    {
    }
    ~ComponentPtr()
    {
        if (m_component)
            m_component->release();
    }
    ComponentPtr& operator=(ComponentPtr other) noexcept
    {
        std::swap(m_component, other.m_component);
        return *this;
    }

    // Takes over the reference the creator holds (a new component starts with count 1).
    static ComponentPtr adopt(T* component)
    {
        ComponentPtr p;
        p.m_component = component;
        return p;
    }

    T* get() const { return m_component; }
    T* operator->() const { return m_component; }
    T& operator*() const { return *m_component; }
    explicit operator bool() const { return m_component != nullptr; }
    void reset() { ComponentPtr().swap(*this); }
    void swap(ComponentPtr& other) noexcept { std::swap(m_component, other.m_component); }

private:
    T* m_component { nullptr };
};

class Component;
using ComponentHandle = ComponentPtr<Component>;

// Creates a component held by the returned pointer alone.
template<typename T, typename... Args>
ComponentPtr<T> makeComponent(Args&&... args)
{
    return ComponentPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}
