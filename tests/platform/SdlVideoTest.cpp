/*
 * Table test of onlyAutolaunchReachesSessionBus, which gets an environment lookup and two path
 * probes as functions. Each case therefore describes a machine by its variables and existing paths
 * alone. The expected answer is false where a bus address, a bus socket in the runtime folder or a
 * sign of IBus or fcitx is present, and true otherwise.
 */
#include "platform/SdlVideo.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

struct BusCase {
    const char* name;
    std::map<std::string, std::string> env;
    std::set<std::string> paths; // existing paths; a trailing '/' marks a folder
    // The answer the case expects from onlyAutolaunchReachesSessionBus.
    bool onlyAutolaunch;
};

}

TEST(SdlVideoTest, SessionBusIsRefusedOnlyWhereNothingButAutolaunchReachesOne)
{
    const BusCase cases[] = {
        { "bare X display", { { "HOME", "/home/p" }, { "XDG_RUNTIME_DIR", "/run/u" } }, {}, true },
        { "no home at all", {}, {}, true },
        { "address in the environment", { { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/u/bus" } }, {}, false },
        { "empty address", { { "DBUS_SESSION_BUS_ADDRESS", "" } }, {}, true },
        { "bus socket in the runtime folder", { { "XDG_RUNTIME_DIR", "/run/u" } }, { "/run/u/bus" }, false },
        { "IBus address given", { { "IBUS_ADDRESS", "unix:abstract=/tmp/x" } }, {}, false },
        { "IBus through XMODIFIERS", { { "XMODIFIERS", "@im=ibus" } }, {}, false },
        { "fcitx through XMODIFIERS", { { "XMODIFIERS", "@im=fcitx" } }, {}, false },
        { "fcitx5 for GTK", { { "GTK_IM_MODULE", "fcitx5" } }, {}, false },
        { "IBus for Qt", { { "QT_IM_MODULE", "ibus" } }, {}, false },
        { "SDL told which one", { { "SDL_IM_MODULE", "fcitx" } }, {}, false },
        { "XIM server only", { { "XMODIFIERS", "@im=kinput2" } }, {}, true },
        { "IBus folder under HOME", { { "HOME", "/home/p" } }, { "/home/p/.config/ibus/bus/" }, false },
        { "IBus folder under the config home", { { "HOME", "/home/p" }, { "XDG_CONFIG_HOME", "/cfg" } },
            { "/cfg/ibus/bus/" }, false },
        { "IBus folder outside the config home in use", { { "HOME", "/home/p" }, { "XDG_CONFIG_HOME", "/cfg" } },
            { "/home/p/.config/ibus/bus/" }, true },
        { "a file where IBus's folder would be", { { "HOME", "/home/p" } }, { "/home/p/.config/ibus/bus" }, true },
    };
    for (const auto& test : cases) {
        auto env = [&](const char* name) -> const char* {
            auto found = test.env.find(name);
            // An unset variable comes back as null, which differs from the empty value set in the
            // "empty address" case.
            return found == test.env.end() ? nullptr : found->second.c_str();
        };
        // A path exists when listed either as a file or as a folder, but only the trailing-slash
        // form counts as a folder, which is how "a file where IBus's folder would be" fails the
        // folder check.
        auto exists = [&](const std::string& path) { return test.paths.count(path) || test.paths.count(path + "/"); };
        auto isFolder = [&](const std::string& path) { return test.paths.count(path + "/") != 0; };
        EXPECT_EQ(ruvo::platform::onlyAutolaunchReachesSessionBus(env, exists, isFolder), test.onlyAutolaunch)
            << test.name;
    }
}
