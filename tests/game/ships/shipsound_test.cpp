// Ships' sounds: engine and continuous emitters by the engines' usage, the quarter-second
// timers and the local player's view, through recording fakes of the sound interfaces that
// the ships' up-calls answer.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>
#include <vector>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/shipsound.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/sobvis.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"
#include "support/allocation_counters.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

class PlainVis : public SobVis {
 public:
  void init() override {}
  void onHealthChange(float) override {}
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  void postRestore() override {}
  EmitterContainer emitters;
};

// The sound system: numbers its emitters from 1 and logs adds and removes by slot patch.
class RecordingEmitters final : public ShipSoundEmitters {
 public:
  int AddEmmiter(int32_t patch, const vector3& position) override {
    if (refuse) return -1;
    const int e = next++;
    live[e] = patch;
    at[e] = position;
    log.push_back("add " + std::to_string(patch));
    return e;
  }
  void RemoveEmmiter(int emitter, bool release) override {
    log.push_back("remove " + std::to_string(live[emitter]) + (release ? " now" : ""));
    live.erase(emitter);
  }
  void EmmiterSetPosition(int, const vector3&) override { ++moves; }
  void EmmiterSetVelocity(int, const vector3&) override {}
  void EmmiterSetHeading(int, const vector3&) override {}
  std::vector<std::string> take() { return std::exchange(log, {}); }

  int next = 1;
  bool refuse = false;
  int moves = 0;
  std::map<int, int32_t> live;
  std::map<int, vector3> at;
  std::vector<std::string> log;
};

// The visual: a plain visual's container; the marker "nose" is id 7 at (0, 0, 50).
class RecordingVisual final : public ShipSoundVisual {
 public:
  EmitterContainer* getEmitterContainer(SobVis& visual) override {
    return withContainer ? &static_cast<PlainVis&>(visual).emitters : nullptr;
  }
  int getMarkerID(SobVis&, const char* name) override { return std::string(name) == "nose" ? 7 : -1; }
  bool getMarkerPosition(SobVis&, int id, vector3& out) override {
    if (id != 7) return false;
    out = vector3(0, 0, 50);
    return true;
  }
  bool withContainer = true;
};

// The running test's fakes, which the ships' up-calls answer.
RecordingEmitters* s_sound = nullptr;
RecordingVisual* s_visual = nullptr;

// Fills (or, without a sound system, empties) the ships' sound up-calls.
void InstallSounds(bool withSound) {
  ShipsUpCalls ships = shipsUpCalls();
  ships.soundEmitters = nullptr;
  if (withSound) ships.soundEmitters = []() -> ShipSoundEmitters* { return s_sound; };
  ships.soundVisual = []() -> ShipSoundVisual* { return s_visual; };
  setShipsUpCalls(ships);
}

class ShipSoundTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    WorldUpCalls hooks = worldUpCalls();
    hooks.createSobVis = [](Sob*, SaveGameData*) -> SobVis* { return new PlainVis; };
    setWorldUpCalls(hooks);
    s_sound = &sound;
    s_visual = &visual;
    InstallSounds(true);
    const uint8_t rules[16] = {7};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(rules)));
    GameSettings::Instance()->setLevel(MD5Hash(), 2);
    ASSERT_TRUE(GameSettings::Instance()->addPlayer(0, 0, PST_Human, L"me"));
    ASSERT_EQ(GameSettings::Instance()->GetLocalPlayerIndex(), 0);
    Ship::setControllerForTests(nullptr);  // the ships' own steering
    DefineShip("Hummer", "s.controllerType = 'Ship'");
    ShipStatic* type = Type("Hummer");
    ASSERT_NE(type, nullptr);
    // Patch n + 10 in slot n.
    for (uint32_t slot = 0; slot < 6; ++slot) type->m_patchMarkers[slot].patchID = static_cast<int32_t>(slot + 10);
  }
  void TearDown() override {
    s_sound = nullptr;
    s_visual = nullptr;
    GameSettings::Shutdown();
    setWorldUpCalls({});
    ShipTest::TearDown();
  }

  Ship& Hummer() {
    Ship& ship = NewShip("Hummer");
    ship.sobVisInit();
    ship.getVisibility()->visualSpot(0);
    return ship;
  }
  static void SetUsage(Ship& ship, float main) {
    auto* c = dynamic_cast<ShipController*>(ship.getShipController());
    ASSERT_NE(c, nullptr);
    c->m_mainEngineUsage = main;
  }
  // Steps of 0.1 s at the usage; what the sound system was asked for in each.
  std::vector<std::vector<std::string>> Run(Ship& ship, float usage, int steps) {
    SetUsage(ship, usage);
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < steps; ++i) {
      ship.updateSounds(0.1f);
      out.push_back(sound.take());
    }
    return out;
  }


 public:
  ShipStatic* HummerType() { return Type("Hummer"); }
  RecordingEmitters sound;
  RecordingVisual visual;
  using Steps = std::vector<std::vector<std::string>>;
  const std::vector<std::string> engines = {"add 10", "add 12", "add 14"};
  const std::vector<std::string> continuous = {"add 11", "add 13", "add 15"};
};

TEST_F(ShipSoundTest, EnginesStartAfterAQuarterSecondOfWorkAndStopAfterAQuarterSecondOfQuiet) {
  Ship& ship = Hummer();
  // Continuous sounds at once; all three engine sounds together in the third step (0.3 s).
  EXPECT_EQ(Run(ship, 0.2f, 3), (Steps{continuous, {}, engines}));
  EXPECT_EQ(sound.live.size(), 6u);
  // Between the bands nothing starts or stops.
  EXPECT_EQ(Run(ship, 0.07f, 8), Steps(8));
  // Quiet: dropped in the step the quiet time first exceeds 0.25 s, and the off time restarts.
  const std::vector<std::string> dropped = {"remove 10", "remove 12", "remove 14"};
  EXPECT_EQ(Run(ship, 0.0f, 3), (Steps{{}, {}, dropped}));
  const auto* container = &static_cast<PlainVis*>(ship.getSobVis())->emitters;
  EXPECT_EQ(container->m_engineOffTime, 0.0f);
  EXPECT_EQ(Run(ship, 0.0f, 3), Steps(3));
  EXPECT_EQ(sound.live.size(), 3u);
  // At 0.07 a quiet ship starts nothing either.
  EXPECT_EQ(Run(ship, 0.07f, 5), Steps(5));
  // Followed every step while they play.
  EXPECT_GT(sound.moves, 0);
}

TEST_F(ShipSoundTest, AHiddenShipDropsItsSoundsAndRestartsThemWhenSeenAgain) {
  Ship& ship = Hummer();
  Run(ship, 0.2f, 3);
  ASSERT_EQ(sound.live.size(), 6u);
  ship.getVisibility()->clearVisibilityAndDetectionBy(0);
  ship.getVisibility()->secondarySensorsSpot(0);  // level 1: hidden for sound
  // Continuous sounds go in the next step; engines between the bands stay.
  EXPECT_EQ(Run(ship, 0.07f, 2), (Steps{{"remove 11", "remove 13", "remove 15"}, {}}));
  // The engines go in the next working step, and none start while hidden.
  EXPECT_EQ(Run(ship, 0.2f, 5), (Steps{{"remove 10", "remove 12", "remove 14"}, {}, {}, {}, {}}));
  EXPECT_TRUE(sound.live.empty());
  // Seen again: continuous sounds at once, engines once a quarter second of work is counted
  // (0.1 s of it was counted while hidden).
  ship.getVisibility()->visualSpot(0);
  EXPECT_EQ(Run(ship, 0.2f, 3), (Steps{continuous, engines, {}}));
}

TEST_F(ShipSoundTest, WhatGivesNoSound) {
  struct Case {
    const char* what;
    void (*prepare)(ShipSoundTest& t, Ship& ship);
    std::vector<std::string> first;  // what the first step asks for
  };
  const Case cases[] = {
      {"no flight controller: continuous only",
       [](ShipSoundTest&, Ship& ship) { ship.dropShipController(); }, {"add 11", "add 13", "add 15"}},
      {"slots missing from the patch map",
       [](ShipSoundTest& t, Ship&) {
         for (uint32_t slot : {1u, 3u}) t.HummerType()->m_patchMarkers.erase(slot);
       },
       {"add 15"}},
      {"an invalid patch",
       [](ShipSoundTest& t, Ship&) {
         for (uint32_t slot : {1u, 3u, 5u}) t.HummerType()->m_patchMarkers[slot].patchID = -1;
       },
       {}},
      {"no emitter container", [](ShipSoundTest& t, Ship&) { t.visual.withContainer = false; }, {}},
      {"no sound system", [](ShipSoundTest&, Ship&) { InstallSounds(false); }, {}},
      {"the sound system refuses", [](ShipSoundTest& t, Ship&) { t.sound.refuse = true; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Ship& ship = Hummer();
    c.prepare(*this, ship);
    ship.updateSounds(0.1f);
    EXPECT_EQ(sound.take(), c.first);
  }
  // A ship that has no visual at all.
  TearDown();
  SetUp();
  WorldUpCalls hooks = worldUpCalls();
  hooks.createSobVis = [](Sob*, SaveGameData*) -> SobVis* { return nullptr; };
  setWorldUpCalls(hooks);
  Ship& bare = Hummer();
  ASSERT_EQ(bare.getSobVis(), nullptr);
  bare.updateSounds(0.1f);
  EXPECT_TRUE(sound.take().empty());
}

TEST_F(ShipSoundTest, ASoundPlaysAtItsMarkerOrAtTheShipWhenTheModelLacksIt) {
  Type("Hummer")->m_patchMarkers[1].marker = "nose";
  Type("Hummer")->m_patchMarkers[3].marker = "tail";
  Ship& ship = Hummer();
  ship.setTransform(vector3(100, 0, 0), matrix3::ident);
  EXPECT_EQ(Type("Hummer")->m_patchMarkers[1].markerID, 7);
  EXPECT_EQ(Type("Hummer")->m_patchMarkers[3].markerID, -1);
  ship.updateSounds(0.1f);
  ASSERT_EQ(sound.at.size(), 3u);
  EXPECT_EQ(sound.at[1], vector3(0, 0, 50));
  EXPECT_EQ(sound.at[2], ship.getPosition());
  // The ship's end drops every emitter it keeps.
  ship.removeSounds();
  EXPECT_TRUE(sound.live.empty());
}

// The step runs for every ship in every world step: following six playing emitters takes
// nothing from the heap.
TEST_F(ShipSoundTest, AStepAllocatesNothing) {
  Ship& ship = Hummer();
  SetUsage(ship, 0.2f);
  for (int i = 0; i < 3; ++i) ship.updateSounds(0.1f);
  ASSERT_EQ(sound.live.size(), 6u);
  sound.log.reserve(64);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int i = 0; i < 10; ++i) ship.updateSounds(0.1f);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
}

}  // namespace

TEST(EmitterContainer, AddingKeepsTheFirstEmitterAndUnknownSlotsAnswerNone) {
  EmitterContainer container;
  container.AddEmitter(2, 5);
  container.AddEmitter(2, 9);
  EXPECT_EQ(container.FindEmitter(2), 5);
  EXPECT_EQ(container.FindEmitter(3), -1);
  EXPECT_EQ(container.FindEmitter(EmitterContainer::kSlots), -1);
  container.RemoveEmitter(2);
  EXPECT_EQ(container.FindEmitter(2), -1);
  container.AddEmitter(2, 9);
  EXPECT_EQ(container.FindEmitter(2), 9);
}
