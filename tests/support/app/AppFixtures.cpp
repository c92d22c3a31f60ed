/*
 * Fixtures for app-level tests. XdgSandbox points three XDG variables at its own folders for as
 * long as it lives and puts back the previous values when destroyed. registryOption and
 * acceptedScenarioOptions build option maps that makeScenarioReader writes into an in-memory
 * scenario and reads back.
 */
#include "tests/support/app/AppFixtures.h"

#include "core/MemoryInputStream.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/VyrWriter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tyr::test {

XdgSandbox::XdgSandbox()
{
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME" }) {
        const char* value = std::getenv(name);
        // Records whether each variable was set at all, so the destructor can unset one that was
        // absent instead of setting it to an empty string.
        m_saved.push_back({ name, value != nullptr, value ? value : "" });
    }
    // The folders exist before the variables point at them.
    std::filesystem::create_directories(configHome());
    std::filesystem::create_directories(machineConfig());
    std::filesystem::create_directories(dataHome());
    setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    setenv("XDG_CONFIG_DIRS", machineConfig().c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
}

XdgSandbox::~XdgSandbox()
{
    for (const Saved& saved : m_saved) {
        if (saved.set)
            setenv(saved.name, saved.value.c_str(), 1);
        else
            unsetenv(saved.name);
    }
}

OptionNode registryOption(const std::u16string& manufacturer, const std::u16string& application,
    const std::u16string& category)
{
    std::vector<OptionNode::Entry> entries;
    // An empty string leaves its key out, so a call with all three empty gives an empty map.
    if (!manufacturer.empty())
        entries.emplace_back("Manufacturer", OptionNode::string(manufacturer));
    if (!application.empty())
        entries.emplace_back("Application", OptionNode::string(application));
    if (!category.empty())
        entries.emplace_back("Category", OptionNode::string(category));
    return OptionNode::map(std::move(entries));
}

std::vector<OptionNode::Entry> acceptedScenarioOptions(std::vector<OptionNode::Entry> options)
{
    std::vector<OptionNode::Entry> all {
        { "CODE_CMD_SYSTEM_NAME", OptionNode::string(u"tyr5+album") },
        { "CODE_CMD_COMPATIBLE_VER", OptionNode::integer(20) },
        { "CODE_CMD_EXTENSION_VER", OptionNode::integer(3) },
    };
    // A given option replaces the default with the same key in that default's place; new keys
    // follow in the order given, and a repeated key keeps the last value.
    for (auto& entry : options) {
        auto same = std::find_if(all.begin(), all.end(), [&entry](const auto& e) { return e.first == entry.first; });
        if (same != all.end())
            same->second = std::move(entry.second);
        else
            all.push_back(std::move(entry));
    }
    return all;
}

std::shared_ptr<VyrReader> makeScenarioReader(std::vector<OptionNode::Entry> options,
    const std::vector<std::string>& runtimeFiles, const ResourceTable* resources)
{
    VyrWriter writer;
    writer.charChunk(65001, 65001, 65001);
    if (!runtimeFiles.empty())
        writer.runtimeFileChunk(runtimeFiles);
    writer.optionChunk(OptionNode::map(std::move(options)));
    writer.codeChunk({ 0x1A, 0x00 });
    if (resources)
        writer.resourceChunk(*resources);
    std::vector<uint8_t> bytes = writer.bytes();
    auto reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    // A failed read becomes an exception, so callers never receive a half-read reader.
    if (!reader->readStream(stream))
        throw std::runtime_error("the test scenario does not read");
    return reader;
}

}
