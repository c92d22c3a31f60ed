#pragma once

#include <stdexcept>
#include <string>

namespace ruvo::core {

// An error that has already been reported (logged, and shown where its level asks for it) and is
// thrown on only to end the step that met it. Whoever catches it ends what it was doing without
// reporting it again: the main loop does not show it a second time, and a failed command does not
// make a second box for it.
class HandledException : public std::runtime_error {
public:
    explicit HandledException(const std::string& what)
        : std::runtime_error(what)
    {
    }
};

// Runs one step of work; false, with the error's text in `what`, when it throws anything. For the
// places that end a failed step themselves (a transition frame, a text tick, an animation task).
template<typename Work>
bool succeeds(Work&& work, std::string& what)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    return false;
}

}
