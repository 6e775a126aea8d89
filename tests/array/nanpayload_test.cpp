// Moves that only carry bits (copies of runs and regions, the raw cast from
// float to float, the raw loads and stores of one vector) pass every NaN
// unchanged: sign, payload and the quiet bit. On 32-bit x86 a float that a
// function returns comes back on the x87 stack, which quiets a signalling
// NaN (0x7FA00001 comes back as 0x7FE00001): such moves must never carry a
// float that way. The NaNs stay bits here too, never floats.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "contscalararray.h"
#include "scalarcast.h"
#include "scalarregions.h"
#include "scalarruns.h"

namespace {

// Signalling NaNs of both signs with the smallest, a middle and the largest
// payload, and quiet NaNs with payloads.
const uint32_t nanbits[] = {0x7FA00001u, 0xFFA00001u, 0x7F800001u, 0x7FBFFFFFu,
                            0xFF812345u, 0x7FC00001u, 0xFFE5A5A5u};
const uint32_t untouched = 0x3F800000u;  // 1.0f

struct layout {
  uint32_t outdim, outstride, indim, instride;
};
const layout layouts[] = {
    {4, 4, 4, 4}, {3, 3, 3, 3}, {2, 2, 2, 2}, {1, 1, 1, 1},  // compact
    {3, 4, 3, 5}, {2, 3, 2, 2}, {1, 2, 1, 3}, {3, 3, 4, 4},  // vector by vector
    {4, 4, 1, 0}, {2, 3, 1, 0}, {1, 1, 1, 0},                // a constant input
    {3, 3, 1, 1},                                            // one component per vector
};
const uint32_t sizes[3] = {3, 2, 2};  // a run of 12 vectors, or a 3 x 2 x 2 volume
const uint32_t count = sizes[0] * sizes[1] * sizes[2];

size_t footprint(uint32_t dim, uint32_t stride) { return size_t(count - 1) * stride + dim; }

// Fills the input with the NaNs, runs move(out, in) over float records of
// the layout and expects every output scalar to hold the bits of its input
// scalar, and the scalars between the output's vectors and past its end
// untouched.
template <typename Move>
void expectbitscarried(const layout& l, const Move& move) {
  SCOPED_TRACE(testing::Message() << "out " << l.outdim << "/" << l.outstride << ", in " << l.indim
                                  << "/" << l.instride);
  std::vector<uint32_t> in(footprint(l.indim, l.instride));
  for (size_t k = 0; k < in.size(); ++k) in[k] = nanbits[k % std::size(nanbits)];
  std::vector<uint32_t> out(footprint(l.outdim, l.outstride) + 4, untouched);
  const scalararray3d sarrayOut = {{type_float, l.outdim, count, l.outstride, out.data()},
                                   sizes[0], sizes[1], sizes[2]};
  const scalararray3d sarrayIn = {{type_float, l.indim, count, l.instride, in.data()},
                                  sizes[0], sizes[1], sizes[2]};
  ASSERT_EQ(move(sarrayOut, sarrayIn), 0u);
  std::vector<uint32_t> expected(out.size(), untouched);
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t c = 0; c < l.outdim; ++c)
      expected[size_t(i) * l.outstride + c] = in[size_t(i) * l.instride + (l.indim == 1 ? 0 : c)];
  EXPECT_EQ(out, expected);
}

TEST(NanPayloads, RunCopiesCarryTheBits) {
  for (const layout& l : layouts)
    expectbitscarried(l, [](const scalararray3d& out, const scalararray3d& in) {
      return unop(&out.array, op_copy, &in.array);
    });
}

TEST(NanPayloads, RegionCopiesCarryTheBits) {
  for (const layout& l : layouts)
    expectbitscarried(l, [](const scalararray3d& out, const scalararray3d& in) {
      return copyregion({&out, 0, 0, 0}, {&in, 0, 0, 0}, {sizes[0], sizes[1], sizes[2]});
    });
}

// A raw cast takes the output's components from each input vector.
TEST(NanPayloads, FloatToFloatCastsCarryTheBits) {
  for (const layout& l : layouts) {
    if (l.indim < l.outdim) continue;
    expectbitscarried(l, [](const scalararray3d& out, const scalararray3d& in) {
      return cast(&out.array, &in.array);
    });
  }
}

TEST(NanPayloads, RawLoadsAndStoresOfOneVectorCarryTheBits) {
  for (uint32_t vectordim = 1; vectordim <= 4; ++vectordim) {
    uint32_t loaded[5] = {untouched, untouched, untouched, untouched, untouched};
    uint32_t stored[5] = {untouched, untouched, untouched, untouched, untouched};
    typeloadtable[type_float](reinterpret_cast<float*>(loaded), nanbits, vectordim);
    typestoretable[type_float](stored, reinterpret_cast<const float*>(nanbits + 1), vectordim);
    for (uint32_t c = 0; c < 5; ++c) {
      EXPECT_EQ(loaded[c], c < vectordim ? nanbits[c] : untouched) << vectordim << ", " << c;
      EXPECT_EQ(stored[c], c < vectordim ? nanbits[c + 1] : untouched) << vectordim << ", " << c;
    }
  }
}

}  // namespace
