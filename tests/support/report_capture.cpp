/*
 * Keeps one line list shared by all ReportCapture objects, with the handler registered as long as
 * at least one of them lives.
 */
#include "support/report_capture.h"

#include "core/debug.h"

namespace vr2test {
namespace {
std::vector<std::string> s_lines;
int s_active = 0;

void captureHandler(const char** lines, unsigned long count, unsigned long) {
  for (unsigned long i = 0; i < count; ++i) s_lines.emplace_back(lines[i]);
}
}  // namespace

ReportCapture::ReportCapture() {
  // Only the outermost capture clears and registers, so a nested one also sees the earlier lines,
  // and its clear() empties them for both.
  if (s_active++ == 0) {
    s_lines.clear();
    dbOutputHandlerAdd(captureHandler);
  }
}

ReportCapture::~ReportCapture() {
  if (--s_active == 0) dbOutputHandlerRmv(captureHandler);
}

const std::vector<std::string>& ReportCapture::lines() const { return s_lines; }

bool ReportCapture::contains(const std::string& text) const {
  for (const std::string& line : s_lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void ReportCapture::clear() { s_lines.clear(); }

}  // namespace vr2test
