#pragma once

#include "core/FloatToInt.h"

namespace ruvo::image {

using ruvo::core::truncateToInt;

}
