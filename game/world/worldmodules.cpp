#include "game/world/worldmodules.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/physics/zeromassbody.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/staticmodelregistry.h"
#include "game/world/universe.h"
#include "game/world/universeinterp.h"

bool WorldModulesInstall() {
  Selection::installSaveHooks();
  // The world step moves every body once, after abilities and hyperspace and before the objects.
  Universe::setStage(Universe::StagePhysics, [](Universe& world) { PhysicsEngine::i().solve(world.getTimeDelta()); });
  AppCall::PhysicsAddMissingSaveObjects.install([] { PhysicsEngine::i().AddMissingSaveObjects(); });
  AppCall::UniverseAddMissingSaveObjects.install([] {
    if (universe) universe->AddMissingSaveObjects();
  });
  // Restored bodies and latch managers belong to the space objects whose saved references name them.
  const bool bodies =
      SaveObjectRegistryInstall("RigidBody", [](SaveGameData* d) -> SaveObject* { return new RigidBody(d); }) &&
      SaveObjectRegistryInstall("ZeroMassBody", [](SaveGameData* d) -> SaveObject* { return new ZeroMassBody(d); }) &&
      SaveObjectRegistryInstall("PointMass", [](SaveGameData* d) -> SaveObject* { return new PointMass(d); }) &&
      SaveObjectRegistryInstall("LatchManager", [](SaveGameData* d) -> SaveObject* { return new LatchManager(d); });
  return bodies && AppSystemInstall<bool(SaveGameData*)>("Selection::restoreStatics", Selection::restoreStatics) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("Selection::saveStatics", Selection::saveStatics) &&
         AppSystemInstall<bool()>("PhysicsEngine::startup", PhysicsEngine::startup) &&
         AppSystemInstall<bool()>("PhysicsEngine::shutdown", PhysicsEngine::shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("PhysicsEngine::saveStatics", PhysicsEngine::saveStatics) &&
         AppSystemInstall<bool(SaveGameData*)>("PhysicsEngine::restoreStatics", PhysicsEngine::restoreStatics) &&
         AppSystemInstall<bool()>("staticInit", staticInit) &&
         AppSystemInstall<bool()>("StaticModelRegistry::Startup", StaticModelRegistry::Startup) &&
         AppSystemInstall<bool()>("StaticModelRegistry::Shutdown", StaticModelRegistry::Shutdown) &&
         AppSystemInstall<bool()>("SobID::Initialize", SobID::Initialize) &&
         AppSystemInstall<bool()>("SobID::Shutdown", SobID::Shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("SobID::saveStatics", SobID::saveStatics) &&
         AppSystemInstall<bool(SaveGameData*)>("SobID::restoreStatics", SobID::restoreStatics) &&
         AppSystemInstall<bool()>("Universe::Startup", Universe::Startup) &&
         AppSystemInstall<bool()>("Universe::Shutdown", Universe::Shutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("Universe::Save", Universe::Save) &&
         AppSystemInstall<bool(SaveGameData*)>("Universe::Restore", Universe::Restore) &&
         AppSystemInstall<bool()>("UniverseInterp::Startup", UniverseInterp::Startup) &&
         AppSystemInstall<bool()>("UniverseInterp::Shutdown", UniverseInterp::Shutdown) &&
         AppSystemInstall<bool()>("intStartup", Universe::intStartup) &&
         AppSystemInstall<bool()>("intShutdown", Universe::intShutdown) &&
         AppSystemInstall<bool(SaveGameData*, SaveType)>("intSave", Universe::intSave) &&
         AppSystemInstall<bool(SaveGameData*)>("intRestore", Universe::intRestore);
}
