/*
 * Runs the camera's installation from start to end as the program would reach it, through named
 * calls and upcall tables instead of direct calls. The fixture points the "data" alias at a
 * temporary directory, so the tuning comes from a camera.lua written by the test. Tuning starts
 * first, then the camera command, then the viewer that takes its camera; shutdown goes the other
 * way. The tables and named rows are shared by the whole process, so the fixture puts them back
 * afterwards.
 */
#include "game/view/camera/camerainstall.h"

#include <gtest/gtest.h>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/gamemodules.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/session/upcalls.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/gamerender3d.h"
#include "game/view/viewer.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/sctglobals.h"
#include "support/temp_dir.h"
#include "lua/upcalls.h"

namespace {

// The named rows the camera installs into are declared by the game's module table; the
// program links it through the match, this test names it.
[[gnu::used]] const auto kGameModuleRows = &GameObjInit::Initialize;

// Looks the row up by its text and calls it with the signature given as Sig. The cast is not
// checked at run time, so Sig has to match the type the row was declared with.
template <class Sig, class... Args>
auto callNamed(const AppCallName& name, Args... args) {
  AppSystemBase* entry = AppSystemFind(name.text);
  EXPECT_NE(entry, nullptr) << name.text;
  EXPECT_TRUE(entry->installed()) << name.text;
  return (*static_cast<AppSystem<Sig>*>(entry))(args...);
}

// TearDown uninstalls the rows listed here; one left off would stay installed for later tests in
// the same process.
const AppCallName* const kInstalled[] = {
    &CallName::ccStartup,           &CallName::ccShutdown,
    &CallName::CameraTuning_nearClip, &CallName::CameraTuning_farClip,
    &CallName::CameraTuning_verticalFOV, &CallName::CameraTuning_ResetPanStates,
    &CallName::CameraCommand_focusOnFleet};

class CameraInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Aliases left by earlier tests are dropped first, so "data" resolves to the temporary
    // directory alone.
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "camera test", 10, FilePathHD::Create(m_data.path().c_str(), SM_Read));
  }
  void TearDown() override {
    for (const AppCallName* name : kInstalled)
      for (AppSystemBase* entry : AppSystemList())
        if (std::string(entry->name()) == name->text) entry->uninstall();
    setLuaUpCalls({});
    setWorldUpCalls(m_world);
    FilePath::RemoveAllAliases();
    // After a passing test both are already shut down; these calls matter when an ASSERT ends the
    // body early.
    ccShutdown();
    CameraTuning::shutdown();
  }

  vr2test::TempDir m_data;
  // Copied when the fixture is constructed, before the test body changes the table, so TearDown
  // can restore the earlier entries.
  WorldUpCalls m_world = worldUpCalls();
};

TEST_F(CameraInstallTest, TheProgramReachesTheTuningTheCommandAndItsCamera) {
  m_data.write("ui/camera.lua", "nearClip = 5\nfarClip = 70000\nverticalFOV = 60\ncameraDefaultMaxDistance = 9000\n");
  cameraCommandInstall();
  // Filling a copy of the current table keeps the entries that the camera does not set.
  WorldUpCalls world = worldUpCalls();
  cameraFillUpCalls(world);
  setWorldUpCalls(world);
  LuaUpCalls lua;
  cameraFillUpCalls(lua);
  setLuaUpCalls(lua);
  // Has to follow the file write and precede ccStartup, because the camera's maximum distance of
  // 9000 comes from this tuning.
  ASSERT_TRUE(sglCameraStartup());
  ASSERT_NE(CameraTuning::i(), nullptr);
  EXPECT_FLOAT_EQ((callNamed<float()>(CallName::CameraTuning_nearClip)), 5.0f);
  EXPECT_FLOAT_EQ((callNamed<float()>(CallName::CameraTuning_farClip)), 70000.0f);
  EXPECT_FLOAT_EQ((callNamed<float()>(CallName::CameraTuning_verticalFOV)), 60.0f);
  CameraTuning::i()->SetState(2, 0);
  callNamed<void()>(CallName::CameraTuning_ResetPanStates);
  EXPECT_FALSE(CameraTuning::i()->IsStateDown(2));

  EXPECT_TRUE(callNamed<bool()>(CallName::ccStartup));
  ASSERT_NE(g_pCameraCommand, nullptr);
  const Camera* camera = worldUpCalls().gameCamera();
  // Compares addresses: the world has to see the command's own camera, not a copy.
  ASSERT_EQ(camera, &g_pCameraCommand->getCamera());
  EXPECT_EQ(worldUpCalls().cameraPosition(camera), camera->getPosition());
  EXPECT_FLOAT_EQ(g_pCameraCommand->getCamera().getMaxDistance(), 9000.0f);
  ASSERT_TRUE(viewStartup());  // the viewer takes the command's camera
  EXPECT_EQ(g_pViewer->getCamera(), &g_pCameraCommand->getCamera());
  // The viewer holds a pointer to the command's camera, so it is shut down before the command is.
  viewShutdown();
  SceneFrameUpCalls scene;
  cameraCommandFillSceneUpCalls(scene);
  ASSERT_TRUE(scene.cameraCommand.filled());
  scene.cameraCommand(0.1f);
  EXPECT_LT(g_pCameraCommand->getCamera().getDistance(), 9000.0f);  // smoothing towards the focus
  callNamed<void()>(CallName::CameraCommand_focusOnFleet);  // no world: nothing to focus on
  SessionUpCalls session;
  cameraFillSessionUpCalls(session);
  ASSERT_TRUE(session.focusOnFleet.filled());
  session.focusOnFleet();
  EXPECT_TRUE(callNamed<bool()>(CallName::ccShutdown));
  EXPECT_EQ(g_pCameraCommand, nullptr);
  // The upcall stays installed after shutdown and has to answer null once the command is gone.
  EXPECT_EQ(worldUpCalls().gameCamera(), nullptr);
  scene.cameraCommand(0.1f);  // outside a game: nothing
  ASSERT_TRUE(viewStartup());
  EXPECT_EQ(g_pViewer->getCamera(), nullptr);
  viewShutdown();
  EXPECT_TRUE(worldUpCalls().makeFocusPoints.filled());
  ASSERT_TRUE(worldUpCalls().viewField.filled());
  // Starting from zero shows that the call writes both values. The 70 also differs from the 60 in
  // camera.lua, so the tuned angle is not what comes back here.
  float fov = 0.0f, aspect = 0.0f;
  worldUpCalls().viewField(&fov, &aspect);
  EXPECT_FLOAT_EQ(fov, 70.0f);  // no viewport yet: the camera's default
  EXPECT_FLOAT_EQ(aspect, 1.0f);
  EXPECT_TRUE(sglCameraShutdown());
  EXPECT_EQ(CameraTuning::i(), nullptr);
}

}  // namespace
