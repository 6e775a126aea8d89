/*
 * Forwards debugger output, detection and breaks to the Win32 API.
 */
#include "debugchannel.h"

#include <windows.h>

void debugchannelwrite(const char* text) { OutputDebugStringA(text); }

bool debuggerattached() { return IsDebuggerPresent() != 0; }

void debuggerbreak() { DebugBreak(); }
