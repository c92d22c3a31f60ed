// The system windows and the kit's widgets under a style sheet whose lengths sit at the edges of
// the 32-bit range: building, packing, painting and pointer input must neither overflow (the
// sanitizers stop the test at the first signed overflow), and the windows still answer their keys.
#include "platform/ProgramResources.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "tests/windows/WindowFixture.h"
#include "ui/DropDownList.h"
#include "ui/EditBox.h"
#include "ui/Frame.h"
#include "ui/ImageLabel.h"
#include "ui/ListBox.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/ScrollablePanel.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/TextLabel.h"
#include "ui/ToggleButton.h"
#include "windows/InputStringWindow.h"
#include "windows/MessageBox.h"
#include "windows/SaveConfirmWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tyr {
namespace {

using ruvo::imagecompo::Component;
using ruvo::imagecompo::makeComponent;

// Rules after the built-in sheet that set every length the kit reads to one value.
std::string extremeRules(const std::string& v)
{
    // Ten lengths per widget type are all set to v, so every padding, margin and minimum size of a
    // widget hits the extreme at once.
    const std::string box = "padding-left: " + v + "; padding-right: " + v + "; padding-top: " + v
        + "; padding-bottom: " + v + "; margin-left: " + v + "; margin-right: " + v + "; margin-top: " + v
        + "; margin-bottom: " + v + "; min-width: " + v + "; min-height: " + v + ";";
    // With flow-dir 1 and both gaps at v, the Frame and Panel rules below also get a flow layout
    // whose spacing hits the extreme.
    const std::string flow = "layout: FlowLayout { flow-dir: 1; gap-col: " + v + "; gap-line: " + v + "; };";
    std::string rules = "{\n";
    for (const char* type : { "PushButton", "ToggleButton", "RadioButton", "TextLabel", "EditBox", "ListBox",
             "DropDownList", "Scrollbar", "ImageLabel", "ScrollablePanel" })
        rules += std::string("    ") + type + " { " + box + " }\n";
    for (const char* type : { "Frame", "Panel" })
        rules += std::string("    ") + type + " { " + box + " " + flow + " }\n";
    rules += "    EditBox { caret-width: " + v + "; caret-height: " + v + "; }\n";
    // The slider gets the box lengths plus every thumb and track length of its view.
    rules += "    Slider { " + box + " view: SliderView { thumb-width: " + v + "; thumb-height: " + v
        + "; thumb-center-x: " + v + "; thumb-center-y: " + v + "; track-length: " + v + "; track-width: " + v
        + "; }; }\n";
    rules += "}\n";
    return rules;
}

TEST(ExtremeSheet, WindowsAndWidgetsSizeWithoutOverflow)
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    const std::string sheet(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The largest 32-bit value, its negation, and plus and minus 2^30. Even the smaller pair
    // overflows when two are added: 1073741824 + 1073741824 = 2147483648, one past the maximum.
    for (const char* value : { "2147483647px", "-2147483647px", "1073741824px", "-1073741824px" }) {
        SCOPED_TRACE(value);
        // A fresh screen for each value, so windows left over from one value cannot affect the
        // next.
        test::WindowFixture screen;
        ruvo::qiv::test::useStyleSheet(sheet + "\n" + extremeRules(value));
        auto* root = screen.root();
        // Pointer sweeps, clicks and keys over whatever lies on the screen, then a paint.
        auto exercise = [&]() {
            // Sixteen points, with x at 0, 200, 400, 600 and y at 0, 150, 300, 450. A pump follows
            // each move so the hover handling runs for every point.
            for (int32_t y = 0; y < 600; y += 150) {
                for (int32_t x = 0; x < 800; x += 200) {
                    root->mouseMove(x, y, 0);
                    screen.pump();
                }
            }
            // Press and release at 400, 300, the middle of the 800 by 600 area the sweep covers.
            root->leftDown(400, 300, 1, false);
            root->leftUp(400, 300, 0);
            screen.pump();
            screen.savePicture("extreme-sheet");
        };

        {
            auto frame = makeComponent<ruvo::qiv::Frame>(root, "", "");
            auto body = makeComponent<ruvo::qiv::Panel>(frame.get(), "body", "");
            auto edit = makeComponent<ruvo::qiv::EditBox>(body.get(), "", "");
            edit->setText(u"text \x3042");
            auto list = makeComponent<ruvo::qiv::ListBox>(body.get(), "", "");
            for (int i = 0; i < 12; ++i)
                list->addItem(u"item");
            auto slider = makeComponent<ruvo::qiv::Slider>(body.get(), "", "");
            slider->setValueTipEnabled(true);
            auto drop = makeComponent<ruvo::qiv::DropDownList>(body.get(), "", "");
            drop->addItem(u"first");
            drop->addItem(u"second");
            auto scroll = makeComponent<ruvo::qiv::ScrollablePanel>(body.get(), "", "");
            auto content = makeComponent<ruvo::qiv::TextLabel>(scroll->getWindow(), "", "");
            content->setText(u"content");
            scroll->setContent(content.get());
            auto toggle = makeComponent<ruvo::qiv::ToggleButton>(body.get(), "", "");
            toggle->setText(u"toggle");
            // Each child is made visible before packing, so the pack measures all of them under
            // the extreme lengths.
            for (Component* c : body->getChildren())
                c->setVisible(true);
            body->setVisible(true);
            list->updateItems();
            // The frame is packed before centring, so the centring works from the packed size.
            frame->pack();
            frame->centerInParent();
            frame->activate(true);
            // Opening the drop box puts its list on the screen as well, so the sweep, click and
            // paint reach it too.
            drop->openDropBox();
            exercise();
            screen.key(40);
            screen.type(u"a");
            // The frame must survive the keys and the typed character. It is then closed and
            // pumped before the next window is built.
            EXPECT_TRUE(frame->isOpen());
            frame->close();
            screen.pump();
        }
        {
            MessageBoxQiv box(root, u"question", MessageBoxYesNo);
            box.show();
            exercise();
            // 13 is the key the input test uses for Enter; here it must give the Yes result.
            screen.key(13);
            EXPECT_EQ(box.getResult(), MessageBoxResultYes);
        }
        screen.pump();
        {
            auto input = makeComponent<InputStringWindowQiv>(root, u"prompt", 20, 20);
            input->activate(true);
            exercise();
            // Focus is asked for again because the sweep and click may have moved it. The typed
            // "ab" must then land in the edit box, and 13 must close the window.
            input->getEditBox()->requestFocus();
            screen.type(u"ab");
            EXPECT_EQ(input->getText(), u"ab");
            screen.key(13);
            EXPECT_FALSE(input->isOpen());
            screen.pump();
        }
        {
            auto confirm = makeComponent<SaveConfirmWindowQiv>(root, true);
            confirm->setCaption(u"caption");
            confirm->pack();
            confirm->centerInParent();
            confirm->activate(true);
            exercise();
            // 27, the key the input test uses for Escape, must close the confirm window without
            // confirming it.
            screen.key(27);
            EXPECT_FALSE(confirm->isOpen());
            EXPECT_FALSE(confirm->isConfirmed());
            screen.pump();
        }
    }
}

}
}
