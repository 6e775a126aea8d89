/*
 * Takes zeroed pages from the system and returns the whole range in the destructor, a null base
 * meaning that nothing is held.
 */
#include "reservedbytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

reservedbytes::reservedbytes(uint64_t n) : size(n) {
  if (n == 0 || n > SIZE_MAX) return;
#ifdef _WIN32
  base = VirtualAlloc(nullptr, size_t(n), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  base = mmap(nullptr, size_t(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap signals failure with MAP_FAILED, which is not null.
  if (base == MAP_FAILED) base = nullptr;
#endif
}

reservedbytes::~reservedbytes() {
  if (!base) return;
#ifdef _WIN32
  VirtualFree(base, 0, MEM_RELEASE);
#else
  munmap(base, size_t(size));
#endif
}
