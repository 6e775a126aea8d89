#include "cprframes.h"

#include <emmintrin.h>

#include "cprangle.h"
#include "cprlanes.h"
#include "cprpathpoint.h"
#include "cprvector.h"
#include "matrix4x4.h"

namespace {

constexpr int upcolumn = 0;
constexpr int sidecolumn = 1;
constexpr int tangentcolumn = 2;
constexpr int positioncolumn = 3;

float3 perpendicularof(float3 in) {
  const float3 n = guardednormalize(in);
  float3 out;
  if (std::fabs(n.x) < 0.9f) {
    out = {0.0f, -n.z, n.y};  // (1, 0, 0) x n
  } else if (std::fabs(n.y) < 0.9f) {
    out = {-n.y, n.x, 0.0f};  // (0, 0, 1) x n
  } else {
    out = {n.z, 0.0f, -n.x};  // (0, 1, 0) x n
  }
  return guardednormalize(out);
}

// The right-handed rotation about the unit axis d by the angle of sine s
// and cosine c, in the upper-left 3 x 3 block of an identity.
void rotation(matrix4x4& r, float3 d, float s, float c) {
  const float k = 1.0f - c;
  r.matrixidentity();
  float* m = r.m;
  m[0] = d.x * d.x * k + c;
  m[1] = d.x * d.y * k + d.z * s;
  m[2] = d.x * d.z * k - d.y * s;
  m[4] = d.x * d.y * k - d.z * s;
  m[5] = d.y * d.y * k + c;
  m[6] = d.y * d.z * k + d.x * s;
  m[8] = d.x * d.z * k + d.y * s;
  m[9] = d.y * d.z * k - d.x * s;
  m[10] = d.z * d.z * k + c;
}

float alongup(float3 p, float3 up) { return (p.x * up.x + p.y * up.y) + p.z * up.z; }

// Column c of frame k.
float* framecolumn(float* frames, uint64_t k, int c) { return frames + 16 * k + 4 * c; }

// The frames over the up direction (w 0 in its lane w).
template <bool aligned>
void writeframes(float* frames, float* halfwidth, const scalararray* path, __m128 up4,
                 bool flatten) {
  const uint32_t n = path->count;
  const float3 up = xyz(up4);

  // Positions, and the band the points span along up.
  float dmin = 0.0f, dmax = 0.0f;
  for (uint32_t k = 0; k < n; ++k) {
    const float3 p = loadfloat3(pathpointbystride(path, k));
    store4<aligned>(framecolumn(frames, k, positioncolumn), withw(p, 1.0f));
    const float d = alongup(p, up);
    if (k == 0 || d < dmin) dmin = d;
    if (k == 0 || d > dmax) dmax = d;
  }
  const float spread = dmax - dmin;
  const float half = spread * 0.5f;
  *halfwidth = half;

  // Onto the middle plane of the band: p + (c0 - d) * up.
  if (flatten) {
    const float middle = dmin + half;
    for (uint32_t k = 0; k < n; ++k) {
      float* column = framecolumn(frames, k, positioncolumn);
      const __m128 p = load4<aligned>(column);
      const float offset = middle - alongup(xyz(p), up);
      store4<aligned>(column, _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(offset), up4)));
    }
  }

  // Tangents by central differences, one-sided at the ends (n >= 2).
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t behind = k > 0 ? k - 1 : k;
    const uint32_t ahead = k + 1 < n ? k + 1 : k;
    const __m128 difference = _mm_sub_ps(load4<aligned>(framecolumn(frames, ahead, positioncolumn)),
                                         load4<aligned>(framecolumn(frames, behind, positioncolumn)));
    // A plain normalisation; where the points coincide the tangent is zero
    // rather than 0 / 0.
    const float length = length3(xyz(difference));
    float3 tangent = {0.0f, 0.0f, 0.0f};
    if (length != 0.0f) {
      const float inverse = 1.0f / length;
      tangent = xyz(_mm_mul_ps(difference, _mm_set1_ps(inverse)));
    }
    const float3 side = guardednormalize(cross(up, tangent));
    float* position = framecolumn(frames, k, positioncolumn);
    store4<aligned>(framecolumn(frames, k, upcolumn), up4);
    store4<aligned>(framecolumn(frames, k, sidecolumn), withw(side, 0.0f));
    store4<aligned>(framecolumn(frames, k, tangentcolumn), withw(tangent, 0.0f));
    store4<aligned>(position, withw(load4<aligned>(position), 1.0f));
  }
}

}  // namespace

void perpendicular(float* out, const float* in) {
  const float3 p = perpendicularof({in[0], in[1], in[2]});
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

int32_t cprframes(float* frames, float* halfwidth, const scalararray* pathpoints, float angle,
                  int32_t flatten, const float* sines) {
  if (pathpoints->type != type_float || pathpoints->vectordim < 3 || pathpoints->count < 2) return 0;
  if (!sines) return 0;

  // The overall direction, from the first point to the end point.
  const float3 first = loadfloat3(pathpoints->data);
  const float3 end = loadfloat3(pathpointbyvectordim(pathpoints, pathpoints->count - 1));
  const float3 direction = guardednormalize(end - first);
  const float3 perp = perpendicularof(direction);

  float sine, cosine;
  stepsinecosine(anglestep(angle), sines, &sine, &cosine);
  matrix4x4 turn;
  rotation(turn, direction, sine, cosine);
  // up = perp.x * column 0 + perp.y * column 1 + perp.z * column 2.
  __m128 up = _mm_mul_ps(_mm_set1_ps(perp.x), _mm_load_ps(turn.column(0)));
  up = _mm_add_ps(up, _mm_mul_ps(_mm_set1_ps(perp.y), _mm_load_ps(turn.column(1))));
  up = _mm_add_ps(up, _mm_mul_ps(_mm_set1_ps(perp.z), _mm_load_ps(turn.column(2))));
  up = withw(up, 0.0f);

  if (isaligned16(frames)) {
    writeframes<true>(frames, halfwidth, pathpoints, up, flatten != 0);
  } else {
    writeframes<false>(frames, halfwidth, pathpoints, up, flatten != 0);
  }
  return 1;
}
