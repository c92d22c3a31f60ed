#pragma once

#include "platform/WindowSdlRawListener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::core {
class Window;
}

namespace tyr {

class UserCmdManager;

// Turns the requests of a second start of the game (WM_COPYDATA on the main window) into user
// commands: "UserCmdExec" runs the named command, "QuickLoad" runs "QuickLoad" with the path, and
// "MainWindow" "Active" brings the window to the front. Nothing is answered.
class AppExternalCommandReceiver final : public ruvo::core::WindowSdlRawListener {
public:
    AppExternalCommandReceiver(std::shared_ptr<ruvo::core::Window> mainWindow, std::shared_ptr<UserCmdManager> userCmds);
    ~AppExternalCommandReceiver() override;

    void windowDestroyed() override;
    intptr_t onMessage(ruvo::core::WindowSdlRaw& window, const ruvo::core::WindowMessage& message, bool& consumed) override;

    // The payload: UTF-16LE pieces split at every NUL (an odd last byte is ignored); fewer than two
    // pieces do nothing, pieces after the second are ignored.
    void handleCopyData(const uint8_t* data, size_t size);

private:
    std::shared_ptr<ruvo::core::Window> m_window;
    ruvo::core::WindowSdlRaw* m_raw { nullptr };
    std::shared_ptr<UserCmdManager> m_userCmds;
};

// The pieces of a request payload (see AppExternalCommandReceiver::handleCopyData).
std::vector<std::u16string> splitExternalRequest(const uint8_t* data, size_t size);

}
