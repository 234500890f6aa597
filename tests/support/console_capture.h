#pragma once
// Captures what reaches the platform console during a test.

#include <string>
#include <vector>

#include "base/tkconsole.h"

namespace vr2test {

/// Routes the console to a list for its lifetime; lines() holds each text written.
class ConsoleCapture {
 public:
  ConsoleCapture() : m_old(tkSetConsoleSink(&sink)) { texts().clear(); }
  ~ConsoleCapture() { tkSetConsoleSink(m_old); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  const std::vector<std::string>& lines() const { return texts(); }

 private:
  static std::vector<std::string>& texts() {
    static std::vector<std::string> s_texts;
    return s_texts;
  }
  static void sink(const char* text) { texts().emplace_back(text); }
  TKConsoleSink m_old;
};

}  // namespace vr2test
