// Float arrays for the vector-geometry tests: 16-byte aligned storage
// shifted by a chosen number of bytes, every float a sentinel until set, so
// that a test sees each float a kernel writes outside the vectors of its
// output; and calls of the table members by their form.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "floatbits.h"
#include "arraygeometry/vectorop.h"

constexpr uint32_t sentinelbits = 0xDEADBEEFu;

// Storage for `count` vectors of d floats `stride` floats apart (the
// stride taken in whole vectors, as the kernels take it), `shift` bytes
// past a 16-byte boundary, with spare floats past the end.
class vectorbuffer {
 public:
  vectorbuffer(uint32_t d, uint32_t count, uint32_t stride, size_t shift = 0)
      : d_(d), count_(count), stride_(stride), step_(stride / d * d), shift_(shift) {
    floats_ = (count == 0 ? 0 : size_t(count - 1) * step_ + d) + spare;
    block_.reset(static_cast<unsigned char*>(alignedmalloc(floats_ * 4 + shift, 16)));
    for (size_t i = 0; i < floats_; ++i) setbits(i, sentinelbits);
  }

  scalararray record() const { return {type_float, d_, count_, stride_, data()}; }
  void* data() const { return block_.get() + shift_; }
  uint32_t step() const { return step_; }

  float at(size_t i) const { return loadfloat(i); }
  uint32_t bitsat(size_t i) const { return bitsof(loadfloat(i)); }
  void set(size_t i, float v) { std::memcpy(block_.get() + shift_ + 4 * i, &v, 4); }
  void setbits(size_t i, uint32_t bits) { set(i, floatof(bits)); }

  // Component c of vector k.
  float get(uint32_t k, uint32_t c) const { return at(size_t(k) * step_ + c); }
  void set(uint32_t k, uint32_t c, float v) { set(size_t(k) * step_ + c, v); }
  void setvector(uint32_t k, const std::vector<float>& v) {
    for (uint32_t c = 0; c < v.size(); ++c) set(k, c, v[c]);
  }
  std::vector<float> vector(uint32_t k) const {
    std::vector<float> v(d_);
    for (uint32_t c = 0; c < d_; ++c) v[c] = get(k, c);
    return v;
  }
  // Every component of every vector, in order.
  std::vector<uint32_t> vectorbits() const {
    std::vector<uint32_t> bits;
    for (uint32_t k = 0; k < count_; ++k)
      for (uint32_t c = 0; c < d_; ++c) bits.push_back(bitsof(get(k, c)));
    return bits;
  }

  // Fails for every float outside the first `written` vectors that is no
  // longer the sentinel: the gaps of a strided array and the spare floats.
  void expectonlyvectorswritten(const std::string& what, uint32_t written) const {
    std::vector<bool> vectorfloat(floats_, false);
    for (uint32_t k = 0; k < written && k < count_; ++k)
      for (uint32_t c = 0; c < d_; ++c) vectorfloat[size_t(k) * step_ + c] = true;
    for (size_t i = 0; i < floats_; ++i) {
      if (vectorfloat[i]) continue;
      EXPECT_EQ(bitsat(i), sentinelbits) << what << ": float " << i << " written";
    }
  }
  void expectonlyvectorswritten(const std::string& what) const { expectonlyvectorswritten(what, count_); }

 private:
  static constexpr size_t spare = 8;
  float loadfloat(size_t i) const {
    float v;
    std::memcpy(&v, block_.get() + shift_ + 4 * i, 4);
    return v;
  }
  struct freeblock {
    void operator()(unsigned char* p) const { alignedfree(p); }
  };

  uint32_t d_, count_, stride_, step_;
  size_t shift_, floats_;
  std::unique_ptr<unsigned char, freeblock> block_;
};

// A matrix of 16 floats at a chosen shift in bytes from a 16-byte boundary.
class matrixbuffer {
 public:
  explicit matrixbuffer(const std::vector<float>& m, size_t shift = 0) : shift_(shift) {
    std::memcpy(storage_ + shift, m.data(), 64);
  }
  const float* floats() const { return reinterpret_cast<const float*>(storage_ + shift_); }

 private:
  alignas(16) unsigned char storage_[64 + 16];
  size_t shift_;
};

inline std::vector<float> identitymatrix() {
  std::vector<float> m(16, 0.0f);
  for (int e = 0; e < 16; e += 5) m[e] = 1.0f;
  return m;
}

inline vectorinplacefn inplacemember(uint32_t slot) { return std::get<vectorinplacefn>(vectoroptable[slot]); }
inline vectorretfn retmember(uint32_t slot) { return std::get<vectorretfn>(vectoroptable[slot]); }
inline arclengthfn arclengthmember(uint32_t slot) { return std::get<arclengthfn>(vectoroptable[slot]); }

// Equal to the bit, NaNs included.
inline void expectbits(const std::vector<float>& got, const std::vector<float>& expected, const std::string& what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t c = 0; c < got.size(); ++c)
    EXPECT_EQ(bitsof(got[c]), bitsof(expected[c]))
        << what << ", component " << c << ": " << got[c] << " instead of " << expected[c];
}

// Equal, any NaN matching any NaN: for results whose NaN payload the
// arithmetic chooses.
inline void expectvalues(const std::vector<float>& got, const std::vector<float>& expected, const std::string& what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t c = 0; c < got.size(); ++c) {
    if (std::isnan(expected[c])) {
      EXPECT_TRUE(std::isnan(got[c])) << what << ", component " << c << ": " << got[c] << " instead of NaN";
    } else {
      EXPECT_EQ(bitsof(got[c]), bitsof(expected[c]))
          << what << ", component " << c << ": " << got[c] << " instead of " << expected[c];
    }
  }
}
