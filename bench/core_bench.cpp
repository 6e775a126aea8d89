// The scalar-array core and pre-integration, each in paired rounds against
// memcpy of the bytes it writes (conversions: see typepairrun.h):
//   convert/uint8_to_float and unop_copy/float write 16 Mi floats;
//   convert/float_to_uint8 writes 16 Mi bytes and reads 64 MiB;
//   preintegrate/<type>/<n>: the n x n table of float (16 bytes an entry)
//   or uint8 (4 bytes an entry) against memcpy of the table's bytes.
#include <vector>

#include "baseline.h"
#include "contscalararray.h"
#include "preintegrate/preintegrate.h"
#include "scalarconvert.h"
#include "scalarruns.h"
#include "typepairrun.h"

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
  memcpypass copy(out.data(), out.size() * sizeof(float));
  runpaired(state, "memcpy of the output", [&] { unop(&ret, op_copy, &arg0); }, copy);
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
  memcpypass copy(table.data(), 4 * size_t(n) * n * sizeof(Out));
  runpaired(state, "memcpy of the table", [&] { preintbuild(&out, &tfarray); }, copy);
}
void preintegrate_float(benchmark::State& state) { preintegraterun<float>(state, type_float); }
void preintegrate_uint8(benchmark::State& state) { preintegraterun<uint8_t>(state, type_uint8); }

}  // namespace

BENCHMARK(convert_uint8_to_float)->Name("convert/uint8_to_float")->Iterations(1);
BENCHMARK(convert_float_to_uint8)->Name("convert/float_to_uint8")->Iterations(1);
BENCHMARK(unop_copy_float)->Name("unop_copy/float")->Iterations(1);
BENCHMARK(preintegrate_float)->Name("preintegrate/float")->Arg(256)->Arg(1024)->Iterations(1);
BENCHMARK(preintegrate_uint8)->Name("preintegrate/uint8")->Arg(256)->Arg(1024)->Iterations(1);
