/*
 * Picks a target for a mounted weapon, times and spawns its shots, and binds it again after a
 * load. lockOn runs target, which fills m_ActualTarget, then raises m_bLockedOn; the next shoot
 * spends that flag, aims, and goes through canShoot to createShot, so a weapon needs a new lock
 * for each step it may fire in. A slaved weapon copies target and lock from its driver, whose
 * choice therefore has to come first. The working record and the candidate list are shared between
 * weapons, so a target choice must not start inside another.
 */
#include "game/weapons/weapon.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/math/matrix.h"
#include "game/players/gamerandom.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/weapons/shipweapons.h"
#include "game/weapons/targetlistindex.h"
#include "game/world/collision/collision.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/physics/coordsys.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"

namespace {

// While this is null, createShot makes no missiles or mines and returns null for them.
Weapon::MissileSpawner s_missileSpawner = nullptr;

// A timer that overshot zero by more than this has been idle: it restarts at 0 and the weapon
// draws a new random pause.
constexpr float kIdleOvershoot = -0.1f;
// Seconds after the last lock before an idle gun turns home.
constexpr float kMoveToHomeDelay = 5.0f;
// Other targets are looked at on one step in this many, staggered by owner.
constexpr uint32_t kSecondaryTargetPeriod = 10;
// The categories of the line-of-fire query.
constexpr uint32_t kLineOfFireMask = 13;
// requestSobsWithinRadius: enemies only, of the awake ships, sleeping ships and subsystems.
constexpr uint32_t kRelationEnemies = 4;
constexpr uint32_t kSurroundingLists = 5;

// One working record serves every target choice (the simulation runs on one thread), and one
// list the index's candidates.
WeaponTargetInfo s_working;
std::vector<uint32_t> s_candidates;

int32_t AttackFamilyOf(const Sob* sob) {
  const SobStatic* s = sob != nullptr ? sob->getStatic() : nullptr;
  return s != nullptr ? s->GetAttackFamilyIndex() : -1;
}

// -1 means no player owns the object: shoot then reports no attacked player, and the surroundings
// query uses 0 instead.
int32_t OwnerPlayerIndex(Sob* sob) {
  SobWithMesh* mesh = sob != nullptr ? sob->getSobMeshPtr() : nullptr;
  const Player* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
  return owner != nullptr ? owner->getPlayerIndex() : -1;
}

}  // namespace

void Weapon::setMissileSpawner(MissileSpawner spawner) { s_missileSpawner = spawner; }

Weapon::Weapon(Sob* owner) : SaveObject(true), m_owner(owner) {}

// Used for loading: restoreBase reads the owner later, and postRestore binds a ship weapon's type
// and mount.
Weapon::Weapon(SaveGameData*) : SaveObject(true) {}

Ship* Weapon::getOwnerShip() const {
  if (m_owner == nullptr) return nullptr;
  // A subsystem's weapon counts as its ship's.
  if (SubSystem* sub = m_owner->getSubSystemPtr()) return sub->getShip();
  return m_owner->getShipPtr();
}

namespace {

// The weapon list of the ship or subsystem carrying a weapon; null for any other owner.
std::vector<Weapon*>* CarrierWeapons(Sob* owner) {
  if (owner == nullptr) return nullptr;
  // A subsystem gives its own list, not its ship's, so masterIndex and partnerIndex count within
  // that list.
  if (SubSystem* sub = owner->getSubSystemPtr()) return &sub->getWeapons();
  if (Ship* ship = owner->getShipPtr()) return &ship->m_weapons;
  return nullptr;
}

}  // namespace

// ---- binding -------------------------------------------------------------------------------------

void Weapon::bindStatics(const WeaponStatic* type, WeaponClassSpecificInfo* mount) {
  m_static = type;
  m_mount = mount;
}

// The carrier's list must already hold the master and the partner when this runs: with three
// weapons in it, a masterIndex of 3 finds nothing and m_slaveDriver is left as it was.
void Weapon::bindData(const WeaponStatic* type, WeaponClassSpecificInfo* mount) {
  bindStatics(type, mount);
  if (m_mount != nullptr) m_mount->bindStaticCoordSys();
  // A fire speed of 0 gives no flight time to lead a target by, so prediction is off whatever the
  // type asks.
  m_useVelocityPred = type->useVelocityPred && type->fireParameters.weaponFireSpeed != 0.0f;
  const std::vector<Weapon*>* carried = CarrierWeapons(m_owner);
  if (m_mount != nullptr && m_mount->masterIndex >= 0 && carried != nullptr) {
    const auto& list = *carried;
    const auto master = static_cast<size_t>(m_mount->masterIndex);
    if (master < list.size()) m_slaveDriver = list[master];
    const auto partner = static_cast<size_t>(m_mount->partnerIndex);
    if (m_mount->partnerIndex >= 0 && partner < list.size()) m_fireOffsetFrom = list[partner];
  }
  m_dataBound = true;
}

// ---- queries -------------------------------------------------------------------------------------

float Weapon::getAccuracy(int32_t attackFamily) const {
  // Without a ship the type's accuracy stands alone. lockOn needs the product above 0: a
  // multiplier of 0.5 on 0.6 gives 0.3 and locks, while 0 refuses.
  const Ship* ship = getOwnerShip();
  const float owner = ship != nullptr ? ship->getMultiplier(MT_WeaponAccuracy) : 1.0f;
  return owner * m_static->getAccuracy(attackFamily);
}

float Weapon::getDamageMultiplier() const {
  const Ship* ship = getOwnerShip();
  return ship != nullptr ? ship->getMultiplier(MT_WeaponDamage) : 1.0f;
}

float Weapon::getPerSecondDamageRating() const { return m_static->getPerSecondDamageRating(); }

int32_t Weapon::getOwnerActivation() const {
  const Ship* ship = getOwnerShip();
  return ship != nullptr ? ship->getWeaponActivation() : WA_Normal;
}

vector3 Weapon::getWSPosition() const {
  const vector3 mount = m_mount != nullptr ? m_mount->position : vector3::zero;
  return m_owner->getPosition() + mount * m_owner->getCoordSys();
}

vector3 Weapon::restToWorldVector(const vector3& v) const {
  const vector3 body = m_mount != nullptr ? v * m_mount->restFrame : v;
  return body * m_owner->getCoordSys();
}

vector3 Weapon::restToWorldPoint(const vector3& p) const {
  const vector3 mount = m_mount != nullptr ? m_mount->position : vector3::zero;
  // The rest frame turns about the mount, so the offset is added after the turn; added before, it
  // would be turned too.
  const vector3 body = (m_mount != nullptr ? p * m_mount->restFrame : p) + mount;
  return m_owner->getPosition() + body * m_owner->getCoordSys();
}

vector3 Weapon::getTargetInGunRestCoords(const WeaponTargetInfo& target) const {
  return getPointInGunRestCoords(target.getWSTargetPosition(*this));
}

vector3 Weapon::getPointInGunRestCoords(const vector3& world) const {
  return getPointInGunRestCoords(world, m_owner->getPosition(), m_owner->getCoordSys());
}

// Undoes restToWorldPoint. Dotting with a frame's rows multiplies by its transpose, which is its
// inverse while the rows are orthonormal. With unturned frames, an owner at (100, 0, 0) and a
// mount at (0, 0, 10), the world point (100, 0, 50) gives d = (0, 0, 50) and the result (0, 0,
// 40).
vector3 Weapon::getPointInGunRestCoords(const vector3& world, const vector3& owner, const matrix3& m) const {
  const vector3 d = world - owner;
  const vector3 body{dot(d, m.GetRow(0)), dot(d, m.GetRow(1)), dot(d, m.GetRow(2))};
  const vector3 fromMount = body - (m_mount != nullptr ? m_mount->position : vector3::zero);
  if (m_mount == nullptr) return fromMount;
  const matrix3& r = m_mount->restFrame;
  return {dot(fromMount, r.GetRow(0)), dot(fromMount, r.GetRow(1)), dot(fromMount, r.GetRow(2))};
}

// ---- target choice --------------------------------------------------------------------------------

void Weapon::resetTarget() { m_ActualTarget.reset(nullptr, vector3::zero, vector3::zero, vector3::zero); }

// Returns false for a slaved weapon even when it may fire, because target has then copied the
// driver's lock into m_bLockedOn directly.
bool Weapon::lockOn(const WeaponTargetInfo& candidate, const Selection& others) {
  if (!m_enabled || !target(candidate, others)) return false;
  Sob* sob = m_ActualTarget.getTarget();
  if (sob == nullptr || !(getAccuracy(AttackFamilyOf(sob)) > 0.0f)) return false;
  m_bLockedOn = true;
  return true;
}

// True means that m_ActualTarget is to be used, not that it was reached in this step. The order is
// the candidate, the secondary target already held, the other listed objects, the surroundings,
// and last the candidate out of reach.
bool Weapon::target(const WeaponTargetInfo& candidate, const Selection& others) {
  s_working = candidate;
  if (m_slaveDriver != nullptr) {
    slave();
    return false;
  }
  Sob* wanted = candidate.m_sobID.getSobPtr();
  // The same object keeps its aim point and takes only the new range point. Another object is
  // tried on the working copy, so a failure leaves the old target whole.
  if (m_ActualTarget.m_sobID.getID() == candidate.m_sobID.getID()) {
    m_ActualTarget.m_rangeTarget = candidate.m_rangeTarget;
    if (canReachTarget(m_ActualTarget)) return true;
  } else {
    findNewPointOnTarget(s_working);
    if (canReachTarget(s_working)) {
      m_ActualTarget = s_working;
      return true;
    }
  }
  if (m_static->shootAtSecondaries) {
    const uint32_t phase = universe != nullptr ? universe->getFrameCount() : 0;
    // An owner number of 7 searches on frames 103, 113 and so on, as 103 + 7 divides by 10. On the
    // steps between, the target held so far stands without a new reach test.
    if ((phase + m_owner->getSobID().getNumberPartOfID()) % kSecondaryTargetPeriod != 0) return true;
    Sob* current = m_ActualTarget.getTarget();
    if (current != nullptr && current != wanted && others.contains(current) && canReachTarget(m_ActualTarget))
      return true;
    // Each other object is tried at its centre, ranged at its position. The lists hold whole
    // fleets: once the weapon promises to refuse what is out of range, those are passed over
    // by the range test alone, which answers as the refusal would, and an index of the list's
    // positions names the members that test could pass, so the rest are not read. The mount
    // is placed only after a refusal placed it (the owner's frame is cached once a step).
    const float range = m_static->fireParameters.weaponFireRange;
    // A member ranged at its place, taken as the target when the gun can reach it; once the
    // weapon promised, without a record for each.
    auto reaches = [&](Sob* sob, const vector3& at, Refusal& refusal) {
      if (!reachesAfterRefusal(sob, at, refusal)) return false;
      m_ActualTarget.reset(sob, vector3::zero, vector3::zero, at);
      return true;
    };
    // Works in two stages. Until a refusal comes with the promise, each member gets a record and
    // the full reach test. After it, far members fall to cheap position tests, through the index
    // or by walking on. Both keep list order, so the first reachable member wins either way.
    auto tryAll = [&](const Selection& list) {
      bool skipFar = false;
      bool boundIncluded = false;
      Refusal refusal;
      // Past the refusal, when the gun promises so, what lies outside its cone is passed over
      // too.
      bool coned = false;
      TargetListIndex::Cone cone;
      // A reference, so the tests see the mount's place once the refusal fills it; skipFar guards
      // them until then.
      const vector3& mount = refusal.mount;
      const uint32_t count = list.size();
      for (uint32_t i = 0; i < count; ++i) {
        Sob* sob = list[i];
        if (sob == wanted) continue;
        const vector3& at = sob->getPosition();
        if (skipFar) {
          // Past the refusal the walk only reads positions: it asks for them ahead.
          FetchPlacesAhead([&list](std::size_t k) { return list[static_cast<uint32_t>(k)]; }, count, i);
          if (inRange(at, mount, range, boundIncluded) && (!coned || cone.holds(mount, at)) &&
              reaches(sob, at, refusal))
            return true;
          continue;
        }
        const WeaponTargetInfo record(sob, vector3::zero, vector3::zero, at);
        if (canReachTarget(record)) {
          m_ActualTarget = record;
          return true;
        }
        if (!refusesOutOfRange(record, boundIncluded)) continue;
        skipFar = true;
        refusal.mount = getWSPosition();
        refusal.owner = m_owner->getPosition();
        refusal.frame = m_owner->getCoordSys();
        coned = refusesOutsideCone(refusal, cone);
        // A short rest is walked: of 100 members, a refusal at index 52 leaves 48 with itself and
        // walks on, while one at 51 leaves 49 and asks the index. When the lookup declines,
        // s_candidates must not be read.
        if (count - i <= TargetListIndex::kMinMembers ||
            !TargetListIndex::candidates(list, i, mount, range, coned ? &cone : nullptr, s_candidates))
          continue;
        // The members the index names, as the walk would meet them; should a test move a
        // body, the walk goes on from there.
        const uint64_t bodies = RigidBody::watchedChanges();
        bool moved = false;
        for (size_t n = 0; n < s_candidates.size(); ++n) {
          TargetListIndex::fetchAhead(list, s_candidates, n);
          const uint32_t j = s_candidates[n];
          Sob* member = list[j];
          if (member == wanted) continue;
          const vector3& point = member->getPosition();
          // The index names members without a rigid body untested and takes the range bound as
          // included, so the range is tested again here. The cone is not, as reaches has the last
          // word.
          if (!inRange(point, mount, range, boundIncluded)) continue;
          if (reaches(member, point, refusal)) return true;
          // After a move the remaining names are stale: a member left out may now be in range. The
          // walk resumes at j + 1 and, with skipFar set, does not ask the index again.
          if (RigidBody::watchedChanges() != bodies) {
            i = j;
            moved = true;
            break;
          }
        }
        // The names cover every member after i that could pass, so with nothing moved the list is
        // exhausted.
        if (!moved) return false;
      }
      return false;
    };
    if (tryAll(others)) return true;
    if (m_static->shootAtSurroundings && universe != nullptr) {
      Selection around(2);
      universe->requestSobsWithinRadius(around, kRelationEnemies, kSurroundingLists, m_owner->getPosition(),
                                        m_static->fireParameters.weaponFireRange,
                                        std::max(OwnerPlayerIndex(m_owner), 0), true);
      if (tryAll(around)) return true;
    }
  }
  // s_working still holds the wanted target, since the search above works on other records. Taking
  // it lets the gun keep turning after a target it cannot reach.
  if (m_static->trackOutOfArc && s_working.getTarget() != nullptr) {
    m_ActualTarget = s_working;
    return true;
  }
  return false;
}

// ---- cadence -------------------------------------------------------------------------------------

bool Weapon::ourTurnToFire() {
  const bool loaded = m_timeTillNextFire <= 0.0f && m_pauseBeforeFiring <= 0.0f;
  if (m_static->burstFireTime == 0.0f) {
    if (!loaded) return false;
    const Weapon* partner = m_fireOffsetFrom;
    // Paired guns take turns. With fireTime 2 and offsetFireTime 0.5, a partner that just fired
    // has 2 left, and this gun waits until that is 1.5 or less. A partner at 0 or below is due
    // itself and goes first; an untargeted one holds nothing up.
    return partner == nullptr || partner->m_isTargeted == 0 ||
           (partner->m_timeTillNextFire > 0.0f &&
            partner->m_timeTillNextFire <= m_static->fireTime - m_static->offsetFireTime);
  }
  // The phase moves only when this is asked, while m_burstTimer runs in each shoot. With
  // burstFireTime 1 and burstWaitTime 3, firing is open for 1 second, then refused until the timer
  // passes 3. A gun left unasked in state 1 for longer than a burst starts with the pause.
  switch (m_burstState) {
    case 0:
      m_burstTimer = 0.0f;
      m_burstState = 1;
      break;
    case 1:
      if (m_burstTimer <= m_static->burstFireTime) break;
      m_burstTimer = 0.0f;
      m_burstState = 2;
      // The timer was just zeroed, so any wait of 0 or more refuses at once below.
      [[fallthrough]];
    default:
      if (m_burstTimer <= m_static->burstWaitTime) return false;
      m_burstTimer = 0.0f;
      m_burstState = 1;
      break;
  }
  return loaded;
}

bool Weapon::isLineOfFireClear(const vector3& muzzle) const {
  if (universe == nullptr) return true;
  Sob* targetSob = m_ActualTarget.getTarget();
  const vector3 end = m_ActualTarget.getWSTargetPosition();
  // The second argument is the way from the muzzle to the target, not the end point.
  const Collision::Segment segment(muzzle, end - muzzle);
  // Every weapon checks every shot: one list serves them all (the step runs on one thread and
  // nothing below calls back in here).
  static std::vector<Sob*> found;
  found.clear();
  universe->getCollisionSpan()->Query(segment, kLineOfFireMask, found);
  Ship* ownerShip = getOwnerShip();
  const Player* ownerPlayer = ownerShip != nullptr ? ownerShip->getPlayerOwner() : nullptr;
  SobWithMesh* targetMesh = targetSob != nullptr ? targetSob->getSobMeshPtr() : nullptr;
  for (Sob* sob : found) {
    if (sob == targetSob) continue;
    // A target latched to this object is seen past it from the far side.
    if (targetMesh != nullptr && targetMesh->getWhatWeAreLatchedTo() == sob &&
        dot(m_owner->getPosition() - sob->getPosition(), targetSob->getPosition() - sob->getPosition()) > 0.0f)
      continue;
    // A subsystem of the target ship is part of the target.
    if (const SubSystem* sub = sob->getSubSystemPtr(); sub != nullptr && targetSob != nullptr && sub->getShip() == targetSob)
      continue;
    if (sob == m_owner || sob == ownerShip) continue;
    SobWithMesh* mesh = sob->getSobMeshPtr();
    if (mesh == nullptr) continue;
    const Player* theirs = mesh->getPlayerOwner();
    // Only another side's objects are passed over here: an object without a player can block the
    // shot, as an ally's can.
    if (theirs != nullptr && !Ship::playersAllied(ownerPlayer, theirs)) continue;
    if (!Collision::Intersect(sob->getWorldOBB(), segment)) continue;
    return false;
  }
  return true;
}

// More than a question: ourTurnToFire moves the burst phase, and the ship is told whether its line
// was blocked or clear. Ask only when a shot is to follow.
bool Weapon::canShoot(const WeaponTargetInfo& target) {
  if (!ourTurnToFire()) return false;
  Ship* ship = getOwnerShip();
  if (target.getTarget() != nullptr) {
    const matrix3& m = m_owner->getCoordSys();
    const vector3 d = target.getWSTargetPosition(*this) - m_owner->getPosition();
    const vector3 body{dot(d, m.GetRow(0)), dot(d, m.GetRow(1)), dot(d, m.GetRow(2))};
    const vector3 fromMount = body - (m_mount != nullptr ? m_mount->position : vector3::zero);
    // Measured from the mount, not the owner's centre: with the mount 50 ahead, a target 1020
    // ahead is 970 away and passes a range of 1000.
    if (fromMount.length() > m_static->fireParameters.weaponFireRange) return false;
    if (m_static->doLineOfFireCheck) {
      vector3 muzzle, direction;
      getWorldSpaceMuzzle(muzzle, direction);
      if (!isLineOfFireClear(muzzle)) {
        if (ship != nullptr) ship->registerBlockedLineOfFire();
        return false;
      }
    }
  }
  if (ship != nullptr) ship->registerClearLineOfFire();
  return true;
}

bool Weapon::shoot(float dt) {
  m_moveToHomeTimer = std::max(m_moveToHomeTimer - dt, 0.0f);
  m_pauseBeforeFiring -= dt;
  m_timeTillNextFire -= dt;
  if (m_timeTillNextFire < kIdleOvershoot) {
    m_timeTillNextFire = 0.0f;
    // Guns that idled together would otherwise fire together. With a cap of 2 seconds, a draw of
    // 1073741824, a quarter of 2^32, gives a pause of 0.5. Slaved and dropped weapons draw
    // nothing.
    if (m_slaveDriver == nullptr && m_pauseBeforeFiring <= 0.0f && m_static->activation != WA_Dropped) {
      const float cap = std::min(m_static->fireTime, ITweak::i()->combatInfo.maxWeaponOffsetTime);
      const uint32_t u = randomStreams->stream(RS_Weapon).hashRandom();
      m_pauseBeforeFiring = static_cast<float>(static_cast<double>(cap) * (u / 4294967296.0));
    }
  }
  m_burstTimer += dt;
  if (!m_bLockedOn) {
    if (m_moveToHomeTimer <= 0.0f && m_turnsHome) MoveToHomePosition();
    return false;
  }
  m_moveToHomeTimer = kMoveToHomeDelay;
  // The lock is spent here: unless it is raised again before the next call, the gun idles, and
  // after kMoveToHomeDelay it turns home if m_turnsHome is set.
  m_bLockedOn = false;
  aimAtCurrentTarget();
  // The weapon's own gates first: the owner's activation reads its squadron's command.
  Sob* targetSob = m_ActualTarget.getTarget();
  if (m_isTargeted <= 0 || targetSob == nullptr) return false;
  if (!m_static->activatesOn(getOwnerActivation())) return false;
  // Comes last because it moves the burst phase and reports to the ship; a refusal above leaves
  // both untouched.
  if (!canShoot(m_ActualTarget)) return false;
  if (Ship* ship = getOwnerShip()) {
    if (Ship* victim = targetSob->getShipPtr()) victim->addAttacker(ship);
    const int32_t player = OwnerPlayerIndex(targetSob);
    if (player >= 0) ship->attackingPlayer(player);
  }
  createShot(m_ActualTarget, m_owner->getPosition());
  m_timeTillNextFire = m_static->fireTime;
  return true;
}

// Missiles and mines go to the spawner with the muzzle's up direction, the velocity at the mount
// and missilePoint; wfSpawnWeaponFire gets none of these for the other kinds. Callers restart the
// fire timer even when null comes back.
Sob* Weapon::createShot(const WeaponTargetInfo& target, const vector3& missilePoint) {
  const WeaponFireType kind = m_static->weaponFireType;
  const char* fireEvent = m_mount != nullptr ? m_mount->fireEventName.c_str() : "";
  if (kind == WeaponFireType::Missile || kind == WeaponFireType::Mine) {
    vector3 position, direction, up;
    getWorldSpaceMuzzle(position, direction, up);
    matrix3 orientation;
    physCreateCoordSysFromHeadingAndUp(orientation, direction, up);
    const vector3 velocity = m_owner->getVelocityOfBSPosition(m_mount != nullptr ? m_mount->position : vector3::zero);
    if (s_missileSpawner == nullptr) return nullptr;
    Ship* ship = getOwnerShip();
    return s_missileSpawner(m_owner, ship != nullptr ? OwnerPlayerIndex(ship) : -1, fireEvent, kind,
                                m_static->weaponFireName.c_str(), position, orientation, velocity, *m_static, target,
                                missilePoint);
  }
  vector3 position, direction;
  getWorldSpaceMuzzle(position, direction);
  matrix3 orientation;
  physCreateCoordSysFromHeading(orientation, direction);
  return wfSpawnWeaponFire(m_owner, *this, fireEvent, kind, m_static->weaponFireName, position, orientation, m_static,
                           &target, target.getTarget());
}

// Needs neither lock nor aim flag, and takes the activation from the caller instead of the owner.
// The timing in canShoot still holds, and since the timers run down only in shoot, that must go on
// being called.
Sob* Weapon::blindFire(int32_t activation, const vector3& point) {
  if (!m_static->activatesOn(activation) || !canShoot(WeaponTargetInfo::zero)) return nullptr;
  Sob* shot = createShot(WeaponTargetInfo::zero, point);
  m_timeTillNextFire = m_static->fireTime;
  return shot;
}

// Copies the driver as it stands now: once the driver's shoot has spent its lock, the slave gets
// false. The timers are not copied, so a slave keeps its own firing rhythm.
bool Weapon::slave() {
  m_isTargeted = m_slaveDriver->m_isTargeted;
  m_ActualTarget = m_slaveDriver->m_ActualTarget;
  m_bLockedOn = m_slaveDriver->m_bLockedOn;
  return m_isTargeted != 0;
}

// ---- the chunk "Weapon" -----------------------------------------------------------------------------

const SaveData Weapon::kSaveRows[] = {
    VR2_SAVE_ROW(Weapon, m_owner, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_weaponIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_slaveDriver, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_fireOffsetFrom, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_timeTillNextFire, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_burstTimer, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_burstState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_enabled, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_useVelocityPred, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_dataBound, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_isTargeted, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_ActualTarget, 1, sizeof(WeaponTargetInfo), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_bLockedOn, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_moveToHomeTimer, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Weapon, m_pauseBeforeFiring, 1, 4, SK_Records, SDF_Deterministic),
};

// The rows leave out m_static and m_mount; for a ship's weapon postRestore finds them again
// through m_weaponIndex.
bool Weapon::saveBase(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Weapon", kSaveRows, sizeof(kSaveRows) / sizeof(kSaveRows[0]));
}

bool Weapon::restoreBase(SaveGameData* data) {
  if (!restoreDescribed(data, "Weapon", kSaveRows, sizeof(kSaveRows) / sizeof(kSaveRows[0]))) return false;
  // Reading a bool whose byte is neither 0 nor 1 is undefined, so the flags are normalised before
  // anything tests them.
  for (bool* flag : {&m_enabled, &m_useVelocityPred, &m_dataBound, &m_bLockedOn}) SaveNormaliseBool(*flag);
  // Ready, firing a burst, or pausing between bursts; the aim is on the target or not.
  if (!SaveCheckRange(data, "Weapon", "m_burstState", "a weapon's burst state", m_burstState, 0, 2) ||
      !SaveCheckRange(data, "Weapon", "m_isTargeted", "a weapon's aim flag", m_isTargeted, 0, 1))
    return false;
  // The pointer's kind is checked before anything is called through it; null passes, here and for
  // the two weapons below.
  if (m_owner != nullptr && SaveObjectAs<Sob>(static_cast<void*>(m_owner)) == nullptr)
    return data->fail("the chunk Weapon names a %s as its owner", SaveObjectKind(m_owner));
  for (Weapon* other : {m_slaveDriver, m_fireOffsetFrom})
    if (other != nullptr && SaveObjectAs<Weapon>(static_cast<void*>(other)) == nullptr)
      return data->fail("the chunk Weapon names a %s as a weapon", SaveObjectKind(other));
  return true;
}

// Puts a restored weapon back into its ship's list. When the ship, mount or type is missing it
// returns quietly, leaving the weapon unlisted.
void Weapon::postRestore() {
  // A subsystem keeps its weapon list in its save and binds its weapons itself.
  if (m_owner != nullptr && m_owner->getSubSystemPtr() != nullptr) return;
  Ship* ship = getOwnerShip();
  if (ship == nullptr || m_weaponIndex < 0) return;
  WeaponStaticInfo* mounts = weaponStaticInfoOf(const_cast<SobStatic&>(*ship->Sob::getStatic()), false);
  if (mounts == nullptr || static_cast<size_t>(m_weaponIndex) >= mounts->weapons.size()) return;
  WeaponClassSpecificInfo* mount = mounts->weapons[static_cast<size_t>(m_weaponIndex)].get();
  const WeaponStatic* type = WeaponStatic::Create(mount->weaponTypeName, nullptr, false);
  if (type == nullptr) return;
  // bindData would look for driver and partner in a list that may be only partly refilled; the
  // save has already restored both links.
  bindStatics(type, mount);
  auto& list = ship->m_weapons;
  // Keeps the list sorted by m_weaponIndex whatever the restore order: with 0, 1 and 3 present,
  // weapon 2 goes in before 3.
  auto at = std::find_if(list.begin(), list.end(), [&](const Weapon* w) { return w->m_weaponIndex >= m_weaponIndex; });
  if (at != list.end() && (*at)->m_weaponIndex == m_weaponIndex) return;  // a damaged image names the slot twice
  list.insert(at, this);
  // Gun animators are not saved: the ship's restored hierarchy gets this weapon's again.
  shipCreateGunAnimators(*ship, this);
}

float Weapon::gunFireInterval() const { return m_static != nullptr ? m_static->fireTime : 0.0f; }
// A weapon without an owner answers as a zombie's would, so the asker needs no null test.
bool Weapon::gunOwnerIsZombie() const { return m_owner == nullptr || m_owner->isZombie(); }

bool Weapon::save(SaveGameData* data, SaveType type) { return saveBase(data, type); }
bool Weapon::restore(SaveGameData* data) { return restoreBase(data); }
