// A 4x4 single-precision matrix stored column by column: elements 4i to
// 4i + 3 are column i, the image of axis i; column 3 holds the translation.
// Four-lane code moves whole columns, hence the 16-byte alignment.
#pragma once

#include <cstring>

class alignas(16) matrix4x4 {
 public:
  float m[16];

  float* column(int i) { return m + 4 * i; }
  const float* column(int i) const { return m + 4 * i; }

  // Ones on the diagonal (elements 0, 5, 10, 15), zeros elsewhere.
  void matrixidentity() {
    for (int e = 0; e < 16; ++e) m[e] = (e % 5 == 0) ? 1.0f : 0.0f;
  }

  // Copies the 16 floats of src; gives this matrix.
  matrix4x4& matrixcopy(const matrix4x4& src) {
    std::memcpy(m, src.m, sizeof m);
    return *this;
  }
};

static_assert(sizeof(matrix4x4) == 64 && alignof(matrix4x4) == 16, "16 floats, column groups aligned");
