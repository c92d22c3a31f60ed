/*
 * The interface that WindowMouseHider forwards its enabled flag to.
 */
#pragma once

namespace ruvo::core {

class WindowMouseHiderImpl {
public:
    virtual ~WindowMouseHiderImpl() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
};

}
