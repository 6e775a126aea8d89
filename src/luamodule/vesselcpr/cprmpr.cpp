/*
 * Places a square quad across a ribbon of vertex pairs at a given arc length. The ribbon is read
 * back from its vertices: the arc length picks a segment and a fraction within it, frames are
 * rebuilt at both ends of that segment, and their blend gives the plane. The mesh entry point then
 * reuses the same segment and fraction to sample the optional frames and path points, so the frame
 * search has to run first. Templates on alignment choose between aligned and unaligned loads.
 */
#include "cprmpr.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "cprframes.h"
#include "cprlanes.h"
#include "cprpathpoint.h"
#include "vertex32lit.h"

namespace {

template <bool aligned>
__m128 vertexposition(const void* ribbon, uint64_t i) {
  // The load takes 16 bytes from x on, so the fourth lane holds the colour bytes and has to be
  // dropped or overwritten before use.
  return load4<aligned>(vertexat(ribbon, i) + offsetof(vertex32lit, x));
}

// A of pair k.
template <bool aligned>
__m128 upperposition(const void* ribbon, uint64_t k) {
  return vertexposition<aligned>(ribbon, 2 * k);
}

// Reads u of the pair's A vertex, where the ribbon writer stores the running arc length.
float arclengthat(const void* ribbon, uint64_t k) { return loadfloat(vertexat(ribbon, 2 * k)); }

// The frame of pair k with the tangent difference `difference`: up from B
// to A, the ribbon normal, the tangent, and the centre of the pair.
template <bool aligned>
void rebuiltframe(matrix4x4& f, const void* ribbon, uint64_t k, __m128 difference) {
  const __m128 a = upperposition<aligned>(ribbon, k);
  const __m128 b = vertexposition<aligned>(ribbon, 2 * k + 1);
  // A and B lie at the position plus and minus the half width times up, so their difference gives
  // up and their midpoint the position. At zero half width the difference is zero and column 0
  // stays zero.
  _mm_store_ps(f.column(0), withw(guardednormalize(xyz(_mm_sub_ps(a, b))), 0.0f));
  _mm_store_ps(f.column(1), withw(loadnormal(vertexat(ribbon, 2 * k)), 0.0f));
  _mm_store_ps(f.column(2), withw(guardednormalize(xyz(difference)), 0.0f));
  _mm_store_ps(f.column(3), withw(xyz(_mm_mul_ps(_mm_add_ps(a, b), _mm_set1_ps(0.5f))), 1.0f));
}

// The tangent difference at pair k of n: central between the neighbours'
// A vertices, one-sided at the ends.
template <bool aligned>
__m128 tangentdifference(const void* ribbon, uint32_t n, uint32_t k) {
  // An end pair uses itself as the missing neighbour. With n = 4, k = 0 gives A1 - A0, k = 2 gives
  // A3 - A1 and k = 3 gives A3 - A2.
  const uint32_t behind = k > 0 ? k - 1 : k;
  const uint32_t ahead = k + 1 < n ? k + 1 : k;
  return _mm_sub_ps(upperposition<aligned>(ribbon, ahead), upperposition<aligned>(ribbon, behind));
}

// Needs n >= 2, since n - 2 and the segment's second pair must exist. Positions before the first
// pair or beyond the last are clamped to the end frames.
template <bool aligned>
void framealong(matrix4x4& f, const void* ribbon, uint32_t n, float s, uint32_t* segment,
                float* fraction) {
  if (s <= arclengthat(ribbon, 0)) {
    rebuiltframe<aligned>(f, ribbon, 0, tangentdifference<aligned>(ribbon, n, 0));
    *segment = 0;
    *fraction = 0.0f;
    return;
  }
  if (s >= arclengthat(ribbon, n - 1)) {
    // The last pair is reported as the end of segment n - 2, not the start of a new one, so that
    // segment + 1 is still a valid index for callers.
    rebuiltframe<aligned>(f, ribbon, n - 1, tangentdifference<aligned>(ribbon, n, n - 1));
    *segment = n - 2;
    *fraction = 1.0f;
    return;
  }
  // Halves the range while keeping arc length(lo) <= s < arc length(hi), which needs arc lengths
  // that do not decrease. For arc lengths 0, 2, 5, 9 and s = 6, lo moves to 1 and then 2, giving
  // segment 2 and t = (6 - 5) / (9 - 5) = 0.25.
  uint32_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (arclengthat(ribbon, mid) > s) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // Two pairs of equal arc length take the earlier one.
  const float span = arclengthat(ribbon, hi) - arclengthat(ribbon, lo);
  const float t = span == 0.0f ? 0.0f : (s - arclengthat(ribbon, lo)) / span;
  matrix4x4 f0, f1;
  rebuiltframe<aligned>(f0, ribbon, lo, tangentdifference<aligned>(ribbon, n, lo));
  rebuiltframe<aligned>(f1, ribbon, hi, tangentdifference<aligned>(ribbon, n, hi));
  for (int c = 0; c < 4; ++c) {
    __m128 column = lerp4(_mm_load_ps(f0.column(c)), _mm_load_ps(f1.column(c)), t);
    // Blending shortens unit vectors: halfway between two perpendicular ones the length is about
    // 0.71. The axes are rescaled, while column 3 is a position and must not be.
    if (c < 3) column = guardednormalize4(column);
    _mm_store_ps(f.column(c), column);
  }
  *segment = lo;
  *fraction = t;
}

// m = frame `segment` of frames + (frame `segment` + 1 - frame `segment`) * t.
template <bool aligned>
void framesbetween(matrix4x4& m, const float* frames, uint32_t segment, float t) {
  // Sixteen floats per frame; the index is widened first so that the product cannot wrap at 32
  // bits.
  const float* fa = frames + 16 * uint64_t(segment);
  for (int c = 0; c < 4; ++c)
    _mm_store_ps(m.column(c), lerp4(load4<aligned>(fa + 4 * c), load4<aligned>(fa + 16 + 4 * c), t));
}

}  // namespace

matrix4x4* cprmprframe(matrix4x4* out, const void* ribbon, uint32_t n, float s, uint32_t* segment,
                       float* fraction) {
  if (n < 2) return nullptr;
  matrix4x4 f;
  // Vertices are 32 bytes with x at offset 16, so an aligned base makes every position load
  // aligned.
  if (isaligned16(ribbon)) {
    framealong<true>(f, ribbon, n, s, segment, fraction);
  } else {
    framealong<false>(f, ribbon, n, s, segment, fraction);
  }
  return &out->matrixcopy(f);
}

void cprmprquad(void* vertices, const matrix4x4* m, float h) {
  const __m128 x = _mm_load_ps(m->column(0));
  const __m128 y = _mm_load_ps(m->column(1));
  const __m128 centre = _mm_load_ps(m->column(3));
  const packedcolour colour = packcolour(guardednormalize(xyz(_mm_add_ps(x, y))));
  // With x along (1, 0, 0) and y along (0, 1, 0) this normal is (0, 0, -1).
  const packednormal normal = packnormal(guardednormalize(cross(xyz(y), xyz(x))));

  const __m128 hx = _mm_mul_ps(_mm_set1_ps(h), x);
  const __m128 hy = _mm_mul_ps(_mm_set1_ps(h), y);
  const __m128 low = _mm_sub_ps(centre, hy);
  const __m128 high = _mm_add_ps(centre, hy);
  const __m128 corners[4] = {_mm_add_ps(low, hx), _mm_sub_ps(low, hx), _mm_add_ps(high, hx),
                             _mm_sub_ps(high, hx)};
  // u is the corner's signed offset along y and v its offset along x, in the order of corners: the
  // first corner, at -h on y and +h on x, gets (-h, h).
  const float texcoords[4][2] = {{-h, h}, {-h, -h}, {h, h}, {h, -h}};
  for (int i = 0; i < 4; ++i) {
    char* vertex = vertexat(vertices, i);
    // x, y, z only: a keeps its byte.
    const float3 p = xyz(corners[i]);
    std::memcpy(vertex + offsetof(vertex32lit, x), &p, sizeof p);
    storetexcoord(vertex, texcoords[i][0], texcoords[i][1]);
    storenormal(vertex, normal);
    storecolour(vertex, colour);
  }
}

int32_t cprmprmesh(void* vertices, const void* ribbon, uint32_t n, float s, const scalararray* frames,
                   const scalararray* pathpoints, uint32_t* segment, float* fraction) {
  matrix4x4 m;
  if (!cprmprframe(&m, ribbon, n, s, segment, fraction)) return 0;
  const uint64_t pairs = uint64_t(*segment) + 2;
  // Blending reads frames segment and segment + 1, so segment + 2 frames of four vectors must
  // exist: segment 2 needs 16 vectors. An array that does not fit is passed over and the rebuilt
  // frame stays.
  if (frames && isframesarray(frames) && frames->count >= 4 * pairs) {
    const float* data = static_cast<const float*>(frames->data);
    if (isaligned16(data)) {
      framesbetween<true>(m, data, *segment, *fraction);
    } else {
      framesbetween<false>(m, data, *segment, *fraction);
    }
  }
  if (pathpoints && pathpoints->type == type_float && pathpoints->vectordim >= 3 &&
      pathpoints->count >= pairs) {
    const float3 q0 = loadfloat3(pathpointbyvectordim(pathpoints, *segment));
    const float3 q1 = loadfloat3(pathpointbyvectordim(pathpoints, *segment + 1));
    const __m128 centre = lerp4(withw(q0, 1.0f), withw(q1, 1.0f), *fraction);
    // Comes after the frames step, which overwrites column 3 as well; the axes are kept.
    _mm_store_ps(m.column(3), withw(centre, 1.0f));
  }
  // The first A vertex holds the half width in v, negative if the ribbon was built with a negative
  // one.
  const float h = std::fabs(loadfloat(vertexat(ribbon, 0) + offsetof(vertex32lit, v)));
  cprmprquad(vertices, &m, h);
  return 1;
}
