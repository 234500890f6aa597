// Fleet files read into and written from a running match on the bundled data: the reader's
// entries (number, hot keys, research, build jobs, resource units, team colours), the
// placement around the anchor, the writer and its round trip, and bad files refused whole.

#include "game/script/fleets/persistantdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cmdline.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/commands/despawncommand.h"
#include "game/commands/dockcommand.h"
#include "game/defs/vr2identify.h"
#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "game/players/teamcolourregistry.h"
#include "game/script/fleets/fleetcalls.h"
#include "game/session/gameobj.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/report_capture.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

// What the fakes were asked.
std::vector<std::pair<int32_t, std::string>> g_hotKeys;  // group, ship type
// The fakes capture nothing, so what they hear is kept at namespace scope. Research calls land
// here in the order they came, and the strike-group test borrows the list for the groups it forms.
// SetUp empties this list and g_hotKeys but not g_arrivals, so a test that reads arrivals clears
// that one itself.
std::vector<std::string> g_research;

// Every test gets a fresh match and an empty folder mounted as "fixture:". A test writes Lua text
// into that folder, has PersistantData load it into the global universe, and then looks at the
// squadrons, at the calls the fakes recorded, or at a file written back.
class FleetFiles : public testing::Test {
 protected:
  // Runs once per suite, not per test. CampaignFleets inherits it, so the headless program is
  // started again for that suite after being stopped for this one.
  static void SetUpTestSuite() { ASSERT_TRUE(SimMatch::startHeadless()); }
  static void TearDownTestSuite() { SimMatch::stopHeadless(); }

  void SetUp() override {
    g_hotKeys.clear();
    g_research.clear();
    // Both call tables are saved before startMatch, which changes the ship up-calls. Saved any
    // later, TearDown would put the hot-key fake back instead of what stood there before the test.
    m_savedShips = shipsUpCalls();
    m_savedFleets = fleetCalls();
    startMatch();
  }
  void TearDown() override {
    // The match goes first, while the calls it ran with are still installed; only then are the
    // earlier tables put back. Tests that build their own SimMatch have already emptied m_match,
    // and resetting an empty pointer does nothing.
    m_match.reset();
    FilePath::RemoveAlias("fixture", "fleets");
    setFleetCalls(m_savedFleets);
    setShipsUpCalls(m_savedShips);
  }

  // A match on the bundled level without its starting fleets; the hot-key fake installed after
  // the match's own up-calls.
  void startMatch() {
    // The old match must be gone before the next is built. Assigning the make_unique result alone
    // would construct the second match while the first still lived, and both work on the one
    // global universe.
    m_match.reset();
    m_scenario = Scenario();
    m_scenario.level = "TwinRocks";
    m_scenario.startFleets = false;
    m_scenario.steps = 4;
    m_match = std::make_unique<SimMatch>(m_scenario, vr2test::RunDataPath());
    ASSERT_TRUE(m_match->started());
    // The match mounts the data tree afresh; the test's files come after it.
    ASSERT_TRUE(FilePath::AddAlias("fixture", "fleets", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    // Takes a copy of the current table, changes one entry and installs the whole again, so the
    // match's other up-calls stay as they are.
    ShipsUpCalls ships = shipsUpCalls();
    // As the selector does, the ship carries its groups' bits.
    ships.addToHotKeyGroup = [](int32_t group, Ship* ship) {
      g_hotKeys.emplace_back(group, ship->getStatic()->getName());
      // Group numbers start at 1: group 1 sets LocalGroup1 itself, group 19 the bit eighteen
      // places above it.
      ship->setLocalFlag(Sob::LocalGroup1 << (group - 1), true);
    };
    setShipsUpCalls(ships);
  }

  // Writes the fleet file and loads it for player 0 at "StartPos0".
  bool load(const std::string& text, unsigned long anchorType = 0, const char* name = "fleet.lua") {
    // The text is written straight into the folder but read through the "fixture" alias, so the
    // reader's own path handling is part of each test. The reader's answer is returned as it is,
    // which lets the tests of bad files use this helper too.
    m_dir.write(name, text);
    return PersistantData::LoadStartFleet(0, 0, universe, (std::string("fixture:") + name).c_str(), anchorType);
  }

  static std::vector<Squadron*> squadronsOf(int player) {
    std::vector<Squadron*> out;
    for (const auto& [id, squadron] : universe->getSquadronsById())
      if (squadron->getPlayerIndex() == player) out.push_back(squadron);
    return out;
  }
  // Several squadrons may share a name, and they come in the order of getSquadronsById. An empty
  // result is possible, so a test that indexes it relies on its load having succeeded.
  static std::vector<Squadron*> named(const std::string& name) {
    std::vector<Squadron*> out;
    for (const auto& [id, squadron] : universe->getSquadronsById())
      if (squadron->getName() == name) out.push_back(squadron);
    return out;
  }

  // The folder behind "fixture:". It belongs to the test and not to the match, so files written
  // before a second startMatch can still be read after it.
  vr2test::TempDir m_dir;
  Scenario m_scenario;
  std::unique_ptr<SimMatch> m_match;
  ShipsUpCalls m_savedShips;
  // Also serves as a starting table for a test that wants the installed calls with just one of
  // them replaced.
  FleetCalls m_savedFleets;
};

TEST_F(FleetFiles, NumberMakesThatManySquadronsOfTheNameAndType) {
  ASSERT_TRUE(load("PersistantData = { Squadrons = { { name = 'Trio', type = 'Tarn_Frigate', size = 1, number = 3 },"
                   " { name = 'Wing', type = 'Tarn_Fighter', size = 4 } } }"));
  const std::vector<Squadron*> trio = named("Trio");
  ASSERT_EQ(trio.size(), 3u);
  for (const Squadron* squadron : trio) {
    // The ship's static gives its type name in capitals although the file writes "Tarn_Frigate".
    // Build jobs differ: they keep the spelling of the file.
    EXPECT_EQ(squadron->getFirstShip()->getStatic()->getName(), "TARN_FRIGATE");
    EXPECT_EQ(squadron->getPlayerIndex(), 0);
    // Nothing in this file has a build queue, so there is no anchor to dock with and the squadrons
    // stay awake.
    EXPECT_FALSE(squadron->isSleeping());
  }
  // A squadron of several ships, of the size the entry gives.
  ASSERT_EQ(named("Wing").size(), 1u);
  EXPECT_EQ(named("Wing")[0]->getShipCount(), 4u);
  EXPECT_TRUE(PersistantData::LastError().empty());
}

// Bit n of hotkey stands for group n - 2, for bits 3 to 21. So 2097160, which is 2097152 + 8, has
// bits 21 and 3 set and gives groups 19 and 1, reported lowest first. Bits outside that range are
// passed over without failing the load.
TEST_F(FleetFiles, HotKeyBitsNameGroupsOneToNineteenOnly) {
  struct Case {
    const char* hotkey;
    std::vector<int32_t> groups;
  } cases[] = {
      {"24", {1, 2}},              // bits 3 and 4
      {"4", {}},                   // bit 2: below the groups
      {"4194304", {}},             // bit 22: past group 19
      {"2097152", {19}},           // bit 21: group 19
      {"2097160", {1, 19}},
  };
  for (const Case& c : cases) {
    // All cases load into the same match, so each adds one more frigate to it. Only the record
    // needs emptying for the next comparison.
    g_hotKeys.clear();
    ASSERT_TRUE(load(std::string("PersistantData = { Squadrons = { { name = 'F', type = 'Tarn_Frigate', size = 1, "
                                 "hotkey = ") + c.hotkey + " } } }"));
    std::vector<int32_t> groups;
    for (const auto& [group, type] : g_hotKeys) {
      EXPECT_EQ(type, "TARN_FRIGATE");
      groups.push_back(group);
    }
    EXPECT_EQ(groups, c.groups) << c.hotkey;
  }
}

// The pause comes first, then the entries in file order. Progress 1 counts as finished and is
// granted without being started; 0.5 is started with that progress, which std::to_string prints
// with six decimals.
TEST_F(FleetFiles, ResearchRestartsPartDoneAndCompletedResearchIsGranted) {
  FleetCalls calls;
  calls.setResearchPaused = [](Player*, bool paused) { g_research.push_back(paused ? "paused" : "running"); };
  calls.grantResearch = [](Player*, const char* name) { g_research.push_back(std::string("grant ") + name); };
  calls.startResearch = [](Player*, const char* name, float progress) {
    g_research.push_back(std::string("start ") + name + " " + std::to_string(progress));
  };
  // Replaces the whole table, so for this test only the three research calls are filled in.
  setFleetCalls(calls);
  ASSERT_TRUE(load("PersistantData = { Research = { paused = 1; { name = 'Armour', progress = 1 },"
                   " { name = 'Engines', progress = 0.5 } } }"));
  const std::vector<std::string> expected = {"paused", "grant Armour", "start Engines 0.500000"};
  EXPECT_EQ(g_research, expected);
}

TEST_F(FleetFiles, ResourceUnitsAddToThePlayers) {
  Player* player = universe->getPlayer(0);
  // The player may already own units, so the test compares the difference: the file's 250 is added
  // to the balance and does not replace it.
  const int32_t before = player->getNumResourceUnits();
  ASSERT_TRUE(load("PersistantData = { RUs = 250 }"));
  EXPECT_EQ(player->getNumResourceUnits(), before + 250);
}

// The outer key of buildjobs is the ship's index within the squadron and the inner key the job's
// place in the queue. Both count from 0, while the squadron list itself counts from 1.
TEST_F(FleetFiles, ABuildJobResumesWithWhatIsLeftToPay) {
  ASSERT_TRUE(load("PersistantData = { Squadrons = { { name = 'Home', type = 'Tarn_Carrier', size = 1,"
                   " buildjobs = { [0] = { [0] = { rusSpent = 150.7, name = 'Tarn_Collector' } } } } } }"));
  ASSERT_EQ(named("Home").size(), 1u);
  const BuildQueue* queue = ShipBuildQueue::of(named("Home")[0]->getFirstShip());
  ASSERT_NE(queue, nullptr);
  ASSERT_EQ(queue->getJobs().size(), 1u);
  const BuildJob& job = *queue->getJobs().front();
  EXPECT_EQ(job.m_jobTypeOwner->originalCost, 500);
  // The collector costs 500 and the file says 150.7 is spent. The job is left with 350, which is
  // 500 less the whole 150; the fraction is not credited.
  EXPECT_EQ(job.m_costLeft.whole(), 350);
}

TEST_F(FleetFiles, ATeamColourHandleBecomesALiveHandleForEveryShip) {
  const TeamColourRegistry* registry = TeamColourRegistry::Instance();
  ASSERT_NE(registry, nullptr);
  // Must be read before the load, which adds the file's colours behind those already registered. A
  // handle in the file is an offset from that point: with four colours registered, the file's
  // handle 0 would become 4.
  const uint32_t base = registry->GetCount();
  ASSERT_TRUE(load("PersistantData = { TeamColours = { { } }, Squadrons = { { name = 'Wing', type = 'Tarn_Fighter',"
                   " size = 3, teamColourHandle = 0 } } }"));
  ASSERT_EQ(registry->GetPersistentBase(), base);
  ASSERT_EQ(named("Wing").size(), 1u);
  for (Sob* ship : named("Wing")[0]->getShips())
    EXPECT_EQ(ship->getShipPtr()->getOriginalTeamColourHandle(), base);
}

TEST_F(FleetFiles, TheProductionShipAnchorsAndTheOthersDockParadeOrStay) {
  // The capture has to exist before the load, since the trace it looks for is written while the
  // fleet is being placed.
  vr2test::ReportCapture capture;
  // The carrier comes last: the first squadron with a build queue anchors all the same.
  ASSERT_TRUE(load("PersistantData = { Squadrons = {"
                   " { name = 'Wing', type = 'Tarn_Fighter', size = 5 },"
                   " { name = 'Gun', type = 'Tarn_Frigate', size = 1 },"
                   " { name = 'Home', type = 'Tarn_Carrier', size = 1 } } }"));
  const Volume* start = FindStartPoint(*universe, "StartPos0");
  ASSERT_NE(start, nullptr);
  Squadron* home = named("Home")[0];
  Ship* carrier = home->getFirstShip();
  // The anchor sits exactly on the start point, so equality is right here. The frigate below is
  // only near it and gets a distance limit instead.
  EXPECT_EQ(carrier->getPosition(), start->getPosition());
  EXPECT_EQ(ShipHold::of(carrier)->getAutoLaunch(), ShipHoldLaunch);
  // The fighters are inside the carrier, docked as its hold docks a squadron at once: the
  // squadron and its ships asleep, its dock command done.
  Squadron* wing = named("Wing")[0];
  // The hold lists squadrons by id, so the wing is looked up by its id and not by pointer.
  const std::vector<uint32_t>& inside = ShipHold::of(carrier)->getSquadsInHold();
  EXPECT_NE(std::find(inside.begin(), inside.end(), wing->getID()), inside.end());
  EXPECT_TRUE(wing->isSleeping());
  for (Sob* ship : wing->getShips()) EXPECT_NE(ship->getDeterministicFlags() & Sob::FlagSleeping, 0u);
  // A finished dock command is still the squadron's active command, so its state can be read. The
  // cast gives null if the squadron holds another kind of command or none.
  const auto* dock = dynamic_cast<const DockCommand*>(wing->getActiveCommand());
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->getDockState(), DockCommand::Docked);
  // The frigate cannot dock: it stays where the reader put it, and the trace names its type.
  EXPECT_TRUE(capture.contains("trying to put a non dock capable ship in parade (TARN_FRIGATE)"));
  EXPECT_LT((named("Gun")[0]->getPositionDtrm() - start->getPosition()).length(), 3000.0f);
}

// Without a type the first squadron with a build queue anchors, here the carrier, and the frigate
// is the one left standing. With Tarn_Frigate asked for, the roles swap: the frigate takes the
// start point and the carrier is traced as unable to dock.
TEST_F(FleetFiles, AnAnchorTypeChoosesTheAnchorBeforeAnyProductionShip) {
  // The frigate comes first, so the carrier is made beside it, away from the start point.
  struct Case {
    const char* anchorType;
    const char* atStart;
    const char* stays;  // the one that cannot dock with the anchor, named by the trace
  } cases[] = {{"", "Home", "TARN_FRIGATE"}, {"Tarn_Frigate", "Gun", "TARN_CARRIER"}};
  for (const Case& c : cases) {
    // Each case needs its own match. Otherwise the squadrons of the first case would still be
    // there, and element 0 of named() would be one of them.
    startMatch();
    vr2test::ReportCapture capture;
    // Type id 0 means that no anchor type is asked for.
    const uint32_t type = c.anchorType[0] != '\0' ? Vr2Identify::GetSobStaticId(c.anchorType) : 0;
    ASSERT_TRUE(load("PersistantData = { Squadrons = { { name = 'Gun', type = 'Tarn_Frigate', size = 1 },"
                     " { name = 'Home', type = 'Tarn_Carrier', size = 1 } } }",
                     type));
    const Volume* start = FindStartPoint(*universe, "StartPos0");
    EXPECT_EQ(named(c.atStart)[0]->getFirstShip()->getPosition(), start->getPosition()) << c.anchorType;
    // Made second, the carrier is not at the start point unless it anchors.
    const bool homeAtStart = named("Home")[0]->getFirstShip()->getPosition() == start->getPosition();
    EXPECT_EQ(homeAtStart, std::string(c.atStart) == "Home") << c.anchorType;
    EXPECT_TRUE(capture.contains(std::string("non dock capable ship in parade (") + c.stays + ")")) << c.anchorType;
  }
}

TEST_F(FleetFiles, WithoutTheStartPointNothingIsPlaced) {
  const size_t before = universe->getSquadronsById().size();
  m_dir.write("fleet.lua", "PersistantData = { Squadrons = { { name = 'Gun', type = 'Tarn_Frigate', size = 1 } } }");
  // Calls the reader directly because load() fixes the start point at 0. The file itself is good,
  // so the refusal can come only from the absent StartPos5, and the error names it.
  EXPECT_FALSE(PersistantData::LoadStartFleet(0, 5, universe, "fixture:fleet.lua", 0));
  EXPECT_NE(PersistantData::LastError().find("StartPos5"), std::string::npos);
  EXPECT_EQ(universe->getSquadronsById().size(), before);
  // Start points match their names exactly.
  EXPECT_EQ(FindStartPoint(*universe, "startpos0"), nullptr);
  EXPECT_NE(FindStartPoint(*universe, "StartPos0"), nullptr);
}

// A file is checked as a whole before anything is made. In the first case entry 1 is good and
// entry 2 is not, yet the squadron count must not move. The error gives the path to the bad entry,
// counted from 1 at each level, as in "Squadrons.1.shiphold.1".
TEST_F(FleetFiles, ABadFileLoadsNothingAndNamesTheFileAndEntry) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"PersistantData = { Squadrons = { { name = 'A', type = 'Tarn_Frigate', size = 1 },"
       " { name = 'B', type = 'Nowhere_Ship', size = 1 } } }",
       "Squadrons.2: could not find ship type (Nowhere_Ship)"},
      {"PersistantData = { Squadrons = { { name = 'A', type = 'Tarn_Fighter', size = 6 } } }",
       "Squadrons.1: size 6 is outside 1 to 5"},
      {"PersistantData = { Squadrons = { { name = 'A', type = 'Tarn_Fighter', size = 0 } } }",
       "Squadrons.1: size 0 is outside 1 to 5"},
      {"PersistantData = { Squadrons = { { name = 'A', type = 'Tarn_Frigate', size = 1, number = 0 } } }",
       "Squadrons.1: number 0 is outside"},
      {"PersistantData = { Squadrons = { { name = 'A', type = 'Tarn_Carrier', size = 1,"
       " shiphold = { { index = 0, type = 'Nowhere_Ship', size = 1 } } } } }",
       "Squadrons.1.shiphold.1: could not find ship type (Nowhere_Ship)"},
      {"PersistantData = { StrikeGroups = { { name = 'G', Squadrons = { { name = 'A', type = 'Nowhere' } } } } }",
       "StrikeGroups.1.Squadrons.1: could not find ship type (Nowhere)"},
      {"PersistantData = { Squadrons = { { name = 'A', type = 'Tarn_Frigate' ", "the file does not load"},
      {"Fleet = {}", "PersistantData: no such table"},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, so a case that did leave something behind is blamed alone and not
    // the ones after it.
    const size_t before = universe->getSquadronsById().size();
    const int32_t rus = universe->getPlayer(0)->getNumResourceUnits();
    EXPECT_FALSE(load(c.text, 0, "bad.lua")) << c.text;
    const std::string& error = PersistantData::LastError();
    EXPECT_NE(error.find("fixture:bad.lua"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(universe->getSquadronsById().size(), before) << c.text;
    EXPECT_EQ(universe->getPlayer(0)->getNumResourceUnits(), rus);
  }
  // A file that is not there.
  EXPECT_FALSE(PersistantData::LoadStartFleet(0, 0, universe, "fixture:missing.lua", 0));
}

// ---- arrival and strike groups -------------------------------------------------------------------

std::vector<std::string> g_arrivals;
bool g_arrivalUnderWay = true;  // what the arrival fake answers
// Only its address is used, cast to a StrikeGroup pointer. There is no such object behind it, so
// nothing may follow that pointer, and the test takes it off the squadrons again before the match
// ends.
int g_token = 0;                // stands for the strike group the fake forms

// Fills two entries of the caller's table and installs nothing; the caller still has to pass the
// table to setFleetCalls. Each arrival is recorded as name and player, for example "Home for 1".
void recordArrivals(FleetCalls& calls) {
  calls.hyperspaceIn = [](Squadron* squadron, int player) {
    g_arrivals.push_back(squadron->getName() + " for " + std::to_string(player));
    return g_arrivalUnderWay;
  };
  calls.enableSpeech = [](bool on) { g_arrivals.push_back(on ? "speech on" : "speech off"); };
}

TEST_F(FleetFiles, TheAnchorArrivesForItsPlayerAndSpeechIsOffOnlyWhileItsArrivalIsUnderWay) {
  // Without an arrival under way nothing would switch speech on again: the whole game would
  // be silent.
  struct Case {
    const char* what;
    bool arrivalFilled;
    bool underWay;
    std::vector<std::string> heard;
  } cases[] = {
      {"under way", true, true, {"Home for 1", "speech off"}},
      {"not under way", true, false, {"Home for 1"}},
      {"no arrival in this build", false, false, {}},
  };
  for (const Case& c : cases) {
    startMatch();
    g_arrivals.clear();
    g_arrivalUnderWay = c.underWay;
    FleetCalls calls;
    recordArrivals(calls);
    // An empty entry stands for a build without arrivals. The loader must cope with it: no order
    // is recorded, speech is left alone, and the fleet still loads.
    if (!c.arrivalFilled) calls.hyperspaceIn = nullptr;
    setFleetCalls(calls);
    m_dir.write("fleet.lua", "PersistantData = { Squadrons = { { name = 'Home', type = 'Velic_Carrier', size = 1 } } }");
    ASSERT_TRUE(PersistantData::LoadStartFleet(1, 1, universe, "fixture:fleet.lua", 0)) << c.what;
    EXPECT_EQ(g_arrivals, c.heard) << c.what;
    // The carrier stands on its start point in all three cases, so where it is placed does not
    // hang on whether an arrival takes place.
    EXPECT_EQ(named("Home")[0]->getFirstShip()->getPosition(), FindStartPoint(*universe, "StartPos1")->getPosition())
        << c.what;
  }
  // The strike-group test uses the same fake and expects arrivals to be under way, and SetUp does
  // not reset this flag.
  g_arrivalUnderWay = true;
}

TEST_F(FleetFiles, TheAnchorArrivesOutOfHyperspaceInItsExitEffectExactlyAtItsPointAndStopped) {
  g_arrivals.clear();
  // Starts from the calls installed before the test, so the arrival itself is the working one.
  // Only the speech switch is replaced, to be recorded.
  FleetCalls calls = m_savedFleets;
  calls.enableSpeech = [](bool on) { g_arrivals.push_back(on ? "speech on" : "speech off"); };
  setFleetCalls(calls);
  m_dir.write("fleet.lua", "PersistantData = { Squadrons = { { name = 'Home', type = 'Velic_Carrier', size = 1 } } }");
  ASSERT_TRUE(PersistantData::LoadStartFleet(1, 1, universe, "fixture:fleet.lua", 0));
  Squadron* home = named("Home")[0];
  // Taken out of the world and brought back at once: no longer in hyperspace, playing its
  // exit effect where the fleet put it, with speech off until the arrival completes.
  auto* arrival = dynamic_cast<DeSpawnCommand*>(home->getActiveCommand());
  ASSERT_NE(arrival, nullptr);
  EXPECT_EQ(arrival->getState(), DeSpawnCommand::ExitEffect);
  EXPECT_FALSE(home->isInHyperspace());
  // Progress 1 would mean that the arrival is complete; below it the exit effect is still playing,
  // which is why speech has been turned off and not yet on again.
  EXPECT_LT(home->getHyperspaceProgress(), 1.0f);
  EXPECT_EQ(home->getFirstShip()->getPosition(), FindStartPoint(*universe, "StartPos1")->getPosition());
  EXPECT_EQ(g_arrivals, (std::vector<std::string>{"speech off"}));
  // Its formation keeps no goal whose path is planned again: nothing steers it off its point
  // while the effect plays.
  EXPECT_FALSE(home->getMainFormation()->getOriginalGoal().getDoPathFinding());
}

// The index of a subsystem entry is the ship's place in its squadron, from 0. The squadron has one
// ship, so index 0 reaches it and asks for the unknown name, while index 3 reaches nobody and
// "Elsewhere" is never looked up. No fake table is set: the traces that must not appear would show
// that a call was not filled in.
TEST_F(FleetFiles, SubsystemsAreBuiltOnTheShipsHardpointsAndAnUnknownNameIsTraced) {
  vr2test::ReportCapture capture;
  ASSERT_TRUE(load("PersistantData = { Squadrons = { { name = 'Gun', type = 'Tarn_Frigate', size = 1,"
                   " subsystems = { { index = 0, name = 'Nowhere_Module' }, { index = 3, name = 'Elsewhere' } } } } }"));
  // The hardpoints are asked: no subsystem type has the name, and the entry whose index names
  // no ship is skipped.
  EXPECT_TRUE(capture.contains("ERROR IN PERSISTANT DATA, bad subsystem name Nowhere_Module"));
  EXPECT_FALSE(capture.contains("bad subsystem name Elsewhere"));
  EXPECT_FALSE(capture.contains("FleetCalls.buildSubSystem: not in this build"));
  // Saving asks each ship for its subsystems in turn. None was built, so the written file must not
  // mention the word at all.
  ASSERT_TRUE(PersistantData::SaveTo(universe, "fixture:written.lua"));
  EXPECT_FALSE(capture.contains("FleetCalls.subSystems: not in this build"));
  EXPECT_EQ(m_dir.read("written.lua").find("subsystems"), std::string::npos);
}

// The file lists Wing before Lead, yet Lead must arrive first, because the wing's station is
// measured from the lead ship. Speech is turned off once for each arrival, hence twice.
TEST_F(FleetFiles, StrikeGroupsFormAndArriveAtTheirStationsForTheFleetsOwnPlayer) {
  g_arrivals.clear();
  g_research.clear();
  FleetCalls calls;
  recordArrivals(calls);
  calls.formStrikeGroup = [](const std::vector<Squadron*>& members, const char* name) {
    g_research.push_back(std::string(name) + " of " + std::to_string(members.size()));
    // Joining the members to the token makes them count as being in a group when their arrival
    // places are worked out.
    for (Squadron* member : members) member->addToStrikeGroup(reinterpret_cast<StrikeGroup*>(&g_token));
  };
  // The squadron named "Lead" leads; the others keep 500 behind its lead ship.
  calls.squadronStation = [](Squadron* squadron, Squadron** leader, vector3* offset) {
    // The leader pointer stays untouched for the leading squadron itself: it has a station but
    // follows nobody.
    if (squadron->getName() == "Lead") return true;
    for (const auto& [id, other] : universe->getSquadronsById())
      if (other->getName() == "Lead") *leader = other;
    *offset = vector3(0.0f, 0.0f, -500.0f);
    return true;
  };
  calls.strikeGroupRadius = [](Squadron*) { return 400.0f; };
  setFleetCalls(calls);
  // No production ship: no anchor, so the fleet's own player gives the arrival orders.
  m_dir.write("fleet.lua", "PersistantData = { StrikeGroups = { { name = 'Alpha', Squadrons = {"
                           " { name = 'Wing', type = 'Velic_Fighter', size = 5 },"
                           " { name = 'Lead', type = 'Velic_Frigate', size = 1 } } } } }");
  ASSERT_TRUE(PersistantData::LoadStartFleet(1, 1, universe, "fixture:fleet.lua", 0));
  EXPECT_EQ(g_research, (std::vector<std::string>{"Alpha of 2"}));
  EXPECT_EQ(g_arrivals, (std::vector<std::string>{"Lead for 1", "speech off", "Wing for 1", "speech off"}));
  const Ship* lead = named("Lead")[0]->getFirstShip();
  const Formation* wing = named("Wing")[0]->getMainFormation();
  ASSERT_NE(wing, nullptr);
  // The expected place is worked out from the lead ship with the same offset the fake handed over.
  // The wing only has to be within 200 of it, since five fighters in formation do not all stand on
  // one spot.
  EXPECT_LT((named("Wing")[0]->getPositionDtrm() - lead->getPositionOfBSPosition(vector3(0.0f, 0.0f, -500.0f))).length(),
            200.0f);
  // The group is the fake's token: no strike-group code may see it.
  for (Squadron* squadron : squadronsOf(1)) squadron->unsetStrikeGroupPointer(reinterpret_cast<StrikeGroup*>(&g_token));
}

// ---- the campaign's files ------------------------------------------------------------------------

class CampaignFleets : public FleetFiles {
 protected:
  void SetUp() override {
    // The base must run first: its startMatch mounts the data tree afresh, and this alias has to
    // come after that. startMatch itself puts back only "fixture".
    FleetFiles::SetUp();
    // The persist files are named through "campaign:", so this alias sends what the tests save,
    // load and remove to a temporary folder.
    ASSERT_TRUE(FilePath::AddAlias("campaign", "fleets", 10, FilePathHD::Create(m_campaign.path().c_str(), SM_ReadWrite)));
  }
  void TearDown() override {
    FilePath::RemoveAlias("campaign", "fleets");
    FleetFiles::TearDown();
  }
  static void playerStartPoint(const vector3& at) {
    // Load looks for a point of this name. The new point is handed to the universe, and nothing
    // here deletes it.
    universe->addAwakeSob(new PointNamespace::Point("PlayerStartPoint", at, true));
  }
  vr2test::TempDir m_campaign;
};

TEST_F(CampaignFleets, AMissionsFleetIsSavedUnderItsIndexAndLoadedAtThePlayersStartPoint) {
  // This fleet goes to StartPos0 in the ordinary way; it is there to give Save something to write.
  ASSERT_TRUE(load("PersistantData = { Squadrons = { { name = 'Home', type = 'Tarn_Carrier', size = 1 } } }"));
  ASSERT_TRUE(PersistantData::Save(universe, 5));
  EXPECT_NE(m_campaign.read("persist5.lua").find("PersistantData"), std::string::npos);
  // No start point: nothing loads.
  EXPECT_FALSE(PersistantData::Load(universe, 5, 0));
  playerStartPoint(vector3(1000.0f, 0.0f, 0.0f));
  EXPECT_TRUE(PersistantData::PreLoad(5));
  EXPECT_FALSE(PersistantData::PreLoad(6));
  EXPECT_FALSE(PersistantData::Load(universe, 6, 0));
  ASSERT_TRUE(PersistantData::Load(universe, 5, 0));
  // Load adds to the universe and clears nothing, so the squadron that was saved is still there.
  // The second one is the copy, and that is the one standing at the new point.
  ASSERT_EQ(named("Home").size(), 2u);
  EXPECT_EQ(named("Home")[1]->getFirstShip()->getPosition(), vector3(1000.0f, 0.0f, 0.0f));
}

TEST_F(CampaignFleets, ResetRemovesThePersistFilesOnly) {
  // One index of one digit and one of two, so both lengths of name are covered, next to a Lua file
  // that must survive.
  m_campaign.write("persist1.lua", "PersistantData = {}");
  m_campaign.write("persist12.lua", "PersistantData = {}");
  m_campaign.write("other.lua", "-- kept");
  PersistantData::Reset();
  EXPECT_FALSE(std::filesystem::exists(m_campaign.path() / "persist1.lua"));
  EXPECT_FALSE(std::filesystem::exists(m_campaign.path() / "persist12.lua"));
  EXPECT_TRUE(std::filesystem::exists(m_campaign.path() / "other.lua"));
}

// Without -persist there is the one campaign name. With it, the program's folder comes first and
// the root's second. The second name is left out in just one of the cases here: the flag is true
// and VR2_Root is not set.
TEST_F(CampaignFleets, ThePersistOptionNamesTheProgramsFolderThenTheRootsWhenReading) {
  EXPECT_EQ(PersistantData::FileNames(3, true), (std::vector<std::string>{"campaign:persist3.lua"}));
  const char* argv[] = {"test", "-persist"};
  CmdLine::Setup(2, argv);
  const char* root = std::getenv("VR2_Root");
  // Copied at once, because setenv and unsetenv below may change or free the text that getenv
  // pointed to. After that the pointer is used only to tell whether the variable was set.
  const std::string kept = root != nullptr ? root : "";
  setenv("VR2_Root", "/somewhere", 1);
  const std::vector<std::string> both = {"bin:persist/persist3.lua", "persistpath:bin/persist/persist3.lua"};
  EXPECT_EQ(PersistantData::FileNames(3, true), both);
  unsetenv("VR2_Root");
  EXPECT_EQ(PersistantData::FileNames(3, true), (std::vector<std::string>{"bin:persist/persist3.lua"}));
  EXPECT_EQ(PersistantData::FileNames(3, false), both);
  // If the variable was not set before, the unsetenv above has already left things as they were.
  if (root != nullptr) setenv("VR2_Root", kept.c_str(), 1);
  const char* none[] = {"test"};
  // The command line is global to the program, so -persist would otherwise stay on for the tests
  // that follow.
  CmdLine::Setup(1, none);
}

// ---- the writer --------------------------------------------------------------------------------

// The fleet of a written file, entry by entry, without its colour handles (which a load moves
// past the colours already registered).
std::string summary(const std::string& path) {
  // Turns a file into plain lines that can be compared, such as "Home TARN_CARRIER x1 t0 h8" for
  // name, type, size, tactic and hotkey. What hangs on a squadron follows it, indented by two
  // spaces. Each PushTable needs its PopTable, or the later reads would look in the wrong table.
  LuaConfig config("summary");
  if (!config.LoadFile(path.c_str())) return "does not load";
  std::string out;
  config.PushTable("PersistantData");
  // Reads the "Squadrons" table inside whichever table is open, so the same code serves the fleet
  // itself and each strike group. The prefix indents a group's members below its name.
  auto squadrons = [&](const std::string& prefix) {
    config.PushTable("Squadrons");
    // Lists count from 1 and end at the first number that is missing.
    for (int n = 1; config.GetType(std::to_string(n).c_str()) == LuaConfig::LT_TABLE; ++n) {
      config.PushTable(std::to_string(n).c_str());
      std::string name, type;
      int size = 0, tactic = 0, hotkey = 0;
      config.GetString("name", name);
      config.GetString("type", type);
      config.GetInt("size", size);
      config.GetInt("tactic", tactic);
      config.GetInt("hotkey", hotkey);
      out += prefix + name + " " + type + " x" + std::to_string(size) + " t" + std::to_string(tactic) + " h" +
             std::to_string(hotkey) + "\n";
      if (config.GetType("shiphold") == LuaConfig::LT_TABLE) {
        config.PushTable("shiphold");
        for (int h = 1; config.GetType(std::to_string(h).c_str()) == LuaConfig::LT_TABLE; ++h) {
          config.PushTable(std::to_string(h).c_str());
          int index = 0, heldSize = 0;
          std::string heldType;
          config.GetInt("index", index);
          config.GetString("type", heldType);
          config.GetInt("size", heldSize);
          out += prefix + "  held at " + std::to_string(index) + ": " + heldType + " x" + std::to_string(heldSize) + "\n";
          config.PopTable();
        }
        config.PopTable();
      }
      if (config.GetType("buildjobs") == LuaConfig::LT_TABLE) {
        config.PushTable("buildjobs");
        // Ship indexes count from 0 and may have gaps, since a ship without jobs has no entry. A
        // missing one is therefore skipped and does not end the loop; indexes 0 to 7 are tried.
        // The jobs inside have no gaps, so there the first missing number ends it.
        for (int ship = 0; ship < 8; ++ship) {
          if (config.GetType(std::to_string(ship).c_str()) != LuaConfig::LT_TABLE) continue;
          config.PushTable(std::to_string(ship).c_str());
          for (int j = 0; config.GetType(std::to_string(j).c_str()) == LuaConfig::LT_TABLE; ++j) {
            config.PushTable(std::to_string(j).c_str());
            std::string job;
            int spent = 0;
            config.GetString("name", job);
            config.GetInt("rusSpent", spent);
            out += prefix + "  job at " + std::to_string(ship) + ": " + job + " spent " + std::to_string(spent) + "\n";
            config.PopTable();
          }
          config.PopTable();
        }
        config.PopTable();
      }
      config.PopTable();
    }
    config.PopTable();
  };
  if (config.GetType("StrikeGroups") == LuaConfig::LT_TABLE) {
    config.PushTable("StrikeGroups");
    for (int g = 1; config.GetType(std::to_string(g).c_str()) == LuaConfig::LT_TABLE; ++g) {
      config.PushTable(std::to_string(g).c_str());
      std::string name;
      config.GetString("name", name);
      out += "group " + name + "\n";
      squadrons("  ");
      config.PopTable();
    }
    config.PopTable();
  }
  // The free squadrons come after the groups, with no indent, so a squadron written in both places
  // would show up twice.
  squadrons("");
  config.PopTable();
  return out;
}

// Covers what the writer must keep apart: two carriers with different holds, one held squadron
// below full size, two jobs for the same type with different amounts paid, and entries with and
// without tactic or hotkey.
const char* const kTwoCarriers =
    "PersistantData = { RUs = 0, Squadrons = {"
    " { name = 'Home', type = 'Tarn_Carrier', size = 1, tactic = 0, hotkey = 8,"
    "   shiphold = { { index = 0, type = 'Tarn_Fighter', size = 3, tactic = 2, hotkey = 16 } },"
    "   buildjobs = { [0] = { [0] = { rusSpent = 150, name = 'Tarn_Collector' },"
    "                         [1] = { rusSpent = 0, name = 'Tarn_Collector' } } } },"
    " { name = 'Spare', type = 'Tarn_Carrier', size = 1,"
    "   shiphold = { { index = 0, type = 'Tarn_Fighter', size = 5 } } },"
    " { name = 'Gun', type = 'Tarn_Frigate', size = 1, tactic = 2 } } }";

TEST_F(FleetFiles, AFleetWrittenAndReadBackIsTheSameFleet) {
  ASSERT_TRUE(load(kTwoCarriers));
  ASSERT_TRUE(PersistantData::SaveTo(universe, "fixture:first.lua"));
  const std::string first = summary("fixture:first.lua");
  // The held fighters are written with their carriers only, the squadron of several ships
  // with its size.
  EXPECT_NE(first.find("Home TARN_CARRIER x1 t0 h8\n  held at 0: TARN_FIGHTER x3\n"), std::string::npos) << first;
  EXPECT_NE(first.find("  job at 0: Tarn_Collector spent 150\n  job at 0: Tarn_Collector spent 0\n"), std::string::npos)
      << first;
  // This entry gives no tactic or hotkey; the ship is written with tactic 1 and hotkey 0.
  EXPECT_NE(first.find("Spare TARN_CARRIER x1 t1 h0\n  held at 0: TARN_FIGHTER x5\n"), std::string::npos) << first;
  EXPECT_NE(first.find("Gun TARN_FRIGATE x1 t2 h0\n"), std::string::npos) << first;
  EXPECT_EQ(first.find("\nTarn_Fighter "), std::string::npos) << first;

  // Read into a fresh match and written again: the same fleet.
  const std::string text = m_dir.read("first.lua");
  startMatch();
  // The text is loaded under a new name, so first.lua stays as it was written.
  ASSERT_TRUE(load(text, 0, "again.lua")) << PersistantData::LastError();
  ASSERT_TRUE(PersistantData::SaveTo(universe, "fixture:second.lua"));
  EXPECT_EQ(summary("fixture:second.lua"), first);
}

// Lets the fake, which captures nothing, reach a vector local to the test. It is set only around
// the save, so it must not be used after that vector is gone.
std::vector<Squadron*>* g_group = nullptr;

TEST_F(FleetFiles, AStrikeGroupMemberIsWrittenOnlyUnderItsGroup) {
  ASSERT_TRUE(load("PersistantData = { Squadrons = { { name = 'Lead', type = 'Tarn_Frigate', size = 1 },"
                   " { name = 'Free', type = 'Tarn_Frigate', size = 1 } } }"));
  std::vector<Squadron*> group = named("Lead");
  g_group = &group;
  FleetCalls calls;
  calls.strikeGroups = [](std::vector<std::pair<std::string, std::vector<Squadron*>>>& out) {
    out.emplace_back("Alpha", *g_group);
  };
  setFleetCalls(calls);
  ASSERT_TRUE(PersistantData::SaveTo(universe, "fixture:groups.lua"));
  g_group = nullptr;
  // Lead appears once, below its group, and Free once at the top level.
  EXPECT_EQ(summary("fixture:groups.lua"), "group Alpha\n  Lead TARN_FRIGATE x1 t1 h0\nFree TARN_FRIGATE x1 t1 h0\n");
}

TEST_F(FleetFiles, AnUnwritableFileAnswersFalseAndKeepsTheOldOne) {
  // A second alias for the same folder, opened for reading only. The file can thus be prepared
  // through m_dir while the writer is refused.
  ASSERT_TRUE(FilePath::AddAlias("sealed", "fleets", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
  m_dir.write("old.lua", "-- old\n");
  vr2test::ReportCapture capture;
  EXPECT_FALSE(PersistantData::SaveTo(universe, "sealed:old.lua"));
  EXPECT_TRUE(capture.contains("PersistantData: Error could not write persist file, check readonly flag! (sealed:old.lua)"));
  EXPECT_EQ(m_dir.read("old.lua"), "-- old\n");
  // TearDown removes only "fixture", so this alias has to be taken away here.
  FilePath::RemoveAlias("sealed", "fleets");
}

// ---- the match's start -------------------------------------------------------------------------

// Each frame's checksum of a match on the bundled level with its starting fleets.
std::vector<uint32_t> playStartFleets(const char* location, uint32_t seed, std::vector<vector3>* carriers) {
  // Builds its own match, so the caller must have ended m_match first. It returns one checksum per
  // step, or nothing if the match did not start, which the callers notice by the count. Positions
  // are added to the caller's vector without clearing it.
  Scenario s;
  s.level = "TwinRocks";
  s.steps = 30;
  s.startLocation = location;
  s.seed = seed;
  SimMatch match(s, vr2test::RunDataPath());
  std::vector<uint32_t> sums;
  if (!match.started()) return sums;
  // Read before the first step, while the carriers are still where the fleet put them, and player
  // by player, so element 0 belongs to player 0. A null vector skips this.
  for (int p = 0; p < 2 && carriers != nullptr; ++p)
    for (const auto& [id, squadron] : universe->getSquadronsById())
      if (squadron->getPlayerIndex() == p && ShipHold::of(squadron->getFirstShip()) != nullptr)
        carriers->push_back(squadron->getFirstShip()->getPosition());
  while (!match.over() && match.step()) sums.push_back(GameObj::Instance()->SyncValue());
  return sums;
}

TEST_F(FleetFiles, TheMatchPlacesBothBundledFleetsAtTheirStartPoints) {
  m_match.reset();
  Scenario s;
  s.level = "TwinRocks";
  s.steps = 2;
  s.startLocation = "fixed";
  SimMatch match(s, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  for (int p = 0; p < 2; ++p) {
    std::map<std::string, int> ships;
    // Cuts off the race, five characters for "TARN_" and six for "VELIC_", so one expected table
    // fits both players. Ships are counted, not squadrons: one wing gives FIGHTER 5, and two
    // collectors add up to 2 even as separate squadrons.
    for (Squadron* squadron : squadronsOf(p)) ships[squadron->getFirstShip()->getStatic()->getName().substr(p == 0 ? 5 : 6)] += squadron->getShipCount();
    const std::map<std::string, int> expected = {{"CARRIER", 1}, {"COLLECTOR", 2}, {"FIGHTER", 5}, {"FRIGATE", 1}};
    EXPECT_EQ(ships, expected) << p;
    const Volume* start = FindStartPoint(*universe, p == 0 ? "StartPos0" : "StartPos1");
    for (Squadron* squadron : squadronsOf(p))
      EXPECT_LT((squadron->getPositionDtrm() - start->getPosition()).length(), 3000.0f) << squadron->getName();
    // The carrier starts with the fleet file's build job: one collector of its race.
    std::vector<std::string> jobs;
    for (Squadron* squadron : squadronsOf(p))
      if (const BuildQueue* queue = ShipBuildQueue::of(squadron->getFirstShip()))
        for (const auto& job : queue->getJobs()) jobs.push_back(job->m_jobTypeOwner->sobNameToBuild);
    EXPECT_EQ(jobs, std::vector<std::string>{p == 0 ? "Tarn_Collector" : "Velic_Collector"}) << p;
  }
}

TEST_F(FleetFiles, StartFleetsPlayAlikeAndARandomLocationFallsAlikeForOneSeed) {
  m_match.reset();
  std::vector<vector3> fixedAt, randomAt, againAt;
  const std::vector<uint32_t> fixed = playStartFleets("fixed", 0, &fixedAt);
  ASSERT_EQ(fixed.size(), 30u);
  // Equal checksums for every one of the 30 steps show that the same start plays out the same way,
  // not just that it ends alike.
  EXPECT_EQ(playStartFleets("fixed", 0, nullptr), fixed);
  // Seeds until one swaps the two start points; the same seed swaps them again.
  uint32_t seed = 1;
  for (; seed < 40; ++seed) {
    randomAt.clear();
    playStartFleets("random", seed, &randomAt);
    // Swapped means that player 0's carrier stands where player 1's stood in the fixed match. The
    // size check guards the indexing in case a match did not start.
    if (randomAt.size() == 2 && randomAt[0] == fixedAt[1]) break;
  }
  // Reaching 40 means that no seed from 1 to 39 swapped the points.
  ASSERT_LT(seed, 40u);
  const std::vector<uint32_t> swapped = playStartFleets("random", seed, &againAt);
  EXPECT_EQ(againAt, randomAt);
  EXPECT_EQ(playStartFleets("random", seed, nullptr), swapped);
  // The other comparisons would also hold if the checksum ignored where ships are; this one shows
  // that it does not.
  EXPECT_NE(swapped, fixed);
}

TEST_F(FleetFiles, AFleetThatDoesNotLoadFailsTheStart) {
  m_match.reset();
  // The level's first race has a starting fleet of another number only.
  Scenario s;
  s.level = "TwinRocks";
  s.steps = 2;
  vr2test::ReportCapture capture;
  const char* argv[] = {"test", "-startFleet", "7"};
  // The option has to be in place before the match is constructed, and is taken back straight
  // after, ahead of the checks, so it cannot reach other tests.
  CmdLine::Setup(3, argv);
  SimMatch match(s, vr2test::RunDataPath());
  const char* none[] = {"test"};
  CmdLine::Setup(1, none);
  EXPECT_FALSE(match.started());
  EXPECT_TRUE(capture.contains("did not load"));
}

}  // namespace
