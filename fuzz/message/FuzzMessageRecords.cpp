// The saved records of the message display: the history ring and the backgrounds chunk "TALB".
// Bad bytes must give false or ruvo::io::IOFormatException, never a crash; a history that loads
// must stay walkable and writable.

#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "message/MessageHistoryBuffer.h"
#include "message/TextAreaBackground.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* body = data + 1;
    const uint8_t* end = data + size;
    if (data[0] & 1) {
        // A small ring keeps the record short; the first byte's upper bits pick the capacity.
        tyr::MessageHistoryBuffer history(64u << ((data[0] >> 1) & 3));
        ruvo::io::MemoryInputStream in(body, end);
        try {
            if (history.load(in)) {
                for (uint32_t p = history.head(), n = 0; !history.isEmpty() && n <= history.capacity(); ++n) {
                    history.readText(p);
                    if (p == history.last())
                        break;
                    p = history.readHeader(p).end;
                }
                history.appendText(u"fuzz");
                history.beginEntry(tyr::HistoryVoiceGroupOpen);
                history.makeRoom(history.capacity() / 2);
            }
        } catch (const ruvo::io::IOFormatException&) {
        }
    } else {
        tyr::textarealayer::TextAreaResources resources;
        resources.find = [](const std::string& name) { return name == "img" ? 0 : -1; };
        tyr::textarealayer::TextAreaLayerBackground::BackgroundMap map;
        ruvo::io::MemoryInputStream in(body, end);
        try {
            map.read(in, resources);
            map.applyAll(resources);
            map.bounds({ 0, 0, 100, 100 });
        } catch (const ruvo::io::IOFormatException&) {
        }
    }
    return 0;
}
