// The reformation's rotation angle, quantised to the 8192 steps per turn
// of the shared sine table.
#pragma once

#include <cstdint>

// The step of an angle in radians: angle * 4096 / pi rounded to the
// nearest integer, halves to even. A step that does not fit 32 bits (NaN
// and infinities included) is 0.
int32_t anglestep(float angle);

// The sine and cosine of a step from the 8192-entry table. A negative
// step mirrors the lookups: the sine at the step's non-negative residue,
// the cosine at 2048 steps past its magnitude.
void stepsinecosine(int32_t step, const float* table, float* sine, float* cosine);
