#pragma once

#include "ui/StyleValue.h"

#include <string>

namespace ruvo::qiv::lsty {

// Builds the typed objects of a sheet ("RoundRectShape { ... }") from their property blocks.
class ParserObjectFactory {
public:
    virtual ~ParserObjectFactory() = default;
    // Stores the object named by typeName, made from properties, into out and returns true;
    // false for an unknown type name or unusable properties.
    virtual bool createObject(const std::string& typeName, const PropertyMap& properties, StyleValue& out) = 0;
};

}
