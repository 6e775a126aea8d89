/*
 * Turns each frame into a pair of vertices offset by plus and minus the half width along the
 * frame's up axis, both sharing one normal and one colour. The running arc length goes into u and
 * the signed half width into v, which is what the plane search in cprmpr.cpp reads back.
 */
#include "cprribbon.h"

#include <emmintrin.h>

#include <cstddef>

#include "cprlanes.h"
#include "vertex32lit.h"

namespace {

template <bool aligned>
void writeribbon(void* vertices, const float* frames, uint32_t n, float w) {
  const __m128 plus = _mm_set1_ps(w);
  const __m128 minus = _mm_set1_ps(-w);
  float arclength = 0.0f;
  float3 previous = {0.0f, 0.0f, 0.0f};
  for (uint32_t k = 0; k < n; ++k) {
    const float* frame = frames + 16 * uint64_t(k);
    const __m128 up = load4<aligned>(frame);
    const __m128 tangent = load4<aligned>(frame + 8);
    const __m128 position = load4<aligned>(frame + 12);
    char* a = vertexat(vertices, 2 * uint64_t(k));
    char* b = a + sizeof(vertex32lit);

    // x, y, z and the fourth component, whose top byte stays in a.
    store4<aligned>(a + offsetof(vertex32lit, x), _mm_add_ps(position, _mm_mul_ps(plus, up)));
    store4<aligned>(b + offsetof(vertex32lit, x), _mm_add_ps(position, _mm_mul_ps(minus, up)));

    const float3 u3 = xyz(up);
    const float3 t3 = xyz(tangent);
    const packednormal normal = packnormal(guardednormalize(cross(t3, u3)));
    storenormal(a, normal);
    storenormal(b, normal);

    const float3 p3 = xyz(position);
    // The first pair stays at 0, as previous holds no position yet. Positions at 0, 3 and 7 on a
    // line give u = 0, 3, 7.
    if (k > 0) arclength = arclength + length3(previous - p3);
    previous = p3;
    storetexcoord(a, arclength, w);
    storetexcoord(b, arclength, -w);

    const packedcolour colour = packcolour(guardednormalize({t3.x * u3.x, t3.y * u3.y, t3.z * u3.z}));
    // Has to follow the position stores, whose fourth lane also overwrites r, g and b.
    storecolour(a, colour);
    storecolour(b, colour);
  }
}

}  // namespace

uint32_t cprribbon(void* vertices, const float* frames, uint32_t n, float w) {
  if (isaligned16(vertices) && isaligned16(frames)) {
    writeribbon<true>(vertices, frames, n, w);
  } else {
    writeribbon<false>(vertices, frames, n, w);
  }
  return 2 * n;
}
