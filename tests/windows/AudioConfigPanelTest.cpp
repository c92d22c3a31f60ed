// The sound page: rows in class-tree order, the controls writing the classes at once, Cancel and
// reset, and the test sound muting its class until the page goes.
#include "audio/AudioManager.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "platform/ProgramResources.h"
#include "raster3d/Canvas.h"
#include "scenario/PauseState.h"
#include "scenario/VyrReader.h"
#include "tests/audio/AudioTestScenario.h"
#include "tests/audio/RecordingAudioPlayer.h"
#include "tests/support/image/PixelOracle.h"
#include "tests/support/ui/WidgetFixtures.h"
#include "tests/windows/WindowFixture.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/ScrollablePanel.h"
#include "ui/Scrollbar.h"
#include "ui/SliderBase.h"
#include "ui/TextLabel.h"
#include "ui/ToggleButton.h"
#include "windows/AudioConfigPanel.h"
#include "windows/ConfigWindow.h"
#include "windows/MessageBox.h"

#include <gtest/gtest.h>

namespace tyr::test {
namespace {

// Builds one AudioClasses entry as a map. Id is always set; Parent only when non-negative, so
// roots pass -1; Name only when one is given; TestResource and TestAudioId only when the test
// resource index is non-negative. Every class built with a test resource gets the same sound id
// 900, which is the id the test sound test looks up after pressing a test button.
OptionNode audioClass(int32_t id, int32_t parent, const char16_t* name, int32_t testResource = -1)
{
    std::vector<OptionNode::Entry> entries { { "Id", OptionNode::integer(id) } };
    if (parent >= 0)
        entries.emplace_back("Parent", OptionNode::integer(parent));
    if (name)
        entries.emplace_back("Name", OptionNode::string(name));
    if (testResource >= 0) {
        entries.emplace_back("TestResource", OptionNode::resource(static_cast<uint32_t>(testResource)));
        entries.emplace_back("TestAudioId", OptionNode::integer(900));
    }
    return OptionNode::map(std::move(entries));
}

// Each test gets a scenario with two audio resources, a ConfigWindow option and five audio
// classes, all read into reader. It also gets an AudioManager over that reader which has read the
// class options and starts its sounds through player. Pages are built on demand by makePage.
class AudioPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScenarioBuilder builder;
        // Two ogg resources are added; Heroine below names its test resource by index 1.
        addAudioResource(builder, "voice", "file-ogg", "voice.ogg");
        addAudioResource(builder, "sample", "file-ogg", "sample.ogg");
        // Listed out of tree order; an entry without a name makes no row.
        builder.option("ConfigWindow", OptionNode::map({ { "Tabs", OptionNode::tuple({
            OptionNode::map({ { "Type", OptionNode::string(u"Audio") } }),
            OptionNode::map({ { "Name", OptionNode::string(u"x") }, { "Type", OptionNode::string(u"audio") } }),
            OptionNode::map({ { "Name", OptionNode::string(u"Sound") }, { "Type", OptionNode::string(u"Audio") } }) }) } }));
        // The ids are given as 2, 3, 0, 1, 5, which is not tree order. Class 0 is the only root; 1
        // and 2 hang under it, and 3 hangs under 1. Only class 3 has a test resource. Class 5 has
        // no name, so the page has four rows, not five.
        builder.option("AudioClasses", OptionNode::tuple({ audioClass(2, 0, u"Effects"), audioClass(3, 1, u"Heroine", 1),
            audioClass(0, -1, u"All"), audioClass(1, 0, u"Voices"), audioClass(5, 0, nullptr) }));
        // An ASSERT in SetUp keeps the test body from running when the scenario cannot be read.
        ASSERT_TRUE(readScenario(builder, reader));
        player = std::make_shared<RecordingAudioPlayer>();
        // The manager keeps &reader, so reader must outlive it; see the order of the fields below.
        audio = std::make_shared<AudioManager>(&reader);
        audio->setAudioPlayer(player);
        // The classes exist only after this call, so the page and the tests' audioClass lookups
        // depend on it.
        audio->readClassOptions();
    }

    // Creates the page under the fixture's root with the content style class the sheets below
    // target. It hands the page the manager and reader, then packs and pumps so that layout and
    // the controls' initial values are in place before a test reads geometry or values. Callers
    // remove the page from the root when done.
    ruvo::imagecompo::ComponentPtr<AudioConfigPanel> makePage()
    {
        auto page = ruvo::imagecompo::makeComponent<AudioConfigPanel>(w.root(), "", "tyr-config-audio-panel-content");
        page->setup(audio, &reader);
        page->pack();
        w.pump();
        return page;
    }
    template<typename T>
    static T* find(AudioConfigPanel* page, const std::string& id)
    {
        // Gives null when no widget has the id or when the widget is not a T. Callers that
        // dereference the result rely on the id existing.
        return dynamic_cast<T*>(WindowFixture::find(page, id));
    }

    // Members are destroyed in reverse order, so audio, which points at reader, goes before reader
    // and w goes last.
    WindowFixture w;
    VyrReader reader;
    std::shared_ptr<RecordingAudioPlayer> player;
    std::shared_ptr<AudioManager> audio;
};

}

TEST_F(AudioPage, RowsFollowTheClassTree)
{
    auto page = makePage();
    std::vector<int32_t> order;
    for (const auto& row : page->rows())
        order.push_back(row.audioClass);
    // Rows come in depth-first tree order: All (0), Voices (1), its child Heroine (3), then
    // Effects (2), the second child of All. The nameless class 5 has no row.
    EXPECT_EQ(order, (std::vector<int32_t> { 0, 1, 3, 2 }));
    // Heroine's row is at level 2: All is at level 0 and Voices at level 1.
    EXPECT_EQ(page->rows()[2].level, 2);
    EXPECT_TRUE(find<ruvo::qiv::TextLabel>(page.get(), "sound-class3-text"));
    // All has no test resource, so its test button is disabled; Heroine has one, so its button is
    // enabled.
    EXPECT_FALSE(find<ruvo::qiv::PushButton>(page.get(), "sound-class0-test")->getModel().isEnabled());
    EXPECT_TRUE(find<ruvo::qiv::PushButton>(page.get(), "sound-class3-test")->getModel().isEnabled());
    w.root()->removeChild(page.get());
}

// Lines join each class to its parent: down from 3 px below the parent's name (7 px into it), then
// across to 2 px before the child's name, in the sheet's colour, which stands out from the page.
TEST_F(AudioPage, TreeLinesJoinEachClassToItsParent)
{
    // The pixel checks compare against the colour the page reports, so they hold for any sheet
    // colour.
    auto page = makePage();
    const uint32_t color = page->getTreeLineColor();
    EXPECT_EQ(color, 0xFF808088u);
    // Paints the whole root into an 800x600 image so that the drawn lines can be read back pixel
    // by pixel.
    std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
    ruvo::screen2d::Canvas canvas(target);
    ruvo::imagecompo::Component* start = nullptr;
    w.root()->paint(canvas, &start);
    w.savePicture("config-audio-tree-lines");

    struct Content {
        int32_t left, top, bottom, mid;
    };
    // Gives the screen edges of a class's name panel client area: its left, top and bottom, and
    // its middle. The middle uses integer halving, so a top of 40 with a height of 17 gives a
    // middle of 48.
    auto content = [&](int32_t audioClass) {
        auto* name = find<ruvo::qiv::Panel>(page.get(), "sound-class" + std::to_string(audioClass) + "-name");
        EXPECT_TRUE(name);
        int32_t x = 0;
        int32_t y = 0;
        WindowFixture::screenOrigin(name, x, y);
        const auto area = name->getClientArea();
        return Content { x + area.x, y + area.y, y + area.y + area.height, y + area.y + area.height / 2 };
    };
    auto lineAt = [&](int32_t x, int32_t y) {
        const ruvo::test::Pixel p = ruvo::test::readPixel(*target, x, y);
        // Rebuilds a value of the form 0xAARRGGBB from the pixel, with c[2] in the top colour byte
        // and c[0] in the lowest. Alpha is forced to 0xFF so the value compares directly with the
        // page's colour.
        return uint32_t(p.c[2]) << 16 | uint32_t(p.c[1]) << 8 | uint32_t(p.c[0]) | 0xFF000000u;
    };
    const Content all = content(0);
    const Content voices = content(1);
    const Content heroine = content(3);
    const Content effects = content(2);
    // A child must sit to the right of its parent, or the offsets below would point at nothing.
    ASSERT_LT(all.left, voices.left);
    // Voices under All, Heroine under Voices, Effects under All after Voices' subtree.
    EXPECT_EQ(lineAt(all.left + 7, all.bottom + 3), color);
    EXPECT_EQ(lineAt(all.left + 7, voices.mid - 1), color);
    // At Voices' middle the line turns right; left + 8 is the first pixel of the horizontal arm.
    EXPECT_EQ(lineAt(all.left + 8, voices.mid), color);
    EXPECT_EQ(lineAt(voices.left - 3, voices.mid), color);
    // The arm stops 3 px before Voices' name; the pixel 2 px before the name stays clear.
    EXPECT_NE(lineAt(voices.left - 2, voices.mid), color);
    // The pixel just left of the vertical line is clear, so the line is one pixel wide.
    EXPECT_NE(lineAt(all.left + 6, voices.mid - 1), color);
    // Heroine's line hangs from Voices, at Voices' left + 7.
    EXPECT_EQ(lineAt(voices.left + 7, heroine.mid - 1), color);
    EXPECT_EQ(lineAt(heroine.left - 3, heroine.mid), color);
    // All's vertical line carries on past Voices' subtree, through the height of Heroine's row, to
    // reach Effects.
    EXPECT_EQ(lineAt(all.left + 7, heroine.mid), color);
    EXPECT_EQ(lineAt(effects.left - 3, effects.mid), color);
    // Nothing below the last child.
    EXPECT_NE(lineAt(all.left + 7, effects.mid + 2), color);
    w.root()->removeChild(page.get());
}

// A sheet that asks for nested class panels and its own line colour gets both.
TEST_F(AudioPage, TheSheetNestsTheClassPanelsAndColoursTheLines)
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    ruvo::qiv::test::useStyleSheet(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())
        + "\n{\n    .tyr-config-audio-panel-content { nested-class-panel: 1; tree-line-color: #ffff0000; }\n}\n");
    auto page = makePage();
    // The sheet's tree-line-color replaces the default colour.
    EXPECT_EQ(page->getTreeLineColor(), 0xFFFF0000u);
    // With nesting, each class that has children gets a "-children" panel. Effects has none, so
    // there is no panel for class 2 (see below).
    auto* allChildren = WindowFixture::find(page.get(), "sound-class0-children");
    auto* voicesChildren = WindowFixture::find(page.get(), "sound-class1-children");
    ASSERT_TRUE(allChildren && voicesChildren);
    // Heroine's panel sits inside the children panel of Voices, and Effects' panel inside the
    // children panel of All.
    EXPECT_TRUE(WindowFixture::find(voicesChildren, "sound-class3-panel"));
    EXPECT_TRUE(WindowFixture::find(allChildren, "sound-class2-panel"));
    EXPECT_FALSE(WindowFixture::find(page.get(), "sound-class2-children"));
    EXPECT_TRUE(WindowFixture::find(page.get(), "sound-class3-control"));

    std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
    ruvo::screen2d::Canvas canvas(target);
    ruvo::imagecompo::Component* start = nullptr;
    w.root()->paint(canvas, &start);
    w.savePicture("config-audio-nested");
    // Each level is indented 16 px once, as in the flat grid: by the name panel, not again by the
    // panel of its parent's children.
    auto contentLeft = [&](int32_t audioClass) {
        auto* name = find<ruvo::qiv::Panel>(page.get(), "sound-class" + std::to_string(audioClass) + "-name");
        int32_t x = 0;
        int32_t y = 0;
        WindowFixture::screenOrigin(name, x, y);
        return x + name->getClientArea().x;
    };
    // The offsets are measured from All: Voices and Effects at level 1 are 16 px in, Heroine at
    // level 2 is 32 px in.
    EXPECT_EQ(contentLeft(1) - contentLeft(0), 16);
    EXPECT_EQ(contentLeft(3) - contentLeft(0), 32);
    EXPECT_EQ(contentLeft(2) - contentLeft(0), 16);
    auto* heroine = find<ruvo::qiv::Panel>(page.get(), "sound-class3-name");
    ASSERT_TRUE(heroine);
    int32_t x = 0;
    int32_t y = 0;
    WindowFixture::screenOrigin(heroine, x, y);
    const auto area = heroine->getClientArea();
    // Samples 3 px left of Heroine's name, at its middle, where the horizontal arm ends. The
    // channel checks match the 0xFFFF0000 the page reported, read in the same channel order as in
    // the tree-lines test.
    const ruvo::test::Pixel p = ruvo::test::readPixel(*target, x + area.x - 3, y + area.y + area.height / 2);
    EXPECT_EQ(p.c[2], 0xFF);
    EXPECT_EQ(p.c[1], 0);
    EXPECT_EQ(p.c[0], 0);
    w.root()->removeChild(page.get());
}

// Every row's controls start at the same x, whatever the row's level and the width of its name: in
// flat rows the page's grid lines them up, nested rows their name panels, also when the sheet
// indents the children panels as well.
TEST_F(AudioPage, ControlsOfEveryLevelStartAtTheSameX)
{
    // Builds its own classes: All with Voices and Heroine below it (levels 0 to 2), a long-named
    // child of All, and a second root, System (4). They are read into a separate reader and
    // manager, which share the fixture's player.
    ScenarioBuilder builder;
    builder.option("AudioClasses", OptionNode::tuple({ audioClass(0, -1, u"All"), audioClass(1, 0, u"Voices"),
        audioClass(3, 1, u"Heroine"), audioClass(2, 0, u"Music, ambience and effects"), audioClass(4, -1, u"System") }));
    // Declared before manager, which keeps a pointer to it, so it outlives the manager.
    VyrReader classes;
    ASSERT_TRUE(readScenario(builder, classes));
    auto manager = std::make_shared<AudioManager>(&classes);
    manager->setAudioPlayer(player);
    manager->readClassOptions();

    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    const std::string sheet(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Three layouts: the flat grid, nested panels, and nested panels whose children panels add a
    // left margin of 24 px.
    const struct {
        const char* name;
        const char* rules;
    } sheets[] = {
        { "flat", "" },
        { "nested", ".tyr-config-audio-panel-content { nested-class-panel: 1; }" },
        { "nested-indented", ".tyr-config-audio-panel-content { nested-class-panel: 1; }"
                             " .tyr-config-sound-class-children-panel { margin-left: 24px; }" },
    };
    // The id suffixes of the seven controls every row has, compared across rows.
    const char* const controls[] = { "enabled", "down", "min", "volume", "max", "up", "test" };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        // Each run replaces the style sheet with the built-in one plus that run's rules, wrapped
        // in a block.
        ruvo::qiv::test::useStyleSheet(sheet + "\n{\n" + s.rules + "\n}\n");
        auto page = ruvo::imagecompo::makeComponent<AudioConfigPanel>(w.root(), "", "tyr-config-audio-panel-content");
        page->setup(manager, &classes);
        page->pack();
        w.pump();
        w.savePicture(std::string("config-audio-columns-") + s.name);
        ASSERT_EQ(page->rows().size(), 5u);
        // Levels 0 to 2, the long name and a second root.
        for (const auto& row : page->rows()) {
            SCOPED_TRACE(row.audioClass);
            for (const char* control : controls) {
                SCOPED_TRACE(control);
                // Gives a control's left and right screen edges. When the id is missing it records
                // a failure and gives (0, 0), so the comparison still runs.
                auto edges = [&](int32_t audioClass) {
                    auto* widget = WindowFixture::find(page.get(),
                        "sound-class" + std::to_string(audioClass) + "-" + control);
                    EXPECT_TRUE(widget);
                    int32_t x = 0;
                    int32_t y = 0;
                    if (widget)
                        WindowFixture::screenOrigin(widget, x, y);
                    return std::pair { x, x + (widget ? widget->getRect().width : 0) };
                };
                // Every row must match All's row exactly in both edges, so the controls share both
                // their x and their width.
                EXPECT_EQ(edges(row.audioClass), edges(0));
            }
        }
        // The names keep their indent: 16 px a level within the name column.
        auto nameLeft = [&](int32_t audioClass) {
            auto* name = WindowFixture::find(page.get(), "sound-class" + std::to_string(audioClass) + "-text");
            int32_t x = 0;
            int32_t y = 0;
            WindowFixture::screenOrigin(name, x, y);
            return x;
        };
        // In the nested-indented sheet each children panel adds its 24 px margin on top of the 16
        // px a level. So Voices' name is 16 + 24 = 40 px right of All's name, and Heroine's is 32
        // + 48 = 80 px right of it.
        const int32_t childIndent = std::string(s.name) == "nested-indented" ? 24 : 0;
        EXPECT_EQ(nameLeft(1) - nameLeft(0), 16 + childIndent);
        EXPECT_EQ(nameLeft(3) - nameLeft(0), 32 + 2 * childIndent);
        // System is a second root at level 0, so its name lines up with All's name.
        EXPECT_EQ(nameLeft(4), nameLeft(0));
        w.root()->removeChild(page.get());
    }
}

// A class list wider than its page (a long class name) scrolls sideways inside the page, on the
// sound tab and in a general tab alike: the page stays inside the window and Reset Tab stands where
// it stands on a page without the list.
TEST_F(AudioPage, AListWiderThanItsPageScrollsInsteadOfWideningIt)
{
    // The Game tab is a General tab whose only item is @AudioClasses, Sound is an Audio tab, and
    // Keys is a Key tab. The Keys page has no class list and serves as the reference for where
    // Reset Tab stands.
    ScenarioBuilder builder;
    builder.option("ConfigWindow", OptionNode::map({ { "Tabs", OptionNode::tuple({
        OptionNode::map({ { "Name", OptionNode::string(u"Game") }, { "Type", OptionNode::string(u"General") },
            { "Items", OptionNode::tuple({ OptionNode::string(u"@AudioClasses") }) } }),
        OptionNode::map({ { "Name", OptionNode::string(u"Sound") }, { "Type", OptionNode::string(u"Audio") } }),
        OptionNode::map({ { "Name", OptionNode::string(u"Keys") }, { "Type", OptionNode::string(u"Key") } }) }) } }));
    // One child name is long enough to make the class list wider than the page.
    builder.option("AudioClasses", OptionNode::tuple({ audioClass(0, -1, u"All"),
        audioClass(1, 0, u"Background music, ambience and the sound effects of the garden") }));
    // Held by shared_ptr because the command takes the reader as one; it is declared before the
    // manager that points at it.
    auto classes = std::make_shared<VyrReader>();
    ASSERT_TRUE(readScenario(builder, *classes));
    auto manager = std::make_shared<AudioManager>(classes.get());
    manager->setAudioPlayer(player);
    manager->readClassOptions();
    auto command = std::make_shared<UserCmdConfigQiv>(nullptr, w.root(), std::make_shared<PauseState>(), manager,
        nullptr, classes, std::make_shared<MessageBoxFactoryQiv>(w.root()));
    // Starting the command opens the whole configuration window over the fixture's root.
    ASSERT_TRUE(command->start(nullptr));
    w.pump();
    auto* window = command->getWindow();
    ASSERT_TRUE(window);
    // Shows the Sound page before the picture is taken.
    w.click(WindowFixture::find(window, "tab1"));
    w.savePicture("config-window-audio-long-name");

    auto screenRect = [](ruvo::imagecompo::Component* c) {
        int32_t x = 0;
        int32_t y = 0;
        WindowFixture::screenOrigin(c, x, y);
        return std::tuple { x, y, c->getRect().width, c->getRect().height };
    };
    // The window's body is as wide as the sheet makes it; the tabs' pages stay inside it.
    auto* body = dynamic_cast<ruvo::qiv::Panel*>(WindowFixture::find(window, "body"));
    ASSERT_TRUE(body);
    int32_t bodyX = 0;
    int32_t bodyY = 0;
    WindowFixture::screenOrigin(body, bodyX, bodyY);
    // The right edge of the body's client area, in screen coordinates. Every page, button and
    // scroller must end at or before it.
    const int32_t bodyRight = bodyX + body->getClientArea().x + body->getClientArea().width;
    auto* keyPage = WindowFixture::find(window, "tab2-panel");
    ASSERT_TRUE(keyPage);
    // Tab 0 is the General page holding @AudioClasses and tab 1 is the Sound page; both must
    // behave alike.
    for (int32_t tab : { 0, 1 }) {
        SCOPED_TRACE(tab);
        auto* page = WindowFixture::find(window, "tab" + std::to_string(tab) + "-panel");
        ASSERT_TRUE(page);
        const auto [x, y, width, height] = screenRect(page);
        EXPECT_LE(x + width, bodyRight);
        const auto [resetX, resetY, resetWidth, resetHeight] = screenRect(WindowFixture::find(page, "reset-button"));
        EXPECT_LE(resetX + resetWidth, bodyRight);
        // Reset Tab stands at exactly the same screen rectangle as on the Keys page, so the wide
        // list did not push it out.
        EXPECT_EQ(screenRect(WindowFixture::find(page, "reset-button")),
            screenRect(WindowFixture::find(keyPage, "reset-button")));
        auto* text = WindowFixture::find(page, "sound-class1-text");
        ASSERT_TRUE(text);
        ruvo::qiv::ScrollablePanel* scroll = nullptr;
        // Walks up from the long name's text to the nearest ScrollablePanel ancestor.
        for (auto* c = text->getParent(); c && !scroll; c = c->getParent())
            scroll = dynamic_cast<ruvo::qiv::ScrollablePanel*>(c);
        ASSERT_TRUE(scroll);
        // The horizontal bar is visible, so the list overflowed sideways inside the scroller
        // instead of widening the page.
        EXPECT_TRUE(scroll->getHorizontalBar()->isVisible());
        EXPECT_LE(std::get<0>(screenRect(scroll)) + scroll->getRect().width, bodyRight);
    }
    w.click(WindowFixture::find(window, "cancel-button"));
}

// Indents, name widths and margins at the edges of the 32-bit range: lining the names up and drawing
// the tree lines neither overflow (the sanitizers stop the test at the first signed overflow) nor
// loop, flat or nested.
TEST_F(AudioPage, LengthsAtTheEdgesOfThe32BitRangeNeitherOverflowNorLoop)
{
    auto bytes = ruvo::platform::findProgramResource("LSTY", "ID_LSTY_DEFAULT_STYLE");
    const std::string sheet(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (const char* nested : { "0", "1" }) {
        // Both ends of the signed 32-bit range, plus 2^30 of either sign, where adding two such
        // lengths would overflow.
        for (const char* v : { "2147483647px", "-2147483647px", "1073741824px", "-1073741824px" }) {
            SCOPED_TRACE(std::string(nested) + " " + v);
            // Each style class gets the same extreme value for its left padding, its left margin
            // and its minimum width.
            const std::string box = std::string("{ padding-left: ") + v + "; margin-left: " + v + "; min-width: " + v
                + "; }\n";
            std::string rules = std::string("{\n.tyr-config-audio-panel-content { nested-class-panel: ") + nested
                + "; }\n";
            // Each rule selector is ".tyr-config-sound-class-" followed by one of the names listed
            // here.
            for (const char* styleClass : { "children-panel", "control-panel", "name-l1", "name-l2", "text" })
                rules += std::string(".tyr-config-sound-class-") + styleClass + " " + box;
            ruvo::qiv::test::useStyleSheet(sheet + "\n" + rules + "}\n");
            auto page = makePage();
            std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(800, 600));
            ruvo::screen2d::Canvas canvas(target);
            ruvo::imagecompo::Component* start = nullptr;
            w.root()->paint(canvas, &start);
            // The page still has its four rows after layout and painting, so it finished building.
            EXPECT_EQ(page->rows().size(), 4u);
            w.root()->removeChild(page.get());
        }
    }
}

TEST_F(AudioPage, ControlsWriteTheClassesAndCancelAndResetRestore)
{
    // Voices' live volume becomes 8000 while its stored volume is 6000, and Effects' stored
    // enabled flag is 0. Reverting goes back to the live values the page started with; resetting
    // goes to the stored ones.
    audio->setClassVolume(1, 8000);
    audio->audioClass(1)->storedVolume = 6000;
    audio->audioClass(2)->storedEnabled = 0;
    auto page = makePage();
    auto* slider = find<ruvo::qiv::SliderBase>(page.get(), "sound-class1-volume");
    // The slider shows the volume divided by 100, so 8000 shows as 80.
    EXPECT_EQ(slider->getValue(), 80);

    // A slider value of 37 is written to the class at once, as a volume of 3700.
    slider->setValue(37, true);
    w.pump();
    EXPECT_EQ(audio->audioClass(1)->volume, 3700);
    w.click(find<ruvo::qiv::PushButton>(page.get(), "sound-class1-up"));
    // Here one press of up raised the volume from 3700 to 4100.
    EXPECT_EQ(audio->audioClass(1)->volume, 4100);
    w.click(find<ruvo::qiv::PushButton>(page.get(), "sound-class1-max"));
    // max sets the volume to 10000 and min sets it to 0.
    EXPECT_EQ(audio->audioClass(1)->volume, 10000);
    w.click(find<ruvo::qiv::PushButton>(page.get(), "sound-class1-min"));
    EXPECT_EQ(audio->audioClass(1)->volume, 0);
    // Effects starts enabled; one click of its switch writes 0 to the class.
    w.click(find<ruvo::qiv::ToggleButton>(page.get(), "sound-class2-enabled"));
    EXPECT_EQ(audio->audioClass(2)->enabled, 0);

    // revertChanges puts back the values the classes had when the page was set up: a volume of
    // 8000 and enabled 1.
    page->revertChanges();
    EXPECT_EQ(audio->audioClass(1)->volume, 8000);
    EXPECT_EQ(audio->audioClass(2)->enabled, 1);

    // resetToDefaults writes the stored values to the classes; updateFromSettings then brings the
    // controls up to date, so the slider shows 60 and the switch is off.
    page->resetToDefaults();
    page->updateFromSettings();
    w.pump();
    EXPECT_EQ(audio->audioClass(1)->volume, 6000);
    EXPECT_EQ(audio->audioClass(2)->enabled, 0);
    EXPECT_EQ(slider->getValue(), 60);
    EXPECT_FALSE(find<ruvo::qiv::ToggleButton>(page.get(), "sound-class2-enabled")->getModel().isSelected());
    w.root()->removeChild(page.get());
}

TEST_F(AudioPage, ATestSoundMutesItsClassUntilThePageGoes)
{
    // Creates sound 10 in class 3, Heroine's class, before the page opens.
    audio->createSound(10, 3, 0, 10000, 0, 0);
    ASSERT_TRUE(audio->findSound(10));
    auto page = makePage();
    // Heroine's test button starts sound 900, the TestAudioId given to every class that has a test
    // resource.
    w.click(find<ruvo::qiv::PushButton>(page.get(), "sound-class3-test"));
    ASSERT_TRUE(audio->findSound(900));
    EXPECT_EQ(audio->findSound(900)->audioClass(), 3);
    EXPECT_TRUE(audio->findSound(900)->enabled());
    // While the test sound plays, the class's other sound is disabled.
    EXPECT_FALSE(audio->findSound(10)->enabled());

    w.root()->removeChild(page.get());
    // Dropping the last reference the test holds ends the page, and with it the muting of sound
    // 10.
    page = nullptr;
    ASSERT_TRUE(audio->findSound(10));
    EXPECT_TRUE(audio->findSound(10)->enabled());
}

TEST_F(AudioPage, TheWindowPausesTheGameAndCancelRestoresWhileOkKeeps)
{
    auto pause = std::make_shared<PauseState>();
    // The reader is owned by the fixture, so it is wrapped in a shared_ptr whose deleter does
    // nothing.
    auto command = std::make_shared<UserCmdConfigQiv>(nullptr, w.root(), pause, audio, nullptr,
        std::shared_ptr<VyrReader>(&reader, [](VyrReader*) {}), std::make_shared<MessageBoxFactoryQiv>(w.root()));
    // The same command is opened twice, closed once with Cancel and once with OK. The volume is
    // set to 8000 before each round.
    for (bool cancel : { true, false }) {
        audio->setClassVolume(1, 8000);
        ASSERT_TRUE(command->start(nullptr));
        w.pump();
        auto* window = command->getWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(pause->count(), 1);
        // The fixture's tab entries are a nameless one, one of type "audio" in lower case, and
        // Sound. Only Sound gets a page: its tab button is the first one, tab0, while its panel
        // keeps the entry number 2.
        EXPECT_TRUE(WindowFixture::find(window, "tab0"));
        EXPECT_FALSE(WindowFixture::find(window, "tab1"));
        EXPECT_TRUE(WindowFixture::find(window, "tab2-panel"));
        EXPECT_EQ(window->getPages().size(), 1u);
        auto* slider = dynamic_cast<ruvo::qiv::SliderBase*>(WindowFixture::find(window, "sound-class1-volume"));
        ASSERT_TRUE(slider);
        slider->setValue(37, true);
        w.pump();
        EXPECT_EQ(audio->audioClass(1)->volume, 3700);
        w.savePicture("config-window-audio");
        w.click(WindowFixture::find(window, cancel ? "cancel-button" : "ok-button"));
        EXPECT_FALSE(command->getWindow());
        EXPECT_EQ(pause->count(), 0);
        // Cancel brings back the 8000 the class had when the window opened; OK keeps the 3700 the
        // slider wrote.
        EXPECT_EQ(audio->audioClass(1)->volume, cancel ? 8000 : 3700);
    }
}

}
