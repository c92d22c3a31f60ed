// Every widget of the kit built, laid out and painted under the built-in style sheet in an
// 800 x 600 screen.
#include "image/ImageFactories.h"
#include "image/Image.h"
#include "platform/ProgramResources.h"
#include "raster3d/Canvas.h"
#include "tests/support/image/PngWriter.h"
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
#include "ui/TextRenderer.h"

#include <gtest/gtest.h>

using namespace ruvo::qiv;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;

namespace {

// A component's rectangle in its parent's coordinates.
Rect inParent(const ruvo::imagecompo::Component& c)
{
    const Rect& r = c.getRect();
    return { c.getX() + r.x, c.getY() + r.y, r.width, r.height };
}

// r lies inside a container of width x height (its own coordinates).
void expectInside(const Rect& r, int32_t width, int32_t height, const char* what)
{
    EXPECT_GE(r.x, 0) << what;
    EXPECT_GE(r.y, 0) << what;
    EXPECT_LE(r.x + r.width, width) << what;
    EXPECT_LE(r.y + r.height, height) << what;
}

}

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

        // As a window is built: the list's items first, then the frame packed around everything.
        list->updateItems();
        frame->pack();
        frame->centerInParent();
        frame->activate(true);
        drop->openDropBox();
        EXPECT_GT(frame->getRect().width, 0);
        EXPECT_GT(edit->getRect().width, 0);
        EXPECT_EQ(list->getRect().height, 144);
        EXPECT_TRUE(list->getScrollbar()->getTrack()->getState().isEnabled());
        EXPECT_GT(slider->getRect().width, 100);

        // The list overflows: its scroll bar spans the list, both arrows inside it.
        Scrollbar* bar = list->getScrollbar();
        Rect barRect = inParent(*bar);
        expectInside(barRect, list->getRect().width, list->getRect().height, "list scroll bar");
        EXPECT_GE(barRect.height, list->getRect().height - 4);
        Rect down = inParent(*bar->getDownButton());
        expectInside(down, barRect.width, barRect.height, "down arrow");
        expectInside(inParent(*bar->getUpButton()), barRect.width, barRect.height, "up arrow");
        EXPECT_GT(list->getContent()->getRect().height, list->getRect().height);

        // Every text of every item lies inside the item, and the items inside the content's width.
        int32_t contentWidth = list->getContent()->getRect().width;
        for (int32_t i = 0; i < list->getItemCount(); ++i) {
            RadioButton* item = list->getItem(i);
            Rect itemRect = inParent(*item);
            EXPECT_LE(itemRect.x + itemRect.width, contentWidth) << "item " << i;
            for (auto* child : item->getChildren())
                expectInside(inParent(*child), itemRect.width, itemRect.height, "item text");
        }

        // A label is large enough for its text and the text's shadow.
        auto* renderer = getStyleObjectProperty<TextRenderer>(content.get(), "text-renderer").get();
        ASSERT_NE(renderer, nullptr);
        Insets overhang = renderer->getPaintOverhang();
        EXPECT_GT(overhang.right, 0);
        EXPECT_GT(overhang.bottom, 0);
        Size text = renderer->measureExtent(u"content", 0);
        EXPECT_GE(content->getRect().width, text.width + overhang.left + overhang.right);
        EXPECT_GE(content->getRect().height, text.height + overhang.top + overhang.bottom);
        // ... and is not glued to the scrollable panel's border.
        EXPECT_GT(inParent(*scroll->getWindow()).x + inParent(*content).x, 0);
        EXPECT_GT(inParent(*scroll->getWindow()).y + inParent(*content).y, 0);

        // The body fills the frame, and the widgets in it share both edges.
        Rect frameClient = frame->getClientArea();
        Rect bodyRect = inParent(*body);
        EXPECT_EQ(bodyRect.x, frameClient.x);
        EXPECT_EQ(bodyRect.width, frameClient.width);
        Rect bodyClient = body->getClientArea();
        for (auto* child : body->getChildren()) {
            auto* widget = dynamic_cast<UIComponent*>(child);
            if (!widget || widget->isAbsolutelyPositioned())
                continue;
            Rect r = inParent(*child);
            EXPECT_EQ(r.x, bodyClient.x);
            EXPECT_EQ(r.x + r.width, bodyClient.x + bodyClient.width);
        }

        std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        root->paint(canvas, &start);
        // The frame's background and the widgets drew something inside the frame.
        const ruvo::imagecompo::Rect& f = frame->getRect();
        const uint8_t* row = target->firstRow() + static_cast<size_t>(frame->getY() + f.height / 2) * target->stride();
        ruvo::test::savePictureIfAsked(*target, "default-look");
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
