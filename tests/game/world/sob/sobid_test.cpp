/*
 * Checks the ids that name world objects and the handles that can outlive them. An id is a
 * per-kind serial shifted left by 4 with the kind in the low bits, and handles to one object share
 * a record that its death clears. Many expected ids are literal numbers, so the tests rely on
 * SobIDGame starting the serials anew. A load may bind an object to a record that handles read
 * earlier already share.
 */
#include "game/world/sob/sobid.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/world/sob/sob.h"
#include "game/world/sob/sobtype.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

class SobIDTest : public vr2test::SobIDGame {};

// Ships are kind 0 and missiles kind 7, each with its own serial: 1 × 16 + 0 = 16, 1 × 16 + 7 =
// 23, 2 × 16 + 0 = 32.
TEST_F(SobIDTest, IdsCountPerKindFromSixteen) {
  TestSob ship1(SobType::Ship);
  TestSob missile(SobType::Missile);
  TestSob ship2(SobType::Ship);
  EXPECT_EQ(ship1.getSobID().getID(), 16u);
  EXPECT_EQ(missile.getSobID().getID(), 23u);
  EXPECT_EQ(ship2.getSobID().getID(), 32u);
  EXPECT_EQ(ship2.getSobID().getNumberPartOfID(), 2u);
  EXPECT_EQ(SobID(32).getSobPtr(), &ship2);
}

TEST_F(SobIDTest, UnknownIdsGiveTheNullHandle) {
  TestSob ship;
  // 17 is serial 1 of kind 1 and 48 is serial 3 of the ships; neither was made.
  for (uint32_t id : {0u, 12345u, 17u, 48u}) {
    SobID handle(id);
    EXPECT_EQ(handle.getID(), 0u) << id;
    EXPECT_EQ(handle.getSobPtr(), nullptr) << id;
  }
}

TEST_F(SobIDTest, HandleCopiedBeforeDeathGivesNullAndKeepsItsId) {
  auto ship = std::make_unique<TestSob>();
  SobID copy = ship->getSobID();
  ship.reset();
  EXPECT_EQ(copy.getSobPtr(), nullptr);
  EXPECT_EQ(copy.getID(), 16u);
  // The id can no longer be looked up although copy still holds its record; LiveCount does not
  // count such a record.
  EXPECT_EQ(SobID(16).getID(), 0u);
  EXPECT_EQ(SobID::LiveCount(), 0u);
}

// The counts of shared records: a record freed early is read after its release below, and one
// never freed is a leak; the sanitizer build reports both.
TEST_F(SobIDTest, AssignmentsKeepEachRecordAliveExactlyAsLongAsItsHandles) {
  auto ship = std::make_unique<TestSob>();
  auto other = std::make_unique<TestSob>();
  SobID a = ship->getSobID();
  SobID b;
  SobID c = other->getSobID();
  const SobID& same = a;
  a = same;   // itself
  b = a;      // another record onto the null handle
  b = a;      // the same record again
  c = b;      // the other ship's record loses its last copy but the object's own
  SobID none;
  SobID alsoNone;
  none = alsoNone;
  EXPECT_EQ(none.getID(), 0u);
  EXPECT_EQ(none.getSobPtr(), nullptr);
  a = SobID();
  EXPECT_EQ(a.getID(), 0u);
  EXPECT_EQ(c.getSobPtr(), ship.get());
  ship.reset();
  EXPECT_EQ(b.getSobPtr(), nullptr);
  EXPECT_EQ(c.getID(), 16u);
  b = c;
  b = SobID();
  EXPECT_EQ(c.getSobPtr(), nullptr);
  EXPECT_EQ(other->getSobID().getSobPtr(), other.get());
  other.reset();
  EXPECT_EQ(SobID::LiveCount(), 0u);
}

TEST_F(SobIDTest, DeadButNotRetiredIsNotAlive) {
  TestSob ship;
  SobID handle = ship.getSobID();
  ship.setDead(true);
  // Being dead does not unbind the record; it is the alive look-up that refuses the object.
  EXPECT_EQ(handle.getSobPtr(), &ship);
  EXPECT_EQ(handle.getAliveSobPtr(), nullptr);
  EXPECT_EQ(handle.getShipPtr(), nullptr);  // the test object is no ship class
}

TEST_F(SobIDTest, RestoringRaisesTheCounterAndBindsHandlesReadBefore) {
  SobID readFirst;
  ASSERT_TRUE(readFirst.SetLoadID((40u << 4) | 0u));
  EXPECT_EQ(readFirst.getSobPtr(), nullptr);

  TestSob restored;  // takes 16 here; a restore would then bind its saved id
  // Fills the record that readFirst made for 640 and moves the ships' counter past 40, so the next
  // ship gets 41.
  ASSERT_TRUE(restored.getSobID().explicitlySetID((40u << 4) | 0u, &restored));
  EXPECT_EQ(readFirst.getSobPtr(), &restored);
  EXPECT_EQ(SobID(640).getSobPtr(), &restored);

  TestSob next;
  EXPECT_EQ(next.getSobID().getNumberPartOfID(), 41u);
}

TEST_F(SobIDTest, SavedSerialsAtTheLimitFailTheLoad) {
  const uint32_t atLimit = (SobID::MaxSerial << 4) | 7u;
  SobID handle;
  EXPECT_FALSE(handle.SetLoadID(atLimit));
  EXPECT_EQ(handle.getID(), 0u);
  TestSob missile(SobType::Missile);
  EXPECT_FALSE(missile.getSobID().explicitlySetID(atLimit, &missile));
  // One below the limit is accepted, as the counter can still move past it.
  EXPECT_TRUE(missile.getSobID().explicitlySetID(((SobID::MaxSerial - 1) << 4) | 7u, &missile));
}

TEST_F(SobIDTest, ShutdownStartsSerialsAgainAndKeepsHeldRecords) {
  auto ship = std::make_unique<TestSob>();
  SobID held = ship->getSobID();
  SobID::Shutdown();
  EXPECT_EQ(SobID(16).getID(), 0u);
  // Shutdown empties the look-up but not the record, so the ship's death still reaches held, and
  // 16 can be given out again.
  EXPECT_EQ(held.getSobPtr(), ship.get());
  ship.reset();
  EXPECT_EQ(held.getSobPtr(), nullptr);
  TestSob fresh;
  EXPECT_EQ(fresh.getSobID().getID(), 16u);
}

TEST(SobTypeTest, FoldersAndNames) {
  // SobTypePath is indexed by the enum's value, so its order must follow SobType.
  EXPECT_STREQ(SobTypePath[static_cast<int>(SobType::WeaponFire)], "Scripts\\WeaponFire");
  EXPECT_STREQ(SobTypePath[static_cast<int>(SobType::Salvage)], "Resource\\Salvage");
  EXPECT_STREQ(SobTypePath[NUMBER_SobTypes - 1], "Cloud");
  EXPECT_STREQ(SobTypeName(SobType::DefenseField), "DefenseField");
}

using SobIDDeathTest = SobIDTest;

TEST_F(SobIDDeathTest, SerialsUsedUpEndTheProgramNamingTheKind) {
  TestSob missile(SobType::Missile);
  // Jumps to one below the limit: last takes MaxSerial, and the next missile has no serial left.
  ASSERT_TRUE(missile.getSobID().explicitlySetID((SobID::MaxSerial - 1) << 4 | 7u, &missile));
  TestSob last(SobType::Missile);
  EXPECT_EQ(last.getSobID().getNumberPartOfID(), SobID::MaxSerial);
  EXPECT_DEATH(TestSob{SobType::Missile}, "every serial of Missile");
}

}  // namespace
