// Region copies and clears and the raw casts, each in paired rounds
// against memcpy of the bytes it writes, into its own output:
//   copyregion/<name> and clearregion/<name>: the box of the name
//   (volume256: a whole 256^3 volume; box192: a 192^3 box of it);
//   typecast/uint8_to_float and typecast/float_to_int32 write 16 Mi
//   floats or int32s.
#include <vector>

#include "baseline.h"
#include "typepairrun.h"
#include "scalarcast.h"
#include "scalarregions.h"

namespace {

// The voxel count side * side * side is computed in 32 bits below: 256^3 is 16777216, and a side
// above 1625 would wrap.
constexpr uint32_t side = 256;
// Centred in the volume, the box starts at (256 - 192) / 2 = 32 and covers 32 to 223 on each axis,
// 27/64 of the voxels.
constexpr uint32_t boxside = 192;

template <typename T>
struct benchvolume {
  // Owns the voxels that record points into, so a copied benchvolume would still have its record
  // aimed at the original's storage.
  std::vector<T> storage;
  scalararray3d record;
  // Filling with ones writes every element, so the pages are touched before timing.
  benchvolume(uint32_t type, uint32_t vectordim)
      : storage(size_t(side) * side * side * vectordim, T(1)) {
    record = {{type, vectordim, side * side * side, vectordim, storage.data()}, side, side, side};
  }
};

template <typename T>
void copyregionrun(benchmark::State& state, uint32_t type, uint32_t vectordim, uint32_t box) {
  benchvolume<T> from(type, vectordim), to(type, vectordim);
  const uint32_t origin = (side - box) / 2;
  // Same byte count as the box, but one block from the start of the storage, where the box's rows
  // lie apart: float vector4 at 192 gives 108 MiB.
  memcpypass copy(to.storage.data(), size_t(box) * box * box * vectordim * sizeof(T));
  runpaired(
      state, "memcpy of the box's bytes",
      [&] {
        copyregion({&to.record, origin, origin, origin}, {&from.record, origin, origin, origin},
                   {box, box, box});
      },
      copy);
}

// A clear has no source array while its memcpy baseline also reads one, so a ratio below 1 is
// possible.
template <typename T>
void clearregionrun(benchmark::State& state, uint32_t type, uint32_t vectordim, uint32_t box) {
  benchvolume<T> volume(type, vectordim);
  const uint32_t origin = (side - box) / 2;
  memcpypass copy(volume.storage.data(), size_t(box) * box * box * vectordim * sizeof(T));
  runpaired(
      state, "memcpy of the box's bytes",
      [&] { clearregion({&volume.record, origin, origin, origin}, {box, box, box}); }, copy);
}

// With box equal to side the origin is 0 and the whole volume is copied.
void copyregion_uint8_volume256(benchmark::State& s) {
  copyregionrun<uint8_t>(s, type_uint8, 1, side);
}
void copyregion_uint8_box192(benchmark::State& s) {
  copyregionrun<uint8_t>(s, type_uint8, 1, boxside);
}
void copyregion_uint8x4_box192(benchmark::State& s) {
  copyregionrun<uint8_t>(s, type_uint8, 4, boxside);
}
void copyregion_float4_box192(benchmark::State& s) {
  copyregionrun<float>(s, type_float, 4, boxside);
}
void clearregion_uint8_box192(benchmark::State& s) {
  clearregionrun<uint8_t>(s, type_uint8, 1, boxside);
}
void clearregion_float4_box192(benchmark::State& s) {
  clearregionrun<float>(s, type_float, 4, boxside);
}

void typecast_uint8_to_float(benchmark::State& s) {
  typepairrun<float, uint8_t>(s, type_float, type_uint8, cast);
}
// Both types take four bytes, so typepairrun adds no read pass and the baseline is memcpy alone.
void typecast_float_to_int32(benchmark::State& s) {
  typepairrun<int32_t, float>(s, type_int32, type_float, cast);
}

}  // namespace

// One iteration already holds all the paired rounds; more would repeat them and report just the
// last result.
BENCHMARK(copyregion_uint8_volume256)->Name("copyregion/uint8_volume256")->Iterations(1);
BENCHMARK(copyregion_uint8_box192)->Name("copyregion/uint8_box192")->Iterations(1);
BENCHMARK(copyregion_uint8x4_box192)->Name("copyregion/uint8x4_box192")->Iterations(1);
BENCHMARK(copyregion_float4_box192)->Name("copyregion/float4_box192")->Iterations(1);
BENCHMARK(clearregion_uint8_box192)->Name("clearregion/uint8_box192")->Iterations(1);
BENCHMARK(clearregion_float4_box192)->Name("clearregion/float4_box192")->Iterations(1);
BENCHMARK(typecast_uint8_to_float)->Name("typecast/uint8_to_float")->Iterations(1);
BENCHMARK(typecast_float_to_int32)->Name("typecast/float_to_int32")->Iterations(1);
