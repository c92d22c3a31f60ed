#pragma once

#include <string>
#include <sys/types.h>

namespace tyr::test {

// A display server of the test's own (Xvfb on a free display, one screen of the given size such as
// "1024x768x24"), stopped with the object.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& screen = "800x600x24");
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The server program found on PATH, or empty.
    static std::string findServer();
    // ":N", or empty when the server did not start.
    const std::string& display() const { return m_display; }
    // The server quits, as at the end of a desktop session.
    void stop();

private:
    pid_t m_pid { -1 };
    std::string m_display;
};

}
