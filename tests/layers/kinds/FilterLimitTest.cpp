// Filter parameters that size the filtered image, from script commands and from a saved layer
// record: no value makes an image larger than the largest one, the layer is drawn without a filter
// that would, and the script goes on.
#include "core/ByteArrayOutputStream.h"
#include "core/FloatToInt.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "layers/LayerAttributes.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/LayerFilters.h"
#include "raster3d/Canvas.h"
#include "tests/layers/kinds/LayerCommandFixture.h"
#include "tests/support/core/LogCapture.h"
#include "ui/Component.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;

namespace {

constexpr uint8_t attributeTag(int id)
{
    return static_cast<uint8_t>(16 + id);
}

constexpr int32_t RefusedWidth = -1;

// One image layer of the 8 x 6 picture per row, with one filter added by its kind's command and the
// parameter given by the command's tag, or (real rows) set afterwards through the layer-manager
// command as the real value of the filter's attribute id 100.
struct LimitRow {
    const char* name;
    uint16_t code;
    uint8_t tag;
    int32_t value;
    double real;
    // The filtered image's size; RefusedWidth when the layer draws its picture unfiltered.
    int32_t width;
    int32_t height;
};

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NoRealValue = 0;

const LimitRow LimitRows[] {
    { "blur width 2", 0x18a, 4, 2, NoRealValue, 12, 6 },
    { "blur width of the picture", 0x18a, 4, 8, NoRealValue, 24, 6 },
    { "blur width 1e6", 0x18a, 4, 1000000, NoRealValue, RefusedWidth, 0 },
    { "blur width 1e8", 0x18a, 4, 100000000, NoRealValue, RefusedWidth, 0 },
    { "blur width INT_MAX", 0x18a, 4, INT_MAX, NoRealValue, RefusedWidth, 0 },
    { "blur width -1", 0x18a, 4, -1, NoRealValue, 6, 6 },
    { "blur width INT_MIN", 0x18a, 4, INT_MIN, NoRealValue, 0, 0 },
    { "blur height 1e8", 0x18a, 5, 100000000, NoRealValue, RefusedWidth, 0 },
    { "horizontal wave of the picture", 0x188, 4, 8, NoRealValue, 24, 6 },
    { "horizontal wave 1e8", 0x188, 4, 100000000, NoRealValue, RefusedWidth, 0 },
    { "horizontal wave INT_MIN", 0x188, 4, INT_MIN, NoRealValue, 0, 0 },
    { "vertical wave 6", 0x189, 4, 6, NoRealValue, 8, 18 },
    { "vertical wave INT_MAX", 0x189, 4, INT_MAX, NoRealValue, RefusedWidth, 0 },
    { "mask x INT_MAX", 0x18b, 6, INT_MAX, NoRealValue, 8, 6 },
    { "mask y INT_MIN", 0x18b, 7, INT_MIN, NoRealValue, 8, 6 },
    // Reals become int32 truncated toward zero; NaN, infinities and values out of range give INT_MIN.
    { "blur width real 1e8", 0x18a, 0, 0, 1e8, RefusedWidth, 0 },
    { "blur width real 1e12", 0x18a, 0, 0, 1e12, 0, 0 },
    { "blur width real NaN", 0x18a, 0, 0, NotANumber, 0, 0 },
    { "blur width real infinity", 0x18a, 0, 0, Infinity, 0, 0 },
    { "blur width real -infinity", 0x18a, 0, 0, -Infinity, 0, 0 },
    { "horizontal wave real 1e8", 0x188, 0, 0, 1e8, RefusedWidth, 0 },
};

constexpr int32_t LimitRowCount = static_cast<int32_t>(std::size(LimitRows));

bool isRealRow(const LimitRow& row)
{
    return row.tag == 0;
}

class FilterLimitCommands : public LayerCommandFixture {
protected:
    ImageLayer* image(int32_t id) { return dynamic_cast<ImageLayer*>(layers.findLayer(id).get()); }

    void render()
    {
        std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(64, 48);
        ruvo::screen2d::Canvas canvas(target);
        graphArea->paintTree(canvas);
    }

    // Every row's layer draws within the limit: its filtered image as the row says, or its picture.
    void expectRows(const char* when)
    {
        for (int32_t i = 0; i < LimitRowCount; ++i) {
            const LimitRow& row = LimitRows[i];
            SCOPED_TRACE(std::string(when) + ": " + row.name);
            ImageLayer* layer = image(i + 1);
            ASSERT_NE(layer, nullptr);
            imagefilter::FilterSequence* sequence = imagefilter::filterSequenceOf(*layer);
            ASSERT_NE(sequence, nullptr);
            ASSERT_EQ(sequence->entries().size(), 1u);
            EXPECT_EQ(sequence->entries()[0].filter->getParameter(isRealRow(row) ? 0 : row.tag - 4),
                isRealRow(row) ? ruvo::core::truncateToInt(row.real) : row.value);
            const std::shared_ptr<ruvo::image::Image>& drawn = sequence->result();
            ASSERT_NE(drawn, nullptr);
            EXPECT_TRUE(ruvo::image::isAllowedImageSize(drawn->width(), drawn->height()));
            if (row.width == RefusedWidth) {
                EXPECT_EQ(drawn, layer->getSourceImage());
            } else {
                EXPECT_NE(drawn, layer->getSourceImage());
                EXPECT_EQ(drawn->width(), row.width);
                EXPECT_EQ(drawn->height(), row.height);
            }
        }
    }
};

}

TEST_F(FilterLimitCommands, NoParameterMakesAnImageBeyondTheLimitAndTheScriptGoesOn)
{
    tyr::testsupport::LogCapture log;
    for (int32_t i = 0; i < LimitRowCount; ++i) {
        const LimitRow& row = LimitRows[i];
        const int32_t id = i + 1;
        c.command(0x180, { Op::intValue(0, id), Op::doubleValue(attributeTag(LayerAttr::Image), LayerTestScenario::Pic),
                             Op::doubleValue(attributeTag(LayerAttr::X), 20), Op::doubleValue(attributeTag(LayerAttr::Y), 20) });
        if (isRealRow(row)) {
            c.command(row.code, { Op::intValue(0, id) });
            c.command(0x172, { Op::intValue(0, id), Op::intValue(2, 100), Op::doubleValue(4, row.real) });
        } else if (row.code == 0x18b) {
            c.command(row.code, { Op::intValue(0, id), Op::intValue(4, LayerTestScenario::Mask), Op::intValue(5, 255),
                                    Op::intValue(row.tag, row.value) });
        } else {
            c.command(row.code, { Op::intValue(0, id), Op::intValue(row.tag, row.value) });
        }
    }
    // The command after all of them runs.
    c.command(0x173, { Op::intValue(0, 1), var(1, B0) });
    run();
    EXPECT_EQ(flagAt(B0), 1);
    render();
    expectRows("set by the commands");
    int32_t refused = 0;
    for (const LimitRow& row : LimitRows)
        refused += row.width == RefusedWidth ? 1 : 0;
    EXPECT_EQ(log.count(u"would make an image"), size_t(refused));

    // The same values from the saved layers: they load, and draw the same way.
    ruvo::io::ByteArrayOutputStream saved;
    layers.save(saved);
    std::vector<uint8_t> bytes(saved.data(), saved.data() + saved.length());
    layers.reset();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(layers.load(in));
    render();
    expectRows("loaded from the saved record");
}
