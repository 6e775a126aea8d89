/*
 * Looks up a module by an address inside it and pins it until the process exits.
 */
#include "modulepin.h"

#include <windows.h>

void pinmodule(const void* address) {
  HMODULE module;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     static_cast<LPCWSTR>(address), &module);
}
