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
// with lines in it is appended to as it is when it begins with the mark and holds whole UTF-16
// units. One without the mark, or of odd length (a line cut short), would read as garbage past
// the lines added: it is moved aside as at the size limit, and a new file begins. A file that
// cannot be opened makes the output silent.
//
// The file never grows past the size limit: a line that would take it past the limit first moves
// the file to its path with ".1" added (replacing the one there), and a new file begins. Should
// the move fail, the file is emptied instead.
class LogOutputToFile : public LogOutput {
public:
    static constexpr int64_t DefaultSizeLimit = 4 * 1024 * 1024;
    static constexpr char ByteOrderMark[2] = { char(0xFF), char(0xFE) };

    LogOutputToFile(const std::u16string& path, bool append, int64_t sizeLimit = DefaultSizeLimit);
    void write(const char16_t* timeStamp, const char16_t* text) override;
    bool isOpen() const { return m_file.isOpen(); }
    const std::u16string& path() const { return m_path; }

private:
    void startNewFile();
    void writeByteOrderMarkIfEmpty();
    // Whether the file kept begins with the mark and holds whole UTF-16 units.
    bool holdsMarkedText();

    io::PosixFile m_file;
    std::u16string m_path;
    int64_t m_sizeLimit;
    int64_t m_size { 0 };
};

}
