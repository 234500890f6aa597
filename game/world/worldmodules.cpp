#include "game/world/worldmodules.h"

#include "game/world/physics/physicsengine.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"

const InitItem* WorldModuleRows() {
  static const InitItem rows[] = {
      {"Select Restore", nullptr, nullptr, nullptr, &Selection::restoreStatics},
      {"Sob Select", nullptr, nullptr, &Selection::saveStatics, nullptr},
      {"PhysicsEngine", &PhysicsEngine::startup, &PhysicsEngine::shutdown, nullptr, nullptr},
      {"Sob Statics", &staticInit, nullptr, nullptr, nullptr},
      {"SobID", &SobID::Initialize, &SobID::Shutdown, nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return rows;
}
