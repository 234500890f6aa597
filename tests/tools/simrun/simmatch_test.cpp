// simrun prints each frame's checksum as GameObj::SyncValue gives it. Here the same scenario
// is played through GameObj directly, frame by frame, and the value the match's own checker
// computes for each frame (the value a networked match would send its peers) is written in
// simrun's line form: the whole output must be the run simrun pins for the scenario.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuplayer.h"
#include "game/ai/cpusquadgroup.h"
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
