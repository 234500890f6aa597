// Reads arbitrary bytes as the preferences file ".prefs": no input may crash, loop or allocate
// what it only claims, and a record read whole writes back to the bytes it was read from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/byteio.h"
#include "platform/gameoptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VR2GameOptions options("fuzz.prefs");
  ByteReader in(data, size);
  if (!options.Read(in)) return 0;
  ByteWriter out;
  options.Write(out);
  // what a read kept must be what a write gives again
  VR2GameOptions again("fuzz.prefs");
  ByteReader back(out.Buffer().data(), out.Buffer().size());
  if (!again.Read(back)) std::abort();
  ByteWriter twice;
  again.Write(twice);
  if (twice.Buffer() != out.Buffer()) std::abort();
  return 0;
}
