// The recorder's script functions as a script calls them: arming the next match only between
// matches, a snapshot of the recording at the current frame, and following the next player only
// while a recording plays back.

#include "game/script/gameio/luagameio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "game/session/gameobj.h"
#include "game/session/recorder.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "tests/game/session/running_match.h"

namespace vr2test {
namespace {

std::vector<int>& switchedTo() {
  static std::vector<int> s_players;
  return s_players;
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
    m_world = worldUpCalls();
    WorldUpCalls world = m_world;
    world.changeLocalPlayer = [](int player) { switchedTo().push_back(player); };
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

}  // namespace
}  // namespace vr2test
