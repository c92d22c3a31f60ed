/*
 * Implements the captured log as a single instance, added on first use as an error-level log
 * output with the MessageBox output level set to 0. narrowLines and narrow turn each UTF-16 unit
 * at or above 0x80 into '?'.
 */
#include "tests/scenario/ScenarioRuntimeTestHelpers.h"

#include "core/Log.h"

namespace tyr::test {

CapturedLog& CapturedLog::instance()
{
    static std::shared_ptr<CapturedLog> log = [] {
        auto made = std::make_shared<CapturedLog>();
        ruvo::core::addLogOutput(u"ScenarioRuntimeTestLog", ruvo::core::LogLevelError, made);
        ruvo::core::setLogOutputLevel(u"MessageBox", 0);
        return made;
    }();
    return *log;
}

std::vector<std::string> CapturedLog::narrowLines() const
{
    std::vector<std::string> result;
    for (const auto& line : lines)
        result.push_back(narrow(line));
    return result;
}

std::string narrow(const std::u16string& text)
{
    std::string result;
    for (char16_t c : text)
        result.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return result;
}

}
