#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tyr {

// A regular expression (ECMAScript syntax) that file names are matched against as a whole,
// ignoring case.
class FileNamePattern {
public:
    // A pattern the library cannot read gives an invalid object, which matches nothing.
    explicit FileNamePattern(std::u16string_view pattern);
    ~FileNamePattern();
    FileNamePattern(const FileNamePattern&) = delete;
    FileNamePattern& operator=(const FileNamePattern&) = delete;

    bool isValid() const { return m_impl != nullptr; }
    bool matches(std::u16string_view name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
