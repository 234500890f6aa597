/*
 * Fills the call slots of the application, the region tree, the elements and the world with
 * functions that reach the screen manager. The manager is looked up at the moment of a call, not
 * captured, so installing may come before Create and a call with no manager does nothing or
 * answers null. Drawing goes straight to a static function instead.
 */
#include "ui/screens/screensinstall.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "game/world/upcalls.h"
#include "ui/elements/upcalls.h"
#include "ui/region/upcalls.h"
#include "ui/screens/screenmanager.h"

using UI::NewUIScreenManager;

namespace {

NewUIScreenManager* manager() { return NewUIScreenManager::i(); }

}  // namespace

UI::UIScreenInfoList ScreenInfoListFromMap(const ScreenMap& map) {
  UI::UIScreenInfoList list;
  list.reserve(map.size());
  // The values are positional, so their order must match the one UIScreenInfo takes: filename,
  // activated, type, name.
  for (const ScreenMapEntry& entry : map) list.push_back(UI::UIScreenInfo{entry.filename, entry.activated, entry.type, entry.name});
  return list;
}

void screensInstall() {
  AppSystemInstall<bool()>(CallName::UI_NewUIScreenManager_Create, NewUIScreenManager::Create);
  AppSystemInstall<bool()>(CallName::UI_NewUIScreenManager_Destroy, NewUIScreenManager::Destroy);
  AppCall::ScreenMapLoad.install([](const ScreenMap& map) {
    if (manager()) manager()->LoadScreenMap(ScreenInfoListFromMap(map));
  });
  AppCall::ScreenMapUnload.install([](const ScreenMap& map) {
    if (manager()) manager()->UnloadScreenMap(ScreenInfoListFromMap(map));
  });
  AppCall::ScreenMapActivate.install([](const ScreenMap& map) {
    if (manager()) manager()->ActivateScreenMap(ScreenInfoListFromMap(map));
  });
  AppCall::ScreenUnloadAll.install([] {
    if (manager()) manager()->UnloadAllScreens();
  });
  AppCall::ScreenPopAll.install([] {
    if (manager()) manager()->PopAll();
  });
  AppCall::ScreenFlush.install([] {
    if (manager()) manager()->Flush();
  });
  AppCall::ScreenActivate.install([](const char* name) {
    if (manager()) manager()->ActivateScreen(name, UI::ePopup);
  });

  RegionUpCalls region;
  region.screenManagerUpdate = [](float elapsed) {
    if (manager()) manager()->UpdateFunction(elapsed);
  };
  region.screenManagerDraw = [] { NewUIScreenManager::DrawFunction(); };
  setRegionUpCalls(region);

  // Starts from the elements' current calls, so slots filled elsewhere survive when the set is put
  // back.
  ElementsUpCalls elements = elementsUpCalls();
  elements.onElementDestruction = [](UI::InterfaceElement* element) { UI::NewUIScreen::OnElementDestruction(element); };
  elements.findScreen = [](const char* name) -> UI::ElementScreen* {
    return manager() ? manager()->FindScreen(name, false) : nullptr;
  };
  elements.isTopLevelElement = [](const UI::InterfaceElement* element) {
    // With no top-level element the getter gives null, and a null argument would match it without
    // the first test.
    return element != nullptr && element == NewUIScreenManager::GetTopLevelElement();
  };
  setElementsUpCalls(elements);
}

// Fills two slots of the caller's table and leaves the rest, and installing it, to the caller.
void screensFillWorldUpCalls(WorldUpCalls& world) {
  world.unloadScreens = [] {
    if (manager()) manager()->UnloadRemembered();
  };
  world.reloadScreens = [] {
    if (manager()) manager()->ReloadRemembered();
  };
}
