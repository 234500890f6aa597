// Missiles and mines in a world of gunships: what a missile becomes, how it dies, the mine
// layer's view of a dropped mine as it is deleted, and the collision response (a hit kills,
// a hostile defense field stops it, two missiles pass).

#include "game/weapons/missiles/missile.h"

#include <gtest/gtest.h>

#include "game/commands/layminescommand.h"
#include "game/defs/defstatics.h"
#include "game/ships/defensefield.h"
#include "game/weapons/collision/collisionresponse.h"
#include "game/squadrons/upcalls.h"
#include "game/world/upcalls.h"
#include "tests/game/weapons/gunship_fixture.h"
#include "tests/game/world/static_creators.h"
#include "support/allocation_count.h"

namespace {

using gunshiptest::WeaponWorld;

constexpr float kStep = 0.1f;

class MissileTest : public WeaponWorld {
 protected:
  void SetUp() override {
    WeaponWorld::SetUp();
    vr2test::setStaticCreate(SobType::Missile, &MissileStatic::Create);
    WorldUpCalls world = worldUpCalls();
    SquadronsUpCalls squadrons = squadronsUpCalls();
    missilesFillUpCalls(world, squadrons);
    setWorldUpCalls(world);
    setSquadronsUpCalls(squadrons);
  }

  /// A missile type whose definition starts as m and runs body.
  void DefineMissile(const std::string& name, const std::string& body) {
    Define(SobType::Missile, name, "miss", "m = StartMissileConfig()\n" + body + "\n");
  }

  /// A missile of the type for the player at position heading +Z, with target (none: a mine),
  /// in the world and aimed as a weapon's spawner aims it.
  Missile& Launch(const std::string& type, Player* player, const vector3& at, Sob* target,
                  const WeaponStatic* weapon = nullptr) {
    const WeaponTargetInfo info = target != nullptr ? At(*target) : WeaponTargetInfo::zero;
    Missile* missile = missileCreate(type.c_str(), at, matrix3::ident, nullptr, weapon, info, player);
    EXPECT_NE(missile, nullptr) << type;
    missile->SetInitialGoal(at);
    universe->addAwakeSob(missile);
    return *missile;
  }
};

TEST_F(MissileTest, WithoutATargetObjectAMissileIsAMine) {
  Player us(0, 1), them(1, 1);
  DefineMissile("Dart", "m.lifeTime = 30");
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 2000.0f});
  EXPECT_FALSE(Launch("Dart", &us, {}, &enemy).m_mine);
  EXPECT_TRUE(Launch("Dart", &us, {100.0f, 0.0f, 0.0f}, nullptr).m_mine);
}

// With no detection distance a missile whose target is gone does not search: it flies straight
// on and dies half a second (five steps) later.
TEST_F(MissileTest, AMissileThatLosesItsTargetFliesStraightAndDiesFiveStepsLater) {
  Player us(0, 1), them(1, 1);
  DefineMissile("Blind", "m.lifeTime = 30\nm.detectionDistance = 0\nm.launchTime = 0");
  Ship* enemy = &Gunship(&them, {0.0f, 0.0f, 5000.0f});
  Missile& missile = Launch("Blind", &us, {}, enemy);
  for (int i = 0; i < 3; ++i) missile.update(kStep);
  ASSERT_EQ(missile.m_State, Missile::Homing);
  delete enemy;
  int steps = 0;
  while (missile.update(kStep) != 0 && !missile.isDead() && steps < 50) ++steps;
  EXPECT_EQ(missile.m_State, Missile::Straight);
  EXPECT_EQ(steps, 5);  // the step that turned it and four more live; the fifth after it kills it
}

// A mine layer takes a mine's dropping point back as the mine leaves its selection; when the
// mine is deleted, the point is read while the mine is still whole.
TEST_F(MissileTest, ADeletedMineGivesItsDroppingPointBackToItsLayer) {
  Player us(0, 1);
  DefineMissile("Pod", "m.lifeTime = 300");
  LayMinesCommand command(nullptr, {}, Command::CO_Player);
  Missile& mine = Launch("Pod", &us, {10.0f, 20.0f, 30.0f}, nullptr);
  mine.SetInitialGoal({400.0f, 0.0f, -400.0f});
  const_cast<Selection&>(command.getDroppedMines()).push_back(&mine);
  delete &mine;
  EXPECT_TRUE(command.getDroppedMines().empty());
  EXPECT_EQ(command.getPoints(), (std::vector<vector3>{{400.0f, 0.0f, -400.0f}}));
}

// The collision response to a missile's contact: a hit kills it once; a hostile field stops and
// kills it, a friendly one lets it through; another missile is passed by.
TEST_F(MissileTest, ContactsKillOnAHitAndAHostileFieldStopsTheMissile) {
  Player us(0, 1), them(1, 1);
  DefineMissile("Dart", "m.lifeTime = 30");
  WeaponStatic& type = NewType(WK_Fixed);
  Ship& enemy = Gunship(&them, {0.0f, 0.0f, 2000.0f});
  Collision::Point contact;
  contact.position = {0.0f, 0.0f, 1980.0f};
  contact.normal = {0.0f, 0.0f, -1.0f};

  Missile& hitting = Launch("Dart", &us, {}, &enemy, &type);
  Missile& other = Launch("Dart", &us, {}, &enemy, &type);
  CollisionCallback(&hitting, &other, contact);
  EXPECT_FALSE(hitting.isDead());
  CollisionCallback(&hitting, &enemy, contact);
  EXPECT_TRUE(hitting.isDead());
  EXPECT_EQ(hitting.m_State, Missile::HasHit);

  struct Case {
    int32_t fieldPlayer;
    bool stopped;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.fieldPlayer);
    auto* field = new DefenseField(enemy.getSobID(), enemy.getPosition(), 300.0f);
    field->setPlayerIndex(c.fieldPlayer);
    universe->addAwakeSob(field);
    Missile& missile = Launch("Dart", &us, {}, &enemy, &type);
    CollisionCallback(&missile, field, contact);
    EXPECT_EQ(missile.isDead(), c.stopped);
    EXPECT_EQ(field->isBlocked(&missile), c.stopped);
    EXPECT_EQ(field->isIgnored(&missile), !c.stopped);
  }
}

// Once warmed, a step of homing missiles and waiting mines (their searches staggered over 32
// and 16 steps, candidates all round) makes no allocation.
TEST_F(MissileTest, AWarmedStepOfMissilesAndMinesAllocatesNothing) {
  Player us(0, 1), them(1, 1);
  DefineMissile("Dart", "m.lifeTime = 1000\nm.detectionDistance = 5000\nm.launchTime = 0.2");
  DefineMissile("Pod", "m.lifeTime = 1000\nm.detectionDistance = 5000\nm.mainEngineMaxSpeed = 300");
  WeaponStatic& type = NewType(WK_Fixed);
  std::vector<Ship*> enemies;
  for (int i = 0; i < 8; ++i) enemies.push_back(&Gunship(&them, {i * 300.0f, 0.0f, 20000.0f}));
  std::vector<Missile*> missiles;
  for (int i = 0; i < 40; ++i)
    missiles.push_back(&Launch("Dart", &us, {i * 10.0f, 0.0f, 0.0f}, enemies[static_cast<size_t>(i) % 8], &type));
  for (int i = 0; i < 10; ++i) missiles.push_back(&Launch("Pod", &us, {i * 50.0f, 0.0f, 15000.0f}, nullptr, &type));
  auto step = [&] {
    for (Missile* missile : missiles) missile->update(kStep);
    universe->incrementFrameCount();
  };
  for (int i = 0; i < 64; ++i) step();
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int i = 0; i < 64; ++i) step();
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  for (Missile* missile : missiles) EXPECT_FALSE(missile->isDead());
}

}  // namespace
