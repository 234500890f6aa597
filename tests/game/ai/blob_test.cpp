// Combat values and blobs: what squadrons are worth against each other, and how the computer
// player clusters its own and the enemy's squadrons.

#include <gtest/gtest.h>

#include "game/ai/countervalue.h"
#include "game/ai/cpublob.h"
#include "tests/game/ai/grid_blobs.h"
#include "tests/game/ai/military_fixture.h"

namespace aitest {
namespace {

using BlobTest = MilitaryTest;

TEST(CounterValueTest, EffectiveStrengthAndBalance) {
  CounterValue a;
  a.fighterValue = 10;
  a.neutralValue = 2;
  CounterValue b;
  b.antiFighterValue = 4;
  EXPECT_EQ(EffectiveStrength(a, b), 8);
  EXPECT_EQ(EffectiveStrength(b, a), 0);
  EXPECT_EQ(StrengthBalance(a, b), 8);
  EXPECT_EQ(MilitaryTotal(a), 12);
  // More anti value than value leaves nothing, never less.
  b.antiFighterValue = 40;
  EXPECT_EQ(EffectiveStrength(a, b), 2);
}

TEST_F(BlobTest, SquadronCountsOnceAwakeAndWithShips) {
  Squadron* five = Wing("Fighter", 0, {0, 0, 0}, 5);
  Squadron* interceptor = Wing("Interceptor", 1, {0, 0, 0});
  ASSERT_EQ(five->getShipCount(), 5u);
  CounterValue v;
  CalcSquadronValue(five, v);
  EXPECT_EQ(v.fighterValue, 10);
  EXPECT_EQ(v.neutralValue, 2);

  SquadronList both;
  both.push_back(five);
  both.push_back(interceptor);
  CounterValue all;
  CalcSquadronListValue(both, all);
  EXPECT_EQ(all.antiFighterValue, 4);
  EXPECT_EQ(all.fighterValue, 10);

  SquadronList excluded;
  excluded.push_back(five);
  CounterValue rest;
  CounterValueSubSet(both, excluded, rest);
  EXPECT_EQ(rest.fighterValue, 0);
  EXPECT_EQ(rest.antiFighterValue, 4);

  // Every ship of the five is in the selection; the squadron still counts once.
  CounterValue selected;
  CalcSelectionListValue(five->getShips(), selected);
  EXPECT_EQ(selected.fighterValue, 10);

  five->anesthetize();
  CounterValue asleep;
  CalcSquadronValue(five, asleep);
  EXPECT_EQ(asleep, CounterValue{});
}

TEST_F(BlobTest, MergingTable) {
  struct Case {
    const char* what;
    const char* first;
    int firstPlayer;
    const char* second;
    int secondPlayer;
    float apart;
    size_t friendlyBlobs;
    size_t enemyBlobs;
  };
  const Case cases[] = {
      {"friendly radius 4000, 999 apart: one blob", "Fighter", 0, "Fighter", 0, 999.0f, 1, 0},
      {"friendly radius 4000, 1000 apart: two", "Fighter", 0, "Fighter", 0, 1000.0f, 2, 0},
      {"enemy 4999 apart: one", "Fighter", 1, "Fighter", 2, 4999.0f, 0, 1},
      {"enemy 5000 apart: two", "Fighter", 1, "Fighter", 1, 5000.0f, 0, 2},
      {"radius 8000 takes radius 2000 at 7999", "Picket", 0, "Cruiser", 0, 7999.0f, 1, 0},
      {"radius 8000 and radius 2000 at 8000: two", "Picket", 0, "Cruiser", 0, 8000.0f, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Squadron* a = Wing(c.first, c.firstPlayer, {0, 0, 0});
    Squadron* b = Wing(c.second, c.secondPlayer, {c.apart, 0, 0});
    CpuBlobManager blobs(common);
    blobs.Update();
    EXPECT_EQ(blobs.friendlyBlobs().size(), c.friendlyBlobs);
    EXPECT_EQ(blobs.enemyBlobs().size(), c.enemyBlobs);
    if (c.friendlyBlobs == 1) {
      const CpuBlob& blob = blobs.friendlyBlobs()[0];
      EXPECT_EQ(blob.squadrons.size(), 2u);
      // The larger blob keeps its own centre and radius.
      const Squadron* larger = std::string(c.second) == "Cruiser" ? b : a;
      EXPECT_EQ(blob.centre, larger->getLeadShip()->getPosition());
      EXPECT_FLOAT_EQ(blob.radius, std::string(c.second) == "Cruiser" ? 8000.0f : 4000.0f);
      EXPECT_EQ(blobs.FindBlob(a), &blob);
      EXPECT_EQ(blobs.FindBlob(b), &blob);
    }
    if (c.enemyBlobs > 0) {
      EXPECT_FLOAT_EQ(blobs.enemyBlobs()[0].radius, CpuBlobManager::kEnemyRadius);
    }
    // Asleep, the case's squadrons take no part in the next one.
    a->anesthetize();
    b->anesthetize();
  }
}

TEST_F(BlobTest, SleepingSquadronBelongsToNoBlob) {
  Squadron* awake = Wing("Fighter", 0, {0, 0, 0});
  Squadron* stored = Wing("Fighter", 0, {20000, 0, 0});
  Squadron* enemyStored = Wing("Fighter", 1, {40000, 0, 0});
  stored->anesthetize();
  enemyStored->anesthetize();
  CpuBlobManager blobs(common);
  blobs.Update();
  ASSERT_EQ(blobs.friendlyBlobs().size(), 1u);
  EXPECT_EQ(blobs.FindBlob(awake), &blobs.friendlyBlobs()[0]);
  EXPECT_EQ(blobs.FindBlob(stored), nullptr);
  EXPECT_TRUE(blobs.enemyBlobs().empty());
}

TEST_F(BlobTest, EnemiesNearAndTheirValues) {
  Squadron* own = Wing("Fighter", 0, {0, 0, 0});
  Squadron* near = Wing("Interceptor", 1, {3000, 0, 0});
  Squadron* far = Wing("Interceptor", 2, {30000, 0, 0});
  CpuBlobManager blobs(common);
  blobs.Update();
  ASSERT_EQ(blobs.friendlyBlobs().size(), 1u);
  const CpuBlob& blob = blobs.friendlyBlobs()[0];
  ASSERT_EQ(blob.enemiesNear.size(), 1u);
  EXPECT_EQ(blob.enemiesNear[0], near);
  EXPECT_EQ(blob.enemyValue.antiFighterValue, 4);
  EXPECT_EQ(blob.friendlyValue.fighterValue, 10);
  EXPECT_EQ(blob.friendlyCost, 100);
  EXPECT_EQ(blob.enemyCost, 50);
  EXPECT_FALSE(blob.contested);
  EXPECT_EQ(blobs.enemiesNearCount(), 1u);

  SquadronList group;
  group.push_back(own);
  SquadronList friendly, enemy;
  blobs.GetShipsInBlobs(group, friendly, enemy);
  EXPECT_TRUE(friendly.contains(own));
  ASSERT_EQ(enemy.size(), 1u);
  EXPECT_EQ(enemy[0], near);
  SquadronList onlyEnemy;
  blobs.GetEnemyInBlobs(group, onlyEnemy);
  EXPECT_EQ(onlyEnemy.size(), 1u);

  // An enemy blob without orders heads to its centre and holds its own strength.
  ASSERT_EQ(blobs.enemyBlobs().size(), 2u);
  for (const CpuBlob& enemyBlob : blobs.enemyBlobs()) {
    EXPECT_EQ(enemyBlob.heading, enemyBlob.centre);
    EXPECT_EQ(enemyBlob.friendlyValue.antiFighterValue, 4);
  }
  EXPECT_FALSE(blobs.FindBlob(far) != nullptr);
}

// The grid the blob benchmark measures the rebuild against clusters alike: on a scatter of
// squadrons of every sensor radius and all three players, for either side, with cells larger
// and smaller than the reaches.
TEST_F(BlobTest, GridClusteringMakesTheSameBlobs) {
  const char* types[] = {"Fighter", "Interceptor", "Picket", "Cruiser"};
  uint32_t state = 117;
  auto scatter = [&state](float half) {
    state = state * 1664525u + 1013904223u;
    return (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * half;
  };
  for (int i = 0; i < 90; ++i)
    Wing(types[i % 4], i % 3, {scatter(20000.0f), scatter(3000.0f), scatter(20000.0f)});

  size_t merged = 0;
  for (int self : {0, 1}) {
    common.m_player = PlayerAt(self);
    CpuBlobManager blobs(common);
    blobs.Update();
    // Player 0 stands alone against 1 and 2, who are allied: 30 squadrons on one side, 60 on the other.
    const size_t own = self == 0 ? 30 : 60;
    merged += own - blobs.friendlyBlobs().size() + (90 - own) - blobs.enemyBlobs().size();
    for (float cell : {5000.0f, 1500.0f, 20000.0f}) {
      SCOPED_TRACE(testing::Message() << "player " << self << ", cell " << cell);
      std::vector<CpuBlob> friendly, enemy;
      GridBlobUpdate(PlayerAt(self), cell, friendly, enemy);
      EXPECT_TRUE(SameBlobs(friendly, blobs.friendlyBlobs()));
      EXPECT_TRUE(SameBlobs(enemy, blobs.enemyBlobs()));
    }
  }
  // The scatter is dense enough that both kinds merge.
  EXPECT_GT(merged, 20u);
}

}  // namespace
}  // namespace aitest

