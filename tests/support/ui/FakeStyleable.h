#pragma once

#include "ui/Styleable.h"

#include <string>

namespace ruvo::qiv::test {

// A widget identity for selector tests; parent is null when the parent is not a widget.
class FakeStyleable final : public Styleable {
public:
    FakeStyleable(std::string typeName, std::string id, std::string styleClass, const FakeStyleable* parent = nullptr)
        : m_typeName(std::move(typeName)), m_id(std::move(id)), m_styleClass(std::move(styleClass)), m_parent(parent) {}

    const std::string& styleTypeName() const override { return m_typeName; }
    const std::string& styleId() const override { return m_id; }
    const std::string& styleClass() const override { return m_styleClass; }
    const Styleable* styleParent() const override { return m_parent; }

private:
    std::string m_typeName;
    std::string m_id;
    std::string m_styleClass;
    const FakeStyleable* m_parent;
};

}
