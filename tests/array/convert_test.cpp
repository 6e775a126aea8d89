// Conversion between scalar types: the value ranges mapped onto each
// other, in the working precision of each type pair.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "floatbits.h"
#include "misaligned.h"
#include "reports.h"
#include "scalarconvert.h"

namespace {

// Runs convert() over scalar arrays and checks it in three ways: against tabled values, against
// itself with the same input laid out at another stride, and against unaligned storage. Types are
// the numbers 0 to 6, and an index from 0 to 48 stands for a pair of them, which lets rows chosen
// at run time reach code compiled for their pair. The last tests cover which output scalars must
// keep their values, and which array shapes are refused with result 1 and what they report.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Both numbers are doubles because a double holds each float and each 32-bit integer exactly, so
// one table can serve all type pairs. checkrow casts them to the types of the pair.
struct row {
  uint32_t out, in;
  double value, expected;
};

// Converts the value five times over in one compact run, so that it goes
// through the main pass (four) and the tail (one); both must agree.
template <uint32_t outtype, uint32_t intype>
void checkrow(const row& r) {
  using Out = scalarof<outtype>;
  using In = scalarof<intype>;
  In in[5];
  // The value must lie within In's range, since casting a double that an integer type cannot hold
  // is undefined.
  for (In& v : in) v = static_cast<In>(r.value);
  Out out[5] = {};
  const scalararray sarrayIn = {intype, 1, 5, 1, in};
  const scalararray sarrayOut = {outtype, 1, 5, 1, out};
  ASSERT_EQ(convert(&sarrayOut, &sarrayIn), 0u);
  // Comparing bytes lets equal NaN patterns match, which == would not, and tells 0.0 from -0.0.
  for (int k = 1; k < 5; ++k) EXPECT_EQ(std::memcmp(&out[k], &out[0], sizeof(Out)), 0) << "lanes and tail differ";
  if constexpr (outtype == type_float) {
    const float expected = static_cast<float>(r.expected);
    // A NaN equals nothing, not even itself, so it needs its own branch; whichever NaN pattern
    // comes out is accepted.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(out[0])) << r.value;
    } else {
      EXPECT_EQ(out[0], expected) << "from " << r.value;
      // 0.0 == -0.0 holds, so a wrong sign on a zero would slip through the comparison above.
      EXPECT_EQ(std::signbit(out[0]), std::signbit(expected)) << "from " << r.value;
    }
  } else {
    // int64_t holds the full range of both int32 and uint32, so 4294967295 and INT32_MIN are
    // compared without wrapping.
    EXPECT_EQ(static_cast<int64_t>(out[0]), static_cast<int64_t>(r.expected)) << "from " << r.value;
  }
}

using checkfn = void (*)(const row&);
// Builds one checkrow instance per type pair, with the out type k / 7 and the in type k % 7. Entry
// 22, for example, converts type 1 into type 3. check() has to look entries up by the matching
// formula, out * 7 + in.
template <size_t... k>
constexpr std::array<checkfn, sizeof...(k)> checkers(std::index_sequence<k...>) {
  return {checkrow<k / 7, k % 7>...};
}
constexpr auto checktable = checkers(std::make_index_sequence<49>());

void check(const std::vector<row>& rows) {
  for (const row& r : rows) {
    SCOPED_TRACE("out type " + std::to_string(r.out) + " in type " + std::to_string(r.in));
    // Both type numbers must be below 7, as the index is not checked. A failed ASSERT leaves only
    // checkrow, so the remaining rows still run.
    checktable[r.out * 7 + r.in](r);
  }
}

TEST(Convert, EdgeValuesOfEachTypePair) {
  // Expected integers are truncated, not rounded: 0.5 * 255 = 127.5 gives 127, and uint8 128 into
  // int8 is 128 * 254 / 255 - 127, about 0.498, which gives 0. The narrow signed types use a
  // symmetric range, so int8 -128 is held at -127. int32 uses its whole range, whose middle is
  // -0.5; that is why int32 0 becomes about 2^-32 as a float instead of 0.
  check({
      // float against an unsigned type maps [0, 1]
      {type_uint8, type_float, 0.5, 127},   {type_uint8, type_float, 1.0, 255},
      {type_uint8, type_float, 0.25, 63},   {type_uint8, type_float, 0.75, 191},
      {type_uint8, type_float, -0.5, 0},    {type_uint8, type_float, 2.0, 255},
      {type_uint8, type_float, inf, 255},   {type_uint8, type_float, -inf, 0},
      // ... and [-1, 1] against a signed one; truncation rounds up negatives
      {type_int8, type_float, 1.0, 127},    {type_int8, type_float, -1.0, -127},
      {type_int8, type_float, 0.5, 63},     {type_int8, type_float, -0.5, -63},
      {type_int8, type_float, 0.0, 0},
      {type_uint8, type_int8, -127, 0},     {type_uint8, type_int8, -128, 0},
      {type_uint8, type_int8, 0, 127},      {type_uint8, type_int8, 127, 255},
      {type_int8, type_uint8, 0, -127},     {type_int8, type_uint8, 128, 0},
      {type_int8, type_uint8, 255, 127},
      {type_uint16, type_uint8, 1, 257},    {type_uint16, type_uint8, 128, 128 * 257},
      {type_uint16, type_uint8, 255, 65535},
      {type_float, type_int8, 127, 1.0},    {type_float, type_int8, -128, -1.0},
      {type_float, type_int8, 1, floatof(0x3C010200)},  // a little below 1/127's 0x3C010204
      {type_float, type_uint8, 255, 1.0},   {type_float, type_uint8, 1, floatof(0x3B808081)},
      {type_float, type_int16, 32767, 1.0}, {type_float, type_int16, -32767, -1.0},
      {type_float, type_int16, -32768, -1.0},
      {type_int16, type_float, 1.0, 32767}, {type_int16, type_float, -1.0, -32767},
      {type_int16, type_float, 0.5, 16383},
      {type_float, type_int32, 2147483647, 1.0}, {type_float, type_int32, -2147483648.0, -1.0},
      {type_float, type_int32, 0, std::ldexp(1.0, -32)},
      {type_int32, type_uint32, 0, INT32_MIN}, {type_int32, type_uint32, 2147483648.0, 0},
      {type_int32, type_uint32, 4294967295.0, INT32_MAX},
      {type_int32, type_float, 1.0, INT32_MAX}, {type_int32, type_float, -1.0, INT32_MIN},
      {type_int32, type_float, 0.0, 0},
      {type_int32, type_uint8, 255, INT32_MAX},  // 2^31 in single precision, held
      {type_int32, type_int16, -32767, INT32_MIN},
      {type_uint32, type_float, 1.0, 4294967295.0}, {type_uint32, type_float, 0.5, 2147483647},
      {type_uint32, type_uint8, 255, 4294967295.0}, {type_uint32, type_uint8, 0, 0},
      // the single-precision r of these falls a little below 1 / (b - a)
      {type_uint32, type_int8, 127, 4294967296.0 - 17},
      {type_uint32, type_int16, 32767, 4294967296.0 - 5},
      {type_uint32, type_uint16, 65535, 4294967296.0 - 2},
      // into themselves
      {type_uint16, type_uint16, 259, 258}, {type_int16, type_int16, 66, 65},
      {type_float, type_float, 2.0, 1.0},   {type_float, type_float, 1e-10, 0.0},
      {type_float, type_float, 0.3, floatof(0x3E999998)},  // two floats below 0.3f
      {type_uint32, type_uint32, 4294967295.0, 4294967295.0}, {type_int32, type_int32, INT32_MIN, INT32_MIN},
  });
}

// NaN survives only into float. The integer types get a fixed value, INT32_MIN for int32 and 0 for
// the others, and since checkrow compares all five copies, the main pass and the tail must agree
// on it.
TEST(Convert, NaNInputs) {
  check({
      {type_float, type_float, nan, nan},  {type_uint8, type_float, nan, 0},
      {type_int8, type_float, nan, 0},     {type_int16, type_float, nan, 0},
      {type_uint16, type_float, nan, 0},   {type_uint32, type_float, nan, 0},
      {type_int32, type_float, nan, INT32_MIN},
  });
}

TEST(Convert, EightBitTypesIntoThemselvesGiveEveryValueBack) {
  std::vector<row> rows;
  // -128 lies below int8's symmetric range and comes back as -127, the one exception among the 512
  // values tested here.
  for (int v = -128; v < 128; ++v) rows.push_back({type_int8, type_int8, double(v), double(v < -127 ? -127 : v)});
  for (int v = 0; v < 256; ++v) rows.push_back({type_uint8, type_uint8, double(v), double(v)});
  check(rows);
}

// Inputs that reach every branch of a pair: all values of the narrow types,
// the ends and specials of the wide ones, and random bit patterns.
template <typename In>
std::vector<In> probeinputs() {
  std::vector<In> values;
  if constexpr (sizeof(In) <= 2 && std::is_integral_v<In>) {
    // The counter is wider than In so that it can step past In's maximum and end the loop; an In
    // counter could never exceed its own maximum.
    for (int64_t v = std::numeric_limits<In>::min(); v <= std::numeric_limits<In>::max(); ++v)
      values.push_back(static_cast<In>(v));
  } else {
    // A fixed seed gives the same inputs on each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    // The patterns are copied bit for bit, so one list serves float and both 32-bit integer types.
    // This relies on In being four bytes wide in this branch.
    for (uint32_t bits : {0u, 1u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x3F800000u, 0xBF800000u,
                          0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00000u, 0x3F000000u, 0x4F000000u,
                          0x4F800000u, 0x00800000u, 0x80000001u})
      values.push_back(In{}), std::memcpy(&values.back(), &bits, 4);
    for (int k = 0; k < 4000; ++k) {
      uint32_t bits = random();
      if constexpr (std::is_same_v<In, float>) {
        // mostly values near the float ranges
        const float f = std::uniform_real_distribution<float>(-1.5f, 1.5f)(random);
        // Two of three floats come from -1.5 to 1.5, which covers the mapped ranges and the
        // clamping just outside them; the third keeps its raw random bits, which would seldom land
        // there.
        if (k % 3 != 0) std::memcpy(&bits, &f, 4);
      }
      values.push_back(In{}), std::memcpy(&values.back(), &bits, 4);
    }
  }
  while (values.size() % 4 != 0) values.push_back(values.front());
  // With a length that is a multiple of four, a compact run of single scalars leaves no tail, so
  // the main pass meets each value, the last ones included.
  return values;
}

// The compact main pass (four lanes where the pair works in single
// precision) against the vector-by-vector path of a strided run.
template <uint32_t outtype, uint32_t intype>
void checklanes() {
  using Out = scalarof<outtype>;
  using In = scalarof<intype>;
  const std::vector<In> values = probeinputs<In>();
  const uint32_t n = uint32_t(values.size());
  std::vector<Out> compact(n), strided(2 * size_t(n));
  std::vector<In> spread(2 * size_t(n));
  // Value k goes to slot 2k, to be read with stride 2. A stride that differs from the vectordim of
  // 1 keeps the run from being compact and sends it down the other path.
  for (uint32_t k = 0; k < n; ++k) spread[2 * k] = values[k];
  const scalararray compactin = {intype, 1, n, 1, const_cast<In*>(values.data())};
  const scalararray compactout = {outtype, 1, n, 1, compact.data()};
  const scalararray stridedin = {intype, 1, n, 2, spread.data()};
  const scalararray stridedout = {outtype, 1, n, 2, strided.data()};
  ASSERT_EQ(convert(&compactout, &compactin), 0u);
  ASSERT_EQ(convert(&stridedout, &stridedin), 0u);
  // The comparison is by bits, so NaN results can match too. The + before the input prints 8-bit
  // values as numbers, not characters.
  for (uint32_t k = 0; k < n; ++k)
    ASSERT_EQ(std::memcmp(&compact[k], &strided[2 * k], sizeof(Out)), 0)
        << "out type " << outtype << " in type " << intype << " input " << +values[k];
}

// The comma fold runs the pairs one after another; an ASSERT that fails in one checklanes call
// ends that call only.
template <size_t... k>
void checkalllanes(std::index_sequence<k...>) {
  (checklanes<k / 7, k % 7>(), ...);
}

TEST(Convert, MainPassGivesTheScalarResultsBitForBit) {
  checkalllanes(std::make_index_sequence<49>());
}

// Compact runs (four lanes or groups of four, and a tail) and strided runs
// over storage that is not aligned for its types.
TEST(Convert, UnalignedStorageConvertsAsAligned) {
  struct layout {
    uint32_t vectordim, count, outstride, instride;
  };
  // The first layout is compact, 5 vectors of 3, so 15 scalars make three groups of four and a
  // tail of three. The second has strides 3 and 5 for vectors of 2 and is walked vector by vector.
  for (uint32_t outtype = 0; outtype < 7; ++outtype)
    for (uint32_t intype = 0; intype < 7; ++intype)
      for (const layout& l : {layout{3, 5, 3, 3}, layout{2, 4, 3, 5}}) {
        // These records give only the shape, hence the null data; the lambda converts the records
        // handed to it by the helper, not these two.
        const scalararray sarrayOut = {outtype, l.vectordim, l.count, l.outstride, nullptr};
        const scalararray sarrayIn = {intype, l.vectordim, l.count, l.instride, nullptr};
        expectmisalignedasaligned(
            sarrayOut, sarrayIn,
            [](const scalararray& o, const scalararray& i) { ASSERT_EQ(convert(&o, &i), 0u); },
            "type " + std::to_string(intype) + " -> " + std::to_string(outtype));
      }
}

TEST(Convert, CountsAndStrides) {
  // One capture spans all the blocks below, so the check at the end of the test covers each of
  // their conversions.
  reportcapture capture;
  {
    // The smaller count: output vectors 6 to 9 keep their values.
    uint8_t in[12];
    for (int k = 0; k < 12; ++k) in[k] = uint8_t(k * 20);
    uint16_t out[20];
    std::fill(out, out + 20, 7);
    const scalararray sarrayIn = {type_uint8, 2, 6, 2, in};
    const scalararray sarrayOut = {type_uint16, 2, 10, 2, out};
    EXPECT_EQ(convert(&sarrayOut, &sarrayIn), 0u);
    // Six vectors of two scalars fill out[0] to out[11]. The factor 65535 / 255 = 257 is exact, so
    // the last input, 220, must give 56540.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(out[k], k < 12 ? in[k] * 257 : 7) << k;
  }
  {
    // Seven vectors compact, then with an output stride of 2; vectordim 3
    // with strides 4 and 3 (the fourth scalar of each output vector kept).
    int8_t in[7] = {-127, -64, -1, 0, 1, 64, 127};
    float compact[8], strided[14];
    std::fill(compact, compact + 8, 5.0f);
    std::fill(strided, strided + 14, 5.0f);
    const scalararray sarrayIn = {type_int8, 1, 7, 1, in};
    const scalararray compactout = {type_float, 1, 7, 1, compact};
    const scalararray stridedout = {type_float, 1, 7, 2, strided};
    EXPECT_EQ(convert(&compactout, &sarrayIn), 0u);
    EXPECT_EQ(convert(&stridedout, &sarrayIn), 0u);
    // Seven scalars are one group of four and a tail of three; the slot behind them shows that the
    // tail is not written as a full group.
    EXPECT_EQ(compact[7], 5.0f);
    // Scalar k of the strided output sits at 2k, and the gap at 2k + 1 must keep its 5.0.
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(compact[k], strided[2 * k]) << k;
      EXPECT_EQ(strided[2 * k + 1], 5.0f) << k;
    }
    EXPECT_EQ(compact[0], -1.0f);
    EXPECT_EQ(compact[6], 1.0f);

    uint16_t wide[12];
    for (int k = 0; k < 12; ++k) wide[k] = uint16_t(k * 5000);
    int16_t out[8];
    std::fill(out, out + 8, 99);
    const scalararray widein = {type_uint16, 3, 3, 3, wide};  // compact but out is not
    const scalararray narrowout = {type_int16, 3, 2, 4, out};
    EXPECT_EQ(convert(&narrowout, &widein), 0u);
    // With stride 4 the two vectors occupy out[0] to out[2] and out[4] to out[6], so slots 3 and 7
    // are gaps.
    EXPECT_EQ(out[3], 99);
    EXPECT_EQ(out[7], 99);
    EXPECT_EQ(out[0], -32767);
    // Converts the second input vector by itself as a compact run; the result must equal what the
    // strided run put at out[4] to out[6], so the layout has no influence on the values.
    int16_t alone[3];
    const scalararray secondin = {type_uint16, 3, 1, 3, wide + 3};
    const scalararray aloneout = {type_int16, 3, 1, 3, alone};
    EXPECT_EQ(convert(&aloneout, &secondin), 0u);
    EXPECT_EQ(std::vector<int16_t>(out + 4, out + 7), std::vector<int16_t>(alone, alone + 3));
  }
  {
    // Count 0 on either side: nothing written, result 0.
    float in[4] = {1, 1, 1, 1}, out[4] = {3, 3, 3, 3};
    const scalararray sarrayIn = {type_float, 4, 1, 4, in};
    const scalararray empty = {type_float, 4, 0, 4, out};
    EXPECT_EQ(convert(&empty, &sarrayIn), 0u);
    EXPECT_EQ(out[0], 3.0f);
  }
  EXPECT_TRUE(capture.reports().empty());
}

// Differing vectordims are refused silently. Zero strides and a vectordim outside 1 to 4 are
// reported, and one failed check does not stop the next: the row of zeros yields all three
// reports, in the order input stride, output stride, vectordim.
TEST(Convert, RefusalsAndTheirReports) {
  struct refusal {
    uint32_t outvectordim, invectordim, outstride, instride;
    std::vector<std::string> reports;
  };
  // The line numbers are part of the expected text, so they must be updated when the reporting
  // lines move.
  const std::string instride = reportline(2577, "sarrayIn->stride");
  const std::string outstride = reportline(2578, "sarrayOut->stride");
  const std::string vectordim = reportline(2579, "sarrayIn->vectordim > 0 && sarrayIn->vectordim < 5");
  const refusal rows[] = {
      {3, 4, 3, 4, {}},                 // vectordims differ: no report
      {4, 4, 4, 0, {instride}},
      {4, 4, 0, 4, {outstride}},
      {5, 5, 5, 5, {vectordim}},
      {0, 0, 0, 0, {instride, outstride, vectordim}},
      {1, 1, 0, 0, {instride, outstride}},
  };
  for (const refusal& r : rows) {
    // A new capture for each row keeps the reports of one refusal out of the next comparison.
    reportcapture capture;
    float in[32], out[32];
    std::fill(in, in + 32, 0.5f);
    std::fill(out, out + 32, 9.0f);
    const scalararray sarrayIn = {type_float, r.invectordim, 4, r.instride, in};
    // The record calls the float buffer uint8. Even the widest row, 4 vectors at stride 5, spans
    // only 20 of its 128 bytes, and converted 0.5 inputs would be bytes of 127, which would change
    // the 9.0 values checked below.
    const scalararray sarrayOut = {type_uint8, r.outvectordim, 4, r.outstride, out};
    EXPECT_EQ(convert(&sarrayOut, &sarrayIn), 1u);
    for (float f : out) EXPECT_EQ(f, 9.0f);
    EXPECT_EQ(capture.reports(), r.reports);
  }
}

}  // namespace
