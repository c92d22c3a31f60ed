#pragma once

namespace ruvo::textlayout {

// Where wrapped lines start after an auto-indent marker (U+001F) and where the marker itself moves to.
// mode 1: at offset; mode 2: at the marker's x plus offset; any other mode: at the marker's x.
// extra is added to the wrapped lines' start only.
struct AutoIndent {
    int mode { 0 };
    int offset { 0 };
    int extra { 0 };
};

}
