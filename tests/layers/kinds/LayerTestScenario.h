#pragma once

#include "scenario/VyrReader.h"
#include "tests/support/core/TempDir.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ruvo::image {
class Image;
class ImageBARGB;
}

namespace tyr::test {

class ScenarioBuilder;

// A scenario in a temporary folder with two image resources in "img/pics.iar":
//   0 "pic":  an 8 x 6 opaque ARGB image, left half red (0xFFFF0000), right half blue (0xFF0000FF);
//   1 "mask": an 8 x 6 grey image, column x holding the value 32 x.
// A test may add code and options to the builder before the file is written.
struct LayerTestScenario {
    static constexpr int32_t Pic = 0;
    static constexpr int32_t Mask = 1;

    tyr::testsupport::TempDir dir;
    VyrReader reader;

    explicit LayerTestScenario(const std::function<void(ScenarioBuilder&)>& addCode = {});
    // Writes the builder's scenario (its code ended by the caller) with the two images added.
    explicit LayerTestScenario(ScenarioBuilder& builder);

private:
    void write(ScenarioBuilder& builder);
};

// A w x h ARGB image with every pixel set to colour and its origin at (originX, originY).
std::shared_ptr<ruvo::image::ImageBARGB> solidImage(int32_t w, int32_t h, uint32_t color, int32_t originX = 0,
    int32_t originY = 0);
// The ARGB pixel at image coordinates (x, y) of a BARGB image.
uint32_t pixelAt(const ruvo::image::Image& image, int32_t x, int32_t y);

}
