// simrun prints each frame's checksum as GameObj::SyncValue gives it. Here the same scenario
// is played through GameObj directly, frame by frame, and the value the match's own checker
// computes for each frame (the value a networked match would send its peers) is written in
// simrun's line form: the whole output must be the run simrun pins for the scenario.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuplayer.h"
#include "game/ai/cpusquadgroup.h"
#include "game/players/gameevents.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/session/gameobj.h"
#include "game/session/syncchecking.h"
#include "game/world/universe.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/dettrace.h"
#include "support/run_paths.h"

namespace {

// The digest a scenario pins ("Pinned = { digest = ... }"); empty when it pins none.
std::string PinnedDigest(const std::string& path) {
  std::ifstream in(path);
  const std::regex pinned(R"re(^Pinned = \{ digest = "([0-9a-f]+)")re");
  std::smatch match;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, match, pinned)) return match[1];
  return {};
}

TEST(SimMatch, TheGamesOwnChecksumIsSimrunsFrameByFrame) {
  ASSERT_TRUE(SimMatch::startHeadless());
  for (const char* name : {"build_both", "battle"}) {
    SCOPED_TRACE(name);
    std::string path = VR2_SOURCE_DIR "/tests/scenarios/";
    path.append(name).append(".lua");
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(LoadScenario(path.c_str(), scenario, error)) << error;
    std::string lines;
    {
      SimMatch match(scenario, vr2test::RunDataPath());
      ASSERT_TRUE(match.started());
      while (!match.over()) {
        ASSERT_TRUE(match.step());
        ASSERT_NE(g_syncChecking, nullptr);
        const uint32_t value = g_syncChecking->process();
        EXPECT_EQ(value, GameObj::Instance()->SyncValue()) << "frame " << universe->getFrameCount();
        char line[32];
        std::snprintf(line, sizeof(line), "%u %08x\n", universe->getFrameCount(), value);
        lines += line;
      }
      EXPECT_EQ(match.played(), scenario.steps);
    }
    EXPECT_EQ(vr2test::Md5Hex(lines), PinnedDigest(path));
  }
  SimMatch::stopHeadless();
}

// Two computer players at level 0 from the bundled start fleets play their duel to its end,
// and no group of either ever takes the attack state's flee branch (other retreats, from a
// target it should not attack, remain): the groups are read after every frame, so every
// decision pass is seen.
TEST(SimMatch, ALevelZeroDuelEndsWithoutAGroupFleeing) {
  ASSERT_TRUE(SimMatch::startHeadless());
  const std::string path = VR2_SOURCE_DIR "/tests/scenarios/cpu_duel.lua";
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(LoadScenario(path.c_str(), scenario, error)) << error;
  scenario.cpuLevels = {0, 0};
  scenario.expects.clear();
  SimMatch match(scenario, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  int attacks = 0;
  std::vector<uint32_t> fled;
  while (!match.over()) {
    ASSERT_TRUE(match.step());
    for (const auto& cpu : GameObj::Instance()->cpuPlayers()) {
      const auto* player = dynamic_cast<const VR2CpuPlayer*>(cpu.get());
      ASSERT_NE(player, nullptr);
      for (const auto& group : player->getFleetCommand()->groups()) {
        if (group->getState() == CpuSquadGroup::Attack) ++attacks;
        if (group->attackState().timesFled() > 0) fled.push_back(universe->getFrameCount());
      }
    }
  }
  EXPECT_TRUE(match.ended()) << "the duel ends within its Steps";
  EXPECT_NE(match.winner(), ScenarioExpect::kNoWinner);
  EXPECT_GT(attacks, 0) << "groups attacked";
  EXPECT_TRUE(fled.empty()) << "a group fled at frame " << fled.front();
}

// Whether the ship's type name (kept in capitals) holds part, given in capitals.
bool TypeNamed(const Ship& ship, const char* part) {
  std::string name = ship.getStatic()->getName();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name.find(part) != std::string::npos;
}

// What a computer player's match shows of it through the game's events: its collectors built,
// loads of resources delivered, research completed and enemy ships it destroyed.
class MatchEvents : public GameEventSys::Listener {
 public:
  explicit MatchEvents(int player) : m_player(player) { GameEventSys::Instance()->RegisterClient(this); }
  ~MatchEvents() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    const bool own = event.m_player != nullptr && static_cast<int>(event.m_player->getPlayerIndex()) == m_player;
    if (event.m_type == GE_BuildUnitComplete && own) {
      // The record names the builder and the squadron built.
      const Squadron* built = static_cast<const GameEvent_BuildUnitComplete&>(event).m_squadron;
      const Ship* ship = built != nullptr ? built->getLeadShip() : nullptr;
      if (ship != nullptr && TypeNamed(*ship, "COLLECTOR")) ++collectorsBuilt;
    }
    if (event.m_type == GE_ResourceCollection && own &&
        static_cast<const GameEvent_ResourceCollection&>(event).m_kind == 1)
      ++loadsDelivered;
    if (event.m_type == GE_Research && own) {
      const int32_t kind = static_cast<const GameEvent_Research&>(event).m_kind;
      if (kind == 2 || kind == 5) ++researchDone;
    }
    if (event.m_type == GE_ShipRemoved && !own &&
        static_cast<const GameEvent_ShipRemoved&>(event).m_killer == static_cast<uint32_t>(m_player))
      ++enemiesKilled;
  }
  int collectorsBuilt = 0, loadsDelivered = 0, researchDone = 0, enemiesKilled = 0;

 private:
  int m_player;
};

// The lines of the newest AI log of player in the match's log folder.
std::vector<std::string> AiLogLines(int player) {
  char folder[FILEPATH_SIZE] = "log:ailog";
  std::vector<std::string> lines;
  if (!FilePath::ConvertFromAlias(folder, SM_Read) && !FilePath::ConvertFromAlias(folder, SM_Write)) return lines;
  const std::filesystem::path dir = std::filesystem::path(folder).parent_path();
  const std::string prefix = "ailog" + std::to_string(player) + ".";
  std::filesystem::path newest;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && (newest.empty() || name > newest.filename().string())) newest = entry.path();
  }
  std::ifstream in(newest);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A computer player of level 2 (the Velic, with AISeed 7) against the Tarn start fleet, which
// gets no order, for 30 minutes of game time on the bundled level. It builds collectors,
// gathers, researches, sends a group into the enemy's start area (the bundled tree has no type
// of the scout class, so it is a military group) and attacks, destroying enemy ships: counted
// from the game's events and its groups, read after every frame. Its AI log opens with its seed and has "Build: " and "Research: " lines.
TEST(SimMatch, ALevelTwoComputerPlayerGathersBuildsResearchesScoutsAndAttacksInThirtyMinutes) {
  ASSERT_TRUE(SimMatch::startHeadless());
  const std::string path = VR2_SOURCE_DIR "/tests/tools/simrun/cpu_thirty_minutes.lua";
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(LoadScenario(path.c_str(), scenario, error)) << error;
  std::vector<std::string> log;
  int reachedFrame = 0, attackFrames = 0;
  {
    SimMatch match(scenario, vr2test::RunDataPath());
    ASSERT_TRUE(match.started());
    MatchEvents events(1);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(match.step());
    // The Tarn carrier's place at the start: the middle of the enemy's start area.
    vector3 enemyStart = vector3::zero;
    bool found = false;
    for (const Sob* sob : universe->getAwakeSobsOfType(SobType::Ship)) {
      const auto* ship = static_cast<const Ship*>(sob);
      if (ship->getPlayerOwner() != nullptr && ship->getPlayerOwner()->getPlayerIndex() == 0 &&
          TypeNamed(*ship, "TARN_CARRIER")) {
        enemyStart = ship->getPosition();
        found = true;
      }
    }
    ASSERT_TRUE(found) << "the Tarn start fleet has its carrier";
    const auto& cpus = GameObj::Instance()->cpuPlayers();
    ASSERT_EQ(cpus.size(), 1u);
    const auto* cpu = dynamic_cast<const VR2CpuPlayer*>(cpus.front().get());
    ASSERT_NE(cpu, nullptr);
    while (!match.over()) {
      ASSERT_TRUE(match.step());
      for (const auto& group : cpu->getFleetCommand()->groups()) {
        if (group->getState() == CpuSquadGroup::Attack) ++attackFrames;
        if (reachedFrame == 0 && group->alive() &&
            (group->position() - enemyStart).length() < 5000.0f)
          reachedFrame = static_cast<int>(universe->getFrameCount());
      }
    }
    EXPECT_EQ(match.played(), 18000);
    log = AiLogLines(1);
    EXPECT_GT(events.collectorsBuilt, 0) << "collectors built";
    EXPECT_GT(events.loadsDelivered, 0) << "resources delivered";
    EXPECT_GT(events.researchDone, 0) << "research completed";
    EXPECT_GT(events.enemiesKilled, 0) << "enemy ships destroyed";
  }
  SimMatch::stopHeadless();
  EXPECT_GT(reachedFrame, 0) << "a group reached the enemy start area";
  EXPECT_GT(attackFrames, 0) << "a group attacked";
  ASSERT_FALSE(log.empty()) << "the computer player keeps its AI log";
  EXPECT_NE(log.front().find("RandSeed: 7"), std::string::npos) << log.front();
  auto has = [&](const char* text) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("Build: ")) << "no build line";
  EXPECT_TRUE(has("Research: ")) << "no research line";
}

}  // namespace

// A drawn match starts its renderer between mounting the data tree and loading anything from
// it: the renderer reads its shaders from the tree, and ship meshes bind them as they load.
// Its refusal stops the set-up before the match starts.
TEST(SimMatch, TheRendererStartsOnTheMountedTreeBeforeTheMatch) {
  ASSERT_TRUE(SimMatch::startHeadless());
  Scenario scenario;
  std::string error;
  const std::string path = std::string(vr2test::SourcePath()) + "/tests/scenarios/fleets.lua";
  ASSERT_TRUE(LoadScenario(path.c_str(), scenario, error)) << error;
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    int calls = 0;
    bool treeMounted = false;
    bool gameRunning = true;
    {
      SimMatch match(scenario, vr2test::RunDataPath(), [&] {
        ++calls;
        treeMounted = FilePath::FileExists("data:shaders/symbol.st");
        gameRunning = GameObj::IsRunning();
        return accept;
      });
      EXPECT_EQ(match.started(), accept);
      if (accept) {
        EXPECT_TRUE(match.step());
      }
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(treeMounted);
    EXPECT_FALSE(gameRunning);
  }
  SimMatch::stopHeadless();
}

// A scenario's players take races of the data tree's race table (three entries: 0 to 2); any
// other index stops the set-up with a message naming the player and the race.
TEST(SimMatch, AScenarioRaceOutsideTheTreesRacesStopsTheSetUp) {
  ASSERT_TRUE(SimMatch::startHeadless());
  const struct {
    std::vector<int> races;
    const char* message;
  } cases[] = {
      {{1, 3}, "simrun: Players: player 1's race 3 is none of the data tree's 3 races"},
      {{-1, 2}, "simrun: Players: player 0's race -1 is none of the data tree's 3 races"},
      {{0, 2}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.races[0]);
    Scenario scenario;
    scenario.steps = 1;
    scenario.races = c.races;
    scenario.resources = {-1, -1};
    testing::internal::CaptureStderr();
    bool started = false;
    {
      SimMatch match(scenario, vr2test::RunDataPath());
      started = match.started();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
  }
  SimMatch::stopHeadless();
}
