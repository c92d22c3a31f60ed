/*
 * Reads the properties of a typed object from its parsed map. Each reader looks the name up,
 * accepts one or a few kinds of value and returns the fallback for anything else. getBoolProperty
 * and getColorProperty go through getIntProperty, and the box sides through getLengthProperty, so
 * they share those kind rules.
 */
#include "ui/lsty/PropertyReaders.h"

#include "ui/StringImageIdTranslator.h"

namespace ruvo::qiv::lsty {

namespace {

const StyleValue* find(const PropertyMap& properties, const std::string& name)
{
    auto it = properties.find(name);
    return it == properties.end() ? nullptr : &it->second;
}

const LayoutProperty* findLayout(const PropertyMap& properties, const std::string& name)
{
    const StyleValue* value = find(properties, name);
    return value ? value->get<LayoutProperty>() : nullptr;
}

}

int32_t getIntProperty(const PropertyMap& properties, const std::string& name, int32_t fallback)
{
    const LayoutProperty* value = findLayout(properties, name);
    // Only a plain number counts: "5px" or "50%" gives the fallback.
    return value && value->kind == LayoutProperty::Number ? value->value : fallback;
}

bool getBoolProperty(const PropertyMap& properties, const std::string& name, bool fallback)
{
    // The fallback passes through as 1 or 0; a stored 2 or -1 reads as true.
    return getIntProperty(properties, name, fallback ? 1 : 0) != 0;
}

int32_t getLengthProperty(const PropertyMap& properties, const std::string& name, int32_t fallback)
{
    const LayoutProperty* value = findLayout(properties, name);
    // Both "4px" and "4" give 4; percent, auto and none fall back.
    if (value && (value->kind == LayoutProperty::Pixels || value->kind == LayoutProperty::Number))
        return value->value;
    return fallback;
}

uint32_t getColorProperty(const PropertyMap& properties, const std::string& name, uint32_t fallback)
{
    // The round trip through int32_t keeps the bits: "#ffffffff", parsed as -1, comes back as
    // 0xFFFFFFFF.
    return static_cast<uint32_t>(getIntProperty(properties, name, static_cast<int32_t>(fallback)));
}

Insets getBoxProperty(const PropertyMap& properties, const std::string& name, const Insets& fallback)
{
    if (const StyleValue* value = find(properties, name)) {
        if (const Insets* insets = value->get<Insets>())
            return *insets;
    }
    Insets box;
    // Sides fall back one by one: with only "padding-left: 3px" and a fallback of 1 on every side,
    // the result is 3 on the left and 1 elsewhere.
    box.top = getLengthProperty(properties, name + "-top", fallback.top);
    box.right = getLengthProperty(properties, name + "-right", fallback.right);
    box.bottom = getLengthProperty(properties, name + "-bottom", fallback.bottom);
    box.left = getLengthProperty(properties, name + "-left", fallback.left);
    return box;
}

std::string getStringProperty(const PropertyMap& properties, const std::string& name, const std::string& fallback)
{
    const StyleValue* value = find(properties, name);
    const std::string* text = value ? value->get<std::string>() : nullptr;
    return text ? *text : fallback;
}

int32_t getImageIdProperty(const PropertyMap& properties, const std::string& name, StringImageIdTranslator* translator)
{
    const StyleValue* value = find(properties, name);
    if (!value)
        return -1;
    // A string with no translator gives -1 even though the property is there; a number in pixels
    // or percent also gives -1.
    if (const std::string* text = value->get<std::string>())
        return translator ? translator->translate(*text) : -1;
    const LayoutProperty* number = value->get<LayoutProperty>();
    return number && number->kind == LayoutProperty::Number ? number->value : -1;
}

}
