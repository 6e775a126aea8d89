// Keeping a dynamic library loaded for the rest of the process.
#pragma once

// Pins the library that holds address: later unloads of it (a Lua state
// closing unloads its C modules) leave it mapped, so that its statics
// survive. Best effort: when the platform refuses, nothing changes.
void pinmodule(const void* address);
