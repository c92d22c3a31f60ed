#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

class ContextManager;
class ContextSummary;
class ContextSummarizer;

// The optional binary block in front of every game context file.
class ContextFileHeaderProvider {
public:
    virtual ~ContextFileHeaderProvider() = default;
    // Writes the block of a file with this summary; the manager gives the header text's length.
    virtual void write(ruvo::io::OutputStream& stream, const ContextSummary& summary, const ContextManager& manager) = 0;
    // Reads and checks the block: false for a file of another game; a short block throws
    // ruvo::io::IOFormatException.
    virtual bool read(ruvo::io::InputStream& stream, const ContextManager& manager) = 0;
};

using GameId = std::array<uint8_t, 16>;

// The game id from GUID text: the first 32 hexadecimal digits of the text (everything else is
// skipped), high nibble first; digits 1-8 form a 32-bit number, 9-12 and 13-16 two 16-bit numbers
// (each stored little-endian), digits 17-32 bytes 8 to 15. Fewer digits give the all-zero id. The
// text is in the ANSI code page.
GameId parseGameGuid(const std::string& text);

// The 8232-byte "RGMH" block: where the thumbnail lies, the game id, the title and the chapter and
// comment texts, so that other programs can show a save file without reading it.
class ContextFileHeaderRich final : public ContextFileHeaderProvider {
public:
    static constexpr uint32_t Magic = 0x484D4752; // "RGMH"
    static constexpr uint32_t Version = 1;
    static constexpr uint32_t BlockSize = 8232;
    static constexpr uint32_t TextFieldBytes = 2048;

    // The summarizers name the items the block copies; any may be null.
    ContextFileHeaderRich(const GameId& id, std::u16string title, std::shared_ptr<ContextSummarizer> chapter,
        std::shared_ptr<ContextSummarizer> comment, std::shared_ptr<ContextSummarizer> thumbnail);

    void write(ruvo::io::OutputStream& stream, const ContextSummary& summary, const ContextManager& manager) override;
    bool read(ruvo::io::InputStream& stream, const ContextManager& manager) override;

    // The 32-bit fold by which ids are compared.
    static uint32_t foldId(const uint8_t* id);

private:
    GameId m_id;
    std::u16string m_title;
    std::u16string m_reserved;
    std::u16string m_chapter;
    std::u16string m_comment;
    std::shared_ptr<ContextSummarizer> m_chapterSummarizer;
    std::shared_ptr<ContextSummarizer> m_commentSummarizer;
    std::shared_ptr<ContextSummarizer> m_thumbnailSummarizer;
};

}
