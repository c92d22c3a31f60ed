// The SIMD span fillers of variants 12 to 15 with depth test (x86-64 only).

#include "raster3d/SpanFillerInstances.h"

#if RUVO_GL_SIMD_FILLERS

namespace ruvo::gl {

RUVO_GL_FILLERS_DEPTH_4(, 12)

}

#endif
