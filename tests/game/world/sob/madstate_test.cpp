// The animation states of mesh-carrying objects: the pair tables, a type's handler script, the
// script functions and the callbacks of the animators the handlers start, save and load, and
// the trace fixture "madstates".

#include "game/world/sob/madstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel.h"
#include "lua/luaconfig.h"
#include "model/anim/madheader.h"
#include "model/anim/mad_fixture.h"
#include "model/anim/madwriter.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/hierarchy/hierarchy_fixture.h"
#include "support/allocation_count.h"
#include "support/dettrace.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "support/temp_dir.h"
#include "tests/game/world/moving_save.h"
#include "game/world/upcalls.h"

namespace {

// The type "Tester": a root with a door and an arm. "Swing" moves the door (turn and slide)
// and the arm over 2 s with a loop from 0.5 to 1.5; "Turn" turns the door only; "Blink" lasts
// 0.2 s.
MadFile TesterAnimations() {
  // Curves are addressed by their place in file.curves: 0 turns the door, 1 slides it, 2 turns the
  // arm. The braces after each joint name below hold these places, so moving a curve here changes
  // what the animations play.
  MadFile file;
  file.curves = {LineCurve("Door_rotateY", 0, 0, 2, 1.5), LineCurve("Door_translateX", 0, 0, 2, 4.0),
                 LineCurve("Arm_rotateZ", 0, 0, 2, -1.0)};
  file.animations = {Animation("Swing", 0.0f, 2.0f, 0.5f, 1.5f, {{"Door", {0, 1}}, {"Arm", {2}}}),
                     Animation("Turn", 0.0f, 2.0f, 0.0f, 2.0f, {{"Door", {0}}}),
                     Animation("Blink", 0.0f, 0.2f, 0.0f, 0.2f, {{"Arm", {2}}})};
  return file;
}

// Each handler counts its runs in the global table "calls". Ship type names are kept in
// capitals, and the handlers are named after the type's name as kept.
const char* const kHandlers = R"(
calls = {}
function count(name) calls[name] = (calls[name] or 0) + 1 end
function TESTER_Normal_OnSet(h) count("Normal") end
function TESTER_CodeRed_OnSet(h) count("CodeRed") end
function TESTER_Closed_OnSet(h) count("Closed"); setState(h, "Closed", 0) end
function TESTER_Open_OnSet(h) count("Open"); startAnim(h, "Swing"); setPauseTime(h, "Swing", 1.0) end
function TESTER_Open_OnPause(h) count("OpenPause") end
function TESTER_Open_OnEnd(h) count("OpenEnd") end
function TESTER_NIS00_OnSet(h) startAnim(h, "Swing"); setLoopCount(h, "Swing", 2); setPauseTime(h, "Swing", 0.3) end
function TESTER_NIS00_OnPause(h) unpauseAnim(h, "Swing") end
function TESTER_NIS00_OnEnd(h) count("Swung"); startAnim(h, "Blink") end
function TESTER_NIS01_OnSet(h) stopAnim(h, "Swing"); startAnim(h, "Turn"); setLoopCount(h, "Turn", 1) end
)";

// Pairs: "Open" brings "CodeRed" along, "Normal" ends a manoeuvre; the rest is damaged.
const char* const kPairs = R"(
inclusive = { "Open", "CodeRed", "Nothing", "Open", "Open", "Closedx", "Docked" }
exclusive = { "Normal", "DoingFlightManeuver" }
)";

// At file scope, so the characters handed to FilePathHD::Create in SetUp stay in place after SetUp
// returns.
std::string s_dataDir;

// Makes the "Tester" type when the world asks for it, and hands back a static it is given
// unchanged. The animation import takes the joint tree, so the model comes first. Both files are
// read through the alias "data", so this works only after SetUp has written them and added the
// alias.
SobStatic* TesterStatic(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new SobWithMeshStatic(name, SobType::Ship);
  auto model = std::make_shared<SobStatic::Model>();
  model->hierarchy = std::move(ImportTree({Joint("Root", ""), Joint("Door", "Root", {1, 0, 0}), Joint("Arm", "Root")})
                                   .hierarchy);
  s->m_model = model;
  s->m_meshModel = std::make_shared<SobWithMeshStatic::Model>();
  std::string error;
  s->m_meshModel->animation.reset(MadHeader::import("data:Ship\\Tester\\Tester.mad", model->hierarchy.get(), &error));
  // EXPECT rather than ASSERT, because a googletest ASSERT can only leave a function that returns
  // void. A failed import is reported with its message and the static is still returned.
  EXPECT_NE(s->m_meshModel->animation, nullptr) << error;
  EXPECT_TRUE(madsLoadTypeStates(*s, "data:Ship\\Tester\\Tester.madState", error)) << error;
  return s;
}

// Each test makes ships of "Tester", drives them by setState or a line of script, and reads the
// outcome from the animator lists or from globals of the script state. That state lives from SetUp
// to TearDown, so its counts and globals outlast NewGame and a load within one test.
class MadStates : public vr2test::MovingSaveWorld {
 protected:
  void SetUp() override {
    // Set before the base class sets its world up, so the world has this creator from the start.
    create = &TesterStatic;
    MovingSaveWorld::SetUp();
    dir.write("Ship/Tester/Tester.madState", kHandlers);
    dir.write("Scripts/MeshAnimation.lua", kPairs);
    std::string error;
    dir.write("Ship/Tester/Tester.mad", "");
    ASSERT_TRUE(madWriteFile(TesterAnimations(), (dir.path() / "Ship/Tester/Tester.mad").string().c_str(), error))
        << error;
    s_dataDir = dir.path().string();
    ASSERT_TRUE(FilePath::AddAlias("data", "madstates", 20, FilePathHD::Create(s_dataDir.c_str(), SM_Read)));
    // A global that outlives a test. Script names that match no state fall back to it, so a value
    // left by an earlier test would make such a name switch a real state.
    madsCalledState = MADS_NoState;
    // Last, because the pair script it reads must already be written and reachable through the
    // alias.
    ASSERT_TRUE(MadsSystem::Startup());
  }
  // The world goes first, while the script state its objects' handlers run in still exists.
  void TearDown() override {
    MovingSaveWorld::TearDown();
    MadsSystem::Shutdown();
  }

  // Reads how often a handler has run since SetUp. The script's count() makes an entry at the
  // first run, so a handler that never ran reads as 0. PushTable and PopTable must stay paired, or
  // later reads would start from the wrong table.
  static int Calls(const char* name) {
    LuaConfig& lua = *MadsSystem::state();
    int value = 0;
    lua.PushTable("calls");
    lua.GetInt(name, value);
    lua.PopTable();
    return value;
  }
  // Runs a line of script with "h" standing for the object's handle.
  static void Script(const SobWithMesh& object, const std::string& line) {
    // The handle is a local of this one chunk, so two objects' scripts never see each other's "h".
    // Results a test wants to read with Number must be assigned to globals. The line break keeps
    // the tested line separate from the declaration.
    const std::string text = "local h = " + std::to_string(object.getMadState()->getHandle()) + "\n" + line;
    ASSERT_TRUE(MadsSystem::state()->RunString(text.c_str(), false)) << line;
  }
  // Starts from -99, which no test expects, so that a global GetFloat does not fill in is not
  // taken for a real 0.
  static float Number(const char* global) {
    float value = -99.0f;
    MadsSystem::state()->GetFloat(global, value);
    return value;
  }
  // Counts in the joint tree's own list, not in MadState's, so tests can check that the two agree.
  // The cast passes over animators that play no .mad animation, and names are compared by their
  // text.
  static int Running(const SobWithMesh& object, const char* name) {
    int n = 0;
    for (const MeshAnimator* a : object.getHierarchy()->getAnimators()) {
      const auto* mad = dynamic_cast<const AnimatorMad*>(a);
      if (mad != nullptr && std::string(mad->getAnimation()->name) == name) ++n;
    }
    return n;
  }
  // Advances the animators alone, by 0.1 s a step: 12 steps are 1.2 s. The object's own update is
  // not run.
  static void Steps(SobWithMesh& object, int n) {
    for (int i = 0; i < n; ++i) object.getHierarchy()->updateAnimators(0.1f);
  }

  vr2test::TempDir dir;
};

}  // namespace

TEST_F(MadStates, ANewObjectIsNormalAndItsHandlerRanOnce) {
  vr2test::SavedShip object("Tester");
  ASSERT_NE(object.getMadState(), nullptr);
  EXPECT_TRUE(object.getMadState()->getState(MADS_Normal));
  // From 1, because "Normal" is state 0 and is the one that is on.
  for (int32_t s = 1; s < MADS_Count; ++s) EXPECT_FALSE(object.getMadState()->getState(s)) << madsStateStrings[s];
  EXPECT_EQ(Calls("Normal"), 1);
  // The object plays from the animations its type imported; it holds the same pointer, not a copy.
  EXPECT_EQ(object.madHeader(), object.getStatic()->m_meshModel->animation.get());
}

TEST_F(MadStates, PairsSwitchOtherStatesWithoutTheirHandlers) {
  vr2test::SavedShip object("Tester");
  MadState& states = *object.getMadState();
  EXPECT_TRUE(states.setState(MADS_Open));
  EXPECT_TRUE(states.getState(MADS_CodeRed));
  EXPECT_EQ(Calls("CodeRed"), 0);
  EXPECT_EQ(Calls("Open"), 1);
  // The damaged pairs were skipped: "Open" brings nothing else along.
  EXPECT_EQ(madsInclusives[MADS_Open], (std::vector<int32_t>{MADS_CodeRed}));
  // "Docked" is the seventh name of the list and has no partner, so it forms no pair. The full
  // pairs before it are Open with CodeRed, Nothing with Open, and Open with Closedx; only the
  // first has two real states.
  EXPECT_FALSE(states.getState(MADS_Docked));
  // Switched on first, so that the exclusive pair of "Normal" has something to switch off.
  states.setState(MADS_DoingFlightManeuver);
  states.setState(MADS_Normal);
  EXPECT_FALSE(states.getState(MADS_DoingFlightManeuver));
  // A handler that switches its own state off: the answer is off.
  EXPECT_FALSE(states.setState(MADS_Closed));
  // The handler's own setState to 0 does not run it again: switching a state off calls no OnSet,
  // otherwise this would recurse.
  EXPECT_EQ(Calls("Closed"), 1);
  // Numbers that are no state read and write nothing.
  for (int32_t bad : {-1, 27, 28, 1000}) {
    EXPECT_FALSE(states.setState(bad)) << bad;
    EXPECT_FALSE(states.getState(bad)) << bad;
  }
}

TEST_F(MadStates, NamesThatAreNoStateAddressNothingUntilAHandlerRan) {
  vr2test::SavedShip object("Tester");
  // Making the object ran its "Normal" handler, so the called state is put back to none to stand
  // for a time before any handler.
  madsCalledState = MADS_NoState;
  Script(object, "setState(h, 'Sideways', 1); seen = getState(h, 'Sideways')");
  EXPECT_EQ(Number("seen"), 0.0f);
  for (int32_t s = 1; s < MADS_Count; ++s) EXPECT_FALSE(object.getMadState()->getState(s));
  // Inside a handler such a name is the handler's own state.
  madsCalledState = MADS_Docked;
  Script(object, "setState(h, 'Sideways', 1)");
  EXPECT_TRUE(object.getMadState()->getState(MADS_Docked));
  // "DeActivate" and "Deactivate" are different states, exactly as spelled.
  EXPECT_EQ(madsGetStateFromString("DefenseFieldDeActivate"), MADS_DefenseFieldDeActivate);
  EXPECT_EQ(madsGetStateFromString("CloakFieldDeactivate"), MADS_CloakFieldDeactivate);
  // Only the case of the first letter differs, and that is enough for no match. The answer is then
  // the called state, still "Docked" from above.
  EXPECT_EQ(madsGetStateFromString("cloakFieldDeactivate"), MADS_Docked);
}

TEST_F(MadStates, AHandleThatNamesNoLiveObjectDoesNothing) {
  int32_t gone = 0;
  {
    // Lives only in this block, so the handle kept in "gone" outlasts its object.
    vr2test::SavedShip object("Tester");
    gone = object.getMadState()->getHandle();
  }
  // Made after the first object died: if its handle were given out again, the script below would
  // start "Swing" on this one.
  vr2test::SavedShip other("Tester");
  const std::string text = "startAnim(" + std::to_string(gone) + ", 'Swing'); startAnim(12345, 'Swing'); " +
                           "n = getAnimLength(" + std::to_string(gone) + ", 'Swing')";
  ASSERT_TRUE(MadsSystem::state()->RunString(text.c_str(), false));
  EXPECT_EQ(Number("n"), 0.0f);
  EXPECT_EQ(Running(other, "Swing"), 0);
}

TEST_F(MadStates, StartAnimStartsOneAnimatorAndAgainAfterItEnded) {
  vr2test::SavedShip object("Tester");
  // The second call finds "Turn" already running and adds nothing; "Missing" is not in the file
  // and starts nothing.
  Script(object, "startAnim(h, 'Turn'); startAnim(h, 'Turn'); startAnim(h, 'Missing')");
  EXPECT_EQ(Running(object, "Turn"), 1);
  EXPECT_EQ(object.getMadState()->getAnimators().size(), 1u);
  // 2.5 s, past the 2 s of "Turn". An animator that ends leaves both the tree's list and
  // MadState's, which is what lets the next startAnim make a new one.
  Steps(object, 25);
  EXPECT_EQ(Running(object, "Turn"), 0);
  EXPECT_TRUE(object.getMadState()->getAnimators().empty());
  Script(object, "startAnim(h, 'Turn')");
  EXPECT_EQ(Running(object, "Turn"), 1);
}

TEST_F(MadStates, AnAnimationOfAStateRunsItsPauseAndEndHandlersAndStopAnimRunsNone) {
  vr2test::SavedShip object("Tester");
  object.getMadState()->setState(MADS_Open);
  ASSERT_EQ(Running(object, "Swing"), 1);
  // The handler asked for a pause at 1.0. Nine steps bring "Swing" to 0.9; the step that would
  // reach 1.0 pauses it instead, and the remaining steps do not move it. That is why the time read
  // below is 0.9 and not 1.0.
  Steps(object, 12);
  EXPECT_EQ(Calls("OpenPause"), 1);
  Script(object, "t = getTime(h, 'Swing'); p = getPauseTime(h, 'Swing')");
  EXPECT_NEAR(Number("t"), 0.9f, 1e-5f);
  EXPECT_NEAR(Number("p"), 1.0f, 1e-6f);
  Script(object, "unpauseAnim(h, 'Swing')");
  // From 0.9 another 1.2 s passes the end at 2.0. The pause does not strike a second time.
  Steps(object, 12);
  EXPECT_EQ(Calls("OpenEnd"), 1);
  EXPECT_EQ(Running(object, "Swing"), 0);
  // Started again by the state, then stopped early by a script: no handler.
  object.getMadState()->setState(MADS_Open);
  Script(object, "stopAnim(h, 'Swing')");
  // 3 s would be enough to reach both the pause and the end, so counts that stay at 1 show that
  // neither handler ran for the stopped animation.
  Steps(object, 30);
  EXPECT_EQ(Calls("OpenPause"), 1);
  EXPECT_EQ(Calls("OpenEnd"), 1);
  EXPECT_EQ(Running(object, "Swing"), 0);
  EXPECT_TRUE(object.getMadState()->getAnimators().empty());
}

// The object's own step advances its animators as the tree's update does: while one plays,
// once the list is back to the hold alone, and when a state starts another; for an object made
// new and for one made by a load.
TEST_F(MadStates, TheObjectsStepAdvancesItsAnimatorsAsTheTreesUpdateDoes) {
  // Drives two objects alike, one by its own update and the other by the tree's updateAnimators,
  // and compares them after each step. Times are compared exactly, not nearly: both ways must do
  // the same arithmetic.
  const auto compare = [](SobWithMesh& stepped, SobWithMesh& reference) {
    // -1 stands for no "Swing" running, so one object having it and the other not also shows as a
    // difference.
    const auto swingTime = [](const SobWithMesh& object) {
      const AnimatorMad* swing = object.getMadState()->findAnimator("Swing");
      return swing != nullptr ? swing->getCurrentTime() : -1.0f;
    };
    // The second round starts from a list that has run empty once. "Open" is still on then, and
    // setting it again runs its handler again.
    for (int round = 0; round < 2; ++round) {
      for (SobWithMesh* object : {&stepped, &reference}) object->getMadState()->setState(MADS_Open);
      for (int step = 0; step < 30; ++step) {
        // By step 12 both are paused at 0.9. The 18 steps left give 1.8 s, more than the 1.1 s
        // that remain, so each round ends with "Swing" gone.
        if (step == 12)
          for (SobWithMesh* object : {&stepped, &reference}) Script(*object, "unpauseAnim(h, 'Swing')");
        stepped.update(0.1f);
        reference.getHierarchy()->updateAnimators(0.1f);
        ASSERT_EQ(swingTime(stepped), swingTime(reference)) << round << " " << step;
        ASSERT_EQ(Running(stepped, "Swing"), Running(reference, "Swing")) << round << " " << step;
      }
      ASSERT_EQ(Running(stepped, "Swing"), 0) << round;
      ASSERT_TRUE(stepped.getHierarchy()->playsOnlyTheHold()) << round;
    }
  };
  std::vector<uint8_t> image;
  {
    vr2test::SavedShip stepped("Tester");
    vr2test::SavedShip reference("Tester");
    compare(stepped, reference);
    // Two objects times two rounds.
    EXPECT_EQ(Calls("OpenEnd"), 4);
    image = Save(ST_Normal, SSWM_Binary);
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "madstates.sav");
  ASSERT_TRUE(Load(data)) << data.failure();
  ASSERT_EQ(vr2test::restored().size(), 2u);
  compare(*vr2test::restored()[0]->getSobMeshPtr(), *vr2test::restored()[1]->getSobMeshPtr());
  // The counts were not reset by the load: 4 from before it and 4 from the restored pair.
  EXPECT_EQ(Calls("OpenEnd"), 8);
}

TEST_F(MadStates, TimesAndLengthsAreReadAndClampedWithinTheAnimation) {
  vr2test::SavedShip object("Tester");
  // The length is asked of a running animator, not of the file, so it is 0 before "Turn" starts
  // and 2 once it runs.
  Script(object, "notRunning = getAnimLength(h, 'Turn')");
  EXPECT_EQ(Number("notRunning"), 0.0f);
  Script(object, "startAnim(h, 'Turn'); length = getAnimLength(h, 'Turn'); running = isAnimRunning(h, 'Turn')");
  EXPECT_EQ(Number("length"), 2.0f);
  EXPECT_EQ(Number("running"), 1.0f);
  // Times are held to the 0 to 2 s of "Turn": -1 becomes 0, 0.5 stays, 7 becomes 2.
  const struct {
    const char* set;
    float time;
  } cases[] = {{"-1", 0.0f}, {"0.5", 0.5f}, {"7", 2.0f}};
  for (const auto& c : cases) {
    Script(object, std::string("setTime(h, 'Turn', ") + c.set + "); t = getTime(h, 'Turn')");
    EXPECT_EQ(Number("t"), c.time) << c.set;
  }
  Script(object, "setPauseTime(h, 'Turn', -3); p = getPauseTime(h, 'Turn'); setLoopCount(h, 'Turn', 4); n = getLoopCount(h, 'Turn')");
  EXPECT_EQ(Number("p"), 0.0f);
  EXPECT_EQ(Number("n"), 4.0f);
}

TEST_F(MadStates, AParameterNameInAnyCaseSelectsItsSource) {
  // A copy of the current table, so that only the two rotations are replaced and the other calls
  // stay as they are.
  WorldUpCalls world = worldUpCalls();
  world.horizontalRotation = [](MadOwner*, AnimatorParam*) { return 1.0f; };
  world.verticalRotation = [](MadOwner*, AnimatorParam*) { return 0.25f; };
  setWorldUpCalls(world);
  vr2test::SavedShip object("Tester");
  Script(object, "startParamAnim(h, 'Turn', 'horizontalrotation'); startParamAnim(h, 'Swing', 'VERTICALROTATION')");
  Script(object, "startParamAnim(h, 'Blink', 'Sideways')");
  // One step is needed because the source is asked when the animator updates. Its answer is a
  // share of the length: 1.0 of "Turn" is 2 s, 0.25 of "Swing" is 0.5 s. "Sideways" names no
  // source, so "Blink" stays at 0.
  Steps(object, 1);
  Script(object, "turn = getTime(h, 'Turn'); swing = getTime(h, 'Swing'); blink = getTime(h, 'Blink')");
  EXPECT_EQ(Number("turn"), 2.0f);
  EXPECT_EQ(Number("swing"), 0.5f);
  EXPECT_EQ(Number("blink"), 0.0f);
  // The table is shared by the whole program, so these functions are taken out before another test
  // uses it.
  world.horizontalRotation = nullptr;
  world.verticalRotation = nullptr;
  setWorldUpCalls(world);
}

TEST_F(MadStates, JointsAreHiddenAndGunsTrackedByName) {
  vr2test::SavedShip object("Tester");
  Script(object, "setJointVisible(h, 'Door', 0); setJointVisible(h, 'Nowhere', 0); trackGunJoint(h, 'Arm', 10, 20)");
  const HierarchyJoint* door = object.getHierarchy()->getStatic()->getJoint("Door");
  EXPECT_FALSE(object.getHierarchy()->findStackByStatic(door)->visible);
  // The gun track is an entry of the same list as the animations. Hiding a joint adds none, and
  // neither does a joint the tree lacks.
  ASSERT_EQ(object.getMadState()->getAnimators().size(), 1u);
  // A gun track never matches an animation name.
  EXPECT_EQ(object.getMadState()->findAnimator("Swing"), nullptr);
  Script(object, "trackGunJoint(h, 'Nowhere', 1, 2)");
  EXPECT_EQ(object.getMadState()->getAnimators().size(), 1u);
}

TEST_F(MadStates, AfterASaveAndLoadAnimatorsResumePausedOnesStayPausedAndEndHandlersRun) {
  std::vector<uint8_t> image;
  {
    vr2test::SavedShip object("Tester");
    object.getMadState()->setState(MADS_Open);   // Swing, pausing at 1.0
    // "Turn" is paused by a script and "Swing" by its pause time, so the image holds both kinds of
    // pause.
    Script(object, "startAnim(h, 'Turn'); setTime(h, 'Turn', 0.4); pauseAnim(h, 'Turn')");
    Script(object, "trackGunJoint(h, 'Arm', 0, 0)");  // not saved
    Steps(object, 12);
    ASSERT_EQ(Calls("OpenPause"), 1);
    image = Save(ST_Normal, SSWM_Binary);
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "madstates.sav");
  ASSERT_TRUE(Load(data)) << data.failure();
  ASSERT_EQ(vr2test::restored().size(), 1u);
  SobWithMesh& object = *vr2test::restored()[0]->getSobMeshPtr();
  MadState& states = *object.getMadState();
  EXPECT_TRUE(states.getState(MADS_Open));
  EXPECT_TRUE(states.getState(MADS_CodeRed));
  // Two of the three that ran: the gun track is left out of the image.
  ASSERT_EQ(states.getAnimators().size(), 2u);
  const AnimatorMad* swing = states.findAnimator("Swing");
  const AnimatorMad* turn = states.findAnimator("Turn");
  ASSERT_NE(swing, nullptr);
  ASSERT_NE(turn, nullptr);
  EXPECT_NEAR(swing->getCurrentTime(), 0.9f, 1e-5f);
  EXPECT_TRUE(swing->isPaused());
  EXPECT_TRUE(turn->isPaused());
  EXPECT_NEAR(turn->getCurrentTime(), 0.4f, 1e-6f);
  // The joints are on their stacks again.
  const HierarchyJoint* door = object.getHierarchy()->getStatic()->getJoint("Door");
  // "Swing" and "Turn" both move the door and have an entry each, on top of the one that is there
  // without them.
  EXPECT_EQ(object.getHierarchy()->findStackByStatic(door)->stack.size(), 3u);
  Script(object, "unpauseAnim(h, 'Swing')");
  Steps(object, 12);
  EXPECT_EQ(Calls("OpenEnd"), 1);
  // "Swing" ran from 0.9 past its end, while "Turn" is still paused and so remains.
  EXPECT_EQ(states.getAnimators().size(), 1u);
}

TEST_F(MadStates, ARestoredAnimatorWhoseAnimationIsGoneIsDroppedWithATrace) {
  std::vector<uint8_t> image;
  {
    vr2test::SavedShip object("Tester");
    Script(object, "startAnim(h, 'Blink'); startAnim(h, 'Turn')");
    image = Save(ST_Normal, SSWM_Binary);
  }
  // The image's "Blink" becomes a name the file lacks.
  const std::string bytes(image.begin(), image.end());
  const std::size_t at = bytes.find("Blink");
  ASSERT_NE(at, std::string::npos);
  // One letter is replaced by one letter, so lengths and offsets in the image stay right and only
  // the lookup of the name fails.
  image[at] = 'X';
  NewGame();
  vr2test::ReportCapture reports;
  SaveGameData data(image, SSWM_Binary, "madstates.sav");
  ASSERT_TRUE(Load(data)) << data.failure();
  const MadState& states = *vr2test::restored()[0]->getSobMeshPtr()->getMadState();
  ASSERT_EQ(states.getAnimators().size(), 1u);
  EXPECT_NE(states.findAnimator("Turn"), nullptr);
  EXPECT_TRUE(reports.contains("'Xlink'"));
}

namespace {

// The poses the step asks of the object's own copy, as its states answer them.
bool PosesMatchStates(const SobWithMesh& object) {
  // An object without states must answer off for each pose. The first difference is reported and
  // ends the check.
  const MadState* states = object.getMadState();
  const std::pair<SobWithMesh::MadPose, MADSTATE> poses[] = {{SobWithMesh::PoseCodeRed, MADS_CodeRed},
                                                             {SobWithMesh::PoseCodeGreen, MADS_CodeGreen},
                                                             {SobWithMesh::PoseFlightManeuver, MADS_DoingFlightManeuver}};
  for (const auto& [pose, state] : poses) {
    const bool expected = states != nullptr && states->getState(state);
    if (object.madPoseOn(pose) != expected) {
      ADD_FAILURE() << madsStateStrings[state] << " is " << expected << " but its copy is " << !expected;
      return false;
    }
  }
  return true;
}

// Packs the poses into one number, so an object's poses can be kept after it is gone: code red
// with a flight manoeuvre is 1 + 4 = 5.
uint8_t PosesOf(const SobWithMesh& object) {
  return static_cast<uint8_t>((object.madPoseOn(SobWithMesh::PoseCodeRed) ? 1 : 0) |
                              (object.madPoseOn(SobWithMesh::PoseCodeGreen) ? 2 : 0) |
                              (object.madPoseOn(SobWithMesh::PoseFlightManeuver) ? 4 : 0));
}

}  // namespace

TEST_F(MadStates, TheObjectsCopyOfItsPosesFollowsEveryChangeAndALoad) {
  // States switched by setState (with its pairs and a handler that switches its own state off),
  // by the flag alone and by script; numbers that are no state change nothing.
  const int32_t picks[] = {MADS_CodeRed, MADS_CodeGreen, MADS_DoingFlightManeuver, MADS_Normal, MADS_Open,
                           MADS_Closed,  MADS_Docked,    -1,                       MADS_Count, MADS_NoState};
  // A fixed seed, and mt19937 gives the same numbers on each platform, so a failing round and op
  // can be run again. It is seeded once, so the four rounds differ.
  std::mt19937 rng(66);
  for (int round = 0; round < 4; ++round) {
    std::vector<uint8_t> image;
    std::vector<uint8_t> saved;
    {
      std::vector<std::unique_ptr<vr2test::SavedShip>> objects;
      for (int i = 0; i < 3; ++i) objects.push_back(std::make_unique<vr2test::SavedShip>("Tester"));
      for (int op = 0; op < 120; ++op) {
        // Each draw is its own statement. Drawn within one expression, their order could depend on
        // the compiler.
        SobWithMesh& object = *objects[rng() % objects.size()];
        const int32_t state = picks[rng() % std::size(picks)];
        const bool on = (rng() & 1) != 0;
        switch (rng() % 3) {
          case 0: object.getMadState()->setState(state); break;
          case 1: object.getMadState()->setFlag(state, on); break;
          default:
            // Only real states have a name to hand to the script; other picks do nothing in this
            // branch. The + 1 steps over a leading character that the table's strings have and the
            // script's names do not.
            if (state >= 0 && state < MADS_Count)
              Script(object, std::string("setState(h, '") + (madsStateStrings[state] + 1) + "', " + (on ? "1" : "0") + ")");
        }
        ASSERT_TRUE(PosesMatchStates(object)) << "round " << round << " op " << op;
      }
      // Taken before the objects die at the end of this block; after the load only these numbers
      // are left to compare with.
      for (const auto& object : objects) saved.push_back(PosesOf(*object));
      image = Save(ST_Normal, SSWM_Binary);
    }
    NewGame();
    SaveGameData data(image, SSWM_Binary, "madstates.sav");
    ASSERT_TRUE(Load(data)) << data.failure();
    std::vector<uint8_t> loaded;
    for (const auto& restored : vr2test::restored()) {
      const SobWithMesh& object = *restored->getSobMeshPtr();
      EXPECT_TRUE(PosesMatchStates(object)) << "round " << round << " after the load";
      loaded.push_back(PosesOf(object));
    }
    // Both are sorted, so the test does not rely on the order in which a load restores objects.
    std::sort(saved.begin(), saved.end());
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, saved) << "round " << round;
    DeleteRestored();
  }
}

TEST_F(MadStates, AnImageWithADamagedStateChunkFailsItsLoad) {
  std::vector<uint8_t> image;
  {
    vr2test::SavedShip object("Tester");
    image = Save(ST_Normal, SSWM_Binary);
  }
  // The flag takes four bytes after this label. Being big-endian, its lowest byte is the one at +
  // 3, so writing 7 there makes the whole number 7.
  const std::size_t flag = vr2test::After(image, "m_madState:");
  ASSERT_LT(flag + 3, image.size());
  image[flag + 3] = 7;  // the present flag, big-endian
  NewGame();
  SaveGameData data(image, SSWM_Binary, "madstates.sav");
  EXPECT_FALSE(Load(data));
  EXPECT_NE(data.failure().find("m_madState has the present flag 7"), std::string::npos) << data.failure();
}

TEST_F(MadStates, StartingAndStoppingAnAnimationAllocatesOnlyTheAnimator) {
  if (!VR2_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizer build does not count allocations";
  vr2test::SavedShip object("Tester");
  // Lets the lists grow to the size they need first; the counted cycles then reuse that room.
  for (int warm = 0; warm < 4; ++warm) {
    ASSERT_NE(madsStartAnimation(&object, "Swing", false), nullptr);
    madsStopAnimation(&object, "Swing");
  }
  vr2test::g_allocations = 0;
  // Counting is on for the loop alone, so that what googletest allocates for its checks stays out.
  vr2test::g_countAllocations = true;
  for (int cycle = 0; cycle < 100; ++cycle) {
    madsStartAnimation(&object, "Swing", false);
    madsStopAnimation(&object, "Swing");
  }
  // Two allocations for each of the 100 cycles make the 200 expected below.
  vr2test::g_countAllocations = false;
  // The animator and the block of its joints, nothing else.
  EXPECT_EQ(vr2test::g_allocations, 200);
  EXPECT_TRUE(object.getMadState()->getAnimators().empty());
}

TEST(MadsPairTable, AMissingTableIsNoFailureAndOddPairsAreSkipped) {
  LuaConfig lua("pairs");
  // "Open" has two good pairs, which are kept in the order written. "Launched" is left without a
  // partner and adds nothing.
  ASSERT_TRUE(lua.RunString("inclusive = { 'Open', 'Closed', 'Open', 'Docked', 'Launched' }", false));
  std::vector<int32_t> lists[MADS_Count];
  EXPECT_FALSE(madsParsePairTable(lua, lists, "exclusive"));
  EXPECT_TRUE(madsParsePairTable(lua, lists, "inclusive"));
  EXPECT_EQ(lists[MADS_Open], (std::vector<int32_t>{MADS_Closed, MADS_Docked}));
  EXPECT_TRUE(lists[MADS_Launched].empty());
  std::vector<int32_t> longNames[MADS_Count];
  // The long name costs only its own pair. Reading goes on two names at a time, so "Closed" is
  // still paired with "Open" and not with the name before it.
  const std::string longName(256, 'x');
  ASSERT_TRUE(lua.RunString(("exclusive = { 'Open', '" + longName + "', 'Closed', 'Open' }").c_str(), false));
  EXPECT_TRUE(madsParsePairTable(lua, longNames, "exclusive"));
  EXPECT_TRUE(longNames[MADS_Open].empty());
  EXPECT_EQ(longNames[MADS_Closed], (std::vector<int32_t>{MADS_Open}));
}

TEST(MadsSystemStartup, AMissingPairScriptLeavesTheTablesEmptyAndTheRowSucceeds) {
  vr2test::ReportCapture reports;
  // Left in on purpose: the table must be emptied even when there is no script to fill it.
  madsInclusives[MADS_Open] = {MADS_Closed};
  LuaConfig lua("states");
  EXPECT_TRUE(MadsSystem::BindToLua(lua, "data:Scripts\\NoSuchFile.lua"));
  EXPECT_TRUE(madsInclusives[MADS_Open].empty());
  EXPECT_TRUE(reports.contains("NoSuchFile.lua"));
  // There is no fixture to do this here, and it must come before the local script state is
  // destroyed.
  MadsSystem::Shutdown();
}

TEST_F(MadStates, AHandlerScriptThatDoesNotRunFailsWithItsMessage) {
  // The function has no "end", so the text does not compile.
  dir.write("Ship/Bad/Bad.madState", "function Bad_Open_OnSet(h)");
  MadStateStatic handlers("data:Ship\\Bad\\Bad.madState", "Bad", nullptr);
  EXPECT_TRUE(handlers.failed());
  EXPECT_EQ(handlers.error(), "MadStateStatic: Error: Could not load (data:Ship\\Bad\\Bad.madState)");
  // A type without a handler script is no failure. It merely has nothing loaded, and each handler
  // asked of it is kNoHandler.
  MadStateStatic none("data:Ship\\None\\None.madState", "None", nullptr);
  EXPECT_FALSE(none.failed());
  EXPECT_FALSE(none.loaded());
  EXPECT_EQ(none.handler(MADS_Open, MadStateStatic::OnSet), MadStateStatic::kNoHandler);
}

// Trace fixture "madstates": 20 objects opening and closing the two-joint "Swing" with loops
// and pauses for 300 steps; the same run saved and loaded at step 150 goes on bit for bit.
TEST_F(MadStates, TraceOfTwentyObjectsOpeningAndClosing) {
  // One step of all objects, used for both the full run and the resumed one. An object's place in
  // the list sets its phase and its place in the trace, so the restored objects must come in the
  // order they were made.
  auto step = [](std::vector<SobWithMesh*>& objects, uint32_t s, vr2test::DetTrace& trace) {
    trace.Step(s);
    for (std::size_t k = 0; k < objects.size(); ++k) {
      SobWithMesh& object = *objects[k];
      // A cycle of 80 steps, shifted by 13 for each object so that no two of the 20 are in step.
      // Object 0 opens at steps 0, 80, 160 and 240 and turns at 55, 135, 215 and 295; object 1
      // turns at 42 and opens at 67.
      const uint32_t phase = (s + 13u * static_cast<uint32_t>(k)) % 80u;
      if (phase == 0) object.getMadState()->setState(MADS_NIS00);
      if (phase == 55) object.getMadState()->setState(MADS_NIS01);
      object.getHierarchy()->updateAnimators(0.1f);
      for (const char* joint : {"Door", "Arm"}) {
        matrix4 m;
        object.getHierarchy()->getConcatenatedDeterministicMatrix(object.getHierarchy()->getStatic()->getJoint(joint), m);
        trace.Add(m.GetRow(3));
        trace.Add(m.GetRow(0));
      }
      for (const MeshAnimator* a : object.getMadState()->getAnimators())
        if (const auto* mad = dynamic_cast<const AnimatorMad*>(a)) trace.Add(mad->getCurrentTime());
    }
  };
  vr2test::DetTrace trace("madstates", "f3d50fb7a246adc6587e2eb9a468f31c");
  std::vector<uint8_t> image;
  {
    std::vector<std::unique_ptr<vr2test::SavedShip>> ships;
    std::vector<SobWithMesh*> objects;
    for (int k = 0; k < 20; ++k) {
      ships.push_back(std::make_unique<vr2test::SavedShip>("Tester"));
      objects.push_back(ships.back().get());
    }
    for (uint32_t s = 0; s < 300; ++s) {
      // Saved before step 150 is taken, so the image holds the outcome of step 149 and the resumed
      // run begins with step 150.
      if (s == 150) image = Save(ST_Normal, SSWM_Binary);
      step(objects, s, trace);
    }
  }
  NewGame();
  SaveGameData data(image, SSWM_Binary, "madstates.sav");
  ASSERT_TRUE(Load(data)) << data.failure();
  std::vector<SobWithMesh*> objects;
  for (auto& sob : vr2test::restored()) objects.push_back(sob->getSobMeshPtr());
  ASSERT_EQ(objects.size(), 20u);
  vr2test::DetTrace resumed("madstates_resumed");
  for (uint32_t s = 150; s < 300; ++s) step(objects, s, resumed);
  const std::string all = trace.text();
  const std::string tail = resumed.text();
  // An empty text would match the end of anything, and the comparison below would prove nothing.
  ASSERT_FALSE(tail.empty());
  // The resumed run must equal the last 150 steps of the full one, text for text.
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
  // Each object opens three or four times in 300 steps. More than one finished swing for each
  // object on average shows that the end handlers took part and the trace is not one of idle
  // objects.
  EXPECT_GT(Calls("Swung"), 20);
}
