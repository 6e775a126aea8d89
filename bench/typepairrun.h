// A whole-array operation between two scalar types (a conversion or a raw
// cast) over compact vector4 arrays of 16 Mi scalars, in paired rounds
// against memcpy of the bytes it writes, plus a read pass of its input
// when that is the larger side, so that the baseline touches as many bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "baseline.h"
#include "contscalararray.h"

constexpr uint32_t typepairscalars = 16u << 20;

template <typename Out, typename In>
void typepairrun(benchmark::State& state, uint32_t outtype, uint32_t intype,
                 uint32_t (*operation)(const scalararray*, const scalararray*)) {
  std::vector<In> in(typepairscalars, In(1));
  std::vector<Out> out(typepairscalars, Out(0));
  const scalararray sarrayIn = {intype, 4, typepairscalars / 4, 4, in.data()};
  const scalararray sarrayOut = {outtype, 4, typepairscalars / 4, 4, out.data()};
  memcpypass copy(out.data(), out.size() * sizeof(Out));
  const bool readinput = sizeof(In) > sizeof(Out);
  runpaired(
      state, readinput ? "readpass of the input + memcpy of the output" : "memcpy of the output",
      [&] { operation(&sarrayOut, &sarrayIn); },
      [&] {
        if (readinput) readpass(in.data(), in.size() * sizeof(In));
        copy();
      });
}
