/*
 * Picks the folder for a game's user data by the rule described with the class, taken from
 * settings or the default. locate tries the rule's path, then the application data folder, then a
 * folder below the base directory, stopping at the first non-empty result. Unless composeOnly is
 * set, the later two steps create the folders they return. userName and applicationDataFolder are
 * virtual, so the system lookups can be replaced.
 */
#include "app/settings/UserDataDirLocator.h"

#include "app/settings/AppSettings.h"
#include "app/settings/PathElement.h"
#include "core/FileUtil.h"
#include "core/ModulePath.h"
#include "core/PathUtil.h"
#include "platform/NativePath.h"
#include "platform/Utf.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ruvo::util {

namespace {

// An empty path is refused before stat is called.
bool isDirectory(const std::u16string& path)
{
    struct stat st;
    return !path.empty() && stat(platform::toNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes an absolute folder and its missing parents with the mode (less the umask).
bool makeFolders(const std::string& path, mode_t mode)
{
    // The search starts at index 1 so the leading '/' does not give an empty prefix. For
    // "/home/a/b" the prefixes checked are "/home", "/home/a" and "/home/a/b", the last when find
    // returns npos.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        struct stat st;
        bool exists = stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // A mkdir failure is still accepted when the prefix is a folder afterwards, for example
        // when it was made by someone else in the meantime.
        if (!exists && mkdir(prefix.c_str(), mode) != 0 && !(stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

}

std::u16string UserDataDirLocator::locate() const
{
    int rule = m_inputs.defaultRule;
    std::u16string text;
    readRuleFromSettings(rule, text);
    std::u16string result;
    // Rule 1 falls through to the application data folder when its path does not exist. Rule 3
    // skips that step and goes straight to the base directory.
    if (rule == 1)
        result = locateByPath(text);
    if (result.empty() && rule != 3)
        result = locateInApplicationData();
    if (result.empty())
        result = locateBelowBase();
    return result;
}

bool UserDataDirLocator::readRuleFromSettings(int& rule, std::u16string& text) const
{
    // User settings are read before machine settings. A UserDataDirType outside 1–3 is passed
    // over, so the next root or the default rule decides.
    for (auto root : { AppSettings::Root::User, AppSettings::Root::Machine }) {
        AppSettings settings(m_inputs.manufacturer, m_inputs.application, root);
        if (!settings.open(m_inputs.category, false) || !settings.hasValue("UserDataDirType"))
            continue;
        int type = settings.readInt("UserDataDirType", 0);
        if (type >= 1 && type <= 3) {
            rule = type;
            text = settings.readString("UserDataDirStr", u"");
            return true;
        }
    }
    return false;
}

std::u16string UserDataDirLocator::locateByPath(const std::u16string& text) const
{
    std::u16string full = getFullPathName(text);
    if (full.empty() || !isDirectory(full))
        return {};
    return removeTrailingSeparator(full);
}

std::u16string UserDataDirLocator::locateInApplicationData() const
{
    const std::u16string base = applicationDataFolder();
    if (base.empty())
        return {};
    std::vector<std::u16string> names { m_inputs.manufacturer, m_inputs.application };
    for (const std::u16string& element : splitKeyPath(m_inputs.category))
        names.push_back(element);
    std::u16string path = removeTrailingSeparator(base);
    for (std::u16string& name : names) {
        name = escapePathElement(name);
        // A name that escapes to nothing makes the whole rule fail, and locate then moves on to
        // the base directory.
        if (name.empty())
            return {};
        path += PathSeparator;
        path += name;
    }
    // A game's folder that exists is found as every path is, ignoring case: saves made before stay
    // the game's. A new one is made with the names as given, so that a folder whose name differs
    // only in case (the engine's own "tyr5" beside a maker "Tyr5") is never taken for it; once
    // made, its exact names are found first.
    if (m_inputs.composeOnly || isDirectory(path))
        return path;
    std::string native = platform::toNativePath(base);
    // The data home itself is made private (0700). The game folders below it use 0777, less the
    // umask.
    if (!makeFolders(native, 0700))
        return {};
    for (const std::u16string& name : names)
        native += '/' + platform::utf16ToUtf8(name);
    return makeFolders(native, 0777) ? path : std::u16string();
}

std::u16string UserDataDirLocator::locateBelowBase() const
{
    // With no base directory given, the program's own folder is used, so the result is <program
    // folder>/UserData/<login name>.
    std::u16string base = m_inputs.baseDirectory.empty() ? core::getModuleDirectory() : m_inputs.baseDirectory;
    if (base.empty())
        return {};
    std::u16string name = userName();
    if (name.empty())
        name = u"UnknownUserName";
    return appendElement(appendElement(base, u"UserData"), name);
}

std::u16string UserDataDirLocator::appendElement(const std::u16string& path, const std::u16string& element) const
{
    std::u16string escaped = escapePathElement(element);
    if (path.empty() || escaped.empty())
        return {};
    // In compose-only mode the path is only joined, and no folder is checked or made.
    if (m_inputs.composeOnly)
        return removeTrailingSeparator(path) + PathSeparator + escaped;
    return makeSubdirectory(path, escaped);
}

std::u16string UserDataDirLocator::userName() const
{
    const passwd* entry = getpwuid(geteuid());
    if (!entry || !entry->pw_name)
        return {};
    return platform::utf8ToUtf16(entry->pw_name);
}

std::u16string UserDataDirLocator::applicationDataFolder() const
{
    return platform::utf8ToUtf16(platform::userDataHome());
}

}
