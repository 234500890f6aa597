#pragma once
// A current player profile in a folder of its own, for tests that start a game: a game does
// not start without one. The profile's own "player" folder is taken off the alias, so saves
// stay where the test puts them.

#include <cstdlib>
#include <filesystem>

#include "app/playerprofileman.h"
#include "core/filepath.h"
#include "support/temp_dir.h"

namespace vr2test {

class CurrentProfile {
 public:
  CurrentProfile() {
    std::filesystem::create_directories(m_root.path() / "bin" / "Profiles");
    setenv("VR2_Root", m_root.path().c_str(), 1);
    PlayerProfileMan::Initialize();
    PlayerProfileMan::Instance()->ProfileCreate(L"Pilot");
    PlayerProfileMan::Instance()->SetCurrentProfile(L"Pilot");
    FilePath::RemoveAlias("player", "current profile");
  }
  ~CurrentProfile() {
    PlayerProfileMan::Shutdown();
    unsetenv("VR2_Root");
  }
  CurrentProfile(const CurrentProfile&) = delete;
  CurrentProfile& operator=(const CurrentProfile&) = delete;

 private:
  TempDir m_root;
};

}  // namespace vr2test
