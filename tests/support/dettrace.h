#pragma once
// Determinism traces: the bit patterns of chosen simulation values, step by step, written to
// "<name>.trace" in the folder named by the environment variable VR2_TRACE_DIR (kept in
// memory only when it is unset). The test command runs every trace fixture declared with
// vr2_trace_fixture (tests/CMakeLists.txt) in the normal and the sanitizer build and
// compares the two files: any difference in a bit is a determinism fault.
//
// A trace fixture also pins its result: the MD5 digest of the whole trace is written beside
// the fixture in its test, and the trace fails its test when it comes out otherwise. A change
// of the game's results is so made on purpose, in a commit that says why
// (scripts/repin.py rewrites the pins from a build's traces).

#include <cstdint>
#include <string>

#include "core/math/quat.h"
#include "core/math/vector.h"

namespace vr2test {

/// The MD5 digest of text as 32 lower-case hexadecimal digits, the form pins are written in.
std::string Md5Hex(const std::string& text);

class DetTrace {
 public:
  /// A trace named name (a file name without extension), compared only by its test.
  explicit DetTrace(std::string name);
  /// A trace fixture: pinned is the digest (32 lower-case hexadecimal digits) the whole trace
  /// must have; an empty one fails, naming the digest to pin.
  DetTrace(std::string name, std::string pinned);
  /// Writes the trace when a folder is named; a failed write, or a digest other than the
  /// pinned one, fails the running test.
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

  /// The digest of the trace as written: everything traced so far and a final line end.
  std::string Digest() const;
  /// Everything traced so far.
  const std::string& text() const { return m_text; }

 private:
  std::string m_name;
  std::string m_pinned;
  bool m_isFixture = false;
  std::string m_text;
};

}  // namespace vr2test
