/*
 * Builds and drives a headless engine for tests. The constructor installs the fake clock, selects
 * the built-in catalog, writes and reads a minimal scenario, loads the style sheet and runs the
 * init chain, then sizes the input root and settles. Tests move time with advance and act through
 * click, which feeds mouse events to the input root with a settle after each one. picture paints
 * that root into an image. Free helpers build common option trees and find the config window or a
 * widget by id.
 */
#include "tests/support/engine/EngineFixture.h"

#include "app/settings/StyleSheetLoader.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MessageCatalog.h"
#include "core/MessagePump.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "input/usercmd/UserCmdManager.h"
#include "raster3d/Canvas.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/PngWriter.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "ui/ScreenInputComponent.h"
#include "ui/UIComponent.h"
#include "windows/ConfigWindow.h"

namespace tyr::test {

namespace {

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

std::string writeScenario(const testsupport::TempDir& dir, std::vector<OptionNode::Entry> options)
{
    // Prepended, so it comes first in the list handed to acceptedScenarioOptions.
    options.insert(options.begin(), { "Registry", registryOption(u"Tyr5 Tests", u"Engine") });
    ScenarioBuilder builder;
    // Two record types with one field each, used as the game and system variables.
    uint32_t game = builder.type("Game", TypeNode::record({ { "a", TypeNode::primitive(2) } }));
    uint32_t system = builder.type("System", TypeNode::record({ { "s", TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(system));
    for (auto& [key, value] : acceptedScenarioOptions(std::move(options)))
        builder.option(key, value);
    // The code section holds only an end command.
    CommandAssembler(builder.code()).end();
    std::vector<uint8_t> bytes = builder.bytes();
    std::string path = dir.file("engine.vyr5");
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

OptionNode names(std::vector<std::u16string> list)
{
    std::vector<OptionNode> nodes;
    for (auto& name : list)
        nodes.push_back(OptionNode::string(std::move(name)));
    return OptionNode::tuple(std::move(nodes));
}

}

EngineFixture::EngineFixture(std::vector<OptionNode::Entry> options)
{
    ruvo::test::FakeClock::install();
    // As the program starts: the catalog first, then the scenario, the style sheet and the chain.
    ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_");
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    std::string path = writeScenario(m_sandbox.dir(), std::move(options));
    m_system.reader = std::make_shared<VyrReader>();
    // If the read fails, the constructor returns early with m_started false and nothing else
    // loaded. The destructor still settles and calls tearDown.
    if (!m_system.reader->readFile(std::u16string(path.begin(), path.end())))
        return;
    loadUIStyleSheet(u"", m_system.reader);
    contributeAllSteps(m_chain);
    // started() reports this result; the lines after it run even when it is false.
    m_started = m_system.initSystem(m_chain);
    if (m_system.screenInput)
        m_system.screenInput->setPositionAndSize(0, 0, kScreenWidth, kScreenHeight);
    // Lets timers and messages posted during start-up run before the test looks.
    settle();
}

EngineFixture::~EngineFixture()
{
    // Children are removed and the work this posts is settled before tearDown.
    if (m_system.screenInput)
        m_system.screenInput->removeAllChildren();
    settle();
    m_system.tearDown();
}

void EngineFixture::settle()
{
    // Each round runs due timers, then posted messages. Work that one stage posts for the other is
    // therefore also run, up to three rounds deep.
    for (int round = 0; round < 3; ++round) {
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
        ruvo::core::MessagePump::getInstance().process();
    }
}

void EngineFixture::advance(uint32_t ms)
{
    ruvo::test::FakeClock::advanceMs(ms);
    settle();
}

void EngineFixture::click(ruvo::imagecompo::Component* component)
{
    ruvo::imagecompo::ScreenInputComponent* root = m_system.screenInput.get();
    if (!root || !component)
        return;
    // Starts from half the component's size and adds the offset of the component and of each
    // ancestor to get the centre in root coordinates. For example, a 100 x 40 button at (10, 20)
    // in a panel at (200, 300) gives (260, 340).
    int32_t x = component->getRect().width / 2;
    int32_t y = component->getRect().height / 2;
    for (ruvo::imagecompo::Component* c = component; c; c = c->getParent()) {
        x += c->getX();
        y += c->getY();
    }
    // From outside, so the widget sees the pointer enter.
    root->mouseMove(-1, -1, 0);
    root->mouseMove(x, y, 0);
    settle();
    // Each event is followed by a settle, so the timers and messages it caused run before the next
    // event.
    root->leftDown(x, y, 1, false);
    settle();
    root->leftUp(x, y, 0);
    settle();
}

std::shared_ptr<ruvo::image::Image> EngineFixture::picture()
{
    // Without an input root, the image is returned unpainted, as created.
    std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(kScreenWidth, kScreenHeight));
    if (m_system.screenInput) {
        ruvo::screen2d::Canvas canvas(target);
        ruvo::imagecompo::Component* start = nullptr;
        m_system.screenInput->paint(canvas, &start);
    }
    return target;
}

std::string EngineFixture::savePicture(const std::string& name)
{
    // Paints a fresh picture on each call.
    return ruvo::test::savePictureIfAsked(*picture(), name);
}

OptionNode builtInConfigWindowOption()
{
    auto tab = [](std::u16string name, std::u16string type, std::vector<std::u16string> items = {}) {
        std::vector<OptionNode::Entry> entries { { "Name", OptionNode::string(std::move(name)) },
            { "Type", OptionNode::string(std::move(type)) } };
        // Items is left out when no names are given, as for the Audio and Key pages below.
        if (!items.empty())
            entries.emplace_back("Items", names(std::move(items)));
        return OptionNode::map(std::move(entries));
    };
    // A map with one Tabs entry: a tuple of four maps, each with Name, Type and, for the two
    // General pages, Items.
    return OptionNode::map({ { "Tabs",
        OptionNode::tuple({
            tab(u"基本", u"General",
                { u"ScreenMode", u"VisualEffect", u"RightClickCommand", u"DefaultSaveLoadMethod", u"-",
                    u"UserMessageSpeed", u"FastForwardSpeed", u"AutoClickWait" }),
            tab(u"詳細", u"General",
                { u"FastForwardAuto", u"FastForwardAlways", u"AutoClickVoiceEnabled", u"ResumeOnStartup", u"-",
                    u"LayerCursorEnabled", u"NoChangeDisplayMode", u"FitScreenInFullscreenMode", u"WindowResizable",
                    u"UseGameController", u"HideMouseCursor", u"SuppressScreenSaver" }),
            tab(u"サウンド", u"Audio"),
            tab(u"キー設定", u"Key"),
        }) } });
}

OptionNode sampleInitialKeyMapOption()
{
    return names({ u"MouseRButton:Scenario.MainMenu", u"Space:Scenario.HideFrames", u"A:Scenario.AutoClickToggle",
        u"Ctrl:Scenario.FastForwardOn", u"/Ctrl:Scenario.FastForwardOff", u"F5:Scenario.QuickSave",
        u"F9:Scenario.QuickLoad" });
}

OptionNode sampleAudioClassesOption()
{
    auto audioClass = [](int32_t id, std::u16string name) {
        return OptionNode::map({ { "Id", OptionNode::integer(id) }, { "Name", OptionNode::string(std::move(name)) } });
    };
    return OptionNode::tuple({ audioClass(0, u"BGM"), audioClass(1, u"ボイス") });
}

ConfigWindowQiv* openConfigWindow(EngineFixture& engine)
{
    UserCmdManager* commands = engine.system().userCmdManager.get();
    // Null when there is no command manager or the command does not execute.
    if (!commands || !commands->execute(u"Config"))
        return nullptr;
    engine.settle();
    // The command object is looked up again to reach its window; a command of another type gives
    // null.
    auto config = std::dynamic_pointer_cast<UserCmdConfigQiv>(commands->find(u"Config"));
    return config ? config->getWindow() : nullptr;
}

ruvo::imagecompo::Component* findWidget(ruvo::imagecompo::Component* from, const std::string& id)
{
    if (!from)
        return nullptr;
    // Only UIComponent widgets carry ids. Other components are searched through but never matched.
    if (auto* widget = dynamic_cast<ruvo::qiv::UIComponent*>(from); widget && widget->getId() == id)
        return widget;
    // Depth-first, with children in their stored order, so the first match in that order wins.
    for (ruvo::imagecompo::Component* child : from->getChildren()) {
        if (auto* found = findWidget(child, id))
            return found;
    }
    return nullptr;
}

}
