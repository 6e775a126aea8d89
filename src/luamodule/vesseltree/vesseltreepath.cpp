// The nearest point of a tree and the path from the root of its chain.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <new>

#include "squareddistance.h"
#include "vesseltree.h"

namespace {

// squaredlength for four points at once, two lanes of doubles at a time;
// every lane rounds exactly as squaredlength does.
__m128 squaredlength4(__m128 dx, __m128 dy, __m128 dz) {
  auto half = [](__m128d x, __m128d y, __m128d z) {
    return _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z)));
  };
  const __m128 low = half(_mm_cvtps_pd(dx), _mm_cvtps_pd(dy), _mm_cvtps_pd(dz));
  const __m128 high = half(_mm_cvtps_pd(_mm_movehl_ps(dx, dx)), _mm_cvtps_pd(_mm_movehl_ps(dy, dy)),
                           _mm_cvtps_pd(_mm_movehl_ps(dz, dz)));
  return _mm_movelh_ps(low, high);
}

}  // namespace

// Four lanes take the points of index 0, 1, 2, 3 modulo 4, each keeping
// its strictly smallest distance and the first index with it; the lane
// results then merge to the smallest distance at its first index, which is
// what one pass in order finds. The last points go in order after them.
//
// A group of four is measured exactly only when one of its points may be
// nearer than its lane's best: the same differences squared and summed in
// single precision are within 4 ulps (and 2^-148 near zero) of the exact
// distance, so a sum above best * (1 + 2^-19) + 2^-144 means an exact
// distance of at least best, which would change nothing. The estimate
// sums the x and y terms alone, never more than all three. The bound
// holds at overflow too (an infinite sum means an exact distance next to
// the largest float); a NaN sum is never above and goes to the exact
// measure, and a NaN z, left out, makes no distance that could be taken.
int32_t nearestpoint(const vesseltree& tree, const float q[3]) {
  const vesselpoint* points = tree.points.data();
  const size_t count = tree.points.size();
  float best = 3.4028235e38f;
  int32_t result = -1;
  size_t i = 0;
  if (count >= 4) {
    const __m128 qx = _mm_set1_ps(q[0]), qy = _mm_set1_ps(q[1]), qz = _mm_set1_ps(q[2]);
    const __m128 margin = _mm_set1_ps(1.0f + 0x1p-19f), nearzero = _mm_set1_ps(0x1p-144f);
    __m128 lanebest = _mm_set1_ps(best);
    __m128 threshold = _mm_set1_ps(INFINITY);
    __m128i laneresult = _mm_set1_epi32(-1);
    __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    // Points j to j + 3: their x and y differences from q, one axis a
    // vector, and the estimate from those two alone, which is no more than
    // the three-term one (rounded sums grow with what is added); z only
    // for a group that is measured.
    struct group {
      __m128 zw01, zw23;  // (z, node) of points 0, 1 and of points 2, 3, interleaved
      __m128 dx, dy, estimate;
    };
    const auto load = [&](size_t j) {
      const __m128 p0 = _mm_loadu_ps(&points[j].x), p1 = _mm_loadu_ps(&points[j + 1].x);
      const __m128 p2 = _mm_loadu_ps(&points[j + 2].x), p3 = _mm_loadu_ps(&points[j + 3].x);
      const __m128 xy01 = _mm_unpacklo_ps(p0, p1), xy23 = _mm_unpacklo_ps(p2, p3);
      group g = {_mm_unpackhi_ps(p0, p1), _mm_unpackhi_ps(p2, p3),
                 _mm_sub_ps(qx, _mm_movelh_ps(xy01, xy23)), _mm_sub_ps(qy, _mm_movehl_ps(xy23, xy01)),
                 _mm_setzero_ps()};
      g.estimate = _mm_add_ps(_mm_mul_ps(g.dx, g.dx), _mm_mul_ps(g.dy, g.dy));
      return g;
    };
    const auto beyond = [&](const group& g) { return _mm_movemask_ps(_mm_cmpgt_ps(g.estimate, threshold)) == 0xF; };
    const auto measure = [&](const group& g, __m128i indices) {
      const __m128 s = squaredlength4(g.dx, g.dy, _mm_sub_ps(qz, _mm_movelh_ps(g.zw01, g.zw23)));
      const __m128 closer = _mm_cmplt_ps(s, lanebest);
      const __m128i closermask = _mm_castps_si128(closer);
      lanebest = _mm_or_ps(_mm_and_ps(closer, s), _mm_andnot_ps(closer, lanebest));
      laneresult = _mm_or_si128(_mm_and_si128(closermask, indices), _mm_andnot_si128(closermask, laneresult));
      threshold = _mm_add_ps(_mm_mul_ps(lanebest, margin), nearzero);
    };
    // Eight points a step, one branch for the common case of both groups
    // beyond; a group found beyond before the other's measure lowered the
    // threshold is beyond it after too.
    for (; i + 8 <= count; i += 8, index = _mm_add_epi32(index, _mm_set1_epi32(8))) {
      const group low = load(i), high = load(i + 4);
      const bool lowbeyond = beyond(low), highbeyond = beyond(high);
      if (lowbeyond && highbeyond) continue;
      if (!lowbeyond) measure(low, index);
      if (!highbeyond) measure(high, _mm_add_epi32(index, _mm_set1_epi32(4)));
    }
    for (; i + 4 <= count; i += 4, index = _mm_add_epi32(index, _mm_set1_epi32(4))) {
      const group g = load(i);
      if (!beyond(g)) measure(g, index);
    }
    float bests[4];
    int32_t results[4];
    _mm_storeu_ps(bests, lanebest);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(results), laneresult);
    for (int lane = 0; lane < 4; ++lane) {
      if (results[lane] < 0) continue;
      if (bests[lane] < best || (bests[lane] == best && results[lane] < result)) {
        best = bests[lane];
        result = results[lane];
      }
    }
  }
  for (; i < count; ++i) {
    const float s = squaredlength(q[0] - points[i].x, q[1] - points[i].y, q[2] - points[i].z);
    if (s < best) {
      best = s;
      result = int32_t(i);
    }
  }
  return result;
}

void appendnodepoints(const vesseltree& tree, int32_t n, std::vector<pathposition>& path,
                      bool reverse) {
  const vesselnode& node = tree.nodes[size_t(n)];
  const size_t first = size_t(node.firstpoint);
  const size_t count = size_t(node.pointcount);
  for (size_t k = 0; k < count; ++k) {
    const vesselpoint& p = tree.points[reverse ? first + count - 1 - k : first + k];
    path.push_back({p.x, p.y, p.z});
  }
}

namespace {

// From the last point of node n up the chain of parents to the first point
// of its root, stopping before a node already met.
void collectchain(const vesseltree& tree, int32_t n, std::vector<pathposition>& path) {
  std::vector<uint8_t> met(tree.nodes.size(), 0);
  for (int32_t m = n; validnode(tree, m) && !met[size_t(m)]; m = tree.nodes[size_t(m)].parent) {
    met[size_t(m)] = 1;
    appendnodepoints(tree, m, path, true);
  }
}

// Writes the collected path into out in reverse (root first), times spacing.
void writepath(const std::vector<pathposition>& path, const float spacing[3],
               const scalararray* out) {
  auto* data = static_cast<unsigned char*>(out->data);
  const size_t length = path.size();
  for (size_t k = 0; k < length; ++k) {
    const pathposition& p = path[length - 1 - k];
    const float v[3] = {p.x * spacing[0], p.y * spacing[1], p.z * spacing[2]};
    std::memcpy(data + uint64_t(k) * out->stride * sizeof(float), v, sizeof v);
  }
}

}  // namespace

int32_t pathtopoint(const vesseltree& tree, const float q[3], const float spacing[3],
                    const scalararray* out, int32_t* offset) noexcept {
  const int32_t j = nearestpoint(tree, q);
  if (j < 0) return -1;
  const int32_t n = tree.points[size_t(j)].node;
  if (!validnode(tree, n)) return -1;
  const vesselnode& node = tree.nodes[size_t(n)];
  const int64_t tail = int64_t(node.firstpoint) + node.pointcount - j;
  // Four-byte floats go only into float storage.
  if (out->type != type_float || out->vectordim < 3) return -1;
  try {
    std::vector<pathposition> path;
    collectchain(tree, n, path);
    if (path.size() > out->count) return -1;
    writepath(path, spacing, out);
    *offset = int32_t(int64_t(path.size()) - tail);
    return int32_t(path.size());
  } catch (const std::bad_alloc&) {
    return -1;
  }
}
