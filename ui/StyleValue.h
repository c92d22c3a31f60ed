#pragma once

#include "ui/Forward.h"

#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

namespace ruvo::qiv {

// A geometry or number value of a style sheet.
struct LayoutProperty {
    enum Kind : int32_t {
        None = 0,     // @none
        Pixels = 1,   // a number with "px"
        Percent = 2,  // a number with "%"
        Auto = 3,     // @auto
        Position = 4, // value 0 = @position-relative, 1 = @position-absolute
        Number = 5,   // a plain number; colours are numbers 0xAARRGGBB
    };

    int32_t kind { None };
    int32_t value { 0 };

    bool operator==(const LayoutProperty&) const = default;
};

struct Insets {
    int32_t left { 0 };
    int32_t top { 0 };
    int32_t right { 0 };
    int32_t bottom { 0 };

    bool operator==(const Insets&) const = default;
};

// One property value of a style rule: empty, or exactly one of LayoutProperty, a narrow string
// (the bytes of the sheet), an int32 image id, Insets, or a shared pointer to a layout, shape,
// view or text renderer. Copies share the pointed-to object.
class StyleValue {
public:
    StyleValue() = default;
    template<typename T>
        requires(!std::is_same_v<std::decay_t<T>, StyleValue>)
    explicit StyleValue(T value) : m_value(std::move(value)) {}

    bool empty() const { return !m_value.has_value(); }
    // The held value when it is exactly of type T, else null.
    template<typename T>
    const T* get() const { return std::any_cast<T>(&m_value); }
    template<typename T>
    bool holds() const { return get<T>() != nullptr; }

private:
    std::any m_value;
};

using PropertyMap = std::map<std::string, StyleValue>;

}
