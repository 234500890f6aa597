/*
 * Pins the effects' random numbers to a known sequence and checks that drawing them leaves the
 * shared StdRand sequence undisturbed.
 */
#include "fx/fxrandom.h"

#include <gtest/gtest.h>

#include "core/stdrandom.h"

namespace {

TEST(FXRandomTest, EffectsDrawTheExampleSequenceOfTheirOwn) {
  // The C standard's example generator seeded with 1: its first numbers.
  const int expected[] = {16838, 5758, 10113, 17515, 31051};
  FXSrand(1);
  StdSrand(99);
  const int shared = StdRand();
  StdSrand(99);
  for (int value : expected) EXPECT_EQ(FXRand(), value);
  EXPECT_EQ(StdRand(), shared) << "the effects leave the shared sequence where it was";
  FXSrand(1);
  EXPECT_EQ(FXRandUnit(), 16838.0f / 32767.0f);
  FXSrand(1);
  int highest = 0;
  // The maximum itself must turn up, so callers scaling a draw have to allow for it.
  for (int i = 0; i < 100000; ++i) highest = std::max(highest, FXRand());
  EXPECT_EQ(highest, FX_RAND_MAX);
}

}  // namespace
