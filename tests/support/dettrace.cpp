/*
 * Builds a trace as text in memory, one line for each Step with the added values after it, and
 * settles it in the destructor: a fixture's digest is compared with its pin, then the text is
 * written out. Add only appends to the current line, so Step comes before the values of a step.
 */
#include "support/dettrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/md5.h"
#include "support/md5_of.h"

namespace vr2test {

DetTrace::DetTrace(std::string name) : m_name(std::move(name)) {}

DetTrace::DetTrace(std::string name, std::string pinned)
    : m_name(std::move(name)), m_pinned(std::move(pinned)), m_isFixture(true) {}

std::string Md5Hex(const std::string& text) {
  const MD5Hash digest = Md5Of(text);
  std::string hex;
  for (int i = 0; i < MD5::DIGEST_SIZE; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest.GetValue()[i]);
    hex += two;
  }
  return hex;
}

// The added line end is the one the destructor writes, so the digest equals that of the trace
// file.
std::string DetTrace::Digest() const { return Md5Hex(m_text + '\n'); }

DetTrace::~DetTrace() {
  if (m_isFixture && m_pinned.empty())
    ADD_FAILURE() << "the trace fixture \"" << m_name << "\" pins no result: its digest is " << Digest();
  else if (m_isFixture && Digest() != m_pinned)
    ADD_FAILURE() << "the trace \"" << m_name << "\" has the digest " << Digest() << ", pinned "
                  << m_pinned << ": the game's results changed (when on purpose, repin it with "
                  << "scripts/repin.py and say why in the commit)";
  // ADD_FAILURE lets the destructor go on, so a trace with a wrong digest is still written.
  const char* dir = std::getenv("VR2_TRACE_DIR");
  if (!dir || !*dir) return;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  const std::filesystem::path path = std::filesystem::path(dir) / (m_name + ".trace");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << m_text << '\n';
  out.close();
  // Tested after close, so that a failed flush counts. A folder that could not be made shows here
  // too, as its error code is not looked at.
  if (!out) ADD_FAILURE() << "cannot write the trace " << path;
}

void DetTrace::Step(uint32_t step) {
  if (!m_text.empty()) m_text += '\n';
  m_text += std::to_string(step);
  m_text += ':';
}

void DetTrace::Add(uint32_t value) {
  char hex[12];
  std::snprintf(hex, sizeof hex, " %08x", static_cast<unsigned>(value));
  m_text += hex;
}

void DetTrace::Add(float value) {
  uint32_t bits;
  // Copying the bits keeps differences that printing could hide: 1.0 gives 3f800000, and 0.0 and
  // -0.0 stay distinct.
  std::memcpy(&bits, &value, sizeof bits);
  Add(bits);
}

void DetTrace::Add(const vector3& value) {
  Add(value.x);
  Add(value.y);
  Add(value.z);
}

void DetTrace::Add(const quat& value) {
  Add(value.w);
  Add(value.x);
  Add(value.y);
  Add(value.z);
}

}  // namespace vr2test
