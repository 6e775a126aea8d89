// The reformation plane: a square quad across the ribbon at an arc length.
#pragma once

#include <cstdint>

#include "contscalararray.h"
#include "matrix4x4.h"

// Writes into out the frame at arc length s along a ribbon of n vertex
// pairs, rebuilt from the pairs that bound s and interpolated between
// them, with the pair that begins the segment holding s and the place of s
// in it (0 to 1). Gives out; null, reading and writing nothing, when n < 2.
matrix4x4* cprmprframe(matrix4x4* out, const void* ribbon, uint32_t n, float s, uint32_t* segment,
                       float* fraction);

// Writes four vertices of a square of half size h spanned by columns 0
// and 1 of m about its column 3.
void cprmprquad(void* vertices, const matrix4x4* m, float halfsize);

// The plane at arc length s: the ribbon's frame, replaced by the frames
// interpolated at the segment when frames (may be null) fits, with its
// centre replaced by the interpolated path point when pathpoints (may be
// null) fits; the quad's half size is the ribbon's half width. 1 when
// written; 0 when n < 2 (nothing read or written).
int32_t cprmprmesh(void* vertices, const void* ribbon, uint32_t n, float s, const scalararray* frames,
                   const scalararray* pathpoints, uint32_t* segment, float* fraction);
