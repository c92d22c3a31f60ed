#include "app/settings/AppSettings.h"

#include "app/settings/PathElement.h"
#include "app/settings/SettingsFile.h"
#include "core/IOException.h"
#include "core/ReplacingFileOutputStream.h"
#include "core/TextEncoding.h"
#include "platform/Utf.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ruvo::util {

namespace {

constexpr const char* s_valuesFileName = "/.values";

bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every missing folder of an absolute path.
bool makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (!isDirectory(prefix) && mkdir(prefix.c_str(), 0700) != 0 && !isDirectory(prefix))
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// The whole values file read without write access; empty when missing, unreadable or too large.
bool readValuesFile(const std::string& path, std::string& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= SettingsFileMaxSize;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

std::vector<std::string> machineRoots()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    std::vector<std::string> roots;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(':', pos);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(pos, end - pos);
        if (isAbsolute(dir.c_str()))
            roots.push_back(dir + "/tyr5");
        pos = end + 1;
    }
    return roots;
}

std::u16string toWideName(const std::string& name)
{
    return decodeString(name, 0);
}

}

class AppSettings::Impl {
public:
    std::u16string manufacturer;
    std::u16string application;
    Root root { Root::User };
    bool open { false };
    bool error { false };
    bool writable { false };
    bool dirty { false };
    std::string folder;
    SettingsValueTable values;

    const SettingsValue* find(const std::string& name, SettingsValue::Type type)
    {
        const SettingsValue* value = open ? values.find(toWideName(name)) : nullptr;
        if (!value || value->type != type) {
            error = true;
            return nullptr;
        }
        return value;
    }

    void write(const std::string& name, SettingsValue value)
    {
        if (!open || !writable) {
            error = true;
            return;
        }
        values.set(toWideName(name), std::move(value));
        dirty = true;
    }

    void load()
    {
        std::string bytes;
        if (readValuesFile(folder + s_valuesFileName, bytes))
            parseSettingsFile(bytes, values);
    }

    void save() noexcept
    {
        try {
            io::ReplacingFileOutputStream stream(platform::utf8ToUtf16(folder + s_valuesFileName));
            if (!stream.isOpen())
                return;
            std::string bytes = formatSettingsFile(values);
            stream.write(bytes.data(), bytes.size());
            stream.commit();
        } catch (const std::exception&) {
            // The old file stays as it was.
        }
    }
};

AppSettings::AppSettings(const std::u16string& manufacturer, const std::u16string& application, Root root)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->manufacturer = manufacturer;
    m_impl->application = application;
    m_impl->root = root;
}

AppSettings::~AppSettings()
{
    if (m_impl->open && m_impl->writable && m_impl->dirty)
        m_impl->save();
}

std::string AppSettings::userRoot()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(config))
        return std::string(config) + "/tyr5";
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return std::string(home) + "/.config/tyr5";
    return {};
}

bool AppSettings::open(const std::u16string& subPath, bool create)
{
    Impl& impl = *m_impl;
    if (impl.open || impl.manufacturer.empty() || impl.application.empty())
        return false;
    std::string relative;
    auto addElement = [&relative](const std::u16string& element) {
        relative += '/';
        relative += platform::utf16ToUtf8(escapePathElement(element));
    };
    addElement(impl.manufacturer);
    addElement(impl.application);
    for (const std::u16string& element : splitKeyPath(subPath))
        addElement(element);

    if (impl.root == Root::Machine) {
        if (create)
            return false;
        for (const std::string& root : machineRoots()) {
            if (isDirectory(root + relative)) {
                impl.folder = root + relative;
                break;
            }
        }
        if (impl.folder.empty())
            return false;
    } else {
        std::string root = userRoot();
        if (root.empty())
            return false;
        std::string folder = root + relative;
        if (create ? !makeFolders(folder) : !isDirectory(folder))
            return false;
        impl.folder = folder;
        impl.writable = create;
    }
    impl.load();
    impl.open = true;
    return true;
}

bool AppSettings::isOpen() const
{
    return m_impl->open;
}

bool AppSettings::hasValue(const std::string& name) const
{
    return m_impl->open && m_impl->values.find(toWideName(name));
}

int32_t AppSettings::readInt(const std::string& name, int32_t defaultValue)
{
    const SettingsValue* value = m_impl->find(name, SettingsValue::Type::Dword);
    return value ? int32_t(value->dword) : defaultValue;
}

bool AppSettings::readBool(const std::string& name, bool defaultValue)
{
    return readInt(name, defaultValue ? 1 : 0) != 0;
}

std::u16string AppSettings::readString(const std::string& name, const std::u16string& defaultValue)
{
    const SettingsValue* value = m_impl->find(name, SettingsValue::Type::String);
    if (!value)
        return defaultValue;
    if ((value->string.size() + 1) * 2 > MaxStringBytes) {
        m_impl->error = true;
        return defaultValue;
    }
    return value->string;
}

void AppSettings::writeInt(const std::string& name, int32_t value)
{
    SettingsValue stored;
    stored.type = SettingsValue::Type::Dword;
    stored.dword = uint32_t(value);
    m_impl->write(name, std::move(stored));
}

void AppSettings::writeBool(const std::string& name, bool value)
{
    writeInt(name, value ? 1 : 0);
}

void AppSettings::writeString(const std::string& name, const std::u16string& value)
{
    SettingsValue stored;
    stored.type = SettingsValue::Type::String;
    stored.string = value;
    m_impl->write(name, std::move(stored));
}

bool AppSettings::deleteValue(const std::string& name)
{
    Impl& impl = *m_impl;
    if (!impl.open || !impl.writable || !impl.values.erase(toWideName(name))) {
        impl.error = true;
        return false;
    }
    impl.dirty = true;
    return true;
}

bool AppSettings::hasError() const
{
    return m_impl->error;
}

}
