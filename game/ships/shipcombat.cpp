// The ship's combat bookkeeping: which players it attacks, who attacks it, the damage it dealt
// and how often its line of fire was blocked, read by the fog of war, speech and music.

#include <cmath>

#include "core/math/scalar.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/gamerandom.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"

namespace {

// The attackers list's combat events: the first attacker, and an attacker from behind or the
// side.
constexpr int32_t kCombatLightDamage = 3;
constexpr int32_t kCombatFirstAttacker = 4;
constexpr int32_t kCombatHeavyDamage = 5;
constexpr int32_t kCombatDamaged = 6;
constexpr int32_t kCombatCriticallyDamaged = 8;
constexpr int32_t kCombatFromBehind = 10;
constexpr int32_t kCombatFromSide = 11;
// An attackers list is emptied when no attacker was added for this many seconds.
constexpr float kAttackingMeListStaleTime = 10.0f;

void PublishCombat(Ship& ship, int32_t kind) {
  GameEventSys* bus = GameEventSys::Instance();
  if (bus == nullptr) return;
  const Selection others(2);
  bus->PublishEvent(GameEvent_Combat(ship.getPlayerOwner(), ship.getSquadron(), &others, kind));
}

void MarkAttackedPlayer(Ship& ship, int32_t playerIndex) {
  // The sign is tested before the cast to unsigned, so a negative index cannot pass as a huge
  // player number.
  if (universe != nullptr && playerIndex >= 0 && static_cast<uint32_t>(playerIndex) < universe->playerCount()) {
    const size_t slot = static_cast<size_t>(playerIndex);
    // The list grows on demand and new slots start at 0, which means not under fire. Player 3 on
    // an empty list gives four entries, of which only the last gets a time.
    if (ship.m_firedAtPlayerTime.size() <= slot) ship.m_firedAtPlayerTime.resize(slot + 1, 0.0f);
    ship.m_firedAtPlayerTime[slot] = ITweak::i()->ship.battleTimeOutTime;
  }
}

}  // namespace

// The answer is read from a's ally mask alone, so the order of the arguments matters if an
// alliance is one-sided. Player b with index 3 is tested with bit 8. A missing player is allied
// with nobody, and a player is always allied with itself.
bool Ship::playersAllied(const Player* a, const Player* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a == b) return true;
  const int32_t index = b->getPlayerIndex();
  return index >= 0 && index < 16 && (a->getAllies() & (1u << index)) != 0;
}

// The special weapon ability outranks the command: it gives 2 even while a command is active. An
// idle ship gives 1, and otherwise the active command decides through the up-call.
int32_t Ship::getWeaponActivation() const {
  if (isCurrentlyAble(AB_UseSpecialWeaponsInNormalAttack)) return 2;
  if (activeCommand() == kNoCommand) return 1;
  return shipsUpCalls().activeCommandWeaponActivation(*this);
}

void Ship::attackingPlayer(int32_t playerIndex) {
  MarkAttackedPlayer(*this, playerIndex);
  m_attackingTime = ITweak::i()->ship.battleTimeOutTime;
}

bool Ship::isAttackingPlayer(int32_t playerIndex) const {
  return playerIndex >= 0 && static_cast<size_t>(playerIndex) < m_firedAtPlayerTime.size() &&
         m_firedAtPlayerTime[static_cast<size_t>(playerIndex)] > 0.0f;
}

// Attackers without an owner and allied ones are ignored. The first-attacker event depends on the
// list still being empty, so it must be published before the attacker is added.
void Ship::addAttacker(Ship* attacker) {
  if (attacker == nullptr) return;
  const Player* theirs = attacker->getPlayerOwner();
  if (theirs == nullptr || playersAllied(theirs, getPlayerOwner())) return;
  if (m_shipsAttacking.empty()) PublishCombat(*this, kCombatFirstAttacker);
  vector3 dir = attacker->getPosition() - getPosition();
  dir.Normalize();
  // The angle runs from 0 for an attacker dead ahead to pi for one directly behind. The limits are
  // 135 and 45 degrees: 150 degrees counts as behind, 90 as the side, and 30 publishes neither
  // event.
  const float angle = safeACos(dot(getHeading(), dir));
  if (angle > 2.3561945f) {
    PublishCombat(*this, kCombatFromBehind);
  } else if (angle > 0.7853982f) {
    PublishCombat(*this, kCombatFromSide);
  }
  m_shipsAttacking.push_back(attacker);
  m_shipsAttackingUpdateTime = kAttackingMeListStaleTime;
}

void Ship::purgeFriendliesFromAttackingList() {
  const Player* own = getPlayerOwner();
  if (own == nullptr) return;
  // Walks from the end so that a removal does not shift the entries still to be visited. Entries
  // whose object or owner is gone stay in the list.
  for (uint32_t i = m_shipsAttacking.size(); i-- > 0;) {
    SobWithMesh* other = m_shipsAttacking[i]->getSobMeshPtr();
    const Player* theirs = other != nullptr ? other->getPlayerOwner() : nullptr;
    if (theirs != nullptr && playersAllied(theirs, own)) m_shipsAttacking.remove(m_shipsAttacking[i]);
  }
}

bool Ship::blockedLineOfFire() const {
  return m_numberOfBlockedShots > ITweak::i()->combatInfo.numberOfBlockedShotsBeforeMove;
}

void Ship::assessDamage() {
  // The setting in seconds becomes a count of frames, ten to the second. Adding the ship's own
  // number spreads the work over the frames: with 3 seconds the period is 30, and ship 7 is
  // assessed on frames 23, 53 and so on. A period of 0 must leave early, before the modulo.
  const auto period = static_cast<uint32_t>(10.0f * ITweak::i()->combatInfo.numberOfSecondsForDamageAssesment);
  const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0;
  if (period == 0 || (getSobID().getNumberPartOfID() + frame) % period != 0) return;
  if (m_recentHealthChanges < 0.0f) {
    const float lost = -m_recentHealthChanges;
    PublishCombat(*this, lost / getMaxHealth() > ITweak::i()->combatInfo.heavyDamageFraction ? kCombatHeavyDamage
                                                                                           : kCombatLightDamage);
  }
  m_recentHealthChanges = 0.0f;
}

void Ship::onHealthChange(float delta) {
  SobWithMesh::onHealthChange(delta);
  const float max = getMaxHealth();
  const float now = getCurrentHealth();
  // Changes that leave the ship at full health are not counted towards the next damage assessment.
  if (now >= max) return;
  m_recentHealthChanges += delta;
  // The test looks one equal change ahead of the current health, as the events always have.
  const float next = (now + delta) / max;
  const float current = now / max;
  const auto& tuning = ITweak::i()->combatInfo;
  // With a maximum of 100 and a limit of 0.5, a change of -10 that leaves 55 gives 0.55 now and
  // 0.45 next, so the event is published. The critical limit is tested first, so a change crossing
  // both limits publishes only that event.
  if (next < tuning.criticallyDamagedFraction && current > tuning.criticallyDamagedFraction) {
    PublishCombat(*this, kCombatCriticallyDamaged);
  } else if (next < tuning.damagedFraction && current > tuning.damagedFraction) {
    PublishCombat(*this, kCombatDamaged);
  }
}

// The point is given in the ship's local frame, while from is a world position. Types without
// random targeting get the local origin and an upward normal.
void Ship::getTargetOnSob(const vector3& from, vector3& point, vector3& normal, float spread) const {
  const ShipStatic& type = *m_shipStatic;
  if (!type.m_useTargetRandom) {
    point = vector3::zero;
    normal = {0.0f, 1.0f, 0.0f};
    return;
  }
  const float h = spread != 0.0f ? spread : 0.2f;
  const vector3& c = type.m_localBox.center;
  const float e[3] = {type.m_localBox.extents.x, type.m_localBox.extents.y, type.m_localBox.extents.z};
  const float lo[3] = {type.m_targetRandomPointXMin, type.m_targetRandomPointYMin, type.m_targetRandomPointZMin};
  const float hi[3] = {type.m_targetRandomPointXMax, type.m_targetRandomPointYMax, type.m_targetRandomPointZMax};
  const matrix3& m = getCoordSys();
  const vector3 d = from - getPosition();
  float t[3];
  for (int j = 0; j < 3; ++j) {
    auto clamp = [&](float v) { return v < lo[j] ? lo[j] : (v > hi[j] ? hi[j] : v); };
    // Each axis is measured in half extents of the box. With limits -1 and 1, a shooter at 0.9 and
    // a spread of 0.2 give the range 0.7 to 1, and a random value of 0.5 picks 0.85.
    const float l = clamp(dot(m.GetRow(j), d) / e[j]);
    const float a = clamp(l - h), b = clamp(l + h);
    // Every axis takes one number from the shared game stream, so adding or skipping a draw
    // changes what later users of that stream receive.
    const double r = randomStreams->stream(RS_Game).hashRandom() / 4294967296.0;
    t[j] = a + (b - a) * static_cast<float>(r);
  }
  point = {c.x + e[0] * t[0], c.y + e[1] * t[1], c.z + e[2] * t[2]};
  // The nearest face of the aim box; a later face wins only when strictly nearer.
  const float gaps[6] = {std::fabs(lo[0] - t[0]), std::fabs(hi[0] - t[0]), std::fabs(lo[1] - t[1]),
                         std::fabs(hi[1] - t[1]), std::fabs(lo[2] - t[2]), std::fabs(hi[2] - t[2])};
  int face = 0;
  for (int f = 1; f < 6; ++f)
    if (gaps[f] < gaps[face]) face = f;
  float n[3] = {0.0f, 0.0f, 0.0f};
  // Faces come in pairs per axis, low side first: face 3 is the high side of axis 1 and gives the
  // normal (0, 1, 0).
  n[face / 2] = face % 2 == 0 ? -1.0f : 1.0f;
  normal = {n[0], n[1], n[2]};
}
