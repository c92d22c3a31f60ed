#pragma once

#include "core/AnimationTargetElement.h"
#include "layers/ManagedLayer.h"

#include <exception>

namespace tyr::test {

// A layer that draws nothing, whose animated properties cannot be set while it holds an error (as
// when there is no memory for its picture): set throws the error.
class FailingLayer final : public ManagedLayer, public ruvo::animation::AnimationTargetElement {
public:
    const char* getTypeName() const override { return "FailingLayer"; }
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    void save(ruvo::io::OutputStream&) override {}
    double get(int) override { return m_value; }
    void set(int, double value) override
    {
        if (error)
            std::rethrow_exception(error);
        m_value = value;
    }
    void apply() override {}

    std::exception_ptr error;

private:
    double m_value { 0 };
};

}
