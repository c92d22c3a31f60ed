// Key-stroke names as the stored key bindings and the key-map page write them: the input is read
// as narrow text and, decoded from UTF-8, as wide text. A stroke with a known key must give itself
// back from its own text form.
#include "platform/Utf.h"
#include "ui/KeyNames.h"
#include "ui/KeyStroke.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkRoundTrip(const ruvo::qiv::KeyStroke& stroke)
{
    if (stroke.code < 0)
        return;
    if (ruvo::qiv::KeyStroke::fromText(stroke.toText()) != stroke
        || ruvo::qiv::KeyStroke::fromWideText(stroke.toWideText()) != stroke)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(ruvo::qiv::KeyStroke::fromText(text));
    checkRoundTrip(ruvo::qiv::KeyStroke::fromWideText(ruvo::platform::utf8ToUtf16(text)));
    int code = ruvo::core::findKeyCodeByName(text);
    if (code >= 0 && !ruvo::core::getKeyName(code))
        std::abort();
    return 0;
}
