// The world's script functions, its slow-down from a standstill, the profile log, the hand-over
// of the local player and the music and speech records.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/framestats.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "lua/lualibrary.h"
#include "support/temp_dir.h"
#include "universe_test.h"

namespace {

// A clock the tests move by hand, so that real-time changes run without waiting. Seconds is static
// because the world takes a plain function pointer.
struct Clock {
  static inline double now = 0.0;
  static double Seconds() { return now; }
};

class WorldScripts : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    // Set before the clock is handed over, so each test starts from the same reading whatever the
    // previous one left in the static.
    Clock::now = 10.0;
    Universe::setRealTimeClockForTests(&Clock::Seconds);
  }
  void TearDown() override {
    // The hooks go first, so that the rest of the tear-down cannot reach a test's fakes, among
    // them Player pointers that are only small numbers.
    setWorldUpCalls({});
    AppSystemUninstallAll();
    g_uiStatMonitorLog = false;
    g_bProfile = false;
    UniverseGame::TearDown();
  }
  // Runs the slow-down's real-time updates over the seconds in steps.
  static void RunFor(double seconds, double step) {
    // The small tolerance absorbs rounding in the summed steps, which could otherwise add one
    // update: 0.251 seconds in steps of 0.0251 is meant to give exactly ten.
    for (double t = 0.0; t < seconds - 1e-9; t += step) {
      Clock::now += step;
      universe->UpdateUniversePause();
    }
  }
};

// A change that starts at a standstill moves even when each increment is below the slowest
// speed, and the last increment lands exactly on the ratio asked for.
TEST_F(WorldScripts, SlowDownFromAStandstillReachesItsRatio) {
  // The expected counts fit ten divided by the seconds, but not fewer than ten: 0.25 seconds gives
  // 40, while 2 seconds would give 5 and is held at 10.
  struct Case {
    float seconds;
    uint32_t increments;
  } const cases[] = {{0.5f, 20u}, {0.25f, 40u}, {0.1f, 100u}, {2.0f, 10u}};
  for (const Case &c : cases) {
    // A change over zero seconds takes effect at once, which puts the world at a standstill before
    // the timed change begins.
    universe->SetSlowDownSpeed(0.0f, 0.0f);
    universe->SetSlowDownSpeed(1.0f, c.seconds);
    EXPECT_EQ(universe->getSlowDownCounter(), c.increments) << c.seconds;
    // Slightly longer than one increment's share of the time, so that each update completes one
    // increment despite rounding. For half a second that is 0.5 / 20 = 0.025, plus 0.0001.
    const double step = c.seconds / c.increments + 1e-4;
    RunFor(step * (c.increments / 2), step);
    EXPECT_GT(universe->getSlowDownRatio(), 0.4f) << c.seconds;
    EXPECT_LT(universe->getSlowDownRatio(), 0.6f) << c.seconds;
    RunFor(step * (c.increments - c.increments / 2), step);
    EXPECT_EQ(universe->getSlowDownCounter(), 0u) << c.seconds;
    EXPECT_EQ(universe->getSlowDownRatio(), 1.0f) << c.seconds;
    EXPECT_TRUE(universe->isSpeedTurboEnabled()) << c.seconds;
    EXPECT_EQ(universe->getSpeedRepetitions(), 1) << c.seconds;
  }
  // The first increments still read as a standstill.
  universe->SetSlowDownSpeed(0.0f, 0.0f);
  // Twenty increments of 0.05 each. After the first the ratio still reads 0, yet after the second
  // it reads 0.1, so the hidden progress is kept and not started over.
  universe->SetSlowDownSpeed(1.0f, 0.5f);
  RunFor(0.0251, 0.0251);
  EXPECT_EQ(universe->getSlowDownRatio(), 0.0f);
  RunFor(0.0251, 0.0251);
  EXPECT_NEAR(universe->getSlowDownRatio(), 0.1f, 1e-6f);
}

// The smallest library that carries the world's script functions, so that scripts can be run
// against a bare LuaConfig.
class WorldLibrary : public LuaLibrary {
 public:
  bool Register(LuaConfig &config) override {
    Universe::BindToLua(*this, config);
    return true;
  }
  bool DeRegister(LuaConfig &config) override {
    ClearLuaBindingObj(config);
    return true;
  }
};

TEST_F(WorldScripts, ScriptFunctions) {
  static int fades;
  // A static keeps its value when the test is repeated in one process, so it is reset here.
  fades = 0;
  // Starts from a copy of the current table, because setWorldUpCalls takes a whole table and the
  // slots not changed here should stay as they are.
  WorldUpCalls hooks = worldUpCalls();
  hooks.fadeBack = [] { ++fades; };
  setWorldUpCalls(hooks);
  LuaConfig config("");
  WorldLibrary library;
  library.Register(config);

  ASSERT_TRUE(config.RunString("Universe_SlowDown(0.5, 0)", false));
  EXPECT_EQ(universe->getSlowDownRatio(), 0.5f);
  ASSERT_TRUE(config.RunString("Universe_Pause(1, 0)", false));
  EXPECT_EQ(universe->getSlowDownRatio(), 0.0f);
  ASSERT_TRUE(config.RunString("Universe_Pause(0, 1)", false));
  // Resuming over one second gives 10 / 1 = 10 increments. Nothing calls UpdateUniversePause in
  // this test, so the counter stays at 10 for the multiplayer check at the end.
  EXPECT_EQ(universe->getSlowDownCounter(), 10u);

  // Set beforehand so that the script call has something to end: enabling the skip also stops one
  // in progress and fades the picture back once.
  universe->setSkipping(true);
  ASSERT_TRUE(config.RunString("Universe_EnableSkip(1)", false));
  EXPECT_TRUE(universe->canSkip());
  EXPECT_FALSE(universe->isSkipping());
  EXPECT_EQ(fades, 1);
  ASSERT_TRUE(config.RunString("Universe_SetAvoidance(0)", false));
  EXPECT_FALSE(universe->isAvoidanceEnabled());
  ASSERT_TRUE(config.RunString("statMonLog(1)", false));
  EXPECT_TRUE(g_uiStatMonitorLog);

  // A multiplayer game keeps its speed whatever a script asks.
  AppCall::GetRubric.install([] { return 3; });
  ASSERT_TRUE(config.RunString("Universe_SlowDown(0.25, 0) Universe_Pause(1, 0)", false));
  EXPECT_EQ(universe->getSlowDownCounter(), 10u);
  EXPECT_NE(universe->getSlowDownRatio(), 0.25f);
}

class ProfileLog : public WorldScripts {
 protected:
  void SetUp() override {
    WorldScripts::SetUp();
    // The monitor belongs to one test object while the hook has no captures, so the hook finds it
    // through this static pointer.
    s_monitor = &m_monitor;
    WorldUpCalls hooks = worldUpCalls();
    hooks.statMonitor = [] { return s_monitor; };
    setWorldUpCalls(hooks);
  }
  void TearDown() override {
    // Removed while the folder still exists; m_dir is destroyed only after TearDown has run.
    FilePath::RemoveAlias("log", "profiletest");
    WorldScripts::TearDown();
  }
  // Reads whatever files the folder holds, so the test need not know the log's name. Directory
  // order is unspecified, so the line order means something only while there is a single file.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    for (const auto &entry : std::filesystem::directory_iterator(m_dir.path())) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
  }
  static inline StatMonitor *s_monitor = nullptr;
  StatMonitor m_monitor{"game", 0, 0, 1, 1};
  vr2test::TempDir m_dir;
};

TEST_F(ProfileLog, HeaderOnceThenOneLinePerStep) {
  // In a read-only log folder the log cannot be made: that step ends its profiling and the
  // next one tries again.
  ASSERT_TRUE(FilePath::AddAlias("log", "profiletest", 0, FilePathHD::Create(m_dir.path().string().c_str(), SM_Read)));
  g_uiStatMonitorLog = true;
  universe->simulate();
  EXPECT_EQ(m_monitor.frame(), 0u);
  FilePath::RemoveAlias("log", "profiletest");
  ASSERT_TRUE(FilePath::AddAlias("log", "profiletest", 0,
                                 FilePathHD::Create(m_dir.path().string().c_str(), SM_ReadWrite)));
  universe->simulate();
  universe->simulate();
  g_uiStatMonitorLog = false;
  universe->simulate();
  // The failed step counted no frame, the two logged steps counted one each, and the step with the
  // log switched off counted the third. That last step adds no line, which leaves the header and
  // two rows.
  EXPECT_EQ(m_monitor.frame(), 3u);
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("FormationUpdate, ResourceUpdate, ShipUpdate, ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("closestNode, SetThrust, "), std::string::npos) << lines[0];
  for (int i = 1; i < 3; ++i) {
    size_t fields = 0;
    for (size_t at = lines[i].find(", "); at != std::string::npos; at = lines[i].find(", ", at + 1)) ++fields;
    EXPECT_EQ(fields, 34u) << lines[i];
  }
}

// Fake players 0 to 3 (index + 1 as the pointer value); which are alive and have ships.
struct Slots {
  static inline bool alive[4];
  static inline bool ships[4];
  static inline int local = 0;
  static inline std::vector<std::string> calls;
  // Undoes the offset of createPlayer. The offset keeps player 0 from looking like a null pointer,
  // and the fakes never dereference these values.
  static int Index(const Player *p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)) - 1; }
};

TEST_F(WorldScripts, SwitchCurrentPlayerWalksToTheNextLivingPlayerWithShips) {
  WorldUpCalls players = worldUpCalls();
  players.createPlayer = [](int index, int, const char *) {
    return reinterpret_cast<Player *>(static_cast<intptr_t>(index + 1));
  };
  players.isPlayerAlive = [](const Player *p) { return Slots::alive[Slots::Index(p)]; };
  players.hasAwakeShips = [](const Player *p) { return Slots::ships[Slots::Index(p)]; };
  setWorldUpCalls(players);
  // Copied after the player hooks were installed, so this second table still contains them.
  WorldUpCalls hooks = worldUpCalls();
  hooks.watcherShutdown = [] { Slots::calls.push_back("watcher off"); };
  hooks.unloadScreens = [] { Slots::calls.push_back("unload"); };
  hooks.changeLocalPlayer = [](int index) {
    Slots::local = index;
    Slots::calls.push_back("local " + std::to_string(index));
  };
  hooks.reloadScreens = [] { Slots::calls.push_back("reload"); };
  hooks.showPauseScreen = [](bool) { Slots::calls.push_back("pause screen"); };
  hooks.watcherStartup = [] { Slots::calls.push_back("watcher on"); };
  setWorldUpCalls(hooks);
  // Players are made through createPlayer, so that hook has to be in place by now.
  ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(4)));

  struct Case {
    bool alive[4];
    bool ships[4];
    int expected;
  } const cases[] = {
      {{true, true, true, true}, {true, true, true, true}, 1},
      {{true, false, true, true}, {true, true, true, true}, 2},   // 1 is dead
      {{true, true, true, true}, {true, false, false, true}, 3},  // 1 and 2 have no ships
      {{true, false, false, false}, {true, true, true, true}, 0}, // back to the local player
  };
  for (const Case &c : cases) {
    std::copy(std::begin(c.alive), std::end(c.alive), Slots::alive);
    std::copy(std::begin(c.ships), std::end(c.ships), Slots::ships);
    // No slot has this number, so a switch that never calls changeLocalPlayer cannot pass by
    // leaving the previous case's value behind.
    Slots::local = -1;
    Slots::calls.clear();
    universe->switchCurrentPlayer();
    EXPECT_EQ(Slots::local, c.expected);
    // The interface is rebuilt even for the same player.
    EXPECT_EQ(Slots::calls, (std::vector<std::string>{"watcher off", "unload", "local " + std::to_string(c.expected),
                                                      "reload", "watcher on"}));
  }
  // During playback of a paused recording the pause screen comes back.
  AppCall::RecorderPlayingBack.install([] { return true; });
  universe->pauseUniverse(true);
  Slots::calls.clear();
  universe->switchCurrentPlayer();
  // The pause screen comes after the four calls up to the reload and before the watcher starts.
  // The cases above compare the complete list and so show that it stays away otherwise.
  EXPECT_EQ(Slots::calls[4], "pause screen");
}

TEST_F(WorldScripts, MusicAndSpeechRecords) {
  static std::vector<std::string> calls;
  calls.clear();
  WorldUpCalls hooks = worldUpCalls();
  hooks.loadPatch = [](const char *name) { return std::string(name) == "missing" ? -1 : 7; };
  hooks.setLevelTrack = [](int patch) { calls.push_back("track " + std::to_string(patch)); };
  hooks.musicPlay = [](int patch, int type) {
    calls.push_back("play " + std::to_string(patch) + " " + std::to_string(type));
  };
  hooks.enableSpeech = [](bool on) { calls.push_back(on ? "speech on" : "speech off"); };
  setWorldUpCalls(hooks);
  universe->SoundSetDefaultMusic("battle");
  universe->SoundSetDefaultMusic("missing");
  EXPECT_EQ(universe->getDefaultMusic(), "battle");
  universe->SoundMusicPlayType("missing", 2);
  EXPECT_EQ(universe->getPlayingMusic(), "");
  universe->SoundMusicPlayType("ambient", 2);
  universe->SoundSpeechEnable(false);
  // Exactly three calls: a name whose patch is -1 reaches neither setLevelTrack nor musicPlay, and
  // it leaves the recorded names as they were.
  EXPECT_EQ(calls, (std::vector<std::string>{"track 7", "play 7 2", "speech off"}));
}

}  // namespace
