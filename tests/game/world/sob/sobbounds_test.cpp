#include <gtest/gtest.h>

#include "game/world/collision/span.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "tests/game/world/sob/box_spans.h"
#include "tests/game/world/test_sob.h"
#include "tests/game/world/static_creators.h"

namespace {

using vr2test::BoxStatic;

// A moving object with an identity orientation and a previous position.
class MovingSob : public vr2test::TestSob {
 public:
  using TestSob::TestSob;
  const matrix3& getCoordSys() const override { return m_axes; }
  const vector3& getVelocity() const override { return velocity; }
  const vector3& getOldPosition() const override { return oldPosition; }
  vector3 velocity;
  vector3 oldPosition;

 private:
  matrix3 m_axes;
};

class SobBoundsTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    vr2test::setStaticCreate(SobType::Ship, &BoxStatic);
    vr2test::setStaticCreate(SobType::Missile, &BoxStatic);
  }
  void TearDown() override {
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    vr2test::setStaticCreate(SobType::Missile, nullptr);
    staticClose();
    SobIDGame::TearDown();
  }
  vr2test::BoxSpans m_spans;
};

TEST_F(SobBoundsTest, ProxiesFollowTheKindAndSleep) {
  MovingSob ship(SobType::Ship);
  ASSERT_NE(ship.getCollisionProxy(), nullptr);
  ASSERT_NE(ship.getAvoidanceProxy(), nullptr);
  EXPECT_EQ(ship.getCollisionProxy()->maskBits, 0x27u);
  EXPECT_EQ(ship.getAvoidanceProxy()->maskBits, 0x5u);
  MovingSob missile(SobType::Missile);
  EXPECT_EQ(missile.getAvoidanceProxy(), nullptr);
  EXPECT_EQ(missile.getCollisionProxy()->categoryBits, 0x2u);

  ship.setSleepingFlag(true);
  EXPECT_EQ(ship.getCollisionProxy(), nullptr);
  EXPECT_EQ(ship.getAvoidanceProxy(), nullptr);
  ship.setSleepingFlag(false);
  ASSERT_NE(ship.getCollisionProxy(), nullptr);
  EXPECT_EQ(ship.getCollisionProxy()->categoryBits, 0x1u);
  EXPECT_EQ(ship.getAvoidanceProxy()->categoryBits, 0x1u);
}

TEST_F(SobBoundsTest, AMoveSweepsTheCollisionBoxBackAndStretchesTheCapsule) {
  MovingSob ship(SobType::Ship);
  ship.oldPosition = vector3(0, 0, 0);
  ship.setPosition(vector3(5, 0, 0));
  ship.velocity = vector3(0, 0, 100);
  ship.changedPosition();
  EXPECT_EQ(ship.GetBoundingSphere().center.x, 5.0f);
  EXPECT_EQ(ship.getWorldAABB().min.x, -5.0f);
  EXPECT_EQ(ship.getCollisionProxy()->bounds.min.x, -10.0f);  // swept back by 5
  EXPECT_EQ(ship.getCollisionProxy()->bounds.max.x, 15.0f);
  // Long axis z: half-length 40 - 8, radius sqrt(100 + 100 + 64); 200 of look-ahead is long motion.
  const Collision::Capsule& capsule = ship.getAvoidanceCapsule();
  EXPECT_FLOAT_EQ(capsule.segment.origin.z, 0.0f);
  EXPECT_FLOAT_EQ(capsule.segment.direction.z, 200.0f);
  EXPECT_FLOAT_EQ(capsule.radius, 1.5f * (std::sqrt(264.0f) + 40.0f));
}

// A ship placed while asleep and woken where it stands has the capsule of its place at once,
// as after a load; before, it kept a capsule of radius 0 at the origin until it first moved.
TEST_F(SobBoundsTest, AShipWokenWhereItStandsHasItsCapsule) {
  MovingSob ship(SobType::Ship);
  ship.setSleepingFlag(true);
  ship.setPosition(vector3(500, 0, 0));
  ship.oldPosition = vector3(500, 0, 0);
  ship.setSleepingFlag(false);
  const Collision::Capsule& capsule = ship.getAvoidanceCapsule();
  const float radius = 1.5f * std::sqrt(264.0f);  // at rest: no look-ahead
  EXPECT_FLOAT_EQ(capsule.radius, radius);
  EXPECT_FLOAT_EQ(capsule.segment.origin.x, 500.0f);
  ASSERT_NE(ship.getAvoidanceProxy(), nullptr);
  EXPECT_FLOAT_EQ(ship.getAvoidanceProxy()->bounds.min.x, 500.0f - radius);
  EXPECT_FLOAT_EQ(ship.getAvoidanceProxy()->bounds.max.x, 500.0f + radius);
}

// A body placed in the world that never moves again, as an asteroid without spin.
// The rocks' static data: BoxStatic's box, of the asteroids' own kind (a static of another
// kind is made again at each look-up, which frees the one the first rock holds).
SobStatic* RockStatic(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobStatic(name, SobType::Asteroid);
  return BoxStatic(name, s);
}

class Rock : public SobRigidBody {
 public:
  Rock() : SobRigidBody(SobType::Asteroid, "Rock") {}
  const char* saveToken() override { return "Rock"; }
};

// Placing a body sweeps its collision box back to where the body was made; a body that then
// stands still collides with its own box at its place and orientation from its next update on,
// not with the sweep, and one that moves on keeps sweeping.
TEST_F(SobBoundsTest, AStillBodyCollidesWithItsOwnBoxWhereItWasPlaced) {
  vr2test::setStaticCreate(SobType::Asteroid, &RockStatic);
  PhysicsEngine::startup();
  {
    matrix3 turned;
    quat(1.5707964f, vector3(0, 1, 0)).quatToMatrix3(&turned);
    Rock still;
    Rock drifting;
    for (Rock* rock : {&still, &drifting}) rock->setTransform(vector3(1000, 0, 0), turned);
    drifting.setVelocity(vector3(-100, 0, 0));
    EXPECT_EQ(still.getCollisionProxy()->bounds.min.x, -40.0f);  // the placement's sweep
    PhysicsEngine::i().solve(0.1f);
    for (Rock* rock : {&still, &drifting}) rock->update(0.1f);
    // The still rock: its box turned a quarter about y, so 40 across x and 10 across z.
    const Collision::AABB& box = still.getCollisionProxy()->bounds;
    EXPECT_NEAR(box.min.x, 960.0f, 1e-3f);
    EXPECT_NEAR(box.max.x, 1040.0f, 1e-3f);
    EXPECT_NEAR(box.min.z, -10.0f, 1e-3f);
    EXPECT_NEAR(box.max.z, 10.0f, 1e-3f);
    EXPECT_EQ(box.min, still.getWorldAABB().min);
    EXPECT_EQ(box.max, still.getWorldAABB().max);
    // The drifting rock moved 10 along -x: its box reaches back over the step.
    EXPECT_NEAR(drifting.getCollisionProxy()->bounds.min.x, 950.0f, 1e-3f);
    EXPECT_NEAR(drifting.getCollisionProxy()->bounds.max.x, 1040.0f, 1e-3f);
  }
  PhysicsEngine::shutdown();
  vr2test::setStaticCreate(SobType::Asteroid, nullptr);
}

TEST_F(SobBoundsTest, InterceptPrediction) {
  const vector3 target(1000, 0, 0);
  EXPECT_EQ(Sob::predictIntersectionPointWithTarget({}, vector3(100, 0, 0), 0, target, {}), target);
  EXPECT_EQ(Sob::predictIntersectionPointWithTarget({}, {}, 0, vector3(10, 0, 0), vector3(0, 50, 0)), vector3(10, 0, 0));
  // Target crossing at 100: without a shot speed it leads by its motion over dist / rel.
  const vector3 lead = Sob::predictIntersectionPointWithTarget({}, {}, 0, target, vector3(0, 100, 0));
  EXPECT_FLOAT_EQ(lead.y, 1000.0f);
  const vector3 capped = Sob::predictIntersectionPointWithTarget({}, {}, 0, target, vector3(0, 20, 0));
  EXPECT_FLOAT_EQ(capped.y, 1000.0f);  // 1000 / 20 × 20 = 1000, at the cap
  const vector3 shot = Sob::predictIntersectionPointWithTarget({}, {}, 1000, target, vector3(0, 100, 0));
  EXPECT_FLOAT_EQ(shot.y, 100.0f * std::sqrt(1000.0f * 1000.0f + 1000.0f * 1000.0f) / 1000.0f);
}

}  // namespace
