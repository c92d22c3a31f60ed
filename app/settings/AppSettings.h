#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::util {

// A settings key: typed values (integers, strings) stored in one file per key. The user's keys live
// under "$XDG_CONFIG_HOME/tyr5/" (or "~/.config/tyr5/"); the machine-wide keys, read only, under the
// folders of "$XDG_CONFIG_DIRS" (or "/etc/xdg") followed by "tyr5/". The key path
// manufacturer\application[\sub-path] names folders (each element escaped with escapePathElement;
// the sub-path is split at "\"); the key's values are the file ".values" in its folder.
//
// A read of a missing value, or of a value of another type, gives the default, a write to a closed
// key is lost, and either sets the error flag. Opened for reading, the file is read once; opened for
// writing (create), the key's folders are made and the values are written back once, when the store
// is destroyed, through a temporary file that replaces the old one only when complete; a write that
// fails is logged. A damaged values file gives the values of the lines that can be read: the damage
// is logged with the file and the line, the file is kept beside as it was ("<file>.bad", earlier
// copies moving to ".bad.1" and on, a few of them) and the key is written back with what was read.
class AppSettings {
public:
    enum class Root { User, Machine };

    // String values with more data than this (UTF-16 with the terminating NUL) read as the default.
    static constexpr size_t MaxStringBytes = 8192;

    AppSettings(const std::u16string& manufacturer, const std::u16string& application, Root root = Root::User);
    virtual ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Opens the key manufacturer\application[\subPath]; with create, makes it when missing (never
    // for the machine root). False, touching nothing, when already open or when the manufacturer or
    // the application is empty.
    bool open(const std::u16string& subPath, bool create);
    bool isOpen() const;

    // Value names are narrow strings in the ANSI code page, matched ignoring ASCII case.
    bool hasValue(const std::string& name) const;
    int32_t readInt(const std::string& name, int32_t defaultValue);
    bool readBool(const std::string& name, bool defaultValue);
    std::u16string readString(const std::string& name, const std::u16string& defaultValue);
    void writeInt(const std::string& name, int32_t value);
    void writeBool(const std::string& name, bool value);
    void writeString(const std::string& name, const std::u16string& value);
    // Removes the value from a key opened for writing; false (and the error flag) otherwise or when
    // there is no such value.
    bool deleteValue(const std::string& name);

    // Set by any failed read or write; never cleared.
    bool hasError() const;

    // The folder that holds the user's keys ("$XDG_CONFIG_HOME/tyr5" in UTF-8); empty when
    // neither $XDG_CONFIG_HOME nor $HOME gives an absolute path.
    static std::string userRoot();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}
