#pragma once

#include <array>
#include <cstdint>

namespace ruvo::image {

// Eight integers carried with an image. The image library only stores them; the file readers and
// the filter sequence give them their meaning.
struct ImageAttributes {
    std::array<int32_t, 8> values {};
};

}
