// Relabelling of a label volume around keypoints: inside each key's
// sphere, widened by a margin, the voxels carrying one of the key's labels
// get a new label of their own, described by a 3-byte mapping record.
#pragma once

#include <cstdint>

#include "contscalararray.h"

// Processes the keys in order, rewriting each in place to its centre in
// world units and 1 / (radius + margin); stops at the first key or label
// list that does not lie whole inside its array.
void relabelvolume(int32_t base, int32_t keyoffset, float margin, const float* spacing,
                   const scalararray3d* volume, const scalararray* keys,
                   const scalararray* lists, const scalararray* out) noexcept;
