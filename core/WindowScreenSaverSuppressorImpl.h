/*
 * The interface that WindowScreenSaverSuppressor forwards its enabled flag to.
 */
#pragma once

namespace ruvo::core {

class WindowScreenSaverSuppressorImpl {
public:
    virtual ~WindowScreenSaverSuppressorImpl() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
};

}
