#pragma once
// A data folder under the alias "data" and the game's host services over it, for the sound tests.

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "sound/seinterface.h"
#include "sound/soundhost.h"
#include "sound/soundparammanager.h"
#include "support/temp_dir.h"

namespace soundtest {

class SoundFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  }
  void TearDown() override {
    seInterface::Shutdown();
    SoundParamManager::Shutdown();
    FilePath::RemoveAllAliases();
  }

  /// Opens a file of the folder through the host; 0 when it does not open.
  unsigned long open(const std::string& relative) { return host.FileOpen(("data:" + relative).c_str()); }

  /// Starts the parameter manager on the root "data:<root>" and the engine over the host.
  void startSound(const std::string& root) {
    SoundParamManager::Initialize();
    ASSERT_TRUE(SoundParamManager::Instance()->SetRootPath(("data:" + root).c_str()));
    seDestModeInfo mode;
    ASSERT_EQ(seInterface::Initialize("data:sound", 0, &mode, &host, nullptr), 0);
  }

  vr2test::TempDir dir;
  seInterfaceFuncImpl host;
};

}  // namespace soundtest
