#pragma once

#include <cstdint>

namespace ruvo::core {

class ListenerList;

// The platform side of the mouse part.
class WindowMouseImpl {
public:
    virtual ~WindowMouseImpl() = default;
    virtual void setListenerList(ListenerList* listeners) = 0;
    // The cursor in client coordinates; 0, 0 without a window.
    virtual void getCursorPos(int32_t& x, int32_t& y) = 0;
};

}
