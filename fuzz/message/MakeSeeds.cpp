// Writes the starting corpus of the message fuzz targets with the engine's own writers: a saved
// message history, a saved backgrounds chunk, and message window records (horizontal with styles,
// ruby, an inline image and a background, vertical while its display runs).
// Usage: fuzz_message_seeds <corpus root>
#include "core/ByteArrayOutputStream.h"
#include "fuzz/message/MessageWindowScene.h"
#include "fuzz/support/Seeds.h"
#include "message/CharAtr.h"
#include "message/MessageHistoryBuffer.h"
#include "message/TextAreaBackground.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The target's first byte: bit 0 picks the history, bits 1-2 its capacity (64 << n).
std::vector<uint8_t> withSelector(uint8_t selector, const ruvo::io::ByteArrayOutputStream& out)
{
    // The selector byte comes first and the writer's bytes follow unchanged; for the capacity-512
    // history the selector is 1 | 3 << 1 = 7.
    std::vector<uint8_t> input { selector };
    input.insert(input.end(), out.data(), out.data() + out.length());
    return input;
}

}

// Exits with 2 when the arguments give no corpus root; otherwise the exit code is whatever the
// seed store reports after all saves.
int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);

    // Two histories, of capacity 64 << 0 = 64 and 64 << 3 = 512; the same shift goes into the
    // selector, so the target rebuilds a buffer of the capacity the seed was written with.
    for (uint8_t size : { 0, 3 }) {
        tyr::MessageHistoryBuffer history(64u << size);
        // Six entries, each a full open, text, line break, page end and close sequence, with a
        // digit from 0 to 5 at the end of the text.
        for (int i = 0; i < 6; ++i) {
            history.beginEntry(tyr::HistoryMessageOpen);
            history.appendText(u"\u3053\u3093\u306B\u3061\u306F line " + std::u16string(1, char16_t(u'0' + i)));
            history.beginEntry(tyr::HistoryLineBreak);
            history.beginEntry(tyr::HistoryPageEnd);
            history.beginEntry(tyr::HistoryMessageClose);
        }
        ruvo::io::ByteArrayOutputStream out;
        history.save(out);
        seeds.save("message_records", "history" + std::to_string(size), withSelector(static_cast<uint8_t>(1 | size << 1), out));
    }

    using namespace tyr::textarealayer;
    TextAreaResources resources;
    // Name lookups map "img" to id 0 and back; any other name gives -1, and any other id an empty
    // name.
    resources.find = [](const std::string& name) { return name == "img" ? 0 : -1; };
    resources.name = [](int32_t id) { return id == 0 ? std::string("img") : std::string(); };
    TextAreaLayerBackground::BackgroundMap map;
    auto single = std::make_shared<TextAreaLayerBackground::BackgroundSingle>(true, 200);
    single->values = { 0.5, 0 };
    auto tile = std::make_shared<TextAreaLayerBackground::BackgroundTile>(false, 7);
    for (double& value : tile->values)
        value = 1;
    tile->values[TextAreaLayerBackground::BG_TILE_IMAGE_CM] = 0;
    map.map = { { -3, single }, { 9, tile } };
    ruvo::io::ByteArrayOutputStream out;
    map.write(out, resources);
    // Selector 0 leaves bit 0 clear, so the target reads these bytes as the backgrounds chunk.
    seeds.save("message_records", "backgrounds", withSelector(0, out));

    for (bool vertical : { false, true }) {
        tyr::fuzz::MessageWindowScene scene;
        TextAreaLayer& window = *scene.window;
        window.setTextArea(4, 4, 56, 40);
        window.setVertical(vertical);
        window.setSingleBackground(0, true, 100, 1);
        window.addText(u"\u3042\u3044 ab");
        CharAtr bold;
        bold.weight = 700;
        bold.decorationColor = 0xFF000000;
        bold.decorationEdgeX = 1;
        // The bold attribute is pushed only around the ruby and popped before the image and the
        // tab text, so the record holds more than one style.
        window.pushCharAtr(bold);
        window.addRuby({ u"\u6F22" }, { u"\u304B\u3093" }, 1);
        window.popCharAtr();
        window.addInlineImage(2, 0);
        window.addText(u"\ttab");
        window.applyValues();
        if (vertical)
            window.startDisplay();
        else
            window.showAll();
        ruvo::io::ByteArrayOutputStream record;
        window.save(record);
        // The window record goes out as is, with no selector byte in front.
        seeds.save("message_window", vertical ? "vertical" : "horizontal",
            std::vector<uint8_t>(record.data(), record.data() + record.length()));
    }
    return seeds.status();
}
