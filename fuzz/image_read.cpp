// Reads arbitrary bytes as a DDS, a TGA and an OTX picture and asks each for its size: no
// reader may read outside the input, allocate without bound, crash or loop.

#include <cstddef>
#include <cstdint>

#include "core/streams/ramstream.h"
#include "render/image.h"

namespace {

template <class Read>
void readAs(const uint8_t* data, size_t size, Read read) {
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(data), size, false, SM_Read);
  read(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readAs(data, size, [](RamStream& s) { imageReadDDS(s); });
  readAs(data, size, [](RamStream& s) { imageReadTarga(s); });
  readAs(data, size, [](RamStream& s) { imageReadOTX(s); });
  readAs(data, size, [](RamStream& s) {
    int w, h;
    bool readable;
    imageGetDDSSize(s, w, h);
    s.SetPos(0);
    imageGetTargaInfo(s, w, h, readable);
    s.SetPos(0);
    imageGetOTXSize(s, w, h);
  });
  return 0;
}
