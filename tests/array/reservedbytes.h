// Address space reserved without memory behind it: only the pages touched
// become real, so a test can address storage of more than 4 GiB. base is
// null when the space cannot be had (always, for more than the address
// space holds).
#pragma once

#include <cstdint>

struct reservedbytes {
  void* base = nullptr;
  uint64_t size;

  explicit reservedbytes(uint64_t n);  // reservedbytes.cpp
  ~reservedbytes();
  reservedbytes(const reservedbytes&) = delete;
  reservedbytes& operator=(const reservedbytes&) = delete;

  uint8_t* bytes() const { return static_cast<uint8_t*>(base); }
};

// Whether addresses and sizes past 4 GiB exist on this target.
constexpr bool has64bitaddresses = sizeof(void*) >= 8;
