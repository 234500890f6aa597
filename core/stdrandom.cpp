#include "core/stdrandom.h"

namespace {
uint32_t s_state = 1;
}  // namespace

int StdRand() {
  s_state = s_state * 1103515245u + 12345u;
  return static_cast<int>((s_state / 65536u) % 32768u);
}

void StdSrand(uint32_t seed) { s_state = seed; }
