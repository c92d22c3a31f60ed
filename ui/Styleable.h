#pragma once

#include <string>

namespace ruvo::qiv {

// What selectors match on: the identity strings of a widget and its chain of widget parents.
// The widget base implements it.
class Styleable {
public:
    virtual ~Styleable() = default;

    // The type name of the widget's class ("PushButton", "Frame", ...).
    virtual const std::string& styleTypeName() const = 0;
    virtual const std::string& styleId() const = 0;
    virtual const std::string& styleClass() const = 0;
    // The parent when it is a widget; null when there is no parent or the parent is not a widget.
    virtual const Styleable* styleParent() const = 0;
};

}
