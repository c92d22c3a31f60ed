#pragma once

struct _FcConfig;

namespace ruvo::platform {

// The process's fontconfig configuration, loaded on first use and shared by the glyph source and
// the family listing; handed back at exit. Main thread only.
_FcConfig* sharedFontConfig();

}
