#include "reports.h"

#ifdef _WIN32

#include <windows.h>

namespace {

void (*capturing)(const char* text) = nullptr;
void* handler = nullptr;

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the text for a
// debugger. A vectored handler sees it first and lets it go on to the
// system, which ignores it when no debugger takes it.
LONG CALLBACK debugexception(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2 && capturing)
    capturing(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void reportcapture::start(void (*collect)(const char* text)) {
  capturing = collect;
  handler = AddVectoredExceptionHandler(1, debugexception);
}

void reportcapture::stop() {
  RemoveVectoredExceptionHandler(handler);
  capturing = nullptr;
}

#else

#include "debugchannel.h"

namespace {
debugsink previous = nullptr;
}

void reportcapture::start(void (*collect)(const char* text)) { previous = setdebugsink(collect); }

void reportcapture::stop() { setdebugsink(previous); }

#endif
