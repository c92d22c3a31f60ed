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

}
