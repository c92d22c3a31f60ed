/*
 * The interface through which WindowJoyToKey enables, disables and queries its implementation.
 */
#pragma once

namespace ruvo::core {

class WindowJoyToKeyImpl {
public:
    virtual ~WindowJoyToKeyImpl() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
};

}
