#pragma once

#include <exception>
#include <string>

namespace ketvm {

// The script VM's exception. It carries one fixed English text (never translated), returned by what().
class VMException : public std::exception {
public:
    VMException() = default;
    explicit VMException(std::string message) : m_message(std::move(message)) {}

    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

}
