// One vector as normalised floats: getvector, setvector, floattobyte and
// the load and store members behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "contscalararray.h"
#include "floatbits.h"

namespace {

// Inside the unnamed namespace this name is found before the function nan that <cmath> declares,
// so the tests below can use it unqualified.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Rows are indexed by the type value. The int32 and uint32 rows repeat the 16-bit ones, so 32-bit
// integers are normalised by 32767 and 65535, not by their own limits.
TEST(TypeNorm, RowsAndInverseScaleBits) {
  const uint32_t invscalebits[] = {0x3F800000, 0x3C010204, 0x3B808081, 0x38000100,
                                   0x37800080, 0x38000100, 0x37800080};
  const float scales[] = {1, 127, 255, 32767, 65535, 32767, 65535};
  const float mins[] = {-1, -1, 0, -1, 0, -1, 0};
  for (uint32_t t = 0; t < 7; ++t) {
    EXPECT_EQ(bitsof(typenorm[t].invscale), invscalebits[t]) << t;
    EXPECT_EQ(typenorm[t].scale, scales[t]) << t;
    EXPECT_EQ(typenorm[t].normmin, mins[t]) << t;
    EXPECT_EQ(typenorm[t].normmax, 1.0f) << t;
  }
}

// A store of 8 or 16 bits keeps the low bits of one truncation, which are the same for signed and
// unsigned. The 32-bit stores differ out of range, and a load must know the sign: the byte 0xFF
// reads as -1 or as 255.
TEST(TypeTables, BitMovingStoresShareOneMemberPerWidth) {
  EXPECT_EQ(typestoretable[1], typestoretable[2]);
  EXPECT_EQ(typestoretable[3], typestoretable[4]);
  EXPECT_NE(typestoretable[5], typestoretable[6]);
  for (uint32_t a = 0; a < 7; ++a)
    for (uint32_t b = a + 1; b < 7; ++b) EXPECT_NE(typeloadtable[a], typeloadtable[b]) << a << b;
}

// Stored bits of one scalar of each type, written by a store member.
template <typename T>
T stored(uint32_t type, float v) {
  T out[4] = {};
  // The type value alone picks the member; T only says how the bytes are read back. That is why
  // int8 results can be checked as uint8_t bit patterns.
  typestoretable[type](out, &v, 1);
  return out[0];
}

TEST(TypeStore, TruncationsAsX86GivesThem) {
  // 8 and 16 bits: low bits of a 32-bit truncation (0x80000000 out of range).
  EXPECT_EQ(stored<uint8_t>(type_uint8, 300.7f), 44);
  EXPECT_EQ(stored<uint8_t>(type_int8, -1.5f), 0xFF);
  // 3e9 lies past 2^31, so the 32-bit truncation is 0x80000000 and its low byte is 0.
  EXPECT_EQ(stored<uint8_t>(type_uint8, 3e9f), 0);
  EXPECT_EQ(stored<uint8_t>(type_uint8, nan), 0);
  EXPECT_EQ(stored<uint16_t>(type_uint16, 70000.9f), 70000 & 0xFFFF);
  EXPECT_EQ(stored<uint16_t>(type_int16, -2.9f), 0xFFFE);
  EXPECT_EQ(stored<uint16_t>(type_int16, -3e9f), 0);
  // int32: outside the signed range or NaN gives the indefinite value.
  EXPECT_EQ(stored<int32_t>(type_int32, 2147483520.0f), 2147483520);
  // 2^31 is the first float past the int32 range; 2147483520, checked above, is the last one
  // inside it.
  EXPECT_EQ(stored<int32_t>(type_int32, 2147483648.0f), INT32_MIN);
  EXPECT_EQ(stored<int32_t>(type_int32, -3e9f), INT32_MIN);
  EXPECT_EQ(stored<int32_t>(type_int32, nan), INT32_MIN);
  EXPECT_EQ(stored<int32_t>(type_int32, -7.9f), -7);
  // uint32: low 32 bits of a 64-bit truncation.
  EXPECT_EQ(stored<uint32_t>(type_uint32, 3e9f), 3000000000u);
  EXPECT_EQ(stored<uint32_t>(type_uint32, -1.5f), 0xFFFFFFFFu);
  // 5000000000 - 2^32 leaves 705032704.
  EXPECT_EQ(stored<uint32_t>(type_uint32, 5e9f), uint32_t(5000000000ull & 0xFFFFFFFF));
  // 1e19 exceeds 2^63, so the 64-bit truncation is itself the indefinite value 0x8000000000000000,
  // whose low 32 bits are 0.
  EXPECT_EQ(stored<uint32_t>(type_uint32, 1e19f), 0u);
  EXPECT_EQ(stored<uint32_t>(type_uint32, nan), 0u);
  EXPECT_TRUE(std::isnan(stored<float>(type_float, nan)));
}

TEST(TypeLoad, ValuesRoundedOnceToFloat) {
  // 16777217 is 2^24 + 1, midway between two floats; INT32_MAX has no float of its own and rounds
  // up to 2^31.
  int32_t i32[2] = {16777217, INT32_MAX};
  uint32_t u32[2] = {0xFFFFFFFFu, 0x80000000u};
  int8_t i8[1] = {-128};
  float out[4];
  typeloadtable[type_int32](out, i32, 2);
  EXPECT_EQ(out[0], 16777216.0f);  // ties to even
  EXPECT_EQ(out[1], 2147483648.0f);
  typeloadtable[type_uint32](out, u32, 2);
  EXPECT_EQ(out[0], 4294967296.0f);
  EXPECT_EQ(out[1], 2147483648.0f);
  typeloadtable[type_int8](out, i8, 1);
  EXPECT_EQ(out[0], -128.0f);
}

TEST(GetVector, NormalisesByInverseScale) {
  const uint8_t bytes[3] = {0, 128, 255};
  float out[4] = {9, 9, 9, 9};
  getvector(out, type_uint8, bytes, 3);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(bitsof(out[1]), 0x3F008081u);  // 128 * (1/255 in single precision)
  EXPECT_EQ(out[2], 1.0f);
  EXPECT_EQ(out[3], 9.0f);

  const int16_t low = -32767;
  getvector(out, type_int16, &low, 1);
  EXPECT_EQ(out[0], -1.0f);
  const int32_t twice = 2 * 32767;  // the 16-bit scale applies to int32
  getvector(out, type_int32, &twice, 1);
  EXPECT_EQ(out[0], 2.0f);
  const uint32_t top = 0xFFFFFFFFu;
  getvector(out, type_uint32, &top, 1);
  EXPECT_EQ(bitsof(out[0]), 0x47800080u);  // 2^32 * (1/65535), just above 2^16
}

// The clamp comes before the scale, so int8 never reaches -128: -5 becomes -1, then -127.
// Truncation takes 0.5 * 127 = 63.5 to 63. A NaN passes the clamp and ends as the store member's
// result for NaN: INT32_MIN for int32, 0 for the other integer types here.
TEST(SetVector, ClampScaleTruncate) {
  struct row {
    uint32_t type;
    float in;
    int64_t expected;  // the stored integer
  };
  const row rows[] = {
      {type_int8, 1.0f, 127},      {type_int8, -1.0f, -127},   {type_int8, -5.0f, -127},
      {type_int8, 0.5f, 63},       {type_int8, -inf, -127},    {type_int8, nan, 0},
      {type_int16, 1.0f, 32767},   {type_int16, nan, 0},       {type_uint16, 2.0f, 65535},
      {type_uint16, -0.5f, 0},     {type_uint16, nan, 0},      {type_int32, 1.0f, 32767},
      {type_int32, nan, INT32_MIN}, {type_uint32, 1.0f, 65535}, {type_uint32, inf, 65535},
      {type_uint32, nan, 0},
  };
  for (const row& r : rows) {
    unsigned char cell[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    setvector(cell, r.type, &r.in, 1);
    int64_t got = 0;
    switch (r.type) {
      case type_int8: got = int8_t(cell[0]); EXPECT_EQ(cell[1], 0xAA); break;
      // The neighbouring byte must keep its 0xAA, which shows that one int8 component writes one
      // byte.
      case type_int16: { int16_t v; std::memcpy(&v, cell, 2); got = v; break; }
      case type_uint16: { uint16_t v; std::memcpy(&v, cell, 2); got = v; break; }
      case type_int32: { int32_t v; std::memcpy(&v, cell, 4); got = v; break; }
      default: { uint32_t v; std::memcpy(&v, cell, 4); got = v; break; }
    }
    EXPECT_EQ(got, r.expected) << "type " << r.type << " in " << r.in;
  }
}

TEST(SetVector, FloatIsClampedToMinusOneOne) {
  const float in[3] = {2.0f, -3.0f, 0.25f};
  float out[4] = {7, 7, 7, 7};
  setvector(out, type_float, in, 3);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -1.0f);
  EXPECT_EQ(out[2], 0.25f);
  EXPECT_EQ(out[3], 7.0f);
  setvector(out, type_float, &nan, 1);
  EXPECT_TRUE(std::isnan(out[0]));
}

// 0.5 tells the two paths apart: scaling by 255 and truncating would give 127, floattobyte gives
// 128.
TEST(SetVector, Uint8GoesThroughFloatToByte) {
  const float in[4] = {0.0f, 0.5f, 1.0f, 1.5f};
  uint8_t out[5] = {1, 1, 1, 1, 0xEE};
  setvector(out, type_uint8, in, 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[4], 0xEE);
}

TEST(FloatToByte, FromTheBitsOfOnePlusX) {
  struct row {
    float x;
    int expected;
  };
  // For 0 <= x < 1 the result is the top eight fraction bits of 1 + x: 0.5 gives 1.5, bits
  // 0x3FC00000, hence 0x80 = 128. 1e-10 vanishes in the sum and gives 0, while 0.99999994 rounds
  // the sum up to 2 and still gives 255.
  const row rows[] = {
      {0.0f, 0},    {-0.0f, 0},   {0.5f, 128},  {0.25f, 64},        {1.0f, 255},
      {2.0f, 255},  {-0.25f, 0},  {inf, 255},   {-inf, 0},          {1e-10f, 0},
      {1.0f / 256, 1},            {255.0f / 256, 255},              {0.99999994f, 255},
      {std::nextafter(1.0f / 256, 0.0f), 1},  // 1 + x rounds up to 1 + 1/256
      {floatof(0x7FC00000), 255},             // NaN, sign clear
      {floatof(0xFFC00000), 0},               // NaN, sign set
  };
  for (const row& r : rows) EXPECT_EQ(floattobyte(r.x), r.expected) << r.x;
  // Not trunc(255 * x): floor(256 * x) wherever 1 + x is exact.
  for (int k = 0; k < 256; ++k) EXPECT_EQ(floattobyte(k / 256.0f), k);
}

// The trip is lossless because floor(256 * v / 255) is v for v below 255: 128 gives 128.50, 254
// gives 254.996. 255 loads as exactly 1.0, which maps to 255.
TEST(RoundTrip, EveryUint8ValueComesBack) {
  for (int v = 0; v < 256; ++v) {
    const uint8_t in = uint8_t(v);
    float f[4];
    uint8_t back = 0;
    getvector(f, type_uint8, &in, 1);
    setvector(&back, type_uint8, f, 1);
    EXPECT_EQ(back, in) << v;
  }
}

// The single-precision 1/127 and 1/65535 lie just below the true quotients, so 9 and 257 come back
// slightly too small and truncation drops them to 8 and 256.
TEST(RoundTrip, TruncatingTypesLoseOne) {
  const int8_t nine = 9;
  const uint16_t u257 = 257;
  float f[4];
  int8_t i8 = 0;
  uint16_t u16 = 0;
  getvector(f, type_int8, &nine, 1);
  setvector(&i8, type_int8, f, 1);
  EXPECT_EQ(i8, 8);
  getvector(f, type_uint16, &u257, 1);
  setvector(&u16, type_uint16, f, 1);
  EXPECT_EQ(u16, 256);
}

TEST(OneVector, VectordimOutsideOneToFourTouchesNothing) {
  for (uint32_t type = 0; type < 7; ++type) {
    for (uint32_t vectordim : {0u, 5u}) {
      // 32 bytes hold five components of the widest type, so a wrong write for vectordim 5 would
      // land in the buffer and be seen.
      unsigned char cell[32];
      std::memset(cell, 0x5A, sizeof cell);
      const float in[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
      setvector(cell, type, in, vectordim);
      for (unsigned char c : cell) EXPECT_EQ(c, 0x5A) << type << " " << vectordim;
      float out[8] = {3, 3, 3, 3, 3, 3, 3, 3};
      getvector(out, type, cell, vectordim);
      for (float f : out) EXPECT_EQ(f, 3.0f) << type << " " << vectordim;
    }
  }
}

TEST(OneVector, UnalignedVectorsOfEveryWidth) {
  // The aligned start makes cell + 1 misaligned for int32 on every run; 24 bytes leave room for
  // the 16 written from there.
  alignas(16) unsigned char cell[24] = {};
  const float in[4] = {1.0f, -1.0f, 0.5f, 0.0f};
  setvector(cell + 1, type_int32, in, 4);
  float out[4];
  getvector(out, type_int32, cell + 1, 4);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -1.0f);
  // 0.5 * 32767 = 16383.5 was truncated to 16383 on the way in, so 0.5 itself does not come back.
  EXPECT_EQ(out[2], 16383.0f / 32767.0f);
  EXPECT_EQ(out[3], 0.0f);
}

}  // namespace
