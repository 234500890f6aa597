#include "game/world/universeinterp.h"

#include <memory>

#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

UniverseInterp::Hooks s_hooks;
std::unique_ptr<UniverseInterp> s_instance;

void Refresh(const Selection& list, const vector3& eye) {
  for (Sob* sob : list) {
    // A cinematic moves its ships itself.
    if ((sob->getDeterministicFlags() & Sob::FlagNISShip) != 0) continue;
    const bool moving = sob->isZombie() || sob->isMoving() || sob->isRotating();
    sob->getInterpolData().update(moving, (sob->GetBoundingSphere().center - eye).lengthSquared());
  }
}

}  // namespace

void UniverseInterp::setHooks(const Hooks& hooks) { s_hooks = hooks; }

bool UniverseInterp::Startup() {
  s_instance = std::make_unique<UniverseInterp>();
  s_instance->m_camera = s_hooks.gameCamera != nullptr ? s_hooks.gameCamera() : nullptr;
  return true;
}

bool UniverseInterp::Shutdown() {
  s_instance.reset();
  return true;
}

UniverseInterp* UniverseInterp::Instance() { return s_instance.get(); }

int32_t UniverseInterp::taskFunction(float) {
  if (s_hooks.interpolateHyperspacingShips != nullptr) s_hooks.interpolateHyperspacingShips();
  if (universe == nullptr) return 0;
  const vector3 eye =
      m_camera != nullptr && s_hooks.cameraPosition != nullptr ? s_hooks.cameraPosition(m_camera) : vector3::zero;
  Refresh(universe->getAwakeSobs(), eye);
  Refresh(universe->getZombieList(), eye);
  for (SobType type : {SobType::Waypoint, SobType::Pebble, SobType::Cloud}) Refresh(universe->getAwakeSobsOfType(type), eye);
  return 0;
}
