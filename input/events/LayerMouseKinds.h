#pragma once

#include "ui/InputableComponent.h"

#include <cstdint>

namespace tyr {

// The layer mouse kinds scripts use: 0 entered, 1 left, 2/3 left press/release, 5/6 right, 8/9
// middle, 11 move, 12 wheel. 4, 7, 10 and everything else cannot be subscribed.
enum LayerMouseKind : int32_t {
    LayerMouseEntered = 0,
    LayerMouseLeft = 1,
    LayerMouseLeftPress = 2,
    LayerMouseLeftRelease = 3,
    LayerMouseRightPress = 5,
    LayerMouseRightRelease = 6,
    LayerMouseMiddlePress = 8,
    LayerMouseMiddleRelease = 9,
    LayerMouseMove = 11,
    LayerMouseWheel = 12,
};

// The component listener list of a kind (the bubbling list for buttons, moves and the wheel);
// false for a kind outside the table.
inline bool routedListForLayerMouseKind(int32_t kind, ruvo::imagecompo::InputableComponent::RoutedList& list)
{
    using C = ruvo::imagecompo::InputableComponent;
    switch (kind) {
    case LayerMouseEntered: list = C::EnterList; return true;
    case LayerMouseLeft: list = C::LeaveList; return true;
    case LayerMouseLeftPress: list = C::LeftPressList; return true;
    case LayerMouseLeftRelease: list = C::LeftReleaseList; return true;
    case LayerMouseRightPress: list = C::RightPressList; return true;
    case LayerMouseRightRelease: list = C::RightReleaseList; return true;
    case LayerMouseMiddlePress: list = C::MiddlePressList; return true;
    case LayerMouseMiddleRelease: list = C::MiddleReleaseList; return true;
    case LayerMouseMove: list = C::MoveList; return true;
    case LayerMouseWheel: list = C::WheelList; return true;
    default: return false;
    }
}

inline bool isLayerMouseKind(int32_t kind)
{
    ruvo::imagecompo::InputableComponent::RoutedList list;
    return routedListForLayerMouseKind(kind, list);
}

}
