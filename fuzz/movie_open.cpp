// Opens arbitrary bytes as a movie, from memory only, and plays what opens to its end (at most
// a few frames): no input may crash, hang or read outside what was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/movie/bink.h"

namespace {

constexpr uint32_t MAX_FRAMES_PLAYED = 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Binding also quiets the libraries' own complaints about damaged input.
  if (!BinkCFM_Init()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HBINK movie = BinkOpenMemory(data, size, 0);
  if (!movie) return 0;
  const int32_t pitch = static_cast<int32_t>(movie->Width * 4);
  std::vector<uint8_t> picture(static_cast<size_t>(pitch) * movie->Height);
  for (uint32_t f = 0; f < movie->Frames && f < MAX_FRAMES_PLAYED; ++f) {
    BinkWait(movie);
    BinkDoFrame(movie);
    BinkCopyToBuffer(movie, picture.data(), pitch, movie->Height, 0, 0, BINKCOPYALL | BINKSURFACE32);
    BinkNextFrame(movie);
  }
  BinkClose(movie);
  return 0;
}
