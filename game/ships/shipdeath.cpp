// A ship's death: the choice between the normal and the special death, the tumble, and the
// wreckage left when the dying time has run out. Every number drawn comes from the game
// stream in the order below, so that each copy of a lockstep game spawns the same wreck.
#include <cstdio>

#include "app/gamesettings.h"
#include "base/cmdline.h"
#include "game/players/gamerandom.h"
#include "game/ships/resource.h"
#include "game/ships/shipdeath.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"

namespace {

// The effect of the special death.
constexpr const char* specialDeathEffect = "deathTrail";

// The squadron name of a wreck ship.
constexpr const char* kSkeletonSquadron = "skeletonShip";

uint32_t (*s_drawForTests)() = nullptr;

// One draw of the game stream in [0, 1).
float Draw() {
  uint32_t value = 0;
  if (s_drawForTests != nullptr) {
    value = s_drawForTests();
  } else if (randomStreams != nullptr) {
    value = randomStreams->stream(RS_Game).hashRandom();
  }
  return static_cast<float>(value / 4294967296.0);
}

// Three draws (x, y, z) leaning to the positive octant, made unit length; exactly zero stays
// zero instead of becoming an arbitrary axis.
vector3 RandomDirection() {
  const float x = 2.0f * Draw() - 0.5f;
  const float y = 2.0f * Draw() - 0.5f;
  const float z = 2.0f * Draw() - 0.5f;
  vector3 d(x, y, z);
  if (x == 0.0f && y == 0.0f && z == 0.0f) return d;
  return d.Normalize();
}

// A random direction scaled by spread times a fourth draw: four draws.
vector3 RandomOffset(float spread) {
  const vector3 d = RandomDirection();
  return d * (spread * Draw());
}

constexpr float kDegreesPerRadian = 57.29577951308232f;

}  // namespace

void shipDeathDrawsForTests(uint32_t (*draw)()) { s_drawForTests = draw; }

void Ship::doDeathEffects(const char* effect) {
  dropShipController();
  const ShipStatic& type = *m_shipStatic;
  const float maxSpeed = getMaxSpeedWithFormation();
  const float speed = getVelocity().length();
  float speedFactor;
  if (maxSpeed > 0.001f) {
    speedFactor = speed / maxSpeed;
  } else {
    speedFactor = speed > type.m_specialDeathSpeed ? 1.0f : 0.0f;
  }
  const float r0 = Draw();
  vector3 amplitude;
  if (speed * speed < type.m_specialDeathSpeed * type.m_specialDeathSpeed || r0 > type.m_chanceOfSpecialDeath) {
    SobWithMesh::doDeathEffects(effect);
    amplitude = vector3(type.m_tumbleStaticX + speedFactor * type.m_tumbleDynamicX,
                        type.m_tumbleStaticY + speedFactor * type.m_tumbleDynamicY,
                        type.m_tumbleStaticZ + speedFactor * type.m_tumbleDynamicZ);
  } else {
    SobWithMesh::doDeathEffects(specialDeathEffect);
    m_doingSpecialDeath = true;
    amplitude = vector3(type.m_tumbleStaticX + speedFactor * type.m_tumbleSpecialDynamicX,
                        type.m_tumbleStaticY + speedFactor * type.m_tumbleSpecialDynamicY,
                        type.m_tumbleStaticZ + speedFactor * type.m_tumbleSpecialDynamicZ);
  }
  const float rx = Draw();
  const float ry = Draw();
  const float rz = Draw();
  vector3 w = getAngularVelocity();
  w.x += -amplitude.x + 2.0f * amplitude.x * rx;
  w.y += -amplitude.y + 2.0f * amplitude.y * ry;
  w.z += -amplitude.z + 2.0f * amplitude.z * rz;
  setAngularVelocity(w);
}

float Ship::getSobDieTime() {
  return m_doingSpecialDeath ? m_shipStatic->m_sobSpecialDieTime : SobWithMesh::getSobDieTime();
}

void Ship::spawnDebris() {
  spawnSalvage();
  if (m_resources.whole() != 0) spawnDustClouds();
}

void Ship::spawnSalvage() {
  const ShipStatic& type = *m_shipStatic;
  float total = 0.0f;
  for (const ShipStatic::spawnSalvage& s : type.m_salvageSpawns) total += s.percentage * static_cast<float>(s.number);
  if (total == 0.0f) return;
  // Pieces above twice the wreck's value are a debugging aid; they still dilute the others.
  const bool bunny = CmdLine::Exist("bunny");
  const float share = ITweak::i()->ship.salvageSpawnPercentage;
  for (const ShipStatic::spawnSalvage& s : type.m_salvageSpawns) {
    if (s.percentage > 2.0f && !bunny) continue;
    for (uint32_t n = 0; n < s.number; ++n) {
      const vector3& P = getPosition();
      const matrix3& M = getCoordSys();
      const vector3 V = getVelocity();
      const vector3 W = getAngularVelocity();
      const vector3 position = P + vector3(s.positionX, s.positionY, s.positionZ) * M + RandomOffset(s.positionRandom);
      const vector3 turn = RandomOffset(s.rotationRandom);
      matrix3 R;
      R.MakeRotateXYZ(s.rotationX + turn.x, s.rotationY + turn.y, s.rotationZ + turn.z);
      const matrix3 orientation = M * R;
      const vector3 velocity = V + vector3(s.velocityX, s.velocityY, s.velocityZ) * M + RandomOffset(s.velocityRandom);
      const vector3 spin = vector3(s.angularVelocityX, s.angularVelocityY, s.angularVelocityZ) + W +
                           RandomOffset(s.angularVelocityRandom);
      const auto value =
          static_cast<int32_t>(s.percentage * static_cast<float>(type.m_buildCost) * share / total);
      SpawnSalvage(s.typeName.c_str(), position, velocity, orientation, spin, value, false, false);
    }
  }
}

void Ship::spawnDustClouds() {
  char name[16];
  std::snprintf(name, sizeof(name), "%d", static_cast<int>(getSobID().getNumberPartOfID()));
  for (const ShipStatic::spawnDustCloud& c : m_shipStatic->m_dustCloudSpawns) {
    for (uint32_t n = 0; n < c.number; ++n) {
      const vector3& P = getPosition();
      const matrix3& M = getCoordSys();
      const vector3 V = getVelocity();
      const vector3 position = P + vector3(c.positionX, c.positionY, c.positionZ) * M + RandomOffset(c.positionRandom);
      const float rotation = c.rotation + c.rotationRandom * Draw();
      const vector3 velocity = V + vector3(c.velocityX, c.velocityY, c.velocityZ) * M + RandomOffset(c.velocityRandom);
      const float size = c.size + c.sizeRandom * Draw();
      // The record keeps radians; the cloud is placed in degrees, converted here once.
      shipsUpCalls().spawnDustCloud(name, c.typeName.c_str(), position, velocity,
                                    vector4(c.colour[0], c.colour[1], c.colour[2], c.colour[3]),
                                    rotation * kDegreesPerRadian, size);
    }
  }
}

void Ship::spawnSkeleton() {
  const std::string& typeName = m_shipStatic->m_spawnShipOnDeath;
  if (typeName.empty()) return;
  const vector3 position = getPosition();
  const matrix3 orientation = getCoordSys();
  const vector3 velocity = getVelocity();
  const vector3 spin = getAngularVelocity();
  Player* owner = getPlayerOwner();
  if (owner == nullptr) return;
  Squadron* squadron =
      worldUpCalls().createSquadron(kSkeletonSquadron, typeName.c_str(), owner->getPlayerIndex(), 1);
  if (squadron == nullptr) return;
  Ship* wreck = shipsUpCalls().squadronShip(squadron, 0);
  if (wreck == nullptr) return;
  wreck->setTransform(position, orientation);
  wreck->setVelocity(velocity);
  wreck->setAngularVelocity(spin);
  wreck->setLocalFlag(LocalNotSelectable, true);
  shipsUpCalls().wake(squadron);
  Visibility* seen = wreck->getVisibility();
  const GameSettings* settings = GameSettings::Instance();
  const unsigned players = settings != nullptr ? static_cast<unsigned>(settings->getMaxPlayers()) : 0u;
  for (unsigned i = 0; i < players && i < seen->getPlayerCount(); ++i) seen->visualSpot(i);
  wreck->getInterpolData().update(true, 10.0f);
}
