/*
 * Checks the record that holds, for each player slot, how well an object is seen, how strongly it
 * is cloaked and how far that cloak is detected. Spotting and detection calls gather during an
 * update, and finaliseVisibilityForThisUpdate then settles them against the cloak, so a test makes
 * its spots and detections before it finalises. The fixture fixes the number of slots at three and
 * installs a hook that decides when an object breaks its cloak.
 */
#include "game/world/sob/visibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/game/world/test_sob.h"
#include "game/world/upcalls.h"

namespace {

// Read by the breaksCloak hook below; a test sets it to make ships count as attacking, and SetUp
// puts it back to false.
bool s_attacking = false;

class VisibilityTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    Visibility::setPlayerSlotsForTests([] { return 3u; });
    // Works on a copy of the current hooks, so the ones the base fixture may have set stay in
    // place.
    WorldUpCalls world = worldUpCalls();
    world.breaksCloak = [](Sob* sob) { return sob->getSobType() == SobType::Ship && s_attacking; };
    setWorldUpCalls(world);
    s_attacking = false;
  }
  // The slot source and the hook are global and would outlast the test, so both are cleared before
  // the base fixture goes down.
  void TearDown() override {
    Visibility::setPlayerSlotsForTests(nullptr);
    WorldUpCalls world = worldUpCalls();
    world.breaksCloak = nullptr;
    setWorldUpCalls(world);
    SobIDGame::TearDown();
  }
};

TEST_F(VisibilityTest, SpottingNeverLowersALevel) {
  // Records of their own come from the pool, one slot each.
  auto pooled = std::make_unique<Visibility>();
  auto other = std::make_unique<Visibility>();
  EXPECT_NE(pooled.get(), other.get());
  Visibility& v = *pooled;
  ASSERT_EQ(v.getPlayerCount(), 3u);
  // Slot 0 gets level 2 from the primary sensors; the weaker secondary spot, worth 1 as slot 1
  // shows, must not pull it down.
  v.primarySensorsSpot(0);
  v.secondarySensorsSpot(0);
  v.secondarySensorsSpot(1);
  EXPECT_EQ(v.getLevel(0), 2);
  EXPECT_EQ(v.getLevel(1), 1);
  v.clearVisibilityAndDetectionBy(0);
  EXPECT_EQ(v.getLevel(0), 0);
}

TEST_F(VisibilityTest, CloakHidesFromPlayersWhoHaveNotDetectedIt) {
  Visibility v;
  // The cloak value is the same for every slot, but the cloaking player also detects it at that
  // strength: 0.5 against 0.5 counts as detected, while slot 0 stays at 0.
  v.cloakByPlayer(1, 0.5f);
  for (unsigned p = 0; p < 3; ++p) EXPECT_EQ(v.getCloakLevel(p), 0.5f) << p;
  EXPECT_EQ(v.getDetectionLevel(0), 0.0f);
  EXPECT_EQ(v.getDetectionLevel(1), 0.5f);
  EXPECT_TRUE(v.isCloakDetected(1));
  EXPECT_FALSE(v.isCloakDetected(0));
  EXPECT_TRUE(v.isCloaked());

  // Slots 0 and 2 both see the object, but only slot 2 detects the cloak at its full 0.5.
  // Finalising therefore drops slot 0 to level 0 and leaves slot 2 at 2.
  v.visualSpot(0);
  v.visualSpot(2);
  v.detectByPlayer(2, 0.5f);
  v.finaliseVisibilityForThisUpdate();
  EXPECT_EQ(v.getLevel(0), 0);
  EXPECT_EQ(v.getLevel(2), 2);
  v.clearAll();
  EXPECT_FALSE(v.isCloaked());
  EXPECT_EQ(v.getDetectionLevel(1), 0.0f);
}

// The record has to belong to a real ship here, since the hook asks for the object's type.
TEST_F(VisibilityTest, AnAttackingShipDecloaksAtTheNextFinalisation) {
  vr2test::TestSob ship;
  Visibility& v = *ship.getVisibility();
  v.cloakByPlayer(1, 0.5f);
  s_attacking = true;
  v.visualSpot(0);
  v.finaliseVisibilityForThisUpdate();
  EXPECT_FALSE(v.isCloaked());
  EXPECT_EQ(v.getLevel(0), 2);  // what was spotted this update stands
  // Cloaked again to show that clearCloaking works at once, with no finalisation in between.
  ship.getVisibility()->cloakByPlayer(0, 1.0f);
  ship.clearCloaking();
  EXPECT_FALSE(v.isCloaked());
}

}  // namespace

// The levels sit inside the record up to eight slots and on the heap beyond: on either side of
// that line every slot keeps its own level, cloak and detection, also in a copy.
TEST_F(VisibilityTest, EverySlotKeepsItsOwnValuesInsideTheRecordAndBeyond) {
  for (const unsigned slots : {1u, 7u, 8u, 9u, 12u}) {
    Visibility v(slots);
    ASSERT_EQ(v.getPlayerCount(), slots);
    // Slots cycle through no spot, a secondary spot and a visual spot, giving levels 0, 1 and 2,
    // which is p % 3 in the check below. Neighbours thus differ, and a value written to the wrong
    // slot shows.
    for (unsigned p = 0; p < slots; ++p) {
      if (p % 3 == 1) v.secondarySensorsSpot(p);
      if (p % 3 == 2) v.visualSpot(p);
      v.detectByPlayer(p, 0.1f * static_cast<float>(p));
    }
    // Comes after the detections, so the last slot must keep the higher of its own value and 0.25.
    v.cloakByPlayer(slots - 1, 0.25f);
    const Visibility copy(v);
    const Visibility* const records[] = {&v, &copy};
    for (const Visibility* record : records) {
      for (unsigned p = 0; p < slots; ++p) {
        EXPECT_EQ(record->getLevel(p), static_cast<VisibilityLevel>(p % 3)) << slots << " slots, slot " << p;
        EXPECT_EQ(record->getCloakLevel(p), 0.25f) << slots << " slots, slot " << p;
        // With one slot, detection 0 rises to the cloak's 0.25; with twelve, the last slot already
        // has about 1.1 and keeps it.
        const float detected = p == slots - 1 ? std::max(0.1f * static_cast<float>(p), 0.25f) : 0.1f * static_cast<float>(p);
        EXPECT_EQ(record->getDetectionLevel(p), detected) << slots << " slots, slot " << p;
      }
    }
  }
}
