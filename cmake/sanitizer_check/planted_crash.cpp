// A fuzz target with a planted crash behind a few bytes the fuzzer has to find: the sanitizer
// flavour's fuzzing must report it.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4 && std::memcmp(data, "VR2!", 4) == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  return 0;
}
