/*
 * Tests how a computer player groups resources into blobs, rates them by threat and distance, and
 * saves them. Plain points are chained into groups first, then rocks of the resource fixture
 * become blobs with a centre, RUs and latch points. Bare blobs with hand-set counter values check
 * the threat limit and the safety order of two blobs. The last test takes a resource manager
 * through a save in memory, with the blob manager put into CpuCommon before PostInit runs.
 */
#include "game/ai/resourceblob.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/ships/resource_fixture.h"

namespace {

using Groups = std::vector<std::vector<uint32_t>>;

// The limit is strict: 1799 apart joins, 1800 does not. In the fourth row points 0 and 1 lie 3000
// apart, but point 3 is 1500 from both, so the group grows 0, 3, 1, while point 2 is 6000 from its
// nearest neighbour and stays alone. The order inside a group is compared too, so it is part of
// the expected result.
TEST(ResourceBlobs, ResourcesChainIntoBlobsCloserThanTheReach) {
  struct Case {
    const char* name;
    std::vector<vector3> points;
    Groups groups;
  };
  std::vector<vector3> chain;
  // The ends lie 11 * 1799 = 19789 apart, so these twelve share a group only if joining goes from
  // neighbour to neighbour.
  for (int i = 0; i < 12; ++i) chain.emplace_back(1799.0f * static_cast<float>(i), 0.0f, 0.0f);
  Groups oneChain(1);
  for (uint32_t i = 0; i < 12; ++i) oneChain[0].push_back(i);
  const Case cases[] = {
      {"1799 apart: one", {{0, 0, 0}, {1799, 0, 0}}, {{0, 1}}},
      {"1800 apart: two", {{0, 0, 0}, {0, 1800, 0}}, {{0}, {1}}},
      {"a chain of any length: one", chain, oneChain},
      {"joined through a later point", {{0, 0, 0}, {3000, 0, 0}, {9000, 0, 0}, {1500, 0, 0}}, {{0, 3, 1}, {2}}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    Groups groups;
    CpuChainClusters(c.points, kResourceBlobReach, groups);
    EXPECT_EQ(groups, c.groups) << c.name;
  }
}

class ResourceBlobTest : public restest::ResourceTest {};

// Rocks a and b lie 1000 apart and share a blob, while far is 5000 off and makes the second one.
// The emptied rock b stays a member and still pulls the centre to (0 + 1000) / 2 = 500.
TEST_F(ResourceBlobTest, ABlobCountsItsResources) {
  // Two points per rock tell the outcomes apart: one counted rock gives 2 latch points, both would
  // give 4.
  SetPoints(SobType::Asteroid, "Rock", {vector3(10, 0, 0), vector3(-10, 0, 0)});
  Resource* a = Rock();
  Resource* b = Rock();
  Resource* far = Rock();
  ASSERT_TRUE(a != nullptr && b != nullptr && far != nullptr);
  a->setPosition(vector3(0, 0, 0));
  b->setPosition(vector3(1000, 0, 0));
  far->setPosition(vector3(0, 0, 5000));
  b->setResourceValue(Resource::RU::fromInt(0));
  Selection rocks;
  for (Resource* r : {a, b, far}) rocks.push_back(r);
  std::vector<std::unique_ptr<ResourceBlob>> blobs;
  ResourceBlobManager::MakeBlobs(rocks, blobs);
  ASSERT_EQ(blobs.size(), 2u);
  const ResourceBlob& blob = *blobs[0];
  EXPECT_EQ(blob.resources.size(), 2u);
  EXPECT_EQ(blob.centre, vector3(500, 0, 0));
  EXPECT_FALSE(blob.isSalvage);
  EXPECT_EQ(blob.RULeft(), 1001);
  EXPECT_EQ(blob.latchPoints(), 2) << "the empty rock's points do not count";
  EXPECT_EQ(blob.friendlyCollectors(m_player.get()), 0);
  EXPECT_FALSE(blob.isThreatened());
}

// The limit itself is no threat: 12 + 8 = 20 passes as unthreatened, and one more frigate point
// makes 21. Had the anti value of 50 been added, the first total would be 70.
TEST(ResourceBlobs, ThreatenedAboveATotalOfTwenty) {
  ResourceBlob blob;
  blob.enemyValue.fighterValue = 12;
  blob.enemyValue.neutralValue = 8;
  blob.enemyValue.antiFrigateValue = 50;  // anti values are no threat of their own
  EXPECT_EQ(blob.threatTotal(), 20);
  EXPECT_FALSE(blob.isThreatened());
  blob.enemyValue.frigateValue = 1;
  EXPECT_TRUE(blob.isThreatened());
}

}  // namespace

#include "game/ai/cpucommon.h"
#include "game/ai/cpuresourcemanager.h"

namespace {

// The weight is 1 up to the near distance and falls in a straight line to 0 at the far one: at
// 5250 it is (6000 - 5250) / 3000 = 0.25.
TEST(ResourceManager, NearSquadronBlobsWeighByDistance) {
  struct Case {
    float d;
    float weight;
  };
  for (const Case& c : {Case{2999.0f, 1.0f}, Case{3000.0f, 1.0f}, Case{4500.0f, 0.5f}, Case{5250.0f, 0.25f},
                        Case{6000.0f, 0.0f}, Case{9000.0f, 0.0f}})
    EXPECT_FLOAT_EQ(CpuThreatWeight(c.d, 3000.0f, 6000.0f), c.weight) << c.d;
  CounterValue enemy;
  enemy.fighterValue = 9;
  enemy.antiFrigateValue = 4;
  CounterValue blob;
  // At 4500 the weight is 0.5, so 9 adds 4.5, cut to 4, and 4 adds 2. The anti values are weighted
  // as well, although they do not count as threat.
  CpuAddWeighted(blob, enemy, CpuThreatWeight(4500.0f, 3000.0f, 6000.0f));
  EXPECT_EQ(blob.fighterValue, 4) << "half, truncated";
  EXPECT_EQ(blob.antiFrigateValue, 2);
}

// The fraction is cut off, not rounded, and a negative tunable gives 0 instead of wrapping to a
// huge unsigned count.
TEST(ResourceManager, TunablesCountWholeAndNeverBelowZero) {
  EXPECT_EQ(CpuTunableCount(2.9f), 2u);
  EXPECT_EQ(CpuTunableCount(0.0f), 0u);
  EXPECT_EQ(CpuTunableCount(-3.0f), 0u);
}

// Threat decides first, then whether the fight there is being lost, then distance. An enemy value
// of 30 against an own value of 21 is behind by 9 and still ranks above one behind by 30, even
// though it lies 40000 further off. Distance compares in steps of 4000: 3999 and 4000 fall into
// different steps, 100 and 3900 into the same one.
TEST(ResourceManager, ASaferBlobIsUnthreatenedWinningOrNearer) {
  CpuCommon common;
  CpuResourceManager manager(common);
  // Blobs sit on the x axis and are judged from the origin, so x is the distance itself.
  auto blob = [](int32_t threat, int32_t own, float x) {
    auto b = std::make_unique<ResourceBlob>();
    b->enemyValue.fighterValue = threat;
    b->ownValue.neutralValue = own;
    b->centre = vector3(x, 0, 0);
    return b;
  };
  struct Case {
    const char* name;
    std::unique_ptr<ResourceBlob> a, b;
    bool safer;
  };
  Case cases[] = {
      {"unthreatened before threatened", blob(0, 0, 40000), blob(21, 0, 0), true},
      {"threatened after unthreatened", blob(21, 0, 0), blob(20, 0, 40000), false},
      {"both threatened: losing by 10 is worse", blob(30, 0, 0), blob(30, 21, 40000), false},
      {"both threatened: the other losing", blob(30, 21, 40000), blob(30, 0, 0), true},
      {"both losing alike: the nearer", blob(30, 0, 3999), blob(30, 0, 4000), true},
      {"within the same 4000: not safer", blob(0, 0, 100), blob(0, 0, 3900), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(manager.FirstResBlobSaferThanSecond(*c.a, *c.b, vector3(0, 0, 0)), c.safer) << c.name;
}

}  // namespace

#include "app/savegame/savegamedata.h"
#include "game/world/universe.h"

namespace {

TEST_F(ResourceBlobTest, TheChunkRoundTripsTheBlobs) {
  ASSERT_NE(universe, nullptr);
  Resource* near = Rock();
  Resource* far = Rock();
  ASSERT_TRUE(near != nullptr && far != nullptr);
  far->setPosition(vector3(0, 0, 9000));
  CpuCommon common;
  ResourceBlobManager blobs(common);
  ASSERT_EQ(blobs.GetResourceBlobCount(), 2u);
  common.m_resourceBlobManager = &blobs;
  CpuResourceManager manager(common);
  manager.PostInit();
  ASSERT_EQ(manager.blobCount(), 2u);
  // These values are set by hand after PostInit, so finding them in the restored manager shows
  // that they came from the stream and not from a new grouping.
  manager.blobAt(1)->freeSpace = -2;
  manager.blobAt(1)->enemyValue.frigateValue = 33;
  manager.cpMinThreatAddedDistance = 6000.0f;
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(manager.save(&out, ST_Normal));

  // A resource dead meanwhile is dropped from its blob.
  far->setDead(true);
  CpuResourceManager back(common);
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "cpu.sav");
  ASSERT_TRUE(back.restore(&in)) << in.failure() << in.failurePlace();
  ASSERT_EQ(back.blobCount(), 2u);
  EXPECT_EQ(back.cpMinThreatAddedDistance, 6000.0f);
  EXPECT_EQ(back.blobAt(0)->resources.size(), 1u);
  // The pointer is compared, so the restore has to find the living rock in the world and not make
  // another.
  EXPECT_EQ(back.blobAt(0)->resources[0], near);
  // The blob stays in the list with no resources left, and its centre is still the saved one,
  // since there is nothing left to compute it from.
  EXPECT_EQ(back.blobAt(1)->resources.size(), 0u);
  EXPECT_EQ(back.blobAt(1)->freeSpace, -2);
  EXPECT_EQ(back.blobAt(1)->enemyValue.frigateValue, 33);
  EXPECT_EQ(back.blobAt(1)->centre, vector3(0, 0, 9000));
}

}  // namespace
