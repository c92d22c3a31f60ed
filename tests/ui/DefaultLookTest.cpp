// Every widget of the kit built, laid out and painted under the built-in style sheet in an
// 800 x 600 screen.
#include "image/ImageFactories.h"
#include "image/Image.h"
#include "platform/ProgramResources.h"
#include "raster3d/Canvas.h"
#include "tests/support/ui/ScreenFakes.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "ui/DropDownList.h"
#include "ui/EditBox.h"
#include "ui/Frame.h"
#include "ui/ImageLabel.h"
#include "ui/ListBox.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/ScreenInputComponent.h"
#include "ui/ScrollablePanel.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/SliderTip.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::makeComponent;

TEST(DefaultLookTest, KitWidgetsLayOutAndPaint)
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    ruvo::qiv::test::useStyleSheet({ reinterpret_cast<const char*>(bytes.data()), bytes.size() });
    auto screen = std::make_shared<ruvo::test::FakeScreen2D>(800, 600);
    auto root = makeComponent<ruvo::imagecompo::ScreenInputComponent>(screen);
    root->setVisible(true);
    root->setPositionAndSize(0, 0, 800, 600);
    {
        auto frame = makeComponent<Frame>(root.get(), "", "");
        auto body = makeComponent<Panel>(frame.get(), "body", "");
        auto edit = makeComponent<EditBox>(body.get(), "", "");
        edit->setText(u"text \x3042");
        auto list = makeComponent<ListBox>(body.get(), "", "");
        for (int i = 0; i < 12; ++i)
            list->addItem(u"item");
        list->insertTwoTextItem(1, u"one", u"two", false);
        auto slider = makeComponent<Slider>(body.get(), "", "");
        slider->setValueTipEnabled(true);
        auto drop = makeComponent<DropDownList>(body.get(), "", "");
        drop->addItem(u"first");
        drop->addItem(u"second");
        drop->setSelectedIndex(1);
        auto scroll = makeComponent<ScrollablePanel>(body.get(), "", "");
        auto content = makeComponent<TextLabel>(scroll->getWindow(), "", "");
        content->setText(u"content");
        scroll->setContent(content.get());
        auto image = makeComponent<ImageLabel>(body.get(), "", "");
        image->setImage(std::shared_ptr<ruvo::image::Image>(ruvo::image::createImageBARGB(20, 10, true)));

        frame->pack();
        frame->centerInParent();
        list->updateItems();
        frame->activate(true);
        drop->openDropBox();
        EXPECT_GT(frame->getRect().width, 0);
        EXPECT_GT(edit->getRect().width, 0);
        EXPECT_EQ(list->getRect().height, 144);
        EXPECT_TRUE(list->getScrollbar()->getTrack()->getState().isEnabled());
        EXPECT_GT(slider->getRect().width, 100);

        std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        root->paint(canvas, &start);
        // The frame's background and the widgets drew something inside the frame.
        const ruvo::imagecompo::Rect& f = frame->getRect();
        const uint8_t* row = target->firstRow() + static_cast<size_t>(frame->getY() + f.height / 2) * target->stride();
        bool drawn = false;
        for (int32_t x = frame->getX(); x < frame->getX() + f.width && !drawn; ++x)
            drawn = row[x * 3] != 0 || row[x * 3 + 1] != 0 || row[x * 3 + 2] != 0;
        EXPECT_TRUE(drawn);
        drop->closeDropBox();
        frame->close();
    }
    root->removeAllChildren();
    ruvo::test::pumpMessages();
    StyleRuleStore::instance().clear();
}
