#include "modulepin.h"

#include <dlfcn.h>

void pinmodule(const void* address) {
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname) return;
  // Finds the loaded library by its name without opening any file and
  // marks it never to be unloaded; the reference is kept for good.
  dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
