// The reformation ribbon: two vertex32lit vertices per frame, on the up
// side and on the opposite side of the frame's position.
#pragma once

#include <cstdint>

// Writes 2n vertices from n frames (16 floats each) with half width w;
// gives 2n.
uint32_t cprribbon(void* vertices, const float* frames, uint32_t n, float w);
