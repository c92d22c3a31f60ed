#pragma once

#include "core/FloatToInt.h"

namespace ruvo::gl {

using ruvo::core::ceilToInt;
using ruvo::core::floorToInt;
using ruvo::core::pixelCeil;
using ruvo::core::truncateToInt;

}
