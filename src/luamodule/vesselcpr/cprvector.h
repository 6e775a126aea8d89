// Three-component vectors of the reformation geometry, in single
// precision and in the order the geometry states: sums of squares as
// (x*x + y*y) + z*z, cross products component by component.
#pragma once

#include <cmath>

struct float3 {
  float x;
  float y;
  float z;
};

inline float3 operator-(float3 a, float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline float3 cross(float3 a, float3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length3(float3 v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

// Guarded normalisation: a vector shorter than 1e-4 is left as it is (so a
// zero vector stays zero), otherwise scaled by 1 / length. A NaN length
// gives NaN components.
inline float3 guardednormalize(float3 v) {
  const float length = length3(v);
  if (length < 1e-4f) return v;
  const float inverse = 1.0f / length;
  return {v.x * inverse, v.y * inverse, v.z * inverse};
}
