/*
 * Reads the command line into the application object's fields and builds what a second start needs
 * to reach the first. parseCommandLine fills scenarioPath, styleSheetPath, reloadRequested,
 * keptArguments and pendingLogLevels. Log-level requests go through applyLogLevelRequest, and
 * those for outputs not yet made wait in pendingLogLevels for retryPendingLogLevels.
 * makeGlobalAppId gives the id that both instances share, and forwardToRunningInstance sends the
 * reload and the context file from keptArguments to the instance that holds that id.
 */
#include "app/AppBase.h"

#include "app/InstanceChannel.h"
#include "app/SystemContainer.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/PathUtil.h"
#include "scenario/VyrReader.h"

namespace tyr {

namespace {

// The level part of a log-level request, read like atoi: blanks, a sign, decimal digits up to the
// first other character; 0 without digits. Saturates far outside the accepted range.
int parseLevel(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'
               || text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Digits stop adding once the value reaches 1000000, so a long run such as "99999999" ends
        // at 9999999 and never overflows; any such value falls outside 1 to 6 and is rejected by
        // the caller.
        if (value < 1000000)
            value = value * 10 + (text[i] - u'0');
    }
    return static_cast<int>(negative ? -value : value);
}

}

void applyLogLevelRequest(const std::u16string& text, std::vector<PendingLogLevel>& pending)
{
    // Only the first colon splits: "file:4" names output "file" at level 4, while "a:b:3" names
    // "a" with level text "b:3", which reads as 0 and is dropped. An empty name before the colon
    // is passed on as it is.
    size_t colon = text.find(u':');
    if (colon == std::u16string::npos)
        return;
    std::u16string name = text.substr(0, colon);
    int level = parseLevel(text.substr(colon + 1));
    if (level < 1 || level > 6)
        return;
    if (!ruvo::core::setLogOutputLevel(name, level))
        pending.push_back({ std::move(name), level });
}

void retryPendingLogLevels(std::vector<PendingLogLevel>& pending)
{
    // Rebuilds the list instead of erasing in place, so the requests that stay keep their order.
    std::vector<PendingLogLevel> left;
    for (PendingLogLevel& request : pending) {
        if (!ruvo::core::setLogOutputLevel(request.outputName, request.level))
            left.push_back(std::move(request));
    }
    pending = std::move(left);
}

std::u16string makeGlobalAppId(const VyrReader* reader)
{
    if (!reader)
        return {};
    // A "GlobalAppId" option is returned whole, with no length cut; only the id built below is
    // cut.
    std::u16string id = reader->getOptionString("GlobalAppId", u"");
    if (!id.empty())
        return id;
    VyrOptionMapPtr registry = reader->getOptionMap("Registry");
    std::u16string manufacturer = getVyrOptionString(registry, "Manufacturer", u"");
    std::u16string application = getVyrOptionString(registry, "Application", u"");
    if (manufacturer.empty() || application.empty())
        return {};
    // Manufacturer "Studio" and Application "Game" give "Tyr5.GlobalAppId.Studio.Game".
    id = u"Tyr5.GlobalAppId." + manufacturer + u"." + application;
    if (id.size() > kMaxGlobalAppIdLength)
        id.resize(kMaxGlobalAppIdLength);
    return id;
}

template<typename Traits>
void AppBase<Traits>::parseCommandLine()
{
    bool logLevelNext = false;
    for (int i = 0; i < getCommandLineArgCount(); ++i) {
        std::u16string arg = getCommandLineArg(i);
        // A "--log-level" as the last argument leaves the flag set with nothing after it, so it
        // does nothing.
        if (logLevelNext) {
            logLevelNext = false;
            applyLogLevelRequest(arg, pendingLogLevels);
            continue;
        }
        if (arg == u"-s" || arg == u"-k") {
            std::u16string& field = arg == u"-s" ? scenarioPath : styleSheetPath;
            // A "-s" or "-k" with no argument after it clears the path; otherwise the next
            // argument is taken whatever it holds, even one starting with '-'.
            if (i + 1 < getCommandLineArgCount())
                field = getCommandLineArg(++i);
            else
                field.clear();
        } else if (arg == u"-r") {
            reloadRequested = true;
        } else if (arg == u"--log-level") {
            logLevelNext = true;
        } else if (!arg.empty() && arg[0] != u'-') {
            std::u16string extension = ruvo::util::getExtension(arg);
            if (extension == u".lsty") {
                styleSheetPath = arg;
            } else if (extension == u".vyr5") {
                // Among bare arguments the first ".vyr5" wins, but a "-s" later on the line still
                // replaces it; for ".lsty" and "-k" the last one wins.
                if (scenarioPath.empty())
                    scenarioPath = arg;
            } else {
                keptArguments.push_back(arg);
            }
        }
    }
}

template<typename Traits>
std::u16string AppBase<Traits>::getContextFileArgument()
{
    SystemContainer* c = system();
    if (!c)
        return {};
    std::u16string extension = VyrReader::getOptionString(c->reader.get(), "ContextFileDotExtension", u".sdt");
    if (extension.empty())
        return {};
    for (const std::u16string& arg : keptArguments) {
        if (ruvo::util::getExtension(arg) == extension)
            return arg;
    }
    return {};
}

template<typename Traits>
void AppBase<Traits>::forwardToRunningInstance(const std::u16string& globalAppId)
{
    if (!activateRunningInstance(globalAppId)) {
        // The running instance made no channel (see its log) or does not answer: this start ends all
        // the same, so that two games never share the saves.
        ruvo::core::log(ruvo::core::LogLevelWarning,
            ruvo::core::translate("The game is already running, but it could not be reached: this start ends."));
        return;
    }
    // The reload request is sent before the load request.
    if (reloadRequested)
        sendExternalRequest(globalAppId, u"UserCmdExec", u"ReloadVyr");
    std::u16string path = getContextFileArgument();
    if (!path.empty()) {
        // The running instance resolves relative paths against its own working folder; send ours.
        std::u16string full = ruvo::util::getFullPathName(path);
        sendExternalRequest(globalAppId, u"QuickLoad", full.empty() ? path : full);
    }
}

// The members are defined here rather than in the header, so these lines make them for EngineApp;
// another Traits would need its own instantiations.
template void AppBase<AppBaseTraits>::parseCommandLine();
template std::u16string AppBase<AppBaseTraits>::getContextFileArgument();
template void AppBase<AppBaseTraits>::forwardToRunningInstance(const std::u16string&);

}
