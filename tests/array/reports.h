// Captures what the library reports while a test runs: the texts that
// reach the debugger channel and, optionally, standard output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include "debugchannel.h"
#endif

class reportcapture {
 public:
  reportcapture() {
    texts().clear();
    start();
  }
  ~reportcapture() { stop(); }
  reportcapture(const reportcapture&) = delete;
  reportcapture& operator=(const reportcapture&) = delete;

  const std::vector<std::string>& reports() const { return texts(); }

 private:
  static std::vector<std::string>& texts() {
    static std::vector<std::string> collected;
    return collected;
  }
  static void collect(const char* text) { texts().push_back(text); }

#ifdef _WIN32
  // The real channel: OutputDebugStringA raises DBG_PRINTEXCEPTION_C with
  // the text for a debugger. A vectored handler sees it first and lets it
  // go on to the system, which ignores it when no debugger takes it.
  static LONG CALLBACK debugexception(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2)
      collect(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
    return EXCEPTION_CONTINUE_SEARCH;
  }
  void start() { handler = AddVectoredExceptionHandler(1, debugexception); }
  void stop() { RemoveVectoredExceptionHandler(handler); }
  void* handler;
#else
  void start() { previous = setdebugsink(&collect); }
  void stop() { setdebugsink(previous); }
  debugsink previous;
#endif
};

// The line a failed check reports, written out as the report format fills it.
inline std::string reportline(int line, const std::string& expression) {
  return "Assert Failed: ..\\src\\contscalararray.cpp," + std::to_string(line) +
         "; expr: " + expression + "\n";
}
inline const std::string nevergethere = "\"never get here\" == NULL";
