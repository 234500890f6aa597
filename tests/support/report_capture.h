#pragma once
// Captures the lines that reach the debug-report output handlers during a test.

#include <string>
#include <vector>

namespace vr2test {

/// Registers an output handler for its lifetime and keeps every line it receives.
class ReportCapture {
 public:
  ReportCapture();
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  /// Every line received so far, in order.
  const std::vector<std::string>& lines() const;
  /// True when some received line contains the text.
  bool contains(const std::string& text) const;
  void clear();
};

}  // namespace vr2test
