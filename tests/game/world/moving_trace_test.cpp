// Trace fixture "moving": a spinning carrier with two objects latching to it, a spinning
// free body and zero-mass shots, for 200 steps.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/world/physics/physicsengine.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/sobwithmesh.h"
#include "moving_world.h"
#include "support/dettrace.h"

namespace {

// A fixed linear congruential stream standing in for the game's stream 7.
class Lcg : public SobRigidBody::SpinStream {
 public:
  uint32_t hashRandom() override { return m_state = m_state * 1664525u + 1013904223u; }

 private:
  uint32_t m_state = 12345u;
};

class MovingTrace : public vr2test::MovingWorld {
 protected:
  void SetUp() override {
    MovingWorld::SetUp();
    SobRigidBody::setSpinStream(&stream);
  }

  Lcg stream;
};

TEST_F(MovingTrace, SpinningLatchedAndZeroMassObjects) {
  SobWithMesh carrier(SobType::Ship, "Carrier", nullptr);
  SobWithMesh spinner(SobType::Ship, "Spinner", nullptr);
  SobWithMesh docker(SobType::Ship, "Docker", nullptr);
  SobWithMesh clamp(SobType::Ship, "Clamp", nullptr);
  carrier.setPosition(vector3(10.0f, -4.0f, 250.0f));
  carrier.setVelocity(vector3(3.0f, 0.5f, -1.25f));
  carrier.setRandomAngularVelocity(0.3f);
  spinner.setRandomAngularVelocity(1.7f);
  spinner.setVelocity(vector3(-2.0f, 1.0f, 0.0f));
  docker.setPosition(vector3(-40.0f, 12.0f, 200.0f));
  docker.setRandomAngularVelocity(0.9f);
  std::vector<std::unique_ptr<SobZeroMassBody>> shots;
  for (int k = 0; k < 4; ++k) {
    shots.push_back(std::make_unique<SobZeroMassBody>(SobType::WeaponFire, "Shot"));
    shots.back()->setPosition(vector3(static_cast<float>(k), 0.0f, 0.0f));
    shots.back()->setVelocity(vector3(0.0f, 7.5f * static_cast<float>(k), 100.0f));
    shots.back()->setAngularVelocity(vector3(0.1f * static_cast<float>(k), 0.0f, 0.0f));
  }
  matrix3 turned;
  turned.MakeRotateXYZ(0.2f, 0.4f, -0.3f);
  vr2test::DetTrace trace("moving");
  for (uint32_t step = 0; step < 200; ++step) {
    ++frame();
    if (step == 20) carrier.getLatchManager()->latchObject(&docker, vector3(0.0f, 15.0f, -30.0f), turned, false);
    if (step == 40) carrier.getLatchManager()->latchObject(&clamp, vector3(5.0f, -5.0f, 0.0f), matrix3::ident, true);
    if (step == 150) carrier.getLatchManager()->unLatchObject(&docker);
    PhysicsEngine::i().solve(0.1f);
    trace.Step(step);
    for (SobWithMesh* sob : {&carrier, &spinner, &docker, &clamp}) {
      sob->update(0.1f);
      trace.Add(sob->getPosition());
      trace.Add(sob->getCoordSysQuat());
    }
    for (auto& shot : shots) {
      shot->update(0.1f);
      trace.Add(shot->getPosition());
      trace.Add(shot->getCoordSysQuat());
    }
  }
  EXPECT_FALSE(docker.isLatched());
  EXPECT_TRUE(clamp.isLatched());
  EXPECT_TRUE(carrier.getLatchManager()->hasObjectFinishedInterpolation(clamp.getSobID()));
}

}  // namespace
