/*
 * Exercises the visuals of world objects by changing the state they read (visibility level,
 * health, a tint, an owner) and then updating them with chosen time steps. The checks read back
 * alpha, visibility, recorded model variables or recorded effect calls. The fixture brings up the
 * global services the visuals lean on and closes them in reverse order, while tests that swap an
 * up-call table put it back themselves. Player 0 is the viewer throughout, so an object of the
 * other player is subject to what player 0's sensors have spotted.
 */
#include "game/view/visuals/sobvisuals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/players/player.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/upcalls.h"
#include "game/view/camera.h"
#include "game/weapons/weaponfire.h"
#include "game/view/visuals/simvis.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/world/itweak.h"
#include "game/world/physics/physicsengine.h"
#include "support/run_paths.h"
#include "tests/game/world/test_sob.h"
#include "tests/game/world/static_creators.h"

namespace {

// Creator for the ship type record, installed by the fixture; the name alone selects the sensor
// and death settings, so a test picks its behaviour by naming its ship. A record passed in for
// reuse is refilled rather than replaced, and the cast relies on it having been made here.
SobStatic* MeshStatic(const std::string& name, SobStatic* reuse) {
  auto* s = reuse ? static_cast<SobWithMeshStatic*>(reuse) : new SobWithMeshStatic(name, SobType::Ship);
  s->m_visibleInSecondary = name == "SECONDARY" ? 1 : 0;
  // Names other than these two get a die time of 0.
  s->m_sobDieTime = name == "SLOWDEATH" || name == "DEATH" ? 4.0f : 0.0f;
  s->m_deadSobFadeTime = name == "SLOWDEATH" ? 0.25f : 1.0f;
  return s;
}

class MeshShip : public SobWithMesh {
 public:
  explicit MeshShip(const char* name, Player* owner) : SobWithMesh(SobType::Ship, name, owner) {}
  using Sob::SetFlag;
};

// Notes what the visual sets on its model.
class NotingVis : public RenderModelVis {
 public:
  using RenderModelVis::RenderModelVis;
  // Forwards after noting, so the base class still does its own work.
  void setEffectVariable(const char* name, float value, float t) override {
    variables.push_back(std::string(name) + "=" + std::to_string(value));
    RenderModelVis::setEffectVariable(name, value, t);
  }
  std::vector<std::string> variables;
};

class Visuals : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    // Set before the base setup, and undone last in TearDown, so the two player slots hold for the
    // whole life of the fixture's objects.
    Visibility::setPlayerSlotsForTests([] { return 2u; });
    SobIDGame::SetUp();
    PhysicsEngine::startup();
    FilePath::RemoveAllAliases();
    // Has to follow the clearing of the aliases, which would remove it again.
    ASSERT_TRUE(FilePath::AddAlias("data", "tree", 10, FilePathHD::Create((std::string(vr2test::SourcePath()) + "/data").c_str(), SM_Read)));
    ASSERT_TRUE(ITweak::initialize());
    vr2test::setStaticCreate(SobType::Ship, &MeshStatic);
    ASSERT_TRUE(FogOfWarVis::Startup());
  }
  void TearDown() override {
    // Undoes SetUp from the last step to the first. The static creator is taken out before the
    // type records are closed.
    FogOfWarVis::Shutdown();
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    staticClose();
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
    PhysicsEngine::shutdown();
    SobIDGame::TearDown();
    Visibility::setPlayerSlotsForTests(nullptr);
  }
  // Steps the visual's fades by dt for the viewing player 0.
  static void Step(RenderModelVis& vis, float dt) { vis.updateAlpha(dt, 0); }

  // Both players are fixture members, built before SetUp and destroyed after TearDown, so ships
  // local to a test can keep pointers to them.
  Player me{0, 0};
  Player enemy{1, 0};
};

TEST_F(Visuals, TheFogFadeFollowsWhatTheViewingPlayerSees) {
  struct Case {
    const char* name;
    const char* type;
    bool mine;
    int before, after;  // visibility level for player 0 before and after the change
    std::vector<float> alphas;  // after each further half second
  };
  // Full alpha takes 2 s to gain or lose, so each half second moves it by 0.25. The first case
  // climbs 0.25, 0.5, 0.75, 1.0 and then stays at 1.0; the third falls by the same steps to 0.
  const Case cases[] = {
      {"an enemy coming into view fades in over 2 s", "PLAIN", false, 0, 2, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
      {"an own ship is at full alpha at once", "PLAIN", true, 0, 2, {1.0f, 1.0f}},
      {"secondary sensors fade a ship out", "PLAIN", false, 2, 1, {0.75f, 0.5f, 0.25f, 0.0f}},
      {"unless its type shows on secondary sensors", "SECONDARY", false, 2, 1, {1.0f, 1.0f}},
      {"an enemy lost from view fades out", "PLAIN", false, 2, 0, {0.75f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshShip ship(c.type, c.mine ? &me : &enemy);
    RenderModelVis vis(&ship);
    Visibility* seen = ship.getVisibility();
    seen->clearAll();
    if (c.before == 2) seen->primarySensorsSpot(0);
    if (c.before == 1) seen->secondarySensorsSpot(0);
    // Settle on the first level (own ships and first sightings jump there).
    vis.updateAlpha(0.0f, 0);
    // Ten seconds is far longer than the 2 s fade, so whatever the first level started has
    // finished before the change.
    Step(vis, 10.0f);
    // Clearing first lets a case lower the level. With an after of 0 neither call below runs, and
    // this clear is the whole change.
    seen->clearAll();
    if (c.after == 2) seen->primarySensorsSpot(0);
    if (c.after == 1) seen->secondarySensorsSpot(0);
    // Lets the visual notice the new level without spending time, so the first half second below
    // is measured from the start of the fade.
    Step(vis, 0.0f);
    for (float expected : c.alphas) {
      Step(vis, 0.5f);
      EXPECT_FLOAT_EQ(vis.getAlpha(), expected);
    }
  }
}

TEST_F(Visuals, OnlyTheLevelAtTheUpdateCounts) {
  MeshShip ship("PLAIN", &enemy);
  RenderModelVis vis(&ship);
  Step(vis, 1.0f);
  // The starting point has to be 0: a fade wrongly started by the brief sighting would then show
  // as 0.5 after the next one-second step.
  ASSERT_EQ(vis.getAlpha(), 0.0f);
  // Seen and lost again between two updates: nothing started.
  ship.getVisibility()->primarySensorsSpot(0);
  ship.getVisibility()->clearAll();
  Step(vis, 1.0f);
  EXPECT_EQ(vis.getAlpha(), 0.0f);
}

TEST_F(Visuals, WithFogOfWarVisualsOffTheAlphaIsExactlyOne) {
  MeshShip ship("SLOWDEATH", &enemy);
  RenderModelVis vis(&ship);
  vis.setBaseAlpha(0.3f);
  Step(vis, 1.0f);
  EXPECT_EQ(vis.getAlpha(), 0.0f);
  *FogOfWarVis::Instance() = false;
  // No update runs between turning the switch off and this read, so getAlpha consults the switch
  // itself, and both the fog fade and the 0.3 base alpha drop out.
  EXPECT_EQ(vis.getAlpha(), 1.0f);
  // The viewer hears of it too.
  ViewUpCalls view;
  // The table is filled and called locally, never installed, so there is nothing to restore.
  visualsFillViewUpCalls(view);
  EXPECT_FALSE(view.fogOfWarEnabled());
  EXPECT_EQ(view.meshAlpha(&ship), 1.0f);  // no visual on the object itself: 1
}

TEST_F(Visuals, DeathHoldsThenFadesOverTheLastPartOfTheDieTime) {
  struct Case {
    const char* type;
    std::vector<std::pair<float, float>> alphaAt;  // seconds after death, alpha
  };
  // The fade takes the die time multiplied by the fade fraction and ends with it. SLOWDEATH has 4
  // s and 0.25, so it holds at 1 until 3 s and is at 0.5 by 3.5 s. DEATH has 4 s and 1.0, so it
  // fades from the start and has 0.75 left after 1 s.
  const Case cases[] = {
      {"SLOWDEATH", {{1.0f, 1.0f}, {2.9f, 1.0f}, {3.0f, 1.0f}, {3.5f, 0.5f}, {4.0f, 0.0f}}},
      {"DEATH", {{1.0f, 0.75f}, {2.0f, 0.5f}, {4.0f, 0.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MeshShip ship(c.type, &me);
    ship.getVisibility()->primarySensorsSpot(0);
    RenderModelVis vis(&ship);
    Step(vis, 0.1f);
    ASSERT_EQ(vis.getAlpha(), 1.0f);
    ship.forceCurrentHealthTo(0.0f);
    vis.onHealthChange(-100.0f);
    // Carried from one point to the next, so the times in alphaAt must ascend; a time already
    // passed would run no update.
    float now = 0.0f;
    const Camera camera;
    for (const auto& [at, alpha] : c.alphaAt) {
      // The whole update runs the death fade; the camera is not read without effects.
      while (now < at - 1e-4f) {
        // Steps are at most 0.1 s and the last is shortened to land on the requested time. The
        // small margin in the loop condition keeps rounding from adding a sliver of a step.
        const float dt = std::min(0.1f, at - now);
        vis.update(camera, now, dt, 0);
        now += dt;
      }
      EXPECT_NEAR(vis.getAlpha(), alpha, 1e-3f) << "at " << at;
    }
  }
}

TEST_F(Visuals, DamageFollowsTheHealthClampedToItsRange) {
  MeshShip ship("PLAIN", &me);
  NotingVis vis(&ship);
  const float max = ship.getMaxHealth();
  ship.forceCurrentHealthTo(0.0f);
  vis.onHealthChange(-max);
  ship.forceCurrentHealthTo(max * 0.25f);
  // The amount passed here does not match the real change, yet Damage comes out as 1 - 0.25 =
  // 0.75: the value is taken from the ship's health, which must therefore be set before the call.
  vis.onHealthChange(1.0f);
  // Comparing the whole list also checks that each health change sets the variable exactly once.
  EXPECT_EQ(vis.variables, (std::vector<std::string>{"Damage=1.000000", "Damage=0.750000"}));
}

TEST_F(Visuals, ATintLastsItsCountOfUpdates) {
  MeshShip ship("PLAIN", &me);
  RenderModelVis vis(&ship);
  const Camera camera;
  vis.setAdditiveColour(vector4(1, 0, 0, 1), RenderModelVis::Steady, 3);
  std::vector<bool> active;
  for (int i = 0; i < 5; ++i) {
    vis.update(camera, 0.0f, 0.1f, 0);
    active.push_back(vis.hasAdditiveColour());
  }
  // Three updates draw it, the fourth removes it.
  EXPECT_EQ(active, (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(Visuals, MarkerPositionsAreFalseBelowZeroAndTheObjectsPlaceBeyondTheMarkers) {
  MeshShip ship("PLAIN", &me);
  // The fallback position comes from the interpolation data, so that is where the test puts the
  // ship.
  ship.getInterpolData().resetTransform(vector3(5, 6, 7), matrix3::ident);
  RenderModelVis vis(&ship);
  vector3 at(1, 1, 1);
  EXPECT_FALSE(vis.getMarkerPosition(-1, at));
  // A refused marker leaves the caller's vector as it was.
  EXPECT_EQ(at, vector3(1, 1, 1));
  ASSERT_TRUE(vis.getMarkerPosition(40, at));
  EXPECT_EQ(at, vector3(5, 6, 7));
  // An unknown name gives -1, the same number that getMarkerPosition refuses above.
  EXPECT_EQ(vis.getMarkerID("Nowhere"), -1);
}

TEST_F(Visuals, TheFactoryMakesTheVisualOfEachKind) {
  SquadronsUpCalls squadrons;
  // The chain is set up in order: the visuals fill the squadron table, the factory fills the world
  // table, and the objects built in the loop reach the factory through the latter.
  visualsFillUpCalls(squadrons);
  setSquadronsUpCalls(squadrons);
  struct Case {
    SobType type;
    const char* kind;
  };
  const Case cases[] = {
      {SobType::Ship, "ship"},           {SobType::WeaponFire, "other"}, {SobType::Asteroid, "model"},
      {SobType::Missile, "model"},       {SobType::Cloud, "model"},      {SobType::Volume, "none"},
      {SobType::Formation, "none"},      {SobType::Weapon, "none"},      {SobType::DefenseField, "none"},
      {SobType::Waypoint, "none"},
  };
  vr2test::InstallPlainStatics();
  WorldUpCalls world = worldUpCalls();
  SobFactory::fillUpCalls(world);
  setWorldUpCalls(world);
  for (const Case& c : cases) {
    SCOPED_TRACE(SobTypeName(c.type));
    // The object's own constructor asks the factory.
    vr2test::TestSob sob(c.type);
    SobVis* vis = sob.getSobVis();
    // ShipVis is tried first so that a visual matching both classes counts as a ship; "other" is a
    // visual that is neither.
    const std::string kind = dynamic_cast<ShipVis*>(vis) != nullptr          ? "ship"
                             : dynamic_cast<RenderModelVis*>(vis) != nullptr ? "model"
                             : vis != nullptr                                ? "other"
                                                                             : "none";
    EXPECT_EQ(kind, c.kind);
  }
  EXPECT_EQ(SobFactory::instance()->createSobVis(nullptr, nullptr), nullptr);
  // The checks above do not end the test when they fail, so this cleanup is still reached and
  // later tests start with empty tables.
  setSquadronsUpCalls({});
  setWorldUpCalls({});
  SobFactory::shutdown();
}

TEST_F(Visuals, AHyperspaceWindowThatWasNeverMadeIsDead) {
  MeshShip ship("PLAIN", &me);
  ShipVis vis(&ship);
  EXPECT_TRUE(vis.isHyperspaceFXDead());
  // No effect manager: nothing is made and an empty sound name plays nothing.
  EXPECT_FALSE(vis.startHyperspaceFX(vector3::zero, matrix3::ident, 1, 1, 1, nullptr, ""));
  EXPECT_TRUE(vis.isHyperspaceFXDead());
  EXPECT_FALSE(visualsIsVisHyperspacing(&ship));
}

// A shot that never collides: only its owner matters to its visual.
class OwnedShot : public WeaponFire {
 public:
  explicit OwnedShot(Sob* owner) : WeaponFire("Bolt", owner) {}
  void PerformCollisionDetection() override {}
};

TEST_F(Visuals, AShotIsShownOnlyWhileTheViewingPlayerSeesItsOwner) {
  struct Case {
    const char* name;
    int level;  // the owner's visibility level for player 0
    bool shown;
  };
  const Case cases[] = {
      {"an owner out of sight", 0, false},
      {"an owner on secondary sensors only", 1, false},
      {"an owner in plain view", 2, true},
  };
  MeshShip owner("PLAIN", &enemy);
  OwnedShot shot(&owner);
  // One visual serves all the cases, so the last one also shows that a hidden shot appears again
  // at the next update, with no fade in between.
  WeaponFireVis vis(&shot);
  const Camera camera;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Visibility* seen = owner.getVisibility();
    seen->clearAll();
    if (c.level == 2) seen->primarySensorsSpot(0);
    if (c.level == 1) seen->secondarySensorsSpot(0);
    vis.update(camera, 0.0f, 0.1f, 0);
    EXPECT_EQ(vis.isVisible(), c.shown);
  }
}

TEST_F(Visuals, AShotOfADestroyedOwnerKeepsItsLastAnswer) {
  for (const bool seenLast : {true, false}) {
    SCOPED_TRACE(seenLast ? "seen when destroyed" : "unseen when destroyed");
    auto owner = std::make_unique<MeshShip>("PLAIN", &enemy);
    if (seenLast) owner->getVisibility()->primarySensorsSpot(0);
    OwnedShot shot(owner.get());
    WeaponFireVis vis(&shot);
    const Camera camera;
    // This update, made while the owner still exists, gives the answer that has to be kept.
    vis.update(camera, 0.0f, 0.1f, 0);
    ASSERT_EQ(vis.isVisible(), seenLast);
    owner.reset();
    // Destroying the owner clears the shot's link to it, so the updates below run with no owner at
    // all.
    ASSERT_EQ(shot.getOwner(), nullptr);
    // Two frames, so that an answer lost during the first ownerless update would show in the
    // second.
    for (int frame = 0; frame < 2; ++frame) {
      vis.update(camera, 0.0f, 0.1f, 0);
      EXPECT_EQ(vis.isVisible(), seenLast);
    }
  }
}

TEST_F(Visuals, TheShotTestAnswersForNothingAndForObjectsThatAreNoShots) {
  WeaponFireVis::ECVisUpdate test;
  EXPECT_FALSE(test.IsVisible(nullptr));
  // An unseen ship is still no shot: only weapon fire is hidden by its owner.
  MeshShip ship("PLAIN", &enemy);
  EXPECT_TRUE(test.IsVisible(&ship));
}

// Notes the updates and placements a visual asks of its attached effects.
class NotingContainer final : public EffectContainerBase {
 public:
  // Shared by all containers because the visuals hold them and the test has no pointer to one; it
  // must be emptied before use.
  static inline std::vector<std::string> log;
  unsigned attachEffect(const char*, const char*, unsigned long, float, const vector3&, const matrix3&) override { return 0; }
  void update(const Camera&, float, float dt, bool visible) override {
    log.push_back("update " + std::to_string(dt) + (visible ? " shown" : " hidden"));
  }
  void place(const Camera&, bool visible) override { log.push_back(visible ? "place shown" : "place hidden"); }
  void deleteEffect(unsigned) override {}
  void setEffectFarMode(unsigned, bool) override {}
  void setEffectScale(unsigned, float) override {}
  void setEffectFadeT(unsigned, float) override {}
  void setEffectLength(unsigned, float) override {}
  void setEffectNlips(unsigned, float) override {}
  void addEffectFlag(unsigned, unsigned) override {}
  void addVisUpdate(EffectContainerVisUpdate*) override {}
};


// A drawn picture that takes no time (simrun's) still places the effects on their objects, with
// the shot's effects shown only while its owner is seen; the frame's update alone passes on
// its elapsed time, which the effects take as a paused game.
TEST_F(Visuals, PlacingTheEffectsAdvancesNothingAndKeepsTheShotsVisibility) {
  const EffectsUpCalls saved = effectsUpCalls();
  EffectsUpCalls fx = saved;
  fx.makeContainer = [](SobVis*, const Sob*, RenderModelInstance*) -> EffectContainerBase* { return new NotingContainer; };
  // Installed before the visuals are made, so the containers they ask for are the noting ones.
  setEffectsUpCalls(fx);
  NotingContainer::log.clear();
  MeshShip owner("PLAIN", &enemy);
  OwnedShot shot(&owner);
  {
    WeaponFireVis fire(&shot);
    RenderModelVis model(&owner);
    const Camera camera;
    fire.update(camera, 0.0f, 0.0f, 0);
    fire.placeEffects(camera);
    // Spotted after the single update, so the next placement has to work out the visibility afresh
    // for the log to turn from hidden to shown.
    owner.getVisibility()->primarySensorsSpot(0);
    fire.placeEffects(camera);
    EXPECT_TRUE(fire.isVisible());
    model.placeEffects(camera);
  }
  // Put back once the inner scope has destroyed both visuals, so their whole life falls under the
  // noting table.
  setEffectsUpCalls(saved);
  // One update for three placements: placing adds no update entry, and the zero elapsed time
  // arrives unchanged.
  EXPECT_EQ(NotingContainer::log,
            (std::vector<std::string>{"update 0.000000 hidden", "place hidden", "place shown", "place shown"}));
}

}  // namespace
