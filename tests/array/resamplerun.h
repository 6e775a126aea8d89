// Runs one resampling member on laid-out storage: the input in a block of
// exactly its size (so that a read past it is caught under the sanitizers),
// its gaps filled with a poison byte; the output amid sentinel bytes, all of
// which must survive: before the storage, between its vectors and past it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "arraygeometry/filtertable.h"
#include "contscalararray.h"

// How one array lies in storage.
struct arrayshape {
  uint32_t stride;      // scalars from one vector to the next in storage
  uint32_t strideword;  // the record's stride (the compact members do not read it)
  size_t shift;         // bytes past the start of the block
};

inline arrayshape compactshape(uint32_t vectordim) { return {vectordim, vectordim, 0}; }

template <typename T>
struct resampled {
  uint32_t result;
  std::vector<T> values;  // m * vectordim, in vector order
};

constexpr unsigned char sentinelbyte = 0xA5;
constexpr unsigned char poisonbyte = 0xEE;

inline size_t storagebytes(uint32_t count, uint32_t vectordim, uint32_t stride, size_t scalarsize) {
  return count == 0 ? 0 : (size_t(count - 1) * stride + vectordim) * scalarsize;
}

// in holds n * vectordim values; the records carry vectordim and the
// shapes' stride words. member is a resamplefn or any callable of its form.
template <typename T, typename Member>
resampled<T> runresample(const Member& member, uint32_t type, uint32_t vectordim, const std::vector<T>& in,
                         uint32_t m, uint32_t mode, arrayshape inshape, arrayshape outshape) {
  const uint32_t n = static_cast<uint32_t>(in.size() / vectordim);
  const size_t inbytes = storagebytes(n, vectordim, inshape.stride, sizeof(T));
  const size_t outbytes = storagebytes(m, vectordim, outshape.stride, sizeof(T));
  const size_t pad = 16;
  std::vector<unsigned char> inblock(inshape.shift + inbytes, poisonbyte);
  std::vector<unsigned char> outblock(outshape.shift + outbytes + pad, sentinelbyte);
  unsigned char* indata = inblock.data() + inshape.shift;
  unsigned char* outdata = outblock.data() + outshape.shift;
  for (uint32_t i = 0; i < n; ++i)
    std::memcpy(indata + size_t(i) * inshape.stride * sizeof(T), &in[size_t(i) * vectordim],
                vectordim * sizeof(T));
  const scalararray arg0 = {type, vectordim, n, inshape.strideword, n == 0 ? nullptr : indata};
  const scalararray ret = {type, vectordim, m, outshape.strideword, outdata};

  resampled<T> r;
  r.result = member(&ret, &arg0, mode);
  std::vector<bool> written(outblock.size(), false);
  for (uint32_t i = 0; i < m && r.result == 0; ++i) {
    const size_t at = outshape.shift + size_t(i) * outshape.stride * sizeof(T);
    for (size_t b = 0; b < vectordim * sizeof(T); ++b) written[at + b] = true;
    for (uint32_t c = 0; c < vectordim; ++c) {
      T v;
      std::memcpy(&v, &outblock[at + c * sizeof(T)], sizeof v);
      r.values.push_back(v);
    }
  }
  for (size_t b = 0; b < outblock.size(); ++b)
    if (!written[b]) {
      EXPECT_EQ(outblock[b], sentinelbyte) << "byte " << b << " outside the output's vectors written";
      if (outblock[b] != sentinelbyte) break;
    }
  return r;
}

// The same on compact arrays.
template <typename T, typename Member>
resampled<T> runresample(const Member& member, uint32_t type, uint32_t vectordim, const std::vector<T>& in,
                         uint32_t m, uint32_t mode) {
  return runresample(member, type, vectordim, in, m, mode, compactshape(vectordim), compactshape(vectordim));
}

inline resamplefn resamplemember(uint32_t filter, uint32_t vectordim, uint32_t type) {
  return std::get<resamplefn>(filtertable[filterslot(filter, vectordim, type)]);
}
