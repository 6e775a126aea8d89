// The blend run kernels and the run dispatcher: descriptors, refusals,
// reports, the walk of every layout, grouping into fours, and the
// four-lane paths against the scalar code.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "reports.h"
#include "arraykernels/blendlanes.h"
#include "blendarrays.h"

namespace {

std::vector<uint32_t> words(const rundesc<4>& d) {
  return {d.vectordim, d.stride[0], d.stride[1], d.stride[2], d.stride[3], d.total, d.count};
}

template <typename T>
class BlendRun : public ::testing::Test {};
TYPED_TEST_SUITE(BlendRun, everyscalartype);

// A foreign operation gives 1 and a weight that fits arg0 neither way
// gives 0, before any other test: nothing written, the descriptor as it
// was. The aligned vector4 run of the float member's four-lane path too.
TYPED_TEST(BlendRun, RefusedCallsTouchNothing) {
  using T = TypeParam;
  guardedarray<T> ret(0, 4, 3, 4), arg0(1, 4, 3, 4), arg1(2, 4, 3, 4), weight(3, 4, 3, 4),
      misfit(3, 2, 6, 2);
  const std::vector<T> before = ret.storage;
  struct refusal {
    uint32_t op;
    const scalararray* weight;
    uint32_t result;
  };
  for (const refusal& r : {refusal{op_divsat, &weight.record, 1}, refusal{16, &weight.record, 1},
                           refusal{op_clear, &weight.record, 1}, refusal{op_lerp, &misfit.record, 0},
                           refusal{16, &misfit.record, 0}}) {
    for (const rundesc<4>& filled : {rundesc<4>{4, {4, 4, 4, 4}, 12, 3}, rundesc<4>{4, {4, 4, 4, 4}, 14, 3},
                                     rundesc<4>{3, {4, 4, 4, 4}, 9, 3}}) {
      rundesc<4> desc = filled;
      EXPECT_EQ(blend1dtable[scalartypeof<T>](r.op, &desc, &ret.record, &arg0.record, &arg1.record, r.weight),
                r.result)
          << "op " << r.op;
      EXPECT_EQ(words(desc), words(filled)) << "op " << r.op;
      EXPECT_EQ(ret.storage, before) << "op " << r.op;
    }
  }
}

// Two groups of four and a tail of three, with one weight for the whole
// run (the tail's included) or one weight vector per group: the result of
// the rules for all eleven scalars, the descriptor consumed.
TYPED_TEST(BlendRun, MainPassAndTail) {
  using T = TypeParam;
  for (uint32_t weightstride : {0u, 4u}) {
    for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
      // A weight vector per group is arg0's shape: records of vector4s.
      const uint32_t d = weightstride == 0 ? 1 : 4, n = weightstride == 0 ? 11 : 3;
      guardedarray<T> ret(0, d, n, d), arg0(1, d, n, d), arg1(2, d, n, d), weight(3, d, n, weightstride);
      std::vector<T> expected = ret.storage;
      for (size_t k = 0; k < 11; ++k)
        expected[ret.first + k] = referenceblend(op, arg0.value(k), arg1.value(k),
                                                 weight.value(weightstride == 0 ? 0 : k),
                                                 referencelo[scalartypeof<T>], referencehi[scalartypeof<T>]);
      rundesc<4> desc = {4, {4, 4, 4, weightstride}, 11, 2};
      EXPECT_EQ(blend1dtable[scalartypeof<T>](op, &desc, &ret.record, &arg0.record, &arg1.record,
                                              &weight.record),
                0u);
      EXPECT_EQ(storagediff(ret.storage, expected, ret.first), "") << "op " << op << " weight stride " << weightstride;
      EXPECT_EQ(words(desc), (std::vector<uint32_t>{0, 3, 3, 3, weightstride == 0 ? 0u : 3u, 0, 1}));
    }
  }
}

// A run of nothing writes nothing and gives 0, whatever the path.
TYPED_TEST(BlendRun, EmptyRun) {
  using T = TypeParam;
  guardedarray<T> ret(0, 4, 1, 4), arg0(1, 4, 1, 4), arg1(2, 4, 1, 4), weight(3, 1, 1, 0);
  const std::vector<T> before = ret.storage;
  for (uint32_t vectordim : {1u, 4u}) {
    rundesc<4> desc = {vectordim, {vectordim, vectordim, vectordim, 0}, 0, 0};
    EXPECT_EQ(blend1dtable[scalartypeof<T>](op_lerp, &desc, &ret.record, &arg0.record, &arg1.record,
                                            &weight.record),
              0u);
    EXPECT_EQ(ret.storage, before);
  }
}

// A pass of a vectordim outside 1 to 4 is reported with the line of the
// member, mode and operation and writes nothing; a rest of more than four
// scalars is reported by the step and then dropped by the next pass.
TYPED_TEST(BlendRun, ReportsOfInconsistentDescriptors) {
  using T = TypeParam;
  const bool isfloat = std::is_same_v<T, float>;
  const int broadcastlines[2][4] = {{1781, 1797, 1811, 1827}, {1953, 1969, 1983, 1999}};
  const int fullvectorlines[2][4] = {{1848, 1865, 1879, 1895}, {2019, 2034, 2049, 2065}};
  guardedarray<T> ret(0, 1, 10, 1), arg0(1, 1, 10, 1), arg1(2, 1, 10, 1), one(3, 1, 10, 1), full(3, 1, 10, 1);
  full.record.vectordim = arg0.record.vectordim = 5;
  const std::vector<T> before = ret.storage;
  for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
    for (bool broadcast : {true, false}) {
      reportcapture capture;
      rundesc<4> desc = {5, {5, 5, 5, 5}, 10, 2};
      EXPECT_EQ(blend1dtable[scalartypeof<T>](op, &desc, &ret.record, &arg0.record, &arg1.record,
                                              broadcast ? &one.record : &full.record),
                0u);
      const int line = (broadcast ? broadcastlines : fullvectorlines)[isfloat][op - op_lerp];
      EXPECT_EQ(capture.reports(), (std::vector<std::string>{reportline(line, nevergethere)}));
      EXPECT_EQ(ret.storage, before);
      EXPECT_EQ(desc.total, 0u);
    }
  }
  arg0.record.vectordim = 1;
  reportcapture capture;
  rundesc<4> desc = {1, {1, 1, 1, 1}, 10, 2};
  EXPECT_EQ(blend1dtable[scalartypeof<T>](op_madd, &desc, &ret.record, &arg0.record, &arg1.record,
                                          &one.record),
            0u);
  EXPECT_EQ(capture.reports(),
            (std::vector<std::string>{reportline(645, "vectordim <= 4"),
                                      reportline(isfloat ? 1983 : 1811, nevergethere)}));
  std::vector<T> expected = before;
  for (size_t k = 0; k < 2; ++k)
    expected[ret.first + k] = referenceblend(op_madd, arg0.value(k), arg1.value(k), one.value(k),
                                             referencelo[scalartypeof<T>], referencehi[scalartypeof<T>]);
  EXPECT_EQ(storagediff(ret.storage, expected, ret.first), "");
}

// Broadcast with ret over the weight's storage (the same data and
// stride): every component of a vector meets the weight as it was before
// the vector was written.
TYPED_TEST(BlendRun, BroadcastWeightUnderRet) {
  using T = TypeParam;
  for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
    guardedarray<T> ret(3, 3, 5, 3), arg0(1, 3, 5, 3), arg1(2, 3, 5, 3), weight(3, 1, 5, 3);
    const std::vector<T> expected = expectedblend(op, ret, arg0, arg1, weight, 5);
    scalararray under = ret.record;
    under.vectordim = 1;
    EXPECT_EQ(blend(&ret.record, op, &arg0.record, &arg1.record, &under), 0u);
    EXPECT_EQ(storagediff(ret.storage, expected, ret.first), "") << "op " << op;
  }
}

// An array's layout for the dispatcher: vectordim, stride, count and the
// scalars its storage starts past a 16-byte boundary.
struct layout {
  uint32_t vectordim, stride, count;
  size_t offset;
};

template <typename T>
void expectdispatched(uint32_t op, const layout& r, const layout& a, const layout& b, const layout& t,
                      const std::string& what) {
  guardedarray<T> ret(0, r.vectordim, r.count, r.stride, r.offset), arg0(1, a.vectordim, a.count, a.stride, a.offset),
      arg1(2, b.vectordim, b.count, b.stride, b.offset), weight(3, t.vectordim, t.count, t.stride, t.offset);
  const uint32_t n = std::min(std::min(r.count, a.count), std::min(b.count, t.count));
  const std::vector<T> expected = expectedblend(op, ret, arg0, arg1, weight, n);
  const std::vector<T> inputs[3] = {arg0.storage, arg1.storage, weight.storage};
  EXPECT_EQ(blend(&ret.record, op, &arg0.record, &arg1.record, &weight.record), 0u) << what;
  EXPECT_EQ(storagediff(ret.storage, expected, ret.first), "") << what << ", op " << op;
  EXPECT_TRUE(arg0.storage == inputs[0] && arg1.storage == inputs[1] && weight.storage == inputs[2]) << what;
}

// The dispatcher over the layouts it groups into fours and those it walks
// vector by vector: a weight of one value per vector, constant arg0 or
// arg1 vectors, strided arrays, wider inputs, counts that differ.
TYPED_TEST(BlendRun, DispatcherWalksEveryLayoutAsTheRecordsDescribe) {
  using T = TypeParam;
  for (uint32_t d = 1; d <= 4; ++d) {
    const layout compact = {d, d, 7, 0}, strided = {d, d + 2, 7, 0}, constant = {d, 0, 7, 0},
                 wider = {4, 4, 9, 0}, oneweight = {1, 0, 7, 0}, pervector = {1, 1, 7, 0},
                 perstride = {1, d, 7, 0}, fewer = {d, d, 5, 0};
    struct row {
      layout r, a, b, t;
      const char* what;
    };
    const row rows[] = {
        {compact, compact, compact, compact, "compact"},
        {compact, compact, compact, oneweight, "one weight"},
        {compact, compact, compact, pervector, "a weight per vector"},
        {compact, compact, compact, perstride, "a weight per vector at the vectors' stride"},
        {compact, constant, compact, compact, "constant arg0"},
        {compact, compact, constant, oneweight, "constant arg1"},
        {strided, compact, strided, compact, "strided"},
        {compact, wider, wider, wider, "wider inputs"},
        {compact, compact, fewer, compact, "fewer arg1 vectors"},
        {compact, compact, compact, {1, 0, 1, 0}, "one weight, one vector"},
    };
    for (const row& x : rows) {
      // The fullvector weight must have arg0's vectordim.
      layout t = x.t;
      if (t.vectordim != 1) t.vectordim = x.a.vectordim, t.stride = std::max(t.stride, t.vectordim);
      for (uint32_t op = op_lerp; op <= op_maddsat; ++op)
        expectdispatched<T>(op, x.r, x.a, x.b, t, std::string(x.what) + ", vectordim " + std::to_string(d));
    }
  }
}

// Runs the dispatcher refuses: 1, with nothing written.
TEST(BlendDispatch, Refusals) {
  guardedarray<float> ret(0, 3, 4, 3), arg0(1, 3, 4, 3), arg1(2, 3, 4, 3), weight(3, 3, 4, 3);
  const std::vector<float> before = ret.storage;
  struct refusal {
    const char* what;
    void (*spoil)(scalararray& ret, scalararray& arg0, scalararray& arg1, scalararray& weight, uint32_t& op);
  };
  const refusal refusals[] = {
      {"foreign operation", [](scalararray&, scalararray&, scalararray&, scalararray&, uint32_t& op) { op = op_divsat; }},
      {"arg0 of another type", [](scalararray&, scalararray& a, scalararray&, scalararray&, uint32_t&) { a.type = type_int32; }},
      {"arg1 of another type", [](scalararray&, scalararray&, scalararray& b, scalararray&, uint32_t&) { b.type = type_uint32; }},
      {"weight of another type", [](scalararray&, scalararray&, scalararray&, scalararray& t, uint32_t&) { t.type = type_int8; }},
      {"no scalar type", [](scalararray& r, scalararray& a, scalararray& b, scalararray& t, uint32_t&) { r.type = a.type = b.type = t.type = 7; }},
      {"ret of no components", [](scalararray& r, scalararray&, scalararray&, scalararray&, uint32_t&) { r.vectordim = 0; }},
      {"ret of five components", [](scalararray& r, scalararray& a, scalararray& b, scalararray& t, uint32_t&) { r.vectordim = a.vectordim = b.vectordim = t.vectordim = 5; }},
      {"arg0 narrower than ret", [](scalararray&, scalararray& a, scalararray&, scalararray& t, uint32_t&) { a.vectordim = t.vectordim = 2; }},
      {"arg1 narrower than ret", [](scalararray&, scalararray&, scalararray& b, scalararray&, uint32_t&) { b.vectordim = 2; }},
      {"weight neither one nor arg0's", [](scalararray&, scalararray&, scalararray&, scalararray& t, uint32_t&) { t.vectordim = 2; }},
      {"more scalars than a descriptor counts",
       [](scalararray& r, scalararray& a, scalararray& b, scalararray& t, uint32_t&) {
         r.count = a.count = b.count = t.count = 0x60000000;
       }},
      {"storage past the address space",
       [](scalararray&, scalararray& a, scalararray&, scalararray&, uint32_t&) {
         a.stride = 0xFFFFFFFF;
         a.data = reinterpret_cast<void*>(UINTPTR_MAX - 64);
       }},
  };
  for (const refusal& r : refusals) {
    scalararray records[4] = {ret.record, arg0.record, arg1.record, weight.record};
    uint32_t op = op_lerp;
    r.spoil(records[0], records[1], records[2], records[3], op);
    EXPECT_EQ(blend(&records[0], op, &records[1], &records[2], &records[3]), 1u) << r.what;
    EXPECT_EQ(ret.storage, before) << r.what;
  }
}

// Float runs through the dispatcher: the four-lane paths (every array on
// a 16-byte boundary) and the scalar code (any array off it by 1 to 3
// floats) give the rules' bits for every count from 0 to 11 vectors and
// every component count, leaving the guards alone.
TEST(BlendLanes, EveryCountAndOffsetAsTheScalarRules) {
  for (uint32_t d = 1; d <= 4; ++d)
    for (uint32_t count = 0; count <= 11; ++count)
      for (bool oneweight : {true, false})
        for (size_t offsets = 0; offsets < 256; offsets += 1)
          for (uint32_t op = op_lerp; op <= op_maddsat; ++op) {
            const layout r = {d, d, count, offsets & 3}, a = {d, d, count, (offsets >> 2) & 3},
                         b = {d, d, count, (offsets >> 4) & 3};
            const layout t = oneweight ? layout{1, 0, count, offsets >> 6} : layout{d, d, count, offsets >> 6};
            expectdispatched<float>(op, r, a, b, t,
                                    "vectordim " + std::to_string(d) + ", count " + std::to_string(count) +
                                        ", offsets " + std::to_string(offsets));
            if (HasFailure()) return;
          }
}

}  // namespace
