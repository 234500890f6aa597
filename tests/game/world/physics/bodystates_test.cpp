#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/world/physics/bodystates.h"
#include "support/lcg_random.h"

namespace {

struct Rec {
  uint32_t words[3] = {};
  bool operator==(const Rec& o) const { return std::memcmp(words, o.words, sizeof(words)) == 0; }
};

// The pair as it was: the roles were pointers into the two records, which stayed in place.
struct PointerPair {
  Rec* current = &records[1];
  Rec* previous = &records[0];
  bool currentIsZero = false;
  Rec records[2];

  void swap() {
    Rec* keep = current;
    current = previous;
    previous = keep;
    currentIsZero = current == &records[0];
  }
  void select(bool zero) {
    currentIsZero = zero;
    current = &records[zero ? 0 : 1];
    previous = &records[zero ? 1 : 0];
  }
};

// Few distinct values, so that equal records come up often.
Rec Draw(vr2test::Lcg64Random& random) { return Rec{{random.below(3), random.below(2), random.below(4)}}; }

// Every operation a body, its step, its save and its load do to the pair, in random order: the roles,
// the records a save writes and the state after a load (also one not followed by select, and
// select repeated) match the pointer pair's, and the current record never moves.
TEST(BodyStatePairTest, MatchesThePointerPairOverRandomOperations) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    vr2test::Lcg64Random random(seed * 0x9E3779B97F4A7C15ull);
    auto next = [&random](uint32_t n) { return random.below(n); };
    PointerPair old;
    BodyStatePair<Rec> pair;
    const Rec* const fixed = &pair.current();
    const int ops = 1 + static_cast<int>(next(seed % 4 == 0 ? 8 : 400));
    for (int op = 0; op < ops; ++op) {
      const uint32_t kind = next(8);
      switch (kind) {
        case 0:
          old.swap();
          pair.swap();
          break;
        case 1: {
          const bool zero = next(2) == 0;
          old.select(zero);
          pair.select(zero);
          break;
        }
        case 2:
          *old.current = pair.current() = Draw(random);
          break;
        case 3:
          *old.previous = pair.previous() = Draw(random);
          break;
        case 4: {
          const int i = static_cast<int>(next(2));
          old.records[i] = pair.record(i) = Draw(random);
          break;
        }
        case 5: {  // a save: the table writes the records' bytes at their offset
          const bool result = next(4) != 0;
          Rec written[2];
          const bool returned = pair.withRecordsInOrder([&] {
            std::memcpy(written, reinterpret_cast<const char*>(&pair) + BodyStatePair<Rec>::recordsOffset(),
                        sizeof(written));
            return result;
          });
          ASSERT_EQ(returned, result);
          ASSERT_TRUE(written[0] == old.records[0] && written[1] == old.records[1]) << "seed " << seed << " op " << op;
          break;
        }
        case 6: {  // a load: the table writes both records and the flag
          const Rec loaded[2] = {Draw(random), Draw(random)};
          const bool zero = next(2) == 0;
          old.records[0] = loaded[0];
          old.records[1] = loaded[1];
          old.currentIsZero = zero;
          std::memcpy(reinterpret_cast<char*>(&pair) + BodyStatePair<Rec>::recordsOffset(), loaded, sizeof(loaded));
          std::memcpy(reinterpret_cast<char*>(&pair) + BodyStatePair<Rec>::currentIsZeroOffset(), &zero, 1);
          pair.recordsLoaded();
          break;
        }
        case 7: {  // a body's step: the new state written over the previous one, then a swap
          const Rec state = Draw(random);
          *old.previous = state;
          old.swap();
          pair.advance(state);
          break;
        }
      }
      ASSERT_EQ(&pair.current(), fixed);
      ASSERT_TRUE(pair.current() == *old.current) << "seed " << seed << " op " << op << " kind " << kind;
      ASSERT_TRUE(pair.previous() == *old.previous) << "seed " << seed << " op " << op << " kind " << kind;
      ASSERT_TRUE(pair.record(0) == old.records[0] && pair.record(1) == old.records[1])
          << "seed " << seed << " op " << op << " kind " << kind;
      ASSERT_EQ(pair.currentIsZero(), old.currentIsZero) << "seed " << seed << " op " << op;
    }
  }
}

}  // namespace
