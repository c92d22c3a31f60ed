// The SIMD span fillers of variants 4 to 7 without depth test (x86-64 only).

#include "raster3d/SpanFillerInstances.h"

#if RUVO_GL_SIMD_FILLERS

namespace ruvo::gl {

RUVO_GL_FILLERS_4(, 4)

}

#endif
