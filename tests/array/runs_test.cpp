// Runs: the pass step, the clear and copy kernels and the unop dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "reports.h"
#include "scalarruns.h"

namespace {

// Order of the expected lists below: vectordim, the n strides, total, count.
template <uint32_t n>
std::vector<uint32_t> words(const rundesc<n>& d) {
  std::vector<uint32_t> w = {d.vectordim};
  for (uint32_t a = 0; a < n; ++a) w.push_back(d.stride[a]);
  w.push_back(d.total);
  w.push_back(d.count);
  return w;
}

// What is left is total - vectordim * count: for {4, {4}, 11, 2} that is 11 - 8 = 3, which becomes
// vectordim, total and the nonzero strides, with count 1. A stride of 0 must stay 0, or a constant
// would be read as an array. With four arrays even the stride of 8 becomes 1, the scalars left.
TEST(NextPass, LeftoverBecomesOneTailPassAndAConstantStaysConstant) {
  reportcapture capture;
  rundesc<1> one = {4, {4}, 11, 2};
  nextpass(one);
  EXPECT_EQ(words(one), (std::vector<uint32_t>{3, 3, 3, 1}));
  rundesc<2> two = {4, {4, 0}, 7, 1};
  nextpass(two);
  EXPECT_EQ(words(two), (std::vector<uint32_t>{3, 3, 0, 3, 1}));
  rundesc<3> three = {4, {4, 4, 0}, 6, 1};
  nextpass(three);
  EXPECT_EQ(words(three), (std::vector<uint32_t>{2, 2, 2, 0, 2, 1}));
  rundesc<4> four = {4, {4, 4, 4, 8}, 5, 1};
  nextpass(four);
  EXPECT_EQ(words(four), (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1}));
  // Nothing left: the strides and count stay as they were.
  rundesc<2> done = {4, {4, 4}, 8, 2};
  nextpass(done);
  EXPECT_EQ(words(done), (std::vector<uint32_t>{0, 4, 4, 0, 2}));
  EXPECT_TRUE(capture.reports().empty());
}

// 10 - 1 * 2 leaves 8, more than a vector of 4 holds. The step reports this but still writes the
// oversized pass, so a kernel can meet a vectordim of 8.
TEST(NextPass, MoreThanFourLeftIsReportedWithTheLineOfItsArrayCount) {
  reportcapture capture;
  rundesc<1> one = {1, {1}, 10, 2};
  nextpass(one);
  EXPECT_EQ(words(one), (std::vector<uint32_t>{8, 8, 8, 1}));
  rundesc<2> two = {1, {1, 1}, 10, 2};
  nextpass(two);
  rundesc<3> three = {1, {1, 1, 1}, 10, 2};
  nextpass(three);
  rundesc<4> four = {1, {1, 1, 1, 1}, 10, 2};
  nextpass(four);
  // One capture gathers the four reports in call order. The numbers are the source lines that the
  // reports carry, so they change when those checks move.
  EXPECT_EQ(capture.reports(),
            (std::vector<std::string>{reportline(506, "vectordim <= 4"), reportline(549, "vectordim <= 4"),
                                      reportline(595, "vectordim <= 4"), reportline(645, "vectordim <= 4")}));
}

// Types of one width share a kernel, since clearing and copying treat scalars as bits. The
// inequalities keep the copy members of different widths apart.
TEST(KernelTables, OneMemberPerWidth) {
  EXPECT_EQ(clear1dtable[1], clear1dtable[2]);
  EXPECT_EQ(clear1dtable[3], clear1dtable[4]);
  EXPECT_EQ(clear1dtable[5], clear1dtable[6]);
  EXPECT_EQ(copy1dtable[1], copy1dtable[2]);
  EXPECT_EQ(copy1dtable[3], copy1dtable[4]);
  EXPECT_EQ(copy1dtable[5], copy1dtable[6]);
  EXPECT_NE(copy1dtable[1], copy1dtable[3]);
  EXPECT_NE(copy1dtable[3], copy1dtable[5]);
}

// The kernel runs pass by pass and changes the descriptor in place. {4, {4}, 11, 2} clears two
// vectors of 4, then a tail of 3 from scalar 8, and ends as {0, 3, 0, 1}. In {3, {4}, 6, 2} scalar
// 3 is a gap and keeps its bytes. A vectordim of 5 is reported and clears nothing, yet its 10
// scalars count as done.
TEST(Clear1d, DescriptorsOfTheRunAndWhatTheyLeave) {
  struct row {
    rundesc<1> desc;
    std::vector<int> zeroed;  // scalar indices set to 0
    std::vector<uint32_t> after;
    std::vector<std::string> reports;
  };
  const row rows[] = {
      {{4, {4}, 11, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 3, 0, 1}, {}},
      {{3, {4}, 6, 2}, {0, 1, 2, 4, 5, 6}, {0, 4, 0, 2}, {}},
      {{1, {3}, 4, 4}, {0, 3, 6, 9}, {0, 3, 0, 4}, {}},
      {{5, {6}, 10, 2}, {}, {0, 6, 0, 2}, {reportline(960, nevergethere)}},
      {{0, {0}, 0, 0}, {}, {0, 0, 0, 0}, {}},
  };
  for (const row& r : rows) {
    for (uint32_t type : {type_float, type_int8, type_uint16, type_int32}) {
      std::vector<uint32_t> cells(20, 0xA5A5A5A5u);
      // The record says count 0 and stride 0, yet the row's scalars are cleared: the layout comes
      // from the descriptor, not from the record.
      const scalararray ret = {type, 1, 0, 0, cells.data()};
      rundesc<1> desc = r.desc;
      reportcapture capture;
      EXPECT_EQ(clear1dtable[type](op_clear, &desc, &ret), 0u);
      const size_t size = typesize[type];
      const auto* bytes = reinterpret_cast<const unsigned char*>(cells.data());
      for (size_t k = 0; k < 20; ++k) {
        const bool zero = std::find(r.zeroed.begin(), r.zeroed.end(), int(k)) != r.zeroed.end();
        for (size_t b = 0; b < size; ++b)
          EXPECT_EQ(bytes[k * size + b], zero ? 0 : 0xA5) << "type " << type << " scalar " << k;
      }
      EXPECT_EQ(words(desc), r.after) << type;
      EXPECT_EQ(capture.reports(), r.reports);
    }
  }
}

// A refused code must leave before the first pass: the descriptor keeps its total of 4, where a
// finished run would leave 0.
TEST(Clear1d, OtherCodesReturnOneAndLeaveAllAlone) {
  float cell[4] = {1, 2, 3, 4};
  const scalararray ret = {type_float, 4, 1, 4, cell};
  for (uint32_t op : {1u, 2u, 15u, 16u}) {
    rundesc<1> desc = {4, {4}, 4, 1};
    EXPECT_EQ(clear1dtable[type_float](op, &desc, &ret), 1u);
    EXPECT_EQ(words(desc), (std::vector<uint32_t>{4, 4, 4, 1}));
    EXPECT_EQ(cell[0], 1.0f);
  }
}

// The first pass copies 2 scalars, then nextpass hands on the 8 left as one vector, keeping a
// stride of 0. With arg0's vectordim 2 and stride 1 they go as one block, 2 + 8 = 10 copied. A
// stride of 0 or an arg0 vectordim of 1 brings a second report instead, and the 8 are dropped. The
// result is 0 in all three rows.
TEST(Copy1d, InconsistentDescriptorsReportAndDropTheRest) {
  // 10 scalars claimed, 2 vectors of 1 done: 8 left, beyond a vector.
  struct row {
    uint32_t arg0vectordim, arg0stride;
    int copied;  // scalars copied
    std::vector<std::string> reports;
  };
  const row rows[] = {
      {2, 1, 10, {reportline(549, "vectordim <= 4")}},  // one block of the 8 left
      {2, 0, 2, {reportline(549, "vectordim <= 4"), reportline(1018, nevergethere)}},
      {1, 1, 2, {reportline(549, "vectordim <= 4"), reportline(993, nevergethere)}},
  };
  for (const row& r : rows) {
    reportcapture capture;
    int16_t in[12], out[12];
    for (int k = 0; k < 12; ++k) in[k] = int16_t(100 + k), out[k] = -1;
    const scalararray ret = {type_int16, 1, 0, 0, out};
    const scalararray arg0 = {type_int16, r.arg0vectordim, 0, 0, in};
    rundesc<2> desc = {1, {1, r.arg0stride}, 10, 2};
    EXPECT_EQ(copy1dtable[type_int16](op_copy, &desc, &ret, &arg0), 0u);
    for (int k = 0; k < 12; ++k) {
      const int16_t source = r.arg0stride == 0 ? in[0] : in[k];
      EXPECT_EQ(out[k], k < r.copied ? source : -1) << k;
    }
    EXPECT_EQ(capture.reports(), r.reports);
  }
}

// A record over a buffer with sentinel bytes before and after the storage,
// data placed `misalign` bytes past an aligned start.
struct guarded {
  static constexpr size_t pad = 16;
  std::vector<unsigned char> bytes;
  scalararray record;
  size_t storagebytes;

  // The last vector has no gap after it: count 3, stride 4 and vectordim 2 give 2 * 4 + 2 = 10
  // scalars. Count 0 is handled apart because count - 1 would wrap to 4294967295.
  guarded(uint32_t type, uint32_t vectordim, uint32_t count, uint32_t stride, size_t misalign,
          unsigned char fill)
      : storagebytes(count == 0 ? 0 : (size_t(count - 1) * stride + vectordim) * typesize[type]) {
    bytes.assign(pad + misalign + storagebytes + pad, 0xEE);
    std::memset(bytes.data() + pad + misalign, fill, storagebytes);
    record = {type, vectordim, count, stride, bytes.data() + pad + misalign};
  }
  unsigned char* at(size_t byte) { return static_cast<unsigned char*>(record.data) + byte; }
  // misalign must be the value given to the constructor, as it fixes where the storage begins.
  // Gaps between vectors hold the fill byte and are not checked here.
  bool sentinelsintact(size_t misalign) const {
    for (size_t k = 0; k < pad + misalign; ++k)
      if (bytes[k] != 0xEE) return false;
    for (size_t k = pad + misalign + storagebytes; k < bytes.size(); ++k)
      if (bytes[k] != 0xEE) return false;
    return true;
  }
};

TEST(Unop, SweepOfCountsLayoutsAndMisalignments) {
  reportcapture capture;
  for (uint32_t type : {type_uint8, type_int16, type_float}) {
    const size_t size = typesize[type];
    for (uint32_t vectordim = 1; vectordim <= 4; ++vectordim) {
      // (arg0 vectordim, arg0 stride, ret stride) layouts: compact, strided,
      // a constant, a broadcast of one component per vector.
      const uint32_t layouts[][3] = {{vectordim, vectordim, vectordim}, {vectordim, vectordim + 2, vectordim},
                                     {vectordim, vectordim, vectordim + 1}, {1, 0, vectordim},
                                     {1, 2, vectordim}, {4, 4, vectordim}};
      for (const auto& layout : layouts) {
        for (uint32_t retcount = 0; retcount <= 9; ++retcount) {
          for (uint32_t argcount : {0u, retcount / 2, retcount, retcount + 3}) {
            // Off 16-byte alignment by every byte up to four scalars: host
            // storage need not be aligned for its type.
            for (size_t misalign = 0; misalign < 4 * size; ++misalign) {
              guarded ret(type, vectordim, retcount, layout[2], misalign, 0x11);
              // The two offsets add up to 4 * size - 1, an odd number, so source and destination
              // never have the same one: for float, 0 goes with 15 and 1 with 14.
              guarded arg0(type, layout[0], argcount, layout[1], 4 * size - 1 - misalign, 0);
              // 7 is odd, so the pattern repeats only after 256 bytes, and a copy from a nearby
              // wrong offset shows.
              for (size_t b = 0; b < arg0.storagebytes; ++b) *arg0.at(b) = static_cast<unsigned char>(b * 7 + 1);
              ASSERT_EQ(unop(&ret.record, op_copy, &arg0.record), 0u);
              // The smaller count limits the copy; a count of 0 on either side still returns 0.
              const uint32_t n = retcount < argcount ? retcount : argcount;
              for (uint32_t i = 0; i < retcount; ++i) {
                // Gap scalars are checked too, except after the last vector, where the storage
                // ends and the sentinels take over.
                for (uint32_t c = 0; c < layout[2] && (i + 1 < retcount || c < vectordim); ++c) {
                  const size_t retbyte = (size_t(i) * layout[2] + c) * size;
                  const bool written = i < n && c < vectordim;
                  // A source of one component gives its scalar to each component of ret: with
                  // layout {1, 2, 3}, vector 2 reads scalar 4 three times. A wider source such as
                  // {4, 4, 2} gives its first two components.
                  const size_t argscalar = size_t(i) * layout[1] + (layout[0] == 1 ? 0 : c);
                  for (size_t b = 0; b < size; ++b) {
                    const unsigned char expected = written ? *arg0.at(argscalar * size + b) : 0x11;
                    ASSERT_EQ(*ret.at(retbyte + b), expected)
                        << "type " << type << " vectordim " << vectordim << " layout " << layout[0] << ","
                        << layout[1] << "," << layout[2] << " counts " << retcount << "," << argcount
                        << " vector " << i << " component " << c;
                  }
                }
              }
              ASSERT_TRUE(ret.sentinelsintact(misalign));
            }
          }
        }
      }
    }
  }
  EXPECT_TRUE(capture.reports().empty());
}

TEST(Unop, CasesOfTheCopy) {
  // A constant into a compact int8 ret of vectordim 3: all 15 scalars; with
  // count 1, only the first vector.
  for (uint32_t constantcount : {5u, 1u}) {
    int8_t constant = 42, out[16];
    std::memset(out, -1, sizeof out);
    const scalararray ret = {type_int8, 3, 5, 3, out};
    // Stride 0 repeats the scalar but does not lift the limit of the counts: against 5 vectors in
    // ret, count 1 fills one vector, 3 scalars.
    const scalararray arg0 = {type_int8, 1, constantcount, 0, &constant};
    EXPECT_EQ(unop(&ret, op_copy, &arg0), 0u);
    const int filled = constantcount == 5 ? 15 : 3;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], k < filled ? 42 : -1) << k;
  }
  // One component with stride 2 into vectordim 2: (arg0[2k], arg0[2k]).
  float in[6] = {1, 2, 3, 4, 5, 6}, out[6] = {};
  const scalararray ret = {type_float, 2, 3, 2, out};
  const scalararray arg0 = {type_float, 1, 3, 2, in};
  EXPECT_EQ(unop(&ret, op_copy, &arg0), 0u);
  EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{1, 1, 3, 3, 5, 5}));
}

// A type mismatch is reported whether or not the copy goes ahead; equal widths let it. A refused
// code or vectordim adds no report, so the one in the last row comes from its types. A source
// narrower than ret is accepted when it has 1 component, to be broadcast, but 2 into 3 is refused.
TEST(Unop, RefusalsAndTheTypeReport) {
  struct row {
    uint32_t rettype, argtype, retvectordim, argvectordim, op;
    uint32_t result;
    bool copied, reported;
  };
  const row rows[] = {
      {type_float, type_float, 4, 4, op_clear, 1, false, false},
      {type_float, type_float, 4, 4, 2, 1, false, false},
      {type_int16, type_uint16, 2, 2, op_copy, 0, true, true},    // one width: bits copied
      {type_uint32, type_float, 2, 2, op_copy, 0, true, true},
      {type_int16, type_int8, 2, 2, op_copy, 1, false, true},     // widths differ
      {type_float, type_uint8, 1, 1, op_copy, 1, false, true},
      {type_float, type_float, 3, 2, op_copy, 1, false, false},   // would read past arg0
      {type_float, type_float, 0, 4, op_copy, 1, false, false},   // nothing to copy into
      {type_int8, type_int16, 0, 1, op_copy, 1, false, true},
  };
  for (const row& r : rows) {
    reportcapture capture;
    uint32_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    const scalararray ret = {r.rettype, r.retvectordim, 2, r.retvectordim, out};
    const scalararray arg0 = {r.argtype, r.argvectordim, 2, r.argvectordim, in};
    EXPECT_EQ(unop(&ret, r.op, &arg0), r.result) << r.rettype << "," << r.argtype;
    EXPECT_EQ(out[0] != 0, r.copied) << r.rettype << "," << r.argtype;
    if (!r.copied) {
      EXPECT_EQ(std::vector<uint32_t>(out, out + 8), std::vector<uint32_t>(8, 0));
    }
    EXPECT_EQ(capture.reports(), r.reported ? std::vector<std::string>{reportline(2119, "ret->type == arg0->type")}
                                            : std::vector<std::string>{});
  }
}

}  // namespace
