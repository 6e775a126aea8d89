#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "arraygeometry/filterdispatch.h"
#include "arraygeometry/filtertable.h"
#include "eachtype.h"

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

struct grid3 {
  uint32_t w, h, d;
};

// Samples a grid of T whose vectors (given in x-fastest order) lie
// `stride` scalars apart in a block of exactly their storage, gaps holding
// a poison byte, through the member of (vectordim, T). The output has a
// sentinel past its vectordim floats.
template <typename T>
std::vector<float> sampled(uint32_t vectordim, const std::vector<T>& cells, grid3 size, const float* coord,
                           const int32_t* wrap, uint32_t stride = 0) {
  if (stride == 0) stride = vectordim;
  const size_t vectors = cells.size() / vectordim;
  std::vector<unsigned char> block(vectors == 0 ? 0 : ((vectors - 1) * stride + vectordim) * sizeof(T), 0xFF);
  for (size_t i = 0; i < vectors; ++i)
    std::memcpy(&block[i * stride * sizeof(T)], &cells[i * vectordim], vectordim * sizeof(T));
  const scalararray grid = {scalartypeof<T>(), vectordim, uint32_t(vectors), stride,
                            block.empty() ? nullptr : block.data()};
  const uint32_t dims[3] = {size.w, size.h, size.d};
  std::vector<float> out(vectordim + 1, -777.0f);
  EXPECT_EQ(std::get<sample3dfn>(filtertable[filterslot(filter_sample3d, vectordim, grid.type)])(out.data(), &grid, dims,
                                                                                  coord, wrap),
            0u);
  EXPECT_EQ(out.back(), -777.0f) << "written past the output";
  out.pop_back();
  return out;
}

float sampled1(const std::vector<float>& cells, grid3 size, float x, float y, float z, int32_t wx = 0,
               int32_t wy = 0, int32_t wz = 0) {
  const float coord[3] = {x, y, z};
  const int32_t wrap[3] = {wx, wy, wz};
  return sampled(1, cells, size, coord, wrap)[0];
}

const std::vector<float> ramp = {0, 10, 20, 30};

TEST(Sample3d, WorkedValuesAlongX) {
  struct row {
    int32_t wrap;
    float x, expected;
  };
  const row rows[] = {
      {0, 0, 0},        {0, 0.125f, 0},  {0, 0.25f, 5},   {0, 0.5f, 15},   {0, 0.875f, 30},
      {0, 1, 30},       {0, -0.125f, 0}, {0, 1.125f, 30}, {0, -1e30f, 0},  {0, -inf, 0},
      {0, 1e30f, 30},   {0, inf, 30},    {1, 0, 15},      {1, 0.125f, 0},  {1, 1, 15},
      {1, -0.125f, 30}, {1, 1.125f, 0},  {1, 0.25f, 5},   {1, 0.875f, 30},
  };
  for (const row& r : rows)
    EXPECT_EQ(sampled1(ramp, {4, 1, 1}, r.x, 0.5f, 0.5f, r.wrap), r.expected)
        << "wrap " << r.wrap << ", x " << r.x;
}

// Grid values are taken as stored, without normalisation; the 32-bit types
// are rounded to the nearest float.
TEST(Sample3d, TakesStoredValuesAsNumbers) {
  const float coord[3] = {0.5f, 0.5f, 0.5f}, first[3] = {0.25f, 0.5f, 0.5f};
  const int32_t clamp[3] = {0, 0, 0};
  EXPECT_EQ(sampled<uint8_t>(1, {200, 100}, {2, 1, 1}, coord, clamp)[0], 150.0f);
  EXPECT_EQ(sampled<int8_t>(1, {-128, 127}, {2, 1, 1}, coord, clamp)[0], -0.5f);
  EXPECT_EQ(sampled<int32_t>(1, {16777217, 0}, {2, 1, 1}, first, clamp)[0], 16777216.0f);
  EXPECT_EQ(sampled<uint32_t>(1, {4294967295u, 0}, {2, 1, 1}, first, clamp)[0], 4294967296.0f);
  EXPECT_EQ(sampled<int16_t>(1, {-32768, 0}, {2, 1, 1}, first, clamp)[0], -32768.0f);
}

// Every member blends its own vectordim and type: corners of a linear
// function 1 + 8x + 4y + 2z + 16c at fractions 0.25, 0.5 and 0.75 give the
// function's value exactly, in either mode.
TEST(Sample3d, EveryMemberBlendsAlongXThenYThenZ) {
  foreachtype([&](auto entry) {
    using T = typename decltype(entry)::type;
    for (uint32_t vectordim = 1; vectordim <= 4; ++vectordim) {
      std::vector<T> cells;
      for (uint32_t z = 0; z < 2; ++z)
        for (uint32_t y = 0; y < 2; ++y)
          for (uint32_t x = 0; x < 2; ++x)
            for (uint32_t c = 0; c < vectordim; ++c)
              cells.push_back(static_cast<T>(1 + 8 * x + 4 * y + 2 * z + 16 * c));
      // clamp: p = 2c - 0.5; wrap: the same p, the corners wrapping past cell 1
      const float coord[3] = {0.375f, 0.5f, 0.625f};
      for (int32_t w : {0, 1}) {
        const int32_t wrap[3] = {w, w, w};
        const std::vector<float> out = sampled(vectordim, cells, {2, 2, 2}, coord, wrap);
        for (uint32_t c = 0; c < vectordim; ++c)
          EXPECT_EQ(out[c], 1 + 8 * 0.25f + 4 * 0.5f + 2 * 0.75f + 16 * c)
              << "vectordim " << vectordim << ", wrap " << w;
      }
    }
  });
}

// At a cell centre (i + 0.5) / s every member returns the cell, when s is
// a power of two. Otherwise the rounded position may fall a hair short of
// the cell and blend in its neighbour: on 265 cells, cell 134 comes out as
// 1937.99988 instead of 1938.
TEST(Sample3d, CellCentres) {
  for (uint32_t s = 1; s <= 1024; s *= 2) {
    std::vector<float> cells;
    for (uint32_t i = 0; i < s; ++i) cells.push_back(1000.0f + 7.0f * i);
    for (int32_t w : {0, 1})
      for (uint32_t i = 0; i < s; ++i) {
        const float c = (float(i) + 0.5f) / float(s);
        ASSERT_EQ(sampled1(cells, {s, 1, 1}, c, 0.5f, 0.5f, w), cells[i])
            << "x, size " << s << ", cell " << i;
        if (s <= 16) {
          ASSERT_EQ(sampled1(cells, {1, s, 1}, 0.5f, c, 0.5f, 0, w), cells[i])
              << "y, size " << s << ", cell " << i;
          ASSERT_EQ(sampled1(cells, {1, 1, s}, 0.5f, 0.5f, c, 0, 0, w), cells[i])
              << "z, size " << s << ", cell " << i;
        }
      }
  }
  std::vector<float> cells;
  for (uint32_t i = 0; i < 265; ++i) cells.push_back(1000.0f + 7.0f * i);
  for (int32_t w : {0, 1})
    EXPECT_EQ(sampled1(cells, {265, 1, 1}, 134.5f / 265.0f, 0.5f, 0.5f, w), 1937.99988f);
}

// The wrap modulo is taken on signed values: a negative position lands in
// its cell counted back from the end, also beyond one grid length and
// beyond the signed 32-bit range. Five cells, so that an unsigned modulo
// of a negative index would land elsewhere.
TEST(Sample3d, WrapsNegativeAndFarPositions) {
  const std::vector<float> five = {0, 10, 20, 30, 40};
  struct row {
    float x, expected;
  };
  const row rows[] = {
      {-0.1f, 40},    // p -1
      {-0.2f, 35},    // p -1.5: cells 3 and 4 halfway
      {-0.3f, 30},    // p -2
      {-1.3f, 30},    // p -7
      {-200.3f, 30},  // p -1002
      {1.3f, 10},     // p 6
      {1e9f, 0},      // p 5e9, beyond 32 bits, a multiple of 5
      {-1e9f, 0},    {4e9f / 5, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(sampled1(five, {5, 1, 1}, r.x, 0.5f, 0.5f, 1), r.expected) << "x " << r.x;
  // Beyond +-2^63 a position has no cell of its own: it takes cell 0 (its
  // fraction is 0); an infinite or NaN one gives NaN through its fraction.
  EXPECT_EQ(sampled1(five, {5, 1, 1}, 1e30f, 0.5f, 0.5f, 1), 0.0f);
  EXPECT_EQ(sampled1(five, {5, 1, 1}, -1e30f, 0.5f, 0.5f, 1), 0.0f);
  for (float x : {inf, -inf, nan}) EXPECT_TRUE(std::isnan(sampled1(five, {5, 1, 1}, x, 0.5f, 0.5f, 1))) << x;
}

// A NaN coordinate gives NaN and reads cell 0 of a clamped axis (the
// grid's block is exactly its size); on a grid one slice deep the z
// coordinate and its wrap flag take no part, so a NaN z gives the bilinear
// sample of slice 0, not NaN.
TEST(Sample3d, NaNCoordinates) {
  const std::vector<float> cells = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int32_t w : {0, 1}) {
    EXPECT_TRUE(std::isnan(sampled1(cells, {2, 2, 2}, nan, 0.5f, 0.5f, w, w, w)));
    EXPECT_TRUE(std::isnan(sampled1(cells, {2, 2, 2}, 0.5f, nan, 0.5f, w, w, w)));
    EXPECT_TRUE(std::isnan(sampled1(cells, {2, 2, 2}, 0.5f, 0.5f, nan, w, w, w)));
    EXPECT_TRUE(std::isnan(sampled1(cells, {8, 1, 1}, nan, 0.5f, 0.5f, w)));
  }
  const std::vector<float> slice = {1, 2, 3, 4};
  for (float z : {0.5f, -3.0f, 7.0f, nan, inf})
    for (int32_t w : {0, 1})
      EXPECT_EQ(sampled1(slice, {2, 2, 1}, 0.25f, 0.75f, z, 0, 0, w), 3.0f) << "z " << z;
}

TEST(Sample3d, TwoSlicesBlendAlongZ) {
  const float coord[3] = {0.5f, 0.5f, 0.5f};
  for (int32_t w : {0, 1}) {
    const int32_t wrap[3] = {w, w, w};
    EXPECT_EQ(sampled<float>(3, {0, 0, 0, 8, 8, 2}, {1, 1, 2}, coord, wrap), (std::vector<float>{4, 4, 1}));
  }
}

// The scalars between the vectors of a strided grid are never read: they
// hold NaN here.
TEST(Sample3d, StridedGridSkipsItsGaps) {
  const float coord[3] = {0.3f, 0.6f, 0.45f};
  const int32_t wrap[3] = {0, 1, 0};
  std::vector<float> cells;
  for (int i = 0; i < 2 * 3 * 2 * 2; ++i) cells.push_back(float(i));
  const std::vector<float> compact = sampled(2, cells, {2, 3, 2}, coord, wrap);
  EXPECT_EQ(sampled(2, cells, {2, 3, 2}, coord, wrap, 5), compact);
  EXPECT_FALSE(std::isnan(compact[0]) || std::isnan(compact[1]));
}

// A size of 0 is an empty grid: every output 0.0, nothing read (the grid
// has no storage at all).
TEST(Sample3d, EmptyGridGivesZeros) {
  const float coord[3] = {0.5f, 0.5f, 0.5f};
  for (int32_t w : {0, 1}) {
    const int32_t wrap[3] = {w, w, w};
    for (grid3 size : {grid3{0, 4, 4}, grid3{4, 0, 4}, grid3{4, 4, 0}})
      EXPECT_EQ(sampled<uint16_t>(4, {}, size, coord, wrap), (std::vector<float>{0, 0, 0, 0}));
  }
}

// From about 2^23 cells on an axis the rounded position reaches the last
// cell's end: on 2^24 + 3 cells the coordinate 1 puts floor(p) at s + 1,
// and both corners are held at the last cell (the block ends there).
TEST(Sample3d, ClampHoldsBothCornersOnLongAxes) {
  const uint32_t s = (1u << 24) + 3;
  std::vector<uint8_t> cells(s, 11);
  cells[s - 1] = 77;
  for (float x : {1.0f, 0.99999994f, 2.0f, inf}) {
    const float coord[3] = {x, 0.5f, 0.5f};
    const int32_t clamp[3] = {0, 0, 0};
    EXPECT_EQ(sampled<uint8_t>(1, cells, {s, 1, 1}, coord, clamp)[0], 77.0f) << x;
  }
}

// At 2^31 - 1 cells the rounded position 2^31 overflows a 32-bit index.
// The grid is a reservation of 2 GiB whose last cell is followed by an
// inaccessible page; only the pages of the corners are touched.
TEST(Sample3d, ClampOnAnAxisOfTwoToThe31Cells) {
#ifdef _WIN32
  GTEST_SKIP() << "the guarded reservation is made with mmap";
#else
  const uint64_t s = (1ull << 31) - 1, page = uint64_t(sysconf(_SC_PAGESIZE));
  const uint64_t span = (s + page - 1) / page * page + page;
  void* reserved =
      mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) GTEST_SKIP() << "no 2 GiB of address space";
  unsigned char* end = static_cast<unsigned char*>(reserved) + span - page;
  ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
  unsigned char* data = end - s;
  data[s - 1] = 201;
  data[s - 2] = 99;
  data[0] = 5;
  const scalararray grid = {type_uint8, 1, uint32_t(s), 1, data};
  const uint32_t dims[3] = {uint32_t(s), 1, 1};
  const int32_t clamp[3] = {0, 0, 0};
  struct row {
    float x, expected;
  };
  for (const row& r : {row{1.0f, 201}, row{inf, 201}, row{0.0f, 5}, row{nan, nan}}) {
    const float coord[3] = {r.x, 0.5f, 0.5f};
    float out = -1;
    EXPECT_EQ(sample(&out, &grid, dims, coord, clamp), 0u);
    if (std::isnan(r.expected))
      EXPECT_TRUE(std::isnan(out));
    else
      EXPECT_EQ(out, r.expected) << r.x;
  }
  munmap(reserved, span);
#endif
}

}  // namespace
