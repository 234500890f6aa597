#include "game/world/worldmodules.h"

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/staticmodelregistry.h"

bool WorldModulesInstall() {
  Selection::installSaveHooks();
  return AppSystemInstall<bool(SaveGameData*)>("Selection::restoreStatics", Selection::restoreStatics) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("Selection::saveStatics", Selection::saveStatics) &&
         AppSystemInstall<bool()>("PhysicsEngine::startup", PhysicsEngine::startup) &&
         AppSystemInstall<bool()>("PhysicsEngine::shutdown", PhysicsEngine::shutdown) &&
         AppSystemInstall<bool()>("staticInit", staticInit) &&
         AppSystemInstall<bool()>("StaticModelRegistry::Startup", StaticModelRegistry::Startup) &&
         AppSystemInstall<bool()>("StaticModelRegistry::Shutdown", StaticModelRegistry::Shutdown) &&
         AppSystemInstall<bool()>("SobID::Initialize", SobID::Initialize) &&
         AppSystemInstall<bool()>("SobID::Shutdown", SobID::Shutdown);
}
