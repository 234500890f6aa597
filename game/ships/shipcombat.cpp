// The ship's combat bookkeeping: which players it attacks, who attacks it, the damage it dealt
// and how often its line of fire was blocked, read by the fog of war, speech and music.

#include "core/math/scalar.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/ship.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"

namespace {

// The attackers list's combat events: the first attacker, and an attacker from behind or the
// side.
constexpr int32_t kCombatFirstAttacker = 4;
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
  if (universe != nullptr && playerIndex >= 0 && static_cast<uint32_t>(playerIndex) < universe->playerCount()) {
    const size_t slot = static_cast<size_t>(playerIndex);
    if (ship.m_firedAtPlayerTime.size() <= slot) ship.m_firedAtPlayerTime.resize(slot + 1, 0.0f);
    ship.m_firedAtPlayerTime[slot] = ITweak::i()->ship.battleTimeOutTime;
  }
}

}  // namespace

bool Ship::playersAllied(const Player* a, const Player* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a == b) return true;
  const int32_t index = b->getPlayerIndex();
  return index >= 0 && index < 16 && (a->getAllies() & (1u << index)) != 0;
}

int32_t Ship::getWeaponActivation() const {
  if (isCurrentlyAble(AB_UseSpecialWeaponsInNormalAttack)) return 2;
  if (activeCommand() == kNoCommand || hooks().activeCommandWeaponActivation == nullptr) return 1;
  return hooks().activeCommandWeaponActivation(*this);
}

void Ship::attackingPlayer(int32_t playerIndex) {
  MarkAttackedPlayer(*this, playerIndex);
  m_attackingTime = ITweak::i()->ship.battleTimeOutTime;
}

bool Ship::isAttackingPlayer(int32_t playerIndex) const {
  return playerIndex >= 0 && static_cast<size_t>(playerIndex) < m_firedAtPlayerTime.size() &&
         m_firedAtPlayerTime[static_cast<size_t>(playerIndex)] > 0.0f;
}

void Ship::addAttacker(Ship* attacker) {
  if (attacker == nullptr) return;
  const Player* theirs = attacker->getPlayerOwner();
  if (theirs == nullptr || playersAllied(theirs, getPlayerOwner())) return;
  if (m_shipsAttacking.empty()) PublishCombat(*this, kCombatFirstAttacker);
  vector3 dir = attacker->getPosition() - getPosition();
  dir.Normalize();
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
  for (uint32_t i = m_shipsAttacking.size(); i-- > 0;) {
    SobWithMesh* other = m_shipsAttacking[i]->getSobMeshPtr();
    const Player* theirs = other != nullptr ? other->getPlayerOwner() : nullptr;
    if (theirs != nullptr && playersAllied(theirs, own)) m_shipsAttacking.remove(m_shipsAttacking[i]);
  }
}

bool Ship::blockedLineOfFire() const {
  return m_numberOfBlockedShots > ITweak::i()->combatInfo.numberOfBlockedShotsBeforeMove;
}
