#pragma once

#include <exception>
#include <string>

namespace ruvo::io {

// Thrown when reading or writing fails. The message names what went wrong, for the log;
// callers decide by the type alone.
class IOException : public std::exception {
public:
    IOException() = default;
    explicit IOException(std::string message) : m_message(std::move(message)) {}

    const char* what() const noexcept override;
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

// Thrown when data is malformed: a truncated file, a bad magic, a count beyond the bytes that remain.
class IOFormatException : public IOException {
public:
    IOFormatException() = default;
    explicit IOFormatException(std::string message) : IOException(std::move(message)) {}

    const char* what() const noexcept override;
};

}
