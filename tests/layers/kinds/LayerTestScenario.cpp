/*
 * Writes a scenario file and an image archive into a temporary folder and reads the scenario back,
 * for layer tests that need real image resources. Both constructors go through write(), which adds
 * the two image resources to whatever the builder already holds. Two free helpers make solid
 * images and read one pixel with the origin taken into account.
 */
#include "tests/layers/kinds/LayerTestScenario.h"

#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace tyr::test {

LayerTestScenario::LayerTestScenario(const std::function<void(ScenarioBuilder&)>& addCode)
{
    ScenarioBuilder builder;
    // A caller that adds code must end it itself; with no callback the code is only an end.
    if (addCode)
        addCode(builder);
    else
        builder.code().end();
    write(builder);
}

LayerTestScenario::LayerTestScenario(ScenarioBuilder& builder)
{
    write(builder);
}

void LayerTestScenario::write(ScenarioBuilder& builder)
{
    // Both resources name the same archive and differ only in arc-index, which follows the order
    // of the entries written below: 0 the picture, 1 the mask.
    builder.resources().add("pic", "image", "file-iar", { { "path", std::string("img\\pics.iar") }, { "arc-index", 0 } });
    builder.resources().add("mask", "image", "file-iar", { { "path", std::string("img\\pics.iar") }, { "arc-index", 1 } });
    std::vector<uint8_t> bytes = builder.bytes();
    tyr::testsupport::writeWholeFile(dir.file("game.vyr5"), std::string(bytes.begin(), bytes.end()));

    std::filesystem::create_directory(dir.file("img"));
    auto pic = solidImage(8, 6, 0xFFFF0000);
    ruvo::image::setRect(pic.get(), 4, 0, 4, 6, 0xFF0000FF);
    auto mask = ruvo::image::createImageBS(8, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            *mask->pixelAddress(x, y) = static_cast<uint8_t>(32 * x);
    ruvo::test::IarArchive archive;
    archive.entries = { ruvo::test::makePlainEntry(*pic), ruvo::test::makePlainEntry(*mask) };
    std::vector<uint8_t> iar = ruvo::test::writeIar(archive);
    tyr::testsupport::writeWholeFile(dir.file("img/pics.iar"), std::string(iar.begin(), iar.end()));
    // EXPECT rather than ASSERT: a constructor cannot return from the test, so a failed read is
    // reported and construction goes on.
    EXPECT_TRUE(reader.readFile(dir.wideFile("game.vyr5")));
}

std::shared_ptr<ruvo::image::ImageBARGB> solidImage(int32_t w, int32_t h, uint32_t color, int32_t originX, int32_t originY)
{
    std::shared_ptr<ruvo::image::ImageBARGB> image = ruvo::image::createImageBARGB(w, h, true);
    ruvo::image::setRect(image.get(), 0, 0, w, h, color);
    image->setOrigin(originX, originY);
    return image;
}

uint32_t pixelAt(const ruvo::image::Image& image, int32_t x, int32_t y)
{
    uint32_t value;
    // The origin is added, so (0, 0) is the origin pixel: with origin (2, 3), asking for (0, 0)
    // reads stored pixel (2, 3). Four bytes are one ARGB value.
    std::memcpy(&value, image.pixelAddress(x + image.originX(), y + image.originY()), 4);
    return value;
}

}
