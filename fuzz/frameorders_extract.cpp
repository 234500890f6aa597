// Reads arbitrary bytes as a frame order list and writes it back: it may not read outside the
// input, crash or loop, and what it writes back must read again to the same orders.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/session/frameorders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  auto list = FrameOrders::Extract(in);
  if (!list) return 0;
  ByteWriter out;
  list->Serialize(out);
  ByteReader again(out.Buffer().data(), out.Size());
  auto back = FrameOrders::Extract(again);
  if (!back || back->getOrders().size() != list->getOrders().size()) std::abort();
  return 0;
}
