#pragma once

#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ResourceTable.h"

#include <memory>
#include <string>
#include <vector>

namespace tyr {
class VyrReader;
}

namespace tyr::test {

// Points the settings store ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS) and the user data folder
// ($XDG_DATA_HOME) at empty folders of a fresh temporary folder while it lives, and puts the
// earlier values back when it goes.
class XdgSandbox {
public:
    XdgSandbox();
    ~XdgSandbox();
    XdgSandbox(const XdgSandbox&) = delete;
    XdgSandbox& operator=(const XdgSandbox&) = delete;

    const testsupport::TempDir& dir() const { return m_dir; }
    // "<temp>/config", "<temp>/machine" (the one machine-wide folder) and "<temp>/data".
    std::string configHome() const { return m_dir.file("config"); }
    std::string machineConfig() const { return m_dir.file("machine"); }
    std::string dataHome() const { return m_dir.file("data"); }

private:
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };

    testsupport::TempDir m_dir;
    std::vector<Saved> m_saved;
};

// The option map "Registry" with the three names (a name left empty is not written).
OptionNode registryOption(const std::u16string& manufacturer, const std::u16string& application,
    const std::u16string& category = {});

// The root options every scenario that the engine accepts has (system name "tyr5+album", compatible
// version 20, extension version 3), followed by the given ones; a given option of the same name
// replaces the basic one in place.
std::vector<OptionNode::Entry> acceptedScenarioOptions(std::vector<OptionNode::Entry> options);

// A scenario reader over a scenario with just these root options and, when given, runtime files and
// resources. Read from memory, so relative paths resolve against the working folder.
std::shared_ptr<VyrReader> makeScenarioReader(std::vector<OptionNode::Entry> options,
    const std::vector<std::string>& runtimeFiles = {}, const ResourceTable* resources = nullptr);

}
