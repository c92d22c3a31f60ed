#pragma once

#include <utility>

namespace ruvo::core {

// Gives a variable a value for as long as the guard lives, and puts back the value it had before
// when the guard goes, also when an exception passes: for state saved around a callback. The
// type's move assignment must not throw.
template<typename T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value)
        : m_variable(variable)
        , m_saved(std::exchange(variable, std::move(value)))
    {
    }
    ~ScopedValue() { m_variable = std::move(m_saved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_variable;
    T m_saved;
};

}
