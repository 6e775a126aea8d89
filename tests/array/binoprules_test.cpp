// The element rules of the two-input operations, the saturation bounds,
// the shape test and the aligned vector4 gate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "arraykernels/alignedvector4.h"
#include "arraykernels/binop.h"
#include "arraykernels/operandmode.h"
#include "arraykernels/saturation.h"
#include "binopreference.h"
#include "floatbits.h"

namespace {

using namespace binoptest;

// Both tables are read by type word, one row for each of the seven scalar types. The signed lower
// bounds sit one above the type's minimum (-127, not -128), and the 32-bit rows stop at the 16-bit
// limits, so a saturated int32 result ends at 32767.
TEST(SaturationBounds, RowsByOutputTypeAndAForeignTypeWord) {
  EXPECT_EQ(std::vector<int32_t>(satmin, satmin + 7), (std::vector<int32_t>{0, -127, 0, -32767, 0, -32767, 0}));
  EXPECT_EQ(std::vector<int32_t>(satmax, satmax + 7), (std::vector<int32_t>{1, 127, 255, 32767, 65535, 32767, 65535}));
  // The member's scalar does not choose the row: ret's type word does.
  EXPECT_EQ(satboundsof<int8_t>(type_uint16).hi, 65535);
  // The int8 row comes back converted to the member's scalar, so a float member can clamp to -127
  // without leaving float arithmetic.
  EXPECT_EQ(satboundsof<float>(type_int8).lo, -127.0f);
  // A type word that is no scalar type gives the member's own row.
  for (uint32_t foreign : {7u, 99u, 0xFFFFFFFFu}) {
    // 7 is the first word past the seven rows, so indexing the tables with it unchecked would read
    // beyond them.
    EXPECT_EQ(satboundsof<int8_t>(foreign).lo, -127);
    EXPECT_EQ(satboundsof<uint32_t>(foreign).hi, 65535);
    EXPECT_EQ(satboundsof<float>(foreign).hi, 1.0f);
  }
}

// An input fits when the last vectordim is 1 or equals arg0's. {1, 1} meets both conditions and
// counts as broadcast. {0, 0} fits as equal, so this test alone does not refuse vectors without
// components.
TEST(ShapeTest, ModeFromTheLastInputOrAMisfit) {
  struct row {
    uint32_t arg0vectordim, lastvectordim;
    bool fits;
    operandmode mode;
  };
  const row rows[] = {
      {3, 1, true, operandmode::broadcast},  {1, 1, true, operandmode::broadcast},
      {4, 4, true, operandmode::fullvector}, {2, 2, true, operandmode::fullvector},
      {3, 2, false, operandmode::fullvector}, {4, 3, false, operandmode::fullvector},
      {1, 4, false, operandmode::fullvector}, {0, 0, true, operandmode::fullvector},
  };
  for (const row& r : rows) {
    const scalararray arg0 = {type_float, r.arg0vectordim, 9, 9, nullptr};
    const scalararray last = {type_float, r.lastvectordim, 9, 9, nullptr};
    EXPECT_EQ(shapefits(arg0, last), r.fits) << r.arg0vectordim << "," << r.lastvectordim;
    // The mode is compared only for shapes that fit; in the misfit rows the mode column is never
    // read.
    if (r.fits) {
      EXPECT_EQ(modeof(last), r.mode) << r.arg0vectordim << "," << r.lastvectordim;
    }
  }
}

// The gate asks for vectordim 4, data on 16-byte boundaries and steps that keep every vector
// there. Strides count scalars: 4 and 8 floats move 16 and 32 bytes and 0 stays put, while a
// stride of 1 puts the second vector 4 bytes past a boundary.
TEST(AlignedVector4Gate, RunsAndRegions) {
  alignas(16) float cells[16];
  const void* aligned = cells;
  const void* off = cells + 2;  // 8 bytes past a boundary
  struct row {
    uint32_t vectordim, strides[3];
    bool offdata;
    uint32_t skip;  // every skip of the region but arg0's row skip, which is 16
    bool run, region;
  };
  // The last row is the one where run and region part: strides and data pass, but a skip of 8
  // would move later rows off the boundary. A run has no skips, so it still passes.
  const row rows[] = {
      {4, {4, 4, 4}, false, 0, true, true},   {4, {4, 8, 0}, false, 32, true, true},
      {3, {4, 4, 4}, false, 0, false, false}, {4, {4, 4, 1}, false, 0, false, false},
      {4, {4, 4, 4}, true, 0, false, false},  {4, {4, 4, 4}, false, 8, true, false},
  };
  for (const row& r : rows) {
    const void* data[3] = {aligned, aligned, r.offdata ? off : aligned};
    const rundesc<3> run = {r.vectordim, {r.strides[0], r.strides[1], r.strides[2]}, 12, 3};
    EXPECT_EQ(alignedvector4(run, data), r.run);
    // Skips come in pairs per operand, row skip first. Arg0's row skip stays 16, so the passing
    // rows also show that operands may skip by different amounts.
    regiondesc<3> region = {{r.strides[0], r.strides[1], r.strides[2]},
                            {{r.skip, r.skip}, {16, r.skip}, {r.skip, r.skip}},
                            2, r.vectordim, 4, 3};
    EXPECT_EQ(alignedvector4(region, data), r.region);
  }
}

// One element through the member of T in scalar code (vectordim 1 never
// passes the gate).
template <typename T>
T binopone(uint32_t op, T a, T b, uint32_t rettype = typeofT<T>) {
  // The records point at this local and at the by-value parameters, so they hold only for the
  // length of the call. T picks the table member while rettype fills only ret's type word, which
  // lets a test set the two apart.
  T r = T(0);
  const scalararray ret = {rettype, 1, 1, 1, &r}, arg0 = {typeofT<T>, 1, 1, 1, &a}, arg1 = {typeofT<T>, 1, 1, 1, &b};
  // The run is described by hand as vectordim, strides of ret, arg0 and arg1, total scalars and
  // vectors. Calling the table directly skips binop's type checks, which refuse type words that
  // disagree.
  rundesc<3> desc = {1, {1, 1, 1}, 1, 1};
  EXPECT_EQ(binop1dtable[typeofT<T>](op, &desc, &ret, &arg0, &arg1), 0u);
  return r;
}

TEST(ElementRules, WorkedValuesOfEveryType) {
  // A double holds every 32-bit integer exactly, so one table serves all the types. Each a and b
  // must lie in its row's type, because converting an out-of-range double to an integer is
  // undefined.
  struct row {
    uint32_t type, op;
    double a, b, expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Plain integer results keep the low bits: 100 + 100 is 200, read as int8 200 - 256 = -56. For
  // uint16, 49152 * 49152 is 2415919104, too big for the signed int its operands promote to, and
  // its low 16 bits are 0. Dividing -2147483648 by -1 gives 2^31, which int32 cannot hold: div
  // wraps back to the dividend, divsat gives 32767.
  const row rows[] = {
      {type_int8, op_add, 100, 100, -56},           {type_int8, op_addsat, 100, 100, 127},
      {type_uint8, op_sub, 3, 5, 254},              {type_uint8, op_subsat, 3, 5, 0},
      {type_int16, op_mul, 256, 256, 0},            {type_int16, op_mulsat, 256, 256, 32767},
      {type_uint16, op_mul, 256, 257, 256},         {type_uint16, op_mulsat, 256, 257, 65535},
      {type_int32, op_add, 32768, 32768, 65536},    {type_int32, op_addsat, 32768, 32768, 32767},
      {type_uint32, op_sub, 5, 7, 4294967294.0},    {type_uint32, op_subsat, 5, 7, 0},
      {type_int8, op_div, -128, -1, -128},          {type_int8, op_divsat, -128, -1, 127},
      {type_int16, op_div, -32768, -1, -32768},     {type_int32, op_div, -2147483648.0, -1, -2147483648.0},
      {type_int32, op_divsat, -2147483648.0, -1, 32767},
      {type_int8, op_div, 7, -2, -3},               {type_int8, op_div, -7, 2, -3},
      {type_uint8, op_min, 255, 1, 1},              {type_int8, op_min, -1, 1, -1},
      {type_uint16, op_max, 65535, 1, 65535},       {type_uint16, op_mulsat, 49152, 49152, 65535},
      {type_uint16, op_mul, 49152, 49152, 0},       {type_uint32, op_addsat, 3221225472.0, 1, 65535},
      {type_int32, op_subsat, -32767, 32767, -32767}, {type_int32, op_add, 131072, 0, 131072},
      {type_int32, op_addsat, 131072, 0, 32767},    {type_int8, op_addsat, -100, -100, -127},
      {type_uint8, op_add, 200, 100, 44},           {type_uint32, op_mul, 4294967295.0, 4294967295.0, 1},
      {type_uint32, op_mulsat, 4294967295.0, 4294967295.0, 65535},
      {type_int32, op_mul, -2147483648.0, -1, -2147483648.0},
      // A zero divisor: 0 for div, for divsat the bound of the dividend's sign.
      {type_int16, op_div, 5, 0, 0},                {type_int16, op_divsat, 5, 0, 32767},
      {type_int16, op_divsat, -5, 0, -32767},       {type_int16, op_divsat, 0, 0, 0},
      {type_uint32, op_divsat, 9, 0, 65535},        {type_int32, op_div, -2147483648.0, 0, 0},
      {type_float, op_add, 0.75, 0.5, 1.25},        {type_float, op_addsat, 0.75, 0.5, 1.0},
      {type_float, op_sub, 0.25, 0.5, -0.25},       {type_float, op_subsat, 0.25, 0.5, 0.0},
      {type_float, op_min, nan, 2, 2},              {type_float, op_min, 2, nan, nan},
      {type_float, op_mulsat, 4, 0.5, 1},           {type_float, op_divsat, 1, 0, 1},
      {type_float, op_divsat, -1, 0, 0},            {type_float, op_div, -1, 0, -inf},
      {type_float, op_addsat, nan, 0.5, nan},       {type_float, op_divsat, 0, 0, nan},
  };
  for (const row& r : rows) {
    double got = 0;
    switch (r.type) {
      case type_float: got = binopone<float>(r.op, float(r.a), float(r.b)); break;
      case type_int8: got = binopone<int8_t>(r.op, int8_t(r.a), int8_t(r.b)); break;
      case type_uint8: got = binopone<uint8_t>(r.op, uint8_t(r.a), uint8_t(r.b)); break;
      case type_int16: got = binopone<int16_t>(r.op, int16_t(r.a), int16_t(r.b)); break;
      case type_uint16: got = binopone<uint16_t>(r.op, uint16_t(r.a), uint16_t(r.b)); break;
      case type_int32: got = binopone<int32_t>(r.op, int32_t(int64_t(r.a)), int32_t(int64_t(r.b))); break;
      default: got = binopone<uint32_t>(r.op, uint32_t(r.a), uint32_t(r.b)); break;
    }
    // NaN equals nothing, itself included, so it needs its own check. EXPECT_EQ also takes -0.0
    // for 0.0, which is why the signed zeros below are compared by their bits.
    if (std::isnan(r.expected))
      EXPECT_TRUE(std::isnan(got)) << "type " << r.type << " op " << r.op << ": " << r.a << ", " << r.b;
    else
      EXPECT_EQ(got, r.expected) << "type " << r.type << " op " << r.op << ": " << r.a << ", " << r.b;
  }
  // Signed zeros: ties give b.
  EXPECT_EQ(bitsof(binopone<float>(op_max, 0.0f, -0.0f)), bitsof(-0.0f));
  EXPECT_EQ(bitsof(binopone<float>(op_max, -0.0f, 0.0f)), bitsof(0.0f));
  EXPECT_EQ(bitsof(binopone<float>(op_min, 0.0f, -0.0f)), bitsof(-0.0f));
  // The scalar clamp keeps -0.0.
  EXPECT_EQ(bitsof(binopone<float>(op_mulsat, -0.0f, 0.5f)), bitsof(-0.0f));
}

// These calls give ret a type word other than the member's. With int16 bounds the sum 200 is under
// 32767 and passes unclamped, then its low 8 bits are stored and read as -56.
TEST(ElementRules, AForeignRetTypeTakesTheMembersOwnBounds) {
  EXPECT_EQ(binopone<int8_t>(op_addsat, 100, 100, 99), 127);
  EXPECT_EQ(binopone<int8_t>(op_subsat, -100, 100, 7), -127);
  EXPECT_EQ(binopone<uint16_t>(op_mulsat, 300, 300, 0xFFFFFFFFu), 65535);
  EXPECT_EQ(binopone<float>(op_addsat, 0.75f, 0.5f, 12), 1.0f);
  // A scalar type of other bounds is obeyed, its clamped value stored in
  // the member's width.
  EXPECT_EQ(binopone<int8_t>(op_addsat, 100, 100, type_int16), int8_t(200 - 256));
}

template <typename T>
class ElementRulesOfEveryType : public ::testing::Test {};
TYPED_TEST_SUITE(ElementRulesOfEveryType, everyscalartype);

// Every pair of edge values through every operation, in both modes, in the
// scalar code (vectordim 3 and 2 never pass the gate), against the rules.
TYPED_TEST(ElementRulesOfEveryType, EdgeValuesThroughEveryOperationInBothModes) {
  using T = TypeParam;
  // The list's length differs by type, so the array sizes below are worked out from m: int8 has 13
  // values, float 24.
  const std::vector<T> edges = edgevalues<T>();
  const size_t m = edges.size();
  for (uint32_t op : binops) {
    // broadcast: vectors of three a's, each with one b.
    {
      // Rounding up gives enough groups of three to cover all m values of a, and each group is
      // repeated for each b. For int8, 13 values make 5 groups and 65 vectors.
      const size_t groups = (m + 2) / 3, vectors = groups * m;
      std::vector<T> a(vectors * 3), b(vectors), r(vectors * 3, T(0));
      for (size_t j = 0; j < m; ++j)
        for (size_t g = 0; g < groups; ++g) {
          // Vector j * groups + g pairs b's value j with a's group g. The modulo fills the last
          // group from the start of the list: for int8, group 4 holds values 12, 0 and 1.
          b[j * groups + g] = edges[j];
          for (size_t c = 0; c < 3; ++c) a[(j * groups + g) * 3 + c] = edges[(g * 3 + c) % m];
        }
      const scalararray ret = {typeofT<T>, 3, uint32_t(vectors), 3, r.data()};
      const scalararray arg0 = {typeofT<T>, 3, uint32_t(vectors), 3, a.data()};
      const scalararray arg1 = {typeofT<T>, 1, uint32_t(vectors), 1, b.data()};
      // Arg1 has one component and stride 1, so it moves on with each vector. For int8 the totals
      // are 195 scalars in 65 vectors.
      rundesc<3> desc = {3, {3, 3, 1}, uint32_t(vectors * 3), uint32_t(vectors)};
      ASSERT_EQ(binop1dtable[typeofT<T>](op, &desc, &ret, &arg0, &arg1), 0u);
      // Scalar k belongs to vector k / 3, whose single b served all three components: k = 34 is
      // component 1 of vector 11. The unary plus below prints 8-bit values as numbers, not
      // characters.
      for (size_t k = 0; k < r.size(); ++k)
        ASSERT_TRUE(samebits(r[k], reference(op, a[k], b[k / 3])))
            << "broadcast op " << op << ": " << +a[k] << ", " << +b[k / 3] << " gave " << +r[k];
    }
    // fullvector: every pair flattened into vectors of two.
    {
      // The count is rounded up to even so that it splits into vectors of two: for int8, 169 pairs
      // become 170, in 85 vectors.
      const size_t pairs = m * m + m * m % 2;
      std::vector<T> a(pairs), b(pairs), r(pairs, T(0));
      // The value of a changes every m pairs while b runs through the list: for int8, k = 30 pairs
      // values 2 and 4. The modulo on k / m matters for the padding pair, where 169 / 13 = 13
      // would index past the end; it wraps to value 0.
      for (size_t k = 0; k < pairs; ++k) a[k] = edges[k / m % m], b[k] = edges[k % m];
      const scalararray ret = {typeofT<T>, 2, uint32_t(pairs / 2), 2, r.data()};
      const scalararray arg0 = {typeofT<T>, 2, uint32_t(pairs / 2), 2, a.data()};
      const scalararray arg1 = {typeofT<T>, 2, uint32_t(pairs / 2), 2, b.data()};
      rundesc<3> desc = {2, {2, 2, 2}, uint32_t(pairs), uint32_t(pairs / 2)};
      ASSERT_EQ(binop1dtable[typeofT<T>](op, &desc, &ret, &arg0, &arg1), 0u);
      for (size_t k = 0; k < pairs; ++k)
        ASSERT_TRUE(samebits(r[k], reference(op, a[k], b[k])))
            << "fullvector op " << op << ": " << +a[k] << ", " << +b[k] << " gave " << +r[k];
    }
  }
}

}  // namespace
