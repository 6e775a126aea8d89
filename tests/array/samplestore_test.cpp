// How the sampling and resampling kernels store a result in each type.
#include "arraygeometry/samplestore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "eachtype.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Both numbers are doubles, which hold every value of the six integer types exactly. In
// {type_uint8, -15.9, 241} the value truncates to -15, and its low eight bits read 256 - 15 = 241.
struct storecase {
  uint32_t type;
  double value;
  double stored;
};

// Truncation toward zero, the low bits kept without clamping, the int32
// limits and NaN.
const storecase storecases[] = {
    {type_int8, 127.9, 127},
    {type_int8, -128.9, -128},
    {type_int8, 128.0, -128},
    {type_int8, -129.5, 127},
    {type_int8, -0.9, 0},
    {type_int8, nan, 0},
    {type_uint8, 255.9, 255},
    {type_uint8, 256.5, 0},
    {type_uint8, -0.9, 0},
    {type_uint8, -1.5, 255},
    {type_uint8, -15.9, 241},
    {type_uint8, nan, 0},
    {type_int16, 32768.0, -32768},
    {type_int16, -32769.0, 32767},
    {type_int16, -2.5, -2},
    {type_int16, nan, 0},
    {type_uint16, -1.0, 65535},
    {type_uint16, 65536.7, 0},
    {type_uint16, 69630.9, 4094},
    {type_uint16, nan, 0},
    {type_int32, -2.7, -2},
    {type_int32, 2147483647.9, 2147483647},
    {type_int32, 2147483648.0, 2147483647},
    {type_int32, 3e9, 2147483647},
    {type_int32, -2147483648.9, -2147483648.0},
    {type_int32, -2147483649.0, -2147483648.0},
    {type_int32, -1e30, -2147483648.0},
    {type_int32, nan, 0},
    {type_uint32, 4294967295.9, 4294967295.0},
    {type_uint32, 4294967296.0, 0},
    {type_uint32, 4294967301.0, 5},
    {type_uint32, -3.0, 4294967293.0},
    {type_uint32, -0.9, 0},
    {type_uint32, 1e30, 0},
    {type_uint32, nan, 0},
};

TEST(SampleStore, StoresByEachTypesRule) {
  for (const storecase& c : storecases) {
    fortype(c.type, [&](auto entry) {
      using T = typename decltype(entry)::type;
      // The table has no float rows, and float follows another rule, which the next test checks.
      if constexpr (!std::is_same_v<T, float>) {
        T stored;
        samplestore::store(&stored, c.value);
        // The cast of c.stored is well defined because each expected value in the table fits its
        // type. Casting c.value here would not be: 128.0 is out of range for int8_t, so the result
        // is written out instead.
        EXPECT_EQ(stored, static_cast<T>(c.stored)) << "type " << c.type << ", value " << c.value;
      }
    });
  }
}

TEST(SampleStore, FloatKeepsItsValueNaNAndNegativeZeroIncluded) {
  // 1e-45f becomes the smallest subnormal float, so a store that flushed subnormals to zero would
  // show.
  const float values[] = {-0.0f, 1e-45f, std::numeric_limits<float>::infinity(), -3.5f};
  for (float v : values) {
    float stored;
    samplestore::store(&stored, v);
    // Bytes are compared because -0.0f == 0.0f holds and would hide a lost sign.
    EXPECT_EQ(std::memcmp(&stored, &v, sizeof v), 0) << v;
  }
  float stored;
  samplestore::store(&stored, std::numeric_limits<float>::quiet_NaN());
  // A NaN is only required to stay a NaN here; its bits are not compared.
  EXPECT_TRUE(std::isnan(stored));
}

}  // namespace
