#pragma once

#include <cstdint>

namespace ketvm {

// Converts a primitive value of kind `from` (its bytes at source, as laid out in object data)
// into kind `to` at destination, by the VM's rule: exact or range-checked integer changes,
// integers to floats rounded to nearest even, floats to integers only when integral and in range,
// double to float only when exact, NaN failing except float to float and double to double.
// Returns true when the value was written. Returns false, writing nothing, for the carried-over
// pairs 6 to 6, 7 to 7 and 8 to 8, which the caller stores by its own rules.
// Throws VMException "Conversion fails." for a value or pair that does not convert, and
// "Fatal: Unknown primitive type." for a kind above 8 on either side.
bool convertPrimitive(uint32_t from, const uint8_t* source, uint32_t to, uint8_t* destination);

}
