// Trace fixture "moving": a spinning carrier with two objects latching to it, a spinning
// free body and zero-mass shots, for 200 steps; the same run saved and loaded at step 100
// goes on bit for bit.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "moving_save.h"
#include "support/dettrace.h"

namespace {

// A fixed linear congruential stream standing in for the game's stream 7.
class Lcg : public SobRigidBody::SpinStream {
 public:
  uint32_t hashRandom() override { return m_state = m_state * 1664525u + 1013904223u; }

 private:
  uint32_t m_state = 12345u;
};

class MovingTrace : public vr2test::MovingSaveWorld {
 protected:
  void SetUp() override {
    MovingSaveWorld::SetUp();
    SobRigidBody::setSpinStreamForTests(&stream);
  }

  // The ships and shots in creation order, which is the order a load makes them in.
  struct Objects {
    std::vector<SobWithMesh*> ships;  // carrier, spinner, docker, clamp
    std::vector<SobZeroMassBody*> shots;
  };

  // One step of the run; latching and unlatching happen at fixed steps.
  static void Step(const Objects& o, uint32_t step, vr2test::DetTrace& trace) {
    ++frame();
    SobWithMesh& carrier = *o.ships[0];
    if (step == 20) {
      matrix3 turned;
      turned.MakeRotateXYZ(0.2f, 0.4f, -0.3f);
      carrier.getLatchManager()->latchObject(o.ships[2], vector3(0.0f, 15.0f, -30.0f), turned, false);
    }
    if (step == 40) carrier.getLatchManager()->latchObject(o.ships[3], vector3(5.0f, -5.0f, 0.0f), matrix3::ident, true);
    if (step == 150) carrier.getLatchManager()->unLatchObject(o.ships[2]);
    PhysicsEngine::i().solve(0.1f);
    trace.Step(step);
    for (SobWithMesh* sob : o.ships) {
      sob->update(0.1f);
      trace.Add(sob->getPosition());
      trace.Add(sob->getCoordSysQuat());
    }
    for (SobZeroMassBody* shot : o.shots) {
      shot->update(0.1f);
      trace.Add(shot->getPosition());
      trace.Add(shot->getCoordSysQuat());
    }
  }

  Lcg stream;
};

TEST_F(MovingTrace, SpinningLatchedAndZeroMassObjects) {
  vr2test::DetTrace trace("moving", "67b5eedcf33377982ef52b1682affad9");
  std::vector<uint8_t> image;
  uint32_t frameAtSave = 0;
  {
    vr2test::SavedShip carrier("Carrier");
    vr2test::SavedShip spinner("Spinner");
    vr2test::SavedShip docker("Docker");
    vr2test::SavedShip clamp("Clamp");
    carrier.setPosition(vector3(10.0f, -4.0f, 250.0f));
    carrier.setVelocity(vector3(3.0f, 0.5f, -1.25f));
    carrier.setRandomAngularVelocity(0.3f);
    spinner.setRandomAngularVelocity(1.7f);
    spinner.setVelocity(vector3(-2.0f, 1.0f, 0.0f));
    docker.setPosition(vector3(-40.0f, 12.0f, 200.0f));
    docker.setRandomAngularVelocity(0.9f);
    std::vector<std::unique_ptr<vr2test::SavedShot>> shots;
    for (int k = 0; k < 4; ++k) {
      shots.push_back(std::make_unique<vr2test::SavedShot>());
      shots.back()->setPosition(vector3(static_cast<float>(k), 0.0f, 0.0f));
      shots.back()->setVelocity(vector3(0.0f, 7.5f * static_cast<float>(k), 100.0f));
      shots.back()->setAngularVelocity(vector3(0.1f * static_cast<float>(k), 0.0f, 0.0f));
    }
    Objects o{{&carrier, &spinner, &docker, &clamp}, {}};
    for (auto& shot : shots) o.shots.push_back(shot.get());
    for (uint32_t step = 0; step < 200; ++step) {
      if (step == 100) {
        image = Save(ST_Normal, SSWM_Binary);
        frameAtSave = frame();
      }
      Step(o, step, trace);
    }
    EXPECT_FALSE(docker.isLatched());
    EXPECT_TRUE(clamp.isLatched());
    EXPECT_TRUE(carrier.getLatchManager()->hasObjectFinishedInterpolation(clamp.getSobID()));
  }

  // Load the image into a fresh game and run the second half again.
  NewGame();
  SaveGameData data(image, SSWM_Binary, "moving.sav");
  ASSERT_TRUE(Load(data)) << data.failure();
  ASSERT_EQ(vr2test::restored().size(), 8u);
  Objects o;
  for (auto& sob : vr2test::restored()) {
    if (SobWithMesh* ship = sob->getSobMeshPtr()) o.ships.push_back(ship);
    else o.shots.push_back(static_cast<SobZeroMassBody*>(sob.get()));
  }
  frame() = frameAtSave;
  vr2test::DetTrace resumed("moving_resumed");
  for (uint32_t step = 100; step < 200; ++step) Step(o, step, resumed);
  const std::string all = trace.text();
  const std::string tail = resumed.text();
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

}  // namespace
