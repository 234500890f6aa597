// Arbitrary bytes as a precompiled chunk: the loader must refuse them or return code that
// passes its checks, never crash. The same bytes are also compiled as source text.

#include <cstddef>
#include <cstdint>

#include "lua/interp/funcproto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  try {
    std::unique_ptr<lua4::FuncProto> p = lua4::undump(bytes, size, "fuzz");
    lua4::Str again = lua4::dump(*p);
    lua4::undump(again.data(), again.size(), "fuzz");
  } catch (const lua4::Error&) {
  }
  try {
    lua4::compile(bytes, size, "=fuzz");
  } catch (const lua4::Error&) {
  }
  return 0;
}
