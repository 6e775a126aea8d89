#include "debugchannel.h"

namespace {
debugsink currentsink = nullptr;
}

void debugchannelwrite(const char* text) {
  if (currentsink) currentsink(text);
}

// No attached-debugger test here: a debugger can break on assertfailed.
bool debuggerattached() { return false; }

void debuggerbreak() {}

debugsink setdebugsink(debugsink sink) {
  debugsink previous = currentsink;
  currentsink = sink;
  return previous;
}
