/*
 * Checks objects that have a body in the simulation: their cached orientation, latching to a
 * carrier, fading by distance, death, and what they answer once the body is gone. The tests
 * advance the world by hand. PhysicsEngine::solve moves the bodies, an object's update then reacts
 * to the move, and ++frame() lets a cached orientation be converted anew. The fixture swaps the
 * zombie list and the ship-removed hook for counters, so deaths can be observed without a full
 * world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/itweak.h"
#include "game/world/upcalls.h"
#include "tests/game/world/moving_world.h"
#include "support/report_capture.h"
#include "tests/support/lcg_random.h"

namespace {

int s_zombies = 0;
int s_removedEvents = 0;

// The name is compared in capitals because ship names are upper-cased before they reach a creator,
// so Ship("Slow") gets the die time of 2 seconds and every other name gets 0. The two render
// limits are the ones the fade test is worked out from.
SobStatic* MeshStatic(const std::string& name, SobStatic* reuse) {
  auto* s = reuse ? static_cast<SobWithMeshStatic*>(reuse) : new SobWithMeshStatic(name, SobType::Ship);
  s->m_meshRenderLimit = 1000.0f;
  s->m_dotRenderLimit = 5000.0f;
  s->m_sobDieTime = name == "SLOW" ? 2.0f : 0.0f;
  return s;
}

// A stream of fixed numbers that counts its draws.
class FakeStream : public SobRigidBody::SpinStream {
 public:
  // Each draw is a multiple of a quarter of the 32-bit range, giving the fractions 0.25, 0.5,
  // 0.75, 0.5 and then the same again. The largest, three quarters, still fits in 32 bits.
  uint32_t hashRandom() override {
    static const uint32_t kQuarters[4] = {1, 2, 3, 2};
    return 0x40000000u * kQuarters[draws++ % 4];
  }
  int draws = 0;
};

class Ship : public SobWithMesh {
 public:
  // Without an owner, death publishes no removed event.
  explicit Ship(const char* name = "Ship", Player* owner = nullptr) : SobWithMesh(SobType::Ship, name, owner) {}
  using Sob::SetFlag;
};

// Counts position changes and passes them on to the base. Setters may be counted as well as steps,
// so a test zeroes moves once its objects are set up.
class Shot : public SobZeroMassBody {
 public:
  Shot() : SobZeroMassBody(SobType::WeaponFire, "Shot") {}
  void changedPosition() override {
    ++moves;
    SobZeroMassBody::changedPosition();
  }
  int moves = 0;
};

class MovingObjects : public vr2test::MovingWorld {
 protected:
  void SetUp() override {
    // The creator is chosen before the base SetUp runs; the counters and hooks come after it, so
    // they are laid over whatever the base installed.
    create = &MeshStatic;
    MovingWorld::SetUp();
    s_zombies = s_removedEvents = 0;
    Sob::setZombieListForTests([](Sob*) { ++s_zombies; });
    WorldUpCalls calls = worldUpCalls();
    calls.shipRemoved = [](SobWithMesh*, Player*, unsigned, Sob::ReasonDied) { ++s_removedEvents; };
    setWorldUpCalls(calls);
  }
  // Takes back this fixture's own hooks before the base is torn down.
  void TearDown() override {
    Sob::setZombieListForTests(nullptr);
    setWorldUpCalls({});
    MovingWorld::TearDown();
  }
};

TEST_F(MovingObjects, TheOrientationConvertsOncePerFrame) {
  Ship ship;
  // A copy, because getCoordSys answers with a reference and the cached matrix behind it is about
  // to change.
  const matrix3 first = ship.getCoordSys();
  // Behind the object's back: the cached matrix of this frame stays.
  ship.getRigidBody()->setOrientation(quat(1.0f, vector3(0, 0, 1)));
  EXPECT_EQ(ship.getCoordSys(), first);
  ++frame();
  EXPECT_NE(ship.getCoordSys(), first);
  // A setter in the frame is seen by the next call.
  ship.setCoordSys(matrix3::ident);
  EXPECT_EQ(ship.getCoordSys(), matrix3::ident);
}

// Without a frame counter every answer is the matrix a fresh conversion of the present
// quaternion gives, bit for bit, however the quaternion changed: through the object, behind
// its back, by a step or a change of the records' roles, or only in the sign of a zero or to
// a NaN; and once the body is gone.
TEST_F(MovingObjects, WithoutAFrameCounterTheOrientationFollowsTheQuaternionsBits) {
  SobRigidBody::setFrameSourceForTests(nullptr);
  Ship ship;
  // Taken once and used by the changes below. It is valid only until the last of them takes the
  // ship out of the simulation, so that entry has to stay last.
  RigidBody& body = *ship.getRigidBody();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes run in order on one ship, each starting from the state the one before left. The
  // second role swap undoes the first, and the angular velocity set for the spinning step is still
  // there for the later one.
  const Change changes[] = {
      {"unchanged", [] {}},
      {"through the object", [&] { ship.setCoordSys(quat(0.5f, vector3(0, 1, 0))); }},
      {"behind its back", [&] { body.setOrientation(quat(1.0f, vector3(0, 0, 1))); }},
      {"the same again", [&] { body.setOrientation(quat(1.0f, vector3(0, 0, 1))); }},
      {"a spinning step",
       [&] {
         body.setAngularVelocity(vector3(0.3f, -0.2f, 0.1f));
         PhysicsEngine::i().solve(0.1f);
       }},
      {"the roles swapped", [&] { body.swapBodyStates(); }},
      {"swapped back", [&] { body.swapBodyStates(); }},
      {"the current state copied over the previous", [&] { body.copyBodyStates(); }},
      {"another step", [&] { PhysicsEngine::i().solve(0.1f); }},
      {"only the position", [&] { body.setPosition(vector3(1.0f, 2.0f, 3.0f)); }},
      {"a zero", [&] { body.setOrientation(quat{0.0f, 0.0f, 0.0f, 1.0f}); }},
      {"a negative zero", [&] { body.setOrientation(quat{-0.0f, 0.0f, -0.0f, 1.0f}); }},
      {"the zero back", [&] { body.setOrientation(quat{0.0f, 0.0f, 0.0f, 1.0f}); }},
      {"a NaN", [&] { body.setOrientation(quat{nan, 0.0f, 0.0f, 1.0f}); }},
      {"the NaN again", [&] { body.setOrientation(quat{nan, 0.0f, 0.0f, 1.0f}); }},
      {"out of the simulation", [&] { ship.RemoveFromSimulation(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    // Asked twice because the second answer may come from what the first one stored, and it must
    // have the same bits.
    for (int ask = 0; ask < 2; ++ask) {
      matrix3 fresh;
      ship.getCoordSysQuat().quatToMatrix3(&fresh);
      const matrix3& answer = ship.getCoordSys();
      // Bytes are compared, not values: 0 and -0 are equal as floats, and a NaN is not equal even
      // to itself, so == would miss the first difference and reject the second match.
      EXPECT_EQ(std::memcmp(&answer, &fresh, sizeof(matrix3)), 0);
      const vector3 up = ship.getUp(), freshUp = fresh.GetRow(1);
      EXPECT_EQ(std::memcmp(&up, &freshUp, sizeof(vector3)), 0);
    }
  }
}

TEST_F(MovingObjects, ALatchToADestroyedTargetEndsOnlyWhileTheBodyIsOff) {
  // Held by pointer so that the carrier can be destroyed halfway through while the two latched
  // ships live on.
  auto carrier = std::make_unique<Ship>();
  Ship latched, simulating;
  latched.setLatched(carrier->getSobID());
  simulating.setLatched(carrier->getSobID());
  simulating.getRigidBody()->m_simulationEnabled = true;
  EXPECT_TRUE(latched.isMoving());
  carrier.reset();
  latched.update(0.1f);
  simulating.update(0.1f);
  // With its body off, the object finds on update that the target's id no longer leads anywhere,
  // ends the latch and switches its body back on. The ship whose body was already on keeps the
  // latch, though its target is just as gone.
  EXPECT_FALSE(latched.isLatched());
  EXPECT_TRUE(latched.getRigidBody()->m_simulationEnabled);
  EXPECT_TRUE(simulating.isLatched());
}

TEST_F(MovingObjects, ARandomSpinAlwaysDrawsFourNumbers) {
  FakeStream stream;
  SobRigidBody::setSpinStreamForTests(&stream);
  Ship ship;
  ship.setRandomAngularVelocity(0.0f);
  // Even a speed of zero uses up four draws, so the numbers that later users of the stream get do
  // not depend on the speed asked for.
  EXPECT_EQ(stream.draws, 4);
  EXPECT_EQ(ship.getAngularVelocity(), vector3::zero);
  ship.setRandomAngularVelocity(2.0f);
  EXPECT_EQ(stream.draws, 8);
  // Draws 0.25, 0.5, 0.75 give the direction (-0.5, 0, 0.5) normalised; 0.5 half the speed.
  const vector3 w = ship.getAngularVelocity();
  // A draw f becomes 2f - 1, so 0.25 gives -0.5 and 0.75 gives 0.5. The vector has length 0.7071,
  // and -0.5 / 0.7071 = -0.7071. The speed is 0.5 * 2 = 1, which leaves the unit vector as it is.
  EXPECT_NEAR(w.x, -0.70710677f, 1e-6f);
  EXPECT_EQ(w.y, 0.0f);
  EXPECT_NEAR(w.z, 0.70710677f, 1e-6f);
}

TEST_F(MovingObjects, AShotAtRestMovesNothing) {
  Shot resting, flying;
  flying.setVelocity(vector3(0, 0, 100));
  // Cleared after setVelocity, so only the three steps are counted.
  resting.moves = flying.moves = 0;
  for (int step = 0; step < 3; ++step) {
    PhysicsEngine::i().solve(0.1f);
    resting.update(0.1f);
    flying.update(0.1f);
  }
  EXPECT_EQ(resting.moves, 0);
  EXPECT_EQ(flying.moves, 3);
  flying.setPosition(vector3(1, 2, 3));
  // Placing an object also moves its old position, so the jump is not seen as travel during the
  // step.
  EXPECT_EQ(flying.getOldPosition(), vector3(1, 2, 3));
}

TEST_F(MovingObjects, LatchingInterpolatesOverTheTuningTime) {
  Ship carrier, docking, instant;
  carrier.setPosition(vector3(100, 0, 0));
  docking.setPosition(vector3(0, 0, 0));
  LatchManager& latches = *carrier.getLatchManager();
  latches.latchObject(&docking, vector3(0, 10, 0), matrix3::ident, false);
  latches.latchObject(&instant, vector3(0, 0, 20), matrix3::ident, true);
  // The start is kept relative to the carrier: 0 - 100 = -100 along x.
  EXPECT_EQ(latches.getRecords()[0]->startPosition, vector3(-100, 0, 0));
  latches.update(0.1f);
  // The instant latch is at its place after one update.
  EXPECT_EQ(instant.getPosition(), vector3(100, 0, 20));
  // Eight more updates make nine in all, one short of the ten that docking needs.
  for (int step = 1; step < 9; ++step) latches.update(0.1f);
  EXPECT_FALSE(latches.hasObjectFinishedInterpolation(docking.getSobID()));
  latches.update(0.1f);
  EXPECT_EQ(latches.getRecords()[0]->progress, 1.0f);
  EXPECT_TRUE(latches.hasObjectFinishedInterpolation(docking.getSobID()));
  EXPECT_EQ(docking.getPosition(), vector3(100, 10, 0));
  // The latch counts as finished slightly before 1: 0.99 is enough and 0.98 is not.
  latches.getRecords()[0]->progress = 0.99f;
  EXPECT_TRUE(latches.hasObjectFinishedInterpolation(docking.getSobID()));
  latches.getRecords()[0]->progress = 0.98f;
  EXPECT_FALSE(latches.hasObjectFinishedInterpolation(docking.getSobID()));

  latches.unLatchObject(&docking);
  EXPECT_FALSE(docking.isLatched());
  // The record that remains is the instant ship's.
  EXPECT_EQ(latches.getRecords().size(), 1u);

  Ship zombie;
  zombie.SetFlag(Sob::FlagZombie, true);
  Ship late;
  late.setPosition(vector3(500, 0, 0));
  zombie.getLatchManager()->latchObject(&late, vector3(1, 2, 3), matrix3::ident, false);
  // On a zombie carrier the start is the latch offset itself, not the ship's own place 500 away,
  // so there is no distance left to interpolate.
  EXPECT_EQ(zombie.getLatchManager()->getRecords()[0]->startPosition, vector3(1, 2, 3));
}

// The carrier's step moves what it holds, however objects latch, leave and are destroyed
// between steps: the records' progress is checked after each step against a model of the
// manager's update made on every step.
TEST_F(MovingObjects, TheCarriersStepMovesWhatItHoldsWhateverLatchesAndLeavesBetweenSteps) {
  // Read from the same tuning value as the manager uses, so the model stays right if the tuning
  // changes.
  const float step = ITweak::i()->docking.latchStep;
  for (uint32_t seed : {1u, 7u, 12345u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    vr2test::LcgRandom random(seed);
    // Declared before the objects and therefore destroyed after them.
    Ship carrier;
    carrier.setPosition(vector3(100, 0, 0));
    std::vector<std::unique_ptr<Ship>> objects;
    for (int i = 0; i < 5; ++i) objects.push_back(std::make_unique<Ship>());
    // One entry per record the manager should hold. An entry with live false stands for an object
    // already destroyed, whose record stays until the carrier's next step.
    struct Expected {
      uint32_t id;
      float progress;
      bool live;
    };
    std::vector<Expected> model;  // the records in the manager's order
    // Looks up by id, not by address: a new ship may be given the memory of a destroyed one, but
    // it must not pass for the one that was latched.
    auto held = [&](const Ship* object) {
      for (const Expected& e : model)
        if (e.id == object->getSobID().getID()) return true;
      return false;
    };
    for (int op = 0; op < 300; ++op) {
      const int i = random.Below(static_cast<int>(objects.size()));
      Ship* object = objects[i].get();
      switch (random.Below(4)) {
        case 0:
          // An empty slot or an object already held uses up the operation without effect, so the
          // model never has two live entries for one object.
          if (object == nullptr || held(object)) break;
          {
            const bool instant = random.Below(2) == 0;
            carrier.getLatchManager()->latchObject(object, vector3(0, 10, 0), matrix3::ident, instant);
            // An instant latch starts at full progress, any other at 0.
            model.push_back({object->getSobID().getID(), instant ? 1.0f : 0.0f, true});
          }
          break;
        case 1:
          if (object == nullptr || !held(object)) break;
          carrier.getLatchManager()->unLatchObject(object);
          // Erasing keeps the order of the remaining entries, which matters because records and
          // model are compared index by index.
          std::erase_if(model, [object](const Expected& e) { return e.id == object->getSobID().getID(); });
          break;
        case 2:
          // Destroyed while held: its record goes at the next step. A new object takes its place.
          if (object == nullptr) break;
          // Marked before the slot is refilled, since the assignment below destroys the object and
          // its id could no longer be asked for.
          for (Expected& e : model)
            if (e.id == object->getSobID().getID()) e.live = false;
          objects[i] = random.Below(2) == 0 ? std::make_unique<Ship>() : nullptr;
          break;
        default:
          carrier.update(0.1f);
          // Entries of destroyed objects go first, then the rest advance by one step, stopping at
          // 1. The model repeats the float addition step by step instead of multiplying, so
          // progress can be compared exactly.
          std::erase_if(model, [](const Expected& e) { return !e.live; });
          for (Expected& e : model) e.progress = std::min(e.progress + step, 1.0f);
          const auto& records = carrier.getLatchManager()->getRecords();
          // An ASSERT, because the loop below indexes the model with the records' count.
          ASSERT_EQ(records.size(), model.size()) << "op " << op;
          for (std::size_t r = 0; r < records.size(); ++r) {
            EXPECT_EQ(records[r]->id.getID(), model[r].id) << "op " << op << ", record " << r;
            EXPECT_EQ(records[r]->progress, model[r].progress) << "op " << op << ", record " << r;
          }
      }
    }
  }
}

TEST_F(MovingObjects, TheMeshFadesOutBeforeItsLimit) {
  Ship ship;
  // With the mesh limit at 1000, alpha is 1 at 800 and (1000 - 900) / 200 = 0.5 at 900. Beyond
  // 1000 a dot is drawn, and beyond 5000 nothing. An expected alpha of -1 is the value passed in,
  // left untouched when no mesh is drawn. In the last row a radius of 0 takes the distance limits
  // away: the mesh is drawn in full even at 9000.
  struct Case {
    float distance;
    float radius;
    SobWithMesh::MeshView view;
    float alpha;
  } cases[] = {{800.0f, 10.0f, SobWithMesh::DrawMesh, 1.0f}, {900.0f, 10.0f, SobWithMesh::DrawMesh, 0.5f},
               {2000.0f, 10.0f, SobWithMesh::DrawDot, -1.0f},  {9000.0f, 10.0f, SobWithMesh::TooFar, -1.0f},
               {9000.0f, 0.0f, SobWithMesh::DrawMesh, 1.0f}};
  for (const Case& c : cases) {
    ship.setDistanceToCamera(c.distance);
    ship.setSelectionTargetRadius(c.radius);
    float alpha = -1.0f;
    EXPECT_EQ(ship.checkMeshInView(&alpha), c.view) << c.distance;
    EXPECT_NEAR(alpha, c.alpha, 1e-6f) << c.distance;
  }
  ship.setHidden(true);
  // Hiding wins over the last case's setting, which would draw the mesh, and the alpha pointer may
  // be null.
  EXPECT_EQ(ship.checkMeshInView(nullptr), SobWithMesh::DrawNothing);
}

TEST_F(MovingObjects, DeathPublishesOnceAndADieTimeOfZeroLeavesAtOnce) {
  // Its address stands in for a Player and is only handed on; the hook ignores it.
  int owner = 0;
  Ship ship("Ship", reinterpret_cast<Player*>(&owner));
  ship.makeDead(Sob::ByWeapon, 3);
  // Killing a dead ship again must neither publish a second event nor list it as a zombie twice.
  ship.makeDead(Sob::ByWeapon, 3);
  EXPECT_EQ(s_removedEvents, 1);
  EXPECT_EQ(s_zombies, 1);
  Ship slow("Slow");
  slow.makeDead(Sob::Ordinary, 0);
  // The die time of 2 seconds keeps this ship off the zombie list for now, so the count is still
  // the first ship's.
  EXPECT_EQ(s_zombies, 1);
  EXPECT_EQ(s_removedEvents, 1);  // no owner, no event
  // 2 - 1.5 leaves 0.5 seconds, so it lives on; the next 1.0 uses that up and the answer turns
  // false.
  EXPECT_TRUE(slow.updateTimeOfDeath(1.5f));
  EXPECT_FALSE(slow.updateTimeOfDeath(1.0f));
  EXPECT_EQ(slow.getTeamColourHandle(), SobWithMesh::kNoTeamColour);
}

// A zombie has lost its body but is still drawn until the world deletes it: it answers from
// where it left the simulation, at rest.
TEST_F(MovingObjects, AnObjectOutOfTheSimulationAnswersFromWhereItLeft) {
  // A generic lambda, so that the rigid body and the zero-mass body go through exactly the same
  // checks.
  auto expectAnswersFromWhereItLeft = [](auto& object, const char* kind) {
    SCOPED_TRACE(kind);
    object.setPosition(vector3(10.0f, -20.0f, 30.0f));
    object.setCoordSys(quat(0.5f, vector3(0, 1, 0)));
    object.setVelocity(vector3(0, 0, 100));
    object.setAngularVelocity(vector3(0, 1, 0));
    PhysicsEngine::i().solve(0.1f);
    ++frame();
    const vector3 diedAt = object.getPosition();
    const quat diedTurned = object.getCoordSysQuat();
    // At speed 100 a step of 0.1 carries the object about 10 along z. Without that gap the later
    // check that the old position equals the place of death would prove nothing.
    ASSERT_NE(object.getOldPosition(), diedAt);  // it moved in its last step

    object.makeZombie();
    EXPECT_TRUE(object.isZombie());
    EXPECT_EQ(object.getPosition(), diedAt);
    // Old and present state now coincide, so anything that blends between the two draws the object
    // standing still.
    EXPECT_EQ(object.getOldPosition(), diedAt);
    EXPECT_EQ(object.getCoordSysQuat(), diedTurned);
    EXPECT_EQ(object.getOldCoordSysQuat(), diedTurned);
    matrix3 expected;
    diedTurned.quatToMatrix3(&expected);
    // A new frame, so the matrix has to come from the kept orientation and not from one cached
    // before the body went.
    ++frame();
    EXPECT_EQ(object.getCoordSys(), expected);
    for (const vector3* v : {&object.getVelocity(), &object.getOldVelocity(), &object.getAngularVelocity(),
                             &object.getOldAngularVelocity()})
      EXPECT_EQ(*v, vector3::zero);
    EXPECT_FALSE(object.isMoving());
    EXPECT_FALSE(object.isRotating());
    // The velocity of a point off the centre would include the spin, so zero here shows that both
    // motions have ended.
    EXPECT_EQ(object.getVelocityOfBSPosition(vector3(1, 2, 3)), vector3::zero);
  };
  Ship ship;
  expectAnswersFromWhereItLeft(ship, "rigid body");
  EXPECT_EQ(ship.getRigidBody(), nullptr);
  Shot shot;
  expectAnswersFromWhereItLeft(shot, "zero-mass body");
}

TEST_F(MovingObjects, BrakeTimesAboveTheirAccelerationTimesAreTraced) {
  SobWithMeshStatic s("Fast", SobType::Ship);
  // Only these two brake times are raised, and the acceleration times keep their defaults, so both
  // exceed them. The main engine's pair is left alone and must not be reported.
  s.m_thrusterBrakeTime = 2.0f;
  s.m_rotationBrakeTime = 1.5f;
  vr2test::ReportCapture reports;
  s.postStaticLoad();
  EXPECT_TRUE(reports.contains("Error in Ship/Missile:'Fast': The Thruster brake time needs to be smaller"));
  EXPECT_FALSE(reports.contains("The mainEngine brake time"));
  EXPECT_TRUE(reports.contains("Error in Ship/Missile:'Fast': The Rotation brake time needs to be smaller"));
  // A static given no latch placement ends up with the neutral one: no turn and no offset.
  EXPECT_EQ(s.m_latchOrientation, matrix3::ident);
  EXPECT_EQ(s.m_latchPosition, vector3::zero);
}

}  // namespace
