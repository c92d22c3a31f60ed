// The SIMD span fillers of variants 0 to 3 with depth test (x86-64 only).

#include "raster3d/SpanFillerInstances.h"

#if RUVO_GL_SIMD_FILLERS

namespace ruvo::gl {

RUVO_GL_FILLERS_DEPTH_4(, 0)

}

#endif
