#pragma once

#include "raster3d/SpanFunction.h"
#include "raster3d/SpanSelection.h"

// The plain span functions by variant index, tables of 16 defined by the four span loop sources: the entry
// functions, and the three loops of each entry (perspective, affine, single-row) for tests that drive a
// loop form directly.
namespace ruvo::gl::spanloops {

extern const SpanFunction g_entries[16];           // k 0-15, no depth test
extern const SpanFunction g_entriesDepth[16];      // k 0-15, depth test
extern const SpanFunction g_blendEntries[16];      // k 16-31, no depth test
extern const SpanFunction g_blendEntriesDepth[16]; // k 16-31, depth test

extern const SpanFunction g_forms[16][3];
extern const SpanFunction g_formsDepth[16][3];
extern const SpanFunction g_blendForms[16][3];
extern const SpanFunction g_blendFormsDepth[16][3];

// The loop of variant k (0 to 31) in the given form.
inline SpanFunction spanLoop(int32_t k, bool depth, SpanLoopForm form)
{
    const SpanFunction(*table)[3] = k < 16 ? (depth ? g_formsDepth : g_forms) : (depth ? g_blendFormsDepth : g_blendForms);
    return table[k & 15][static_cast<int>(form)];
}

}
