// Decodes arbitrary bytes as orders, one after another, and writes back what decoded: neither
// may read outside the input, size anything from a count the bytes cannot hold, crash or loop.

#include <cstddef>
#include <cstdint>

#include "game/session/order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  while (auto order = ExtractOrder(in)) {
    ByteWriter out;
    order->Serialize(out);
  }
  return 0;
}
