// A whole-array operation between two scalar types (a conversion or a raw
// cast) over compact vector4 arrays of 16 Mi scalars.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "contscalararray.h"

constexpr uint32_t typepairscalars = 16u << 20;

template <typename Out, typename In>
void typepairrun(benchmark::State& state, uint32_t outtype, uint32_t intype,
                 uint32_t (*operation)(const scalararray*, const scalararray*)) {
  std::vector<In> in(typepairscalars, In(1));
  std::vector<Out> out(typepairscalars, Out(0));
  const scalararray sarrayIn = {intype, 4, typepairscalars / 4, 4, in.data()};
  const scalararray sarrayOut = {outtype, 4, typepairscalars / 4, 4, out.data()};
  for (auto _ : state) {
    operation(&sarrayOut, &sarrayIn);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * typepairscalars);
}
