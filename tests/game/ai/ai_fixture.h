#pragma once
// Computer players over the carriers' small game: three players (0 and 1 with a carrier that
// builds fighters, 2 allied with 1), the production orders' handlers, the default script in
// the data folder, the AI logs in a folder of their own, a fixed seed, and the orders the
// computer players send kept here instead of reaching a match.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/ai/aiinstall.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpuresearchmanager.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpumanagers.h"
#include "game/ai/cpuresourcemanager.h"
#include "game/ai/cpuplayer.h"
#include "game/ai/simproxy.h"
#include "game/ai/upcalls.h"
#include "game/defs/familylistmgr.h"
#include "game/players/gamerandom.h"
#include "game/players/statfacts.h"
#include "game/players/statlogging.h"
#include "game/session/order.h"
#include "game/session/productionorders.h"
#include "game/session/senders.h"
#include "game/session/upcalls.h"
#include "game/squadrons/squadronsmodules.h"
#include "lua/luaconfig.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"
#include "tests/game/squadrons/carriers_fixture.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace aitest {

/// The fleet command's calls, as "<call> <squadron type>".
inline std::vector<std::string> s_fleetCalls;

class RecordingFleet : public CpuFleetCommand {
 public:
  using CpuFleetCommand::CpuFleetCommand;
  void AddSquadron(Squadron* s) override { note("AddSquadron", s); }
  void RemoveSquadron(Squadron* s) override { note("RemoveSquadron", s); }
  void AddEnemySquadron(Squadron* s) override { note("AddEnemySquadron", s); }
  void RemoveAttackTarget(Squadron* s) override { note("RemoveAttackTarget", s); }
  void HyperspaceSquadron(Squadron* s, bool leaving) override { note(leaving ? "HyperspaceOut" : "HyperspaceIn", s); }
  void Update() override { s_fleetCalls.push_back("Update"); }
  void CleanUp() override { s_fleetCalls.push_back("CleanUp"); }

 private:
  static void note(const char* call, const Squadron* s) {
    s_fleetCalls.push_back(std::string(call) + " " + std::to_string(s != nullptr ? s->getPlayerIndex() : -1));
  }
};

class AiTest : public squadtest::FighterCarriers<squadtest::SquadronTest> {
 public:
  static inline std::vector<std::unique_ptr<Order>> s_sent;

 protected:
  size_t worldPlayers() const override { return 3; }

  void SetUp() override {
    SquadronTest::SetUp();
    SetUpCarriers(10);
    productionOrdersInstall();
    for (int player = 0; player < 2; ++player) {
      m_carriers.push_back(NewCarrier(player));
      ASSERT_NE(m_carriers.back(), nullptr);
    }
    PlayerAt(1)->setAllies(1u << 2);
    PlayerAt(2)->setAllies(1u << 1);
    // The game statistics the computer players count squadrons from, recording from here on.
    StatFacts facts;
    statFactsFill(facts);
    setStatFacts(facts);
    ASSERT_TRUE(StatLogging::Initialize());
    StatLogging::Instance()->RecordStart(universe);
    ASSERT_TRUE(FilePath::AddAlias("log", "ai test", 10, FilePathHD::Create(m_logs.path().c_str(), SM_ReadWrite)));
    m_dir.write("AI/default.lua", "function oninit() setLevelOfDifficulty(1) end\n");
    s_fleetCalls.clear();
    s_sent.clear();
    s_cinematic = false;
    SendersSetSink([](std::unique_ptr<Order> order) { s_sent.push_back(std::move(order)); });
    VR2CpuPlayer::setSeedSource([] { return 1234u; });
    AiUpCalls calls;
    calls.isCinematicPlaying = [] { return s_cinematic; };
    calls.makeFleetCommand = [](CpuCommon& common) -> CpuFleetCommand* { return new RecordingFleet(common); };
    setAiUpCalls(calls);
  }
  void TearDown() override {
    m_cpus.clear();
    StatLogging::Shutdown();
    setStatFacts({});
    setAiUpCalls({});
    setCpuResearchViewForTests(nullptr);
    setCpuStatisticsViewForTests(nullptr);
    SendersSetSink(nullptr);
    VR2CpuPlayer::setSeedSource(nullptr);
    VR2CpuPlayer::setRandomDrawForTests(nullptr);
    s_sent.clear();
    FilePath::RemoveAlias("log", "ai test");
    productionOrdersUninstall();
    TearDownCarriers();
    SquadronTest::TearDown();
  }

  /// A computer player of player, started with script (empty: the default).
  VR2CpuPlayer& Cpu(int player, const std::string& script = "") {
    m_cpus.push_back(std::make_unique<VR2CpuPlayer>());
    m_cpus.back()->Init(player, script);
    return *m_cpus.back();
  }
  /// Runs text in the computer player's state; false when it fails.
  static bool Run(VR2CpuPlayer& cpu, const std::string& text) { return cpu.getLuaConfig()->RunString(text.c_str(), false); }
  /// A number global of the computer player's state (-999 when it is none).
  static double Number(VR2CpuPlayer& cpu, const char* name) {
    double n = -999;
    cpu.getLuaConfig()->GetDouble(name, n);
    return n;
  }
  /// The lines of the first log whose name begins with prefix.
  std::vector<std::string> LogLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(m_logs.path())) {
      if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
      break;
    }
    return lines;
  }

  BuildQueue& Queue(int player) { return *ShipBuildQueue::of(m_carriers[player]); }
  static uint32_t FighterId() { return Vr2Identify::GetSobStaticId("Fighter"); }

  static inline bool s_cinematic = false;
  std::vector<Ship*> m_carriers;
  std::vector<std::unique_ptr<VR2CpuPlayer>> m_cpus;
  vr2test::TempDir m_logs;
};

// A research view where any of a set of items can start.
class StartableResearch : public CpuResearchView {
 public:
  uint32_t activeCount(const Player&) const override { return active; }
  bool isStartable(const Player&, uint32_t id) const override {
    return std::find(startable.begin(), startable.end(), id) != startable.end();
  }
  uint32_t active = 0;
  std::vector<uint32_t> startable;
};

// The bundled computer-player script, as the tree holds it, in the fixture's data folder; the
// world's players 0 and 2 are Tarn, player 1 Velic.
class BundledAiTest : public AiTest {
 protected:
  int worldRace(size_t player) const override { return player == 1 ? 2 : 1; }
  void SetUp() override {
    AiTest::SetUp();
    // The managers the game makes, and the dock family of the tree's collectors.
    SessionUpCalls session;
    aiFillSessionUpCalls(session);
    AiUpCalls calls = aiUpCalls();
    calls.isCinematicPlaying = [] { return s_cinematic; };
    setAiUpCalls(calls);
    if (FamilyListMgr::instance()->dockFamily().FindFamilyIndex("Collector") < 0)
      FamilyListMgr::instance()->dockFamily().AddFamily("Collector");
    for (const auto& entry : std::filesystem::directory_iterator(std::string(vr2test::SourcePath()) + "/data/AI")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      m_dir.write("AI/" + entry.path().filename().string(), text.str());
    }
  }
};

}  // namespace aitest
