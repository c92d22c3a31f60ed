/*
 * Launches Xvfb as a child process with -displayfd and learns its display number from a pipe the
 * server writes to. stop() terminates and reaps the server. Any failure before the number arrives
 * leaves display() empty. The destructor always calls stop.
 */
#include "tests/support/core/PrivateDisplay.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tyr::test {

PrivateDisplay::PrivateDisplay(const std::string& screen)
{
    std::string server = findServer();
    if (server.empty())
        return;
    int ends[2];
    if (pipe(ends) != 0)
        return;
    // The child inherits the pipe's write end and receives its descriptor number; the read end is
    // closed in the child.
    std::string fd = std::to_string(ends[1]);
    std::string size = screen;
    char* argv[] = { server.data(), const_cast<char*>("-displayfd"), fd.data(), const_cast<char*>("-nolisten"),
        const_cast<char*>("tcp"), const_cast<char*>("-screen"), const_cast<char*>("0"), size.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    // The server's standard error is sent to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&m_pid, server.c_str(), &actions, nullptr, argv, environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's copy of the write end lets read return end of file if the server exits
    // without writing.
    close(ends[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    struct pollfd wait { ends[0], POLLIN, 0 };
    char c = 0;
    // Reads one byte at a time up to the line feed. It gives up when 20 seconds pass without data,
    // or on end of file or a read error.
    while (m_pid > 0 && poll(&wait, 1, 20000) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    close(ends[0]);
    if (!number.empty())
        m_display = ":" + number;
}

PrivateDisplay::~PrivateDisplay()
{
    stop();
}

std::string PrivateDisplay::findServer()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

void PrivateDisplay::stop()
{
    // Does nothing when the server never started or has already been stopped.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Polls every 20 ms, 1000 times or about 20 seconds, before forcing SIGKILL followed by a
    // blocking wait.
    for (int waited = 0; waited < 20000; waited += 20) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        usleep(20000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

}
