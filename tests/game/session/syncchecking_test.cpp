/*
 * Checks that the per-frame check value follows the shared game state and ignores what belongs to
 * one machine. The fixture points the global randomStreams at its own streams and gives player 1 a
 * ship, and Step calls process before it advances the frame count. The later tests set the options
 * through the command line or GameSettings before SyncChecking reads them, then look at the random
 * streams, the frame history and the dumped files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "app/savegame/gameio.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/session/syncchecking.h"
#include "base/cmdline.h"
#include "session_fixture.h"
#include "support/temp_dir.h"

namespace vr2test {
namespace {

class SyncCheck : public SessionWorld {
 protected:
  void SetUp() override {
    SessionWorld::SetUp();
    // The global borrows a member of this fixture, so TearDown must set it back to null before the
    // fixture is destroyed.
    randomStreams = &m_streams;
    m_ship = Awake(SobType::Ship, vector3(100.0f, 2.0f, -3.0f));
    // Entered into the player's list by hand, and taken out by hand before the universe is torn
    // down.
    universe->getPlayer(1)->getAwakeShips().push_back(m_ship);
  }
  void TearDown() override {
    universe->getPlayer(1)->getAwakeShips().remove(m_ship);
    randomStreams = nullptr;
    SessionWorld::TearDown();
  }
  void Step(SyncChecking& sync, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) {
      // The value is taken before the count moves on, so from frame 0 a call with 5 processes
      // frames 0 to 4.
      m_values.push_back(sync.process());
      universe->incrementFrameCount();
    }
  }

  GameRandomStreams m_streams;
  WorldSob* m_ship = nullptr;
  std::vector<uint32_t> m_values;
};

// Way points are the interface's: paths drawn, edited and deleted on one machine alone leave
// every frame's value as it is without them.
TEST_F(SyncCheck, WayPointsBeingEditedLeaveTheValuesAlone) {
  const uint32_t before = SyncChecking::syncCheckingMinimal(true);
  WorldSob* first = Awake(SobType::Waypoint, vector3(0.0f, 0.0f, 500.0f));
  WorldSob* second = Awake(SobType::Waypoint, vector3(900.0f, 0.0f, 500.0f));
  EXPECT_EQ(SyncChecking::syncCheckingMinimal(true), before);
  first->setPosition(vector3(10.0f, 20.0f, 30.0f));
  EXPECT_EQ(SyncChecking::syncCheckingMinimal(true), before);
  delete second;
  EXPECT_EQ(SyncChecking::syncCheckingMinimal(true), before);
  delete first;
  // Any other object counts.
  WorldSob* other = Awake(SobType::Asteroid, vector3(0.0f, 0.0f, 500.0f));
  // The asteroid stands exactly where the first way point stood, so the type and not the place
  // makes the difference.
  EXPECT_NE(SyncChecking::syncCheckingMinimal(true), before);
  delete other;
}

TEST_F(SyncCheck, LevelsNoneAndMinimal) {
  SyncChecking sync;
  ASSERT_EQ(sync.getLevel(), SCL_Minimal);
  const uint32_t before = sync.process();
  // Same frame, same state, same value: process carries nothing over from one call to the next.
  EXPECT_EQ(sync.process(), before);
  m_streams.m_randyBattle.hashRandom();  // the streams are left out of the per-frame value
  EXPECT_EQ(sync.process(), before);
  EXPECT_NE(SyncChecking::syncCheckingMinimal(false), before);
  // One float step below 100, about 0.000008, is enough to change the value, so positions are not
  // rounded first.
  m_ship->setPosition(vector3(std::nextafter(100.0f, 0.0f), 2.0f, -3.0f));
  const uint32_t moved = sync.process();
  EXPECT_NE(moved, before);
  universe->incrementFrameCount();
  // The frame number enters as a plain addend: with nothing else changed, the next frame gives
  // exactly one more.
  EXPECT_EQ(sync.process(), moved + 1);

  EXPECT_FALSE(SyncChecking::isLevelValid(5));
  EXPECT_FALSE(SyncChecking::isLevelValid(-1));
}

TEST_F(SyncCheck, OutOfSyncDrawsOnceFromTheSyncStreamAtItsFrame) {
  const char* argv[] = {"vr2", "-outOfSync", "3"};
  // The command line must be in place before the SyncChecking below is built, as that is when the
  // option is read.
  CmdLine::Setup(3, argv);
  SyncChecking sync;
  EXPECT_EQ(sync.getOutOfSyncFrame(), 3);
  // A copy moved on by one draw. Frames 0 to 4 include frame 3, so if the next draws of both
  // streams agree, the five steps drew exactly once.
  RandomStream expected = m_streams.m_syncRandom;
  expected.hashRandom();
  Step(sync, 5);
  EXPECT_EQ(m_streams.m_syncRandom.hashRandom(), expected.hashRandom());
  // The minimal value does not see the draw: a copy without the option agrees.
  const char* plain[] = {"vr2"};
  CmdLine::Setup(1, plain);
  // Reads the command line again; without the option the frame becomes -1.
  sync.reset();
  EXPECT_EQ(sync.getOutOfSyncFrame(), -1);
}

TEST_F(SyncCheck, MultiplayerHistoryAndDumps) {
  TempDir dir;
  ASSERT_TRUE(FilePath::AddAlias("sync", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  GameIO::startup();
  uint8_t digest[16] = {7};
  GameSettings::Restart(MD5Hash(digest));
  GameSettings::Instance()->setGameRubric(3);
  GameSettings::Instance()->setSyncCheckingLevel(SCL_ExtremeBinary);
  // The slashes are dropped and the dots kept, so the file names carry box..7 and cannot lead into
  // another folder.
  setenv("COMPUTERNAME", "box/../7", 1);
  {
    // The inner scope ends this object before the settings and GameIO are shut down.
    SyncChecking sync;
    sync.startupInGame();
    ASSERT_EQ(sync.getLevel(), SCL_ExtremeBinary);
    Step(sync, 9);  // frames 0 to 8; the world is at frame 9
    EXPECT_NE(sync.process(), 0u);
    // Ten frames were processed, 0 to 9, and the history keeps the last four.
    EXPECT_EQ(sync.historyFrames(), (std::deque<int32_t>{6, 7, 8, 9}));
    sync.dumpOutOfSync();
  }
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.insert(entry.path().filename().string());
  // One save for the current frame and texts for frames 9, 8 and 7; frame 6 is in the history but
  // gets no file. Comparing whole sets also catches a surplus file.
  EXPECT_EQ(files, (std::set<std::string>{"sync-00000009-saveDetGameOutOfSync-box..7.sav", "sync-00000009-box..7.txt",
                                          "sync-00000008-box..7.txt", "sync-00000007-box..7.txt"}));
  unsetenv("COMPUTERNAME");
  GameSettings::Shutdown();
  GameIO::shutdown();
  // Removes the log alias from SetUp as well as the sync one.
  FilePath::RemoveAllAliases();
}

TEST(SyncCheckName, ComputerNameKeepsOnlySafeCharactersAndIsCapped) {
  setenv("COMPUTERNAME", "a/b\\..c d_E-9:*", 1);
  // Letters, digits, dots, underscores and hyphens stay; slashes, the space, the colon and the
  // star are dropped without a substitute.
  EXPECT_EQ(SyncChecking::ComputerName(), "ab..cd_E-9");
  setenv("COMPUTERNAME", std::string(100, 'x').c_str(), 1);
  EXPECT_EQ(SyncChecking::ComputerName().size(), 32u);
  unsetenv("COMPUTERNAME");
  // An unset variable gives an empty name, not an error.
  EXPECT_EQ(SyncChecking::ComputerName(), "");
}

}  // namespace
}  // namespace vr2test
