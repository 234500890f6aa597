// The recorder's script functions as a script calls them: arming the next match only between
// matches, a snapshot of the recording at the current frame, loading a recording in place of
// the running match, and following the next player, pausing and fast forward only while a
// recording plays back.

#include "game/script/gameio/luagameio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/appobj.h"
#include "app/savegame/gameio.h"
#include "app/savegame/savestream.h"
#include "game/session/gameobj.h"
#include "game/session/recorder.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "tests/game/session/running_match.h"

namespace vr2test {
namespace {

std::vector<int>& switchedTo() {
  static std::vector<int> s_players;
  return s_players;
}

std::vector<bool>& pauseScreens() {
  static std::vector<bool> s_shown;
  return s_shown;
}

class RecorderScripts : public RunningMatch {
 protected:
  void SetUp() override {
    RunningMatch::SetUp();
    ASSERT_TRUE(recorderInstall());
    gameIOLibrariesInstall();
    m_lua = std::make_unique<LuaConfig>("recorder scripts");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaGameIOLib::kName));
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaGameMiscLib::kName));
    switchedTo().clear();
    pauseScreens().clear();
    m_world = worldUpCalls();
    WorldUpCalls world = m_world;
    world.changeLocalPlayer = [](int player) { switchedTo().push_back(player); };
    world.showPauseScreen = [](bool on) { pauseScreens().push_back(on); };
    setWorldUpCalls(world);
  }
  void TearDown() override {
    m_lua.reset();
    setWorldUpCalls(m_world);
    RunningMatch::TearDown();
    GameRecorder::shutdown();
  }
  void Script(const char* text) { ASSERT_TRUE(m_lua->RunString(text, false)) << text; }
  bool Written(const std::string& relative) const { return std::filesystem::exists(m_player.path() / relative); }

  std::unique_ptr<LuaConfig> m_lua;
  WorldUpCalls m_world;
};

TEST_F(RecorderScripts, RecordGameArmsTheNextMatchOnlyBetweenMatchesAndSaveRecordedGameSnapshotsIt) {
  Script("RecordGame(1)");  // a world exists: nothing is armed
  GameObj& unrecorded = Start();
  EXPECT_FALSE(GameRecorder::i().isRecording());
  Script("SaveRecordedGame()");  // nothing is recorded: no snapshot
  unrecorded.ExitGame();
  EXPECT_FALSE(Written("playback"));

  Universe* world = std::exchange(universe, nullptr);  // between matches
  Script("RecordGame(1)");
  universe = world;
  GameObj& recorded = Start();
  ASSERT_TRUE(GameRecorder::i().isRecording());
  Run(recorded, 2);
  Script("SaveRecordedGame()");
  char snapshot[64];
  std::snprintf(snapshot, sizeof snapshot, "playback/recGame-%08u-snapshot.rec", universe->getFrameCount());
  EXPECT_TRUE(Written(snapshot)) << snapshot;
  recorded.ExitGame();
}

TEST_F(RecorderScripts, RecorderSwitchPlayerFollowsTheNextPlayerOnlyDuringPlayback) {
  GameRecorder::i().enableRecorder(true);
  GameObj& recorded = Start();
  Script("RecorderSwitchPlayer()");
  Run(recorded, 3);
  recorded.ExitGame();
  EXPECT_TRUE(switchedTo().empty());

  ASSERT_EQ(GameRecorder::i().loadRecordedGame("temp\\recGame-temp.rec", false), GameRecorder::Loaded);
  GameObj& playback = Start();
  Run(playback);
  EXPECT_TRUE(switchedTo().empty());
  Script("RecorderSwitchPlayer()");
  Run(playback, 2);
  EXPECT_EQ(switchedTo().size(), 1u);
  playback.ExitGame();
}

// LoadRecordedGame ends the match it is called in before loading: here the recording of that
// very match, which ending it finishes.
TEST_F(RecorderScripts, LoadRecordedGameEndsTheRunningMatchAndLoadsTheRecording) {
  GameRecorder::i().enableRecorder(true);
  GameObj& recorded = Start();
  Run(recorded, 3);
  Script("LoadRecordedGame('temp\\\\recGame-temp.rec', 0)");
  EXPECT_EQ(GameObj::Instance(), nullptr);
  EXPECT_EQ(GameRecorder::i().getStatus(), GameRecorder::Loaded);
  GameObj& playback = Start();
  EXPECT_TRUE(GameRecorder::i().isPlayingBack());
  playback.ExitGame();

  Script("LoadRecordedGame('no such recording.rec', 0)");  // no match to end; the load fails
  EXPECT_EQ(GameRecorder::i().getStatus(), GameRecorder::CannotOpen);
}

TEST_F(RecorderScripts, PauseAndFastForwardOnlyDuringPlayback) {
  GameRecorder::i().enableRecorder(true);
  GameObj& recorded = Start();
  Script("RecorderPauseUniverse(1) RecorderFastForwardToggle()");
  EXPECT_FALSE(universe->isPaused());
  EXPECT_EQ(universe->getSpeedMultiple(), 1.0f);
  EXPECT_TRUE(pauseScreens().empty());
  Run(recorded, 2);
  recorded.ExitGame();

  ASSERT_EQ(GameRecorder::i().loadRecordedGame("temp\\recGame-temp.rec", false), GameRecorder::Loaded);
  GameObj& playback = Start();
  Script("RecorderPauseUniverse(1)");
  EXPECT_TRUE(universe->isPaused());
  Script("RecorderPauseUniverse(0)");
  EXPECT_FALSE(universe->isPaused());
  EXPECT_EQ(pauseScreens(), (std::vector<bool>{true, false}));
  Script("RecorderFastForwardToggle()");
  EXPECT_EQ(universe->getSpeedMultiple(), 4.0f);
  Script("RecorderFastForwardToggle()");
  EXPECT_EQ(universe->getSpeedMultiple(), 1.0f);
  playback.ExitGame();
}

// A call with the wrong arguments fails with a message naming the function, and does nothing:
// no match is armed, ended or snapshotted and no player is followed. Each case runs where its
// function would otherwise act: between matches, in a recorded match, in a playback.
TEST_F(RecorderScripts, CallsWithWrongArgumentsFailWithAMessageAndDoNothing) {
  enum When { Between, Recording, Playback };
  const struct {
    When when;
    const char* script;
    const char* message;
  } cases[] = {
      {Between, "RecordGame()", "[RecordGame]: invalid number of arguments"},
      {Between, "RecordGame(1, 1)", "[RecordGame]: invalid number of arguments"},
      {Between, "RecordGame(nil)", "[RecordGame]: argument 1 must be a number"},
      {Between, "RecordGame('on')", "[RecordGame]: argument 1 must be a number"},
      {Recording, "SaveRecordedGame(1)", "[SaveRecordedGame]: invalid number of arguments"},
      {Recording, "LoadRecordedGame('temp\\\\recGame-temp.rec')", "[LoadRecordedGame]: invalid number of arguments"},
      {Recording, "LoadRecordedGame({}, 0)", "[LoadRecordedGame]: argument 1 must be a string"},
      {Recording, "LoadRecordedGame('temp\\\\recGame-temp.rec', nil)",
       "[LoadRecordedGame]: argument 2 must be a number"},
      {Playback, "RecorderSwitchPlayer(2)", "[RecorderSwitchPlayer]: invalid number of arguments"},
      {Playback, "RecorderSwitchPlayer(nil)", "[RecorderSwitchPlayer]: invalid number of arguments"},
  };
  GameRecorder::i().enableRecorder(true);
  GameObj& first = Start();
  Run(first, 2);
  first.ExitGame();  // leaves a recording to play back
  ReportCapture reports;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    GameObj* game = nullptr;
    if (c.when == Playback) {
      ASSERT_EQ(GameRecorder::i().loadRecordedGame("temp\\recGame-temp.rec", false), GameRecorder::Loaded);
      game = &Start();
    } else if (c.when == Recording) {
      GameRecorder::i().enableRecorder(true);
      game = &Start();
      ASSERT_TRUE(GameRecorder::i().isRecording());
      Run(*game, 2);
    }
    Universe* world = c.when == Between ? std::exchange(universe, nullptr) : nullptr;
    reports.clear();
    EXPECT_FALSE(m_lua->RunString(c.script, false));
    EXPECT_TRUE(reports.contains(c.message));
    if (c.when == Between) {
      universe = world;
      GameObj& next = Start();
      EXPECT_FALSE(GameRecorder::i().isRecording());
      next.ExitGame();
      continue;
    }
    EXPECT_EQ(GameObj::Instance(), game);
    Run(*game, 2);
    EXPECT_TRUE(switchedTo().empty());
    game->ExitGame();
  }
  if (Written("playback")) {
    for (const auto& entry : std::filesystem::directory_iterator(m_player.path() / "playback"))
      EXPECT_EQ(entry.path().string().find("-snapshot.rec"), std::string::npos) << entry.path();
  }
}

// SaveGame and SaveDetGame save the running match through the saver, whole and with only what
// the simulation needs; with no match they save nothing. LoadGame leaves the load of a save that
// exists to the application's main loop, as its pending request.
TEST_F(RecorderScripts, SaveGameAndSaveDetGameSaveOnlyARunningMatchAndLoadGameRequestsTheLoad) {
  ASSERT_TRUE(GameIO::startup());
  GameIO::SetFreeSpaceQuery([](const char*) -> int64_t { return int64_t{1} << 40; });
  Script("SaveGame('player:before.sav')");
  EXPECT_FALSE(Written("before.sav"));
  GameObj& game = Start();
  Run(game, 2);
  Script("SaveGame('player:whole.sav') SaveDetGame('player:det.sav')");
  ASSERT_TRUE(Written("whole.sav"));
  ASSERT_TRUE(Written("det.sav"));
  // The images, not the files: two packed images of near sizes can pack to one size.
  const auto imageBytes = [](const char* path) {
    return SaveStream(path, SM_Read, SST_ReadFile, SSWM_Binary).bytes().size();
  };
  EXPECT_GT(imageBytes("player:whole.sav"), imageBytes("player:det.sav"));
  game.ExitGame();
  GameIO::SetFreeSpaceQuery(nullptr);
  GameIO::shutdown();

  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::create_directories(m_player.path() / "app" / "bin" / "release");
  auto app = std::make_unique<AppObj>((m_player.path() / "app" / "bin" / "release").c_str());
  std::filesystem::current_path(cwd);
  const AppObj::RequestType pending = app->GetPendingRequest();  // the application's start
  Script("LoadGame('player:no such save.sav')");
  EXPECT_EQ(app->GetPendingRequest(), pending);
  Script("LoadGame('player:whole.sav')");
  EXPECT_EQ(app->GetPendingRequest(), AppObj::RequestLoadGame);
  EXPECT_STREQ(app->GetRequestFile(), "player:whole.sav");
}

}  // namespace
}  // namespace vr2test
