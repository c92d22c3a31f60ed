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
#include "ui/SliderView.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"
#include "ui/TextRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// The brightness of a pixel of a BGR picture.
int32_t lumaAt(const ruvo::image::Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.firstRow() + static_cast<size_t>(y) * image.stride() + static_cast<size_t>(x) * 3;
    return (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000;
}

// The thumb's upper and left edge stand out from both the thumb's face and what lies around it.
void expectVisibleEdges(const ruvo::image::Image& image, const Rect& thumb, int32_t outsideLeftX, const char* what)
{
    const int32_t face = lumaAt(image, thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
    const int32_t top = lumaAt(image, thumb.x + thumb.width / 2, thumb.y);
    const int32_t above = lumaAt(image, thumb.x + thumb.width / 2, thumb.y - 1);
    const int32_t left = lumaAt(image, thumb.x, thumb.y + thumb.height / 2 - 4);
    const int32_t beside = lumaAt(image, outsideLeftX, thumb.y + thumb.height / 2 - 4);
    const int32_t contrast = 24;
    EXPECT_GE(std::abs(top - face), contrast) << what << ": upper edge " << top << " on face " << face;
    EXPECT_GE(std::abs(top - above), contrast) << what << ": upper edge " << top << " below " << above;
    EXPECT_GE(std::abs(left - face), contrast) << what << ": left edge " << left << " on face " << face;
    EXPECT_GE(std::abs(left - beside), contrast) << what << ": left edge " << left << " beside " << beside;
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

// A slider's thumb on a white settings page and a scroll bar's thumb on its grey track show their
// upper and left edges.
TEST(DefaultLookTest, ThumbsShowTheirUpperAndLeftEdges)
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    ruvo::qiv::test::useStyleSheet({ reinterpret_cast<const char*>(bytes.data()), bytes.size() });
    auto screen = std::make_shared<ruvo::test::FakeScreen2D>(800, 600);
    auto root = makeComponent<ruvo::imagecompo::ScreenInputComponent>(screen);
    root->setVisible(true);
    root->setPositionAndSize(0, 0, 800, 600);
    {
        auto page = makeComponent<Panel>(root.get(), "", "tyr-config-category-panel");
        auto slider = makeComponent<Slider>(page.get(), "", "");
        slider->setValue(50, true);
        page->pack();
        page->placeAt(100, 100);
        auto bar = makeComponent<Scrollbar>(root.get(), "", "", true);
        bar->setMinimum(0);
        bar->setMaximum(100);
        bar->setVisibleAmount(20);
        bar->getTrack()->setValue(40, true);
        bar->packToSize({ 800, 600 }, 18, 240);
        bar->placeAt(400, 100);

        std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        root->paint(canvas, &start);
        ruvo::test::savePictureIfAsked(*target, "default-look-thumbs");

        auto onScreen = [](const ruvo::imagecompo::Component& c, Rect r) {
            for (const ruvo::imagecompo::Component* p = &c; p; p = p->getParent()) {
                r.x += p->getX();
                r.y += p->getY();
            }
            return r;
        };
        auto sliderView = std::dynamic_pointer_cast<SliderView>(slider->getView());
        ASSERT_NE(sliderView, nullptr);
        const Rect sliderThumb = onScreen(*slider, sliderView->thumbRect(*slider));
        expectVisibleEdges(*target, sliderThumb, sliderThumb.x - 1, "slider thumb");
        ScrollTrack* track = bar->getTrack();
        auto trackView = std::dynamic_pointer_cast<ScrollTrackView>(track->getView());
        ASSERT_NE(trackView, nullptr);
        const Rect scrollThumb = onScreen(*track, trackView->thumbRect(*track));
        ASSERT_GT(scrollThumb.y, onScreen(*track, track->getRect()).y); // the track shows above the thumb
        // The thumb spans the track's width: its left edge is held against its face only.
        expectVisibleEdges(*target, scrollThumb, scrollThumb.x + 1, "scroll thumb");
    }
    root->removeAllChildren();
    ruvo::test::pumpMessages();
    StyleRuleStore::instance().clear();
}
