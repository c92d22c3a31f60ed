/*
 * Stores a settings key as one ".values" file in a folder under the XDG configuration folders.
 * AppSettings forwards every call to Impl, which holds the parsed value table and the open,
 * writable, dirty and error flags. open picks the folder and reads the file once; reads and writes
 * then touch only the in-memory table, and the destructor writes it back when the key was opened
 * with create and changed. A damaged or oversized file is set aside and reported, at error level
 * only the first time per file and message.
 */
#include "app/settings/AppSettings.h"

#include "app/settings/PathElement.h"
#include "app/settings/SettingsFile.h"
#include "core/FileUtil.h"
#include "core/IOException.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/ReplacingFileOutputStream.h"
#include "core/TextEncoding.h"
#include "platform/NativePath.h"
#include "platform/Utf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ruvo::util {

namespace {

// The leading slash is there because the name is appended straight to the key's folder path.
constexpr const char* s_valuesFileName = "/.values";

// getenv can return null, so a null path counts as not absolute.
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
    // The search starts at 1 to skip the root slash, and each prefix is made in turn; for "/a/b"
    // the prefixes are "/a" and then "/a/b" (substr with npos gives the whole path). A failed
    // mkdir is accepted when the folder exists after all, as when another process made it
    // meanwhile.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (!isDirectory(prefix) && mkdir(prefix.c_str(), 0700) != 0 && !isDirectory(prefix))
            return false;
        // The whole path, the last prefix, has already been handled when no further slash is
        // found.
        if (slash == std::string::npos)
            return true;
    }
}

enum class ReadResult { Missing, Read, TooLarge, Failed };

// The whole values file read without write access; error holds the errno of a failure.
ReadResult readValuesFile(const std::string& path, std::string& bytes, int& error)
{
    // O_CLOEXEC keeps the descriptor out of any child process started while the file is open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat st;
    ReadResult result = ReadResult::Read;
    // Any non-regular file, not only a folder, is a failure reported with EISDIR as the reason.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EISDIR;
        result = ReadResult::Failed;
    } else if (uint64_t(st.st_size) > SettingsFileMaxSize) {
        result = ReadResult::TooLarge;
    } else {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        // EINTR retries the read; a read of 0 means the file shrank since fstat, and the loop
        // stops there.
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                result = ReadResult::Failed;
            }
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Trims the buffer to what was actually read when the loop stopped early.
        bytes.resize(done);
    }
    ::close(fd);
    return result;
}

// Writes the bytes through a temporary file; empty when written, else the system's reason.
std::string writeWholeFile(const std::string& path, std::string_view bytes)
{
    io::ReplacingFileOutputStream stream(platform::utf8ToUtf16(path));
    if (!stream.isOpen())
        return std::strerror(stream.openError());
    try {
        stream.write(bytes.data(), bytes.size());
        stream.commit();
    } catch (const io::IOException& e) {
        // Prefers the exception's message and falls back to what() when it has none.
        return e.message().empty() ? std::string(e.what()) : e.message();
    }
    return {};
}

// Reports a problem with a values file at level 2, the player's settings being at stake; the same
// problem again (every store opens and reads its key afresh) only in the log file. The system's
// reason, if any, goes to the log only (": " and the reason).
void report(const std::string& path, const char16_t* format, const std::vector<util::FormatArg>& args,
    const std::string& reason = {})
{
    // Shared by every store in the process, so a problem reported by one store is only a warning
    // when another store meets it.
    static std::mutex s_lock;
    static std::set<std::string> s_reported;
    bool first;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        // The NUL separates path and format so that two different pairs can never form the same
        // entry; the same file with a different message still counts as first.
        first = s_reported.insert(path + '\0' + platform::utf16ToUtf8(format)).second;
    }
    const int level = first ? core::LogLevelError : core::LogLevelWarning;
    std::span<const util::FormatArg> list(args.data(), args.size());
    if (reason.empty())
        core::logFormatted(level, format, list);
    else
        core::logFormattedWithDetails(level, u": " + platform::utf8ToUtf16(reason), format, list);
}

std::vector<std::string> machineRoots()
{
    // An unset or empty XDG_CONFIG_DIRS means "/etc/xdg"; relative and empty entries are skipped
    // and order is kept, so "/etc/xdg:rel:/opt/c" gives "/etc/xdg/tyr5" and "/opt/c/tyr5".
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    std::vector<std::string> roots;
    size_t pos = 0;
    // The condition uses <= so that an empty entry after a trailing ':' is still looked at, and
    // then skipped.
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

// open becomes true only after the file is read; writable only for a user key opened with create;
// error is never cleared.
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

    // A closed key, a missing name and a value of another type all set the error flag and give
    // null, so the caller returns its default.
    const SettingsValue* find(const std::string& name, SettingsValue::Type type)
    {
        const SettingsValue* value = open ? values.find(toWideName(name)) : nullptr;
        if (!value || value->type != type) {
            error = true;
            return nullptr;
        }
        return value;
    }

    // On a closed or read-only key the value is dropped and only the error flag records it.
    void write(const std::string& name, SettingsValue value)
    {
        if (!open || !writable) {
            error = true;
            return;
        }
        values.set(toWideName(name), std::move(value));
        dirty = true;
    }

    std::string valuesPath() const { return folder + s_valuesFileName; }

    // A missing file leaves an empty key with no report; an unreadable one is reported and also
    // leaves the key empty.
    void load()
    {
        std::string path = valuesPath();
        std::string bytes;
        int failure = 0;
        switch (readValuesFile(path, bytes, failure)) {
        case ReadResult::Missing:
            return;
        case ReadResult::Failed:
            report(path, core::translate("The settings file %s could not be read"), { platform::utf8ToUtf16(path) },
                std::strerror(failure));
            return;
        case ReadResult::TooLarge:
            keepDamaged(path, nullptr, 0, 0);
            return;
        case ReadResult::Read:
            break;
        }
        std::vector<size_t> badLines;
        if (!parseSettingsFile(bytes, values, &badLines))
            keepDamaged(path, &bytes, badLines.empty() ? 0 : badLines.front(), badLines.size());
    }

    // A damaged file: what could be read is in values. The file is kept beside as it was
    // (".bad"), and the key is written back with the values that were read, so that the
    // damage is reported once and the next writer finds a sound file. A key read from the
    // machine's folders is only reported.
    void keepDamaged(const std::string& path, const std::string* bytes, size_t line, size_t lineCount)
    {
        std::u16string widePath = platform::utf8ToUtf16(path);
        std::u16string aside;
        // Only the user's keys are set aside or rewritten; a machine key's damage is only
        // reported.
        if (root == Root::User) {
            aside = util::makeRoomForDamagedCopy(widePath, util::DamagedCopiesKept);
            std::string native = platform::toNativePath(aside);
            // With bytes, the copy is written and the original is replaced by the values that were
            // read; without bytes (too large) the file itself is renamed away, leaving no values
            // file until the next save writes one.
            bool kept = bytes ? writeWholeFile(native, *bytes).empty() : std::rename(path.c_str(), native.c_str()) == 0;
            if (!kept)
                aside.clear();
            else if (bytes)
                writeWholeFile(path, formatSettingsFile(values));
        }
        if (!bytes) {
            report(path, aside.empty() ? core::translate("The settings file %s is too large to be read.")
                                       : core::translate("The settings file %s is too large to be read and was moved to %s."),
                { widePath, aside });
        } else if (aside.empty()) {
            report(path,
                core::translate("The settings file %s is damaged at line %d (%d damaged lines); the values of the "
                                "other lines were kept."),
                { widePath, line, lineCount });
        } else {
            report(path,
                core::translate("The settings file %s is damaged at line %d (%d damaged lines); the values of the "
                                "other lines were kept, and the damaged file was kept as %s."),
                { widePath, line, lineCount, aside });
        }
    }

    // noexcept because it runs from the destructor; only an exception ends up in the catch, so the
    // old file is left untouched.
    void save() noexcept
    {
        try {
            std::string path = valuesPath();
            std::string failure = writeWholeFile(path, formatSettingsFile(values));
            if (!failure.empty())
                report(path, core::translate("The settings file %s could not be written"), { platform::utf8ToUtf16(path) },
                    failure);
        } catch (const std::exception&) {
            // Out of memory: the old file stays as it was.
        }
    }
};

// Only stores the names; no file or folder is touched until open.
AppSettings::AppSettings(const std::u16string& manufacturer, const std::u16string& application, Root root)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->manufacturer = manufacturer;
    m_impl->application = application;
    m_impl->root = root;
}

AppSettings::~AppSettings()
{
    // Written back only for a key opened with create that a write or delete changed.
    if (m_impl->open && m_impl->writable && m_impl->dirty)
        m_impl->save();
}

std::string AppSettings::userRoot()
{
    // XDG_CONFIG_HOME counts only when absolute; otherwise HOME with ".config" appended.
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
    // Each element is escaped and joined with "/", giving "/manufacturer/application/sub/..." to
    // append to a root.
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
        // The first machine root, in XDG_CONFIG_DIRS order, that has the folder wins.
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
        // With create the folders are made; without it the folder must already exist.
        if (create ? !makeFolders(folder) : !isDirectory(folder))
            return false;
        impl.folder = folder;
        impl.writable = create;
    }
    // The file is read before the key is marked open.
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
    // The stored 32-bit value is reinterpreted as signed: 0xFFFFFFFF reads as -1.
    return value ? int32_t(value->dword) : defaultValue;
}

bool AppSettings::readBool(const std::string& name, bool defaultValue)
{
    // The default goes in as 1 or 0 so that it survives a missing value; any nonzero stored value
    // reads as true.
    return readInt(name, defaultValue ? 1 : 0) != 0;
}

std::u16string AppSettings::readString(const std::string& name, const std::u16string& defaultValue)
{
    const SettingsValue* value = m_impl->find(name, SettingsValue::Type::String);
    if (!value)
        return defaultValue;
    // Allows at most 4095 UTF-16 units: 4095 gives (4095+1)*2 = 8192 and is accepted, 4096 gives
    // 8194 and reads as the default.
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
    // A name that is not there counts as a failure and sets the error flag too.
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
