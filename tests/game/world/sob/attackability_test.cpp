// The count of attackability changes and the log of the objects they were of: what a filter that
// judged a list at one count is told to judge again later.

#include "game/world/sob/attackability.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/world/sob/sobstatic.h"
#include "tests/game/world/test_sob.h"

namespace {

// The ids changed since the count, or none when a filter that judged then must judge whole.
std::optional<std::vector<uint32_t>> ChangedSince(uint64_t since) {
  std::span<const uint32_t> ids;
  if (!AttackabilityChanges::changedSince(since, ids)) return std::nullopt;
  return std::vector<uint32_t>(ids.begin(), ids.end());
}

using Ids = std::vector<uint32_t>;

TEST(AttackabilityChangesTest, AFilterIsToldTheObjectsChangedSinceItJudged) {
  AttackabilityChanges::note();
  const uint64_t start = AttackabilityChanges::count();
  EXPECT_EQ(ChangedSince(start), Ids{});
  AttackabilityChanges::note(5);
  AttackabilityChanges::note(7);
  const uint64_t afterTwo = AttackabilityChanges::count();
  AttackabilityChanges::note(5);
  // One object's changes in a row are one entry, at the later count.
  AttackabilityChanges::note(9);
  const uint64_t betweenNines = AttackabilityChanges::count();
  AttackabilityChanges::note(9);
  EXPECT_EQ(ChangedSince(start), (Ids{5, 7, 5, 9}));
  EXPECT_EQ(ChangedSince(afterTwo), (Ids{5, 9}));
  EXPECT_EQ(ChangedSince(betweenNines), Ids{9});
  EXPECT_EQ(ChangedSince(AttackabilityChanges::count()), Ids{});
  // A count not reached yet was never judged at.
  EXPECT_EQ(ChangedSince(AttackabilityChanges::count() + 1), std::nullopt);

  // A change of no one object, and one of an object without an id, leave what was judged before
  // them to be judged whole.
  for (const bool withoutId : {false, true}) {
    const uint64_t before = AttackabilityChanges::count();
    if (withoutId) {
      AttackabilityChanges::note(0);
    } else {
      AttackabilityChanges::note();
    }
    EXPECT_EQ(ChangedSince(before), std::nullopt) << withoutId;
    EXPECT_EQ(ChangedSince(start), std::nullopt) << withoutId;
    AttackabilityChanges::note(3);
    EXPECT_EQ(ChangedSince(AttackabilityChanges::count() - 1), Ids{3}) << withoutId;
  }
}

TEST(AttackabilityChangesTest, WhatWasJudgedWithinAWhileOfUnloggedChangesIsJudgedWhole) {
  AttackabilityChanges::note();
  const uint64_t before = AttackabilityChanges::count();
  AttackabilityChanges::note(4);
  const uint64_t atOpening = AttackabilityChanges::count();
  AttackabilityChanges::beginUnlogged();
  // Until something changes, the while changes nothing.
  EXPECT_EQ(ChangedSince(before), Ids{4});
  AttackabilityChanges::noteUnlogged();
  const uint64_t within = AttackabilityChanges::count();
  // While it lasts nobody is told: its changes are not noted yet.
  EXPECT_EQ(ChangedSince(before), std::nullopt);
  AttackabilityChanges::note(6);
  AttackabilityChanges::noteUnlogged();
  const uint64_t atEnd = AttackabilityChanges::count();
  AttackabilityChanges::endUnlogged();
  const uint64_t closed = AttackabilityChanges::count();
  // Its net changes, noted after it.
  AttackabilityChanges::note(8);
  EXPECT_EQ(ChangedSince(before), (Ids{4, 6, 8}));
  EXPECT_EQ(ChangedSince(atOpening), (Ids{6, 8}));
  EXPECT_EQ(ChangedSince(within), std::nullopt);
  EXPECT_EQ(ChangedSince(atEnd), std::nullopt);
  EXPECT_EQ(ChangedSince(closed), Ids{8});

  // A while in which nothing changed leaves no gap.
  const uint64_t quiet = AttackabilityChanges::count();
  AttackabilityChanges::beginUnlogged();
  AttackabilityChanges::endUnlogged();
  EXPECT_EQ(ChangedSince(quiet), Ids{});
  EXPECT_EQ(ChangedSince(before), (Ids{4, 6, 8}));
}

TEST(AttackabilityChangesTest, PastWhatIsKeptTheOlderHalfIsForgottenAndTheRestStays) {
  // Changes of objects, and whiles of unlogged changes, each far past what the log keeps.
  for (const bool whiles : {false, true}) {
    AttackabilityChanges::note();
    const uint64_t start = AttackabilityChanges::count();
    std::vector<uint64_t> counts;
    for (uint32_t id = 1; id <= 20000; ++id) {
      if (whiles) {
        AttackabilityChanges::beginUnlogged();
        AttackabilityChanges::noteUnlogged();
        AttackabilityChanges::endUnlogged();
      }
      AttackabilityChanges::note(id);
      counts.push_back(AttackabilityChanges::count());
    }
    EXPECT_EQ(ChangedSince(start), std::nullopt) << whiles;
    // The latest changes stay, each with what came after it.
    for (const uint32_t back : {1u, 2u, 50u, 100u}) {
      const auto ids = ChangedSince(counts[counts.size() - back]);
      ASSERT_TRUE(ids.has_value()) << whiles << " " << back;
      ASSERT_EQ(ids->size(), back - 1) << whiles;
      for (uint32_t k = 0; k + 1 < back; ++k) EXPECT_EQ((*ids)[k], 20000 - back + 2 + k) << whiles;
    }
  }
}

class AttackabilityOfObjectsTest : public vr2test::SobIDGame {};

TEST_F(AttackabilityOfObjectsTest, AnObjectsChangesAreNotedByItsIdUnlessItsTypeIsNeverAttacked) {
  vr2test::TestSob target;
  vr2test::TestSob shot(SobType::WeaponFire);
  const_cast<SobStatic*>(target.getStatic())->m_attackFamily = 0;
  ASSERT_EQ(shot.getStatic()->m_attackFamily, -1);
  const uint32_t id = target.getSobID().getID();
  ASSERT_NE(id, 0u);

  AttackabilityChanges::note();
  const uint64_t start = AttackabilityChanges::count();
  // Health that stays above zero turns nothing.
  target.setCurrentHealth(50.0f);
  shot.setCurrentHealth(0.0f);
  shot.setDead(true);
  EXPECT_EQ(AttackabilityChanges::count(), start);
  target.setCurrentHealth(0.0f);
  target.setDead(true);
  EXPECT_EQ(ChangedSince(start), Ids{id});
  const uint64_t dead = AttackabilityChanges::count();
  target.getVisibility()->visualSpot(1);
  target.setDead(false);
  EXPECT_EQ(ChangedSince(dead), Ids{id});
  EXPECT_GT(AttackabilityChanges::count(), dead);
}

}  // namespace
