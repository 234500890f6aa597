// The count of watched bodies' position changes: a cache of positions is current exactly while
// it stays the same, so every way a watched body's current position changes, or the body goes,
// must advance it, and nothing else need.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"

namespace {

class WatchedChangesTest : public ::testing::Test {
 protected:
  void TearDown() override { PhysicsEngine::shutdown(); }
};

TEST_F(WatchedChangesTest, EveryChangeOfAWatchedPositionCountsAndNothingElse) {
  const struct {
    const char* name;
    std::function<void(std::unique_ptr<RigidBody>&)> change;
    bool moves;
  } kCases[] = {
      {"setPosition", [](auto& b) { b->setPosition({1.0f, 2.0f, 3.0f}); }, true},
      {"setPosition to the same place", [](auto& b) { b->setPosition(b->getCurrentState().position); }, true},
      {"a step while moving", [](auto& b) { b->simulateTimeStep(0.1f); }, true},
      {"a step at rest", [](auto& b) {
         b->setVelocity(vector3::zero);
         b->simulateTimeStep(0.1f);
       }, true},
      {"swapBodyStates", [](auto& b) { b->swapBodyStates(); }, true},
      {"destruction", [](auto& b) { b.reset(); }, true},
      {"setVelocity", [](auto& b) { b->setVelocity({0.0f, 0.0f, 9.0f}); }, false},
      {"setOrientation", [](auto& b) { b->setOrientation(quat(0.0f, 1.0f, 0.0f, 0.0f)); }, false},
      {"copyBodyStates", [](auto& b) { b->copyBodyStates(); }, false},
      {"addForce", [](auto& b) { b->addForce({1.0f, 0.0f, 0.0f}); }, false},
  };
  for (const auto& c : kCases) {
    for (bool watched : {false, true}) {
      auto body = std::make_unique<RigidBody>("body", true);
      body->setVelocity({5.0f, 0.0f, 0.0f});
      if (watched) body->watchPosition();
      const uint64_t before = RigidBody::watchedChanges();
      c.change(body);
      EXPECT_EQ(RigidBody::watchedChanges() != before, watched && c.moves) << c.name << (watched ? " watched" : "");
    }
  }
}

}  // namespace
