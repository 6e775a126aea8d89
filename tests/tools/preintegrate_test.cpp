// The pre-integrated table against the plain algorithm: entry by entry in
// row order, each entry read with getvector on the diagonal and stored
// with setvector. Every output byte must agree, whatever order or store
// path the library takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "contscalararray.h"
#include "floatbits.h"
#include "preintegrate/extinction.h"
#include "preintegrate/preintegrate.h"
#include "preintegrate/unitstore.h"
#include "scalarconvert.h"

namespace {

// The table as the algorithm states it.
void referencebuild(const scalararray& out, const scalararray& tf) {
  const uint32_t n = tf.count;
  std::vector<float> a(4 * size_t(n) + 4), s(4 * size_t(n) + 4);
  const scalararray scratch = {type_float, 4, n, 4, a.data()};
  if (tf.type == type_float) {
    for (uint32_t k = 0; k < n; ++k)
      std::memcpy(&a[4 * size_t(k)], static_cast<const float*>(tf.data) + size_t(k) * tf.stride, 16);
  } else {
    ASSERT_EQ(convert(&scratch, &tf), 0u);
  }
  for (uint32_t c = 0; c < 4 && n > 0; ++c) s[c] = a[c];
  for (uint32_t k = 1; k < n; ++k)
    for (uint32_t c = 0; c < 4; ++c)
      s[4 * k + c] = ((a[4 * k + c] + a[4 * (k - 1) + c]) * 0.5f) + s[4 * (k - 1) + c];

  char* p = static_cast<char*>(out.data);
  for (uint32_t row = 0; row < n; ++row)
    for (uint32_t column = 0; column < n; ++column) {
      const uint32_t lo = std::min(row, column), hi = std::max(row, column), d = hi - lo;
      float entry[4];
      float x;
      if (d == 0) {
        float c[4];
        getvector(c, tf.type, static_cast<const char*>(tf.data) + size_t(row) * tf.stride * typesize[tf.type], 4);
        std::copy(c, c + 3, entry);
        x = c[3];
      } else {
        const float q = 1.0f / static_cast<float>(d);
        for (uint32_t c = 0; c < 3; ++c) entry[c] = (s[4 * hi + c] - s[4 * lo + c]) * q;
        x = static_cast<float>((double(s[4 * hi + 3]) - double(s[4 * lo + 3])) * double(q));
      }
      const float extinction = static_cast<float>(std::exp(-double(x)));
      entry[3] = static_cast<float>((1.0 - double(extinction)) * double(1.0039f));
      for (float& v : entry) {
        v = v < 1.0f ? v : 1.0f;  // a NaN gives 1
        v = v > 0.0f ? v : 0.0f;  // -0 gives +0
      }
      setvector(p, out.type, entry, 4);
      p += size_t(out.stride) * typesize[out.type];
    }
}

// Stored scalars of every kind: inside and outside the normalised range,
// the type's extremes, and for float NaNs and infinities.
void fillrandom(void* data, uint32_t type, size_t scalars, uint32_t stride, std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 15);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-3.0f, 4.0f);
  std::uniform_int_distribution<int64_t> bits(INT32_MIN, UINT32_MAX);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            -0.0f, 1e30f, -1e30f, 1.0f};
  char* bytes = static_cast<char*>(data);
  for (size_t k = 0; k < scalars; ++k) {
    const int which = kind(rng);
    // Extinctions of 0 in runs: a zero extinction integral between entries.
    const bool zero = (k % stride) == 3 && (k / stride) % 5 < 2;
    char* p = bytes + k * typesize[type];
    if (type == type_float) {
      float v = which < 8 ? unit(rng) : which < 12 ? wide(rng) : specials[bits(rng) & 7];
      if (zero) v = 0.0f;
      std::memcpy(p, &v, 4);
    } else {
      // Integers: raw bits, small values, and the extremes of each width.
      int64_t v = which < 8 ? bits(rng) : which < 13 ? bits(rng) % 300 : (which & 1 ? INT64_MAX : INT64_MIN);
      if (zero) v = 0;
      if (typesize[type] == 1) {
        const int8_t w = static_cast<int8_t>(std::clamp<int64_t>(v, -128, 255));
        std::memcpy(p, &w, 1);
      } else if (typesize[type] == 2) {
        const uint16_t w = static_cast<uint16_t>(v == INT64_MAX ? 0xFFFF : v == INT64_MIN ? 0x8000 : v);
        std::memcpy(p, &w, 2);
      } else {
        const uint32_t w = static_cast<uint32_t>(v == INT64_MAX ? 0xFFFFFFFF : v == INT64_MIN ? 0x80000000 : v);
        std::memcpy(p, &w, 4);
      }
    }
  }
}

const char* const typenames[] = {"float", "int8", "uint8", "int16", "uint16", "int32", "uint32"};

struct layout {
  uint32_t n, outstride, tfstride, outshift;
};

// Runs preintbuild and the reference on equal copies of the same storage,
// with sentinels past the table, and compares every byte.
void expectasreference(uint32_t outtype, uint32_t tftype, const layout& l, std::mt19937& rng) {
  const uint32_t count = std::max(l.n * l.n, l.n + 1);
  const size_t outbytes = (size_t(count - 1) * l.outstride + 4) * typesize[outtype];
  const size_t tfbytes = l.n == 0 ? 4 : (size_t(l.n - 1) * l.tfstride + 4) * typesize[tftype];
  const size_t pad = 32;
  std::vector<unsigned char> tfstorage(tfbytes);
  fillrandom(tfstorage.data(), tftype, tfbytes / typesize[tftype], l.tfstride, rng);
  std::vector<unsigned char> expected(l.outshift + outbytes + pad, 0xA5), actual(expected);
  const scalararray tf = {tftype, 4, l.n, l.tfstride, tfstorage.data()};
  scalararray out = {outtype, 4, count, l.outstride, expected.data() + l.outshift};
  referencebuild(out, tf);
  out.data = actual.data() + l.outshift;
  ASSERT_EQ(preintbuild(&out, &tf), 0u);
  const std::string what = std::string("out ") + typenames[outtype] + " tf " + typenames[tftype] +
                           " N " + std::to_string(l.n) + " out stride " + std::to_string(l.outstride) +
                           " tf stride " + std::to_string(l.tfstride) + " shift " +
                           std::to_string(l.outshift);
  for (size_t k = 0; k < expected.size(); ++k)
    if (expected[k] != actual[k]) {
      ADD_FAILURE() << what << ": first difference at byte " << k - l.outshift << " of "
                    << outbytes;
      return;
    }
}

TEST(Preintegrate, EveryTypePairAsTheReference) {
  std::mt19937 rng(20240611);
  for (uint32_t outtype = 0; outtype < scalartypecount; ++outtype)
    for (uint32_t tftype = 0; tftype < scalartypecount; ++tftype)
      for (uint32_t n : {0u, 1u, 2u, 3u, 17u, 35u, 64u})
        for (uint32_t outstride : {4u, 5u, 8u})
          for (uint32_t tfstride : {4u, 7u})
            expectasreference(outtype, tftype, {n, outstride, tfstride, (n + outstride) % 4}, rng);
}

TEST(Preintegrate, OverlappingEntriesAsTheReference) {
  // Entries that share scalars are written in row order: the later one
  // keeps the shared scalars.
  std::mt19937 rng(7);
  for (uint32_t outtype = 0; outtype < scalartypecount; ++outtype)
    for (uint32_t outstride : {0u, 1u, 2u, 3u})
      for (uint32_t n : {1u, 3u, 17u})
        expectasreference(outtype, type_float, {n, outstride, 4, 1}, rng);
}

TEST(Preintegrate, TableOverTheTransferFunctionAsTheReference) {
  // The diagonal reads tf after earlier entries have overwritten it.
  std::mt19937 rng(11);
  for (uint32_t outtype = 0; outtype < scalartypecount; ++outtype)
    for (uint32_t tftype : {uint32_t(type_float), uint32_t(type_uint8), uint32_t(type_int16)})
      for (uint32_t outstride : {4u, 8u}) {
        const uint32_t n = 9, count = n * n;
        const size_t outbytes = (size_t(count - 1) * outstride + 4) * typesize[outtype];
        std::vector<unsigned char> start(outbytes + 64);
        fillrandom(start.data(), tftype, start.size() / typesize[tftype], 4, rng);
        std::vector<unsigned char> expected(start), actual(start);
        // tf starts in row 4 of the table, after entry (4, 0).
        const size_t tfoffset = (4 * n + 1) * outstride * typesize[outtype];
        scalararray out = {outtype, 4, count, outstride, expected.data()};
        scalararray tf = {tftype, 4, n, 4, expected.data() + tfoffset};
        referencebuild(out, tf);
        out.data = actual.data();
        tf.data = actual.data() + tfoffset;
        ASSERT_EQ(preintbuild(&out, &tf), 0u);
        EXPECT_EQ(expected, actual) << "out " << typenames[outtype] << " tf " << typenames[tftype]
                                    << " stride " << outstride;
      }
}

// The four-lane exponential against the library's, rounded to float: a
// sweep of the bit patterns over the whole range it computes itself and
// past it, every lane position, and the inputs whose result is ambiguous
// or special.
TEST(Extinction, FourLanesAsTheLibraryRoundedToFloat) {
  std::vector<float> inputs;
  // Every 61st bit pattern of the positive and negative floats up to 2^7
  // (past the vector reach of 80), and every pattern around 0, 1, 80.
  for (uint32_t bits = 0; bits <= bitsof(128.0f); bits += 61) {
    inputs.push_back(floatof(bits));
    inputs.push_back(-floatof(bits));
  }
  for (float centre : {0.0f, 1.0f, 80.0f, 0.6931472f, 87.33655f, 103.9f})
    for (int d = -3000; d <= 3000; ++d) {
      inputs.push_back(floatof(bitsof(centre) + uint32_t(d)));
      inputs.push_back(-floatof(bitsof(centre) + uint32_t(d)));
    }
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), 1e-30f, 1e30f};
  inputs.insert(inputs.end(), std::begin(specials), std::end(specials));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> wide(-90.0f, 90.0f);
  for (int k = 0; k < 2000000; ++k) inputs.push_back(wide(rng));
  // Each input in each lane position of one group of four, and in each of
  // sixteen lanes of four groups side by side.
  size_t checked = 0;
  for (size_t k = 0; k < inputs.size(); ++k) {
    float lanes[16];
    for (int lane = 0; lane < 16; ++lane) lanes[lane] = inputs[(k + size_t(lane)) % inputs.size()];
    float e[16];
    __m128 x[4], groups[4];
    for (int g = 0; g < 4; ++g) x[g] = _mm_loadu_ps(lanes + 4 * g);
    if (k % 4 == 0) {
      extinctions<4>(x, groups);
      for (int g = 0; g < 4; ++g) _mm_storeu_ps(e + 4 * g, groups[g]);
    } else {
      _mm_storeu_ps(e, extinction4(x[0]));
    }
    for (int lane = 0; lane < (k % 4 == 0 ? 16 : 4); ++lane) {
      const float expected = static_cast<float>(std::exp(-double(lanes[lane])));
      if (bitsof(e[lane]) != bitsof(expected)) {
        ADD_FAILURE() << "x " << lanes[lane] << " (" << std::hex << bitsof(lanes[lane]) << "): "
                      << bitsof(e[lane]) << " for " << bitsof(expected);
        return;
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 2000000u);
}

// Every value an entry can hold, in every type: the store of four lanes
// writes what setvector writes.
template <uint32_t type>
void expectunitstoreassetvector(const std::vector<float>& values) {
  const __m128 scale = _mm_set1_ps(typenorm[type].scale);
  for (size_t k = 0; k + 4 <= values.size(); ++k) {
    unsigned char expected[20], actual[20];
    std::memset(expected, 0xA5, sizeof expected);
    std::memset(actual, 0xA5, sizeof actual);
    // One byte past a 16-byte boundary: host vectors need not be aligned.
    setvector(expected + 1, type, &values[k], 4);
    storeunit<type>(actual + 1, _mm_loadu_ps(&values[k]), scale);
    if (std::memcmp(expected, actual, sizeof expected) != 0) {
      ADD_FAILURE() << typenames[type] << ": " << values[k] << " (" << std::hex << bitsof(values[k])
                    << ")";
      return;
    }
  }
}

template <uint32_t... types>
void expectunitstoresassetvector(const std::vector<float>& values, std::integer_sequence<uint32_t, types...>) {
  (expectunitstoreassetvector<types>(values), ...);
}

TEST(UnitStore, EveryTypeAsSetvectorOverZeroToOne) {
  std::vector<float> values;
  // A sweep of the bit patterns from +0 to 1.0, and the neighbours of each
  // multiple of 1/256, 1/255, 1/127 and 1/32767, where the byte rule and
  // the truncations step.
  for (uint32_t bits = 0; bits <= 0x3F800000; bits += 4099) values.push_back(floatof(bits));
  for (float denominator : {256.0f, 255.0f, 127.0f, 32767.0f})
    for (float k = 0; k <= denominator; ++k) {
      const float v = k / denominator;
      for (float w : {std::nextafter(v, 0.0f), v, std::nextafter(v, 1.0f)})
        if (w <= 1.0f) values.push_back(w);
    }
  values.push_back(1.0f);
  expectunitstoresassetvector(values, std::make_integer_sequence<uint32_t, scalartypecount>());
}

}  // namespace
