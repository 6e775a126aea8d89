// Host storage need not be aligned for its scalar type: an operation on
// two arrays gives the same bytes wherever their storage starts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "contscalararray.h"

inline size_t footprint(const scalararray& array) {
  return array.count == 0 ? 0
                          : (size_t(array.count - 1) * array.stride + array.vectordim) * typesize[array.type];
}

// The output's storage after run(out, in) with out's storage `outshift`
// bytes and in's `inshift` bytes past a 16-byte boundary; the input holds
// a fixed byte pattern, the output starts as 0x5A. Fails the test when a
// byte past the output's storage is written.
template <typename Run>
std::vector<unsigned char> runshifted(scalararray out, scalararray in, size_t outshift, size_t inshift,
                                      const Run& run) {
  const size_t pad = 16, outbytes = footprint(out), inbytes = footprint(in);
  std::vector<unsigned char> outbuffer(pad + outbytes + pad, 0x5A), inbuffer(pad + inbytes);
  for (size_t k = 0; k < inbytes; ++k) inbuffer[inshift + k] = static_cast<unsigned char>(k * 37 + 11);
  out.data = outbuffer.data() + outshift;
  in.data = inbuffer.data() + inshift;
  run(out, in);
  for (size_t k = outshift + outbytes; k < outbuffer.size(); ++k)
    EXPECT_EQ(outbuffer[k], 0x5A) << "written past the output's storage";
  return std::vector<unsigned char>(outbuffer.begin() + outshift, outbuffer.begin() + outshift + outbytes);
}

// Every shift of either storage by 1 to 3 bytes gives the aligned result.
template <typename Run>
void expectmisalignedasaligned(const scalararray& out, const scalararray& in, const Run& run,
                               const std::string& what) {
  const std::vector<unsigned char> aligned = runshifted(out, in, 0, 0, run);
  for (size_t outshift = 0; outshift < 4; ++outshift)
    for (size_t inshift = 0; inshift < 4; ++inshift)
      EXPECT_EQ(runshifted(out, in, outshift, inshift, run), aligned)
          << what << ", output +" << outshift << ", input +" << inshift;
}
