// Vector addresses: vectordim scalars apart, bounded by count alone.
#include <gtest/gtest.h>

#include "contscalararray.h"

namespace {

// Base for address arithmetic: the tests compare pointers against it and never read or write its
// contents.
char storage[64];

TEST(VectorPtr, StepsByVectordimAndStopsAtCount) {
  struct row {
    uint32_t type, vectordim, count, stride;
    uint32_t index;
    long expected;  // byte offset from data, -1 for null
  };
  // The offset is index * vectordim * scalar size: index 9 of three uint16 gives 9 * 3 * 2 = 54.
  // The stride takes no part, so the int8 row with stride 0 still moves one byte per index. An
  // index equal to count gives null, and with count 0 even index 0 does.
  const row rows[] = {
      {type_uint16, 3, 10, 3, 0, 0},  {type_uint16, 3, 10, 3, 9, 54},
      {type_uint16, 3, 10, 3, 10, -1}, {type_uint16, 3, 10, 3, 0xFFFFFFFF, -1},
      {type_uint16, 3, 0, 3, 0, -1},  {type_float, 4, 5, 8, 3, 48},  // not 3 * 32
      {type_int8, 1, 7, 0, 6, 6},     {type_uint32, 2, 4, 2, 3, 24},
  };
  for (const row& r : rows) {
    const scalararray array = {r.type, r.vectordim, r.count, r.stride, storage};
    void* p = vectorptr(&array, r.index);
    if (r.expected < 0)
      EXPECT_EQ(p, nullptr) << r.index;
    else
      EXPECT_EQ(static_cast<char*>(p) - storage, r.expected) << r.index;
  }
}

TEST(VectorPtr, EveryIndexOfAUint16Vector3Array) {
  const scalararray array = {type_uint16, 3, 10, 3, storage};
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(static_cast<char*>(vectorptr(&array, i)), storage + 6 * i);
}

TEST(VectorPtr3d, IndexFromTheSizesBoundByCountAlone) {
  struct row {
    uint32_t sizex, sizey, sizez, count;
    uint32_t coord[3];
    long expected;  // vector index, -1 for null
  };
  // The index is x + sizex * (y + sizey * z) in 32 bits: (3, 2, 1) in a 4 x 3 volume gives 3 + 4 *
  // (2 + 3) = 23. Where the sum wraps to 1, count 2 accepts it and count 1 gives null.
  const row rows[] = {
      {4, 3, 2, 24, {3, 2, 1}, 23},
      {4, 3, 2, 24, {0, 0, 2}, -1},         // index 24
      {4, 3, 2, 30, {0, 0, 2}, 24},         // only count bounds it
      {4, 3, 2, 24, {5, 0, 0}, 5},          // x beyond sizex is not checked
      {65536, 65536, 1, 2, {1, 0, 1}, 1},   // 2^32 + 1 wraps to 1
      {65536, 65536, 1, 1, {1, 0, 1}, -1},
  };
  for (const row& r : rows) {
    const scalararray3d volume = {{type_float, 1, r.count, 1, storage}, r.sizex, r.sizey, r.sizez};
    void* p = vectorptr3d(&volume, r.coord);
    if (r.expected < 0)
      EXPECT_EQ(p, nullptr) << r.coord[0] << "," << r.coord[1] << "," << r.coord[2];
    else
      EXPECT_EQ(static_cast<char*>(p) - storage, 4 * r.expected);
  }
}

TEST(VectorPtr3d, AVolumeReadAsAnArrayIsItsFirstFiveWords) {
  const scalararray3d volume = {{type_int16, 2, 6, 2, storage}, 1, 1, 1};
  EXPECT_EQ(static_cast<char*>(vectorptr(&volume.array, 5)), storage + 20);
  // The cast relies on the array record being the volume's first member. Sizes of 1 x 1 x 1 do not
  // limit the plain array view: index 5 is found, and 6 fails on count.
  EXPECT_EQ(vectorptr(reinterpret_cast<const scalararray*>(&volume), 6), nullptr);
}

}  // namespace
