#pragma once

#include "core/LittleEndian.h"

#include <string>

namespace ruvo::image {

using core::loadLe16;
using core::loadLe32;
using core::loadLe64;

// The reason a load failed, for its warning; called only inside a catch handler. A read error
// without a message reads "read error", an allocation failure "out of memory", any other standard
// exception its what(). Anything else is thrown on unchanged.
std::string currentLoadFailure();

}
