// Parses arbitrary text as a render-state file, seeking a compound block and a simple block:
// no input may crash, loop or read outside what was given. Symbols defined by one input stay
// for the next, as they do for the files of a run.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "render/stateblockmanager.h"
#include "render/stateparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    // Characters outside the language are echoed to standard output; keep the run quiet.
    std::freopen("/dev/null", "w", stdout);
    return StateBlockManager::startup();
  }();
  if (!started) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  StateParseResult result;
  parseStateText("fuzz.st", text, size, StateParseSearch{"", true}, result);
  parseStateText("fuzz.st", text, size, StateParseSearch{"a", false}, result);
  return 0;
}
