#pragma once
// A running match over the session's small world: the game set-up of one human (slot 0) and
// one remote human (slot 1), a current profile, the match's named calls with the application's
// answers faked, and a "player" folder of the test's own, where recordings go. Research orders
// executed are noted with the frame they ran at. The test starts the match (Start); it ends
// with the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "base/cmdline.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/md5.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/upcalls.h"
#include "game/world/universe.h"
#include "session_fixture.h"
#include "support/current_profile.h"
#include "support/temp_dir.h"

namespace vr2test {

class RunningMatch : public SessionWorld {
 public:
  /// (research item, frame it ran at) of every research order executed.
  static std::vector<std::pair<uint32_t, uint32_t>>& researched() {
    static std::vector<std::pair<uint32_t, uint32_t>> s_ran;
    return s_ran;
  }

 protected:
  void SetUp() override {
    SessionWorld::SetUp();
    const char* argv[] = {"vr2"};
    CmdLine::Setup(1, argv);
    m_profile.emplace();
    FilePath::AddAlias("player", "running match", 100, FilePathHD::Create(m_player.path().c_str(), SM_ReadWrite));
    uint8_t digest[16] = {7};
    GameSettings::Restart(MD5Hash(digest));
    GameSettings& gs = *GameSettings::Instance();
    gs.setGameRubric(2);
    gs.setMaxPlayers(2);
    ASSERT_TRUE(gs.SetHumanPlayer(0, 1, 0, L"me", 0));
    ASSERT_TRUE(gs.SetHumanPlayer(1, 1, 1, L"far", 9));
    static const GameObj::ApplicationForTests kQuiet{[](int, bool) {}, [] {}, [](const char*) { return false; },
                                                     [](const char*) {}};
    GameObj::setApplicationForTests(&kQuiet);
    ASSERT_TRUE(GameObj::InstallAppCalls());
    researched().clear();
    SetOrderHandler(OT_Research, [](const Order& o) {
      researched().emplace_back(static_cast<const ResearchOrder&>(o).getItem(), universe->getFrameCount());
    });
  }
  void TearDown() override {
    if (GameObj::Instance() != nullptr) GameObj::Instance()->ExitGame();
    SetOrderHandler(OT_Research, nullptr);
    setSessionUpCalls(SessionUpCalls{});
    GameObj::setApplicationForTests(nullptr);
    GameSettings::Shutdown();
    FilePath::RemoveAlias("player", "running match");
    m_profile.reset();
    AppSystemUninstallAll();
    SessionWorld::TearDown();
  }
  GameObj& Start() {
    EXPECT_TRUE(GameObj::StartGame());
    return *GameObj::Instance();
  }
  static void Run(GameObj& game, int runs = 1) {
    for (int i = 0; i < runs; ++i) game.taskFunction(UniverseUpdatePeriod);
  }

  std::optional<CurrentProfile> m_profile;
  TempDir m_player;
};

}  // namespace vr2test
