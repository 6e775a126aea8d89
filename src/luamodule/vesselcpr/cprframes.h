// Reformation frames: one matrix4x4 per path point with the columns up
// (one direction for the whole path), side, tangent and position.
#pragma once

#include <cstdint>

#include "contscalararray.h"

// Whether an array can hold frames: float vector4, stride 4.
inline bool isframesarray(const scalararray* frames) {
  return frames->type == type_float && frames->vectordim == 4 && frames->stride == 4;
}

// Writes a unit vector perpendicular to in (three floats) into out.
void perpendicular(float* out, const float* in);

// Writes the frames of pathpoints (a float array of at least three
// components and two points) into frames, 16 floats per point, and half
// the spread of the points along up into halfwidth; with flatten nonzero
// the points are first moved onto the middle plane of that spread; the
// angle turns up through the fast-math sine table sines. 1 when written;
// 0 when the path is refused or sines is null (nothing written then).
int32_t cprframes(float* frames, float* halfwidth, const scalararray* pathpoints, float angle,
                  int32_t flatten, const float* sines);
