// Writes the starting corpus of the core fuzz targets: the engine's own message catalog (compiled
// by msgfmt) and catalogs of the test writer, texts in each code page, and scrambled save data.
// Usage: fuzz_core_seeds <corpus root>
#include "core/ByteArrayOutputStream.h"
#include "core/EasyEncryptStream.h"
#include "core/OutputStream.h"
#include "core/TextEncoding.h"
#include "fuzz/support/Seeds.h"
#include "platform/ProgramResources.h"
#include "tests/support/core/MoWriter.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);

    auto catalog = ruvo::platform::findProgramResource("GMO", "ID_GMO_TYR5_WITH_ALBUM");
    if (catalog.empty())
        return 1;
    seeds.save("core_mo_file", "engine.mo", catalog.data(), catalog.size());
    tyr::testsupport::MoWriter small;
    small.messages = { tyr::testsupport::moHeader("UTF-8"), { "Save", "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96" },
        { "Load", "Load" } };
    seeds.save("core_mo_file", "utf8.mo", small.write());
    small.withoutHashTable = true;
    small.messages[0] = tyr::testsupport::moHeader("SHIFT_JIS");
    small.messages[1].translation = "\x83\x5A\x81\x5B\x83\x75";
    seeds.save("core_mo_file", "sjis-nohash.mo", small.write());

    // Text: the code page selector byte (an index into the target's list), then the bytes.
    const std::u16string text = u"\u3053\u3093\u306B\u3061\u306F Tyr5 \u00E9t\u00E9 \U0001F600 \uFF21";
    const int codePages[] = { 932, 936, 949, 950, 874, 1252, 1200, 12000, 65001 };
    for (size_t i = 0; i < std::size(codePages); ++i) {
        std::string bytes(1, static_cast<char>(i));
        bytes += ruvo::util::encodeString(text, codePages[i]);
        seeds.save("core_text_decoding", "cp" + std::to_string(codePages[i]), bytes);
    }

    // Scrambled data: key, read-size byte, then values as the save files write them.
    ruvo::io::ByteArrayOutputStream values;
    {
        ruvo::io::EasyEncryptStream out(values, 0x5A);
        ruvo::io::writeInt32(out, 1234);
        ruvo::io::writeString(out, "chapter 1");
        ruvo::io::writeWString(out, u"\u7B2C\u4E00\u7AE0");
        ruvo::io::writeDouble(out, 0.5);
        out.flush();
    }
    std::vector<uint8_t> scrambled { 0x5A, 3 };
    scrambled.insert(scrambled.end(), values.data(), values.data() + values.length());
    seeds.save("core_scrambled_stream", "values", scrambled);
    return seeds.status();
}
