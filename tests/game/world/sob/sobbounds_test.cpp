#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "game/world/collision/span.h"
#include "game/world/itweak.h"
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

// The volumes as they were computed point by point through the object's own questions, each
// point asking the orientation again: the reference for the bounds and the capsule, which read
// the body's state once.
struct ReferenceVolumes {
  Collision::Sphere sphere;
  Collision::OBB box;
  Collision::AABB aabb;
  Collision::Capsule capsule;
};

float& RefAxis(vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float RefAxis(const vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

vector3 RefVelocityOf(const Sob& sob, const vector3& p) {
  const matrix3& m = sob.getCoordSys();
  const vector3 r = m.GetRow(0) * p.x + m.GetRow(1) * p.y + m.GetRow(2) * p.z;
  return cross(sob.getAngularVelocity(), r) + sob.getVelocity();
}

vector3 RefPositionOf(const Sob& sob, const vector3& p) {
  const matrix3& m = sob.getCoordSys();
  return sob.getPosition() + m.GetRow(0) * p.x + m.GetRow(1) * p.y + m.GetRow(2) * p.z;
}

ReferenceVolumes ReferenceFor(const Sob& sob) {
  ReferenceVolumes out;
  const SobStatic& s = *sob.getStatic();
  out.sphere.center = RefPositionOf(sob, s.m_bounds.center);
  const matrix3& axes = sob.getCoordSys();
  out.box.center = RefPositionOf(sob, s.m_localBox.center);
  for (int r = 0; r < 3; ++r) out.box.axis[r] = axes.GetRow(r);
  out.box.extents = s.m_localBox.extents;
  out.box.ComputeAABB(out.aabb);

  const vector3& c = s.m_localBox.center;
  const vector3& e = s.m_localBox.extents;
  int i = 0;
  if (e.y > e.x && e.y > e.z) {
    i = 1;
  } else if (e.z > e.x && e.z > e.y) {
    i = 2;
  }
  const int j = (i + 1) % 3;
  const int k = (i + 2) % 3;
  const float m = std::max(RefAxis(e, j), RefAxis(e, k));
  const float h = RefAxis(e, i) - 0.8f * m;
  vector3 p = c;
  vector3 q = c;
  RefAxis(p, i) += h;
  RefAxis(q, i) -= h;
  const float r0 = std::sqrt(RefAxis(e, j) * RefAxis(e, j) + RefAxis(e, k) * RefAxis(e, k) + (0.8f * m) * (0.8f * m));
  const float lookAhead = ITweak::i() ? ITweak::i()->avoidance.capsuleLookAheadTime : 2.0f;
  auto toBody = [&](const vector3& v) {
    const matrix3& a = sob.getCoordSys();
    return vector3(dot(a.GetRow(0), v), dot(a.GetRow(1), v), dot(a.GetRow(2), v));
  };
  const vector3 a = toBody(RefVelocityOf(sob, p)) * lookAhead;
  const vector3 b = toBody(RefVelocityOf(sob, q)) * lookAhead;
  vector3 first;
  vector3 second;
  float r = 0;
  if (a.lengthSquared() + b.lengthSquared() < 2.0f * RefAxis(e, i) * RefAxis(e, i)) {
    first = p + a * 0.5f;
    second = q + b * 0.5f;
    r = r0 + std::max(a.length(), b.length());
  } else {
    first = (p + q) * 0.5f;
    second = ((p + a) + (q + b)) * 0.5f;
    r = r0 + RefAxis(e, i);
  }
  const vector3 worldFirst = RefPositionOf(sob, first);
  const vector3 worldSecond = RefPositionOf(sob, second);
  out.capsule.segment = Collision::Segment(worldFirst, worldSecond - worldFirst);
  out.capsule.radius = 1.5f * r;
  return out;
}

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Float by float the same bits, or both not a number: which of two not-a-numbers an operation
// passes on follows the order of its operands, which the compiler may swap in any form.
template <typename T>
bool SameFloats(const T& a, const T& b) {
  static_assert(sizeof(T) % sizeof(float) == 0);
  float fa[sizeof(T) / sizeof(float)];
  float fb[sizeof(T) / sizeof(float)];
  std::memcpy(fa, &a, sizeof(T));
  std::memcpy(fb, &b, sizeof(T));
  for (std::size_t k = 0; k < sizeof(T) / sizeof(float); ++k) {
    if (std::isnan(fa[k]) && std::isnan(fb[k])) continue;
    if (std::memcmp(&fa[k], &fb[k], sizeof(float)) != 0) return false;
  }
  return true;
}

// The object's volumes, after its update, against the reference, bit for bit; and the one-point
// questions at point.
void ExpectReferenceVolumes(Sob& sob, const vector3& point) {
  sob.changedPosition();
  const ReferenceVolumes want = ReferenceFor(sob);
  EXPECT_TRUE(SameFloats(sob.GetBoundingSphere().center, want.sphere.center));
  EXPECT_TRUE(SameFloats(sob.getWorldOBB().center, want.box.center));
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(SameFloats(sob.getWorldOBB().axis[r], want.box.axis[r]));
  EXPECT_TRUE(SameFloats(sob.getWorldAABB(), want.aabb));
  EXPECT_TRUE(SameFloats(sob.getAvoidanceCapsule().segment, want.capsule.segment));
  EXPECT_TRUE(SameFloats(sob.getAvoidanceCapsule().radius, want.capsule.radius));
  Collision::AABB capsuleBox;
  want.capsule.ComputeAABB(capsuleBox);
  ASSERT_NE(sob.getAvoidanceProxy(), nullptr);
  EXPECT_TRUE(SameFloats(sob.getAvoidanceProxy()->bounds, capsuleBox));
  EXPECT_TRUE(SameFloats(sob.getPositionOfBSPosition(point), RefPositionOf(sob, point)));
  EXPECT_TRUE(SameFloats(sob.getVelocityOfBSPosition(point), RefVelocityOf(sob, point)));
}

// Random places, orientations, motions and boxes (equal extents among them, so the long axis
// falls to the tie rule; slow and fast motions, so the capsule takes both forms; far places, so
// the order of the sums shows): every volume and proxy box is bit for bit the reference's.
TEST_F(SobBoundsTest, VolumesAndCapsuleMatchThePointByPointReference) {
  vr2test::setStaticCreate(SobType::Asteroid, &RockStatic);
  PhysicsEngine::startup();
  {
    Rock rock;
    SobStatic& s = *const_cast<SobStatic*>(rock.Sob::getStatic());
    const Collision::OBB keptBox = s.m_localBox;
    const Collision::Sphere keptBounds = s.m_bounds;
    std::mt19937 random(20261219u);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto anyVector = [&](float size) { return vector3(uniform(-size, size), uniform(-size, size), uniform(-size, size)); };
    const float sizes[] = {0.0f, 1.0f, 30.0f, 400.0f, 20000.0f};
    for (int n = 0; n < 400; ++n) {
      vector3 extents(uniform(1, 80), uniform(1, 80), uniform(1, 80));
      if (n % 5 == 1) extents.y = extents.x;
      if (n % 5 == 2) extents.z = extents.y = extents.x;
      if (n % 5 == 3) extents.z = extents.x;
      s.m_localBox.center = anyVector(n % 2 == 0 ? 0.0f : 20.0f);
      s.m_localBox.extents = extents;
      s.m_bounds.center = anyVector(n % 3 == 0 ? 0.0f : 15.0f);
      quat turn(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
      if (n % 7 == 0) turn = quat::identity;
      matrix3 axes;
      physNormalizeQuat(turn).quatToMatrix3(&axes);
      rock.setTransform(anyVector(sizes[n % 5] * 10.0f), axes);
      rock.setVelocity(anyVector(sizes[(n / 5) % 5]));
      rock.setAngularVelocity(n % 4 == 0 ? vector3::zero : anyVector(uniform(0.0f, 2.0f)));
      SCOPED_TRACE(n);
      ExpectReferenceVolumes(rock, anyVector(50.0f));
    }
    s.m_localBox = keptBox;
    s.m_bounds = keptBounds;
  }
  PhysicsEngine::shutdown();
  vr2test::setStaticCreate(SobType::Asteroid, nullptr);
}

// Places, motions and boxes of both zeros, the largest floats, infinities and not-a-numbers,
// component by component: where the sums overflow or meet a not-a-number, the volumes still
// take the reference's bits (signs of zero, which infinity, not-a-number or not).
TEST_F(SobBoundsTest, VolumesAndCapsuleKeepTheReferenceBitsForAwkwardValues) {
  vr2test::setStaticCreate(SobType::Asteroid, &RockStatic);
  PhysicsEngine::startup();
  {
    Rock rock;
    SobStatic& s = *const_cast<SobStatic*>(rock.Sob::getStatic());
    const Collision::OBB keptBox = s.m_localBox;
    const Collision::Sphere keptBounds = s.m_bounds;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const float values[] = {0.0f, -0.0f, 1.0f, -3.5f, big, -big, inf, -inf, nan, 1e-40f};
    constexpr int kValues = sizeof(values) / sizeof(values[0]);
    auto pick = [&](int n, int salt) {
      return vector3(values[(n + salt) % kValues], values[(n / 3 + 2 * salt) % kValues], values[(n / 7 + 5 * salt) % kValues]);
    };
    for (int n = 0; n < 300; ++n) {
      s.m_localBox.center = n % 4 == 0 ? pick(n, 1) : vector3(1, -2, 3);
      s.m_localBox.extents = n % 3 == 0 ? pick(n, 2) : vector3(10, n % 2 == 0 ? 10.0f : 30.0f, 40);
      s.m_bounds.center = n % 5 == 0 ? pick(n, 3) : vector3();
      matrix3 axes;
      if (n % 6 == 0) {
        for (int k = 0; k < 9; ++k) axes.m[k] = values[(n + 3 * k) % kValues];
      } else {
        physNormalizeQuat(quat(0.3f, -0.5f, 0.1f, 0.8f)).quatToMatrix3(&axes);
      }
      rock.setTransform(pick(n, 4), axes);
      rock.setVelocity(pick(n, 5));
      rock.setAngularVelocity(n % 2 == 0 ? pick(n, 6) : vector3::zero);
      SCOPED_TRACE(n);
      ExpectReferenceVolumes(rock, pick(n, 7));
    }
    s.m_localBox = keptBox;
    s.m_bounds = keptBounds;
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
