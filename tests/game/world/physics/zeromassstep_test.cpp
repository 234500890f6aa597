// A zero-mass body's step against the step as it was: the new state written over the previous
// record, then the roles of the two records exchanged.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/physics/zeromassbody.h"
#include "support/lcg_random.h"

namespace {

// The records as they were: the roles were pointers into the two records, which stayed put.
struct SwappingShot {
  ZeroMassState records[2];
  ZeroMassState* current = &records[1];
  ZeroMassState* previous = &records[0];

  bool currentIsZero() const { return current == &records[0]; }
  void step(float dt) {
    const ZeroMassState& cur = *current;
    ZeroMassState& nxt = *previous;
    nxt.velocity = cur.velocity;
    nxt.position = cur.position + nxt.velocity * dt;
    nxt.angularVelocity = cur.angularVelocity;
    const quat b = physQuatTimesVector(cur.orientation, nxt.angularVelocity);
    const quat& q = cur.orientation;
    nxt.orientation = physNormalizeQuat({q.w + (b.w * 0.5f) * dt, q.x + (b.x * 0.5f) * dt, q.y + (b.y * 0.5f) * dt,
                                         q.z + (b.z * 0.5f) * dt});
    std::swap(current, previous);
  }
};

bool SameShotBits(const ZeroMassState& a, const ZeroMassState& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// Values with the awkward ones among them: zeros of both signs, huge, tiny and not numbers.
float ShotFloat(vr2test::Lcg64Random& random) {
  switch (random.below(8)) {
    case 0: return 0.0f;
    case 1: return -0.0f;
    case 2: return std::numeric_limits<float>::quiet_NaN();
    case 3: return random.uniform(-1e30f, 1e30f);
    case 4: return random.uniform(-1e-30f, 1e-30f);
    default: return random.uniform(-100.0f, 100.0f);
  }
}
vector3 ShotVector(vr2test::Lcg64Random& random) { return {ShotFloat(random), ShotFloat(random), ShotFloat(random)}; }

// Steps of random lengths among every setter and reserved vectors that are not zero (as a load
// of an image holding them leaves): both records and the roles stay the old step's, bit for bit.
TEST(ZeroMassStepTest, MatchesTheStepThatWroteThePreviousRecordAndSwapped) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    vr2test::Lcg64Random random(seed * 0x9E3779B97F4A7C15ull);
    SwappingShot old;
    std::unique_ptr<ZeroMassBody> shot(new ZeroMassBody(false));
    ASSERT_TRUE(SameShotBits(shot->getCurrentState(), *old.current) && SameShotBits(shot->getPreviousState(), *old.previous));
    const int ops = 1 + static_cast<int>(random.below(seed % 5 == 0 ? 6 : 300));
    for (int op = 0; op < ops; ++op) {
      const uint32_t kind = random.below(10);
      switch (kind) {
        case 0: {
          const vector3 p = ShotVector(random);
          shot->setPosition(p);
          old.records[0].position = old.records[1].position = p;
          break;
        }
        case 1: {
          const vector3 v = ShotVector(random);
          shot->setVelocity(v);
          old.records[0].velocity = old.records[1].velocity = v;
          break;
        }
        case 2: {
          const vector3 w = random.chance(30) ? vector3::zero : ShotVector(random) * 0.01f;
          shot->setAngularVelocity(w);
          old.records[0].angularVelocity = old.records[1].angularVelocity = w;
          break;
        }
        case 3: {
          const quat q(ShotFloat(random), ShotFloat(random), ShotFloat(random), ShotFloat(random));
          shot->setOrientation(q);
          old.records[0].orientation = old.records[1].orientation = q;
          break;
        }
        case 4: {  // reserved vectors of either record, each apart
          const bool current = random.chance(50);
          ZeroMassState& record = const_cast<ZeroMassState&>(current ? shot->getCurrentState() : shot->getPreviousState());
          ZeroMassState& oldRecord = current ? *old.current : *old.previous;
          record.reserved0 = oldRecord.reserved0 = ShotVector(random);
          record.reserved1 = oldRecord.reserved1 = ShotVector(random);
          break;
        }
        default: {
          const float dt = random.chance(10) ? 0.0f : random.uniform(0.001f, 0.5f);
          shot->simulateTimeStep(dt);
          old.step(dt);
          break;
        }
      }
      ASSERT_TRUE(SameShotBits(shot->getCurrentState(), *old.current)) << "seed " << seed << " op " << op << " kind " << kind;
      ASSERT_TRUE(SameShotBits(shot->getPreviousState(), *old.previous))
          << "seed " << seed << " op " << op << " kind " << kind;
      ASSERT_EQ(shot->currentIsZero(), old.currentIsZero()) << "seed " << seed << " op " << op;
    }
  }
  PhysicsEngine::shutdown();
}

}  // namespace
