// Fast and safe normalisation: the bits of the fast estimate, the 1e-4
// bound of the safe one taken in single precision, w counted for d = 4,
// NaN and infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vectorarrays.h"

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// One vector of d floats followed by `after` (which must not be read)
// through the in-place and the ret-form member; both must agree.
std::vector<float> normalized(uint32_t op, uint32_t d, const std::vector<float>& v, const std::string& what,
                              float after = 1e30f) {
  vectorbuffer inplace(d, 1, d + 1), in(d, 1, d + 1), out(d, 1, d);
  inplace.setvector(0, v);
  in.setvector(0, v);
  inplace.set(d, after);
  in.set(d, after);
  const scalararray array = inplace.record(), ret = out.record(), arg0 = in.record();
  inplacemember(vectorinplaceslot(op, d))(&array, nullptr);
  retmember(vectorretslot(op, d))(&ret, &arg0, nullptr);
  expectvalues(inplace.vector(0), out.vector(0), what + ": in place against ret form");
  expectbits(in.vector(0), v, what + ": input of the ret form");
  out.expectonlyvectorswritten(what);
  return out.vector(0);
}

struct normalizecase {
  const char* what;
  uint32_t op;
  std::vector<float> input;
  std::vector<float> expected;
};

TEST(VectorNormalize, WorkedValues) {
  // 25 has the bits 0x41C80000: the estimate is 0x5F3759DF - 0x20E40000,
  // and one Newton step gives 0.19968976, 0.16 percent below 0.2.
  const float fifth = floatof(0x3E4C7B79);
  // For s = 4 the step gives 0.49915358, 0.17 percent below 0.5.
  const float half = floatof(0x3EFF910F);
  const float justbelow = std::nextafter(1e-4f, 0.0f);
  const std::vector<normalizecase> cases = {
      {"fast d=2 (3, 4)", vectorop_normalizefast, {3, 4}, {floatof(0x3F195C9B), floatof(0x3F4C7B79)}},
      {"fast d=3 (3, 4, 0)", vectorop_normalizefast, {3, 4, 0}, {3 * fifth, 4 * fifth, 0}},
      {"fast d=4 (1, 1, 1, 1)", vectorop_normalizefast, {1, 1, 1, 1}, {half, half, half, half}},
      {"fast d=2 zero stays zero", vectorop_normalizefast, {0, 0}, {0, 0}},
      {"fast d=3 negative zero keeps its sign", vectorop_normalizefast, {-0.0f, 0, 0}, {-0.0f, 0, 0}},
      {"safe d=2 (3, 4)", vectorop_normalizesafe, {3, 4}, {0.6f, 0.8f}},
      {"safe d=2 (5e-5, 0) unchanged", vectorop_normalizesafe, {5e-5f, 0}, {5e-5f, 0}},
      {"safe d=2 zero unchanged", vectorop_normalizesafe, {0, 0}, {0, 0}},
      {"safe d=4 (1, 1, 1, 1): w counts", vectorop_normalizesafe, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
      // The bound is the single-precision 1e-4, which lies below the double
      // 1e-4: a length of exactly 1e-4f is not below it and is scaled.
      {"safe d=3 length 1e-4f scaled", vectorop_normalizesafe, {0, 1e-4f, 0}, {0, 1e-4f * (1.0f / 1e-4f), 0}},
      {"safe d=3 length just below 1e-4f unchanged", vectorop_normalizesafe, {0, 0, justbelow}, {0, 0, justbelow}},
      {"safe d=3 tiny d=3 vector unchanged", vectorop_normalizesafe, {-3e-5f, 4e-5f, 0}, {-3e-5f, 4e-5f, 0}},
  };
  for (const normalizecase& c : cases) {
    const uint32_t d = uint32_t(c.input.size());
    expectbits(normalized(c.op, d, c.input, c.what), c.expected, c.what);
  }
  // d = 2 gives for (3, 4) the two values d = 3 gives for (3, 4, 0).
  EXPECT_EQ(0x3F195C9Bu, bitsof(3 * fifth));
  EXPECT_EQ(0x3F4C7B79u, bitsof(4 * fifth));
}

// The float after a d = 2 or 3 vector is not part of it, whatever it holds.
TEST(VectorNormalize, ReadsOnlyItsOwnComponents) {
  for (uint32_t op : {vectorop_normalizefast, vectorop_normalizesafe}) {
    expectbits(normalized(op, 2, {3, 4}, "after NaN", nan), normalized(op, 2, {3, 4}, "after 0", 0.0f),
               "d=2 followed by NaN");
    expectbits(normalized(op, 3, {1, 2, 2}, "after inf", inf), normalized(op, 3, {1, 2, 2}, "after 0", 0.0f),
               "d=3 followed by infinity");
  }
}

// A NaN component makes every component NaN. An infinite one gives an
// infinite sum of squares: the safe factor is 1 / inf = 0 (NaN in the
// infinite component, 0 in the others); the fast estimate's Newton step
// turns to -inf, scaling every component to an infinity of the opposite
// sign, and 0 to NaN.
TEST(VectorNormalize, NaNAndInfinityPassThrough) {
  const std::vector<normalizecase> cases = {
      {"fast d=2 NaN", vectorop_normalizefast, {nan, 1}, {nan, nan}},
      {"fast d=3 infinity", vectorop_normalizefast, {inf, -2, 0}, {-inf, inf, nan}},
      {"fast d=4 negative NaN", vectorop_normalizefast, {1, -nan, 2, 3}, {nan, nan, nan, nan}},
      {"safe d=2 NaN", vectorop_normalizesafe, {1, nan}, {nan, nan}},
      {"safe d=3 infinity", vectorop_normalizesafe, {2, -inf, 0}, {0, nan, 0}},
      {"safe d=4 NaN in w", vectorop_normalizesafe, {1, 2, 3, nan}, {nan, nan, nan, nan}},
  };
  for (const normalizecase& c : cases) {
    const uint32_t d = uint32_t(c.input.size());
    expectvalues(normalized(c.op, d, c.input, c.what), c.expected, c.what);
  }
}

}  // namespace
