#pragma once

#include "app/context/ContextSummary.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::io {
class ByteArrayOutputStream;
class InputStream;
class MemoryInputStream;
class OutputStream;
}

namespace tyr {

class ContextFileHeaderProvider;
class ContextHolder;
class ContextSummarizer;
class VyrReader;

// The records of one holder list, in registration order; never changed once made.
using ContextBlob = std::shared_ptr<const ruvo::io::ByteArrayOutputStream>;

// Turns the game's state into bytes and back: snapshots of the game holders (what saves write and
// what rewinding goes back to), game context files (slots, quick saves, resume, save on exit) and
// the system context file with its import sources. Holders and summarizers are not owned. Every
// failure is a false result or a null pointer; stream exceptions are caught inside, and so are a
// holder's std::bad_alloc and std::length_error while it loads. Failed writes are logged at level 2
// with the path and the system's reason (level 3 when the caller shows its own box), failed loads
// and rewinds at level 3 with the check or the record that failed. Main thread only.
//
// Game files: [header block] header text, summary section, blob. System context file: header
// text, blob. A blob in a file is a u32 length (1 to 0x0FFFFFFF) and the data, scrambled with the
// key byte unless it is 0. Files are written to a temporary file and renamed over the old one, so
// a failed write keeps the old file.
class ContextManager {
public:
    static constexpr uint32_t MaxBlobLength = 0x0FFFFFFF;

    ContextManager();
    virtual ~ContextManager();
    ContextManager(const ContextManager&) = delete;
    ContextManager& operator=(const ContextManager&) = delete;

    // New game: empties the history when asked, resets every game holder and takes a snapshot
    // (without history). False when a holder's reset failed (no snapshot then).
    virtual bool reset(bool clearHistory);
    // Reads a game context file into the game holders. Nothing changes unless the file's checks
    // pass; a failure while the holders load leaves them as a reset leaves the game that was there
    // before the load, so nothing of the file stays (callers still reset). Success empties the history.
    virtual bool load(const std::u16string& path);
    // Writes the current snapshot to a game context file with a fresh summary. A failure is logged
    // at level 2, which shows it to the player, or at level 3 when the caller shows the player a
    // failure box of its own (the save windows), so that the player meets one box.
    virtual bool save(const std::u16string& path, bool failureShownByCaller = false);
    // A new current snapshot; with pushHistory the previous one goes to the history (or the history
    // is emptied when its limit is 0).
    virtual bool takeSnapshot(bool pushHistory);
    // The summary of the slot's file or of a file; with names only those items. Null on any failure.
    virtual ContextSummaryPtr readSlotSummary(int32_t slot, const std::vector<std::string>* names = nullptr);
    virtual ContextSummaryPtr readFileSummary(const std::u16string& path, const std::vector<std::string>* names = nullptr);

    // What a game file is to the save windows, which must tell a free slot from one whose file
    // cannot be read: a save over either replaces a file, a load of the second can only fail.
    enum class SaveFileState {
        Missing, // no file
        Sound, // this game's file, its summary read and its saved state as long as the file holds
        Damaged, // a file that cannot be opened or read, or is cut or malformed
        OtherGame, // the header block or header text of another game or version
    };
    struct SaveFileInfo {
        SaveFileState state { SaveFileState::Missing };
        ContextSummaryPtr summary; // the whole summary, Sound only
    };
    // Reads the file's header, its whole summary and the length of its saved state (not the state
    // itself, so a file damaged inside the state reads as sound). Every state but Missing and
    // Sound is logged as a warning with the reason.
    SaveFileInfo inspectSaveFile(const std::u16string& path);
    SaveFileInfo inspectSlot(int32_t slot) { return inspectSaveFile(getSlotFilePath(slot)); }

    // Resets the game holders and loads them from the blob, then takes a snapshot. On failure the
    // holders are as a reset leaves the game that was there before (no snapshot is taken).
    bool restoreFromBlob(const ContextBlob& blob);
    // Rewind: the newest history blob that restores; false when none does (the game is then left
    // as after a failed restoreFromBlob).
    bool restorePreviousSnapshot();
    void setMaxSnapshots(int32_t count) { m_maxSnapshots = count < 0 ? 0 : count; }
    int32_t maxSnapshots() const { return m_maxSnapshots; }
    const std::deque<ContextBlob>& history() const { return m_history; }

    // Run after every save that succeeded and after every new game (reset with clearHistory): the
    // moments the engine writes the system context file as well, so that a crash later costs only
    // what came after them.
    void setSafePointHandler(std::function<void()> handler) { m_safePoint = std::move(handler); }
    // Run when a new game begins (reset with clearHistory), before anything is reset: a start of
    // the game as the player sees it (the launch's, the restart after a failed load, the return to
    // the title).
    void setNewGameHandler(std::function<void()> handler) { m_newGame = std::move(handler); }

    // ---- holders and summarizers ----
    // By default the manager keeps its own lists; bindHolderLists makes it use lists kept elsewhere
    // (the system container's), which must outlive it or be rebound.
    void addGameHolder(ContextHolder* holder);
    void addSystemHolder(ContextHolder* holder);
    void bindHolderLists(const std::vector<ContextHolder*>* game, const std::vector<ContextHolder*>* system);
    const std::vector<ContextHolder*>& gameHolders() const { return *m_game; }
    const std::vector<ContextHolder*>& systemHolders() const { return *m_system; }
    // Ignored when the summarizer is null or already present.
    void addSummarizer(ContextSummarizer* summarizer);
    ContextSummarizer* findSummarizer(const std::string& name) const;
    ContextSummaryPtr createSummary();

    // ---- configuration ----
    // Reads the options of the scenario: key, folder (made when missing), title and versions,
    // extension, prefixes and the quick count.
    void configure(const VyrReader& reader);
    void setKey(uint8_t key) { m_key = key; }
    uint8_t key() const { return m_key; }
    // The context folder (a trailing separator is dropped).
    void setDirectory(const std::u16string& directory);
    const std::u16string& directory() const { return m_directory; }
    void setExtension(std::u16string extension) { m_extension = std::move(extension); }
    const std::u16string& getExtension() const { return m_extension; }
    void setSlotPrefix(std::u16string prefix) { m_slotPrefix = std::move(prefix); }
    void setQuickPrefix(std::u16string prefix) { m_quickPrefix = std::move(prefix); }
    void setQuickSlotCount(int32_t count) { m_quickCount = count; }
    int32_t quickSlotCount() const { return m_quickCount; }
    void setGameHeaderText(std::u16string text) { m_gameHeaderText = std::move(text); }
    const std::u16string& getGameHeaderText() const { return m_gameHeaderText; }
    void setHeaderProvider(std::shared_ptr<ContextFileHeaderProvider> provider) { m_headerProvider = std::move(provider); }
    const ContextBlob& currentSnapshot() const { return m_snapshot; }

    // ---- file names ----
    // The folder joined with a name (which may hold sub-folders).
    std::u16string getContextFilePath(const std::u16string& name) const;
    // <folder>/<slot prefix><slot, at least 3 digits><extension>.
    std::u16string getSlotFilePath(int32_t slot) const;
    // <folder>/<quick prefix><index><extension>; without the index when there is one quick file.
    std::u16string getQuickFilePath(int32_t index) const;
    // The quick file the next quick save writes: the first without a readable date, else the
    // oldest (the lower index among equal dates).
    std::u16string getQuickSavePathForSave();
    // The same choice among <folder>/<stem><0..count-1><extension>.
    std::u16string chooseRotatingPath(const std::u16string& stem, int32_t count, const std::u16string& extension);
    struct QuickSave {
        std::u16string path;
        ContextSummaryPtr summary;
    };
    // The quick files that have a dated summary, newest first (the higher index first among equal dates).
    std::vector<QuickSave> listQuickSaves();
    // Every quick file that is there, loadable or not, as the quick load offers them: newest first
    // by the "date" item, or by the file's modification time for a file without one (a damaged or
    // foreign file); the higher index first among equal times. Damaged and foreign files are
    // logged as inspectSaveFile logs them.
    struct QuickSaveFile {
        std::u16string path;
        SaveFileState state { SaveFileState::Missing }; // Sound, Damaged or OtherGame
        ContextSummaryPtr summary; // Sound only
        int64_t time { 0 }; // seconds since 1970
    };
    std::vector<QuickSaveFile> inspectQuickSaves();
    // Whether any quick file is there (readable or not); reads none of them.
    bool hasQuickFiles() const;
    // One item of a file's summary: null when the file cannot be read, the fallback when it lacks the item.
    ContextSummaryItemPtr readSummaryItem(const std::u16string& path, const std::string& name,
        ContextSummaryItemPtr fallback);

    // ---- system context ----
    static std::u16string systemHeaderText(const std::u16string& title, const std::u16string& version);
    void setSystemContextFileName(std::u16string name) { m_systemFileName = std::move(name); }
    const std::u16string& systemContextFileName() const { return m_systemFileName; }
    // Appends a source unless one with an equal folder exists. The first is the game's own.
    void addSystemContextSource(const std::u16string& directory, const std::u16string& headerText);
    struct SystemContextSource {
        std::u16string directory;
        std::u16string headerText;
    };
    const std::vector<SystemContextSource>& systemContextSources() const { return m_sources; }
    // Sets the file name and the sources from the scenario's options (the own folder first).
    void configureSystemContext(const VyrReader& reader);
    // Resets the system holders, then loads the first source that reads. When the game's own file
    // exists but does not load, it is moved aside (".bad" appended) so that saving cannot overwrite it.
    bool loadSystemContext();
    // Writes the system holders to the own source's file.
    bool saveSystemContext();

    // ---- blobs (also for tests and tools) ----
    // The records of the holders; null when a holder's save throws ruvo::io::IOException.
    static ContextBlob makeBlob(const std::vector<ContextHolder*>& holders);
    // False without a blob or for an empty one; a u32 length, then the data (scrambled unless key is 0).
    static bool writeBlob(ruvo::io::OutputStream& stream, const ContextBlob& blob, uint8_t key);
    // bytesLeft: what the stream holds from the length field on. Null for a length of 0, above
    // MaxBlobLength or beyond those bytes, or for a short read; why (when given) then says which.
    static ContextBlob readBlob(ruvo::io::InputStream& stream, uint8_t key, uint64_t bytesLeft, std::string* why = nullptr);

    // Why the last restore of the game holders (a load, a rewind) or load of the system holders
    // failed: which record and which check.
    const std::string& lastLoadFailure() const { return m_loadFailure; }

private:
    bool resetHolders(const std::vector<ContextHolder*>& holders);
    bool loadHolders(const std::vector<ContextHolder*>& holders, ruvo::io::MemoryInputStream& stream);
    bool restoreHolders(ruvo::io::MemoryInputStream& stream);
    bool restoreBlob(const ContextBlob& blob);
    // After a restore failed: the holders loaded from before (the game as it was when the restore
    // began), then reset. The failure keeps its reason; the undo's own failure is added to it.
    void undoFailedRestore(const ContextBlob& before);
    // imported: the file of an import source, not the game's own.
    bool loadSystemContextFile(const std::u16string& path, const std::u16string& headerText, bool imported);
    // Opens a game file and checks its block and header text; then the summary (read or skipped).
    // With why, a failure is not logged but described there.
    ContextSummaryPtr readGameFile(const std::u16string& path, const std::vector<std::string>* names, bool wantSummary,
        ContextBlob* blob, std::string* why = nullptr);
    std::u16string fileName(const std::u16string& prefix, int32_t index, int32_t count, const std::u16string& extension) const;

    uint8_t m_key { 0 };
    std::u16string m_directory;
    std::u16string m_extension { u".sdt" };
    std::u16string m_slotPrefix { u"slot" };
    std::u16string m_quickPrefix { u"quick" };
    int32_t m_quickCount { 10 };
    std::u16string m_gameHeaderText;
    std::shared_ptr<ContextFileHeaderProvider> m_headerProvider;
    std::vector<ContextHolder*> m_ownGame;
    std::vector<ContextHolder*> m_ownSystem;
    const std::vector<ContextHolder*>* m_game { &m_ownGame };
    const std::vector<ContextHolder*>* m_system { &m_ownSystem };
    ContextBlob m_snapshot;
    std::vector<SystemContextSource> m_sources;
    std::u16string m_systemFileName { u"persists.cfg" };
    std::vector<ContextSummarizer*> m_summarizers;
    std::deque<ContextBlob> m_history;
    int32_t m_maxSnapshots { 0 };
    std::string m_loadFailure;
    std::function<void()> m_safePoint;
    std::function<void()> m_newGame;
};

}
