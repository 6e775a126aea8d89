// The scalar-array core and pre-integration against the memcpy baseline.
//
// Read each figure as a ratio to memcpy/<bytes> of the same run:
//   convert/uint8_to_float and unop_copy/float move 16 Mi scalars (the
//   baseline of the bytes written: memcpy/67108864);
//   convert/float_to_uint8 writes 16 Mi bytes (memcpy/16777216) and reads
//   64 MiB (memcpy/67108864, readpass/67108864);
//   preintegrate reports entries per second; one exponential per entry is
//   the cost to compare with (exp_per_entry), and memcpy of the table's
//   bytes (uint8/256: memcpy/262144, float/256: memcpy/1048576,
//   uint8/1024: memcpy/4194304, float/1024: memcpy/16777216).
#include <cmath>
#include <vector>

#include "baseline.h"
#include "typepairrun.h"
#include "contscalararray.h"
#include "preintegrate/preintegrate.h"
#include "scalarconvert.h"
#include "scalarruns.h"

namespace {

constexpr uint32_t scalars = 16u << 20;

void convert_uint8_to_float(benchmark::State& state) {
  typepairrun<float, uint8_t>(state, type_float, type_uint8, convert);
}
void convert_float_to_uint8(benchmark::State& state) {
  typepairrun<uint8_t, float>(state, type_uint8, type_float, convert);
}

void unop_copy_float(benchmark::State& state) {
  std::vector<float> in(scalars, 1.0f), out(scalars, 0.0f);
  const scalararray arg0 = {type_float, 4, scalars / 4, 4, in.data()};
  const scalararray ret = {type_float, 4, scalars / 4, 4, out.data()};
  for (auto _ : state) {
    unop(&ret, op_copy, &arg0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * scalars * 4);
}

template <typename Out>
void preintegraterun(benchmark::State& state, uint32_t outtype) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  std::vector<float> tf(4 * size_t(n));
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < 4; ++c) tf[4 * i + c] = float(i % 7 + c) / 9.0f;
  std::vector<Out> table(4 * size_t(n) * n + 4);
  const scalararray tfarray = {type_float, 4, n, 4, tf.data()};
  const scalararray out = {outtype, 4, n * n + 1, 4, table.data()};
  for (auto _ : state) {
    preintbuild(&out, &tfarray);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n * n);
}
void preintegrate_float(benchmark::State& state) { preintegraterun<float>(state, type_float); }
void preintegrate_uint8(benchmark::State& state) { preintegraterun<uint8_t>(state, type_uint8); }

// One double exponential per entry, the cost pre-integration is held to.
void exp_per_entry(benchmark::State& state) {
  const int64_t n = state.range(0);
  double sum = 0;
  for (auto _ : state) {
    for (int64_t k = 0; k < n * n; ++k) sum += std::exp(-double(k & 1023) * 1e-3);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n * n);
}

}  // namespace

BENCHMARK(memcpybaseline)->Name("memcpy")->Arg(16 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
// The bytes of the pre-integrated tables: 256 and 1024 entries squared, of
// uint8 (4 bytes an entry) and float (16).
BENCHMARK(memcpybaseline)->Name("memcpy")->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(readbaseline)->Name("readpass")->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(convert_uint8_to_float)->Name("convert/uint8_to_float")->Unit(benchmark::kMillisecond);
BENCHMARK(convert_float_to_uint8)->Name("convert/float_to_uint8")->Unit(benchmark::kMillisecond);
BENCHMARK(unop_copy_float)->Name("unop_copy/float")->Unit(benchmark::kMillisecond);
BENCHMARK(preintegrate_float)->Name("preintegrate/float")->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(preintegrate_uint8)->Name("preintegrate/uint8")->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(exp_per_entry)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
