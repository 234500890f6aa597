/*
 * Keeps drawn objects' interpolation records current for each frame. Startup creates the one task
 * and takes the camera from the up-calls once, so the pointer is kept for the whole match. Each
 * call moves the hyperspacing ships first, even without a world, then walks the object lists and
 * hands every record a moving flag and the squared distance to the eye.
 */
#include "game/world/universeinterp.h"

#include <memory>

#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

std::unique_ptr<UniverseInterp> s_interp;

void Refresh(const Selection& list, const vector3& eye) {
  for (Sob* sob : list) {
    // A cinematic moves its ships itself.
    if ((sob->getDeterministicFlags() & Sob::FlagNISShip) != 0) continue;
    // A zombie counts as moving even when it reports neither movement nor rotation.
    const bool moving = sob->isZombie() || sob->isMoving() || sob->isRotating();
    sob->getInterpolData().update(moving, (sob->GetBoundingSphere().center - eye).lengthSquared());
  }
}

}  // namespace

bool UniverseInterp::Startup() {
  s_interp = std::make_unique<UniverseInterp>();
  s_interp->m_camera = worldUpCalls().gameCamera();
  return true;
}

bool UniverseInterp::Shutdown() {
  s_interp.reset();
  return true;
}

UniverseInterp* UniverseInterp::Instance() { return s_interp.get(); }

int32_t UniverseInterp::taskFunction(float) {
  worldUpCalls().interpolateHyperspacingShips();
  if (universe == nullptr) return 0;
  const vector3 eye = m_camera != nullptr ? worldUpCalls().cameraPosition(m_camera) : vector3::zero;
  Refresh(universe->getAwakeSobs(), eye);
  Refresh(universe->getZombieList(), eye);
  for (SobType type : {SobType::Waypoint, SobType::Pebble, SobType::Cloud}) Refresh(universe->getAwakeSobsOfType(type), eye);
  return 0;
}
