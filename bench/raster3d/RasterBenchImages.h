#pragma once

#include <memory>
#include <random>

namespace ruvo::image {
class Image;
}

namespace ruvo::bench {

// A width x height image of random bytes: ARGB32 with alpha, or RGB24.
std::shared_ptr<image::Image> randomImage(bool argb, int width, int height, std::mt19937& random);

}
