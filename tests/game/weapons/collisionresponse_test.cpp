// The collision response of touching ships, on a small game of squadrons of two enemy players:
// damage, the pairs that pass through each other, and the velocity rules of each class pairing.

#include "game/weapons/collision/collisionresponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "support/allocation_counters.h"
#include "support/report_capture.h"
#include "tests/game/weapons/collision_fixture.h"

namespace squadtest {
namespace collisiontest {
namespace {

void ExpectNear(const vector3& actual, const vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// ---- the pairs -----------------------------------------------------------------------------------

// Each pair touches once; what each ship is left with: velocity, health, time without steering
// and the separation its body moves by in the next step.
TEST_F(CollisionTest, PairsAreDamagedAndPushedByTheirClasses) {
  // A hull turned a quarter about its heading: its up axis points along -x.
  const matrix3 turned(0, 1, 0, -1, 0, 0, 0, 0, 1);
  const vector3 z(0, 0, 0);
  struct Side {
    const char* type;
    int player;
    vector3 at, velocity;
    matrix3 axes;
    vector3 velocityAfter;
    float health, steeringOff;
    vector3 separation;
  };
  struct Case {
    const char* what;
    Side a, b;
  };
  const Case cases[] = {
      {"allies take no damage but are pushed apart, trading momentum by mass",
       {"Barge", 0, {0, 0, 0}, {0, 0, 10}, matrix3::ident, {0, 0, -9.2f}, 600, 0, {0, 0, -10}},
       {"Hull", 0, {0, 0, 100}, {0, 0, -10}, matrix3::ident, {0, 0, -5.2f}, 1000, 0, {0, 0, 10}}},
      {"enemies both take damage from the healths before either hit",
       {"Barge", 0, {0, 0, 0}, {0, 0, -5}, matrix3::ident, {0, 0, -5}, 590, 0, {0, 0, -10}},
       {"Hull", 1, {0, 0, 100}, {0, 0, 5}, matrix3::ident, {0, 0, 5}, 994, 0, {0, 0, 10}}},
      {"a small ship moving into a hull leaves through the nearest face",
       {"Dart", 0, {0, 45, 0}, {0, -10, 0}, matrix3::ident, {0, 5, 0}, 100, 0.3f, z},
       {"Hull", 0, {0, 0, 0}, z, matrix3::ident, z, 1000, 0, z}},
      {"the face is found in the hull's own axes, and the push turned back to the world's",
       {"Hull", 0, {0, 0, 0}, z, turned, z, 1000, 0, z},
       {"Dart", 0, {-45, 0, 0}, {10, 0, 0}, matrix3::ident, {-5, 0, 0}, 100, 0.3f, z}},
      {"a small ship already moving out of a hull is left alone",
       {"Dart", 0, {0, 45, 0}, {0, 10, 0}, matrix3::ident, {0, 10, 0}, 100, 0, z},
       {"Hull", 0, {0, 0, 0}, z, matrix3::ident, z, 1000, 0, z}},
      {"small ships head-on keep their speeds and veer apart",
       {"Dart", 0, {0, 0, 0}, {0, 0, 10}, matrix3::ident, {-4.4721f, 0, 8.9443f}, 100, 0, z},
       {"Dart", 0, {10, 0, 100}, {0, 0, -10}, matrix3::ident, {4.4721f, 0, -8.9443f}, 100, 0, z}},
      {"small ships side by side exchange momentum by mass",
       {"Dart", 0, {0, 0, 0}, {5, 0, 10}, matrix3::ident, {-2.5f, 0, 10}, 100, 0, z},
       {"Skiff", 0, {10, 0, 0}, {0, 0, 10}, matrix3::ident, {2.5f, 0, 10}, 50, 0, z}},
      {"a ship is pushed off an unmovable one",
       {"Dart", 0, {0, 0, 0}, {0, 0, 10}, matrix3::ident, {0, 0, 0}, 100, 1.0f, {0, 0, -10}},
       {"Rock", 0, {0, 0, 50}, z, matrix3::ident, z, 500, 0, z}},
      {"two unmovable ships only take damage",
       {"Rock", 0, {0, 0, 0}, {0, 0, 5}, matrix3::ident, {0, 0, 5}, 495, 0, z},
       {"Rock", 1, {0, 0, 50}, z, matrix3::ident, z, 495, 0, z}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ship* a = Place(c.a.type, c.a.player, c.a.at, c.a.velocity, c.a.axes);
    Ship* b = Place(c.b.type, c.b.player, c.b.at, c.b.velocity, c.b.axes);
    CollisionCallback(a, b, Collision::Point());
    for (const auto& [ship, side] : {std::pair{a, &c.a}, std::pair{b, &c.b}}) {
      SCOPED_TRACE(side->type);
      ExpectNear(ship->getVelocity(), side->velocityAfter);
      EXPECT_FLOAT_EQ(ship->getCurrentHealth(), side->health);
      EXPECT_FLOAT_EQ(ship->m_disabledSteeringTime, side->steeringOff);
      ExpectNear(ship->getRigidBody()->getAdditionalVelocity(), side->separation);
    }
  }
}

// A rammer deals its health times the ramming multiplier and its type's collision multiplier,
// and takes the target's back the same way, both from the healths before either hit.
TEST_F(CollisionTest, ARammerAndItsTargetDamageEachOtherByTheRammingMultipliers) {
  Ship* target = Place("Hull", 1, {0, 0, 0}, {0, 0, 0});
  Ship* rammer = Place("Dart", 0, {0, 45, 0}, {0, 0, 0});
  Squadron* squadron = rammer->getSquadron();
  Selection targets(UntrackedMask);
  targets.push_back(target);
  s_shipsCanAttack = true;
  squadron->orderAttackCommand(targets, 0, Command::CO_Player, false, false, vector3::zero);
  auto* attack = dynamic_cast<AttackCommand*>(squadron->getActiveCommand());
  ASSERT_NE(attack, nullptr);
  attack->kamikaze();
  ASSERT_TRUE(attack->isKamikaze());
  // Either order: the ramming of either ship makes the pair's damage.
  CollisionCallback(target, rammer, Collision::Point());
  EXPECT_FLOAT_EQ(target->getCurrentHealth(), 1000.0f - 100.0f * 0.02f * 3.0f);
  EXPECT_FLOAT_EQ(rammer->getCurrentHealth(), 100.0f - 1000.0f * 0.02f * 1.0f);
}

// Ships flying to or from the same object pass through each other; other pairs of those
// formations do not.
TEST_F(CollisionTest, ShipsDockingWithTheSameCarrierOrLatchedPassThrough) {
  Ship* carrier = Place("Hull", 0, {0, 0, 1000}, {0, 0, 0});
  Ship* other = Place("Hull", 0, {0, 0, -1000}, {0, 0, 0});
  struct Case {
    const char* what;
    Ship* aTo;
    bool aLaunches;
    Ship* bTo;
    bool passes;
  };
  const Case cases[] = {
      {"both dock with one carrier", carrier, false, carrier, true},
      {"one docks, one launches from the carrier", carrier, true, carrier, true},
      {"they dock with different carriers", carrier, false, other, false},
      {"only one docks", carrier, false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ship* a = Place("Skiff", 0, {0, 0, 0}, {0, 0, 0});
    Ship* b = Place("Skiff", 1, {0, 0, 10}, {0, 0, 0});
    if (c.aLaunches) a->getFormation()->Launch(c.aTo, 0);
    else a->getFormation()->Dock(c.aTo, 0);
    if (c.bTo != nullptr) b->getFormation()->Dock(c.bTo, 0);
    EXPECT_EQ(triviallyRejectShipCollision(a, b), c.passes);
    EXPECT_EQ(triviallyRejectShipCollision(b, a), c.passes);
    CollisionCallback(a, b, Collision::Point());
    EXPECT_EQ(a->getCurrentHealth() == 50.0f, c.passes);
  }

  // A latched ship is rejected as the first of the test, and the pair in either order.
  Ship* latched = Place("Skiff", 0, {0, 0, 0}, {0, 0, 0});
  Ship* free = Place("Skiff", 1, {0, 0, 10}, {0, 0, 0});
  latched->setLatched(carrier->getSobID());
  EXPECT_TRUE(triviallyRejectShipCollision(latched, free));
  EXPECT_FALSE(triviallyRejectShipCollision(free, latched));
  for (auto [first, second] : {std::pair{latched, free}, std::pair{free, latched}}) {
    CollisionCallback(first, second, Collision::Point());
    EXPECT_FLOAT_EQ(latched->getCurrentHealth(), 50.0f);
    EXPECT_FLOAT_EQ(free->getCurrentHealth(), 50.0f);
  }
}

// Dead objects and kinds that do not react to each other are passed over.
TEST_F(CollisionTest, ADeadShipIsNotAnswered) {
  Ship* a = Place("Hull", 0, {0, 0, 0}, {0, 0, 0});
  Ship* b = Place("Hull", 1, {0, 0, 100}, {0, 0, 0});
  b->setDead(true);
  CollisionCallback(a, b, Collision::Point());
  EXPECT_FLOAT_EQ(a->getCurrentHealth(), 1000.0f);
  ExpectNear(a->getRigidBody()->getAdditionalVelocity(), vector3::zero);
  b->setDead(false);
}

// A ship type without a collision family fails its load where the game defines collision
// families, rather than stopping the game when a ship of it first touches another.
TEST_F(CollisionTest, AShipTypeWithoutACollisionFamilyFailsToLoad) {
  vr2test::ReportCapture capture;
  DefineShip("Stray", "s.SquadronSize = 1\n");
  EXPECT_EQ(Type("Stray"), nullptr);
  EXPECT_TRUE(capture.contains("has no Collision family. Fix this by setting the collision family in Shiptuning.xls"));
}

// The response runs for every touching pair of every step: it allocates nothing.
TEST_F(CollisionTest, TheResponseAllocatesNothing) {
  std::vector<std::pair<Ship*, Ship*>> pairs;
  const char* types[] = {"Dart", "Skiff", "Hull", "Barge", "Rock"};
  for (int i = 0; i < 25; ++i) {
    const float x = static_cast<float>(i) * 1000.0f;
    pairs.push_back({Place(types[i % 5], 0, {x, 0, 0}, {0, 0, 10}), Place(types[i / 5], 1, {x + 5, 0, 20}, {0, 0, -10})});
  }
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (const auto& [a, b] : pairs) CollisionCallback(a, b, Collision::Point());
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
}

// ---- the box -------------------------------------------------------------------------------------

TEST(ClosestPointOnOBB, InsidePointsTakeTheNearestFaceAndOutsidePointsTheirCorner) {
  const Collision::OBB box(vector3(-10, -20, -30), vector3(10, 20, 30));
  struct Case {
    const char* what;
    vector3 p, q, k;
  };
  const float r3 = 1.0f / std::sqrt(3.0f);
  const Case cases[] = {
      {"nearest to the top face", {0, 18, 0}, {0, 20, 0}, {0, 1, 0}},
      {"nearest to the minimum x face", {-9, 0, 5}, {-10, 0, 5}, {-1, 0, 0}},
      {"equally near two faces: the first in the face order", {9, 0, 29}, {10, 0, 29}, {1, 0, 0}},
      {"the centre: the minimum x face comes first", {0, 0, 0}, {-10, 0, 0}, {-1, 0, 0}},
      {"beyond one face", {0, 0, 40}, {0, 0, 30}, {0, 0, 1}},
      {"beyond a corner: three normals summed and normalised", {11, -21, 31}, {10, -20, 30}, {r3, -r3, r3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vector3 q, k;
    GetClosestPointOnOBB(box, c.p, q, k);
    ExpectNear(q, c.q);
    ExpectNear(k, c.k);
  }
}

}  // namespace
}  // namespace collisiontest
}  // namespace squadtest
