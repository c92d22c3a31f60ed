/*
 * Runs child programs through posix_spawnp. runAndCapture reads the child's standard output
 * through a pipe until it closes, then reaps the child for its exit status. startDetached returns
 * at once and leaves the reaping to a detached thread.
 */
#include "platform/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace ruvo::platform {

namespace {

std::vector<char*> makeArgv(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

bool waitFor(pid_t pid, int& status)
{
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

}

bool runAndCapture(const std::vector<std::string>& arguments, std::string& output)
{
    if (arguments.empty())
        return false;
    int fds[2];
    // With O_CLOEXEC both pipe ends vanish from the child at exec, except the copy that dup2 makes
    // as its descriptor 1, which does not inherit the flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv = makeArgv(arguments);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close before reading, or read would never see end of file after
    // the child exits.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is end of file; any error other than an interrupted call also stops reading,
        // keeping what arrived.
        break;
    }
    close(fds[0]);
    int status = 0;
    // A child ended by a signal does not count as exited, so it fails too.
    return waitFor(pid, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool startDetached(const std::vector<std::string>& arguments, const std::string& workingDirectory)
{
    if (arguments.empty())
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    std::vector<char*> argv = makeArgv(arguments);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    try {
        std::thread([pid] {
            int status = 0;
            waitFor(pid, status);
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the child stays a zombie until the engine ends; it runs all the same.
    }
    return true;
}

}
