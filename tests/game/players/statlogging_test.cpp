// The game statistics: what the recorder learns from events and resource observers, the
// queries, the file, the save, the script library and the play-balance dump. Ships, squadrons
// and subsystems are stand-ins the statistics' facts read, so each case shows its figures.
#include "game/players/statlogging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/gamesettings.h"
#include "base/cmdline.h"
#include "base/tkstring.h"
#include "base/tksystime.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/buildrules.h"
#include "game/players/gameevents.h"
#include "game/players/luastatlogging.h"
#include "game/players/playbalancestats.h"
#include "game/players/research.h"
#include "game/players/player.h"
#include "game/players/statfacts.h"
#include "game/players/statlogginginternal.h"
#include "game/players/teamcolourregistry.h"
#include "game/players/upcalls.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "tests/game/players/players_fixture.h"

namespace statlogtest {

// ---- stand-ins of ships, squadrons and types ------------------------------------------------------

struct FakeSquadron {
  // The member order matters, because the cases fill these by position: {kFrigate, 1, 800, true,
  // false} is one ship worth 800 RUs that can build but not harvest. Members left out of the
  // braces keep the defaults below.
  uint32_t type = 0;
  uint32_t ships = 1;
  int32_t cost = 0;
  bool builder = false;
  bool harvester = false;
  bool allDead = false;
};
struct FakeShip {
  uint32_t type = 0;
  FakeSquadron* squadron = nullptr;
  uint32_t cost = 0;
  bool cinematic = false;
};
struct FakeSub {
  uint32_t type = 0;
  int32_t cost = 0;
};

// The result is only a token. It may be passed through events and handed to the facts, which cast
// it back with fake(), but code that read it as a real Squadron would read the wrong memory. The
// same holds for ship() below.
Squadron* squad(FakeSquadron& s) { return reinterpret_cast<Squadron*>(&s); }
Ship* ship(FakeShip& s) { return reinterpret_cast<Ship*>(&s); }
const FakeSquadron& fake(const Squadron* s) { return *reinterpret_cast<const FakeSquadron*>(s); }
const FakeShip& fake(const Ship* s) { return *reinterpret_cast<const FakeShip*>(s); }

// The type table: ships with static data, two production modules and their class's name,
// which has no static data of its own.
constexpr uint32_t kFighter = 101, kFrigate = 102, kModuleA = 201, kModuleB = 202, kProduction = 300, kGone = 400;
// A null subSystemClass marks a type that is no subsystem. A type with hasStatic false is either a
// mere class name, to be summed over its members, or a type whose data is gone.
struct TypeInfo {
  std::string name;
  bool hasStatic;
  const char* subSystemClass;
};
// The table is built on the first call and then lives until the program ends, so the name pointers
// that typeName gives out stay valid.
const std::map<uint32_t, TypeInfo>& types() {
  static const std::map<uint32_t, TypeInfo> t = {
      {kFighter, {"FIGHTER", true, nullptr}},        {kFrigate, {"FRIGATE", true, nullptr}},
      {kModuleA, {"MODULE_A", true, "Production"}},  {kModuleB, {"MODULE_B", true, "PRODUCTION"}},
      {kProduction, {"PRODUCTION", false, nullptr}}, {kGone, {"GONE", false, nullptr}}};
  return t;
}

// Most of these answer a null object with zero, false or null, as some cases publish events
// without a squadron or ship. The two subsystem facts do not check, so a subsystem event needs a
// real FakeSub.
StatFacts fakeFacts() {
  StatFacts f;
  f.squadronTypeId = [](const Squadron* s) { return s ? fake(s).type : 0u; };
  f.squadronShipCount = [](const Squadron* s) { return s ? fake(s).ships : 0u; };
  f.squadronCost = [](const Squadron* s) { return s ? fake(s).cost : 0; };
  f.squadronCanBuild = [](const Squadron* s) { return s && fake(s).builder; };
  f.squadronCanHarvest = [](const Squadron* s) { return s && fake(s).harvester; };
  f.squadronAllDead = [](const Squadron* s) { return s && fake(s).allDead; };
  f.shipTypeId = [](const Ship* s) { return s ? fake(s).type : 0u; };
  // A null ship is allowed, but a ship given here must have its squadron set, because the pointer
  // is followed without a check.
  f.shipSquadron = [](const Ship* s) -> const Squadron* { return s ? squad(*fake(s).squadron) : nullptr; };
  f.shipCost = [](const Ship* s) { return s ? fake(s).cost : 0u; };
  f.shipIsCinematic = [](const Ship* s) { return s && fake(s).cinematic; };
  f.subSystemTypeId = [](const SubSystem* s) { return reinterpret_cast<const FakeSub*>(s)->type; };
  f.subSystemCost = [](const SubSystem* s) { return reinterpret_cast<const FakeSub*>(s)->cost; };
  f.typeName = [](uint32_t id) -> const std::string* {
    auto it = types().find(id);
    return it != types().end() ? &it->second.name : nullptr;
  };
  // The match is exact and goes by name. An unknown name gets 999, which is no id in the table, so
  // it cannot be taken for a real type.
  f.typeIdOfName = [](const std::string& name) {
    for (const auto& [id, info] : types())
      if (info.name == name) return id;
    return 999u;
  };
  f.typeHasStatic = [](uint32_t id) {
    auto it = types().find(id);
    return it != types().end() && it->second.hasStatic;
  };
  // The comparison ignores case, and the table needs that: MODULE_A says "Production" and MODULE_B
  // says "PRODUCTION", yet both must belong to kProduction.
  f.subSystemOfClass = [](uint32_t id, const std::string& name) {
    auto it = types().find(id);
    return it != types().end() && it->second.subSystemClass != nullptr &&
           lstrcmpi(it->second.subSystemClass, name.c_str()) == 0;
  };
  // The outputs are written only for the two ship types. For any other name they stay as the
  // caller left them, so the result must be looked at first.
  f.findStatic = [](const std::string& name, std::string* staticName, int32_t* cost, int32_t* size) {
    if (name != "FIGHTER" && name != "FRIGATE") return false;
    *staticName = name == "FIGHTER" ? "Fighter" : "Frigate";
    *cost = name == "FIGHTER" ? 1000 : 500;
    *size = name == "FIGHTER" ? 3 : 1;
    return true;
  };
  // The game counts as still running, so a case that stops the recording stops it before the end.
  f.isGameOver = [] { return false; };
  f.levelName = [](std::wstring* out) {
    *out = L"Twin Rocks";
    return true;
  };
  return f;
}

// The third field is the day of the week, so 4 is not part of the date: 16 is the day and 10 the
// hour. The log file names in the cases depend on this fixed time.
void fixedClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 12, 4, 16, 10, 0, 0, 0}; }

using RU = Player::RU;

// Three human players of 1000 RUs under the statistics, recording from the start.
class Stats : public vr2test::PlayersTest {
 public:
  // Public and static, like RunTo below, so that the free function playAGame can use both without
  // a fixture object. RunTo compares whole seconds: a target of 12.0 ends at the first step whose
  // time truncates to 12 or more, and a target already reached runs no step.
  static void Publish(const GameEvent& event) { GameEventSys::Instance()->PublishEvent(event); }
  // Advances the world to seconds of game time (the statistics' frame stage included).
  static void RunTo(float seconds) {
    while (static_cast<int32_t>(universe->getTotalTime()) < static_cast<int32_t>(seconds)) universe->simulate();
  }

 protected:
  // The order counts. File aliases and the rules come before the settings, the facts and the event
  // system before the statistics, and the world with its players before RecordStart, which begins
  // to observe them.
  void SetUp() override {
    PlayersTest::SetUp();
    // Both aliases lead to the same temporary directory. The rules are read through "temp", and
    // what is written through "log" lands where LogLines and HasLog search.
    ASSERT_TRUE(FilePath::AddAlias("temp", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    ASSERT_TRUE(FilePath::AddAlias("log", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    m_dir.write("rules.lua", "GameSetupOptions = {}\n");
    // The digest is ignored, so whatever digest the settings are restarted with gets the same
    // empty rules script.
    AppCall::GameRulesGetDescription.install([](const MD5Hash&, std::string* name, std::string* lua, std::string* archive) {
      *name = "rules";
      *lua = "temp:rules.lua";
      archive->clear();
      return true;
    });
    const uint8_t digest[16] = {9};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(digest)));
    GameSettings* settings = GameSettings::Instance();
    settings->setMaxPlayers(4);
    ASSERT_TRUE(settings->SetHumanPlayer(0, 1, 0, L"Ann", 1));
    ASSERT_TRUE(settings->SetHumanPlayer(1, 1, 1, L"Bo", 2));
    ASSERT_TRUE(settings->SetCPUPlayer(2, 1, 2, L"Cy", 3, 1));
    ASSERT_TRUE(TeamColourRegistry::Startup());
    PlayersUpCalls hooks;
    // Each player begins with 1000 RUs whatever the argument. This is the base of the gathered
    // figures in the cases: 1000 plus a harvest of 100 reads 1100.
    hooks.levelStartingResources = [](int32_t) { return 1000.0f; };
    setPlayersUpCalls(hooks);
    setStatFacts(fakeFacts());
    ASSERT_TRUE(GameEventSys::Initialize());
    ASSERT_TRUE(StatLogging::Initialize());
    tkSetSystemTimeSource(&fixedClock);
    NewWorld();
    // The world is at time 0 here, so this counts as a new game and the starting RUs are taken
    // into the gathered figures.
    S().RecordStart(universe);
  }
  void TearDown() override {
    // The statistics go first, while the players they observe and the event system they listen to
    // still exist. Deleting the world or closing the event system before this would leave them
    // attached to dead objects.
    StatLogging::Shutdown();
    delete universe;
    universe = nullptr;
    GameEventSys::Shutdown();
    tkSetSystemTimeSource(nullptr);
    setStatFacts({});
    setPlayersUpCalls({});
    TeamColourRegistry::Shutdown();
    GameSettings::Shutdown();
    FilePath::RemoveAllAliases();
    // Drops the options a case has set, so that -dumpPlayBalanceStats does not carry over into the
    // next test.
    CmdLine::Setup(0, nullptr);
    PlayersTest::TearDown();
  }

  // A world of the set-up's three players, the fourth slot open.
  void NewWorld() {
    // The players of the old world die with it. A case that is still recording must call
    // RecordStop first, as the recorder observes those players.
    delete universe;
    universe = new Universe();
    std::vector<Universe::SlotInfo> slots(4);
    const char* names[] = {"Ann", "Bo", "Cy", ""};
    for (int i = 0; i < 4; ++i) {
      slots[i].team = i;
      slots[i].name = names[i];
    }
    // The open slot still has a player object, P(3), but the recorder keeps no record for it.
    // Cases use it as a player whose events must be ignored.
    slots[3].playerType = PST_Open;
    ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  }

  static StatLogging& S() { return *StatLogging::Instance(); }
  static Player* P(int i) { return universe->getPlayer(i); }
  // Lines of the first log file whose name begins with prefix.
  std::vector<std::string> LogLines(const std::string& prefix) const {
    // The lines stay empty when no file matches. Directory order is not fixed, so the prefix
    // should be long enough to fit a single file.
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
      // Searching backwards from position 0 can match only at the very start of the name, which
      // makes this a test for a prefix.
      if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string line;
      while (std::getline(in, line)) {
        // The file is opened in binary, so a carriage return before the line feed would stay on
        // the line and spoil the comparison with the expected text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
      break;
    }
    return lines;
  }
  bool HasLog(const std::string& prefix) const {
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
  }
  vr2test::TempDir m_dir;
};

// ---- recording ----------------------------------------------------------------------------------

TEST_F(Stats, ResourcesByTheirSource) {
  StatLogging& s = S();
  EXPECT_EQ(s.PlayerCount(), 3u) << "the open slot has no record";
  EXPECT_EQ(s.LocalPlayerIndex(), GameSettings::Instance()->GetLocalPlayerIndex());
  EXPECT_EQ(s.LevelName(), L"Twin Rocks");
  // The figures are running totals after the row, not the change it makes.
  struct Case {
    const char* what;
    int32_t type;  // a PlayerResourceType; -1 spends
    int32_t amount;
    int32_t gathered, asteroid, dust, nebula, salvage, received, spent;
  };
  // The rows build on one another and cannot be reordered alone. Gathered goes 1000, 1100 after
  // the harvest, 1107 with dust, 1127 with salvage and 1130 with the nebula, while the refund of
  // 50 and the transfer of 30 leave it as it was.
  const Case cases[] = {
      {"starting RUs count as gathered", -2, 0, 1000, 0, 0, 0, 0, 0, 0},
      {"harvest", PRT_Harvest, 100, 1100, 100, 0, 0, 0, 0, 0},
      {"a refund is not gathered", PRT_Refund, 50, 1100, 100, 0, 0, 0, 0, 0},
      {"dust cloud", 3, 7, 1107, 100, 7, 0, 0, 0, 0},
      {"salvage", PRT_Salvage, 20, 1127, 100, 7, 0, 20, 0, 0},
      {"nebula", 5, 3, 1130, 100, 7, 3, 20, 0, 0},
      {"a transfer is tribute", PRT_Transfer, 30, 1130, 100, 7, 3, 20, 30, 0},
      {"spending", -1, 200, 1130, 100, 7, 3, 20, 30, 200},
      {"an unknown source changes nothing", 9, 40, 1130, 100, 7, 3, 20, 30, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A type of -1 takes RUs away and one of 0 or more adds them. The first row has -2 and so does
    // neither: it checks the state the recording started with.
    if (c.type == -1) P(1)->decreaseResourceUnits(RU::fromInt(c.amount));
    if (c.type >= 0) P(1)->increaseResourceUnits(RU::fromInt(c.amount), static_cast<PlayerResourceType>(c.type));
    EXPECT_EQ(s.GatheredRUs(1), c.gathered);
    EXPECT_EQ(s.GatheredRUAsteroid(1), c.asteroid);
    EXPECT_EQ(s.GatheredRUDustCloud(1), c.dust);
    EXPECT_EQ(s.GatheredRUNebula(1), c.nebula);
    EXPECT_EQ(s.GatheredRUSalvage(1), c.salvage);
    EXPECT_EQ(s.TributeReceived(1), c.received);
    EXPECT_EQ(s.SpentRUs(1), c.spent);
  }
  EXPECT_EQ(s.GatheredRUs(0), 1000) << "another player's figures stay";
  // A gift of 30 from player 0 to 2: the giver's event and the receiver's observer.
  Publish(GameEvent_PlayerAlliance(P(0), P(2), 3, 30));
  P(2)->increaseResourceUnits(RU::fromInt(30), PRT_Transfer);
  Publish(GameEvent_PlayerAlliance(P(0), P(2), 1, 30));  // another kind: no tribute
  EXPECT_EQ(s.TributeDonated(0), 30);
  // 30 and not 60: the giver's event raises only the donated figure, and the receiver's figure
  // comes from the transfer its observer sees. Counting both on one side would double the gift.
  EXPECT_EQ(s.TributeReceived(2), 30);
  // Fractions of an RU add up; whole RUs round toward minus infinity.
  P(0)->decreaseResourceUnits(RU::fromRaw(512));
  // One RU is 1024 raw units, so 512 is a half. The first half alone reads as 0, and the second
  // brings the sum to 1. Rounding each payment as it came would keep the figure at 0.
  EXPECT_EQ(s.SpentRUs(0), 0);
  P(0)->decreaseResourceUnits(RU::fromRaw(512));
  EXPECT_EQ(s.SpentRUs(0), 1);
}

TEST_F(Stats, ANewGameReplacesTheFiguresALoadedOneKeepsThem) {
  FakeSquadron fighters{kFighter, 5, 500};
  Publish(GameEvent_AddSquadronToPlayer(P(0), squad(fighters), false));
  Publish(GameEvent_Combat(P(0), squad(fighters), nullptr, 1));
  RunTo(2.0f);
  // This total counts squadrons, not single ships: the squadron holds five ships and adds 1.
  // ShipsCreated is the figure that counts the five.
  EXPECT_EQ(S().TotalShipsBuilt(0), 1);
  EXPECT_EQ(S().TotalDuration(), 2);
  EXPECT_EQ(S().FirstCombatTime(), 0);
  const std::vector<uint8_t> image = vr2test::saveAlone(S(), ST_Normal);

  // A new game: total time 0.
  S().RecordStop(universe);
  // The old world may go now because RecordStop has ended the observing of its players.
  NewWorld();
  S().RecordStart(universe);
  EXPECT_EQ(S().TotalShipsBuilt(0), 0);
  EXPECT_EQ(S().recorder()->m_gameState, StatLoggingInternal::GS_Recording);

  // A loaded game (total time not 0) goes on with the restored figures.
  ASSERT_TRUE(vr2test::restoreAlone(S(), image));
  // The new world has to leave time 0 before RecordStart. At 0 the call would start a new game and
  // throw away the figures just restored.
  RunTo(3.0f);
  S().RecordStart(universe);
  EXPECT_EQ(S().TotalShipsBuilt(0), 1);
  // Had the starting RUs been added again on top of the restored figure, this would read 2000.
  EXPECT_EQ(S().GatheredRUs(0), 1000) << "not counted again";
  EXPECT_EQ(S().FirstCombatTime(), 0) << "not saved";
  P(0)->increaseResourceUnits(RU::fromInt(5), PRT_Harvest);
  EXPECT_EQ(S().GatheredRUs(0), 1005) << "the players are observed again";
  // The first combat time is not restored, so this combat, at second 3, is the first one the
  // recorder knows of.
  Publish(GameEvent_Combat(P(1), squad(fighters), nullptr, 1));
  EXPECT_EQ(S().FirstCombatTime(), 3);
}

TEST_F(Stats, StoppingMarksThePlayersStillIn) {
  Publish(GameEvent_PlayerKilled(P(1)));
  RunTo(4.0f);
  // The player was already killed at second 0. The time of the first event must stand, so
  // TimeKilled still answers 0 and not 4 below.
  Publish(GameEvent_PlayerKilled(P(1)));  // killed once
  S().RecordStop(universe);
  // The recorder outlives RecordStop. The reference stays good, and the figures can still be read
  // after the recording has ended.
  const StatLoggingInternal& r = *S().recorder();
  EXPECT_EQ(r.m_gameState, StatLoggingInternal::GS_StoppedEarly);
  EXPECT_EQ(r.findPlayer(0)->state, StatLoggingInternal::PS_InWhenStopped);
  EXPECT_EQ(r.findPlayer(1)->state, StatLoggingInternal::PS_Killed);
  EXPECT_EQ(S().TimeKilled(1), 0);
  // No longer listening nor observing.
  P(0)->increaseResourceUnits(RU::fromInt(5), PRT_Harvest);
  Publish(GameEvent_PlayerKilled(P(0)));
  EXPECT_EQ(S().GatheredRUs(0), 1000);
  // The kill was published after the stop, so the state must not change to PS_Killed.
  EXPECT_EQ(r.findPlayer(0)->state, StatLoggingInternal::PS_InWhenStopped);
}

// ---- building, losses and captures --------------------------------------------------------------

TEST_F(Stats, BuildingAndLosses) {
  StatLogging& s = S();
  FakeSquadron fighters{kFighter, 5, 500};
  FakeShip fighter{kFighter, &fighters, 100};
  BuildData job;
  job.m_typeid = kFighter;
  Publish(GameEvent_BuildUnitStart(P(0), &job, nullptr));
  Publish(GameEvent_BuildUnitStart(P(0), &job, nullptr));
  Publish(GameEvent_BuildUnitCancel(P(0), &job, nullptr));
  // Two starts less one cancel leave one in the queue.
  EXPECT_EQ(s.SquadronsQueued(0, kFighter), 1);
  // Time moves on first, so that the first-built time of 7 differs from the 0 of a type never
  // built.
  RunTo(7.0f);
  // Two events share the work. The added squadron raises the created and active figures, and the
  // completed build lowers the queue and belongs to the first-built time. Neither does the other's
  // part, so nothing is counted twice.
  Publish(GameEvent_AddSquadronToPlayer(P(0), squad(fighters), false));
  Publish(GameEvent_BuildUnitComplete(P(0), nullptr, squad(fighters), kFighter));
  EXPECT_EQ(s.SquadronsQueued(0, kFighter), 0);
  EXPECT_EQ(s.ShipsFirstBuilt(0, kFighter), 7);
  EXPECT_EQ(s.ShipsCreated(0, kFighter), 5);
  EXPECT_EQ(s.ShipsCreatedInRUs(0, kFighter), 500);
  EXPECT_EQ(s.TotalShipsBuilt(0), 1);
  EXPECT_EQ(s.TotalShipsBuiltInRUs(0), 500);
  EXPECT_EQ(s.SquadronsActive(0, kFighter), 1);
  EXPECT_EQ(s.SquadronsMax(0, kFighter), 1);

  struct Case {
    const char* what;
    int32_t reason;
    uint32_t killer;
    bool lastOne;
    int32_t losses, lossesInRUs, kills, killsInRUs, squadLosses, squadKillsInRUs;
  };
  // Each row loses one more ship of 100 RUs for player 0, and the totals run on. A kill is
  // credited only when the reason is 1 and the killer is another player with a record, which holds
  // for the first and last rows. The last row also loses the squadron.
  const Case cases[] = {
      {"shot down by player 1", 1, 1, false, 1, 100, 1, 100, 0, 0},
      {"lost otherwise: nobody's kill", 4, 1, false, 2, 200, 1, 100, 0, 0},
      {"shot by itself: nobody's kill", 1, 0, false, 3, 300, 1, 100, 0, 0},
      {"a player without a record kills nobody", 1, 3, false, 4, 400, 1, 100, 0, 0},
      {"the last one loses the squadron", 1, 1, true, 5, 500, 2, 200, 1, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the event goes out, because the recorder asks for it while handling the removal
    // to learn whether the squadron has gone with this ship.
    fighters.allDead = c.lastOne;
    Publish(GameEvent_ShipRemoved(P(0), ship(fighter), c.killer, c.reason));
    EXPECT_EQ(s.TotalLosses(0), c.losses);
    EXPECT_EQ(s.TotalLossesInRUs(0), c.lossesInRUs);
    EXPECT_EQ(s.TotalKills(1), c.kills);
    EXPECT_EQ(s.TotalKillsInRUs(1), c.killsInRUs);
    EXPECT_EQ(s.TotalSquadLosses(0), c.squadLosses);
    // A lost squadron counts with its whole cost of 500, not with the 100 of the ship that fell
    // last.
    EXPECT_EQ(s.TotalSquadLossesInRUs(0), c.squadLosses * 500);
    EXPECT_EQ(s.TotalSquadKillsInRUs(1), c.squadKillsInRUs);
  }
  EXPECT_EQ(s.ShipsLost(0, kFighter), 5);
  EXPECT_EQ(s.ShipsLostInRUs(0, kFighter), 500);
  EXPECT_EQ(s.SquadronsActive(0, kFighter), 0);
  // The maximum is a high-water mark: it stays at 1 although no squadron is active any more.
  EXPECT_EQ(s.SquadronsMax(0, kFighter), 1);
  // Cinematic ships and the neutral player's ships count for nobody.
  FakeShip actor{kFighter, &fighters, 100, true};
  Publish(GameEvent_ShipRemoved(P(0), ship(actor), 1, 1));
  Publish(GameEvent_ShipRemoved(P(-1), ship(fighter), 1, 1));
  EXPECT_EQ(s.TotalLosses(0), 5);
  EXPECT_EQ(s.TotalKills(1), 2);
}

// A finished build that could make no squadron (its type had no ships to place) still leaves
// the queue: the count it lowers is its own type's, never the record of some other type.
TEST_F(Stats, AFinishedBuildWithoutASquadronLeavesItsOwnTypesQueue) {
  StatLogging& s = S();
  BuildData job;
  job.m_typeid = kFrigate;
  Publish(GameEvent_BuildUnitStart(P(0), &job, nullptr));
  // Taken after the start event, which has already made the record for kFrigate. From here on the
  // number must not grow.
  const unsigned long types = s.NumShipTypes(0);
  RunTo(2.0f);
  // The type can come only from the last argument. Asking the facts for the type of a null
  // squadron gives 0, and a record made for that type would show in the count checked at the end.
  Publish(GameEvent_BuildUnitComplete(P(0), nullptr, nullptr, kFrigate));
  EXPECT_EQ(s.SquadronsQueued(0, kFrigate), 0);
  EXPECT_EQ(s.ShipsFirstBuilt(0, kFrigate), 2);
  EXPECT_EQ(s.ShipsCreated(0, kFrigate), 0) << "nothing was made";
  EXPECT_EQ(s.NumShipTypes(0), types) << "no record for another type";
}

TEST_F(Stats, TheOwnersBountyPaysTheKillerARefund) {
  FakeSquadron frigates{kFrigate, 2, 300};
  FakeShip frigate{kFrigate, &frigates, 101};
  P(0)->setBounty(0.5f);
  // Compared in raw units, so that a fraction of an RU paid by mistake would show. In whole RUs
  // 50.5 and 50 could look the same.
  const int32_t before = P(1)->getNumResourceUnitsFixedPoint().raw;
  Publish(GameEvent_ShipRemoved(P(0), ship(frigate), 1, 1));
  // Half of 101 is 50.5. The bounty is cut to 50 whole RUs, which is 50 x 1024 raw units.
  EXPECT_EQ(P(1)->getNumResourceUnitsFixedPoint().raw - before, 50 * 1024) << "0.5 x 101, truncated";
  EXPECT_EQ(S().GatheredRUs(1), 1000) << "a refund is not gathered";
  Publish(GameEvent_ShipRemoved(P(0), ship(frigate), 1, 4));
  EXPECT_EQ(P(1)->getNumResourceUnitsFixedPoint().raw - before, 50 * 1024) << "no kill, no bounty";
}

TEST_F(Stats, ProductionKindsTransfersSubsystemsAndResearch) {
  StatLogging& s = S();
  FakeSquadron carrier{kFrigate, 1, 800, true, false};
  FakeSquadron collectors{kFighter, 2, 200, false, true};
  Publish(GameEvent_AddSquadronToPlayer(P(2), squad(carrier), false));
  Publish(GameEvent_AddSquadronToPlayer(P(2), squad(collectors), false));
  EXPECT_EQ(s.BuildShipsBuilt(2), 1);
  EXPECT_EQ(s.BuildShipsBuiltInRUs(2), 800);
  EXPECT_EQ(s.HarvestersBuilt(2), 1);
  EXPECT_EQ(s.HarvestersBuiltInRUs(2), 200);
  // Handed to player 1: active there, produced nowhere else.
  Publish(GameEvent_RemoveSquadronFromPlayer(P(2), squad(collectors)));
  Publish(GameEvent_AddSquadronToPlayer(P(1), squad(collectors), true));
  // The removal takes the squadron from player 2's active count. The event for player 1 is marked
  // as a transfer, so it raises the active count there but none of the produced figures.
  EXPECT_EQ(s.SquadronsActive(2, kFighter), 0);
  EXPECT_EQ(s.SquadronsActive(1, kFighter), 1);
  EXPECT_EQ(s.ShipsCreated(1, kFighter), 0);
  EXPECT_EQ(s.TotalShipsBuilt(1), 0);
  // Two production modules of one class, and the class's name sums them.
  FakeSub a{kModuleA, 40}, b{kModuleB, 60};
  RunTo(1.0f);
  Publish(GameEvent_BuildSubSystemComplete(P(2), nullptr, reinterpret_cast<SubSystem*>(&a)));
  Publish(GameEvent_BuildSubSystemComplete(P(2), nullptr, reinterpret_cast<SubSystem*>(&b)));
  Publish(GameEvent_BuildSubSystemComplete(P(2), nullptr, reinterpret_cast<SubSystem*>(&b)));
  EXPECT_EQ(s.SubsystemsBuilt(2), 3);
  // One module of 40 and two of 60 make 160.
  EXPECT_EQ(s.SubsystemsBuiltInRUs(2), 160);
  EXPECT_EQ(s.ShipsCreated(2, kModuleB), 2);
  // kProduction has no static data, so the query adds up the types of that class: one MODULE_A and
  // two MODULE_B give 3, and their costs give 160.
  EXPECT_EQ(s.ShipsCreated(2, kProduction), 3);
  EXPECT_EQ(s.ShipsCreatedInRUs(2, kProduction), 160);
  EXPECT_EQ(s.ShipsFirstBuilt(2, kModuleA), 1);
  // Research done (kinds 2 and 5) counts; started does not.
  ResearchData item;
  item.m_nCost = 250;
  Publish(GameEvent_Research(P(2), &item, 0));
  Publish(GameEvent_Research(P(2), &item, 2));
  Publish(GameEvent_Research(P(2), &item, 5));
  EXPECT_EQ(s.ResearchCount(2), 2);
  // Two finished items of 250 each. The started one, kind 0, adds neither to the count nor to the
  // value.
  EXPECT_EQ(s.ResearchRUValue(2), 500);
  // A new name reaches the record.
  const std::wstring longName = L"Cyril the Thirty-Third of His Name, Elder";
  P(2)->setName(longName);
  // The name has 41 characters and the record keeps the first 32.
  EXPECT_EQ(s.PlayerName(2), longName.substr(0, 32));
}

TEST_F(Stats, ACaptureCountsForTheCapturerAndTheOneThatLostTheShip) {
  StatLogging& s = S();
  FakeSquadron frigates{kFrigate, 1, 700};
  FakeShip frigate{kFrigate, &frigates, 700};
  FakeSquadron capturers{kFighter, 1, 100};
  FakeShip capturer{kFighter, &capturers, 100};
  Publish(GameEvent_AddSquadronToPlayer(P(0), squad(frigates), false));
  // The capture hands the squadron over first, then tells of the capture.
  Publish(GameEvent_RemoveSquadronFromPlayer(P(0), squad(frigates)));
  Publish(GameEvent_AddSquadronToPlayer(P(1), squad(frigates), true));
  // The event names the capturer and the two ships but not the former owner. The loser has to be
  // known from the removal just before, which is why the order of these events matters.
  Publish(GameEvent_ShipCaptured(P(1), ship(capturer), ship(frigate)));
  EXPECT_EQ(s.EnemyShipsCaptured(1), 1);
  EXPECT_EQ(s.EnemyShipsCapturedInRUs(1), 700);
  EXPECT_EQ(s.OwnShipsCaptured(0), 1);
  EXPECT_EQ(s.OwnShipsCapturedInRUs(0), 700);
  // The loser's figures by type go by the captured ship, a frigate here, not by the fighter that
  // took it.
  EXPECT_EQ(s.ShipsCaptured(0, kFrigate), 1);
  EXPECT_EQ(s.ShipsCapturedInRUs(0, kFrigate), 700);
  // A capture event without a removal before it has no loser.
  Publish(GameEvent_ShipCaptured(P(1), ship(capturer), ship(frigate)));
  EXPECT_EQ(s.EnemyShipsCaptured(1), 2);
  // The first capture used up the remembered removal. Player 0 is not charged a second time,
  // although the capturer's count goes up to 2.
  EXPECT_EQ(s.OwnShipsCaptured(0), 1);
  Publish(GameEvent_ShipCaptured(P(1), nullptr, ship(frigate)));
  EXPECT_EQ(s.EnemyShipsCaptured(1), 2) << "the capturing ship is missing";
}

// ---- queries -------------------------------------------------------------------------------------

TEST_F(Stats, QueriesNeverAddRecords) {
  StatLogging& s = S();
  EXPECT_EQ(s.PlayerAt(0), 0u);
  EXPECT_EQ(s.PlayerAt(2), 2u);
  // An index past the end answers 0, which is also a real player. Callers have to stay below
  // PlayerCount, as the result alone does not tell the two apart.
  EXPECT_EQ(s.PlayerAt(s.PlayerCount()), 0u);
  FakeSquadron fighters{kFighter, 3, 300};
  Publish(GameEvent_AddSquadronToPlayer(P(1), squad(fighters), false));
  ASSERT_EQ(s.NumShipTypes(1), 1u);
  EXPECT_EQ(s.GetShipType(1, 0), kFighter);
  EXPECT_EQ(s.GetShipType(1, 1), 0u);
  // The whole saved image is compared before and after, so that a record added or a figure changed
  // by a mere query shows even where no single check looks.
  const std::vector<uint8_t> before = vr2test::saveAlone(s, ST_Deterministic);
  // One of each sort: a ship type the player never had, a module, a class name, a type without
  // static data and an id that is not in the table.
  for (uint32_t type : {kFrigate, kModuleA, kProduction, kGone, 12345u}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(s.ShipsCreated(1, type), 0);
    EXPECT_EQ(s.SquadronsActive(1, type), 0);
    EXPECT_EQ(s.ShipsLost(7, type), 0) << "a player without a record";
  }
  EXPECT_EQ(s.NumShipTypes(1), 1u);
  EXPECT_EQ(s.TotalShipsBuilt(7), 0);
  EXPECT_EQ(s.PlayerName(7), L"");
  EXPECT_EQ(vr2test::saveAlone(s, ST_Deterministic), before) << "the saved figures are unchanged";
  // Events of a player without a record are dropped.
  Publish(GameEvent_AddSquadronToPlayer(P(3), squad(fighters), false));
  EXPECT_EQ(s.PlayerCount(), 3u);
  EXPECT_EQ(s.TotalShipsBuilt(3), 0);
  vector4 base, stripe;
  // For a player without a record the outputs are left alone, so a caller should fill them
  // beforehand.
  std::string badge = "untouched";
  s.PlayerBadgeInfo(7, base, stripe, badge);
  EXPECT_EQ(badge, "untouched");
  // The team id is a bit and not a number: team 2 answers 1 << 2, which is 4.
  EXPECT_EQ(s.PlayerTeamID(2), 1 << 2);
}

// A plain TEST without the Stats fixture: RecordStart is never called, so no recorder exists and
// the queries have to cope without one.
TEST(StatsWithoutRecorder, EverythingAnswersZero) {
  ASSERT_TRUE(StatLogging::Initialize());
  StatLogging& s = *StatLogging::Instance();
  s.RecordFrame(nullptr);
  s.RecordStop(nullptr);
  EXPECT_EQ(s.TotalDuration(), 0);
  EXPECT_EQ(s.PlayerCount(), 0u);
  EXPECT_EQ(s.ShipsCreated(0, 1), 0);
  EXPECT_FALSE(s.DumpFramesToDisk("x"));
  // The save still holds a chunk, which reads back as an empty recorder.
  const std::vector<uint8_t> image = vr2test::saveAlone(s, ST_Normal);
  EXPECT_TRUE(vr2test::restoreAlone(s, image));
  EXPECT_EQ(s.PlayerCount(), 0u);
  StatLogging::Shutdown();
}

// ---- the file and the save -----------------------------------------------------------------------

// A game of a few events over 754 seconds.
void playAGame() {
  FakeSquadron fighters{kFighter, 5, 500, false, true};
  FakeShip fighter{kFighter, &fighters, 100};
  FakeSub module{kModuleA, 40};
  Stats::Publish(GameEvent_AddSquadronToPlayer(universe->getPlayer(0), squad(fighters), false));
  // Together with the starting 1000 this makes the 1125 gathered that the save test looks for.
  universe->getPlayer(0)->increaseResourceUnits(RU::fromInt(125), PRT_Harvest);
  universe->getPlayer(1)->decreaseResourceUnits(RU::fromInt(75));
  Stats::RunTo(12.0f);
  Stats::Publish(GameEvent_Combat(universe->getPlayer(1), squad(fighters), nullptr, 1));
  Stats::Publish(GameEvent_ShipRemoved(universe->getPlayer(0), ship(fighter), 1, 1));
  Stats::Publish(GameEvent_BuildSubSystemComplete(universe->getPlayer(2), nullptr, reinterpret_cast<SubSystem*>(&module)));
  Stats::RunTo(754.0f);
}

std::vector<std::string> golden(const char* name) {
  // The expected lines come from the source tree and not from the temporary directory. A file that
  // cannot be opened gives no lines.
  std::ifstream in(std::string(VR2_SOURCE_DIR "/tests/game/players/data/stats/") + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(Stats, TheFileAndTheSave) {
  playAGame();
  ASSERT_EQ(S().TotalDuration(), 754);
  EXPECT_TRUE(S().DumpFramesToDisk("Test"));
  // The log naming lower-cases the name and adds the date and time.
  const std::vector<std::string> lines = LogLines("gamestats-test-00754.2026-12-16.10-00-00");
  EXPECT_EQ(lines, golden("gamestats.csv"));

  // Saved and restored, the figures and the file are the same; first combat aside.
  for (SaveStreamWriteMode mode : {SSWM_Binary, SSWM_Text}) {
    const std::vector<uint8_t> image = vr2test::saveAlone(S(), ST_Deterministic, mode);
    // The recorder is thrown away and made anew, so that whatever is read afterwards can come only
    // from the image.
    StatLogging::Shutdown();
    ASSERT_TRUE(StatLogging::Initialize());
    ASSERT_TRUE(vr2test::restoreAlone(S(), image, mode));
    // The combat was at second 12, but this time is not in the save.
    EXPECT_EQ(S().recorder()->m_firstCombatTime, 0);
    EXPECT_EQ(vr2test::saveAlone(S(), ST_Deterministic, mode), image);
    EXPECT_EQ(S().PlayerName(1), L"Bo");
    EXPECT_EQ(S().ShipsLost(0, kFighter), 1);
    EXPECT_EQ(S().SubsystemsBuiltInRUs(2), 40);
    EXPECT_EQ(S().GatheredRUs(0), 1125);
  }
}

TEST_F(Stats, ADamagedChunkFailsTheLoadWithAMessage) {
  playAGame();
  const std::vector<uint8_t> image = vr2test::saveAlone(S(), ST_Normal);
  // Every cut of the image fails.
  for (size_t cut = 0; cut < image.size(); cut += 97) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> shorter(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    vr2test::ReportCapture report;
    EXPECT_FALSE(vr2test::restoreAlone(S(), shorter));
  }
  // A count no image could hold is refused before anything is allocated for it.
  const uint32_t players = 3;
  // The image holds its words with the high byte first, so a count of 3 is 0, 0, 0, 3. The first
  // place with these bytes is taken as the player count, and a change to the chunk's layout could
  // move that match.
  const uint8_t countBytes[4] = {0, 0, 0, players};
  auto at = std::search(image.begin(), image.end(), countBytes, countBytes + 4);
  ASSERT_NE(at, image.end());
  std::vector<uint8_t> forged = image;
  // Changing the highest byte turns 3 into 0x7F000003, over two thousand million records.
  forged[static_cast<size_t>(at - image.begin())] = 0x7F;
  {
    vr2test::ReportCapture report;
    EXPECT_FALSE(vr2test::restoreAlone(S(), forged));
    EXPECT_TRUE(report.contains("player records are more than the bytes left"));
  }
  // The recording's state comes two words before the count, the first record's index and state
  // just after it: a value none of them can have fails the load.
  const size_t count = static_cast<size_t>(at - image.begin());
  // The state word lies 8 bytes before the count, and without this check the offset could wrap
  // below zero.
  ASSERT_GE(count, 8u);
  struct Word {
    size_t offset;
    uint8_t value;
    const char* message;
  };
  for (const Word& w : {Word{count - 8, 7, "the recording state 7 is not one"},
                        Word{count + 4, 16, "a player record has the index 16"},
                        Word{count + 8, 1, "has the state 1"}}) {
    SCOPED_TRACE(w.message);
    forged = image;
    // Clearing the three high bytes and setting the last makes the whole word equal to the value,
    // whatever stood there before.
    forged[w.offset] = forged[w.offset + 1] = forged[w.offset + 2] = 0;
    forged[w.offset + 3] = w.value;
    vr2test::ReportCapture report;
    EXPECT_FALSE(vr2test::restoreAlone(S(), forged));
    EXPECT_TRUE(report.contains(w.message));
  }
  // A type name without its end.
  const std::string name = "FIGHTER";
  auto named = std::search(image.begin(), image.end(), name.begin(), name.end());
  ASSERT_NE(named, image.end());
  forged = image;
  // The name field is 1024 bytes long. Filling all of it leaves no terminating zero within it.
  std::fill(forged.begin() + (named - image.begin()), forged.begin() + (named - image.begin()) + 1024, 'A');
  {
    vr2test::ReportCapture report;
    EXPECT_FALSE(vr2test::restoreAlone(S(), forged));
    EXPECT_TRUE(report.contains("has no end"));
  }
  // A stored id that is not its name's keeps the name's id, with a trace.
  const uint8_t idBytes[4] = {0, 0, 0, kFighter};
  // The search starts after the name field, since the id is stored behind it. kFighter is 101 and
  // fits in the lowest byte, which is the one changed to 77 below.
  auto id = std::search(named + 1024, image.end(), idBytes, idBytes + 4);
  ASSERT_NE(id, image.end());
  forged = image;
  forged[static_cast<size_t>(id - image.begin()) + 3] = 77;
  {
    vr2test::ReportCapture report;
    EXPECT_TRUE(vr2test::restoreAlone(S(), forged));
    EXPECT_TRUE(report.contains("should never happen, problem in hash creation"));
  }
  // Read from the image with the forged id: the type was found again by its name, so 77 has not
  // got in.
  EXPECT_EQ(S().GetShipType(0, 0), kFighter);
}

// ---- the script library ---------------------------------------------------------------------------

class StatsLibrary : public Stats {
 protected:
  void SetUp() override {
    Stats::SetUp();
    // The library object has to exist before the next line, which asks for it only by its name.
    LuaStatLoggingLib::instance();
    ASSERT_TRUE(m_lua.RegisterLibrary("statlogging"));
  }
  void TearDown() override {
    // The script side is taken down before the statistics its functions read.
    m_lua.DeRegisterLibrary("statlogging");
    Stats::TearDown();
  }
  // Runs the expression as an assignment to the global n and reads that back. The -999 stays if n
  // holds no number. After a failed run n may still hold the value of an earlier call, but then
  // the check on RunString has already reported it.
  double Number(const char* expression) {
    EXPECT_TRUE(m_lua.RunString((std::string("n = ") + expression).c_str(), false)) << expression;
    double n = -999;
    m_lua.GetDouble("n", n);
    return n;
  }
  LuaConfig m_lua{""};
};

TEST_F(StatsLibrary, FunctionsInTheirOrder) {
  const std::vector<std::string> expected = golden("functions.txt");
  ASSERT_EQ(expected.size(), 44u);
  for (size_t i = 0; i < 44; ++i) {
    EXPECT_EQ(LuaStatLoggingLib::kFunctionNames[i], expected[i]);
    // In Lua a missing global is nil, so "name and 1 or 0" gives 1 only when the function is
    // registered, and it is not called.
    EXPECT_EQ(Number((expected[i] + " and 1 or 0").c_str()), 1) << expected[i];
  }
}

TEST_F(StatsLibrary, ScriptsReadTheFigures) {
  FakeSquadron fighters{kFighter, 5, 500};
  Publish(GameEvent_AddSquadronToPlayer(P(1), squad(fighters), false));
  EXPECT_EQ(Number("Stats_GatheredRUs(2)"), 1000) << "gathered nothing: the starting RUs";
  EXPECT_EQ(Number("Stats_PlayerCount()"), 3);
  EXPECT_EQ(Number("Stats_PlayerAt(Stats_PlayerCount())"), 0);
  EXPECT_EQ(Number("Stats_PlayerAt(1)"), 1);
  EXPECT_EQ(Number(("Stats_ShipsCreated(1, " + std::to_string(kFighter) + ")").c_str()), 5);
  EXPECT_EQ(Number("Stats_TotalShipsBuiltInRUs(1)"), 500);
  EXPECT_EQ(Number("Stats_TotalDuration()"), 0);
  EXPECT_EQ(Number("Stats_TotalKills(-1)"), 0) << "no player has that index";
  // Refused calls: a script error, and nothing changes.
  const std::vector<uint8_t> before = vr2test::saveAlone(S(), ST_Deterministic);
  // Arguments of the wrong kind, a missing argument, an unknown type id and file names that hold a
  // path or an alias. The id 12345 simply answers 0 in C++, but for a script it is an error.
  const char* refused[] = {
      "Stats_TotalKills({})",
      "Stats_TotalKills()",
      "Stats_ShipsCreated(1, {})",
      "Stats_ShipsCreated(1, 12345)",
      "Stats_DumpFramesToDisk('../escape')",
      "Stats_DumpFramesToDisk('log:name')",
      "Stats_DumpFramesToDisk('a/b')",
  };
  for (const char* call : refused) {
    SCOPED_TRACE(call);
    vr2test::ReportCapture report;
    EXPECT_FALSE(m_lua.RunString(call, false));
  }
  // A refused call must leave no trace: the saved image is the same, and no log file has appeared.
  EXPECT_EQ(vr2test::saveAlone(S(), ST_Deterministic), before);
  EXPECT_FALSE(HasLog("gamestats"));
  EXPECT_TRUE(m_lua.RunString("Stats_DumpFramesToDisk('fine')", false));
  EXPECT_TRUE(HasLog("gamestats-fine-00000"));
}

// ---- the play-balance dump -----------------------------------------------------------------------

TEST_F(Stats, ThePlayBalanceDump) {
  FakeSquadron fighters{kFighter, 3, 1000};
  // The cost of 333 is chosen to differ from a third of 1000, so the dump shows that its figure is
  // not taken from the ship.
  FakeShip fighter{kFighter, &fighters, 333};
  Publish(GameEvent_AddSquadronToPlayer(P(0), squad(fighters), false));
  Publish(GameEvent_ShipRemoved(P(0), ship(fighter), 1, 1));
  // A type whose static data is gone is left out.
  FakeSquadron gone{kGone, 1, 10};
  Publish(GameEvent_AddSquadronToPlayer(P(0), squad(gone), false));
  RunTo(9.0f);
  // Combat begins at second 9 and the dump is taken at second 30, which gives the combatDuration
  // of 21.
  Publish(GameEvent_Combat(P(0), squad(fighters), nullptr, 1));
  RunTo(30.0f);
  AppCall::CampaignName.install([] { return std::string("Ashes"); });

  // Without the option the call still reports success. The missing file, and not the result, shows
  // that nothing was dumped.
  EXPECT_TRUE(PlayBalanceStats::Dump());
  EXPECT_FALSE(HasLog("univstats")) << "not without the option";
  const char* argv[] = {"vr2", "-dumpPlayBalanceStats"};
  CmdLine::Setup(2, argv);
  EXPECT_TRUE(PlayBalanceStats::Dump());
  // 1000 RUs over 3 ships, in single precision, print as 333.333344. The name "Fighter" is the one
  // findStatic gives. For kGone findStatic fails, so that type has no line.
  const std::vector<std::string> expected = {"combatDuration,21", "dead,0,Fighter,1,333.333344,3"};
  EXPECT_EQ(LogLines("univstats-(ashes)"), expected) << "no research, no upgrade lines; no squadrons awake";
}

}  // namespace statlogtest
