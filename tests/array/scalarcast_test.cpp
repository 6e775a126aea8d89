/*
 * Checks the conversion of scalar arrays between seven types, first value by value and then by the
 * shape of the walk. Tests describe input and output with scalararray records (type, vectordim,
 * count, stride, data) and pass both to cast, which returns 0 for an accepted pair, empty runs
 * included, and 1 for a refused one. Some tests use typecasttable directly, to compare its members
 * or to call one without the dispatcher. In the shape tests many outputs start at values that a
 * stray write would change, so what was left alone is checked along with what was cast.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "misaligned.h"
#include "reports.h"
#include "scalarcast.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// One scalar of any type held as a double (exact for every value of the
// seven types) and stored into or read from raw storage.
void storeas(uint32_t type, void* at, double v) {
  // v must already fit the type once truncated, since an out-of-range conversion from double to an
  // integer type is undefined; the tables below keep to this. memcpy is used because the
  // destination is a plain byte buffer with no alignment promised. A code outside the seven writes
  // nothing.
  switch (type) {
    case type_float: { float f = float(v); std::memcpy(at, &f, 4); break; }
    case type_int8: { int8_t s = int8_t(v); std::memcpy(at, &s, 1); break; }
    case type_uint8: { uint8_t s = uint8_t(v); std::memcpy(at, &s, 1); break; }
    case type_int16: { int16_t s = int16_t(v); std::memcpy(at, &s, 2); break; }
    case type_uint16: { uint16_t s = uint16_t(v); std::memcpy(at, &s, 2); break; }
    case type_int32: { int32_t s = int32_t(v); std::memcpy(at, &s, 4); break; }
    case type_uint32: { uint32_t s = uint32_t(v); std::memcpy(at, &s, 4); break; }
  }
}

// Serves only the failure message in CastsOneScalarAsANumber; the comparison itself is made on
// bytes.
double loadas(uint32_t type, const void* at) {
  switch (type) {
    case type_float: { float f; std::memcpy(&f, at, 4); return f; }
    case type_int8: { int8_t s; std::memcpy(&s, at, 1); return s; }
    case type_uint8: { uint8_t s; std::memcpy(&s, at, 1); return s; }
    case type_int16: { int16_t s; std::memcpy(&s, at, 2); return s; }
    case type_uint16: { uint16_t s; std::memcpy(&s, at, 2); return s; }
    case type_int32: { int32_t s; std::memcpy(&s, at, 4); return s; }
    // The default stands for type_uint32, so that every path returns a value; any unknown code
    // would be read as four bytes too.
    default: { uint32_t s; std::memcpy(&s, at, 4); return s; }
  }
}

// The output type comes first, as in the index of typecasttable. Two rows worked through: 70000 to
// int16 keeps 70000 - 65536 = 4464. 2147483777 to float is 2^31 + 129, where floats lie 256 apart,
// so it rounds up to 2^31 + 256 = 2147483904, 129 being just over half the gap.
struct castcase {
  uint32_t out, in;
  double value, expected;
};

// Wrap, sign and zero extension, truncation, NaN and infinities, and the
// edges of the 32-bit ranges, through the dispatcher.
const castcase castcases[] = {
    // narrowing keeps the low bits, whatever the signedness
    {type_uint8, type_int16, 300, 44},
    {type_uint8, type_int16, -1, 255},
    {type_int8, type_uint8, 255, -1},
    {type_uint8, type_int8, -128, 128},
    {type_int8, type_int32, -129, 127},
    {type_uint8, type_uint32, 0x80000001u, 1},
    {type_int16, type_int32, 70000, 4464},
    {type_int16, type_uint16, 65535, -1},
    {type_uint16, type_int32, -2, 65534},
    {type_int32, type_uint32, 4294967295.0, -1},
    {type_uint32, type_int32, -1, 4294967295.0},
    // widening extends by the input's signedness
    {type_uint16, type_int8, -1, 65535},
    {type_int16, type_int8, -128, -128},
    {type_uint16, type_uint8, 255, 255},
    {type_int16, type_uint8, 255, 255},
    {type_uint32, type_int8, -1, 4294967295.0},
    {type_int32, type_int8, -1, -1},
    {type_int32, type_uint16, 65535, 65535},
    {type_int32, type_int16, -2, -2},
    {type_uint32, type_int16, -2, 4294967294.0},
    {type_int32, type_uint8, 200, 200},
    // float to 8 and 16 bits: the low bits of the signed 32-bit truncation
    {type_int8, type_float, 300.7, 44},
    {type_uint8, type_float, 300.7, 44},
    {type_int8, type_float, -1.5, -1},
    {type_uint8, type_float, -1.5, 255},
    {type_int8, type_float, 2.5, 2},
    {type_int8, type_float, -0.9, 0},
    {type_int8, type_float, nan, 0},
    {type_uint8, type_float, nan, 0},
    {type_uint8, type_float, 1e10, 0},
    {type_uint8, type_float, inf, 0},
    {type_int16, type_float, 40000, -25536},
    {type_int16, type_float, -32769.5, 32767},
    {type_uint16, type_float, 65536, 0},
    {type_uint16, type_float, -1, 65535},
    {type_uint16, type_float, 2147483520.0, 65408},
    {type_int16, type_float, nan, 0},
    {type_uint16, type_float, -inf, 0},
    // float to int32: out of range and NaN give the most negative value
    {type_int32, type_float, -2.9, -2},
    {type_int32, type_float, 2147483520.0, 2147483520.0},
    {type_int32, type_float, -2147483648.0, -2147483648.0},
    {type_int32, type_float, 2147483648.0, -2147483648.0},
    {type_int32, type_float, 3e9, -2147483648.0},
    {type_int32, type_float, nan, -2147483648.0},
    {type_int32, type_float, inf, -2147483648.0},
    {type_int32, type_float, -inf, -2147483648.0},
    // float to uint32: the low 32 bits of the signed 64-bit truncation
    {type_uint32, type_float, -1, 4294967295.0},
    {type_uint32, type_float, -2147483648.0, 2147483648.0},
    {type_uint32, type_float, 3e9, 3e9},
    {type_uint32, type_float, 4294967040.0, 4294967040.0},
    {type_uint32, type_float, 4294967296.0, 0},
    {type_uint32, type_float, 1099511758848.0, 131072},  // 2^40 + 2^17
    {type_uint32, type_float, -9223372036854775808.0, 0},
    {type_uint32, type_float, 9223372036854775808.0, 0},
    {type_uint32, type_float, nan, 0},
    {type_uint32, type_float, inf, 0},
    {type_uint32, type_float, 0.99, 0},
    // to float: exact below 2^24, rounded to nearest (ties to even) above
    {type_float, type_int8, -128, -128},
    {type_float, type_uint8, 255, 255},
    {type_float, type_int16, -32768, -32768},
    {type_float, type_uint16, 65535, 65535},
    {type_float, type_int16, 300, 300},
    {type_float, type_int32, 16777217, 16777216},
    {type_float, type_int32, -16777217, -16777216},
    {type_float, type_int32, 16777219, 16777220},
    {type_float, type_int32, 2147483647, 2147483648.0},
    {type_float, type_int32, -2147483648.0, -2147483648.0},
    {type_float, type_uint32, 4294967295.0, 4294967296.0},
    {type_float, type_uint32, 2147483777.0, 2147483904.0},
    {type_float, type_uint32, 16777217, 16777216},
    {type_float, type_uint32, 2147483648.0, 2147483648.0},
    {type_float, type_float, -0.0, -0.0},
    {type_float, type_float, 1e-45, 1e-45},
    {type_float, type_float, -inf, -inf},
};

TEST(RawCast, CastsOneScalarAsANumber) {
  for (const castcase& c : castcases) {
    // Four bytes hold the widest of the seven types. For narrower types the remaining bytes stay
    // uninitialised, so nothing may read or compare them.
    unsigned char in[4], out[4];
    storeas(c.in, in, c.value);
    const scalararray sarrayIn = {c.in, 1, 1, 1, in};
    const scalararray sarrayOut = {c.out, 1, 1, 1, out};
    ASSERT_EQ(cast(&sarrayOut, &sarrayIn), 0u);
    unsigned char expected[4];
    storeas(c.out, expected, c.expected);
    // Only the bytes of the output type are compared. Comparing bytes rather than numbers also
    // tells -0.0 from 0.0, which the float to float row with -0.0 needs.
    EXPECT_EQ(std::memcmp(out, expected, typesize[c.out]), 0)
        << "type " << c.in << " -> " << c.out << ": " << c.value << " gave "
        << loadas(c.out, out) << ", expected " << c.expected;
  }
}

TEST(RawCast, FloatToFloatKeepsTheBitsOfANaN) {
  // A quiet NaN with extra mantissa bits set. It is held and compared as an integer, since a NaN
  // never equals itself and a check with isnan would miss a changed payload.
  const uint32_t bits = 0x7FC01234u;
  uint32_t in = bits, out = 0;
  const scalararray sarrayIn = {type_float, 1, 1, 1, &in};
  const scalararray sarrayOut = {type_float, 1, 1, 1, &out};
  EXPECT_EQ(cast(&sarrayOut, &sarrayIn), 0u);
  EXPECT_EQ(out, bits);
}

// The slots of one output width share a member where only bits move.
TEST(RawCast, TableSharesOneMemberPerBitMovement) {
  // The set drops repeated pointers, leaving the distinct members among 7 * 7 = 49 slots. The
  // equalities below remove 7 + 7 + 6 = 20. The other six fit inputs that differ only in
  // signedness where it cannot reach the result: three for 8-bit outputs, two for 16-bit and one
  // for 32-bit, which gives 23.
  std::set<typecastfn> members(std::begin(typecasttable), std::end(typecasttable));
  EXPECT_EQ(members.size(), 23u);
  // The output type picks the row of seven and the input type the place in it, so both codes must
  // lie in 0 to 6.
  const auto slot = [](uint32_t out, uint32_t in) { return typecasttable[out * 7 + in]; };
  for (uint32_t in = 0; in < 7; ++in) {
    EXPECT_EQ(slot(type_int8, in), slot(type_uint8, in)) << in;
    EXPECT_EQ(slot(type_int16, in), slot(type_uint16, in)) << in;
    // Float input is left out because the two 32-bit outputs treat it differently: 3e9 gives the
    // most negative value as int32 but 3e9 as uint32.
    if (in != type_float) {
      EXPECT_EQ(slot(type_int32, in), slot(type_uint32, in)) << in;
    }
  }
  EXPECT_NE(slot(type_int32, type_float), slot(type_uint32, type_float));
  // The same byte 0xFF must widen to 0xFFFF as int8 and to 0x00FF as uint8, so these two cannot
  // share a member.
  EXPECT_NE(slot(type_int16, type_int8), slot(type_int16, type_uint8));
  EXPECT_NE(slot(type_float, type_int32), slot(type_float, type_uint32));
}

// Compact pairs are walked in groups of four and a tail: every count and
// vectordim casts exactly count * vectordim scalars, reads no scalar past
// the input (sized exactly) and leaves the sentinels past the output.
TEST(RawCast, CompactRunsOfEveryLengthStopAtTheirEnd) {
  for (uint32_t vectordim = 1; vectordim <= 4; ++vectordim) {
    // With count 0 the input vector is empty and its data pointer may be null, so the cast must
    // succeed without touching it.
    for (uint32_t count = 0; count <= 9; ++count) {
      const size_t n = size_t(count) * vectordim;
      std::vector<int8_t> in(n);
      // The values run from -1 down to -36 at most and are all different, so a skipped or repeated
      // scalar shows, as does widening without the sign.
      for (size_t k = 0; k < n; ++k) in[k] = int8_t(-1 - int(k));
      // Three sentinels are enough to catch a tail handled as a whole group: with one scalar left
      // over, a group of four would write exactly three too many.
      std::vector<int32_t> out(n + 3, 77);
      const scalararray sarrayIn = {type_int8, vectordim, count, vectordim, in.data()};
      const scalararray sarrayOut = {type_int32, vectordim, count, vectordim, out.data()};
      EXPECT_EQ(cast(&sarrayOut, &sarrayIn), 0u);
      for (size_t k = 0; k < n; ++k) EXPECT_EQ(out[k], -1 - int(k)) << vectordim << " " << count;
      for (size_t k = n; k < n + 3; ++k) EXPECT_EQ(out[k], 77) << vectordim << " " << count;
    }
  }
}

TEST(RawCast, TheSmallerCountBoundsTheRun) {
  std::vector<uint16_t> in(8);
  for (uint16_t k = 0; k < 8; ++k) in[k] = uint16_t(1000 + k);
  std::vector<float> out(8, -1.0f);
  const scalararray sarrayIn = {type_uint16, 1, 8, 1, in.data()};
  // The output claims five vectors against the input's eight, though its storage has room for
  // eight. A run bounded by the larger count would therefore overwrite the -1 values rather than
  // leave the buffer.
  const scalararray sarrayOut = {type_float, 1, 5, 1, out.data()};
  EXPECT_EQ(cast(&sarrayOut, &sarrayIn), 0u);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(out[k], 1000.0f + k);
  for (uint32_t k = 5; k < 8; ++k) EXPECT_EQ(out[k], -1.0f);
}

TEST(RawCast, StridedOutputKeepsTheScalarsBetweenItsVectors) {
  const int16_t in[9] = {1, -2, 3, -4, 5, -6, 7, -8, 300};
  std::vector<float> out(12, 9.5f);
  // The const_cast is needed because the record's data pointer is not const; an input is only
  // read.
  const scalararray sarrayIn = {type_int16, 3, 3, 3, const_cast<int16_t*>(in)};
  // Output vectors start at scalars 0, 4 and 8, so scalars 3, 7 and 11 belong to no vector and
  // must keep 9.5. The input is compact, which shows that one strided side is enough to need the
  // vector by vector walk.
  const scalararray sarrayOut = {type_float, 3, 3, 4, out.data()};
  EXPECT_EQ(cast(&sarrayOut, &sarrayIn), 0u);
  const std::vector<float> expected = {1, -2, 3, 9.5f, -4, 5, -6, 9.5f, 7, -8, 300, 9.5f};
  EXPECT_EQ(out, expected);
}

TEST(RawCast, ConstantInputFillsEveryVectorFromItsOneScalar) {
  // The input's storage is its one scalar: reading another would leave it.
  std::vector<float> in = {300.7f};
  std::vector<uint8_t> out(10, 1);
  // Stride 0 makes each step stay on the same vector, so a count of 9 is valid over a single
  // scalar. Each output is 300.7 truncated to 300, then 300 - 256 = 44.
  const scalararray sarrayIn = {type_float, 1, 9, 0, in.data()};
  const scalararray sarrayOut = {type_uint8, 1, 9, 1, out.data()};
  EXPECT_EQ(cast(&sarrayOut, &sarrayIn), 0u);
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(out[k], 44) << k;
  EXPECT_EQ(out[9], 1);
}

TEST(RawCast, WiderInputVectorsGiveTheOutputsComponents) {
  const uint32_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> out(7, 0xEE);
  // The input steps by four scalars and the output by three, so the fourth component of each input
  // vector, here 4 and 8, is dropped. A flat run over both would have put 4 in the fourth output
  // byte.
  const scalararray sarrayIn = {type_uint32, 4, 2, 4, const_cast<uint32_t*>(in)};
  const scalararray sarrayOut = {type_uint8, 3, 2, 3, out.data()};
  EXPECT_EQ(cast(&sarrayOut, &sarrayIn), 0u);
  const std::vector<uint8_t> expected = {1, 2, 3, 5, 6, 7, 0xEE};
  EXPECT_EQ(out, expected);
}

// A vectordim above 4 is cast as a flat run when both arrays are compact;
// walked vector by vector it is reported once and nothing is cast.
TEST(RawCast, VectordimAboveFour) {
  std::vector<int32_t> in(18);
  for (int k = 0; k < 18; ++k) in[k] = -k;
  {
    std::vector<int16_t> out(16, 5);
    const scalararray sarrayIn = {type_int32, 5, 3, 5, in.data()};
    const scalararray sarrayOut = {type_int16, 5, 3, 5, out.data()};
    reportcapture capture;
    // The slot is called directly, so the result depends on the member alone and not on checks
    // made by the dispatcher. Five components times three vectors make a flat run of 15 scalars,
    // and out[15] guards its end.
    typecasttable[type_int16 * 7 + type_int32](&sarrayOut, &sarrayIn);
    EXPECT_TRUE(capture.reports().empty());
    for (int k = 0; k < 15; ++k) EXPECT_EQ(out[k], -k);
    EXPECT_EQ(out[15], 5);
  }
  {
    std::vector<int16_t> out(18, 5);
    const scalararray sarrayIn = {type_int32, 5, 3, 5, in.data()};
    // Stride 6 leaves a gap after each five-component vector, so the run is no longer flat even
    // though the input still is.
    const scalararray sarrayOut = {type_int16, 5, 3, 6, out.data()};
    reportcapture capture;
    typecasttable[type_int16 * 7 + type_int32](&sarrayOut, &sarrayIn);
    // Comparing the whole list fails on a missing report and equally on a second one, so the three
    // vectors must not report one by one.
    EXPECT_EQ(capture.reports(), std::vector<std::string>{reportline(2338, nevergethere)});
    EXPECT_EQ(out, std::vector<int16_t>(18, 5));
  }
}

// Compact runs (groups of four and a tail), strided runs and a constant
// input, over storage that is not aligned for its types.
TEST(RawCast, UnalignedStorageCastsAsAligned) {
  struct layout {
    uint32_t vectordim, count, outstride, instride;
  };
  for (uint32_t outtype = 0; outtype < 7; ++outtype)
    for (uint32_t intype = 0; intype < 7; ++intype)
      for (const layout& l : {layout{3, 5, 3, 3}, layout{2, 4, 3, 5}, layout{1, 6, 1, 0}}) {
        // These records carry only the shape, with null data; the lambda casts the records it is
        // handed, not these.
        const scalararray sarrayOut = {outtype, l.vectordim, l.count, l.outstride, nullptr};
        const scalararray sarrayIn = {intype, l.vectordim, l.count, l.instride, nullptr};
        expectmisalignedasaligned(
            sarrayOut, sarrayIn,
            [](const scalararray& o, const scalararray& i) { ASSERT_EQ(cast(&o, &i), 0u); },
            "type " + std::to_string(intype) + " -> " + std::to_string(outtype));
      }
}

TEST(RawCast, EmptyRunsCastNothing) {
  const float in[4] = {1, 2, 3, 4};
  std::vector<int32_t> out(4, 9);
  // The four shapes are no output vectors, no input vectors, no components in a compact output,
  // and no components on either side with nonzero strides. The last two differ in whether stride
  // equals vectordim, the condition for a flat run.
  const scalararray shapes[][2] = {
      {{type_int32, 4, 0, 4, out.data()}, {type_float, 4, 1, 4, const_cast<float*>(in)}},
      {{type_int32, 4, 1, 4, out.data()}, {type_float, 4, 0, 4, const_cast<float*>(in)}},
      {{type_int32, 0, 1, 0, out.data()}, {type_float, 4, 1, 4, const_cast<float*>(in)}},
      {{type_int32, 0, 1, 4, out.data()}, {type_float, 0, 1, 4, const_cast<float*>(in)}},
  };
  reportcapture capture;
  for (const auto& shape : shapes) {
    EXPECT_EQ(cast(&shape[0], &shape[1]), 0u);
    EXPECT_EQ(out, std::vector<int32_t>(4, 9));
  }
  // Empty work is accepted quietly: it returns 0 like a completed cast and leaves no report,
  // unlike the vectordim the walk cannot handle.
  EXPECT_TRUE(capture.reports().empty());
}

TEST(RawCast, DispatcherRefusesWhatTheMembersCannotServe) {
  const uint16_t in[6] = {1, 2, 3, 4, 5, 6};
  std::vector<uint16_t> out(6, 0);
  void* const data = const_cast<uint16_t*>(in);
  // Both codes have to be checked before the table is indexed. 7 is the first code past the end,
  // and 0xFFFFFFFF added to out * 7 in 32 bits wraps to out * 7 - 1, a valid slot for an output
  // code above 0, so testing the sum alone would let it through. The last pair asks for three
  // components from vectors that have two.
  const scalararray refused[][2] = {
      {{7, 1, 6, 1, out.data()}, {type_uint16, 1, 6, 1, data}},
      {{type_uint16, 1, 6, 1, out.data()}, {0xFFFFFFFFu, 1, 6, 1, data}},
      // a one-component input is not broadcast: it would be read past
      {{type_uint16, 3, 2, 3, out.data()}, {type_uint16, 1, 6, 1, data}},
      {{type_uint16, 3, 2, 3, out.data()}, {type_uint16, 2, 3, 2, data}},
  };
  for (const auto& pair : refused) {
    EXPECT_EQ(cast(&pair[0], &pair[1]), 1u);
    // Checked after each pair, so a refusal has to come before the first write and not partway
    // through the run.
    EXPECT_EQ(out, std::vector<uint16_t>(6, 0));
  }
}

}  // namespace
