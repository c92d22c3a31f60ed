/*
 * Builds and shows the start-up message box listing a scenario's missing runtime files.
 * checkRuntimeFiles collects the missing entries through findMissingRuntimeFiles. Only when some
 * are missing does it hand them to a RuntimeFileCheckerWindow, whose messageText sorts them and
 * caps how many are listed.
 */
#include "app/context/RuntimeFileCheckerWindow.h"

#include "core/FileUtil.h"
#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "scenario/VyrReader.h"

#include <algorithm>

namespace tyr {

namespace {

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The order of a sorted list box: ignoring ASCII case first, then exact.
bool listOrder(const std::u16string& a, const std::u16string& b)
{
    bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return foldAscii(x) < foldAscii(y); });
    bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
        [](char16_t x, char16_t y) { return foldAscii(x) < foldAscii(y); });
    // Ties when ASCII case is ignored fall back to exact order: "abc" sorts before "ABD", and
    // "ABC" before "abc" because 'A' is below 'a'.
    return less || (!greater && a < b);
}

std::string translatedUtf8(const char* id)
{
    return ruvo::platform::utf16ToUtf8(ruvo::core::translate(id));
}

}

std::u16string RuntimeFileCheckerWindow::messageText() const
{
    std::vector<std::u16string> sorted = *m_lines;
    std::sort(sorted.begin(), sorted.end(), listOrder);
    std::u16string text = ruvo::core::translate("The following files is missing.");
    text += u"\n\n";
    // Above MaxShownLines, one slot goes to the count line: 45 missing files show 39 names and
    // "(+6)", 40 lines in all.
    size_t shown = sorted.size() > MaxShownLines ? MaxShownLines - 1 : sorted.size();
    for (size_t i = 0; i < shown; ++i)
        text += sorted[i] + u'\n';
    if (shown < sorted.size())
        text += u"(+" + ruvo::util::toDecimalWString(int32_t(std::min<size_t>(sorted.size() - shown, INT32_MAX))) + u")\n";
    text += u'\n';
    text += ruvo::core::translate("Try re-install and restart application.");
    return text;
}

int RuntimeFileCheckerWindow::showRuntimeFileChecker(ruvo::core::Window*)
{
    // Labels are translated, then converted to UTF-8 for the platform box; the button ids are the
    // values compared against the result below.
    std::vector<ruvo::platform::MessageBoxButton> buttons = {
        { Continue, translatedUtf8(ruvo::messageId("Continue")), false, false },
        { Abort, translatedUtf8(ruvo::messageId("Abort")), true, true },
    };
    int result = ruvo::platform::showButtonMessageBox(translatedUtf8(ruvo::messageId("Runtime File Checker Error")),
        ruvo::platform::utf16ToUtf8(messageText()), buttons);
    // A box that could not be shown counts as Continue; any other result, Abort included, aborts.
    if (result == Continue || result == ruvo::platform::MessageBoxFailed)
        return Continue;
    return Abort;
}

std::vector<std::u16string> findMissingRuntimeFiles(const VyrReader& reader)
{
    std::vector<std::u16string> lines;
    for (int i = 0; i < reader.getRuntimeFileCount(); ++i) {
        const std::u16string& entry = *reader.getRuntimeFile(i);
        std::u16string resolved = reader.resolvePath(entry);
        // The resolved path, not the entry, is tested, and both are put into the line so the
        // player sees where the file was looked for.
        if (!ruvo::util::fileExists(resolved))
            lines.push_back(entry + u" (" + resolved + u")");
    }
    return lines;
}

bool checkRuntimeFiles(const VyrReader& reader)
{
    std::vector<std::u16string> missing = findMissingRuntimeFiles(reader);
    if (missing.empty())
        return true;
    RuntimeFileCheckerWindow window(missing);
    // The window keeps a pointer to missing, which lives until this function returns.
    return window.showRuntimeFileChecker(nullptr) != RuntimeFileCheckerWindow::Abort;
}

}
