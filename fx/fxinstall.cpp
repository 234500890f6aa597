#include "fx/fxinstall.h"

#include "app/appsystems.h"
#include "fx/fxmanager.h"

namespace {

// A setting asked for while no manager exists has nothing to set.
template <class Set>
std::function<void(float)> Setting(Set set) {
  return [set](float value) {
    if (FXManager* manager = FXManager::Instance()) (manager->*set)(value);
  };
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
  return ok;
}
