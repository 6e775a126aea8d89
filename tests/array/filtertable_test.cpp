// The layout of filtertable and the dispatchers in front of it.
#include "arraygeometry/filtertable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <variant>
#include <vector>

#include "arraygeometry/filterdispatch.h"
#include "eachtype.h"
#include "resamplerun.h"

namespace {

TEST(FilterTable, EverySlotHoldsItsOwnMemberOfItsForm) {
  std::set<const void*> members;
  for (uint32_t slot = 0; slot < filterslotcount; ++slot) {
    const filterentry& e = filtertable[slot];
    const bool sampling = slot < filterslot(filter_resamplecubic, 1, 0);
    ASSERT_EQ(std::holds_alternative<sample3dfn>(e), sampling) << "slot " << slot;
    const void* member = sampling ? reinterpret_cast<const void*>(std::get<sample3dfn>(e))
                                  : reinterpret_cast<const void*>(std::get<resamplefn>(e));
    EXPECT_NE(member, nullptr) << "slot " << slot;
    members.insert(member);
  }
  EXPECT_EQ(members.size(), size_t(filterslotcount));
  EXPECT_EQ(filterslot(filter_resamplecubic, 1, type_float), 28u);
  EXPECT_EQ(filterslot(filter_resamplecubiccompact, 1, type_float), 56u);
  EXPECT_EQ(filterslot(filter_resamplelinear, 1, type_float), 84u);
  EXPECT_EQ(filterslot(filter_resamplelinearcompact, 4, type_uint32), 139u);
}

// Each scalar holds the bytes 0x80: a distinct number in every type.
const float pattern80[scalartypecount] = {-1.18010406e-38f, -128.0f,        128.0f,       -32640.0f,
                                          32896.0f,         -2139062144.0f, 2155905152.0f};

// The row gives the member's vectordim, the column its type: a grid of one
// cell gives back its vector as numbers of the column's type, exactly the
// row's count of them.
TEST(FilterTable, SamplingSlotsByVectordimAndType) {
  foreachtype([&](auto entry) {
    using T = typename decltype(entry)::type;
    constexpr uint32_t type = decltype(entry)::value;
    for (uint32_t vectordim = 1; vectordim <= 4; ++vectordim) {
      std::vector<unsigned char> cell(vectordim * sizeof(T), 0x80);
      const scalararray grid = {type, vectordim, 1, vectordim, cell.data()};
      const uint32_t dims[3] = {1, 1, 1};
      const float coord[3] = {0.5f, 0.5f, 0.5f};
      const int32_t wrap[3] = {0, 1, 0};
      float out[5] = {9, 9, 9, 9, 9};
      EXPECT_EQ(
          std::get<sample3dfn>(filtertable[filterslot(filter_sample3d, vectordim, type)])(out, &grid, dims, coord, wrap),
          0u);
      for (uint32_t c = 0; c < 5; ++c)
        EXPECT_EQ(out[c], c < vectordim ? pattern80[type] : 9.0f) << "vectordim " << vectordim;
    }
  });
}

// Halfway between 0 and the bytes of -2 every resampling member gives the
// half of its own type's reading of them, in each of its row's components
// (for uint32 the bytes of -256, since 2^32 - 2 rounds to 2^32, stored 0).
TEST(FilterTable, ResamplingSlotsByVectordimAndType) {
  const double top[scalartypecount] = {-2, -2, 254, -2, 65534, -2, 4294967040.0};
  const double halfway[scalartypecount] = {-1, -1, 127, -1, 32767, -1, 2147483520.0};
  foreachtype([&](auto entry) {
    using T = typename decltype(entry)::type;
    constexpr uint32_t type = decltype(entry)::value;
    for (uint32_t filter = filter_resamplecubic; filter < filtercount; ++filter)
      for (uint32_t vectordim = 1; vectordim <= 4; ++vectordim) {
        std::vector<T> in(vectordim, T(0));
        in.resize(2 * vectordim, static_cast<T>(top[type]));
        const resampled<T> r =
            runresample(resamplemember(filter, vectordim, type), type, vectordim, in, 3, 0);
        ASSERT_EQ(r.result, 0u);
        std::vector<T> expected(vectordim, T(0));
        expected.resize(2 * vectordim, static_cast<T>(halfway[type]));
        expected.resize(3 * vectordim, static_cast<T>(top[type]));
        EXPECT_EQ(r.values, expected) << "filter " << filter << ", vectordim " << vectordim;
      }
  });
}

TEST(SampleDispatch, PicksTheMemberOfTheGrid) {
  const uint16_t cells[6] = {100, 200, 300, 500, 700, 900};
  const scalararray grid = {type_uint16, 3, 2, 3, const_cast<uint16_t*>(cells)};
  const uint32_t dims[3] = {2, 1, 1};
  const float coord[3] = {0.5f, 0.5f, 0.5f};
  const int32_t wrap[3] = {0, 0, 0};
  float out[4] = {0, 0, 0, -1};
  EXPECT_EQ(sample(out, &grid, dims, coord, wrap), 0u);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{300, 450, 600, -1}));
}

// Refusals write nothing: a type or vectordim outside the table, a grid
// whose count does not hold the vectors of dims (also where their product
// overflows 64 bits). Sizes of 0 read nothing and are sampled.
TEST(SampleDispatch, Refusals) {
  float cells[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const float coord[3] = {0.5f, 0.5f, 0.5f};
  const int32_t wrap[3] = {1, 1, 1};
  struct refusal {
    scalararray grid;
    uint32_t dims[3];
  };
  const refusal refusals[] = {
      {{7, 1, 8, 1, cells}, {2, 2, 2}},
      {{0xFFFFFFFFu, 1, 8, 1, cells}, {2, 2, 2}},
      {{type_float, 0, 8, 1, cells}, {2, 2, 2}},
      {{type_float, 5, 8, 5, cells}, {1, 1, 1}},
      {{type_float, 1, 7, 1, cells}, {2, 2, 2}},
      {{type_float, 1, 8, 1, cells}, {2, 2, 3}},
      {{type_float, 1, 0xFFFFFFFFu, 1, cells}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
      {{type_float, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, cells}, {0xFFFFu, 0xFFFFu, 1}},
  };
  for (const refusal& r : refusals) {
    float out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(sample(out, &r.grid, r.dims, coord, wrap), 1u)
        << "type " << r.grid.type << ", vectordim " << r.grid.vectordim;
    for (float v : out) EXPECT_EQ(v, -1.0f);
  }
  const scalararray empty = {type_float, 2, 0, 2, nullptr};
  const uint32_t nodims[3] = {4, 0, 4};
  float out[2] = {-1, -1};
  EXPECT_EQ(sample(out, &empty, nodims, coord, wrap), 0u);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
}

// The dispatcher takes the compact member for compact arrays and the
// strided one otherwise; both give the member's results.
TEST(ResampleDispatch, PicksTheMemberOfTheArrays) {
  const int16_t points[6] = {0, 100, 100, 0, -100, -100};
  for (resamplefamily family : {resample_cubic, resample_linear}) {
    const uint32_t filter = family == resample_cubic ? filter_resamplecubic : filter_resamplelinear;
    const std::vector<int16_t> in(points, points + 6);
    const resampled<int16_t> direct =
        runresample(resamplemember(filter, 2, type_int16), type_int16, 2, in, 7, 1);
    auto dispatched = [&](const scalararray* ret, const scalararray* arg0, uint32_t mode) {
      return resample(family, ret, arg0, mode);
    };
    EXPECT_EQ(runresample(dispatched, type_int16, 2, in, 7, 1).values, direct.values);
    EXPECT_EQ(runresample(dispatched, type_int16, 2, in, 7, 1, {3, 3, 1}, {5, 5, 2}).values, direct.values);
  }
}

TEST(ResampleDispatch, Refusals) {
  float in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct refusal {
    scalararray ret, arg0;
  };
  float out[16];
  const refusal refusals[] = {
      {{type_int32, 1, 8, 1, out}, {type_float, 1, 8, 1, in}},   // types differ
      {{type_int32, 1, 8, 1, out}, {type_uint32, 1, 8, 1, in}},  // types of one width differ too
      {{7, 1, 8, 1, out}, {7, 1, 8, 1, in}},
      {{type_float, 0, 8, 1, out}, {type_float, 0, 8, 1, in}},
      {{type_float, 5, 3, 5, out}, {type_float, 5, 1, 5, in}},
      {{type_float, 2, 8, 2, out}, {type_float, 1, 8, 1, in}},
      {{type_float, 1, 16, 1, out}, {type_float, 1, 8, 1, in}},  // m >= n, but n < 2 below
      // storage past the end of the address space
      {{type_float, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, out}, {type_float, 1, 8, 1, in}},
      {{type_float, 4, 16, 4, reinterpret_cast<void*>(~uintptr_t(0) - 32)}, {type_float, 4, 2, 4, in}},
  };
  for (resamplefamily family : {resample_cubic, resample_linear})
    for (size_t i = 0; i < sizeof refusals / sizeof refusals[0]; ++i) {
      refusal r = refusals[i];
      if (i == 6) r.arg0.count = 1;
      std::memset(out, 0x5A, sizeof out);
      EXPECT_EQ(resample(family, &r.ret, &r.arg0, 0), 1u) << "case " << i;
      for (size_t b = 0; b < sizeof out; ++b)
        ASSERT_EQ(reinterpret_cast<unsigned char*>(out)[b], 0x5A) << "case " << i;
    }
  const scalararray ret = {type_float, 1, 8, 1, out}, arg0 = {type_float, 1, 8, 1, in};
  EXPECT_EQ(resample(resamplefamily(2), &ret, &arg0, 0), 1u);
}

}  // namespace
