/*
 * Drives CameraCommand, the camera's controller, frame by frame: focusing on ships and points,
 * timed and scripted moves, panning, zooming, collision with hulls and the focus history. Fakes
 * replaces the game's timers, mouse buttons and local fleet, so time passes only when a test says
 * so. Frame first counts the timers down and then runs taskFunction; results are read from the
 * focal parameters, which hold the goal, or from the camera, which holds what is shown.
 * CameraCommandTest sets up the tuning, viewport and services before ccStartup, and tests that
 * restart the command must fetch g_pCameraCommand again.
 */
#include "game/view/camera/cameracommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "game/squadrons/upcalls.h"
#include "game/view/camera/camerainstall.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/gamerender.h"
#include "game/world/sob/sob.h"
#include "game/world/upcalls.h"
#include "support/allocation_counters.h"
#include "tests/game/world/universe_test.h"

namespace {

using vr2test::WorldSob;

// The game's timers, the mouse buttons and the local fleet, driven by the test.
struct Fakes {
  // Milliseconds left for each timer id. Expired timers stay in the map at 0.
  static inline std::map<uint32_t, float> timers;
  // Raised before use, so the first id handed out is 1 and 0 never names a timer.
  static inline uint32_t nextTimer = 0;
  // The length of the timers' last step. A test sets it to 0 to act as if the game were paused.
  static inline float lastStepMs = 100.0f;
  static inline bool buttons[3] = {};
  static inline Selection* fleet = nullptr;

  static void reset() {
    timers.clear();
    nextTimer = 0;
    lastStepMs = 100.0f;
    buttons[0] = buttons[1] = buttons[2] = false;
    fleet = nullptr;
  }
  // Counts ms off every timer, as the timer map's update does.
  static void advance(float ms) {
    lastStepMs = ms;
    for (auto& [id, remaining] : timers) remaining = std::max(0.0f, remaining - ms);
  }
  static CameraCommand::Services services() {
    CameraCommand::Services s;
    s.startTimer = [](float seconds) {
      timers[++nextTimer] = seconds * 1000.0f;
      return nextTimer;
    };
    // An unknown id reads as 0, the same as an expired timer, and is not added to the map.
    s.remainingMs = [](uint32_t id) { return timers.count(id) ? timers[id] : 0.0f; };
    s.timersLastStep = [] { return lastStepMs; };
    // The range test keeps key codes other than the three buttons from indexing outside the array.
    s.keyIsDown = [](int key) { return key >= 0 && key < 3 && buttons[key]; };
    s.localFleet = [] { return static_cast<const Selection*>(fleet); };
    return s;
  }
};

class CameraCommandTest : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    universe->setWorldBoundsOuter(vector3(0, 0, 0), vector3(100000, 100000, 100000));
    // The viewport state is a global pointer. It is aimed at a member for the length of a test and
    // put back in TearDown, before that member goes.
    m_savedViewport = g_pViewportState;
    g_pViewportState = &m_viewport;
    // The tuning has to exist and hold its limits before ccStartup, because the new command takes
    // its largest distance from it. The same goes for the services.
    CameraTuning::startup();
    CameraTuning::i()->defaultMaxDistance = 20000.0f;
    CameraTuning::i()->distanceMin = 1.0f;
    Fakes::reset();
    CameraCommand::setServicesForTests(Fakes::services());
    m_savedCollapse = twkCollapseTimeDelay;
    ASSERT_EQ(ccStartup(), 1);
    cmd = g_pCameraCommand;
    // Smoothing and hull collision are switched off so that positions can be checked exactly in
    // the next frame. Tests that need them turn them on again.
    cmd->useInterpolation(false);
    cmd->useShipCollision(false);
  }
  // Undoes SetUp from the command downwards: the command goes first, while its services, tuning
  // and viewport are still there.
  void TearDown() override {
    ccShutdown();
    twkCollapseTimeDelay = m_savedCollapse;
    CameraCommand::setServicesForTests({});
    CameraTuning::shutdown();
    g_pViewportState = m_savedViewport;
    UniverseGame::TearDown();
  }
  WorldSob* Ship(const vector3& at) {
    WorldSob* sob = Awake(SobType::Ship, at);
    Place(sob, at);
    return sob;
  }
  // Moves the ship, its bounding sphere of radius 10 and its interpolated transform together. The
  // camera follows the interpolated place, so setting the position alone would leave it looking at
  // the old one.
  static void Place(WorldSob* sob, const vector3& at) {
    sob->setPosition(at);
    sob->SetBoundingSphere(Collision::Sphere(at, 10.0f));
    sob->getInterpolData().resetTransform(at, matrix3::ident);
    sob->getInterpolData().update(false, 0.0f);
  }
  static Selection Of(std::initializer_list<Sob*> sobs) {
    Selection s;
    for (Sob* sob : sobs) s.push_back(sob);
    return s;
  }
  // The timers move before the command runs, so a timer that ends in this step is already at 0
  // when taskFunction looks. dt is in seconds, the timers count milliseconds.
  void Frame(float dt = 0.1f) {
    Fakes::advance(dt * 1000.0f);
    cmd->taskFunction(dt);
  }
  // Reads where the camera is, not where the focal parameters want it to be.
  vector3 Eye() const { return cmd->getCamera().getParam().getEye(); }
  // A point focus at target looking from eye, and the camera there.
  void LookAt(const vector3& target, const vector3& eye) {
    cmd->focusOnPointGivenEye(target, eye, false, true);
    // Applied at once, so a test can read the camera's position without running a frame.
    cmd->getCamera().update();
  }

  CameraCommand* cmd = nullptr;
  viewportState m_viewport;
  viewportState* m_savedViewport = nullptr;
  float m_savedCollapse = 0.0f;
};

void ExpectNear(const vector3& a, const vector3& b, float tolerance, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST_F(CameraCommandTest, StartsOnAPointAtTheOriginWithTheTunedLimits) {
  EXPECT_FALSE(cmd->focusedOnShips());
  // Starts away from the origin so that the zero vector below must have been written by the call.
  vector3 at(1, 1, 1);
  EXPECT_TRUE(cmd->getFocusLocation(at));
  EXPECT_EQ(at, vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(cmd->getCamera().getMaxDistance(), 20000.0f);
  // The starting distance is half of the 20000 set as the limit in SetUp.
  EXPECT_FLOAT_EQ(cmd->getCamera().getDistance(), 10000.0f);
  EXPECT_EQ(cmd->history().size(), 1u);
}

TEST_F(CameraCommandTest, ATimedFocusDistanceMoveEndsOnTheFinalEyeEvenIfTheObjectMoved) {
  WorldSob* ship = Ship({0, 0, 0});
  LookAt({0, 0, 0}, {0, 0, 1000});
  Frame();
  // Asks for 300 units from the ship within 2 seconds, without letting the user steer. The
  // camera's float is off while the move runs and comes back with its end.
  cmd->setFocusDistance(ship->getInterpolatedGeometricCenter(), 300.0f, 1.0f, 2.0f, ship->getSobID(), false);
  EXPECT_TRUE(cmd->isFocusDistanceMoving());
  EXPECT_FALSE(cmd->getCamera().isFloatEnabled());
  // Ten frames of 0.1 s bring the move to its middle, and only then does the ship jump. The end
  // has to be worked out from the ship's new place.
  for (int i = 0; i < 10; ++i) Frame();
  Place(ship, {100, 0, 0});
  // Paused timers hold the move where it is.
  const vector3 held = Eye();
  // taskFunction is called directly because Frame would set lastStepMs again and count the timers
  // down. Frames keep coming while paused, so the move may not trust dt alone.
  Fakes::lastStepMs = 0.0f;
  cmd->taskFunction(0.1f);
  cmd->taskFunction(0.1f);
  ExpectNear(Eye(), held, 1e-3f, "paused");
  EXPECT_TRUE(cmd->isFocusDistanceMoving());
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(cmd->isFocusDistanceMoving());
  // The ship now stands at x = 100 and the camera keeps its side along +z, so the eye ends at
  // (100, 0, 300).
  ExpectNear(Eye(), vector3(100, 0, 300), 0.01f);
  EXPECT_TRUE(cmd->focusedOnShips());
  EXPECT_TRUE(cmd->getCamera().isFloatEnabled());
}

TEST_F(CameraCommandTest, TheSpeedGivesTheMovesTimeAndTheObjectItsClosestDistance) {
  // Starts from the hooks in place and changes one of them, so that the others still work.
  WorldUpCalls hooks = worldUpCalls();
  hooks.viewField = [](float* fov, float* aspect) {
    *fov = 60.0f;
    *aspect = 1.0f;
  };
  setWorldUpCalls(hooks);
  WorldSob* ship = Ship({0, 0, 0});
  LookAt({0, 0, 0}, {0, 0, 1000});
  // Radius 10 at 60 degrees fits from 20: asking for 5 goes to 20, 980 units at 98 a second.
  cmd->focusToDistanceWithSpeed(5.0f, 1.0f, 98.0f, *ship, true);
  ASSERT_TRUE(cmd->isFocusDistanceMoving());
  ASSERT_EQ(Fakes::timers.size(), 1u);
  // 10 / sin(30°) = 20 is the closest fit, and (1000 - 20) / 98 = 10 seconds, or 10000 ms.
  EXPECT_NEAR(Fakes::timers.begin()->second, 10000.0f, 0.5f);
  EXPECT_TRUE(cmd->getFocalParam().allowUser);
  // The move needs 100 frames of 0.1 s. One more absorbs rounding in the countdown.
  for (int i = 0; i < 101; ++i) Frame();
  ExpectNear(Eye(), vector3(0, 0, 20), 0.01f);
}

// A ship the camera follows goes inside its carrier: the camera moves to 1000 units from the
// carrier and follows it from there; another ship going inside moves nothing.
TEST_F(CameraCommandTest, AFollowedShipThatGoesInsideItsCarrierTakesTheCameraToTheCarrier) {
  SquadronsUpCalls hooks;
  // Fills in the handler that the squadron code would call, so the test can raise the docking
  // itself.
  cameraFillUpCalls(hooks);
  WorldSob* fighter = Ship({0, 0, 0});
  WorldSob* other = Ship({500, 0, 0});
  WorldSob* carrier = Ship({0, 0, 3000});
  cmd->focus(Of({fighter}), false, false, false);
  Frame();
  // This ship is not in the focus, so its docking must not start a move.
  hooks.dockedInside(*other, *carrier);
  EXPECT_FALSE(cmd->isFocusDistanceMoving());
  hooks.dockedInside(*fighter, *carrier);
  EXPECT_TRUE(cmd->isFocusDistanceMoving());
  // Ends as soon as the move does. The limit of 150 frames, or 15 seconds, keeps a move that never
  // ends from hanging the test.
  for (int i = 0; i < 150 && cmd->isFocusDistanceMoving(); ++i) Frame();
  EXPECT_FALSE(cmd->isFocusDistanceMoving());
  ASSERT_NE(cmd->getFocusSelection(), nullptr);
  EXPECT_TRUE(cmd->getFocusSelection()->contains(carrier));
  EXPECT_FALSE(cmd->getFocusSelection()->contains(fighter));
  EXPECT_NEAR((Eye() - carrier->getInterpolatedGeometricCenter()).length(), 1000.0f, 0.5f);
}

TEST_F(CameraCommandTest, ASecondMoveKeepsTheFloatSwitchTheFirstFound) {
  LookAt({0, 0, 0}, {0, 0, 1000});
  cmd->setFocusDistance({0, 0, 0}, 300.0f, 1.0f, 2.0f, SobID(), false);
  // The first move has already switched the float off. A second move that stored what it found now
  // would store "off" and leave the camera without float for good, so the value from before the
  // first has to be kept.
  cmd->setFocusDistance({0, 0, 0}, 500.0f, 1.0f, 2.0f, SobID(), false);
  EXPECT_FALSE(cmd->getCamera().isFloatEnabled());
  // 25 frames are 2.5 seconds, past the 2 seconds of the second move, whose distance of 500 is the
  // one that counts.
  for (int i = 0; i < 25; ++i) Frame();
  EXPECT_FALSE(cmd->isFocusDistanceMoving());
  EXPECT_TRUE(cmd->getCamera().isFloatEnabled());
  ExpectNear(Eye(), vector3(0, 0, 500), 0.01f);
}

TEST_F(CameraCommandTest, AFocusDistanceMoveOfNoTimeMovesAtOnceAndFollowsTheObject) {
  WorldSob* ship = Ship({0, 0, 0});
  LookAt({0, 0, 0}, {0, 0, 1000});
  // A time of 0 sets the eye within the call itself, so no frame is needed before the check. The
  // ship's id still makes the focus follow it afterwards.
  cmd->setFocusDistance(ship->getInterpolatedGeometricCenter(), 300.0f, 1.0f, 0.0f, ship->getSobID(), false);
  EXPECT_FALSE(cmd->isFocusDistanceMoving());
  ExpectNear(Eye(), vector3(0, 0, 300), 0.01f);
  Place(ship, {50, 0, 0});
  Frame();
  ExpectNear(cmd->getFocalParam().target, vector3(50, 0, 0), 1e-3f);
}

TEST_F(CameraCommandTest, AScriptedMoveOfNoTimePlacesTheEndFocalPointInTheNextFrame) {
  // The arguments are the start target and eye, the end target and eye, and the seconds. Unlike a
  // focus distance move of no time, this one stays active until the next frame, and the user is
  // locked out until it ends.
  cmd->interpolate({0, 0, 0}, {0, 0, 500}, {100, 0, 0}, {100, 200, 0}, 0.0f);
  EXPECT_TRUE(cmd->isTimedMoveActive());
  EXPECT_FALSE(cmd->getFocalParam().allowUser);
  Frame();
  EXPECT_FALSE(cmd->isTimedMoveActive());
  ExpectNear(cmd->getFocalParam().target, vector3(100, 0, 0), 1e-3f);
  ExpectNear(Eye(), vector3(100, 200, 0), 1e-2f);
  EXPECT_TRUE(cmd->getFocalParam().allowUser);
}

TEST_F(CameraCommandTest, AScriptedMoveEasesFromStartToEnd) {
  cmd->interpolate({0, 0, 0}, {0, 0, 500}, {100, 0, 0}, {100, 0, 500}, 1.0f);
  Frame(0.5f);
  // Half the time gives half the way, 50 of 100, so the easing is even about its middle.
  ExpectNear(cmd->getFocalParam().target, vector3(50, 0, 0), 1e-2f);
  EXPECT_TRUE(cmd->getFocalParam().scripted);
  Fakes::lastStepMs = 0.0f;
  // If the paused step counted, the full second would be over here and the move would already have
  // ended.
  cmd->taskFunction(0.5f);  // paused: the elapsed time stays
  EXPECT_TRUE(cmd->isTimedMoveActive());
  Frame(0.5f);
  EXPECT_FALSE(cmd->isTimedMoveActive());
  ExpectNear(cmd->getFocalParam().target, vector3(100, 0, 0), 1e-3f);
}

TEST_F(CameraCommandTest, ControlIsSkippedDuringAMoveUnlessTheUserIsAllowedAndThenAPanEndsIt) {
  WorldSob* ship = Ship({0, 0, 0});
  // The same drag is tried twice: first it must be ignored, then it must turn the camera without
  // ending the move.
  for (const bool allowUser : {false, true}) {
    LookAt({0, 0, 0}, {0, 0, 1000});
    Frame();
    cmd->setFocusDistance({0, 0, 0}, 300.0f, 1.0f, 2.0f, ship->getSobID(), allowUser);
    // Button 2 is held only for this one movement and frame, so the later frames see no drag.
    Fakes::buttons[2] = true;
    const float orbit = cmd->getFocalParam().orbit;
    cmd->cameraMouseMoved(0.1f, 0.0f);
    Frame();
    Fakes::buttons[2] = false;
    if (!allowUser) {
      EXPECT_NEAR(cmd->getFocalParam().orbit, orbit, 1e-3f);
      EXPECT_TRUE(cmd->isFocusDistanceMoving());
      // Runs the locked move to its end, so that the second pass does not begin inside it.
      for (int i = 0; i < 25; ++i) Frame();
      EXPECT_FALSE(cmd->isFocusDistanceMoving());
    } else {
      EXPECT_GT(std::fabs(cmd->getFocalParam().orbit - orbit), 1.0f);
      EXPECT_TRUE(cmd->isFocusDistanceMoving());
      // Turning leaves the move alive, but a pan shifts the point being looked at, so the move
      // gives way to it.
      cmd->cameraPan(0.1f, 1.0f, 0.0f);
      Frame();
      EXPECT_FALSE(cmd->isFocusDistanceMoving());
    }
  }
}

TEST_F(CameraCommandTest, TheCollapseTimerFallsBackToTheLocalFleet) {
  WorldSob* ship = Ship({500, 0, 0});
  Selection fleet = Of({ship});
  Fakes::fleet = &fleet;
  // Changed before the restart so that the new command begins with a delay of 1 second. TearDown
  // restores the old value.
  twkCollapseTimeDelay = 1.0f;
  ccShutdown();
  ASSERT_EQ(ccStartup(), 1);
  // The restart replaced the command, and the old pointer must not be used any more.
  cmd = g_pCameraCommand;
  cmd->useInterpolation(false);
  Frame(0.5f);
  Frame(0.5f);
  // A full second has passed in two frames and the focus is still the point. The change to the
  // fleet comes with the third frame.
  EXPECT_FALSE(cmd->focusedOnShips());
  Frame(0.5f);
  EXPECT_TRUE(cmd->focusedOnShips());
  EXPECT_TRUE(cmd->getFocusSelection()->contains(ship));
  Frame(0.5f);
  EXPECT_FLOAT_EQ(cmd->collapseTimer(), 1.0f);  // a focus on ships resets it every frame
}

TEST_F(CameraCommandTest, ThePanNeverLeavesTheOuterWorldBounds) {
  universe->setWorldBoundsOuter(vector3(0, 0, 0), vector3(100, 100, 100));
  // The anchor starts 10 units from the edge at x = 90, so 50 frames of panning on both axes press
  // against the bounds. Each frame is checked, not just the last.
  LookAt({90, 0, 0}, {90, 500, 10});
  for (int i = 0; i < 50; ++i) {
    cmd->cameraPan(0.1f, 0.0f, 1.0f);
    cmd->cameraPan(0.1f, -1.0f, 0.0f);
    Frame();
    vector3 anchor;
    ASSERT_TRUE(cmd->getFocusLocation(anchor));
    EXPECT_LE(std::fabs(anchor.x), 100.0f);
    EXPECT_LE(std::fabs(anchor.y), 100.0f);
    EXPECT_LE(std::fabs(anchor.z), 100.0f);
  }
  // Without this, a pan that did nothing at all would pass.
  EXPECT_GT(cmd->totalPanned(), 0.0f);
}

TEST_F(CameraCommandTest, AHookAddedTwiceIsCalledTwice) {
  struct Counter : CameraCommandExtUpdate {
    void Update(const Camera&) override { ++calls; }
    int calls = 0;
  } hook;
  // The list of hooks does not look for duplicates: two additions give 2 calls a frame. One
  // removal takes out one of them, so the total goes from 2 to 3, and it stays at 3 after the
  // second is gone. The hook must be removed before it goes out of scope.
  cmd->addExtUpdate(&hook);
  cmd->addExtUpdate(&hook);
  Frame();
  EXPECT_EQ(hook.calls, 2);
  cmd->removeExtUpdate(&hook);
  Frame();
  EXPECT_EQ(hook.calls, 3);
  cmd->removeExtUpdate(&hook);
  cmd->removeExtUpdate(&hook);  // absent: nothing
  Frame();
  EXPECT_EQ(hook.calls, 3);
}

TEST_F(CameraCommandTest, TheFocusCullsAFarScoutAndPicksTheFirstOfTwoFarApart) {
  Selection group;
  // Ten ships 20 apart span 180 units, against which the scout at 60000 is far off.
  for (int i = 0; i < 10; ++i) group.push_back(Ship({static_cast<float>(i * 20), 0, 0}));
  WorldSob* scout = Ship({60000, 0, 0});
  Selection withScout = group;
  withScout.push_back(scout);
  cmd->focus(withScout, false, false, true);
  ASSERT_TRUE(cmd->focusedOnShips());
  EXPECT_TRUE(cmd->getFocusSelection()->equalContents(group));
  // The scout was left out of the focus, yet asking about the selection with the scout still
  // answers yes. The command compares with what was asked for, so the same request can be
  // recognised.
  EXPECT_TRUE(cmd->isFocussed(withScout));

  WorldSob* a = Ship({-30000, 0, 0});
  WorldSob* b = Ship({30000, 0, 0});
  cmd->focus(Of({a, b}), false, false, true);
  // With two ships 60000 apart there is no larger group to prefer, and the order in the selection
  // decides.
  EXPECT_TRUE(cmd->getFocusSelection()->equalContents(Of({a})));
}

TEST_F(CameraCommandTest, TheSameSelectionTwiceWithZoomIfSameZoomsToFitWithoutANewEntry) {
  WorldSob* a = Ship({0, 0, 0});
  WorldSob* b = Ship({100, 0, 0});
  cmd->focus(Of({a, b}), true, false, false);
  const unsigned entries = cmd->history().size();
  // Moves the distance far from the fit, so the value checked below can only come from the second
  // focus.
  cmd->getFocalParam().distance = 5000.0f;
  // The ships are given in the other order and still count as the same selection.
  cmd->focus(Of({b, a}), true, false, false);
  EXPECT_EQ(cmd->history().size(), entries);
  // Radius 60 (50 to each centre plus 10) seen through 70 degrees.
  EXPECT_NEAR(cmd->getFocalParam().distance, 60.0f / std::sin(35.0f * 3.14159265f / 180.0f), 0.01f);
}

TEST_F(CameraCommandTest, ShipsAtRestUnlockAndMoversLeaveTheFocus) {
  WorldSob* a = Ship({0, 0, 0});
  WorldSob* b = Ship({100, 0, 0});
  cmd->focus(Of({a, b}), false, false, false);
  // Both ships are at rest when they are focused, and the focus waits for them.
  EXPECT_TRUE(cmd->current().isWaiting());
  b->setVelocity(vector3(20, 0, 0));
  Frame();
  // One of two ships moving off is dropped, so the view stays with the one at rest.
  EXPECT_TRUE(cmd->getFocusSelection()->equalContents(Of({a})));
  a->setVelocity(vector3(20, 0, 0));
  Frame();
  // When the remaining ship moves as well, the waiting ends.
  EXPECT_FALSE(cmd->current().isWaiting());
}

TEST_F(CameraCommandTest, FocusOnFleetWithoutShipsAnswersFalse) {
  Selection none;
  // An empty fleet and no fleet at all have to give the same answer. The single history entry is
  // the starting point.
  Fakes::fleet = &none;
  EXPECT_FALSE(cmd->focusOnFleet());
  Fakes::fleet = nullptr;
  EXPECT_FALSE(cmd->focusOnFleet());
  EXPECT_EQ(cmd->history().size(), 1u);
  // Empty selections and null objects change nothing.
  cmd->focus(none, true, true, true);
  // The cast picks the overload for a single object, as a bare nullptr does not say which is
  // meant.
  cmd->focus(static_cast<Sob*>(nullptr), true, true);
  cmd->focusOnSelection(none, true, true);
  cmd->adjustFocusKeepingEyePosition(none);
  cmd->focusGivenEyePosition(none, vector3(1, 2, 3));
  EXPECT_FALSE(cmd->isFocussed(none));
  EXPECT_FALSE(cmd->hasFocussed(nullptr));
  EXPECT_EQ(cmd->history().size(), 1u);
}

TEST_F(CameraCommandTest, FocusRestoreAfterTheSavedShipsDiedReturnsToTheSavedEye) {
  WorldSob* ship = Ship({0, 0, 0});
  LookAt({0, 0, 0}, {0, 0, 800});
  cmd->focus(Of({ship}), false, false, false);
  EXPECT_TRUE(cmd->hasFocussed(ship));
  // No frame runs in this test, so the focal parameters are handed to the camera by hand.
  // focusSave then has an eye that matches the focus.
  cmd->getCamera().setParam(cmd->getFocalParam());
  cmd->getCamera().update();
  const vector3 savedEye = cmd->getCamera().getPosition();
  cmd->focusSave();
  // Moves the focus well away, so that the restore has something to undo.
  cmd->focusOnPoint({5000, 0, 0});
  // The saved focus now refers to a ship that is gone. The restore falls back to the place it had,
  // seen from the saved eye, and must not touch the object.
  delete ship;
  cmd->focusRestore();
  ExpectNear(cmd->getFocalParam().target, vector3(0, 0, 0), 1e-3f);
  ExpectNear(cmd->getFocalParam().getEye(), savedEye, 1e-2f);
  // The first restore used up what was saved. A second one has nothing to do and must get through
  // that.
  cmd->focusRestore();  // nothing saved any more
}

TEST_F(CameraCommandTest, PanModelOneMovesHorizontallyAndStraightDownAlongPlusZ) {
  CameraTuning::i()->panModel = CameraTuning::PAN_VerticalGoesForwardLocked;
  // The eye is above and behind on +z and looks down at 45 degrees. The vertical part of its view
  // is dropped, so forward is straight along -z.
  LookAt({0, 0, 0}, {0, 700, 700});
  cmd->cameraPan(0.1f, 1.0f, 0.0f);
  vector3 pan = cmd->pendingPan();
  EXPECT_NEAR(pan.y, 0.0f, 1e-4f);
  EXPECT_LT(pan.z, 0.0f);  // the way the camera faces
  EXPECT_NEAR(pan.x, 0.0f, 1e-3f);

  // A fresh command starts without the pan left pending by the first half.
  ccShutdown();
  ASSERT_EQ(ccStartup(), 1);
  cmd = g_pCameraCommand;
  // A view straight down: its viewing direction has no horizontal part.
  cmd->getCamera().setInputMatrix(matrix4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1));
  // The camera takes the matrix as given, which allows a view that is exactly vertical.
  cmd->getCamera().setUseInputMatrix(true);
  cmd->getCamera().update();
  cmd->cameraPan(0.1f, 1.0f, 0.0f);
  pan = cmd->pendingPan();
  // Dropping the vertical part leaves nothing to normalise, so +z is used as the forward
  // direction. The pan stays finite and level.
  EXPECT_GT(pan.z, 0.0f);
  EXPECT_NEAR(pan.x, 0.0f, 1e-4f);
  EXPECT_NEAR(pan.y, 0.0f, 1e-4f);
}

TEST_F(CameraCommandTest, ThePanModifierWithActionThreePansAlongTheCamerasUp) {
  CameraTuning::i()->panModifierAction = CameraTuning::PMA_UpCamera;
  CameraTuning::i()->SetState(4, 0);
  LookAt({0, 0, 0}, {0, 700, 700});
  cmd->cameraPan(0.1f, 1.0f, 0.0f);
  vector3 pan = cmd->pendingPan();
  vector3 up;
  cmd->getCamera().getUpVector(up);
  pan.Normalize();
  // Both vectors are of unit length, so 1 means the same direction. With the view tilted by 45
  // degrees, a pan along the world's up or along the level forward would give only about 0.707.
  EXPECT_NEAR(dot(pan, up), 1.0f, 1e-4f);
}

TEST_F(CameraCommandTest, APanOfShipsTurnsTheFocusIntoAPointAndThePanVelocityStartsAtRest) {
  WorldSob* ship = Ship({0, 0, 0});
  cmd->focus(Of({ship}), false, false, false);
  Frame();
  cmd->cameraPan(0.1f, 1.0f, 0.0f);
  // The focus changes as soon as the pan is asked for, before a frame has run.
  EXPECT_FALSE(cmd->focusedOnShips());
  // Lets the pan take effect and build up speed, so that there would be something to carry over
  // into the new command.
  for (int i = 0; i < 20; ++i) Frame();
  // A new command does not carry the last one's pan into the next game.
  ccShutdown();
  ASSERT_EQ(ccStartup(), 1);
  cmd = g_pCameraCommand;
  cmd->useInterpolation(false);
  vector3 before;
  cmd->getFocusLocation(before);
  Frame();
  vector3 after;
  cmd->getFocusLocation(after);
  // The comparison is exact: even a tiny leftover velocity would move the point within this one
  // frame.
  EXPECT_EQ(before, after);
}

// Adds one ship of radius 10 at the origin and a least distance of 1, so that the camera may come
// close enough to collide. Collision in the frame task stays off; the tests call collideWithShips
// themselves.
class CameraCollisionTest : public CameraCommandTest {
 protected:
  void SetUp() override {
    CameraCommandTest::SetUp();
    ship = Ship({0, 0, 0});
    cmd->getCamera().setMinDistance(1.0f);
  }
  WorldSob* ship = nullptr;
};

TEST_F(CameraCollisionTest, AnEyeInsideAnUnfocusedHullIsPushedOut) {
  LookAt({0, 0, -50}, {0, 0, 15});
  // The eye is 15 from the centre of a hull of radius 10 and still counts as colliding, because a
  // margin is kept around the hull. At 100 it is clear.
  ASSERT_EQ(cmd->getCollidingObject(cmd->getCamera().getPosition()), ship);
  EXPECT_EQ(cmd->getCollidingObject({0, 0, 100}), nullptr);
  cmd->collideWithShips();
  // From the target at z = -50 it is 50 to the hull's centre and 10 more to its far side, which
  // makes 60. A further 13 keeps the eye clear, so the distance grows from 65 to 73.
  EXPECT_NEAR(cmd->getFocalParam().distance, 60.0f + 13.0f, 1e-3f);
}

TEST_F(CameraCollisionTest, AnEyeThatCannotBePushedOutIsPulledInFrontOfTheHull) {
  // Pushing out would need the distance of 73 from the test above. The limit of 70 forbids that,
  // so the nearer distance of 47 is taken.
  cmd->getCamera().setMaxDistance(70.0f);
  LookAt({0, 0, -50}, {0, 0, 15});
  cmd->collideWithShips();
  EXPECT_NEAR(cmd->getFocalParam().distance, 60.0f - 13.0f, 1e-3f);
}

TEST_F(CameraCollisionTest, ZoomingInIntoAHullStopsInFrontOfIt) {
  LookAt({0, 0, -50}, {0, 0, 15});
  // A copy takes the zoom's change of distance, so the focal parameters stay at 65. What the test
  // needs is for the control to remember that the user is zooming in.
  OrbitParameters p = cmd->getFocalParam();
  cmd->control().zoom(true);
  cmd->control().mouseWheelZoom(p, 0.0f);
  cmd->collideWithShips();
  // The same start as in the first collision test with no limit in the way, yet the result is 47
  // and not 73: the direction of the zoom decides.
  EXPECT_NEAR(cmd->getFocalParam().distance, 60.0f - 13.0f, 1e-3f);
}

TEST_F(CameraCollisionTest, InsideAFocusedHullTheEyeIsAlwaysPushedOut) {
  cmd->focus(Of({ship}), false, false, false);
  cmd->getFocalParam().target = vector3(0, 0, 0);
  // The eye is 15 from the centre of the very ship it looks at. These values are set by hand
  // because the focus would choose a distance that fits the ship.
  cmd->getFocalParam().distance = 15.0f;
  cmd->getCamera().setParam(cmd->getFocalParam());
  cmd->getCamera().update();
  OrbitParameters p = cmd->getFocalParam();
  cmd->control().zoom(true);
  cmd->control().mouseWheelZoom(p, 0.0f);
  cmd->collideWithShips();
  // The target is the hull's own centre, so there is no nearer place to go to, even while zooming
  // in. The distance becomes the radius of 10 plus 13.
  EXPECT_NEAR(cmd->getFocalParam().distance, 10.0f + 13.0f, 1e-3f);
}

TEST_F(CameraCommandTest, FollowingALargeFleetAllocatesNothingPerFrame) {
  if (!VR2_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizer build does not count";
  Selection fleet;
  // A grid of 25 by 20 ships, 40 units apart.
  for (int i = 0; i < 500; ++i) fleet.push_back(Ship({static_cast<float>(i % 25) * 40, 0, static_cast<float>(i / 25) * 40}));
  // Smoothing and collision are on here, so that their work for each frame is measured too.
  cmd->useInterpolation(true);
  cmd->useShipCollision(true);
  cmd->focus(fleet, false, true, false);
  fleet[0]->setVelocity(vector3(1, 0, 0));  // the fleet is followed, not waited on
  // Two frames run before counting, so that buffers which grow on first use have their size.
  Frame();
  Frame();
  // The counter is cleared before counting is switched on, and switched off before the assertion,
  // whose own allocations must not count.
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int i = 0; i < 10; ++i) Frame();
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
}

TEST_F(CameraCommandTest, FocusBackAndForwardStepThroughTheHistoryKeepingTheOrientation) {
  WorldSob* a = Ship({0, 0, 0});
  WorldSob* b = Ship({1000, 0, 0});
  cmd->focus(Of({a}), false, false, false);
  // The entries are compared by address, which needs them to stay where they are while the history
  // grows.
  FocalPoint* first = &cmd->current();
  cmd->focus(Of({b}), false, false, false);
  FocalPoint* second = &cmd->current();
  // The angle is set on the second entry only. Finding it on the first after focusBack shows that
  // stepping carries the present orientation along and does not bring back the stored one.
  cmd->getFocalParam().orbit = 123.0f;
  cmd->focusBack();
  EXPECT_EQ(&cmd->current(), first);
  EXPECT_FLOAT_EQ(cmd->getFocalParam().orbit, 123.0f);
  cmd->focusForward();
  EXPECT_EQ(&cmd->current(), second);
  cmd->focusForward();  // at the end the current entry stays
  EXPECT_EQ(&cmd->current(), second);
  // Clears the history but keeps the current entry, at the same address.
  cmd->resetCameraList();
  EXPECT_EQ(cmd->history().size(), 1u);
  EXPECT_EQ(&cmd->current(), second);
}

TEST_F(CameraCommandTest, AFocusWhileAScriptedMoveHoldsTheCameraDoesNothing) {
  WorldSob* ship = Ship({300, 0, 0});
  // No frame runs after this, so the 5 second move holds the camera for the rest of the test.
  cmd->interpolate({0, 0, 0}, {0, 0, 500}, {100, 0, 0}, {100, 0, 500}, 5.0f);
  const unsigned entries = cmd->history().size();
  cmd->focus(ship, false, false);
  cmd->focusBack();
  EXPECT_FALSE(cmd->focusOnFleet());
  EXPECT_EQ(cmd->history().size(), entries);
  EXPECT_FALSE(cmd->focusedOnShips());
}

// The camera reads the world and never writes what the step reads: a world stepped with the
// camera following, panning, zooming, colliding and moving between the steps ends exactly where
// the same world ends without it. Without a shake the camera draws nothing from rand.
TEST_F(CameraCommandTest, TheWorldStepsTheSameWithAndWithoutTheCamera) {
  // One complete run in the shared universe, returning each ship's coordinates after each step.
  // The two runs must differ in the camera alone.
  auto run = [this](bool withCamera) {
    std::vector<WorldSob*> ships;
    for (int i = 0; i < 12; ++i) {
      ships.push_back(Ship({static_cast<float>(i) * 30.0f, 0, static_cast<float>(i % 3) * 40.0f}));
      ships.back()->setVelocity(vector3(static_cast<float>(i % 4) - 1.5f, 0.5f, 1.0f));
    }
    Selection fleet;
    for (WorldSob* s : ships) fleet.push_back(s);
    Fakes::fleet = &fleet;
    cmd->useShipCollision(true);
    cmd->useInterpolation(true);
    // Both runs start rand from the same point.
    std::srand(77);
    std::vector<float> trace;
    for (int step = 0; step < 40; ++step) {
      universe->simulate();
      if (withCamera) {
        // The calls are spread over the 40 steps so that each kind of camera work overlaps with a
        // moving world. Step 20 starts a move of one second on a single ship, which takes about
        // ten steps at three frames each.
        if (step == 2) cmd->focus(fleet, true, true, true);
        if (step == 10) cmd->cameraPan(0.1f, 1.0f, -1.0f);
        if (step == 15) cmd->cameraZoom(true);
        if (step == 20) cmd->setFocusDistance(ships[3]->getPosition(), 200.0f, 1.0f, 1.0f, ships[3]->getSobID(), true);
        if (step == 30) cmd->focusOnFleet();
        for (int frame = 0; frame < 3; ++frame) {
          // The camera follows interpolated positions, so these are brought up to date before each
          // frame, as drawing would need.
          for (WorldSob* s : ships) s->getInterpolData().update(true, 0.0f);
          Frame(1.0f / 30.0f);
        }
      }
      for (WorldSob* s : ships) {
        trace.push_back(s->getPosition().x);
        trace.push_back(s->getPosition().y);
        trace.push_back(s->getPosition().z);
      }
    }
    // The next random number is part of the result. A single draw by the camera would shift it,
    // even if no ship had moved differently.
    trace.push_back(static_cast<float>(std::rand()));
    // The selection is local to this run, so the pointer has to go before it does. The ships are
    // then deleted, leaving the second run to start without them.
    Fakes::fleet = nullptr;
    for (WorldSob* s : ships) delete s;
    return trace;
  };
  const std::vector<float> plain = run(false);
  const std::vector<float> drawn = run(true);
  // Compared exactly, not within a tolerance: 40 steps of 12 ships with 3 coordinates, plus the
  // random number, make 1441 values.
  EXPECT_EQ(plain, drawn);
}

}  // namespace
