// The fast-math table as the module builds it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "floatbits.h"
#include "fastmath.h"

namespace {


// Every test gets its own block, filled with 0xCD before the build, so a word the build skips
// still holds 0xCDCDCDCD when a test reads it.
class FastMath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(block.data(), 0xCD, fastmathbytes);
    buildfastmath(block.data());
  }
  // The block is freed with the fixture; the current pointer is cleared so that it does not
  // outlive it.
  void TearDown() override { setfastmathpointer(nullptr); }
  uint32_t word(size_t k) const { return block[k]; }
  float entry(size_t k) const { return floatof(block[k]); }
  std::vector<uint32_t> block = std::vector<uint32_t>(fastmathbytes / 4);
};

TEST_F(FastMath, BuildingMakesTheBlockCurrent) {
  EXPECT_EQ(fastmathpointer(), block.data());
  EXPECT_EQ(sinetable(), reinterpret_cast<const float*>(block.data() + 0x10000));
}

TEST_F(FastMath, SquareRootMantissas) {
  EXPECT_EQ(word(32768 + 0), 0u);                              // sqrt1to2[0]: sqrt(1)
  EXPECT_EQ(word(0), bitsof(std::sqrt(2.0f)) & 0x7FFFFF);       // sqrt2to4[0]
  EXPECT_EQ(word(32768 + 16384), bitsof(std::sqrt(1.5f)) & 0x7FFFFF);
  // Neighbouring entries lie 256 mantissa steps apart: 0x40000000 + 32767 * 256 = 0x407FFF00, the
  // last sample below 4.
  EXPECT_EQ(word(32767), bitsof(std::sqrt(floatof(0x407FFF00))) & 0x7FFFFF);
  for (size_t k = 0; k < 65536; ++k) ASSERT_EQ(word(k) >> 23, 0u) << k;
}

TEST_F(FastMath, SineTableOverOneTurnFromTheSinglePrecisionTwoPi) {
  const double step = double(6.2831855f) / 8192;
  EXPECT_EQ(entry(0x10000 + 0), 0.0f);
  EXPECT_EQ(entry(0x10000 + 1), float(std::sin(step)));
  EXPECT_LT(entry(0x10000 + 1), float(step));
  EXPECT_EQ(entry(0x10000 + 2048), 1.0f);
  EXPECT_EQ(entry(0x10000 + 6144), -1.0f);
  // The single-precision 2 pi is slightly too large, so half a turn lands just past pi and its
  // sine is a tiny negative number, not zero.
  EXPECT_EQ(entry(0x10000 + 4096), -8.742278e-08f);
}

// Exponent 0 becomes 2^-15 and exponent 31 becomes 2^16, so 0x0001 gives (1 + 1/1024) * 2^-15. Of
// these rows only 0x0000 gives zero.
TEST_F(FastMath, HalfToFloatRebasesTheExponentWithoutSpecialCases) {
  struct row {
    uint32_t half;
    float expected;
  };
  const row rows[] = {
      {0x0000, 0.0f},       {0x3C00, 1.0f},    {0xBC00, -1.0f},   {0x7BFF, 65504.0f},
      {0x8000, -3.0517578e-05f},                // not -0.0
      {0x0001, (1 + 1.0f / 1024) * 3.0517578e-05f},  // not a subnormal
      {0x7C00, 65536.0f},                       // not infinity
      {0xFFFF, -(2 - 1.0f / 1024) * 65536.0f},
  };
  for (const row& r : rows) {
    EXPECT_EQ(entry(0x12000 + r.half), r.expected) << std::hex << r.half;
    // 0.0 and -0.0 compare equal above, so the sign needs its own check.
    EXPECT_EQ(std::signbit(entry(0x12000 + r.half)), std::signbit(r.expected)) << std::hex << r.half;
  }
}

}  // namespace
