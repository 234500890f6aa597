#pragma once
// The C standard's example random generator (maximum 32767), used wherever the program calls
// for the C library's rand: a seed gives the same sequence on every machine. Like the C
// library's, StdRand's one state is shared by every caller (the scripts' math library, the
// game set-up's seed); a system that must not disturb those callers keeps a StdRandomSequence
// of its own. Main thread only.

#include <cstdint>

/// The largest number StdRand answers.
inline constexpr int STD_RAND_MAX = 32767;

/// One sequence of the generator, independent of every other.
class StdRandomSequence {
 public:
  /// The next number, 0 to STD_RAND_MAX.
  int Next() {
    m_state = m_state * 1103515245u + 12345u;
    return static_cast<int>((m_state / 65536u) % 32768u);
  }
  /// Restarts the sequence from seed (a new sequence starts as if seeded with 1).
  void Seed(uint32_t seed) { m_state = seed; }

 private:
  uint32_t m_state = 1;
};

/// The next number of the shared sequence, 0 to STD_RAND_MAX.
int StdRand();
/// Restarts the shared sequence from seed (the state starts as if seeded with 1).
void StdSrand(uint32_t seed);
