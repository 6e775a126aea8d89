// Address space reserved without memory behind it: only the pages touched
// become real, so a test can address storage of more than 4 GiB. base is
// null when the space cannot be had (always, for more than the address
// space holds).
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

struct reservedbytes {
  void* base = nullptr;
  uint64_t size;

  explicit reservedbytes(uint64_t n) : size(n) {
    if (n == 0 || n > SIZE_MAX) return;
#ifdef _WIN32
    base = VirtualAlloc(nullptr, size_t(n), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    base = mmap(nullptr, size_t(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) base = nullptr;
#endif
  }
  ~reservedbytes() {
    if (!base) return;
#ifdef _WIN32
    VirtualFree(base, 0, MEM_RELEASE);
#else
    munmap(base, size_t(size));
#endif
  }
  reservedbytes(const reservedbytes&) = delete;
  reservedbytes& operator=(const reservedbytes&) = delete;

  uint8_t* bytes() const { return static_cast<uint8_t*>(base); }
};

// Whether addresses and sizes past 4 GiB exist on this target.
constexpr bool has64bitaddresses = sizeof(void*) >= 8;
