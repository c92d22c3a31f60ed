#include "platform/FileDialogs.h"

#include "platform/Utf.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace ruvo::win32util {

namespace {

constexpr size_t s_maxPathLength = 260;

// Runs the program with the arguments and returns what it wrote to its standard output; false when it
// cannot be started or does not exit with status 0.
bool runAndCapture(const std::vector<std::string>& arguments, std::string& output)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::u16string showDialog(bool save, const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension)
{
    if (initialFile.size() >= s_maxPathLength)
        return {};
    std::string ext = platform::utf16ToUtf8(extension);
    std::vector<std::string> arguments { "zenity", "--file-selection", "--modal" };
    if (save)
        arguments.insert(arguments.end(), { "--save", "--confirm-overwrite" });
    arguments.push_back("--title=" + platform::utf16ToUtf8(title));
    if (!initialFile.empty())
        arguments.push_back("--filename=" + platform::utf16ToUtf8(initialFile));
    arguments.push_back("--file-filter=" + platform::utf16ToUtf8(filterName) + " | *." + ext);

    std::string output;
    if (!runAndCapture(arguments, output))
        return {};
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    if (output.empty() || output.find('\n') != std::string::npos)
        return {};
    if (save && !ext.empty()) {
        auto slash = output.rfind('/');
        auto name = output.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.find('.') == std::string::npos)
            output += "." + ext;
    }
    return platform::utf8ToUtf16(output);
}

}

std::u16string showOpenFileDialog(const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension)
{
    return showDialog(false, initialFile, title, filterName, extension);
}

std::u16string showSaveFileDialog(const std::u16string& initialFile, const std::u16string& title,
    const std::u16string& filterName, const std::u16string& extension)
{
    return showDialog(true, initialFile, title, filterName, extension);
}

}
