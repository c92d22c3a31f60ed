#pragma once

#include "ui/StyleValue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::qiv {
class StringImageIdTranslator;
}

// Readers for the properties of a typed object in a style sheet. An absent property, or one holding
// another kind of value, gives the default.
namespace ruvo::qiv::lsty {

// A plain number. Booleans are read with it and are true when not 0.
int32_t getIntProperty(const PropertyMap& properties, const std::string& name, int32_t fallback);
bool getBoolProperty(const PropertyMap& properties, const std::string& name, bool fallback);
// A number with "px" or a plain number; percentages and keywords are not lengths here.
int32_t getLengthProperty(const PropertyMap& properties, const std::string& name, int32_t fallback);
// A plain number as 0xAARRGGBB.
uint32_t getColorProperty(const PropertyMap& properties, const std::string& name, uint32_t fallback);
// An Insets value, or else the four lengths name-top, name-right, name-bottom and name-left, each
// defaulting to the matching side of fallback.
Insets getBoxProperty(const PropertyMap& properties, const std::string& name, const Insets& fallback);
std::string getStringProperty(const PropertyMap& properties, const std::string& name, const std::string& fallback);
// A string passed to the translator (-1 without one), or a plain number taken as the id; else -1.
int32_t getImageIdProperty(const PropertyMap& properties, const std::string& name, StringImageIdTranslator* translator);

// A shared object of exactly type T (a copy of the pointer), else fallback.
template<typename T>
std::shared_ptr<T> getObjectProperty(const PropertyMap& properties, const std::string& name, const std::shared_ptr<T>& fallback = {})
{
    auto it = properties.find(name);
    if (it == properties.end())
        return fallback;
    const std::shared_ptr<T>* held = it->second.get<std::shared_ptr<T>>();
    return held ? *held : fallback;
}

inline std::shared_ptr<TextRenderer> getTextRendererProperty(const PropertyMap& properties, const std::string& name, const std::shared_ptr<TextRenderer>& fallback = {})
{
    return getObjectProperty(properties, name, fallback);
}

inline std::shared_ptr<Shape> getShapeProperty(const PropertyMap& properties, const std::string& name, const std::shared_ptr<Shape>& fallback = {})
{
    return getObjectProperty(properties, name, fallback);
}

inline std::shared_ptr<ButtonView> getButtonViewProperty(const PropertyMap& properties, const std::string& name, const std::shared_ptr<ButtonView>& fallback = {})
{
    return getObjectProperty(properties, name, fallback);
}

}
