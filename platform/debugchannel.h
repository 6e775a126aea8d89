// The platform's debugger channel: where diagnostic text goes besides
// standard output, and the breakpoint signalled when a debugger listens.
#pragma once

// Passes one finished, zero-terminated text to the debugger's output.
void debugchannelwrite(const char* text);

// True when a debugger is attached to the process.
bool debuggerattached();

// Stops in the attached debugger.
void debuggerbreak();

#ifndef _WIN32
// Off Windows there is no debugger output channel; a sink function stands
// in for it so that tests can capture what would reach the debugger.
// Passing null removes the sink. Returns the sink that was set before.
using debugsink = void (*)(const char* text);
debugsink setdebugsink(debugsink sink);
#endif
