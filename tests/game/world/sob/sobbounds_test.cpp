#include <gtest/gtest.h>

#include "game/world/collision/span.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "tests/game/world/sob/box_spans.h"
#include "tests/game/world/test_sob.h"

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
    staticSetCreate(SobType::Ship, &BoxStatic);
    staticSetCreate(SobType::Missile, &BoxStatic);
  }
  void TearDown() override {
    staticSetCreate(SobType::Ship, nullptr);
    staticSetCreate(SobType::Missile, nullptr);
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
