// Sizes computed from 32-bit words: exact while they fit in 64 bits,
// marked past 2^64 - 1 otherwise (never wrapped), and compared as exact
// arithmetic would compare them.
#include <gtest/gtest.h>

#include <cstdint>

#include "checkedsize.h"

namespace {

// Tests a size type that adds and multiplies like exact arithmetic until a result needs more than
// 64 bits, and from then on carries a mark in place of a value. The first table covers sums and
// products, the second the six comparisons; both use past, the smallest size that no longer fits.
constexpr uint64_t max64 = UINT64_MAX;
constexpr uint64_t word = 0xFFFFFFFFu;
constexpr checkedsize past = checkedsize(max64) + 1;

static_assert((checkedsize(word) * word + word).value() == max64 - word, "usable in constant expressions");

TEST(CheckedSize, SumsAndProductsFitOrArePast) {
  struct row {
    const char* what;
    checkedsize size;
    bool fits;
    uint64_t value;  // 0 for a size that does not fit
  };
  // A zero factor beats the mark in either order, because the exact product is 0, while adding
  // zero or multiplying by one leaves a past size marked.
  const row rows[] = {
      // (2^32 - 1) * stride (2^32 - 1) + vectordim (2^32 - 1) = 2^64 - 2^32
      {"largest strided walk", checkedsize(word) * word + word, true, max64 - word},
      {"largest strided walk in 4-byte scalars", (checkedsize(word) * word + word) * 4, false, 0},
      {"three 32-bit sizes", checkedsize(word) * word * word, false, 0},
      {"2^32 * (2^32 - 1)", checkedsize(uint64_t(1) << 32) * word, true, max64 - word},
      {"2^32 * 2^32", checkedsize(uint64_t(1) << 32) * (uint64_t(1) << 32), false, 0},
      {"the last sum that fits", checkedsize(max64 - 1) + 1, true, max64},
      {"one past", past, false, 0},
      {"past plus zero", past + 0, false, 0},
      {"past times one", past * 1, false, 0},
      {"zero times a past size", checkedsize(0) * past, true, 0},
      {"a past size times zero", past * 0, true, 0},
      {"past times past", past * past, false, 0},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.size.fits(), r.fits) << r.what;
    // value() is read only for rows that fit; for the others this line compares 0 with 0 and the
    // check of fits() decides.
    EXPECT_EQ(r.fits ? r.size.value() : 0, r.value) << r.what;
  }
}

TEST(CheckedSize, PastSizesCompareAboveEverySizeThatFits) {
  struct row {
    checkedsize a;
    checkedsize b;
    bool less;
    bool equal;
  };
  // Past against max64 is neither less nor equal, so the mark differs from a value capped at the
  // maximum. Two past sizes count as equal.
  const row rows[] = {
      {past, max64, false, false}, {max64, past, true, false}, {0, past, true, false},
      {past, past, false, true},   {5, 7, true, false},        {7, 5, false, false},
      {7, 7, false, true},         {max64, max64, false, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const row& r = rows[i];
    EXPECT_EQ(r.a < r.b, r.less) << "row " << i;
    EXPECT_EQ(r.a == r.b, r.equal) << "row " << i;
    EXPECT_EQ(r.a != r.b, !r.equal) << "row " << i;
    EXPECT_EQ(r.a > r.b, !r.less && !r.equal) << "row " << i;
    EXPECT_EQ(r.a <= r.b, r.less || r.equal) << "row " << i;
    EXPECT_EQ(r.a >= r.b, !r.less) << "row " << i;
  }
}

}  // namespace
