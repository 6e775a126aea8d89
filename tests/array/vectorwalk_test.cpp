// The walk of every transform and normaliser member over counts, strides
// (0, below d, d, d + 1, 2d, 2d + 1) and storage and matrix shifted by 0 to
// 12 bytes from a 16-byte boundary, against the same
// member applied to one vector at a time at the addresses the stride rule
// gives: whole vectors of d floats, rounded down. In place and in the ret
// form, with sentinels in the gaps and past the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vectorarrays.h"

namespace {

struct memberundertest {
  std::string name;
  uint32_t d;
  vectorinplacefn inplace;
  vectorretfn ret;
};

std::vector<memberundertest> everymember() {
  std::vector<memberundertest> members;
  for (uint32_t op = 0; op < vectoropcount; ++op)
    for (uint32_t d = 2; d <= 4; ++d)
      members.push_back({"operation " + std::to_string(op) + " d=" + std::to_string(d), d,
                         inplacemember(vectorinplaceslot(op, d)), retmember(vectorretslot(op, d))});
  for (uint32_t op = 0; op < vectoropcount; ++op)
    members.push_back({"vector4 operation " + std::to_string(op), 4, vector4inplacetable[op], vector4rettable[op]});
  return members;
}

std::vector<float> walkmatrix() {
  std::vector<float> m(16);
  for (int e = 0; e < 16; ++e) m[e] = 0.25f * float(e) - 1.5f;
  m[15] = 2.0f;
  return m;
}

void fill(vectorbuffer& b, uint32_t d, uint32_t count, float seed) {
  for (uint32_t k = 0; k < count; ++k)
    for (uint32_t c = 0; c < d; ++c) b.set(k, c, seed + 0.375f * float(k) - 1.25f * float(c));
}

// The address of vector k of a buffer as a one-vector record.
scalararray onevector(const vectorbuffer& b, uint32_t d, uint32_t k) {
  return {type_float, d, 1, d, static_cast<float*>(b.data()) + size_t(k) * b.step()};
}

std::vector<uint32_t> strides(uint32_t d) { return {0, d - 1, d, d + 1, 2 * d, 2 * d + 1}; }
const std::vector<uint32_t> counts = {0, 1, 3, 4, 5, 7, 8, 9, 16, 17, 23};

TEST(VectorWalk, InPlaceVisitsEveryVectorOnceInOrder) {
  const std::vector<float> matrix = walkmatrix();
  for (const memberundertest& m : everymember()) {
    for (size_t shift : {0, 1, 2, 3, 4, 8, 12}) {
      const matrixbuffer mb(matrix, shift);
      for (uint32_t stride : strides(m.d)) {
        for (uint32_t count : counts) {
          const std::string what = m.name + ", stride " + std::to_string(stride) + ", count " +
                                   std::to_string(count) + ", shift " + std::to_string(shift);
          vectorbuffer got(m.d, count, stride, shift), expected(m.d, count, stride, shift);
          fill(got, m.d, count, 3.0f);
          fill(expected, m.d, count, 3.0f);
          const scalararray array = got.record();
          m.inplace(&array, mb.floats());
          for (uint32_t k = 0; k < count; ++k) {
            const scalararray one = onevector(expected, m.d, k);
            m.inplace(&one, mb.floats());
          }
          EXPECT_EQ(got.vectorbits(), expected.vectorbits()) << what;
          got.expectonlyvectorswritten(what);
        }
      }
    }
  }
}

TEST(VectorWalk, RetFormWalksEachArrayByItsOwnStride) {
  const std::vector<float> matrix = walkmatrix();
  const matrixbuffer mb(matrix);
  for (const memberundertest& m : everymember()) {
    for (uint32_t retstride : strides(m.d)) {
      for (uint32_t argstride : strides(m.d)) {
        for (uint32_t count : counts) {
          // ret longer, arg0 longer, both alike: n is the smaller count.
          for (uint32_t retcount : {count, count + 3}) {
            const uint32_t argcount = retcount == count ? count + 2 : count;
            const std::string what = m.name + ", strides " + std::to_string(retstride) + "/" +
                                     std::to_string(argstride) + ", counts " + std::to_string(retcount) + "/" +
                                     std::to_string(argcount);
            vectorbuffer in(m.d, argcount, argstride), got(m.d, retcount, retstride),
                expected(m.d, retcount, retstride);
            fill(in, m.d, argcount, -2.0f);
            const std::vector<uint32_t> input = in.vectorbits();
            const scalararray ret = got.record(), arg0 = in.record();
            m.ret(&ret, &arg0, mb.floats());
            const uint32_t n = std::min(retcount, argcount);
            for (uint32_t k = 0; k < n; ++k) {
              const scalararray oneret = onevector(expected, m.d, k), onearg = onevector(in, m.d, k);
              m.ret(&oneret, &onearg, mb.floats());
            }
            EXPECT_EQ(got.vectorbits(), expected.vectorbits()) << what;
            EXPECT_EQ(in.vectorbits(), input) << what << ": input written";
            got.expectonlyvectorswritten(what, n);
            in.expectonlyvectorswritten(what);
          }
        }
      }
    }
  }
}

// The in-place form and the ret form give the same vectors on the same
// data; neither reads a record's type or vectordim.
TEST(VectorWalk, InPlaceMatchesRetForm) {
  const std::vector<float> matrix = walkmatrix();
  const matrixbuffer mb(matrix);
  for (const memberundertest& m : everymember()) {
    for (uint32_t stride : {m.d, m.d + 1, 2 * m.d}) {
      const uint32_t count = 21;
      vectorbuffer inplace(m.d, count, stride), in(m.d, count, stride), out(m.d, count, stride);
      fill(inplace, m.d, count, 0.5f);
      fill(in, m.d, count, 0.5f);
      const scalararray array = inplace.record();
      scalararray ret = out.record(), arg0 = in.record();
      ret.type = arg0.type = type_uint32;
      ret.vectordim = 1;
      arg0.vectordim = 7;
      m.inplace(&array, mb.floats());
      m.ret(&ret, &arg0, mb.floats());
      EXPECT_EQ(inplace.vectorbits(), out.vectorbits()) << m.name << ", stride " << stride;
    }
  }
}

}  // namespace
