/*
 * Small helpers without state of their own, which read the game's singletons and the objects
 * passed in. A missing singleton, owner or model becomes a neutral value (-1, 0, null or no
 * event), so callers need no checks of their own for these. Random draws pass through one function
 * that takes the stream, which keeps visual draws from advancing the object stream.
 */
#include "game/ships/environment.h"

#include "app/gamesettings.h"
#include "game/players/gameevents.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/world/billboardrender.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/upcalls.h"

namespace environment {

int LocalPlayerIndex() {
  const GameSettings* settings = GameSettings::Instance();
  return settings != nullptr ? settings->GetLocalPlayerIndex() : -1;
}

int OwnerIndex(const Sob* sob) {
  const auto* mesh = dynamic_cast<const SobWithMesh*>(sob);
  const Player* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
  return owner != nullptr ? owner->getPlayerIndex() : -1;
}

void PublishCloudEvent(Ship* ship, int32_t kind) {
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_CloudEvent(ship->getPlayerOwner(), ship, kind));
}

bool NotifyLocalAttacker(Ship* ship, int32_t kind) {
  const int local = LocalPlayerIndex();
  for (Sob* attacker : ship->m_shipsAttacking) {
    Ship* s = attacker->getShipPtr();
    if (s == nullptr || OwnerIndex(s) != local) continue;
    // The event goes out for the attacker, not for the ship under attack, and the search ends
    // there: one call publishes at most one event.
    PublishCloudEvent(s, kind);
    return true;
  }
  return false;
}

namespace {

float Draw(RandomStream GameRandomStreams::*stream) {
  if (randomStreams == nullptr) return 0.0f;
  // Dividing by 2^32 scales the hash to a fraction: 2147483648 gives 0.5.
  return static_cast<float>((randomStreams->*stream).hashRandom()) / 4294967296.0f;
}

}  // namespace

float RenderDraw() { return Draw(&GameRandomStreams::m_randyRender); }
float SobDraw() { return Draw(&GameRandomStreams::m_randySob); }

void StartBillboard(BillboardRender& billboard, float rotationDegrees) {
  billboard.m_rotation = -rotationDegrees * kDegreesToRadians;
  const float maxSpin = ITweak::i() != nullptr ? ITweak::i()->dustCloud.maxSpinSpeed : 0.1f;
  // Spreads the draw evenly to both sides of zero: with a maximum of 0.1, a draw of 0.75 gives a
  // spin of 0.05. Spin draws before phase; swapping them changes both values.
  billboard.m_spin = maxSpin * (2.0f * RenderDraw() - 1.0f);
  billboard.m_phase = 2.0f * 3.14159265f * RenderDraw();
}

void SpotForEveryPlayer(Sob& sob) {
  Visibility* seen = sob.getVisibility();
  for (unsigned i = 0; i < seen->getPlayerCount(); ++i) seen->visualSpot(i);
}

const HierarchyStatic* ModelHierarchy(const Sob& sob) {
  const SobStatic* s = sob.getStatic();
  return s != nullptr && s->m_model != nullptr ? s->m_model->hierarchy.get() : nullptr;
}

bool SensorsViewOn() { return worldUpCalls().sensorsEnabled(); }

void CoverBoundingSphere(const Collision::Sphere& sphere, Collision::OBB& obb, Collision::AABB& aabb) {
  obb.center = sphere.center;
  obb.axis[0] = vector3(1.0f, 0.0f, 0.0f);
  obb.axis[1] = vector3(0.0f, 1.0f, 0.0f);
  obb.axis[2] = vector3(0.0f, 0.0f, 1.0f);
  obb.extents = vector3(sphere.radius, sphere.radius, sphere.radius);
  // Comes last because it derives the box from the centre, axes and extents just set.
  obb.ComputeAABB(aabb);
}

}  // namespace environment
