/*
 * Pins down the number sequences of a single random stream and of the whole set of game streams.
 * The first tests compare draws and state words with fixed values, the next ones check that
 * streams do not disturb each other and survive a save, and the last ones go through the module
 * calls on the shared randomStreams set. The streams below RANDOM_SIMULATION_STREAMS form the
 * checksum and are the ones a deterministic save keeps. Every draw moves its stream, so
 * comparisons take equally many draws from both sides.
 */
#include "game/players/gamerandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/gamesettings.h"
#include "core/stdrandom.h"
#include "base/cmdline.h"
#include "tests/game/players/players_fixture.h"

namespace {

using vr2test::PlayersTest;

std::vector<uint32_t> draws(RandomStream& stream, int count) {
  std::vector<uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(stream.hashRandom());
  return out;
}

TEST(RandomStream, StartStateGivesTheKnownFirstDraws) {
  RandomStream stream(true);
  EXPECT_EQ(stream.hashRandom(), 2220841671u);
  uint32_t x, y, z, c, n;
  stream.parametersGet(x, y, z, c, n);
  EXPECT_EQ(x, 362436069u);
  EXPECT_EQ(y, 1613801u);
  EXPECT_EQ(z, 158852543u);
  EXPECT_EQ(c, 1u);
  EXPECT_EQ(stream.hashRandom(), 4081240262u);

  // The borrow path: y above x + c gives c = 0 and t = y - s.
  stream.parametersSet(5, 100, 7, 1, 0);
  // Here s is x + c = 5 + 1 = 6, so t = 100 - 6 = 94, which is then stored in z. With n set to 0,
  // the other part of the sum is exactly 1013904243.
  EXPECT_EQ(stream.hashRandom(), 94u + 1013904243u);
  stream.parametersGet(x, y, z, c, n);
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(z, 94u);

  stream.parametersReset();
  EXPECT_EQ(stream.hashRandom(), 2220841671u);
}

TEST(RandomStream, SeedTakesFiveResultsOfTheStandardExample) {
  StdSrand(77);
  // A braced list is evaluated from left to right, so the array holds the five results in the
  // order they were drawn.
  const uint32_t expected[5] = {uint32_t(StdRand()), uint32_t(StdRand()), uint32_t(StdRand()), uint32_t(StdRand()),
                                uint32_t(StdRand())};
  RandomStream stream(false);
  stream.seedSet(77);
  uint32_t w[5];
  stream.parametersGet(w[0], w[1], w[2], w[3], w[4]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w[i], expected[i]) << i;
}

TEST(GameRandomStreams, StreamsAreIndependentAndChecksumDrawsOnlyTheSimulation) {
  GameRandomStreams a;
  GameRandomStreams b;
  for (int i = 0; i < 20; ++i) a.stream(RS_Sound).hashRandom();
  EXPECT_EQ(draws(a.stream(RS_Game), 5), draws(b.stream(RS_Game), 5)) << "stream 15 does not move stream 3";

  GameRandomStreams s;
  GameRandomStreams ref;
  const uint32_t first = s.getChecksum();
  uint32_t sum = 0;
  // The reference set starts in the same state and repeats the checksum by hand: one draw from
  // each simulation stream, added with 32-bit wraparound.
  for (int i = 0; i < RANDOM_SIMULATION_STREAMS; ++i) sum += ref.stream(i).hashRandom();
  EXPECT_EQ(first, sum);
  EXPECT_EQ(s.lastChecksum(), first);
  const uint32_t second = s.getChecksum();
  EXPECT_NE(first, second);
  for (int i = 0; i < RS_Count; ++i) {
    // Simulation streams moved by two draws, the others not at all.
    GameRandomStreams fresh;
    const int skip = i < RANDOM_SIMULATION_STREAMS ? 2 : 0;
    for (int k = 0; k < skip; ++k) fresh.stream(i).hashRandom();
    // Comparing the next draw shows a stream's position without reading its state; a stream that
    // moved once too often would give a different number.
    EXPECT_EQ(s.stream(i).hashRandom(), fresh.stream(i).hashRandom()) << "stream " << i;
  }
  s.resetAllSeeds();
  EXPECT_EQ(s.lastChecksum(), 0u);
  EXPECT_TRUE(s.stream(RS_Sync).isDeterministic());
  EXPECT_FALSE(s.stream(RS_AIPlayer).isDeterministic());
}

TEST(GameRandomStreams, SeedingStartsEveryStreamAlike) {
  GameRandomStreams s;
  s.setAllSeeds(1234);
  const std::vector<uint32_t> first = draws(s.stream(0), 4);
  // The loop starts at 1 because stream 0 has already made its four draws for the reference.
  for (int i = 1; i < RS_Count; ++i) EXPECT_EQ(draws(s.stream(i), 4), first) << i;
}

TEST_F(PlayersTest, SaveAndRestoreGiveTheSameSequences) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    GameRandomStreams s;
    for (int i = 0; i < RS_Count; ++i) {
      // Stream i makes i + 1 draws, so the streams stand at different points and a restore that
      // mixed them up would be noticed.
      for (int k = 0; k <= i; ++k) s.stream(i).hashRandom();
    }
    // Taken before the save so that there is a checksum to carry over; it also moves the
    // simulation streams once more.
    s.getChecksum();
    const std::vector<uint8_t> image = vr2test::saveAlone(s, ST_Normal, mode);
    GameRandomStreams r;
    ASSERT_TRUE(vr2test::restoreAlone(r, image, mode));
    EXPECT_EQ(r.lastChecksum(), s.lastChecksum());
    for (int i = 0; i < RS_Count; ++i) EXPECT_EQ(draws(r.stream(i), 3), draws(s.stream(i), 3)) << i;
  }
}

TEST_F(PlayersTest, DeterministicSaveHoldsOnlyTheSimulationStreams) {
  GameRandomStreams s;
  for (int i = 0; i < RS_Count; ++i) s.stream(i).hashRandom();
  s.getChecksum();
  const std::vector<uint8_t> image = vr2test::saveAlone(s, ST_Deterministic);
  GameRandomStreams r;
  ASSERT_TRUE(vr2test::restoreAlone(r, image));
  EXPECT_EQ(r.lastChecksum(), s.lastChecksum());
  for (int i = 0; i < RANDOM_SIMULATION_STREAMS; ++i) EXPECT_EQ(r.stream(i).hashRandom(), s.stream(i).hashRandom()) << i;
  for (int i = RANDOM_SIMULATION_STREAMS; i < RS_Count; ++i) {
    // Each of these streams had made one draw when it was saved. Getting the first value of the
    // start state again shows that its position was not in the image.
    EXPECT_EQ(r.stream(i).hashRandom(), 2220841671u) << "stream " << i << " keeps the start state";
  }
}

// The game rows through the application's own module calls.
class RandomRows : public PlayersTest {
 protected:
  void TearDown() override {
    shutdownAllRandomStreams();
    GameSettings::Shutdown();
    const char* none[] = {"vr2"};
    // The command line is global, so it is set back to the bare program name; otherwise
    // -useRandomSeed would still apply in later tests.
    CmdLine::Setup(1, none);
    PlayersTest::TearDown();
  }
  uint32_t firstDrawAfterReset(const char* const* argv, int argc) {
    CmdLine::Setup(argc, argv);
    // An EXPECT is needed here because ASSERT macros return without a value and so do not compile
    // in a function that returns one.
    EXPECT_TRUE(resetAllRandomStreamsSeeds());
    return randomStreams->stream(RS_Game).hashRandom();
  }
};

TEST_F(RandomRows, UseRandomSeedLeavesTheStartStateOutsideNetworkedGames) {
  ASSERT_TRUE(initAllRandomStreams());
  const char* plain[] = {"vr2"};
  EXPECT_EQ(firstDrawAfterReset(plain, 1), 2220841671u) << "every game starts from the fixed state";
  const char* seeded[] = {"vr2", "-useRandomSeed"};
  EXPECT_NE(firstDrawAfterReset(seeded, 2), 2220841671u);

  // A networked game ignores the option: each copy's clock differs.
  const uint8_t digest[16] = {1};
  GameSettings::Restart(MD5Hash(digest));
  ASSERT_NE(GameSettings::Instance(), nullptr);
  GameSettings::Instance()->setGameRubric(3);
  EXPECT_EQ(firstDrawAfterReset(seeded, 2), 2220841671u);
}

TEST_F(RandomRows, RestoreReplacesTheCurrentSet) {
  ASSERT_TRUE(initAllRandomStreams());
  randomStreams->stream(RS_Lua).hashRandom();
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(saveAllRandomStreams(&out, ST_Normal));
  out.endSaving();
  // This is the second draw, made after the save. The restored stream must give it again, whereas
  // an unrestored one would go on to its third.
  const uint32_t next = randomStreams->stream(RS_Lua).hashRandom();
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "rows.sav");
  ASSERT_TRUE(restoreAllRandomStreams(&in));
  EXPECT_EQ(randomStreams->stream(RS_Lua).hashRandom(), next);
}

}  // namespace
