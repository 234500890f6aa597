/*
 * Answers the engine's host calls from memory, so a test decides what the engine reads, draws and
 * is refused. File calls work on a table from handle to read position, while all handles share the
 * bytes in one string. Random draws come from queues the test fills, and the patch and sample
 * calls keep counts the test can compare later. The mutex covers the handle table and the trace
 * lines, which a timer thread may reach too; the queues, counters and file contents are plain
 * fields outside it.
 */
#pragma once
// Host services for the sound engine's tests and benchmarks: one in-memory sample file served
// under every name, random numbers from queues, trace lines kept, and plain patch and sample
// classes whose fields the caller sets.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sound/patch.h"
#include "sound/seinterfacefunc.h"
#include "sound_files.h"

namespace soundtest {

// Opening succeeds without reading anything, so a new patch holds nothing but what the test writes
// into its fields.
class PlainPatch final : public PatchBase {
 public:
  bool Save(const char*) const override { return false; }
  bool Open(const char*) override { return true; }
};

class PlainSample final : public SampleBase {
 public:
  bool Save(const char*) const override { return false; }
  bool Open(const char* name) override {
    m_fileName = name;
    return true;
  }
};

/// Host services over one in-memory sample file (served under every name), random numbers from
/// queues (Rand 0 and RandRange its low end once they run out), and a kept trace.
class ScriptedHost final : public seInterfaceFunc {
 public:
  PatchBase* PatchCreate(const char* name) override {
    // Counted before the refusal is decided, so refused requests are in the number too.
    ++patchesMade;
    return refusePatches || std::strcmp(name, "missing") == 0 ? nullptr : new PlainPatch();
  }
  void PatchDestroy(PatchBase* patch) override {
    if (patch != nullptr) ++patchesDestroyed;
    delete patch;
  }
  bool PatchSave(const PatchBase*, const char*) override { return false; }
  SampleBase* SampleCreate(const char* name) override {
    auto* sample = new PlainSample();
    sample->Open(name);
    return sample;
  }
  void SampleDestroy(SampleBase* sample) override {
    if (sample != nullptr) ++samplesDestroyed;
    delete sample;
  }
  bool SampleSave(const SampleBase*, const char*) override { return false; }
  unsigned long FileOpen(const char*) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    // The increment comes first, so handles start at 1 and 0 is not given out as a valid one.
    m_open[++m_next] = 0;
    return m_next;
  }
  int FileClose(unsigned long handle) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    // erase returns how many entries it removed, so closing a handle twice gives 0 and then -1.
    return m_open.erase(handle) == 1 ? 0 : -1;
  }
  long FileTell(unsigned long handle) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    // The count check comes first because operator[] would insert an unknown handle and make it
    // look open.
    return m_open.count(handle) != 0 ? m_open[handle] : -1;
  }
  int FileSeek(unsigned long handle, long offset, FileSeekOrigin origin) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_open.count(handle) == 0) return -1;
    // An origin other than start or current counts from the end of the file.
    long base = origin == SeekStart ? 0 : origin == SeekCurrent ? m_open[handle] : static_cast<long>(file.size());
    // A target before the start is refused and the old position stays. A target past the end is
    // accepted; reads there return 0 bytes.
    if (base + offset < 0) return -1;
    m_open[handle] = base + offset;
    return 0;
  }
  unsigned long FileRead(unsigned long handle, void* buffer, unsigned int count) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_open.count(handle) == 0) return 0;
    const long at = m_open[handle];
    // The position may lie past the end after a seek: with 100 bytes and position 120 the
    // difference is -20, which becomes 0, so nothing is copied and the position stays at 120.
    const long left = std::max(0L, static_cast<long>(file.size()) - at);
    const long read = std::min(left, static_cast<long>(count));
    if (read > 0) std::memcpy(buffer, file.data() + at, static_cast<size_t>(read));
    m_open[handle] = at + read;
    return static_cast<unsigned long>(read);
  }
  bool FileEOF(unsigned long handle) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open.count(handle) == 0 || m_open[handle] >= static_cast<long>(file.size());
  }
  float Rand() override {
    if (rands.empty()) return 0.0f;
    const float value = rands.front();
    rands.pop_front();
    return value;
  }
  unsigned long RandRange(unsigned long low, unsigned long high) override {
    // Recorded before the queue is looked at, so draws answered with the low end show up as well.
    // A queued value is returned as it is, without a check against the range.
    rangeCalls.push_back({low, high});
    if (ranges.empty()) return low;
    const unsigned long value = ranges.front();
    ranges.pop_front();
    return value;
  }
  void* MemAlloc(unsigned int size) override { return ::operator new(size); }
  void MemFree(void* block) override { ::operator delete(block); }
  void DbgPrint(const char*, ...) override {}
  void DbgTrace(const char* format, ...) override {
    // vsnprintf cuts a longer line to 511 characters and ends it with a zero. Formatting happens
    // before the lock, which then covers just the push.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(m_mutex);
    traces.push_back(line);
  }
  float GetTime() override { return 12.5f; }

  std::string file = wave(1, 22050, std::string(64, '\x01'));
  std::deque<float> rands;
  std::deque<unsigned long> ranges;
  std::vector<std::pair<unsigned long, unsigned long>> rangeCalls;
  std::vector<std::string> traces;
  bool refusePatches = false;
  int patchesMade = 0;
  int patchesDestroyed = 0;
  int samplesDestroyed = 0;

 private:
  std::mutex m_mutex;
  std::map<unsigned long, long> m_open;
  unsigned long m_next = 0;
};

}  // namespace soundtest
