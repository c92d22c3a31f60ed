#pragma once

namespace ruvo::animation {

// An object whose numbered double-valued properties can be animated.
class AnimationTargetElement {
public:
    virtual ~AnimationTargetElement() = default;
    virtual double get(int property) = 0;
    // Records a value; it takes effect at apply.
    virtual void set(int property, double value) = 0;
    // Makes the values set so far take effect.
    virtual void apply() = 0;
};

}
