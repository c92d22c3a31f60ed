#include "core/ByteArrayOutputStream.h"
#include "core/MemoryInputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "image/ImageLimits.h"
#include "layers/LayerAttributes.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/ImageLayerCmdExecutor.h"
#include "layers/kinds/LayerFilters.h"
#include "raster3d/Canvas.h"
#include "tests/message/TextAreaCommandFixture.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/image/PngWriter.h"

using namespace tyr;
using namespace tyr::test;
using namespace tyr::textarealayer;

namespace {

using MessageWindowFilters = TextAreaCommandFixture;

std::vector<uint8_t> recordOf(TextAreaLayer& window)
{
    ruvo::io::ByteArrayOutputStream out;
    window.save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// What a window's filters give it to draw after the screen was painted (into painted, when given).
std::shared_ptr<ruvo::image::Image> drawnImage(ruvo::imagecompo::Component& screen, TextAreaLayer& window,
    const std::string& picture = {}, std::shared_ptr<ruvo::image::Image>* painted = nullptr)
{
    std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(640, 480);
    if (painted)
        *painted = target;
    ruvo::screen2d::Canvas canvas(target);
    screen.paintTree(canvas);
    if (!picture.empty())
        ruvo::test::savePictureIfAsked(*target, picture);
    imagefilter::FilterSequence* sequence = imagefilter::filterSequenceOf(window);
    return sequence ? sequence->result() : nullptr;
}

}

// A box blur 100,000,000 pixels wide on the global message window: the window shows its text
// without the blur, the blur is reported once while the text is typed out character by character,
// and the script goes on. A save of that window loads back and draws the same way.
TEST_F(MessageWindowFilters, AHugeBlurOnTheGlobalWindowIsDrawnWithoutIt)
{
    testsupport::LogCapture log;
    c.command(0x18a, { integer(0, -2), integer(4, 100000000) });
    c.text(u"abcdef");
    c.command(0x1F8);
    c.command(ProbeCmdExecutor::Code);
    bool probed = false;
    probe.probe = [&] { probed = true; };
    screen->setVisible(true);
    screen->setRect({ 0, 0, 640, 480 });
    global->setValue(LayerAttr::Visible, 1);
    global->applyValues();
    load();
    ImageLayerCmdExecutor images(layers, *variables);
    decoder->registerExecutor(&images);
    ASSERT_TRUE(decoder->start(0));
    settle();
    for (int ms = 0; ms < 400 && !probed; ms += 10) {
        drawnImage(*screen, *global);
        advance(10);
    }
    EXPECT_TRUE(probed);
    EXPECT_EQ(global->getText(), u"abcdef");
    std::shared_ptr<ruvo::image::Image> painted;
    EXPECT_EQ(drawnImage(*screen, *global, "message-window-huge-blur", &painted), global->getSourceImage());
    // The first character, a block of the test font, shows unblurred.
    EXPECT_GE(ruvo::image::getPixelRGB(painted.get(), 3, 6) >> 16, 0xF0u);
    EXPECT_EQ(ruvo::image::getPixelRGB(painted.get(), 3, 40), 0u);
    EXPECT_EQ(log.count(u"BOX_BLUR_FILTER would make an image"), 1u) << log.text();

    const std::vector<uint8_t> record = recordOf(*global);
    ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
    auto copy = std::dynamic_pointer_cast<TextAreaLayer>(type->createFromStream(in));
    ASSERT_TRUE(copy);
    layers.attachToLayer(copy.get(), -1);
    global->setValue(LayerAttr::Visible, 0);
    global->applyValues();
    imagefilter::FilterSequence* sequence = imagefilter::filterSequenceOf(*copy);
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->entries().size(), 1u);
    EXPECT_EQ(sequence->entries()[0].filter->getParameter(0), 100000000);
    std::shared_ptr<ruvo::image::Image> drawn = drawnImage(*screen, *copy, "message-window-huge-blur-loaded");
    EXPECT_EQ(drawn, copy->getSourceImage());
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(ruvo::image::isAllowedImageSize(drawn->width(), drawn->height()));
    EXPECT_EQ(copy->getText(), global->getText());
    EXPECT_EQ(log.count(u"BOX_BLUR_FILTER would make an image"), 2u);
}
