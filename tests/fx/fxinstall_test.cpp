#include "fx/fxinstall.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/appcalls.h"
#include "app/appinit.h"
#include "app/appsystems.h"
#include "fx/fxmanager.h"
#include "tests/fx/fx_fixture.h"

namespace {

class FXInstallTest : public ::testing::Test {
 protected:
  // The game renderer declares this entry in the program; here the test does.
  AppSystem<void(int)> m_destroyAll{CallName::FXManager_ObjectDestroyAll};

  void SetUp() override { ASSERT_TRUE(fxInstall()); }
  void TearDown() override {
    FXManager::Shutdown();
    AppSystemUninstallAll();
  }
};

TEST_F(FXInstallTest, TheStartUpRowStartsTheManagerWithTheTuningItIsGiven) {
  AppCall::TweakGetValue.install([](const char* name, float* values, int count) {
    if (count == 1 && std::strcmp(name, "FadePointDistance") == 0) values[0] = 4000.0f;
    else if (count == 1 && std::strcmp(name, "MaxPointDistance") == 0) values[0] = 8000.0f;
    else return false;
    return true;
  });
  ASSERT_EQ(FXManager::Instance(), nullptr);
  ASSERT_TRUE(AppInitNS::FXStartup());
  FXManager* fx = FXManager::Instance();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->GetFadePointDistance(), 4000.0f);
  EXPECT_EQ(fx->GetMaxPointDistance(), 8000.0f);
  ASSERT_TRUE(AppInitNS::FXShutdown());
  EXPECT_EQ(FXManager::Instance(), nullptr);
}

TEST_F(FXInstallTest, WithoutTuningTheDistancesKeepTheirStartAndTheGameEndDestroysEveryEffect) {
  ASSERT_TRUE(AppInitNS::FXStartup());
  FXManager* fx = FXManager::Instance();
  EXPECT_EQ(fx->GetFadePointDistance(), 3.4028235e38f);
  fx->TypeAdd(std::make_unique<fxtest::TimedType>("spark"));
  const FXManager::Handle handle = fx->ObjectCreate("spark", nullptr, 0);
  ASSERT_FALSE(fx->ObjectIsDead(handle));
  m_destroyAll(0);
  EXPECT_TRUE(fx->ObjectIsDead(handle));
  ASSERT_TRUE(AppInitNS::FXShutdown());
  m_destroyAll(0);  // no manager: nothing to do
  AppCall::FXSetAlternateFOV(40.0f);
}

}  // namespace
