#pragma once

#include "core/PosixFile.h"

#include <cstdint>
#include <map>
#include <string>

namespace ruvo::core {

// Where log lines go. write receives the time stamp and the text, both terminated.
class LogOutput {
public:
    virtual ~LogOutput();
    virtual void write(const char16_t* timeStamp, const char16_t* text) = 0;
    // A report with details for the log (logWithDetails): text is the whole line, shown the message
    // without the details, followed by a line saying where they were written. Outputs the player
    // reads show shown; the others (this default) write text.
    virtual void writeReport(const char16_t* timeStamp, const char16_t* text, const char16_t* shown);
    // The text came count more times within the repeat window after it was written; countText is
    // the translated "(the same N more times)". The default writes the text followed by a blank
    // and countText as one line.
    virtual void writeRepeats(const char16_t* timeStamp, const char16_t* text, const char16_t* countText);
    // Lines were left out by the bound on lines per window; countText is the translated "(N more
    // reports were left out)". The default writes it as a line.
    virtual void writeLeftOut(const char16_t* timeStamp, const char16_t* countText);
    // Whether the output shows a report's message (writeReport's shown) rather than its whole text:
    // its repeats are then told apart by that message. False here.
    virtual bool showsMessage() const;
    // The output ends (the program is about to exit): it hands on what it still holds. Nothing here.
    virtual void finish();
};

// A modal box captioned "Report" (translated) with the text (no time stamp), through the
// platform's message box. A count of repeats is not a box of its own: it is added to the next box
// of the same text; nor is a count of lines left out: it is added to the next box.
class LogOutputToMessageBox : public LogOutput {
public:
    void write(const char16_t* timeStamp, const char16_t* text) override;
    void writeReport(const char16_t* timeStamp, const char16_t* text, const char16_t* shown) override;
    void writeRepeats(const char16_t* timeStamp, const char16_t* text, const char16_t* countText) override;
    void writeLeftOut(const char16_t* timeStamp, const char16_t* countText) override;
    bool showsMessage() const override { return true; }

private:
    void show(std::u16string shown);

    // Text → count text, for the next box of that text; a few at most.
    std::map<std::u16string, std::u16string> m_counts;
    // The count of lines left out, for the next box.
    std::u16string m_leftOut;
};

// The debugger channel (stderr here): the time stamp, a blank, the text and a line feed.
class LogOutputToDebugString : public LogOutput {
public:
    void write(const char16_t* timeStamp, const char16_t* text) override;
};

// A file in UTF-16LE: each line is the time stamp, a blank, the text and CR LF, handed to the
// system at once. With append the file is kept, otherwise it is emptied. A file that begins empty
// (a new one, an emptied one, the one after a move at the size limit) gets the byte-order mark
// FF FE first, so that tools and editors read it as UTF-16LE, and so does one that holds only what
// a cut first write left of the mark (FF): the mark is completed. A file kept with lines in it is
// appended to as it is when it begins with the mark. One with lines but without the mark would
// read as garbage past the lines added: it is moved aside as at the size limit, and a new file
// begins. A file that may be written but not read is opened for writing only and appended to as it
// is. A file that cannot be opened makes the output silent.
//
// Several processes may write the same file (a second start of the game writes its reports before
// it hands over to the first). Every write lands at the file's end as it is then, and each line
// goes to the file that the path names at that moment: a process whose file was moved away, or
// removed, goes on in the file now at the path. A line is written under the file's lock (flock),
// which the holder alone may change the file with: finish another's cut line, begin an empty file
// with the mark, move the file aside at the size limit. So no process writes over another's
// lines, none finishes another's line twice, and the file is moved aside once. Should the path
// name another file each time the lock is taken (others moving it aside again and again), the
// line goes to the file at the path as a line written without the lock does.
//
// The lock is waited for a short time at most (LockTimeoutMs). When another process holds it all
// that time (a stopped one, or one of any other kind), the line is written without it, but only
// after whole lines: into the file that the path names, when it begins with the mark and ends with
// a whole line, and not past about twice the size limit; otherwise it is counted as lost. After a
// wait that timed out, the lines do not wait again until the lock has been taken once more, so a
// lock held elsewhere costs the game one wait, not one a line.
//
// On a file system without locks (flock fails as unsupported there) the output acts as the file's
// only writer: it moves the file aside at the limit, finishes cut lines and follows the path. It
// never moves aside a file that is no longer at the path (another writer moved it meanwhile): it
// goes on in the one now there. Several processes writing one file there may still damage or lose
// each other's lines.
//
// A line cut short (a full disk, a file size limit, a program killed while it wrote) may leave the
// file ending inside a UTF-16 unit or a surrogate pair, which would put every line after it out of
// step. Before the next line the cut line is finished: its last unit is completed (a pad byte, or
// a low surrogate after a lone high one), and the line is ended with CR LF. Where the file cannot
// be read back, only an odd length is seen: a pad byte evens it, and the line is ended.
//
// Lines that could not be written whole are counted, and the next line written is preceded by one
// that says how many were lost there ("Lines that could not be written to the log here: %d"), so
// that a reader sees the gap. When the output ends with lines lost (finish, or its destruction),
// it writes that line on its own, after one wait for the lock; where it may not write it into the
// file even then, it goes to stderr with the file's path.
//
// The file never grows past the size limit while it can be moved: a line that would take it past
// the limit first moves the file to its path with ".1" added (replacing the one there), and a new
// file begins. Should the move fail, the file keeps its lines and takes the line past the limit;
// the next line tries the move again. While another process holds the lock, lines go past the
// limit (to about twice it) until the holder, or the next line that takes the lock, moves it.
class LogOutputToFile : public LogOutput {
public:
    static constexpr int64_t DefaultSizeLimit = 4 * 1024 * 1024;
    static constexpr char ByteOrderMark[2] = { char(0xFF), char(0xFE) };
    // How long a line waits for another process to let go of the file's lock before it is written
    // without it.
    static constexpr int LockTimeoutMs = 500;

    LogOutputToFile(const std::u16string& path, bool append, int64_t sizeLimit = DefaultSizeLimit);
    ~LogOutputToFile() override;
    void write(const char16_t* timeStamp, const char16_t* text) override;
    // Tells the lines lost since the last line written, if any: see the class.
    void finish() override;
    bool isOpen() const { return m_file.isOpen(); }
    const std::u16string& path() const { return m_path; }
    // Whether the line of the last write reached the file whole.
    bool lastLineWritten() const { return m_lastLineWritten; }
    // The lines not written whole since the last one that was.
    uint64_t linesLost() const { return m_linesLost; }
    // For tests: the points of a write where the probe is called (null: none).
    enum class ProbePoint {
        // It holds the file's lock, has looked at the file and is about to write.
        HeldLock,
        // It has just taken the lock of the file it holds, and is about to see whether the path
        // still names that file.
        LockTaken,
        // It is about to move the file aside.
        BeforeMove,
        // The path no longer names the file it holds: it is about to open the path again.
        BeforeReopen,
    };
    static void setProbe(void (*probe)(ProbePoint point));

private:
    // What this output may do to the file it holds.
    enum class Access {
        // It holds the file's lock: it may change the file.
        Held,
        // The file system keeps no locks: it acts as the file's only writer.
        Alone,
        // Another process holds the lock: it may only add whole lines after whole lines.
        Shared,
    };
    // Lets go of the lock, if held, however the scope is left.
    class LockRelease;

    // Opens the path for reading and writing, else for writing only; writes land at the end.
    void openFile(int disposition);
    // Opens the path again when the file held is no longer there (moved aside or removed by
    // another process); a path that cannot be opened leaves the file held.
    void followPath();
    // Takes the lock of the file now at the path.
    Access takeFileAtPath();
    // Moves a file found without the mark aside, once for each file held, where this output may
    // change the file.
    void checkMark(Access& access);
    // Moves the file that the path names aside and takes the new one at the path. A file held that
    // is no longer at the path (another moved it) is left where it is, and the one at the path is
    // taken in its place. False when it may not (the lock is held elsewhere) or the move failed.
    bool moveAside(Access& access);
    // Whether the file begins with the mark, or with what a cut write left of it, or cannot be read
    // back to tell; size is its size (an empty file: true).
    bool beginsWithMark(int64_t size) const;
    // Writes the count of lost lines, if any, and then the text, if not null, as one write. A line
    // of text that cannot be written is counted as lost.
    void writeLines(const char16_t* timeStamp, const char16_t* text);
    // "Lines that could not be written to the log here: N", translated when the first was lost.
    std::u16string lostLinesText() const;
    // The bytes the file lacks before a line may follow: what is missing of the mark in a file
    // shorter than it, else what finishes a cut last line (from its last bytes where they can be
    // read); empty when a line may follow as it is.
    std::string missingBytes(int64_t size) const;
    // Writes the bytes, ignoring a failure: the next line tries again.
    void writeQuietly(const std::string& bytes);
    // The file's size, or -1 when it cannot be told.
    int64_t fileSize();

    io::PosixFile m_file;
    std::u16string m_path;
    int64_t m_sizeLimit;
    // For a file that cannot be read back: its size after a write of this output was cut, which
    // left the line unfinished when the file still has that size; -1 when none.
    int64_t m_cutAtSize { -1 };
    uint64_t m_linesLost { 0 };
    // The translated format of lostLinesText, taken when a line was lost (not at exit, when the
    // catalog may be gone).
    std::u16string m_lostLinesFormat;
    bool m_lastLineWritten { false };
    // False after a wait for the lock timed out, until the lock is taken again: lines then try it
    // without waiting.
    bool m_waitForLock { true };
    // Whether the file held was looked at for the mark.
    bool m_markChecked { false };
};

}
