/*
 * Runs the 3D frame with its outside calls replaced by hooks that write a line of text each, so
 * that order and omission can be checked by comparing strings. The fixture installs the hooks
 * before the view starts, and the tests add objects, draw, and read what the hooks left in shared
 * static lists. A whole frame is the set-up followed by the drawing; tests of a single pass call
 * the set-up and then that pass alone. Time comes from static Interpolator values that the tests
 * write by hand. The last test compares a simulated match with and without drawing.
 */
#include "game/view/gamerender3d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view/camera.h"
#include "tests/game/view/test_camera.h"
#include "game/view/dotmanager.h"
#include "game/view/viewer.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "render/rndtable.h"
#include "support/dettrace.h"
#include "support/render/rndrecorder.h"
#include "tests/game/world/universe_test.h"

namespace {

using vr2test::WorldSob;

using vr2test::TestCamera;

// Draws nothing: the hooks tell the direct proxy from the batch one by address alone.
class NamedProxy : public MeshRenderProxy {
 public:
  void Render(SubMesh*, const matrix4&, const MeshInstance*, unsigned int, float, const vector4&, bool) override {}
};

// What the hooks saw, as lines of text in call order.
struct Seen {
  // Static so that the hooks, lambdas without captures, can reach it. It therefore outlives a
  // test, and SetUp has to clear it.
  static inline std::vector<std::string> events;
  static inline std::vector<std::string> checkpoints;
  // What the frame-time hook returns. std::to_string writes it as "0.500000", so an expected line
  // has to spell out all six decimals.
  static inline float dt = 0.5f;
  static inline unsigned lights = 3;
  static inline bool sensors = false;
  static inline SceneFrameSwitches switches;
  static inline NamedProxy direct, batch;
};

std::string Name(const Sob* sob) { return std::to_string(sob->getSobID().getID()); }

// Members are constructed before SetUp, so the recorder is already in place over gl when the hooks
// are installed.
class Frame : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    Visibility::setPlayerSlotsForTests([] { return 1u; });
    UniverseGame::SetUp();
    Interpolator::reset();
    Interpolator::m_simulationFraction = 0.0f;
    // Restarts the frame counter, so a test can expect 1 after its first DrawFrame.
    gameRenderResetFrame();
    Seen::events.clear();
    Seen::checkpoints.clear();
    Seen::dt = 0.5f;
    Seen::lights = 3;
    Seen::sensors = false;
    Seen::switches = SceneFrameSwitches{};
    // Set after the recorder was built over gl, so this entry is the one in force and the labels
    // go to their own list.
    gl.checkDefaultState = [](const char* label, DefaultOpenGLState) { Seen::checkpoints.push_back(label); };

    SceneFrameUpCalls h;
    h.frameTime = [] { return Seen::dt; };
    h.switches = []() -> const SceneFrameSwitches* { return &Seen::switches; };
    h.directProxy = [] { return static_cast<MeshRenderProxy*>(&Seen::direct); };
    h.batchProxy = [] { return static_cast<MeshRenderProxy*>(&Seen::batch); };
    // Ignores the position it is given, so every object gets the same count of lights.
    h.executeLights = [](uint32_t, unsigned, unsigned, const vector3&) { return Seen::lights; };
    h.renderObject = [](Sob* sob, const Camera*, MeshRenderProxy& proxy) {
      Seen::events.push_back((&proxy == &Seen::batch ? "batch " : "direct ") + Name(sob));
    };
    h.fxUpdate = [](float step) { Seen::events.push_back("fx " + std::to_string(step)); };
    h.fxDisplay = [](const Camera*, bool far) { Seen::events.push_back(far ? "fx far" : "fx near"); };
    h.sensorsEnabled = [] { return Seen::sensors; };
    h.updateNavLights = [](float dt) { Seen::events.push_back("navlights update " + std::to_string(dt)); };
    h.drawNavLights = [](const Camera*, float, const Selection&) { Seen::events.push_back("navlights"); };
    h.drawEngineTrails = [](const Camera*, float dt) { Seen::events.push_back("trails " + std::to_string(dt)); };
    h.weaponFireRender = [](Sob* sob, matrix4&) { Seen::events.push_back("fire " + Name(sob)); };
    h.renderBackground = [](const Camera*, const vector3&, const vector3&, const vector3&, float) {
      Seen::events.push_back("background");
    };
    h.renderShips = [](const Camera*) { Seen::events.push_back("ships"); };
    setSceneFrameUpCalls(h);

    ViewUpCalls v;
    v.fogOfWarEnabled = [] { return false; };
    setViewUpCalls(v);
    ASSERT_TRUE(viewStartup());
    viewSetCamera(&camera);
  }
  // The view shuts down while its hooks are still installed. The empty tables that follow keep
  // this fixture's hooks from reaching later tests.
  void TearDown() override {
    viewShutdown();
    setViewUpCalls({});
    setSceneFrameUpCalls({});
    DotManagerShutdown();
    UniverseGame::TearDown();
    Visibility::setPlayerSlotsForTests(nullptr);
  }
  // Clears the newborn flag, because weapon fire that still carries it is not drawn. A test that
  // needs the flag sets it again itself.
  WorldSob* Object(SobType type, const vector3& at = vector3(0, 0, -100)) {
    WorldSob* sob = Awake(type, at);
    sob->setNewborn(false);
    return sob;
  }
  void DrawFrame() {
    gameRender3DSetup(&camera);
    gameRender3D(&camera);
  }
  // Compares whole lines, so "fx 1.0" would not find "fx 1.000000". A test must clear the events
  // between frames, or a line from an earlier frame still counts.
  bool Saw(const std::string& event) const {
    for (const std::string& e : Seen::events)
      if (e == event) return true;
    return false;
  }

  RndRecorder recorder{gl};
  TestCamera camera;
};

TEST_F(Frame, CheckpointsComeInTheirFixedOrder) {
  Seen::switches.renderAIPaths = true;
  DrawFrame();
  EXPECT_EQ(Seen::checkpoints,
            (std::vector<std::string>{"starting 3d", "start", "post effects", "ships", "resources", "pebbles",
                                      "solid sobs", "battle scar", "battle scar HS", "weapon fire", "dust clouds",
                                      "camera effects", "way points", "navlights", "engine trails", "glare",
                                      "ai paths", "done 3d"}));
  // Every capability list the frame set is undone in reverse order.
  int ensured = 0, restored = 0;
  // Each comparison adds 1 or 0. The set-up's own list is ensured but not restored, which is why
  // the two totals differ by one.
  for (const RndCall& call : recorder.calls) {
    ensured += call.slot == "ensureCaps";
    restored += call.slot == "restoreCaps";
  }
  EXPECT_EQ(ensured, 4);  // the set-up's empty list, then A, B, C
  EXPECT_EQ(restored, 3);
  EXPECT_EQ(gameRenderGetCounter(), 1u);
}

TEST_F(Frame, TheBackgroundIsDrawnBeforeTheShips) {
  DrawFrame();
  std::vector<std::string> order;
  // Other events may fall between these two, so only their relative order is compared.
  for (const std::string& e : Seen::events)
    if (e == "background" || e == "ships") order.push_back(e);
  EXPECT_EQ(order, (std::vector<std::string>{"background", "ships"}));
  Seen::switches.displayBackground = false;
  Seen::events.clear();
  DrawFrame();
  EXPECT_FALSE(Saw("background"));
}

TEST_F(Frame, APausedGameStillDrawsButStopsItsEffects) {
  // The first step counts from the reset time 0, so a total of 1.0 gives an effect step of 1.
  Interpolator::m_totalTime = 1.0f;
  DrawFrame();
  EXPECT_TRUE(Saw("fx 1.000000"));
  Interpolator::m_bPaused = true;
  // Without the pause this would be a step of 2.0 - 1.0 = 1, the very line that must be absent
  // below.
  Interpolator::m_totalTime = 2.0f;
  Seen::events.clear();
  DrawFrame();
  EXPECT_EQ(gameRenderGetCounter(), 2u);
  EXPECT_FALSE(Saw("fx 1.000000"));
  // The frame-time hook still returns 0.5 here, so the 0 comes from the pause.
  EXPECT_TRUE(Saw("navlights update 0.000000"));
  EXPECT_TRUE(Saw("trails 0.000000"));
  // The viewer and its camera still run with the real time.
  EXPECT_EQ(camera.updates, 3);
  // A time that went back gives no update, but is kept: the next step counts from it.
  Interpolator::m_bPaused = false;
  // The paused frame saw 2.0, so this is a step of -0.5 and no effect update may follow. Because
  // 1.5 is kept, 1.75 then gives 0.25; counted from 2.0 it would be -0.25 and give no update.
  Interpolator::m_totalTime = 1.5f;
  Seen::events.clear();
  DrawFrame();
  EXPECT_FALSE(Saw("fx -0.500000"));
  Interpolator::m_totalTime = 1.75f;
  DrawFrame();
  EXPECT_TRUE(Saw("fx 0.250000"));
}

TEST_F(Frame, AMissileNearAPointLightIsDrawnAtOnce) {
  WorldSob* lit = Object(SobType::Missile);
  WorldSob* plain = Object(SobType::Missile);
  gameRender3DSetup(&camera);
  // Drops whatever the set-up wrote, as the whole list is compared next.
  Seen::events.clear();
  Seen::lights = 3;
  renderMissiles(&camera);
  EXPECT_EQ(Seen::events, (std::vector<std::string>{"batch " + Name(lit), "batch " + Name(plain)}));
  Seen::events.clear();
  // The limit lies between 3 and 4 lights: at 3 both missiles go to the batch proxy, at 4 both go
  // to the direct one.
  Seen::lights = 4;
  renderMissiles(&camera);
  EXPECT_EQ(Seen::events, (std::vector<std::string>{"direct " + Name(lit), "direct " + Name(plain)}));
}

TEST_F(Frame, TheSensorsViewHidesWeaponFireAndTrails) {
  WorldSob* fire = Object(SobType::WeaponFire);
  DrawFrame();
  EXPECT_TRUE(Saw("fire " + Name(fire)));
  EXPECT_TRUE(Saw("fx near"));
  Seen::sensors = true;
  Seen::events.clear();
  DrawFrame();
  EXPECT_FALSE(Saw("fire " + Name(fire)));
  EXPECT_TRUE(Saw("fx far"));
  EXPECT_TRUE(Saw("navlights"));
  // The exact line an engine trail would write with the hook's frame time of 0.5.
  EXPECT_FALSE(Saw("trails 0.500000"));
  // Without ships drawn there are no navigation lights either.
  Seen::switches.renderShips = false;
  Seen::events.clear();
  DrawFrame();
  EXPECT_FALSE(Saw("navlights"));
}

TEST_F(Frame, WeaponFireFlaggedNewIsSkippedAndKeepsItsStamp) {
  WorldSob* drawn = Object(SobType::WeaponFire);
  WorldSob* fresh = Object(SobType::WeaponFire);
  DrawFrame();
  // The first frame stamps both objects with counter 1. In the second only the drawn one moves on
  // to 2, so an old stamp tells that an object was left out.
  ASSERT_EQ(fresh->getLastRenderFrame(), 1u);
  fresh->setNewborn(true);  // object flag 0x8
  Seen::events.clear();
  DrawFrame();
  EXPECT_EQ(drawn->getLastRenderFrame(), 2u);
  EXPECT_EQ(fresh->getLastRenderFrame(), 1u);
  EXPECT_TRUE(Saw("fire " + Name(drawn)));
  EXPECT_FALSE(Saw("fire " + Name(fresh)));
}

TEST_F(Frame, DustCloudsAndCloudsDrawBackToFrontInOneBatch) {
  // Made at depths 100, 900 and 500, so neither the order of creation nor its reverse would give
  // the expected list.
  WorldSob* dustNear = Object(SobType::DustCloud, vector3(0, 0, -100));
  WorldSob* cloudFar = Object(SobType::Cloud, vector3(0, 0, -900));
  WorldSob* dustFar = Object(SobType::DustCloud, vector3(0, 0, -500));
  gameRender3DSetup(&camera);
  Seen::events.clear();
  renderDustClouds(&camera);
  EXPECT_EQ(Seen::events, (std::vector<std::string>{"batch " + Name(cloudFar), "batch " + Name(dustFar),
                                                    "batch " + Name(dustNear)}));
}

TEST_F(Frame, ResourcePassesDrawOnlyResourcesAtOnce) {
  WorldSob* rock = Object(SobType::Asteroid);
  WorldSob* scrap = Object(SobType::Salvage);
  gameRender3DSetup(&camera);
  Seen::events.clear();
  // Each call draws its own type only; a pass that took both would leave four lines instead of
  // two.
  renderResourcesType(&camera, SobType::Asteroid);
  renderResourcesType(&camera, SobType::Salvage);
  EXPECT_EQ(Seen::events, (std::vector<std::string>{"direct " + Name(rock), "direct " + Name(scrap)}));
}

// The world's values, step by step, of a match of moving objects, with three drawn frames
// between steps or none.
std::string RunMatch(bool draw, TestCamera& camera) {
  // Both runs begin with a new world and a reset clock. Anything carried over from the fixture or
  // from the first run would make the traces differ for reasons other than drawing.
  delete universe;
  universe = new Universe();
  Interpolator::reset();
  vr2test::DetTrace trace(draw ? "drawn" : "undrawn");
  std::vector<WorldSob*> sobs;
  const SobType kinds[] = {SobType::Ship, SobType::Missile, SobType::Asteroid, SobType::WeaponFire, SobType::Ship};
  // Every kind comes twice, with differing places and speeds. For i = 7 this is an asteroid at
  // (210, 0, -270) with velocity (0, 0.5, -3).
  for (int i = 0; i < 10; ++i) {
    auto* sob = new WorldSob(kinds[i % 5], vector3(float(i) * 30.0f, 0.0f, -200.0f - float(i) * 10.0f));
    universe->addAwakeSob(sob);
    sob->setVelocity(vector3(float(i % 3) - 1.0f, 0.5f, -float(i % 4)));
    sobs.push_back(sob);
  }
  for (uint32_t step = 0; step < 30; ++step) {
    Interpolator::nextSimulateFrame(0.1f);
    universe->simulate();
    if (draw) {
      for (int frame = 0; frame < 3; ++frame) {
        // Three frames of 0.033 make 0.099, just under the simulation step of 0.1.
        Interpolator::nextRenderFrame(0.033f);
        gameRender3DSetup(&camera);
        gameRender3D(&camera);
      }
    }
    // Recorded after the frames, so a change made by drawing shows in the same step.
    trace.Step(step);
    trace.Add(universe->getFrameCount());
    for (Sob* sob : universe->getAwakeSobs()) {
      trace.Add(sob->getPosition());
      trace.Add(sob->getDeterministicFlags());
      trace.Add(sob->getCurrentHealth());
    }
  }
  return trace.text();
}

TEST_F(Frame, DrawingChangesNoSimulationState) {
  const std::string undrawn = RunMatch(false, camera);
  const std::string drawn = RunMatch(true, camera);
  // 30 steps of 3 frames make 90 drawn frames. The check proves that the drawn run really drew,
  // since otherwise equal traces would mean nothing.
  EXPECT_GT(gameRenderGetCounter(), 80u);
  EXPECT_EQ(drawn, undrawn);
}

}  // namespace
