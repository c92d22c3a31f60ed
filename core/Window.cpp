/*
 * Implements the Window facade and the lookup of the SDL raw window behind it. Each operation
 * forwards unchanged to the owned platform implementation. The default constructor builds an SDL
 * implementation and installs a translating error reporter on the raw window class. Destruction
 * removes the named parts before it releases the implementation. findRawWindow reaches the raw
 * window through a dynamic_cast, so it only works for windows whose implementation is a WindowSdl.
 */
#include "core/Window.h"

#include "core/MessageCatalog.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "platform/WindowSdl.h"

namespace ruvo::core {

namespace {

// The fullscreen errors of the raw window, translated through the catalog.
void reportTranslated(const char* caption, const char* text, WindowSdlRaw*)
{
    // Both strings go through the catalog, which yields UTF-16, and are then converted to UTF-8
    // for the message box.
    std::string translatedCaption = platform::utf16ToUtf8(translate(caption));
    std::string translatedText = platform::utf16ToUtf8(translate(text));
    platform::showMessageBox(translatedCaption, translatedText);
}

}

Window::Window()
    : m_impl(std::make_unique<WindowSdl>())
{
    // The reporter is set on the raw window class, not on this window. A Window built with a given
    // implementation leaves whatever reporter is already installed.
    WindowSdlRaw::setErrorReporter(reportTranslated);
}

// Takes ownership of the given implementation and installs no error reporter. The forwarding
// methods dereference it, so it must not be null.
Window::Window(std::unique_ptr<WindowPlatformImpl> impl)
    : m_impl(std::move(impl))
{
}

Window::~Window()
{
    // Parts may look up other parts while they leave, so they go one at a time.
    while (!m_parts.empty())
        m_parts.erase(std::prev(m_parts.end()));
    // The implementation goes last because part destructors may still use it: WindowJoyToKeySdl's
    // destructor, for example, removes itself as a listener from the raw window that the
    // implementation owns.
    m_impl.reset();
}

// The returned pointer points into the map. It stays valid until that name is removed, replaced by
// setPart, or the window is destroyed.
const std::any* Window::getPart(const std::string& name) const
{
    auto found = m_parts.find(name);
    return found == m_parts.end() ? nullptr : &found->second;
}

// From here on, each operation forwards to m_impl unchanged, with no checks or state of its own.
void Window::setTitle(const std::u16string& title) { m_impl->setTitle(title); }
void Window::setFrameNormal() { m_impl->setFrameNormal(); }
void Window::setFrameFixed() { m_impl->setFrameFixed(); }
void Window::setResizable(bool resizable) { m_impl->setResizable(resizable); }
void Window::setFramePopup() { m_impl->setFramePopup(); }
void Window::setMinimizeBox(bool on) { m_impl->setMinimizeBox(on); }
void Window::setMaximizeBox(bool on) { m_impl->setMaximizeBox(on); }
void Window::setPositionDefault() { m_impl->setPositionDefault(); }
void Window::setPositionCentered() { m_impl->setPositionCentered(); }
void Window::setPosition(int32_t x, int32_t y) { m_impl->setPosition(x, y); }
void Window::setSizeDefault() { m_impl->setSizeDefault(); }
void Window::setClientSize(int32_t width, int32_t height) { m_impl->setClientSize(width, height); }
void Window::setWindowSize(int32_t width, int32_t height) { m_impl->setWindowSize(width, height); }
// The owner is passed as its own implementation, so both windows need implementations the platform
// code can pair.
void Window::setOwner(Window& owner) { m_impl->setOwner(*owner.m_impl); }
void Window::setWhiteBackground() { m_impl->setWhiteBackground(); }
void Window::setIcon(const std::u16string& resourceName) { m_impl->setIcon(resourceName); }
bool Window::hasFixedClientSize() { return m_impl->hasFixedClientSize(); }
void Window::setFixedClientSize(int32_t width, int32_t height) { m_impl->setFixedClientSize(width, height); }
void Window::getClientSize(int32_t& width, int32_t& height) { m_impl->getClientSize(width, height); }
void Window::getNormalClientSize(int32_t& width, int32_t& height) { m_impl->getNormalClientSize(width, height); }
void Window::getCurrentClientSize(int32_t& width, int32_t& height) { m_impl->getCurrentClientSize(width, height); }
void Window::applyClientSize() { m_impl->applyClientSize(); }
void Window::getNormalPosition(int32_t& x, int32_t& y) { m_impl->getNormalPosition(x, y); }
void Window::getPosition(int32_t& x, int32_t& y) { m_impl->getPosition(x, y); }
bool Window::isResizable() { return m_impl->isResizable(); }
bool Window::isMaximized() { return m_impl->isMaximized(); }
bool Window::isMinimized() { return m_impl->isMinimized(); }
bool Window::setFullscreen(bool on) { return m_impl->setFullscreen(on); }
bool Window::isFullscreen() { return m_impl->isFullscreen(); }
bool Window::isFullscreenSet() { return m_impl->isFullscreenSet(); }
void Window::setClassName(const std::u16string& name) { m_impl->setClassName(name); }
bool Window::create() { return m_impl->create(); }
void Window::setMaximizeAtShow() { m_impl->setMaximizeAtShow(); }
void Window::show() { m_impl->show(); }
void Window::showDefault() { m_impl->showDefault(); }
void Window::maximize() { m_impl->maximize(); }
void Window::restore() { m_impl->restore(); }
void Window::destroy() { m_impl->destroy(); }
void Window::activate() { m_impl->activate(); }
bool Window::hasFocus() { return m_impl->hasFocus(); }
// The dynamic_cast yields null when the implementation is not a WindowSdl, such as one passed to
// the second constructor. Otherwise the result lives as long as the implementation does.
WindowSdlRaw* findRawWindow(Window& window)
{
    auto* sdl = dynamic_cast<WindowSdl*>(&window.platformImpl());
    return sdl ? &sdl->raw() : nullptr;
}

void Window::setFullscreenSwitcher(WindowSdlFullscreenImpl* switcher) { m_impl->setFullscreenSwitcher(switcher); }

}
