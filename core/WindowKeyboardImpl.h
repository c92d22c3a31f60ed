#pragma once

#include <cstdint>

namespace ruvo::core {

class ListenerList;

// The platform side of the keyboard part.
class WindowKeyboardImpl {
public:
    virtual ~WindowKeyboardImpl() = default;
    virtual void setListenerList(ListenerList* listeners) = 0;
    // Whether the key with this virtual-key code is held now.
    virtual bool isKeyDown(uint32_t virtualKey) = 0;
};

}
