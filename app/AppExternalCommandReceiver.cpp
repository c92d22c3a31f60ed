/*
 * Turns WM_COPYDATA messages on the main window into user commands. The constructor registers the
 * receiver as a raw listener of the window, onMessage hands each payload to handleCopyData, and
 * splitExternalRequest cuts that payload into a name and an argument.
 */
#include "app/AppExternalCommandReceiver.h"

#include "app/InstanceChannel.h"
#include "core/Window.h"
#include "input/usercmd/UserCmdManager.h"
#include "platform/WindowMessage.h"
#include "platform/WindowSdlRaw.h"

#include <boost/any.hpp>

namespace tyr {

std::vector<std::u16string> splitExternalRequest(const uint8_t* data, size_t size)
{
    std::vector<std::u16string> pieces(1);
    for (size_t i = 0; data && i + 2 <= size; i += 2) {
        // Two bytes make one unit, low byte first; a NUL starts a new piece, so
        // "UserCmdExec\0ReloadVyr\0" gives three pieces, the last one empty and ignored. Null data
        // gives one empty piece, which handleCopyData ignores.
        char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0)
            pieces.emplace_back();
        else
            pieces.back().push_back(unit);
    }
    return pieces;
}

AppExternalCommandReceiver::AppExternalCommandReceiver(std::shared_ptr<ruvo::core::Window> mainWindow,
    std::shared_ptr<UserCmdManager> userCmds)
    : m_window(std::move(mainWindow))
    , m_userCmds(std::move(userCmds))
{
    m_raw = m_window ? ruvo::core::findRawWindow(*m_window) : nullptr;
    if (m_raw)
        m_raw->addRawListener(this);
}

AppExternalCommandReceiver::~AppExternalCommandReceiver()
{
    if (m_raw)
        m_raw->removeRawListener(this);
}

void AppExternalCommandReceiver::windowDestroyed()
{
    // Clearing m_raw here keeps the destructor from unregistering from a window that is going
    // away.
    m_raw = nullptr;
    m_window.reset();
}

intptr_t AppExternalCommandReceiver::onMessage(ruvo::core::WindowSdlRaw&, const ruvo::core::WindowMessage& message,
    bool& consumed)
{
    if (message.message != ruvo::core::WM_COPYDATA || message.lParam == 0) {
        // Left unconsumed, so the window's other handling still sees the message.
        consumed = false;
        return 0;
    }
    const auto* data = reinterpret_cast<const CopyDataStruct*>(message.lParam);
    handleCopyData(static_cast<const uint8_t*>(data->lpData), data->lpData ? data->cbData : 0);
    consumed = true;
    return 1;
}

void AppExternalCommandReceiver::handleCopyData(const uint8_t* data, size_t size)
{
    std::vector<std::u16string> pieces = splitExternalRequest(data, size);
    if (pieces.size() < 2)
        return;
    const std::u16string& name = pieces[0];
    const std::u16string& argument = pieces[1];
    if (name == u"MainWindow") {
        if (argument == u"Active" && m_window)
            m_window->activate();
    } else if (name == u"UserCmdExec") {
        if (m_userCmds)
            m_userCmds->execute(argument);
    } else if (name == u"QuickLoad") {
        if (m_userCmds) {
            // The path travels as a boost::any whose address is valid only during the execute
            // call.
            boost::any path = argument;
            m_userCmds->execute(u"QuickLoad", &path);
        }
    }
}

}
