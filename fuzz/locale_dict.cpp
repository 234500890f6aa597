// Reads arbitrary bytes as a ".dat" and as a ".ucs" dictionary and looks up texts of the ids
// they claim: no input may crash, loop or read outside what was given.

#include <cstddef>
#include <cstdint>

#include "core/localizer.h"
#include "core/streams/ramstream.h"

namespace {

void probe(const LocalizerImp::Resource& dict) {
  wchar_t out[64];
  const int low = dict.RangeMin();
  const int high = dict.RangeMax();
  for (int step = 0; step < 16; ++step) {
    int64_t id = static_cast<int64_t>(low) + (static_cast<int64_t>(high) - low) * step / 15;
    dict.GetString(out, sizeof(out) / sizeof(out[0]), static_cast<int>(id));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    RamStream stream;
    stream.Attach(const_cast<uint8_t*>(data), size, false, SM_Read);
    if (auto dict = LocalizerImp::ReadTxt("fuzz.dat", stream)) probe(*dict);
  }
  {
    RamStream stream;
    stream.Attach(const_cast<uint8_t*>(data), size, false, SM_Read);
    if (auto dict = LocalizerImp::ReadUCS("fuzz.ucs", stream)) probe(*dict);
  }
  return 0;
}
