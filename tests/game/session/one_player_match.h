#pragma once
// A match of one human player (index 0, of two slots) over a test's world Base: the game set-up,
// a current profile and the match's named calls; the test starts the match itself
// (GameObj::StartGame), which ends with the test. Base supplies the data folder m_dir.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "app/gamesettings.h"
#include "base/cmdline.h"
#include "core/md5.h"
#include "game/session/gameobj.h"
#include "support/current_profile.h"

namespace vr2test {

template <class Base>
class OnePlayerMatch : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    const char* argv[] = {"vr2"};
    CmdLine::Setup(1, argv);
    m_profile.emplace();
    uint8_t digest[16] = {5};
    GameSettings::Restart(MD5Hash(digest));
    GameSettings& settings = *GameSettings::Instance();
    settings.setGameRubric(2);
    settings.setMaxPlayers(2);
    ASSERT_TRUE(settings.SetHumanPlayer(0, 1, 0, L"me", 0));
    this->m_dir.write("scripts/Unitcaps/Normal.lua", "");
    ASSERT_TRUE(GameObj::InstallAppCalls());
  }
  void TearDown() override {
    if (GameObj::Instance() != nullptr) GameObj::Instance()->ExitGame();
    GameSettings::Shutdown();
    m_profile.reset();
    Base::TearDown();
  }

  std::optional<CurrentProfile> m_profile;
};

}  // namespace vr2test
