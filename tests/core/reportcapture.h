// Collects the texts that the library's checks send to the debugger
// channel while a capture is alive.
#pragma once

#include <string>
#include <vector>

#include "debugchannel.h"

class reportcapture {
 public:
  reportcapture() : previous(setdebugsink(&collect)) { texts().clear(); }
  ~reportcapture() { setdebugsink(previous); }
  reportcapture(const reportcapture&) = delete;
  reportcapture& operator=(const reportcapture&) = delete;

  const std::vector<std::string>& reports() const { return texts(); }

 private:
  static std::vector<std::string>& texts() {
    static std::vector<std::string> collected;
    return collected;
  }
  static void collect(const char* text) { texts().emplace_back(text); }

  debugsink previous;
};

// The report line of a failed "never get here" check at `line`.
inline std::string nevergethere(int line) {
  return "Assert Failed: ..\\src\\contscalararray.cpp," + std::to_string(line) +
         "; expr: \"never get here\" == NULL\n";
}
