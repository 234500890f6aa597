#include "game/sensors/fogofwar.h"

#include <algorithm>
#include <cstdint>

#include "core/crc.h"
#include "game/players/alliance.h"
#include "game/players/player.h"
#include "game/sensors/upcalls.h"
#include "game/ships/multipliers.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/weapons/missiles/missile.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobtype.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/visibility.h"
#include "game/world/pointgrid.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

bool FogOfWar::m_forceUpdate = false;
std::vector<Sob*> FogOfWar::s_soblist;
PointGrid FogOfWar::s_grid;
std::vector<uint8_t> FogOfWar::s_gone;
std::size_t FogOfWar::s_left = 0;
std::vector<uint32_t> FogOfWar::s_near;
std::vector<vector3> FogOfWar::s_places;
std::vector<std::pair<Visibility*, bool>> FogOfWar::s_swept;

namespace {

// The side of the cells the candidates are sorted into, about a fighter's visual range: a
// sensor reach spans a few cells each way.
constexpr float kSpottingCell = 2048.0f;

unsigned PlayerCount() { return universe != nullptr ? universe->playerCount() : 0; }

// Whether a sees what b sees; an index outside the world's players shares nothing.
bool SharedVision(int32_t a, int32_t b) {
  if (a < 0 || b < 0) return false;
  return Alliance::instance()->getSharedVision(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

// The record the fog writes for player j, or null when the object takes no part.
Visibility* RecordFor(Sob* sob, unsigned j) {
  Visibility* record = sob->getVisibility();
  return record != nullptr && j < record->getPlayerCount() ? record : nullptr;
}

float DistanceSquared(const vector3& a, const vector3& b) { return (a - b).lengthSquared(); }

// The square of a range for the strict comparisons: a range of 0 or below (or not a number),
// which a definition or a multiplier can give, sees nothing, where its square would see. A
// square beyond the float range is infinite, which every finite distance is below.
float RangeSquared(float range) { return range > 0.0f ? range * range : 0.0f; }

const vector3& GeometricCentre(const Sob* sob) { return sob->GetBoundingSphere().center; }

bool AutoSpotsShip(Ship* ship, unsigned j) {
  const Player* viewer = universe->getPlayer(static_cast<int>(j));
  if (viewer != nullptr && !viewer->isAlive()) return true;
  const Player* owner = ship->getPlayerOwner();
  if (owner != nullptr && SharedVision(static_cast<int32_t>(j), owner->getPlayerIndex())) return true;
  return ship->m_fowVisible || ship->isAlwaysInRenderList() || ship->isAttackingPlayer(static_cast<int32_t>(j));
}

bool IsMine(const Sob* sob) { return sob->getSobType() == SobType::Missile && sensorsUpCalls().isMine(sob); }

// A mine shows itself to the players who share its owner's vision.
bool MineSeenBy(Sob* mine, unsigned j) {
  const SobWithMesh* body = mine->getSobMeshPtr();
  const Player* owner = body != nullptr ? body->getPlayerOwner() : nullptr;
  return owner != nullptr && SharedVision(static_cast<int32_t>(j), owner->getPlayerIndex());
}

}  // namespace

void FogOfWar::install() {
  WorldUpCalls world = worldUpCalls();
  world.stageFog = [](Universe&) { calculateFog(false); };
  world.forcedFog = [] { calculateFog(true); };
  setWorldUpCalls(world);
  // Mines show themselves only to their owner's side; other missiles to everyone.
  SensorsUpCalls sensors = sensorsUpCalls();
  sensors.isMine = [](const Sob* missile) { return static_cast<const Missile*>(missile)->m_mine; };
  setSensorsUpCalls(sensors);
}

void FogOfWar::FOW_ForceUpdate() {
  m_forceUpdate = true;
  calculateFog(true);
}

void FogOfWar::calculateFog(bool force) {
  if (universe == nullptr) return;
  const unsigned count = PlayerCount();
  const unsigned n = universe->getFrameCount();
  bool refreshed = false;
  for (unsigned j = 0; j < count; ++j) {
    const bool due = force ? m_forceUpdate : isRefreshDue(j, count, n);
    if (!due) continue;
    refreshPlayer(j);
    refreshed = true;
  }
  // While every cloak level is +0, finalising changes no record.
  if (refreshed && Visibility::cloaksRaised()) {
    for (Sob* sob : universe->getAwakeSobs()) {
      if (Visibility* record = sob->getVisibility()) record->finaliseVisibilityForThisUpdate();
    }
  }
  m_forceUpdate = false;
}

void FogOfWar::refreshPlayer(unsigned j) {
  // The refresh clears each level and spots again: only the records whose level it turned
  // across zero are changes of what may be attacked, noted once it is over.
  {
    const Visibility::CrossingsDeferred deferred;
    sweepPlayer(j);
    calculateCloakingForPlayer(j);
    spotCandidates(j);
  }
  for (const auto& [record, seen] : s_swept) {
    if ((record->getLevel(j) > 0) != seen) record->noteTurned();
  }
}

void FogOfWar::calculateCloakingForPlayer(unsigned j) {
  Player* player = universe->getPlayer(static_cast<int>(j));
  if (player == nullptr) return;
  // Every cloak of the player's ships goes first: a cloak manager may cloak the player's
  // other ships around it, and those must not lose it again afterwards. While every cloak
  // level is +0, clearing changes nothing.
  if (Visibility::cloaksRaised()) {
    for (Sob* ship : player->getAwakeShips()) {
      if (ship->getVisibility() != nullptr) ship->clearCloaking();
    }
  }
  for (Sob* sob : player->getAwakeShips()) {
    Ship* ship = sob->getShipPtr();
    if (ship != nullptr && ship->getCompanion(ShipCompanionKind::CloakManager) != nullptr)
      shipsUpCalls().applyCloakEffect(*ship);
  }
}

namespace {

// Marks what player j sees of sob without any sensor.
void AutoSpot(Sob* sob, Visibility& record, unsigned j) {
  switch (sob->getSobType()) {
    case SobType::Ship:
      if (AutoSpotsShip(static_cast<Ship*>(sob), j)) record.visualSpot(j);
      break;
    case SobType::WeaponFire:
    case SobType::DustCloud:
    case SobType::Nebula:
    case SobType::Waypoint:
    case SobType::Pebble:
    case SobType::Cloud:
      record.visualSpot(j);
      break;
    case SobType::Missile:
      if (!IsMine(sob) || MineSeenBy(sob, j)) record.visualSpot(j);
      break;
    case SobType::Asteroid:
    case SobType::Salvage:
      record.secondarySensorsSpot(j);
      break;
    case SobType::Volume:
    case SobType::Formation:
    case SobType::Weapon:
    case SobType::SubSystem:
    case SobType::DefenseField:
      break;
  }
}

// Whether the sensors' spotting looks at sob for player j, whose record it is.
bool IsCandidate(Sob* sob, const Visibility& record, unsigned j) {
  switch (sob->getSobType()) {
    case SobType::Ship:
    case SobType::SubSystem:
    case SobType::Asteroid:
    case SobType::Salvage:
      return record.getLevel(j) < 2;
    case SobType::Missile:
      return IsMine(sob);
    default:
      return false;
  }
}

}  // namespace

// One walk clears each record's level and detection for the player, marks what the player sees
// without sensors and lists the candidates of the sensors' spotting. The cloaking that comes
// between the clearing and the spotting writes only cloak and detection levels, and the marks
// and the list read neither: the walk leaves what a clearing before the cloaking and a marking
// and listing after it would, with one read of each object rather than three.
void FogOfWar::sweepPlayer(unsigned j) {
  s_soblist.clear();
  s_swept.clear();
  for (Sob* sob : universe->getAwakeSobs()) {
    Visibility* record = RecordFor(sob, j);
    if (record == nullptr) continue;
    s_swept.emplace_back(record, record->getLevel(j) > 0);
    record->clearVisibilityAndDetectionBy(j);
    AutoSpot(sob, *record, j);
    if (IsCandidate(sob, *record, j)) s_soblist.push_back(sob);
  }
}

void FogOfWar::doAutoSpottingForPlayer(unsigned j) {
  for (Sob* sob : universe->getAwakeSobs()) {
    if (Visibility* record = RecordFor(sob, j)) AutoSpot(sob, *record, j);
  }
}

void FogOfWar::doSpottingForPlayer(unsigned j) {
  s_soblist.clear();
  for (Sob* sob : universe->getAwakeSobs()) {
    const Visibility* record = RecordFor(sob, j);
    if (record != nullptr && IsCandidate(sob, *record, j)) s_soblist.push_back(sob);
  }
  spotCandidates(j);
}

void FogOfWar::spotCandidates(unsigned j) {
  s_grid.reset(kSpottingCell);
  s_places.clear();
  for (Sob* sob : s_soblist) {
    s_places.push_back(sob->getPosition());
    s_grid.add(s_places.back());
  }
  s_grid.finish();
  s_gone.assign(s_soblist.size(), 0);
  s_left = s_soblist.size();
  const unsigned count = PlayerCount();
  for (unsigned i = 0; i < count; ++i) {
    const Player* looker = universe->getPlayer(static_cast<int>(i));
    if (looker == nullptr || !looker->isAlive() || !SharedVision(static_cast<int32_t>(j), static_cast<int32_t>(i)))
      continue;
    const PlayerSquadronList* squadrons = looker->getAwakeSquadrons();
    if (squadrons == nullptr) continue;
    for (uint32_t k = 0; k < squadrons->size() && s_left != 0; ++k) {
      for (const Formation* formation : squadrons->at(k)->getFormations()) {
        if (Ship* lead = formation->getLeadShip()) doShipVisibility(j, lead);
      }
    }
  }
}

// A candidate leaves the list once it is fully seen: then nothing more is done to it in this
// refresh. Levels only rise during a refresh, and a candidate's tests touch only its own
// record, so visiting just the candidates within the ship's reach, in list order, does to
// every record what a visit of the whole list would.
void FogOfWar::doShipVisibility(unsigned j, Ship* ship) {
  const float sensor = ship->getMaxSensorRange();
  const float visual = ship->getVisualRange();
  const float reach = std::max(sensor, visual);
  const vector3& origin = ship->getPosition();
  const float detection = ship->getCloakDetectionLevel();
  auto visit = [&](uint32_t index) {
    if (s_gone[index]) return;
    Sob* candidate = s_soblist[index];
    Visibility* record = candidate->getVisibility();
    if (record->getLevel(j) != 2 && DistanceSquared(origin, s_places[index]) < RangeSquared(reach)) {
      bool spotted = false;
      if (DistanceSquared(GeometricCentre(ship), GeometricCentre(candidate)) < RangeSquared(visual)) {
        record->detectByPlayer(j, detection);
        if (record->isCloakDetected(j)) {
          record->visualSpot(j);
          spotted = true;
        }
      }
      if (!spotted && sensor != 0.0f) checkSensorsRange(j, ship, candidate);
      if (record->getLevel(j) != 2 || !record->isCloakDetected(j)) return;
    } else if (record->getLevel(j) != 2) {
      return;
    }
    s_gone[index] = 1;
    --s_left;
  };
  if (!s_wholeListForTests && s_grid.queryRadius(origin, reach, s_near)) {
    for (uint32_t index : s_near) visit(index);
    // Gone candidates are passed over by every later visit: once they are most of the grid,
    // it drops them, and later ships' queries count only what is left.
    if (s_left * 2 < s_grid.held()) s_grid.removeIf([](uint32_t index) { return s_gone[index] != 0; });
  } else {
    for (uint32_t index = 0; index < s_soblist.size() && s_left != 0; ++index) visit(index);
  }
}

void FogOfWar::checkSensorsRange(unsigned j, Ship* ship, Sob* target) {
  Visibility* record = RecordFor(target, j);
  if (record == nullptr || record->getLevel(j) == 2) return;
  Ship* targetShip = target->getSobType() == SobType::Ship ? static_cast<Ship*>(target) : nullptr;
  if (targetShip != nullptr && targetShip->isSensorsHidden()) return;
  const float g = targetShip != nullptr ? targetShip->getMultiplier(MT_SensorDistortion) : 1.0f;
  const float primary = ship->getPingedPrimarySensorsRange() * g;
  const float secondary = ship->getSecondarySensorsRange() * g;
  const float d2 = DistanceSquared(GeometricCentre(ship), GeometricCentre(target));
  if (d2 < RangeSquared(primary) && record->isCloakDetected(j)) {
    record->primarySensorsSpot(j);
    return;
  }
  if (d2 < RangeSquared(secondary)) record->secondarySensorsSpot(j);
}

uint32_t FogOfWar::visibilityHash() {
  if (universe == nullptr) return 0;
  const unsigned count = PlayerCount();
  CRC crc;
  for (Sob* sob : universe->getAwakeSobs()) {
    const Visibility* record = sob->getVisibility();
    if (record == nullptr) continue;
    uint8_t bytes[4 + 32];
    unsigned n = 0;
    const uint32_t id = sob->getSobID().getID();
    for (unsigned b = 0; b < 4; ++b) bytes[n++] = static_cast<uint8_t>(id >> (8 * b));
    // A level is 0, 1 or 2: a byte each; at most as many players as a record has slots.
    for (unsigned j = 0; j < count && j < record->getPlayerCount() && n < sizeof bytes; ++j)
      bytes[n++] = static_cast<uint8_t>(record->getLevel(j));
    crc.AddValues(bytes, n);
  }
  return crc.GetCRC();
}
