#pragma once

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/scenario/OptionNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
}

namespace ruvo::imagecompo {
class Component;
}

namespace tyr {
class ConfigWindowQiv;
}

namespace tyr::test {

// The engine built the way the program builds it, headless and without a main window or main loop:
// the built-in message catalog selected, a scenario with the given root options written to a file
// and read, the built-in style sheet loaded, and the whole init chain run (every library's steps).
// Settings and user data live in a sandbox. The screen's input root, the parent of the system
// windows, is 800 x 600; the fake clock drives timers.
class EngineFixture {
public:
    // The options are added to those every accepted scenario has (system name and versions,
    // "Registry"); an option of the same name replaces the basic one.
    explicit EngineFixture(std::vector<OptionNode::Entry> options = {});
    ~EngineFixture();
    EngineFixture(const EngineFixture&) = delete;
    EngineFixture& operator=(const EngineFixture&) = delete;

    // Whether the scenario was read and every init-chain step succeeded.
    bool started() const { return m_started; }
    SystemContainer& system() { return m_system; }

    // Runs due timer tasks and posted messages; advance() moves the fake clock on first.
    void settle();
    void advance(uint32_t ms);
    // A left click in the middle of the component, as a player's would arrive at the input root.
    void click(ruvo::imagecompo::Component* component);

    // The input root and everything on it, painted as the screen would show it.
    std::shared_ptr<ruvo::image::Image> picture();
    // picture(), saved as <name>.png when TYR5_PICTURES names a folder; returns the path or "".
    std::string savePicture(const std::string& name);

private:
    XdgSandbox m_sandbox;
    SystemContainer m_system;
    InitChain m_chain;
    bool m_started { false };
};

// A "ConfigWindow" option as a game would declare it, with every built-in setting item: two general
// pages (tab0: choices and sliders, tab1: switches), the sound page (tab2) and the key map page (tab3).
OptionNode builtInConfigWindowOption();
// An "InitialKeyMap" option binding a few user commands, as games do.
OptionNode sampleInitialKeyMapOption();
// An "AudioClasses" option naming two classes, so the sound page and the audio setting items exist.
OptionNode sampleAudioClassesOption();

// Starts the user command "Config" and settles; the open window, or null.
ConfigWindowQiv* openConfigWindow(EngineFixture& engine);

// The first widget with this id at or below the component, or null.
ruvo::imagecompo::Component* findWidget(ruvo::imagecompo::Component* from, const std::string& id);

}
