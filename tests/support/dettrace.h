#pragma once
// Determinism traces: the bit patterns of chosen simulation values, step by step, written to
// "<name>.trace" in the folder named by the environment variable VR2_TRACE_DIR (kept in
// memory only when it is unset). The test command runs every trace fixture declared with
// vr2_trace_fixture (tests/CMakeLists.txt) in the normal and the sanitizer build and
// compares the two files: any difference in a bit is a determinism fault.

#include <cstdint>
#include <string>

#include "core/math/quat.h"
#include "core/math/vector.h"

namespace vr2test {

class DetTrace {
 public:
  /// A trace named name (a file name without extension).
  explicit DetTrace(std::string name);
  /// Writes the trace when a folder is named; a failed write fails the running test.
  ~DetTrace();
  DetTrace(const DetTrace&) = delete;
  DetTrace& operator=(const DetTrace&) = delete;

  /// Starts the line of a step.
  void Step(uint32_t step);
  /// Appends values to the current line: floats as their 32-bit patterns in hexadecimal.
  void Add(float value);
  void Add(uint32_t value);
  void Add(const vector3& value);
  void Add(const quat& value);

  /// Everything traced so far.
  const std::string& text() const { return m_text; }

 private:
  std::string m_name;
  std::string m_text;
};

}  // namespace vr2test
