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
// system at once. With append the file is kept and written at its end, otherwise it is emptied. A
// file that begins empty (a new one, an emptied one, the one after a move at the size limit) gets
// the byte-order mark FF FE first, so that tools and editors read it as UTF-16LE; a file kept
// with lines in it is appended to as it is when it begins with the mark. One without the mark
// would read as garbage past the lines added: it is moved aside as at the size limit, and a new
// file begins. A file that may be written but not read is opened for writing only and appended to
// as it is. A file that cannot be opened makes the output silent.
//
// A line cut short (a full disk, a file size limit, a program killed while it wrote) may leave the
// file ending inside a UTF-16 unit or a surrogate pair, which would put every line after it out of
// step. Before the next line the cut line is finished: its last unit is completed (a pad byte, or
// a low surrogate after a lone high one), and the line is ended with CR LF. Where the file cannot
// be read back, only an odd length is seen: a pad byte evens it, and the line is ended.
//
// The file never grows past the size limit while it can be moved: a line that would take it past
// the limit first moves the file to its path with ".1" added (replacing the one there), and a new
// file begins. Should the move fail, the file keeps its lines and takes the line past the limit;
// the next line tries the move again.
class LogOutputToFile : public LogOutput {
public:
    static constexpr int64_t DefaultSizeLimit = 4 * 1024 * 1024;
    static constexpr char ByteOrderMark[2] = { char(0xFF), char(0xFE) };

    LogOutputToFile(const std::u16string& path, bool append, int64_t sizeLimit = DefaultSizeLimit);
    void write(const char16_t* timeStamp, const char16_t* text) override;
    bool isOpen() const { return m_file.isOpen(); }
    const std::u16string& path() const { return m_path; }
    // Whether the line of the last write reached the file whole.
    bool lastLineWritten() const { return m_lastLineWritten; }

private:
    // Opens the path for reading and writing, else for writing only.
    void openFile(int disposition);
    void startNewFile();
    // Writes the mark, or what is missing of it, into a file shorter than the mark.
    void writeByteOrderMark();
    // Whether the file kept begins with the mark (or cannot be read back to tell).
    bool beginsWithMark();
    // Takes the size from the file (after a write that failed).
    void updateSize();
    // Finishes a line cut short at the end of the file (see above); false when that failed.
    bool finishCutLine();
    // The bytes that finish the file's last line, from its last bytes where they can be read.
    std::string cutLineEnding();

    io::PosixFile m_file;
    std::u16string m_path;
    int64_t m_sizeLimit;
    int64_t m_size { 0 };
    // Whether the file may end inside a line: Unknown for a file kept from before (it is read
    // back), Cut after a write of this output failed part-way.
    enum class Tail { Whole, Unknown, Cut };
    Tail m_tail { Tail::Whole };
    bool m_lastLineWritten { false };
};

}
