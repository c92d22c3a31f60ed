/*
 * Saves and loads the game's state and a separate per-player system state as files, and keeps a
 * bounded in-memory history of game snapshots for rewinding. A state is a blob: the bytes that
 * each holder of a list writes in turn, stored after a 32-bit length and scrambled when the
 * one-byte key is not 0. A game file holds an optional header block, a 0-ended UTF-16 header text
 * (kind, title, ':' and version), a summary, then the blob; a system file holds only the header
 * text and the blob. Loading resets every holder, has each read its record, then runs each one's
 * post-load step; a failed load puts back a blob taken beforehand and resets again. Readers return
 * or log why they failed, and file names, header texts and the key come from configure and
 * configureSystemContext.
 */
#include "app/context/ContextManager.h"

#include "app/context/ContextFileHeader.h"
#include "app/context/ContextSummarizer.h"
#include "app/settings/AppSettingsBase.h"
#include "app/settings/UserDataDirLocator.h"
#include "core/ByteArrayOutputStream.h"
#include "core/EasyEncryptStream.h"
#include "core/FileInputStream.h"
#include "core/FileUtil.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "core/PathUtil.h"
#include "core/ReplacingFileOutputStream.h"
#include "platform/NativePath.h"
#include "platform/Utf.h"
#include "scenario/ContextHolder.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <typeinfo>
#include <vector>

namespace tyr {

namespace {

// Reads a file through a buffer, so that names and texts read unit by unit cost no system call
// each, and knows how many bytes of the file are left.
class BufferedFileInput final : public ruvo::io::InputStream {
public:
    // m_left starts as the bytes from the file's current position to its end, clamped at 0: size
    // 100 with tell 30 gives 70.
    explicit BufferedFileInput(ruvo::io::FileInputStream& file)
        : m_file(file)
        , m_left(uint64_t(std::max<int64_t>(file.size() - file.tell(), 0)))
    {
    }

    // Serves bytes from the buffer and refills it when it runs dry. Once the buffer is empty and
    // at least 16384 bytes are still wanted, it makes one direct read into the caller's memory and
    // stops, so the result may be shorter than n even before the end of the file.
    size_t read(void* buffer, size_t n) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        while (done < n) {
            if (m_position == m_length) {
                // Large reads bypass the buffer.
                if (n - done >= sizeof m_buffer) {
                    size_t got = m_file.read(out + done, n - done);
                    done += got;
                    // Decreased by at most what it holds, so m_left never wraps below zero when
                    // the file turns out longer than its size said.
                    m_left -= std::min<uint64_t>(got, m_left);
                    break;
                }
                if (!fill())
                    break;
            }
            size_t take = std::min(n - done, m_length - m_position);
            std::copy_n(m_buffer + m_position, take, out + done);
            m_position += take;
            done += take;
            m_left -= std::min<uint64_t>(take, m_left);
        }
        return done;
    }

    int readByte() override
    {
        // A failed fill leaves position and length both 0, so a later call tries the file again.
        if (m_position == m_length && !fill())
            return -1;
        // Only counted down while positive, for the same reason as in read.
        if (m_left > 0)
            --m_left;
        return m_buffer[m_position++];
    }

    // Uses up the buffered bytes first, then asks the file for the rest: skipping 300 with 100
    // buffered takes 100 from the buffer and 200 from the file.
    int64_t skip(int64_t n) override
    {
        if (n <= 0)
            return 0;
        int64_t buffered = std::min<int64_t>(n, int64_t(m_length - m_position));
        m_position += size_t(buffered);
        int64_t skipped = buffered;
        if (skipped < n)
            skipped += m_file.skip(n - skipped);
        m_left -= std::min<uint64_t>(uint64_t(skipped), m_left);
        return skipped;
    }

    // Lets readers check a length field against what the file still holds before they allocate
    // anything.
    uint64_t bytesLeft() const { return m_left; }

private:
    // Refills from the buffer's start; false when the file gives no bytes.
    bool fill()
    {
        m_position = 0;
        m_length = m_file.read(m_buffer, sizeof m_buffer);
        return m_length > 0;
    }

    ruvo::io::FileInputStream& m_file;
    uint8_t m_buffer[16384];
    size_t m_position { 0 };
    size_t m_length { 0 };
    uint64_t m_left;
};

// The start of each header text; the title, a ':' and the version follow it.
constexpr char16_t kGameHeaderKind[] = u"TYR5 GAME CONTEXT FILE:";
constexpr char16_t kSystemHeaderKind[] = u"TYR5 SYSTEM CONTEXT FILE:";

// A text found in a file, as the log shows it: control characters as "?", long texts cut.
std::string quoteFound(std::u16string_view text)
{
    constexpr size_t kShown = 80;
    std::u16string shown(text.substr(0, kShown));
    for (char16_t& c : shown) {
        if (c < 0x20)
            c = u'?';
    }
    // A 100-unit text shows its first 80 units followed by "..." inside the quotes.
    return "\"" + ruvo::platform::utf16ToUtf8(shown) + (text.size() > kShown ? "...\"" : "\"");
}

// The outcome of reading a file's header text: the title and version of its kind (the text up to
// the kind's last ':' and after it).
struct HeaderCheck {
    // Match is the default, so an empty brace return means the header matched.
    enum Outcome { Match, OtherGame, Damaged } outcome { Match };
    std::string found; // what differs, for the log
};

// Reads the header text up to its 0 unit and compares it with the expected one (kind + title + ":"
// + version). Another text of the same kind names another title or version; anything else, a text
// with no end or a file that ends inside it is damage. Reads no more than a few kilobytes.
HeaderCheck checkHeaderText(ruvo::io::InputStream& in, const std::u16string& expected, std::u16string_view kind)
{
    // At least 2048 units (4096 bytes), or the expected text's length when that is longer, so a
    // matching header can never hit the limit.
    const size_t limit = std::max<size_t>(expected.size(), 2048);
    std::u16string text;
    for (;;) {
        uint16_t unit = 0;
        try {
            unit = ruvo::io::readUInt16(in);
        } catch (const ruvo::io::IOException&) {
            // The count is in bytes: each unit read so far is two.
            return { HeaderCheck::Damaged,
                "damaged: the file ends inside its header text (after " + std::to_string(2 * text.size()) + " bytes)" };
        }
        if (unit == 0)
            break;
        // Checked before the push, so a text of exactly limit units followed by its 0 is accepted
        // and one unit more is damage.
        if (text.size() == limit)
            return { HeaderCheck::Damaged,
                "damaged: its header text has no end within its first " + std::to_string(2 * limit) + " bytes" };
        text.push_back(char16_t(unit));
    }
    if (text == expected)
        return {};
    // A different kind, such as a system file offered as a game file, counts as damage rather than
    // another game.
    if (!text.starts_with(kind))
        return { HeaderCheck::Damaged,
            "damaged: it does not begin with the header text " + quoteFound(kind) + " (found " + quoteFound(text) + ")" };
    // Reached only when the expected text itself does not begin with the kind.
    if (!expected.starts_with(kind))
        return { HeaderCheck::OtherGame,
            "its header text is another game's: " + quoteFound(text) + ", this game's is " + quoteFound(expected) };
    // Same kind: title and version, split at the last ':' (a title may hold one, a version may not).
    std::u16string_view found = std::u16string_view(text).substr(kind.size());
    std::u16string_view wanted = std::u16string_view(expected).substr(kind.size());
    size_t foundColon = found.rfind(u':');
    size_t wantedColon = wanted.rfind(u':');
    if (foundColon == std::u16string_view::npos || wantedColon == std::u16string_view::npos)
        return { HeaderCheck::OtherGame,
            "its header text names another title or version: " + quoteFound(found) + ", this game's is " + quoteFound(wanted) };
    std::u16string_view foundTitle = found.substr(0, foundColon), foundVersion = found.substr(foundColon + 1);
    std::u16string_view wantedTitle = wanted.substr(0, wantedColon), wantedVersion = wanted.substr(wantedColon + 1);
    // Equal titles here mean the versions differ, since equal title and version would have matched
    // at the start: "Title:1.2" against "Title:1.3" names another version.
    if (foundTitle == wantedTitle)
        return { HeaderCheck::OtherGame,
            "its header text names another version: " + quoteFound(foundVersion) + ", this game's is "
                + quoteFound(wantedVersion) };
    if (foundVersion == wantedVersion)
        return { HeaderCheck::OtherGame,
            "its header text names another title: " + quoteFound(foundTitle) + ", this game's is " + quoteFound(wantedTitle) };
    // Reached when both the title and the version differ.
    return { HeaderCheck::OtherGame,
        "its header text names another title and version: " + quoteFound(found) + ", this game's is " + quoteFound(wanted) };
}

// Why a saved state's length field cannot be right when dataLeft bytes of the file follow it;
// empty when it can.
std::string blobLengthProblem(uint32_t length, uint64_t dataLeft, uint32_t maxLength)
{
    // 0 is out of range too: writeBlob never writes an empty blob, so a zero length can only come
    // from damage.
    if (length == 0 || length > maxLength)
        return "the saved state's length " + std::to_string(length) + " is out of range";
    if (length > dataLeft)
        return "the saved state's length " + std::to_string(length) + " runs past the end of the file ("
            + std::to_string(dataLeft) + " bytes left)";
    return {};
}

// width 3 turns 7 into "007"; width 0 adds no padding; the sign counts toward the width, so -7 at
// width 3 gives "-07".
std::u16string decimal(int32_t value, int width)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// An empty directory leaves the name alone, a path relative to the working folder.
std::u16string joinPath(const std::u16string& directory, const std::u16string& name)
{
    if (directory.empty())
        return name;
    return directory + u'/' + name;
}

// Writes the bytes to the path through a temporary file that replaces the old file only once it is
// complete on the disk. Empty when written, else the system's reason.
std::string writeReplacing(const std::u16string& path, const ruvo::io::ByteArrayOutputStream& bytes)
{
    // Nothing replaces the old file unless commit runs, so a write that throws leaves the previous
    // file in place.
    ruvo::io::ReplacingFileOutputStream out(path);
    if (!out.isOpen())
        return std::string("cannot create a file in its folder: ") + std::strerror(out.openError());
    try {
        out.write(bytes.data(), bytes.length());
        out.commit();
    } catch (const ruvo::io::IOException& e) {
        // Prefers the exception's own message and falls back to what() when it is empty.
        return e.message().empty() ? std::string(e.what()) : e.message();
    }
    return {};
}

std::u16string widen(const std::string& text)
{
    return ruvo::platform::utf8ToUtf16(text);
}

// What failed is a message id; the reason is added as it stands, for the log only. Failed writes
// lose the player's data: they are reported at level 2. Failed reads are warnings; their callers
// go on.
void logFailure(int level, const char* what, const std::u16string& path, const std::string& reason)
{
    ruvo::core::logWithDetails(level, u": " + widen(reason), u"%s [%s]", ruvo::core::translate(what), path);
}

std::string exceptionText(const ruvo::io::IOException& e)
{
    return e.message().empty() ? std::string(e.what()) : e.message();
}

// A holder as the log names it: its place in the list and its class.
std::string describeHolder(size_t index, ContextHolder* holder)
{
    // typeid on the dereferenced pointer gives the holder's dynamic class; the demangled name
    // replaces the mangled one only when demangling succeeds, and the buffer it returns is freed.
    // The index shown counts from 1: index 0 is "record 1".
    std::string name = typeid(*holder).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (demangled) {
        if (status == 0)
            name = demangled;
        std::free(demangled);
    }
    return "record " + std::to_string(index + 1) + " (" + name + ")";
}

std::u16string optionalDirectory(std::u16string directory, const VyrReader& reader)
{
    // An empty located directory falls back to the scenario's own directory without its trailing
    // separator.
    return directory.empty() ? ruvo::util::removeTrailingSeparator(reader.directory()) : directory;
}

}

ContextManager::ContextManager() = default;
ContextManager::~ContextManager() = default;

// ---- blobs and holder passes ----

ContextBlob ContextManager::makeBlob(const std::vector<ContextHolder*>& holders)
{
    // Every holder appends to the same stream in list order, which is the order loadHolders reads
    // them back, so the lists must hold the same holders in the same order when saving and
    // loading. Any failure gives null, never a partial blob.
    auto blob = std::make_shared<ruvo::io::ByteArrayOutputStream>();
    for (size_t i = 0; i < holders.size(); ++i) {
        try {
            holders[i]->save(*blob);
        } catch (const ruvo::io::IOException& e) {
            ruvo::core::log(ruvo::core::LogLevelWarning, u"%s: %s: %s",
                ruvo::core::translate("The state could not be recorded"), widen(describeHolder(i, holders[i])),
                widen(exceptionText(e)));
            return nullptr;
        }
    }
    return blob;
}

bool ContextManager::writeBlob(ruvo::io::OutputStream& stream, const ContextBlob& blob, uint8_t key)
{
    // An absent or empty blob writes nothing and returns false; callers report that as an empty
    // state.
    if (!blob || blob->length() == 0)
        return false;
    try {
        // The length goes out unscrambled, so a reader can check it before decrypting anything.
        ruvo::io::writeSize32(stream, blob->length());
        if (key != 0) {
            // Key 0 means the data is stored as it is; any other key passes the bytes through the
            // scrambling stream.
            ruvo::io::EasyEncryptStream scrambled(stream, key);
            scrambled.write(blob->data(), blob->length());
        } else {
            stream.write(blob->data(), blob->length());
        }
        return true;
    } catch (const ruvo::io::IOException&) {
        return false;
    }
}

ContextBlob ContextManager::readBlob(ruvo::io::InputStream& stream, uint8_t key, uint64_t bytesLeft, std::string* why)
{
    auto fail = [why](std::string reason) -> ContextBlob {
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    try {
        uint32_t length = ruvo::io::readUInt32(stream);
        // bytesLeft includes the length field itself: with 1000 bytes left, 996 remain for the
        // data, so a length of 1200 is refused.
        uint64_t dataLeft = bytesLeft >= 4 ? bytesLeft - 4 : 0;
        // Checked before anything is allocated: a damaged length cannot ask for more than the file holds.
        if (std::string problem = blobLengthProblem(length, dataLeft, MaxBlobLength); !problem.empty())
            return fail(std::move(problem));
        auto blob = std::make_shared<ruvo::io::ByteArrayOutputStream>();
        // The data is read into the reserved storage and only then made visible by setLength, so a
        // cut read never yields a blob with unread bytes.
        blob->reserve(length);
        if (key != 0) {
            ruvo::io::EasyDecryptStream unscrambled(stream, key);
            ruvo::io::readFully(unscrambled, blob->data(), length);
        } else {
            ruvo::io::readFully(stream, blob->data(), length);
        }
        blob->setLength(length);
        return blob;
    } catch (const ruvo::io::IOException& e) {
        // readFully throws when the stream ends before length bytes, which is reported as a cut
        // file.
        return fail("the saved state is cut short: " + exceptionText(e));
    }
}

bool ContextManager::resetHolders(const std::vector<ContextHolder*>& holders)
{
    bool ok = true;
    for (ContextHolder* holder : holders)
        ok = holder->reset() && ok;
    return ok;
}

bool ContextManager::loadHolders(const std::vector<ContextHolder*>& holders, ruvo::io::MemoryInputStream& stream)
{
    // i is shared with the lambda, so a failure names the holder being worked on and the stream
    // position it stopped at.
    size_t i = 0;
    auto fail = [&](const std::string& check) {
        m_loadFailure = describeHolder(i, holders[i]) + " at byte " + std::to_string(stream.position()) + ": " + check;
        return false;
    };
    // A damaged record may make a holder ask for more memory than there is, or for a size a
    // container refuses: that is a failed load like any other, not the end of the game.
    try {
        for (i = 0; i < holders.size(); ++i) {
            if (!holders[i]->load(stream))
                return fail("the record was refused");
        }
        // Post-load steps run only after every holder has read its record, and none runs if any
        // load failed.
        for (i = 0; i < holders.size(); ++i) {
            if (!holders[i]->postLoad())
                return fail("the loaded state was refused");
        }
        return true;
    } catch (const ruvo::io::IOException& e) {
        return fail(exceptionText(e));
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::length_error& e) {
        return fail(std::string("size out of range (") + e.what() + ")");
    }
}

bool ContextManager::restoreHolders(ruvo::io::MemoryInputStream& stream)
{
    // Every holder is reset before any loads: holders that add to what they hold on loading (the
    // game variables' frames) start from the new-game state.
    if (!resetHolders(*m_game)) {
        m_loadFailure = "a new game could not be set up before loading";
        return false;
    }
    if (!loadHolders(*m_game, stream))
        return false;
    // Without pushing history, so the loaded state becomes the current snapshot and earlier
    // history stays as it was.
    if (!takeSnapshot(false)) {
        m_loadFailure = "the loaded state could not be recorded";
        return false;
    }
    return true;
}

bool ContextManager::restoreBlob(const ContextBlob& blob)
{
    // Expects a non-null blob; restoreFromBlob checks for null before calling.
    ruvo::io::MemoryInputStream stream(blob->data(), blob->data() + blob->length());
    return restoreHolders(stream);
}

void ContextManager::undoFailedRestore(const ContextBlob& before)
{
    // A plain reset keeps some of what a holder read (a window's clip, skew, 3D placement and
    // filters): over a half-loaded game it would keep parts of the damaged records. Back to the
    // game as it was, then the reset, gives the new game that a reset without the load gives.
    const std::string failure = std::move(m_loadFailure);
    std::string undone;
    if (!before) {
        undone = "the state before could not be recorded";
    } else if (!resetHolders(*m_game)) {
        undone = "a new game could not be set up";
    } else {
        ruvo::io::MemoryInputStream stream(before->data(), before->data() + before->length());
        if (!loadHolders(*m_game, stream))
            undone = m_loadFailure;
    }
    // Runs whatever happened above, so the holders always end in the new-game state after a failed
    // restore.
    resetHolders(*m_game);
    // The original failure stays first; the reason the undo failed, if any, is appended to it.
    m_loadFailure = failure;
    if (!undone.empty())
        m_loadFailure += "; the state before did not come back either: " + undone;
}

bool ContextManager::restoreFromBlob(const ContextBlob& blob)
{
    m_loadFailure.clear();
    if (!blob) {
        m_loadFailure = "no saved state";
        return false;
    }
    // Taken once per load; a failed load brings the holders back to it before the reset.
    ContextBlob before = makeBlob(*m_game);
    if (restoreBlob(blob))
        return true;
    undoFailedRestore(before);
    return false;
}

// ---- snapshots ----

bool ContextManager::reset(bool clearHistory)
{
    // Clearing history starts a new game: the callback runs before the reset and the safe-point
    // callback after the new snapshot. Without it, the history is kept and only the current
    // snapshot is replaced.
    if (clearHistory && m_newGame)
        m_newGame();
    if (clearHistory)
        m_history.clear();
    if (!resetHolders(*m_game))
        return false;
    if (!takeSnapshot(false))
        return false;
    if (clearHistory && m_safePoint)
        m_safePoint();
    return true;
}

bool ContextManager::takeSnapshot(bool pushHistory)
{
    if (pushHistory) {
        // With no history allowed, pushing drops whatever is there and keeps only the new
        // snapshot.
        if (m_maxSnapshots == 0) {
            m_history.clear();
        } else if (m_snapshot) {
            m_history.push_back(std::move(m_snapshot));
            m_snapshot.reset();
            // Trims the oldest entries: with a limit of 3 and three held, the push makes four and
            // the front one goes.
            while (m_history.size() > size_t(m_maxSnapshots))
                m_history.pop_front();
        }
    }
    // If recording fails the current snapshot is left null after the old one was pushed, so save
    // refuses until a later snapshot succeeds.
    m_snapshot = makeBlob(*m_game);
    return m_snapshot != nullptr;
}

bool ContextManager::restorePreviousSnapshot()
{
    if (m_history.empty())
        return false;
    // Each try starts with a reset and its load replaces what the reset keeps, so only the last
    // failure has to be undone.
    ContextBlob before = makeBlob(*m_game);
    // Tries the newest entry first and falls back to older ones; each entry tried is dropped
    // whether or not it loads, and a success has already made it the current snapshot through
    // restoreHolders.
    while (!m_history.empty()) {
        ContextBlob blob = std::move(m_history.back());
        m_history.pop_back();
        m_loadFailure.clear();
        if (restoreBlob(blob))
            return true;
        if (m_history.empty())
            undoFailedRestore(before);
        // The caller tells the player (the rewind's own box); the log says why.
        ruvo::core::log(ruvo::core::LogLevelWarning, u"%s: %s",
            ruvo::core::translate("The game could not be rewound to an earlier state"), widen(m_loadFailure));
    }
    return false;
}

// ---- holders and summarizers ----

void ContextManager::addGameHolder(ContextHolder* holder)
{
    // Null holders are ignored.
    if (holder)
        m_ownGame.push_back(holder);
}

void ContextManager::addSystemHolder(ContextHolder* holder)
{
    if (holder)
        m_ownSystem.push_back(holder);
}

void ContextManager::bindHolderLists(const std::vector<ContextHolder*>* game, const std::vector<ContextHolder*>* system)
{
    // A null list pointer binds the manager's own list, so the add methods fill the lists in use
    // only in that case.
    m_game = game ? game : &m_ownGame;
    m_system = system ? system : &m_ownSystem;
}

void ContextManager::addSummarizer(ContextSummarizer* summarizer)
{
    // Null and already-added summarizers are ignored, so each one adds at most one item to a
    // summary.
    if (summarizer && std::find(m_summarizers.begin(), m_summarizers.end(), summarizer) == m_summarizers.end())
        m_summarizers.push_back(summarizer);
}

ContextSummarizer* ContextManager::findSummarizer(const std::string& name) const
{
    for (ContextSummarizer* summarizer : m_summarizers) {
        // The first summarizer with the name wins.
        if (summarizer->getName() == name)
            return summarizer;
    }
    return nullptr;
}

ContextSummaryPtr ContextManager::createSummary()
{
    auto summary = std::make_shared<ContextSummary>();
    for (ContextSummarizer* summarizer : m_summarizers) {
        // A summarizer that returns no item is left out of this summary.
        if (ContextSummaryItemPtr item = summarizer->createItem())
            summary->add(summarizer->getName(), std::move(item));
    }
    return summary;
}

// ---- game files ----

bool ContextManager::save(const std::u16string& path, bool failureShownByCaller)
{
    // Made first whatever follows: it takes the pending comment.
    ContextSummaryPtr summary = createSummary();
    const char* what = ruvo::messageId("The game could not be saved");
    const int level = failureShownByCaller ? ruvo::core::LogLevelWarning : ruvo::core::LogLevelError;
    // The file holds the last snapshot, not the holders' live state, so changes after the last
    // takeSnapshot are not saved.
    if (!m_snapshot) {
        logFailure(level, what, path, "the game's state could not be recorded");
        return false;
    }
    std::string failure;
    try {
        ruvo::io::ByteArrayOutputStream bytes;
        if (m_headerProvider)
            m_headerProvider->write(bytes, *summary, *this);
        ruvo::io::writeNulTerminatedWString(bytes, m_gameHeaderText);
        writeSummary(bytes, *summary);
        // The whole file is built in memory first; nothing touches the disk unless the blob is
        // written.
        failure = writeBlob(bytes, m_snapshot, m_key) ? writeReplacing(path, bytes) : "the game's state is empty";
    } catch (const ruvo::io::IOException& e) {
        failure = exceptionText(e);
    }
    if (failure.empty()) {
        // The safe-point callback runs only after the file is complete on the disk.
        if (m_safePoint)
            m_safePoint();
        return true;
    }
    logFailure(level, what, path, failure);
    return false;
}

ContextSummaryPtr ContextManager::readGameFile(const std::u16string& path, const std::vector<std::string>* names,
    bool wantSummary, ContextBlob* blob, std::string* why)
{
    auto fail = [why](std::string reason) -> ContextSummaryPtr {
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    // Reads in the order save writes: header block, header text, summary, blob.
    ruvo::io::FileInputStream file(path);
    if (!file.isOpen())
        return fail(std::string("cannot open the file: ") + std::strerror(file.file().openError()));
    try {
        BufferedFileInput in(file);
        if (m_headerProvider && !m_headerProvider->read(in, *this))
            return fail("its header block belongs to another game");
        HeaderCheck header = checkHeaderText(in, m_gameHeaderText, kGameHeaderKind);
        if (header.outcome != HeaderCheck::Match)
            return fail(header.found);
        ContextSummaryPtr summary;
        if (wantSummary) {
            summary = readSummary(in, names, blob != nullptr);
            if (!summary)
                return fail("its summary holds too many items");
        } else {
            if (!skipSummary(in))
                return fail("its summary holds too many items");
            summary = std::make_shared<ContextSummary>();
        }
        if (blob) {
            *blob = readBlob(in, m_key, in.bytesLeft(), why);
            if (!*blob)
                return nullptr;
        }
        return summary;
    } catch (const ruvo::io::IOException& e) {
        // With a why string the caller reports the reason; without one, it is logged here.
        if (why)
            return fail(exceptionText(e));
        logFailure(ruvo::core::LogLevelWarning, ruvo::messageId("The save file could not be read"), path, exceptionText(e));
        return nullptr;
    }
}

bool ContextManager::load(const std::u16string& path)
{
    ContextBlob blob;
    std::string why;
    // An empty why with a failed load means the file read fine and the restore failed, so the
    // restore's own reason is logged instead.
    bool loaded = readGameFile(path, nullptr, false, &blob, &why) && restoreFromBlob(blob);
    if (!loaded) {
        // The player only learns that the game restarts; the log says why.
        logFailure(ruvo::core::LogLevelWarning, ruvo::messageId("The game could not be loaded"), path,
            why.empty() ? m_loadFailure : why);
        return false;
    }
    // The restore made the loaded state the current snapshot; earlier states are another game's.
    m_history.clear();
    return true;
}

ContextSummaryPtr ContextManager::readFileSummary(const std::u16string& path, const std::vector<std::string>* names)
{
    return readGameFile(path, names, true, nullptr);
}

ContextSummaryPtr ContextManager::readSlotSummary(int32_t slot, const std::vector<std::string>* names)
{
    return readFileSummary(getSlotFilePath(slot), names);
}

ContextManager::SaveFileInfo ContextManager::inspectSaveFile(const std::u16string& path)
{
    // Returned as it stands when the file or a folder on its path does not exist; every other
    // outcome is logged.
    SaveFileInfo info;
    std::string why;
    ruvo::io::FileInputStream file(path);
    if (!file.isOpen()) {
        const int error = file.file().openError();
        if (error == ENOENT || error == ENOTDIR)
            return info;
        info.state = SaveFileState::Damaged;
        why = std::string("cannot open the file: ") + std::strerror(error);
    } else {
        // Where a read that throws was, for the log.
        const char* part = "its header";
        try {
            BufferedFileInput in(file);
            // The state is raised step by step: a header mismatch is another game, and once the
            // header matches any later problem is damage.
            info.state = SaveFileState::OtherGame;
            if (m_headerProvider && !m_headerProvider->read(in, *this)) {
                why = "its header block belongs to another game";
            } else if (HeaderCheck header = checkHeaderText(in, m_gameHeaderText, kGameHeaderKind);
                       header.outcome != HeaderCheck::Match) {
                // A header text that is cut or not of this kind is damage, while a valid header of
                // another title or version stays OtherGame.
                if (header.outcome == HeaderCheck::Damaged)
                    info.state = SaveFileState::Damaged;
                why = std::move(header.found);
            } else {
                info.state = SaveFileState::Damaged;
                part = "its summary";
                ContextSummaryPtr summary = readSummary(in, nullptr, false);
                if (!summary) {
                    why = "its summary holds too many items";
                } else {
                    // The state itself is left unread: a cut file has lost its end, which the
                    // length shows.
                    if (in.bytesLeft() < 4) {
                        why = "the file ends before its saved state";
                    } else {
                        // Only the length is read: with 500 bytes left after it, a length of 600
                        // shows the file was cut.
                        uint32_t length = ruvo::io::readUInt32(in);
                        why = blobLengthProblem(length, in.bytesLeft(), MaxBlobLength);
                        if (why.empty())
                            return { SaveFileState::Sound, std::move(summary) };
                    }
                }
            }
        } catch (const ruvo::io::IOException& e) {
            info.state = SaveFileState::Damaged;
            why = std::string("damaged: ") + part + " cannot be read: " + exceptionText(e);
        }
    }
    logFailure(ruvo::core::LogLevelWarning, ruvo::messageId("The save file could not be read"), path, why);
    return info;
}

// ---- file names ----

void ContextManager::setDirectory(const std::u16string& directory)
{
    // Kept without a trailing separator so joinPath adds exactly one.
    m_directory = ruvo::util::removeTrailingSeparator(directory);
}

std::u16string ContextManager::getContextFilePath(const std::u16string& name) const
{
    return joinPath(m_directory, name);
}

std::u16string ContextManager::getSlotFilePath(int32_t slot) const
{
    // With the defaults, slot 12 gives "slot012.sdt" in the context directory.
    return getContextFilePath(m_slotPrefix + decimal(slot, 3) + m_extension);
}

std::u16string ContextManager::fileName(const std::u16string& prefix, int32_t index, int32_t count,
    const std::u16string& extension) const
{
    // Only a lone file with index 0 goes without a number: count 1 gives "quick.sdt", while count
    // 10 gives "quick0.sdt" to "quick9.sdt".
    if (count > 1 || index != 0)
        return prefix + decimal(index, 0) + extension;
    return prefix + extension;
}

std::u16string ContextManager::getQuickFilePath(int32_t index) const
{
    return getContextFilePath(fileName(m_quickPrefix, index, m_quickCount, m_extension));
}

// Picks the file the next quick save overwrites: the first one without a readable date (missing or
// damaged), else the oldest. Dates 300, 100, 100 pick index 1.
std::u16string ContextManager::chooseRotatingPath(const std::u16string& stem, int32_t count, const std::u16string& extension)
{
    if (count <= 1)
        return getContextFilePath(fileName(stem, 0, count, extension));
    std::u16string best;
    int64_t bestTime = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::u16string path = getContextFilePath(fileName(stem, i, count, extension));
        ContextSummaryItemPtr item = readSummaryItem(path, "date", nullptr);
        auto* date = dynamic_cast<const ContextSummaryDate*>(item.get());
        if (!date)
            return path;
        // Only a strictly older file replaces the candidate: ties keep the lower index.
        if (best.empty() || date->getTime() < bestTime) {
            best = path;
            bestTime = date->getTime();
        }
    }
    return best;
}

std::u16string ContextManager::getQuickSavePathForSave()
{
    return chooseRotatingPath(m_quickPrefix, m_quickCount, m_extension);
}

std::vector<ContextManager::QuickSave> ContextManager::listQuickSaves()
{
    std::vector<QuickSave> saves;
    for (int32_t i = 0; i < m_quickCount; ++i) {
        std::u16string path = getQuickFilePath(i);
        ContextSummaryPtr summary = readFileSummary(path);
        const ContextSummaryDate* date = summary ? summary->getDate("date") : nullptr;
        if (!date)
            continue;
        // Newest first; a file goes before the entries of an equal date.
        auto at = std::find_if(saves.begin(), saves.end(),
            [date](const QuickSave& save) { return save.summary->getDate("date")->getTime() <= date->getTime(); });
        saves.insert(at, { path, summary });
    }
    return saves;
}

std::vector<ContextManager::QuickSaveFile> ContextManager::inspectQuickSaves()
{
    std::vector<QuickSaveFile> files;
    for (int32_t i = 0; i < m_quickCount; ++i) {
        QuickSaveFile file;
        file.path = getQuickFilePath(i);
        SaveFileInfo info = inspectSaveFile(file.path);
        if (info.state == SaveFileState::Missing)
            continue;
        file.state = info.state;
        file.summary = std::move(info.summary);
        const ContextSummaryDate* date = file.summary ? file.summary->getDate("date") : nullptr;
        if (date) {
            file.time = date->getTime();
        } else {
            // A file without a readable date is sorted by its modification time; if stat also
            // fails, the time stays as the entry's default.
            struct stat st;
            if (stat(ruvo::platform::toNativePath(file.path).c_str(), &st) == 0)
                file.time = int64_t(st.st_mtime);
        }
        // Newest first; a file goes before the entries of an equal time.
        auto at = std::find_if(files.begin(), files.end(),
            [&file](const QuickSaveFile& other) { return other.time <= file.time; });
        files.insert(at, std::move(file));
    }
    return files;
}

bool ContextManager::hasQuickFiles() const
{
    // Any existing file counts, even one that is damaged or belongs to another game.
    for (int32_t i = 0; i < m_quickCount; ++i) {
        struct stat st;
        if (stat(ruvo::platform::toNativePath(getQuickFilePath(i)).c_str(), &st) == 0)
            return true;
    }
    return false;
}

ContextSummaryItemPtr ContextManager::readSummaryItem(const std::u16string& path, const std::string& name,
    ContextSummaryItemPtr fallback)
{
    // Only the named item is read. Null means the file itself could not be read; the fallback is
    // returned when the file reads but lacks the item.
    std::vector<std::string> names { name };
    ContextSummaryPtr summary = readFileSummary(path, &names);
    if (!summary)
        return nullptr;
    ContextSummaryItemPtr item = summary->findItem(name);
    return item ? item : fallback;
}

// ---- configuration ----

void ContextManager::configure(const VyrReader& reader)
{
    setDirectory(locateUserDataDirectory(reader));
    std::u16string version = reader.getOptionString("ContextVersion", u"");
    // The title falls back to the Title option, and the game version to ContextVersion.
    std::u16string title = reader.getOptionString("ContextTitle", reader.getOptionString("Title", u""));
    std::u16string gameVersion = reader.getOptionString("GameContextVersion", version);
    // Only the low 8 bits are kept, so 300 becomes 44; 0 leaves files unscrambled.
    m_key = uint8_t(reader.getOptionInt("ContextKey", 0));
    // Title "T" and version "2" give "TYR5 GAME CONTEXT FILE:T:2", the text written into and
    // checked against each game file.
    m_gameHeaderText = kGameHeaderKind + title + u":" + gameVersion;
    m_extension = reader.getOptionString("ContextFileDotExtension", u".sdt");
    m_slotPrefix = reader.getOptionString("ContextFileNamePrefixSlot", u"slot");
    m_quickPrefix = reader.getOptionString("ContextFileNamePrefixQuick", u"quick");
    m_quickCount = reader.getOptionInt("ContextMaxRecentFilesQuick", 10);
}

std::u16string ContextManager::systemHeaderText(const std::u16string& title, const std::u16string& version)
{
    return kSystemHeaderKind + title + u":" + version;
}

void ContextManager::addSystemContextSource(const std::u16string& directory, const std::u16string& headerText)
{
    // A directory already listed is ignored, so the first source added, the game's own, stays
    // first and is the one saveSystemContext writes.
    for (const SystemContextSource& source : m_sources) {
        if (source.directory == directory)
            return;
    }
    m_sources.push_back({ directory, headerText });
}

void ContextManager::configureSystemContext(const VyrReader& reader)
{
    m_systemFileName = reader.getOptionString("SystemContextFileName", u"persists.cfg");
    std::u16string version = reader.getOptionString("ContextVersion", u"");
    std::u16string title = reader.getOptionString("ContextTitle", reader.getOptionString("Title", u""));
    std::u16string systemVersion = reader.getOptionString("SystemContextVersion", version);
    addSystemContextSource(locateUserDataDirectory(reader, true), systemHeaderText(title, systemVersion));

    VyrOptionTuplePtr imports = reader.getOptionTuple("InitialSystemContextSources");
    if (!imports)
        return;
    RegistryNames own = readRegistryNames(&reader);
    // Values outside 1 to 3 fall back to 2.
    int rule = reader.getOptionInt("ContextDirTypeDefault", 2);
    if (rule < 1 || rule > 3)
        rule = 2;
    // Elements that are not maps are skipped; each import uses this game's manufacturer,
    // application, category, title and version for anything it does not name.
    for (const VyrOptionPtr& element : imports->items) {
        VyrOptionMapPtr map = toVyrOptionMap(element);
        if (!map)
            continue;
        ruvo::util::UserDataDirLocator locator({ getVyrOptionString(map, "Manufacturer", own.manufacturer),
            getVyrOptionString(map, "Application", own.application), getVyrOptionString(map, "Category", own.category),
            reader.directory(), rule, true });
        addSystemContextSource(optionalDirectory(locator.locate(), reader),
            systemHeaderText(getVyrOptionString(map, "ContextTitle", title),
                getVyrOptionString(map, "SystemContextVersion", systemVersion)));
    }
}

bool ContextManager::loadSystemContextFile(const std::u16string& path, const std::u16string& headerText, bool imported)
{
    ruvo::io::FileInputStream file(path);
    // ENOENT is left unlogged; any other open error is a warning.
    if (!file.isOpen()) {
        // No file yet is the normal state of a new player.
        if (file.file().openError() != ENOENT)
            logFailure(ruvo::core::LogLevelWarning, ruvo::messageId("The system context file could not be read"), path,
                std::string("cannot open the file: ") + std::strerror(file.file().openError()));
        return false;
    }
    std::string why;
    // An earlier game's file of another title or version is simply not one to import: information,
    // where a damaged file or the game's own file of another version is a warning.
    int level = ruvo::core::LogLevelWarning;
    try {
        BufferedFileInput in(file);
        HeaderCheck header = checkHeaderText(in, headerText, kSystemHeaderKind);
        if (header.outcome != HeaderCheck::Match) {
            why = header.found;
            // Only the imported files' other title or version lowers the level; the game's own
            // file and any damage stay warnings.
            if (imported && header.outcome == HeaderCheck::OtherGame)
                level = ruvo::core::LogLevelInfo;
        } else if (ContextBlob blob = readBlob(in, m_key, in.bytesLeft(), &why)) {
            ruvo::io::MemoryInputStream records(blob->data(), blob->data() + blob->length());
            if (loadHolders(*m_system, records))
                return true;
            why = m_loadFailure;
        }
    } catch (const ruvo::io::IOException& e) {
        why = exceptionText(e);
    }
    logFailure(level, ruvo::messageId("The system context file could not be read"), path, why);
    // Clears whatever a partial load left, so the next source starts from the reset state.
    resetHolders(*m_system);
    return false;
}

bool ContextManager::loadSystemContext()
{
    // Tries the sources in order and stops at the first that loads; if none does, the holders stay
    // in their reset state.
    if (!resetHolders(*m_system))
        return false;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        std::u16string path = joinPath(m_sources[i].directory, m_systemFileName);
        if (loadSystemContextFile(path, m_sources[i].headerText, i > 0))
            return true;
        // Only the game's own file, the first source, is moved aside; imported files are never
        // moved.
        if (i == 0 && ruvo::util::fileExists(path)) {
            // The game's own file is there but unreadable: keep it out of the way of the write at
            // exit, which would replace the player's read marks and system variables with new ones.
            // Earlier damaged copies stay too (a few of them).
            std::u16string aside = ruvo::util::makeRoomForDamagedCopy(path, ruvo::util::DamagedCopiesKept);
            // If the rename fails, the damaged file stays in place and the log names it.
            if (std::rename(ruvo::platform::toNativePath(path).c_str(), ruvo::platform::toNativePath(aside).c_str()) == 0)
                ruvo::core::log(ruvo::core::LogLevelWarning,
                    ruvo::core::translate("The system context file could not be read and was moved to %s."), aside);
            else
                ruvo::core::log(ruvo::core::LogLevelWarning,
                    ruvo::core::translate("The system context file %s could not be read."), path);
        }
    }
    return false;
}

bool ContextManager::saveSystemContext()
{
    if (m_sources.empty())
        return false;
    // The system state is taken from the live holders at the time of the call, not from a
    // snapshot.
    ContextBlob blob = makeBlob(*m_system);
    if (!blob)
        return false;
    // Always writes to the first source's directory with its header text; imported sources are
    // only ever read.
    const SystemContextSource& own = m_sources.front();
    std::u16string path = joinPath(own.directory, m_systemFileName);
    std::string failure;
    try {
        ruvo::io::ByteArrayOutputStream bytes;
        ruvo::io::writeNulTerminatedWString(bytes, own.headerText);
        failure = writeBlob(bytes, blob, m_key) ? writeReplacing(path, bytes) : "the state is empty";
    } catch (const ruvo::io::IOException& e) {
        failure = exceptionText(e);
    }
    if (failure.empty())
        return true;
    logFailure(ruvo::core::LogLevelError, ruvo::messageId("The system context file could not be written"), path, failure);
    return false;
}

}
