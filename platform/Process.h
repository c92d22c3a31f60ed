#pragma once

#include <string>
#include <vector>

// Starting other programs: always by an argument vector with posix_spawnp (the program is looked up
// in PATH), never through a shell, with the engine's environment.
namespace ruvo::platform {

// Runs the program (arguments[0]) and waits for it; what it wrote to its standard output is
// appended to output. False when it cannot be started or does not exit with status 0.
bool runAndCapture(const std::vector<std::string>& arguments, std::string& output);

// Starts the program in the working folder (none: the engine's) and returns without waiting; the
// child is reaped by a background thread when it ends. False when it could not be started.
bool startDetached(const std::vector<std::string>& arguments, const std::string& workingDirectory);

}
