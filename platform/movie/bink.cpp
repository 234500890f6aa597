/*
 * Forwards movie calls through a table of function pointers that starts out empty. Binding
 * compares the library versions and fills the table only when the major versions agree; unbinding
 * empties it. A forwarding call made while its pointer is null ends in a fatal error that names
 * the call, instead of a jump through null.
 */
#include "platform/movie/bink.h"

#include "core/debug.h"

namespace {

struct Calls {
  HBINK (*open)(const char*, uint32_t) = nullptr;
  HBINK (*openMemory)(const void*, std::size_t, uint32_t) = nullptr;
  int (*wait)(HBINK) = nullptr;
  int (*doFrame)(HBINK) = nullptr;
  int (*copyToBuffer)(HBINK, void*, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) = nullptr;
  void (*nextFrame)(HBINK) = nullptr;
  void (*close)(HBINK) = nullptr;
};

Calls s_calls;
// BinkCFM_Init reads the running versions through this pointer, so a replacement has to be set
// before binding to count.
movielib::Versions (*s_runningVersions)() = movielib::RunningVersions;

// Returns the pointer it was given, so a forwarder can check and call in one expression.
template <typename F>
F bound(F call, const char* name) {
  if (!call) dbFatalf("%s called while the movie library is not bound", name);
  return call;
}

}  // namespace

bool BinkCFM_Init() {
  // Reading the versions loads the libraries, which also quiets their own complaints.
  if (!movielib::VersionsMatch(movielib::BuiltVersions(), s_runningVersions())) return false;
  s_calls.open = movielib::OpenFile;
  s_calls.openMemory = movielib::OpenMemory;
  s_calls.wait = movielib::Wait;
  s_calls.doFrame = movielib::DoFrame;
  s_calls.copyToBuffer = movielib::CopyToBuffer;
  s_calls.nextFrame = movielib::NextFrame;
  s_calls.close = movielib::Close;
  return true;
}

// A fresh table nulls the seven pointers together; the FFmpeg libraries stay loaded.
void BinkCFM_DeInit() { s_calls = Calls{}; }

void BinkSetRunningVersionsForTests(movielib::Versions (*source)()) {
  s_runningVersions = source ? source : movielib::RunningVersions;
}

HBINK BinkMacOpen(const char* path, uint32_t flags) { return bound(s_calls.open, "BinkMacOpen")(path, flags); }
HBINK BinkOpenMemory(const void* data, std::size_t size, uint32_t flags) {
  return bound(s_calls.openMemory, "BinkOpenMemory")(data, size, flags);
}
int32_t BinkWait(HBINK movie) { return bound(s_calls.wait, "BinkWait")(movie); }
int32_t BinkDoFrame(HBINK movie) { return bound(s_calls.doFrame, "BinkDoFrame")(movie); }
int32_t BinkCopyToBuffer(HBINK movie, void* dest, int32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                         uint32_t flags) {
  return bound(s_calls.copyToBuffer, "BinkCopyToBuffer")(movie, dest, pitch, destHeight, x, y, flags);
}
void BinkNextFrame(HBINK movie) { bound(s_calls.nextFrame, "BinkNextFrame")(movie); }
void BinkClose(HBINK movie) { bound(s_calls.close, "BinkClose")(movie); }
