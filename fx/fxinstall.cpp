#include "fx/fxinstall.h"

#include <cstdio>

#include "app/appsystems.h"
#include "base/cmdline.h"
#include "core/debug.h"
#include "fx/fxdynamics.h"
#include "fx/fxmanager.h"
#include "game/view/camera.h"
#include "game/view/frustum.h"
#include "game/view/upcalls.h"

namespace {

// A setting asked for while no manager exists has nothing to set.
template <class Set>
std::function<void(float)> Setting(Set set) {
  return [set](float value) {
    if (FXManager* manager = FXManager::Instance()) (manager->*set)(value);
  };
}

void SceneUpdate(float step) {
  if (FXManager* manager = FXManager::Instance()) manager->Update(0, step);
}

void SceneDisplay(const Camera* camera, bool farMode) {
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr || camera == nullptr) return;
  manager->SetFarMode(farMode);
  // Built here: not every camera keeps its own frustum up to date.
  Frustum frustum;
  camera->createFrustum(frustum);
  manager->Display(0, frustum, camera);
  static const bool s_info = CmdLine::Exist("fxInfo");
  if (s_info) dbTracef("%s", grdInfo_FX(0.0f, 0.0f).c_str());
}

}  // namespace

bool fxInstall() {
  bool ok = AppSystemInstall<bool()>(CallName::FXManager_Initialize, FXManager::Initialize);
  ok &= AppSystemInstall<bool()>(CallName::FXManager_Shutdown, FXManager::Shutdown);
  ok &= AppSystemInstall<void(float)>(CallName::FXManager_SetAlternateFOV, Setting(&FXManager::SetAlternateFOV));
  ok &= AppSystemInstall<void(float)>(CallName::FXManager_SetFadePointDistance,
                                      Setting(&FXManager::SetFadePointDistance));
  ok &= AppSystemInstall<void(float)>(CallName::FXManager_SetMaxPointDistance, Setting(&FXManager::SetMaxPointDistance));
  ok &= AppSystemInstall<void(int)>(CallName::FXManager_ObjectDestroyAll, [](int unused) {
    if (FXManager* manager = FXManager::Instance()) manager->ObjectDestroyAll(unused);
  });
  ok &= AppSystemInstall<void(float, float, float)>(CallName::FXDynamicsNewton_SetWind, [](float x, float y, float z) {
    FXDynamicsNewton::SetWind(vector3(x, y, z));
  });
  return ok;
}

void fxFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.fxUpdate = &SceneUpdate;
  scene.fxDisplay = &SceneDisplay;
}

std::string grdInfo_FX(float cullPass, float cullFail) {
  FXManager::Stats stats;
  if (const FXManager* manager = FXManager::Instance()) manager->StatsGet(stats);
  char line[256];
  std::snprintf(line, sizeof line,
                "  cullPass(%g), cullFail(%g), objectCount(%d), renderCount(%d), distCull(%d), shaderApply(%d)",
                static_cast<double>(cullPass), static_cast<double>(cullFail), static_cast<int>(stats.objectCount),
                static_cast<int>(stats.renderCount), static_cast<int>(stats.distCull),
                static_cast<int>(stats.shaderApply));
  return line;
}
