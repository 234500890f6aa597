/*
 * Puts a DynamicPoint through its kinds (a fixed vector, an object, a meeting of two objects, a
 * squadron) and checks the position, matrix and velocity it answers. The fixture starts the
 * physics engine and installs world upcalls that read a FakeSquadron through a cast Squadron
 * pointer. A point keeps its answer for the current frame count, so the tests move objects,
 * advance the count and ask again. The later tests save and load points, compare the calls that
 * answer now with a copy kept alongside, and compare assignment with copy construction over pairs
 * of kinds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/dynamicpoint.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/upcalls.h"
#include "tests/support/lcg_random.h"
#include "universe_test.h"

namespace {

using vr2test::WorldSob;

// What the tests' squadrons answer.
struct FakeSquadron {
  // Written through the setSquadronID hook, which is why that hook casts away const.
  uint32_t id = 0;
  // May be null: the squadron in the assignment test has no lead ship.
  Sob* lead = nullptr;
  vector3 position;
  vector3 destination;
};

// The pointers are not real Squadron objects. They work because the hooks cast them back before
// reading; code that read a Squadron member directly would get FakeSquadron's bytes instead.
const FakeSquadron* Fake(const Squadron* s) { return reinterpret_cast<const FakeSquadron*>(s); }
Squadron* AsSquadron(FakeSquadron* s) { return reinterpret_cast<Squadron*>(s); }

// A rigid body that can be built on the stack. Points need one to turn body-space offsets and to
// work out the velocity at an offset; the ships made by Awake stand for objects without one.
class Body : public SobRigidBody {
 public:
  Body() : SobRigidBody(SobType::Ship, "TestSob") {}
};

class DynamicPointTest : public vr2test::UniverseGame {
 protected:
  // Each round reads the installed table, changes some hooks and sets the whole table back,
  // because setWorldUpCalls takes a full table and hooks left out of it would be lost.
  void SetUp() override {
    UniverseGame::SetUp();
    PhysicsEngine::startup();
    Selection::installSaveHooks();
    WorldUpCalls commands = worldUpCalls();
    commands.setSquadronID = [](Squadron* s, uint32_t id) { const_cast<FakeSquadron*>(Fake(s))->id = id; };
    setWorldUpCalls(commands);
    // Read again after the first set, so this copy already holds setSquadronID and the second set
    // keeps it.
    WorldUpCalls hooks = worldUpCalls();
    hooks.squadronId = [](const Squadron* s) { return Fake(s)->id; };
    hooks.squadronLeadShip = [](const Squadron* s) { return Fake(s)->lead; };
    hooks.squadronPosition = [](const Squadron* s) { return Fake(s)->position; };
    hooks.squadronDestination = [](const Squadron* s) { return Fake(s)->destination; };
    setWorldUpCalls(hooks);
  }
  // The hooks go first, so nothing in the rest of the teardown reaches a squadron through them.
  // The physics engine, started after the base set-up, is shut down after the base teardown.
  void TearDown() override {
    setWorldUpCalls({});
    AppSystemUninstallAll();
    UniverseGame::TearDown();
    PhysicsEngine::shutdown();
  }
  // Advances the count that dates a point's answers without simulating, so objects stay exactly
  // where the test put them.
  static void NextStep() { universe->incrementFrameCount(); }
};

TEST_F(DynamicPointTest, APointAnswersOncePerStepAndKeepsTheLastPlaceOfADeadObject) {
  WorldSob* ship = Awake(SobType::Ship, vector3(1, 2, 3));
  // This velocity must not show up later: the ship has no rigid body, so the point goes on
  // answering its own velocity, which was never set and is zero.
  ship->setVelocity(vector3(0, 0, 4));
  DynamicPoint point;
  point.setOrientation(matrix3().MakeRotateY(0.5f));
  point.UseSpaceObject(ship);
  EXPECT_EQ(point.getPosition(), vector3(1, 2, 3));
  ship->setPosition(vector3(9, 9, 9));
  EXPECT_EQ(point.getPosition(), vector3(1, 2, 3)) << "one answer per step";
  // A copy computes again; the original keeps this step's answer.
  const DynamicPoint copy = point;
  EXPECT_EQ(copy.getPosition(), vector3(9, 9, 9));
  point.UseVector(vector3(5, 5, 5));
  EXPECT_EQ(point.getPosition(), vector3(5, 5, 5)) << "a Use computes at once";
  point.UseSpaceObject(ship);
  NextStep();
  EXPECT_EQ(point.getPosition(), vector3(9, 9, 9));
  // Without a rigid body the offset is in world axes and the velocity stays as it was.
  point.setOffset(vector3(0, 1, 0), true);
  EXPECT_EQ(point.getPosition(), vector3(9, 10, 9));
  EXPECT_EQ(point.getVelocity(), vector3::zero);
  EXPECT_EQ(point.getMatrix(), matrix3().MakeRotateY(0.5f));
  // After the kill and two simulate calls the handle finds no object, so the position and matrix
  // checked below can come only from what the point kept.
  ship->kill();
  universe->simulate();
  universe->simulate();
  NextStep();
  EXPECT_EQ(point.getSobID().getSobPtr(), nullptr);
  EXPECT_EQ(point.getPosition(), vector3(9, 10, 9));
  EXPECT_EQ(point.getMatrix(), matrix3().MakeRotateY(0.5f));
}

TEST_F(DynamicPointTest, ABodySpaceOffsetTurnsAndMovesWithTheBody) {
  Body body;
  matrix3 turned;
  turned.MakeRotateY(1.0f);
  body.setTransform(vector3(10, 0, 0), turned);
  body.setVelocity(vector3(1, 0, 0));
  // The spin gives a place 5 units from the y axis an extra speed of 0.5 * 5 = 2.5, so a point
  // that answered just the body's linear velocity would fail the velocity check.
  body.setAngularVelocity(vector3(0, 0.5f, 0));
  DynamicPoint point;
  matrix3 relative;
  relative.MakeRotateX(0.25f);
  point.setOrientation(relative);
  point.setOffset(vector3(0, 0, 5), true);
  point.UseSpaceObject(&body);
  EXPECT_EQ(point.getPosition(), body.getPositionOfBSPosition(vector3(0, 0, 5)));
  // The order of the product matters: the body turns about y and the relative orientation about x,
  // and these two turns do not commute.
  EXPECT_EQ(point.getMatrix(), body.getCoordSys() * relative);
  EXPECT_EQ(point.getVelocity(), body.getVelocityOfBSPosition(vector3(0, 0, 5)));
  // With the flag off the body's turn is ignored: (10, 0, 0) + (0, 0, 5) = (10, 0, 5).
  point.setOffset(vector3(0, 0, 5), false);
  EXPECT_EQ(point.getPosition(), vector3(10, 0, 5));

  // A meeting point moves with the object heading for it; forced zero wins for every kind.
  Body target;
  target.setPosition(vector3(0, 100, 0));
  target.setVelocity(vector3(0, 0, 10));
  // The offset is still (0, 0, 5) with the flag off. The expected meeting place does not include
  // it and the matrix is the point's own, without the body's turn, yet the velocity is taken at
  // that offset in the first object's body space.
  point.UseInterceptPoint(&body, &target);
  EXPECT_EQ(point.getPosition(), body.predictIntersectionPointWithTarget(&target));
  EXPECT_EQ(point.getMatrix(), relative);
  EXPECT_EQ(point.getVelocity(), body.getVelocityOfBSPosition(vector3(0, 0, 5)));
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the
  // three would have different types and could not share one list.
  for (auto use : {+[](DynamicPoint& p, Sob* s) { p.UseVector(vector3(1, 1, 1)); },
                   +[](DynamicPoint& p, Sob* s) { p.UseSpaceObject(s); },
                   +[](DynamicPoint& p, Sob* s) { p.UseInterceptPoint(s, s); }}) {
    // A velocity other than zero is stored first, so a zero answer must come from the flag and not
    // from a point that had no velocity. The flag is set before the use, which computes at once.
    point.setVelocity(vector3(3, 3, 3));
    point.setForceZeroVelocity(true);
    use(point, &body);
    EXPECT_EQ(point.getVelocity(), vector3::zero);
    point.setForceZeroVelocity(false);
  }
}

TEST_F(DynamicPointTest, ASquadronPointIsHeldInTheFrameOfTravel) {
  Body lead;
  // The lead stands away from the squadron's position at the origin, so the answers show which of
  // the two places was taken.
  lead.setPosition(vector3(3, 0, 0));
  lead.setVelocity(vector3(0, 0, 2));
  FakeSquadron squadron{0, &lead, vector3(0, 0, 0), vector3(0, 0, 1000)};
  // The squadron is a local object, so it has to be taken out of the universe again before the
  // test returns.
  universe->addSquadron(AsSquadron(&squadron));
  DynamicPoint point;
  // Travel along +z makes this 10 to the right and 20 ahead of the squadron's position, giving
  // (10, 0, 20). Measured from the lead ship it would be (13, 0, 20).
  point.setOffset(vector3(10, 0, 20), true);
  point.UseSquadron(AsSquadron(&squadron));
  EXPECT_EQ(point.getSobID().getSobPtr(), &lead);
  EXPECT_EQ(point.getSquadron(), AsSquadron(&squadron));
  // Travelling along +z: right is +x.
  EXPECT_EQ(point.getPosition(), vector3(10, 0, 20));
  EXPECT_EQ(point.getMatrix(), matrix3::ident);
  EXPECT_EQ(point.getVelocity(), lead.getVelocityOfBSPosition(vector3(10, 0, 20)));

  struct Case {
    const char* what;
    vector3 destination;
    // matrix3::zero marks the case in which the lead ship has no heading; the loop handles it with
    // a special ship.
    matrix3 heading;  // the lead ship's orientation
    vector3 forward;  // row 2 of the point's frame
  };
  matrix3 alongX;
  alongX.MakeRotateY(1.5707964f);
  // The squadron stands at the origin, so each destination is also the way to it. In the near case
  // the heading times 100 plus (0, 0, 29) has length sqrt(100 * 100 + 29 * 29), about 104.12, so
  // the expected forward has a z of about 0.279 and an x of size 0.960.
  const Case cases[] = {
      {"on its destination: along the lead's heading", vector3(0, 0, 0), alongX, alongX.GetRow(2)},
      {"near it: the destination pushed along the heading", vector3(0, 0, 29), alongX,
       vector3(alongX.GetRow(2) * 100.0f + vector3(0, 0, 29)).Normalize()},
      {"on its destination with no heading: forward", vector3(0, 0, 0), matrix3::zero, vector3(0, 0, 1)},
      {"far: towards the destination", vector3(-500, 0, 0), alongX, vector3(-1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    squadron.destination = c.destination;
    lead.setCoordSys(c.heading == matrix3::zero ? matrix3::ident : c.heading);
    // Without a new step the point would repeat the frame worked out for the previous case.
    NextStep();
    if (c.heading == matrix3::zero) {
      // A zero heading: the lead ship's orientation answers all zeros.
      class Headless : public Body {
       public:
        const matrix3& getCoordSys() const override { return matrix3::zero; }
      } headless;
      // The headless ship leads just while the matrix is asked. The real lead is put back before
      // this block ends, as the pointer would otherwise outlive the ship.
      squadron.lead = &headless;
      const matrix3 frame = point.getMatrix();
      squadron.lead = &lead;
      EXPECT_NEAR(frame.GetRow(2).z, 1.0f, 1e-6f);
      continue;
    }
    const vector3 f = point.getMatrix().GetRow(2);
    EXPECT_NEAR(f.x, c.forward.x, 1e-5f);
    EXPECT_NEAR(f.y, c.forward.y, 1e-5f);
    EXPECT_NEAR(f.z, c.forward.z, 1e-5f);
  }
  // Without the body-space flag the offset is added to the lead ship's position.
  point.setOffset(vector3(1, 2, 3), false);
  EXPECT_EQ(point.getPosition(), vector3(4, 2, 3));
  // A squadron gone keeps the last answers.
  universe->removeSquadron(AsSquadron(&squadron));
  // The new step forces the point to look for the squadron again, so the answer below is the kept
  // one and not merely this step's.
  NextStep();
  EXPECT_EQ(point.getPosition(), vector3(4, 2, 3));
}

TEST_F(DynamicPointTest, SavedFieldsRoundTripAndTheCopyFollowsTheSameObject) {
  WorldSob* ship = Awake(SobType::Ship, vector3(7, 7, 7));
  DynamicPoint point;
  point.setOffset(vector3(1, 0, 0), false);
  point.setVelocity(vector3(0, 2, 0));
  point.setForceZeroVelocity(true);
  // Leaves the marks of another kind behind before the switch to an object, so the saved kind must
  // be the latest one.
  point.UseInterceptPoint(ship, nullptr);
  point.UseSpaceObject(ship);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Deterministic);
  ASSERT_TRUE(point.save(&out, ST_Deterministic));
  out.endSaving();
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "point.sav");
  DynamicPoint back;
  ASSERT_TRUE(back.restore(&in)) << in.failure();
  EXPECT_EQ(back.getKind(), DynamicPoint::SpaceObject);
  EXPECT_EQ(back.getSobID().getSobPtr(), ship);
  // The ship's (7, 7, 7) plus the offset (1, 0, 0), so both the handle and the offset came through
  // the save.
  EXPECT_EQ(back.getPosition(), vector3(8, 7, 7));
  // The saved velocity was (0, 2, 0), so zero here shows that the flag was restored too.
  EXPECT_EQ(back.getVelocity(), vector3::zero);
}

// A point whose object has died goes on with its last position and velocity, and so does the
// point of a game saved and loaded after the death.
TEST_F(DynamicPointTest, APointOfADeadObjectKeepsItsLastPlaceThroughASave) {
  // Made on the heap because it is killed during the test. After the kill the test uses the
  // point's handle and no longer this pointer.
  auto* body = new Body();
  body->setPosition(vector3(3, 4, 5));
  body->setVelocity(vector3(0, 0, 6));
  universe->simulate();
  DynamicPoint point;
  point.UseSpaceObject(body);
  point.setOffset(vector3(1, 0, 0), false);
  EXPECT_EQ(point.getPosition(), vector3(4, 4, 5));
  const vector3 velocity = point.getVelocity();
  // The body does not spin, so the offset adds nothing to its velocity.
  EXPECT_EQ(velocity, vector3(0, 0, 6));
  body->kill();
  universe->simulate();
  universe->simulate();
  NextStep();
  // An assertion, since the rest would prove nothing while the object could still be found.
  ASSERT_EQ(point.getSobID().getSobPtr(), nullptr);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Deterministic);
  ASSERT_TRUE(point.save(&out, ST_Deterministic));
  out.endSaving();
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "point.sav");
  DynamicPoint back;
  ASSERT_TRUE(back.restore(&in)) << in.failure();
  // Puts both points in a step in which neither has answered yet, so each must fall back on its
  // last answers, the loaded one on those from the save.
  NextStep();
  for (const DynamicPoint* p : {&point, &back}) {
    EXPECT_EQ(p->getPosition(), vector3(4, 4, 5));
    EXPECT_EQ(p->getVelocity(), velocity);
  }
}

// The answers now, with the last ones kept by the asker, are what a copy of the point answers,
// or a copy moved to a fixed place (kept from step to step, assigned the point anew each step,
// as a holder of a copy keeps it), bit for bit: over random runs of every kind and field, the
// objects moving, one without a rigid body dying, the squadron leaving, and steps in which only
// some answers are asked.
TEST_F(DynamicPointTest, TheAnswersNowAreWhatACopyAnswers) {
  // The fixed seed repeats the same run each time. Adding or removing a draw shifts all later
  // ones, and so changes which cases meet.
  vr2test::Lcg64Random random(17);
  Body a, b;
  a.setVelocity(vector3(1, 0, 2));
  a.setAngularVelocity(vector3(0, 0.5f, 0));
  b.setVelocity(vector3(0, -3, 0));
  WorldSob* dying = Awake(SobType::Ship, vector3(5, 6, 7));
  FakeSquadron squadron{0, &a, vector3(0, 0, 0), vector3(0, 0, 1000)};
  universe->addSquadron(AsSquadron(&squadron));
  const auto any = [&random] { return vector3(random.uniform(-50, 50), random.uniform(-50, 50), random.uniform(-50, 50)); };
  // Compares bytes, which is stricter than ==: 0.0 and -0.0 differ here.
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
  DynamicPoint point;
  DynamicPoint copy;
  // The asker's side of the bargain: each call is handed the previous result and its answer is
  // stored back, to be returned when the followed thing is gone.
  vector3 lastPosition, lastVelocity;
  matrix3 lastMatrix;
  bool squadronIn = true;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    // Nine of the twelve draws change the point; the rest leave it alone, so a setting is also met
    // over several steps.
    switch (random.below(12)) {
      case 0: point.UseVector(any()); break;
      case 1: point.UseSpaceObject(random.chance(50) ? static_cast<Sob*>(&a) : nullptr); break;
      case 2: point.UseSpaceObject(dying); break;
      case 3: point.UseInterceptPoint(&a, random.chance(70) ? static_cast<Sob*>(&b) : nullptr); break;
      case 4: point.UseSquadron(AsSquadron(&squadron)); break;
      case 5: point.setOffset(any(), random.chance(50)); break;
      case 6: point.setVelocity(any()); break;
      case 7: point.setForceZeroVelocity(random.chance(30)); break;
      case 8: point.setOrientation(matrix3().MakeRotateY(random.uniform(-3, 3))); break;
      default: break;
    }
    // The objects move after the draw above, so whatever a Use computed at once is out of date by
    // the time the new step asks.
    a.setTransform(any(), matrix3().MakeRotateX(random.uniform(-3, 3)));
    b.setPosition(any());
    if (dying != nullptr) dying->setPosition(any());
    squadron.destination = any();
    if (step == 150) {
      dying->kill();
      universe->simulate();
      universe->simulate();
      // Later draws of case 2 then pass null instead of a dead ship, and the move above is
      // skipped.
      dying = nullptr;
    }
    if (step == 250 && squadronIn) {
      // Case 4 can still choose the squadron after this. Its storage lasts to the end of the test,
      // so the point meets one that exists but is not in the universe.
      universe->removeSquadron(AsSquadron(&squadron));
      squadronIn = false;
    }
    NextStep();
    const bool fixed = random.chance(30);
    const vector3 place = any();
    copy = point;
    if (fixed) copy.UseVector(place);
    // The kind the answers are asked for: a copy moved to a fixed place is matched by asking the
    // unmoved point to answer as Fixed.
    const DynamicPoint::Kind as = fixed ? DynamicPoint::Fixed : point.getKind();
    lastPosition = fixed ? place : point.positionNow(lastPosition);
    EXPECT_TRUE(same(copy.getPosition(), lastPosition));
    // When a step skips the question, the kept matrix stays that of an earlier step, so an object
    // or squadron can vanish while the last answer is already old.
    if (random.chance(50)) {
      lastMatrix = point.matrixNow(as, lastMatrix);
      EXPECT_TRUE(same(copy.getMatrix(), lastMatrix));
    }
    if (random.chance(50)) {
      lastVelocity = point.velocityNow(as, lastVelocity);
      EXPECT_TRUE(same(copy.getVelocity(), lastVelocity));
    }
  }
  if (squadronIn) universe->removeSquadron(AsSquadron(&squadron));
}

// An assignment leaves the point as a copy made of the other would be, saved byte for byte and
// answering alike: between every pair of points following nothing, an object, a meeting (with
// its target only, too), a squadron (after a meeting, so that only the target's handle is
// left), and points loaded with and without handles.
TEST_F(DynamicPointTest, AnAssignedPointIsTheCopyOfTheOther) {
  Body a, b;
  a.setPosition(vector3(1, 2, 3));
  b.setPosition(vector3(0, 50, 0));
  b.setVelocity(vector3(0, 0, 5));
  FakeSquadron lone{0, nullptr, vector3(0, 0, 0), vector3(0, 0, 100)};
  universe->addSquadron(AsSquadron(&lone));
  const auto saved = [](DynamicPoint& p) {
    SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    out.beginSaving(ST_Deterministic);
    EXPECT_TRUE(p.save(&out, ST_Deterministic));
    out.endSaving();
    return out.stream()->bytes();
  };
  // Takes the point by value because saved needs one it can modify, and the results of with are
  // temporaries.
  const auto loaded = [&saved](DynamicPoint p) {
    const auto bytes = saved(p);
    SaveGameData in(bytes, SSWM_Binary, "point.sav");
    DynamicPoint back;
    EXPECT_TRUE(back.restore(&in)) << in.failure();
    return back;
  };
  struct Case {
    const char* what;
    // Builds a new point at each call, since the comparisons below assign over the points they are
    // given.
    std::function<DynamicPoint()> make;
  };
  // The offset is set before the use, so the use computes with it.
  const auto with = [](auto use) {
    DynamicPoint p;
    p.setOffset(vector3(0, 1, 0), false);
    use(p);
    return p;
  };
  const Case cases[] = {
      {"fixed", [&] { return with([](DynamicPoint& p) { p.UseVector(vector3(4, 4, 4)); }); }},
      {"default", [] { return DynamicPoint(); }},
      {"object", [&] { return with([&](DynamicPoint& p) { p.UseSpaceObject(&a); }); }},
      {"no object", [&] { return with([](DynamicPoint& p) { p.UseSpaceObject(nullptr); }); }},
      {"meeting", [&] { return with([&](DynamicPoint& p) { p.UseInterceptPoint(&a, &b); }); }},
      {"target only", [&] { return with([&](DynamicPoint& p) { p.UseInterceptPoint(nullptr, &b); }); }},
      {"squadron after a meeting",
       [&] { return with([&](DynamicPoint& p) {
               p.UseInterceptPoint(&a, &b);
               p.UseSquadron(AsSquadron(&lone));
             }); }},
      {"object then fixed",
       [&] { return with([&](DynamicPoint& p) {
               p.UseSpaceObject(&b);
               p.UseVector(vector3(7, 7, 7));
             }); }},
      {"loaded meeting", [&] { return loaded(with([&](DynamicPoint& p) { p.UseInterceptPoint(&a, &b); })); }},
      {"loaded fixed", [&] { return loaded(with([](DynamicPoint& p) { p.UseVector(vector3(4, 4, 4)); })); }},
  };
  // Ten cases by ten, each also onto its own kind, make 100 pairs.
  for (const Case& to : cases) {
    for (const Case& from : cases) {
      SCOPED_TRACE(std::string(from.what) + " onto " + to.what);
      DynamicPoint point = to.make();
      const DynamicPoint other = from.make();
      point = other;
      DynamicPoint copy(other);
      // Compares whole saves, so a handle or field left over from the point's earlier kind shows
      // even if no answer depends on it.
      EXPECT_EQ(saved(point), saved(copy));
      // Assigned once more, from a point of the first kind, and asked.
      DynamicPoint again = to.make();
      // The second assignment must wipe out all that the first one brought, so state from either
      // direction that lingers is caught.
      point = again;
      copy = DynamicPoint(again);
      EXPECT_EQ(saved(point), saved(copy));
      EXPECT_EQ(point.getSobID().getSobPtr(), copy.getSobID().getSobPtr());
      // Neither point may rely on an answer of the current step; both have to work out position
      // and velocity again.
      NextStep();
      EXPECT_EQ(point.getPosition(), copy.getPosition());
      EXPECT_EQ(point.getVelocity(), copy.getVelocity());
    }
  }
  universe->removeSquadron(AsSquadron(&lone));
}

}  // namespace
