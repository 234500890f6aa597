#include "game/world/worldmodules.h"

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

bool WorldModulesInstall() {
  Selection::installSaveHooks();
  return AppSystemInstall<bool(SaveGameData*)>("Selection::restoreStatics", Selection::restoreStatics) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("Selection::saveStatics", Selection::saveStatics) &&
         AppSystemInstall<bool()>("PhysicsEngine::startup", PhysicsEngine::startup) &&
         AppSystemInstall<bool()>("PhysicsEngine::shutdown", PhysicsEngine::shutdown) &&
         AppSystemInstall<bool()>("staticInit", staticInit) &&
         AppSystemInstall<bool()>("SobID::Initialize", SobID::Initialize) &&
         AppSystemInstall<bool()>("SobID::Shutdown", SobID::Shutdown) &&
         AppSystemInstall<bool()>("Universe::Startup", Universe::Startup) &&
         AppSystemInstall<bool()>("Universe::Shutdown", Universe::Shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("Universe::Save", Universe::Save) &&
         AppSystemInstall<bool(SaveGameData*)>("Universe::Restore", Universe::Restore) &&
         AppSystemInstall<bool()>("intStartup", Universe::intStartup) &&
         AppSystemInstall<bool()>("intShutdown", Universe::intShutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("intSave", Universe::intSave) &&
         AppSystemInstall<bool(SaveGameData*)>("intRestore", Universe::intRestore);
}
