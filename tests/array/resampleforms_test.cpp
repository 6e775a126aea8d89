// The strided and compact forms of both resampling families on the same
// data, with counts swept and storage shifted off its alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "arraygeometry/filtertable.h"
#include "eachtype.h"
#include "resamplerun.h"

namespace {

struct family {
  uint32_t strided, compact;
};
const family families[] = {{filter_resamplecubic, filter_resamplecubiccompact},
                           {filter_resamplelinear, filter_resamplelinearcompact}};

// Values across most of each type's range, so that overshoot wraps too.
template <typename T>
std::vector<T> randomvalues(std::mt19937& random, size_t count) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double lo = std::is_same_v<T, float> ? -1000.0 : double(std::numeric_limits<T>::min()) * 0.9;
  const double hi = std::is_same_v<T, float> ? 1000.0 : double(std::numeric_limits<T>::max()) * 0.9;
  std::vector<T> values;
  for (size_t i = 0; i < count; ++i) values.push_back(static_cast<T>(lo + (hi - lo) * unit(random)));
  return values;
}

// The compact member on compact arrays whose stride words say anything, and
// the strided member on the same data laid out compactly, with gaps, and
// shifted by 1 to 3 bytes: identical results everywhere, and no byte
// outside the output's vectors written.
TEST(ResampleForms, StridedAndCompactAgree) {
  std::mt19937 random(5);
  foreachtype([&](auto entry) {
    using T = typename decltype(entry)::type;
    constexpr uint32_t type = decltype(entry)::value;
    for (const family& f : families)
      for (uint32_t vectordim = 1; vectordim <= 4; ++vectordim)
        for (uint32_t n : {2u, 3u, 5u, 17u}) {
          const std::vector<T> in = randomvalues<T>(random, size_t(n) * vectordim);
          for (uint32_t m : {n, n + 1, n + 3, 3 * n + 2})
            for (uint32_t mode : {0u, 1u, 2u}) {
              SCOPED_TRACE("filter " + std::to_string(f.strided) + ", vectordim " +
                           std::to_string(vectordim) + ", n " + std::to_string(n) + ", m " +
                           std::to_string(m) + ", mode " + std::to_string(mode));
              const resamplefn compactmember = resamplemember(f.compact, vectordim, type);
              const arrayshape garbled = {vectordim, 0xDEADu, 0}, shifted = {vectordim, 1, 3};
              const resampled<T> compact =
                  runresample(compactmember, type, vectordim, in, m, mode, garbled, garbled);
              ASSERT_EQ(compact.result, 0u);
              ASSERT_EQ(compact.values.size(), size_t(m) * vectordim);
              EXPECT_EQ(runresample(compactmember, type, vectordim, in, m, mode, shifted, garbled).values,
                        compact.values);
              const resamplefn strided = resamplemember(f.strided, vectordim, type);
              const arrayshape shapes[][2] = {
                  {compactshape(vectordim), compactshape(vectordim)},
                  {{vectordim + 1, vectordim + 1, 0}, {vectordim + 2, vectordim + 2, 0}},
                  {{vectordim + 3, vectordim + 3, 1}, {vectordim, vectordim, 3}},
                  {{vectordim, vectordim, 2}, {2 * vectordim + 1, 2 * vectordim + 1, 1}},
              };
              for (const auto& shape : shapes) {
                const resampled<T> r = runresample(strided, type, vectordim, in, m, mode, shape[0], shape[1]);
                EXPECT_EQ(r.result, 0u);
                // compared as bytes: a NaN of float compares unequal to itself
                EXPECT_EQ(0, std::memcmp(r.values.data(), compact.values.data(), r.values.size() * sizeof(T)))
                    << "input stride " << shape[0].stride << " +" << shape[0].shift << ", output stride "
                    << shape[1].stride << " +" << shape[1].shift;
              }
            }
        }
  });
}

// An input stride of 0 makes every control point the same vector, and every
// output is that vector (a constant from the weights' sum of about 2); an
// output stride of 0 writes every output into vector 0, the last staying.
TEST(ResampleForms, StrideZero) {
  for (const family& f : families) {
    const resamplefn member = resamplemember(f.strided, 2, type_int16);
    int16_t in[2] = {300, -40};
    const scalararray arg0 = {type_int16, 2, 4, 0, in};
    std::vector<int16_t> out(12, 0);
    const scalararray ret = {type_int16, 2, 6, 2, out.data()};
    ASSERT_EQ(member(&ret, &arg0, 0), 0u);
    for (size_t i = 0; i < out.size(); i += 2) {
      EXPECT_NEAR(out[i], 300, 1) << "filter " << f.strided << ", output " << i / 2;
      EXPECT_NEAR(out[i + 1], -40, 1) << "filter " << f.strided << ", output " << i / 2;
    }

    const int16_t ramp[6] = {0, 0, 10, -10, 20, -20};
    const scalararray line = {type_int16, 2, 3, 2, const_cast<int16_t*>(ramp)};
    int16_t one[4] = {1, 1, 99, 99};
    const scalararray zero = {type_int16, 2, 5, 0, one};
    ASSERT_EQ(member(&zero, &line, 0), 0u);
    EXPECT_EQ(one[0], 20);
    EXPECT_EQ(one[1], -20);
    EXPECT_EQ(one[2], 99);
    EXPECT_EQ(one[3], 99);
  }
}

}  // namespace
