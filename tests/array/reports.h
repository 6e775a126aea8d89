// Captures what the library reports while a test runs: the texts that
// reach the debugger channel and, optionally, standard output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class reportcapture {
 public:
  reportcapture() {
    texts().clear();
    start(&collect);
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

  // Hands every text of the debugger channel to collect until stop
  // (reports.cpp: the platform layer's sink off Windows, the real
  // channel on Windows).
  static void start(void (*collect)(const char* text));
  static void stop();
};

// The line a failed check reports, written out as the report format fills it.
inline std::string reportline(int line, const std::string& expression) {
  return "Assert Failed: ..\\src\\contscalararray.cpp," + std::to_string(line) +
         "; expr: " + expression + "\n";
}
inline const std::string nevergethere = "\"never get here\" == NULL";
