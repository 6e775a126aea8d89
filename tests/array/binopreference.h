// The two-input operations written plainly from their element rules, the
// edge values of every scalar type, and the type list as GoogleTest types:
// what the kernel tests compare against.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <vector>

#include "contscalararray.h"
#include "scalarruns.h"
#include "scalartypelist.h"

namespace binoptest {

template <typename T>
constexpr uint32_t typeofT = scalartypeof<T>;

constexpr uint32_t binops[] = {op_add, op_sub, op_mul, op_div, op_min, op_max,
                               op_addsat, op_subsat, op_mulsat, op_divsat};
inline bool saturating(uint32_t op) { return op >= op_addsat && op <= op_divsat; }

// The saturation range of each output type, as the rules state it.
constexpr int64_t rangelo[] = {0, -127, 0, -32767, 0, -32767, 0};
constexpr int64_t rangehi[] = {1, 127, 255, 32767, 65535, 32767, 65535};

inline float referencefloat(uint32_t op, float a, float b) {
  if (op == op_min || op == op_max) {
    if (std::isnan(a) || std::isnan(b) || a == b) return b;
    return (op == op_min) == (a < b) ? a : b;
  }
  const uint32_t plain = saturating(op) ? op - 6 : op;
  const float v = plain == op_add ? a + b : plain == op_sub ? a - b : plain == op_mul ? a * b : a / b;
  if (!saturating(op) || std::isnan(v)) return v;
  return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;  // -0.0 is not below 0.0 and stays
}

// The four-lane path's result: the scalar one but for its clamp, which
// turns a NaN into 1.0 and -0.0 into +0.0.
inline float referencelanes(uint32_t op, float a, float b) {
  const float v = referencefloat(op, a, b);
  if (!saturating(op)) return v;
  if (std::isnan(v)) return 1.0f;
  return v == 0.0f ? 0.0f : v;
}

// What the four-lane clamp makes of the scalar code's result v.
inline float lanesof(uint32_t op, float v) {
  if (!saturating(op)) return v;
  return std::isnan(v) ? 1.0f : v == 0.0f ? 0.0f : v;
}

// The value r of an integer operation, as a number.
template <typename T>
int64_t referenceinteger(uint32_t op, T a, T b) {
  constexpr int bits = 8 * sizeof(T);
  const int64_t lo = rangelo[typeofT<T>], hi = rangehi[typeofT<T>];
  // The low bits of an exact result, read as T reads them.
  auto reduce = [](uint64_t v) {
    const uint64_t low = bits == 64 ? v : v & ((uint64_t(1) << bits) - 1);
    if (std::is_signed_v<T> && low >= (uint64_t(1) << (bits - 1))) return int64_t(low) - (int64_t(1) << bits);
    return int64_t(low);
  };
  auto clamp = [&](int64_t v) { return v < lo ? lo : v > hi ? hi : v; };
  const int64_t x = a, y = b;
  const bool sat = saturating(op);
  switch (sat ? op - 6 : op) {
    case op_add: return sat ? clamp(x + y) : reduce(uint64_t(x + y));
    case op_sub: return sat ? clamp(x - y) : reduce(uint64_t(x - y));
    case op_mul:
      if (std::is_same_v<T, uint32_t>) {
        const uint64_t p = uint64_t(x) * uint64_t(y);  // exact below 2^64
        return sat ? (p > uint64_t(hi) ? hi : int64_t(p)) : reduce(p);
      }
      return sat ? clamp(x * y) : reduce(uint64_t(x * y));
    case op_div:
      // A zero divisor: 0, or the bound the dividend's sign points to.
      if (y == 0) return sat ? (x > 0 ? hi : x < 0 ? lo : 0) : 0;
      return sat ? clamp(x / y) : reduce(uint64_t(x / y));
    case op_min: return x < y ? x : y;
    default: return x > y ? x : y;
  }
}

// The bits of ret for a op b, by the scalar code's rules.
template <typename T>
T reference(uint32_t op, T a, T b) {
  if constexpr (std::is_same_v<T, float>) {
    return referencefloat(op, a, b);
  } else {
    return static_cast<T>(referenceinteger(op, a, b));
  }
}

// 0, +-1, the limits, the most negative value, and for float NaN,
// infinities, signed zeros and subnormals.
template <typename T>
std::vector<T> edgevalues() {
  using lim = std::numeric_limits<T>;
  if constexpr (std::is_same_v<T, float>) {
    return {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.25f, 0.75f, 1.5f, -0.25f, 2.0f, 4.0f, 3.0f,
            lim::max(), -lim::max(), lim::infinity(), -lim::infinity(), lim::quiet_NaN(),
            -lim::quiet_NaN(), lim::denorm_min(), -lim::denorm_min(), lim::min(), 1e-30f, 7.0f, -7.0f};
  } else if constexpr (std::is_signed_v<T>) {
    std::vector<T> v = {0, 1, T(-1), 2, T(-2), 7, T(-7), 100, T(-100), lim::max(), lim::min(), T(lim::min() + 1),
                        T(lim::max() - 1)};
    if (sizeof(T) >= 2) v.insert(v.end(), {T(256), T(257), T(-256), T(32767), T(-32767), T(16384), T(-16384)});
    if (sizeof(T) == 4) v.insert(v.end(), {T(32768), T(65536), T(1 << 17), T(46341), T(-46341)});
    return v;
  } else {
    std::vector<T> v = {0, 1, 2, 3, 5, 7, 100, 127, 128, 200, T(lim::max() - 1), lim::max()};
    if (sizeof(T) >= 2) v.insert(v.end(), {T(255), T(256), T(257), T(32767), T(32768), T(49152)});
    if (sizeof(T) == 4) v.insert(v.end(), {T(65535), T(65536), T(1u << 31), T(3u << 30)});
    return v;
  }
}

template <typename T>
bool identicalbits(T x, T y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// Float storage whose start lies `offset` floats past a 16-byte boundary,
// with `pad` sentinel floats before and after `size` floats.
struct floatstorage {
  static constexpr size_t pad = 8;
  static constexpr uint32_t sentinel = 0x7FBADBADu;
  std::vector<uint32_t> cells;
  size_t start;
  size_t size;
  floatstorage(size_t size, size_t offset) : cells(size + 2 * pad + 8), size(size) {
    size_t base = 0;
    while ((reinterpret_cast<uintptr_t>(cells.data() + base) & 15) != 0) ++base;
    start = base + pad + offset;
    for (uint32_t& c : cells) c = sentinel;
  }
  float* data() { return reinterpret_cast<float*>(cells.data() + start); }
  float& operator[](size_t k) { return data()[k]; }
  // Whether every cell outside the storage still holds the sentinel.
  bool sentinelsintact() const {
    for (size_t k = 0; k < cells.size(); ++k)
      if ((k < start || k >= start + size) && cells[k] != sentinel) return false;
    return true;
  }
};

// Equal bits, -0.0 apart from 0.0; any NaN matches any NaN, since the
// rules leave open which operand's NaN an operation passes on (the
// reference's arithmetic may order its operands otherwise).
template <typename T>
bool samebits(T x, T y) {
  if constexpr (std::is_same_v<T, float>)
    if (std::isnan(x) && std::isnan(y)) return true;
  return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace binoptest
