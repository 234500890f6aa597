/*
 * Runs homing missiles and mines as one world object, from launch through chase to hit, split or
 * expiry. A spawn builds the object from its loaded type, gives it a steering controller, places
 * it, sets a first goal and enters it in the world. Each step then advances one of two state
 * machines, runs the base update and counts down the life timer, while contacts arrive separately
 * from the collision pass. The two paths meet in m_State and m_expireTime, so a hit or a split
 * changes what the next step does. After a load, restore checks the data and claims the
 * controller, and postRestore finds the type pointers again.
 */
#include "game/weapons/missiles/missile.h"

#include <cmath>
#include <set>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/math/collision.h"
#include "game/commands/attackcommand.h"
#include "game/defs/defstatics.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/players/publishevent.h"
#include "game/squadrons/upcalls.h"
#include "game/ships/defensefield.h"
#include "game/ships/missilecontroller.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/ships/subsystem.h"
#include "game/weapons/upcalls.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weaponfireevent.h"
#include "game/weapons/weaponresult.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/physics/coordsys.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/madstate.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/hierarchydynamic.h"

namespace {

constexpr float kInitialGoalDistance = 10000.0f;
// Far enough that the goal is not reached within kStraightLife: covering it in half a second would
// take a speed of 2000000 per second.
constexpr float kStraightGoalDistance = 1000000.0f;
constexpr float kStraightLife = 0.5f;
constexpr float kClusterLife = 0.2f;
// Used twice for a missile that latches: once from the hit until it lets go, and again for the
// tumble until it dies, so about six seconds in all.
constexpr float kLatchedLife = 3.0f;
// Compared with a difference of squared distances, not with a distance. Objects at 1000 and 600
// differ by 1000000 - 360000 = 640000 and so reach the band although they are only 400 apart.
constexpr float kCloseBandSqr = 640000.0f;  // 800 squared
constexpr uint32_t kMissileSearchPhase = 32;
constexpr uint32_t kMineSearchPhase = 16;
// Candidates: enemies among the awake ships and subsystems.
constexpr uint32_t kEnemies = 4;
constexpr uint32_t kShipsAndSubsystems = 5;
constexpr float kTargetSpread = 1.0f;
constexpr int32_t kMineCombatKind = 7;

// Each call advances the one stream all missiles share, so adding, dropping or reordering a draw
// changes the outcome of every later one.
uint32_t MissileDraw() {
  if (randomStreams == nullptr) dbFatalf("missiles: no random streams");
  return randomStreams->stream(RS_Missile).hashRandom();
}

// Maps a 32-bit draw onto the range from -a to a. With a = 0.5, a draw of 0 gives -0.5 and a draw
// of 2147483648, half of the divisor, gives 0.
float Uniform(float a) { return -a + 2.0f * a * static_cast<float>(MissileDraw() / 4294967296.0); }

uint32_t StepCounter() { return universe != nullptr ? universe->getFrameCount() : 0u; }

// Resolves a ship to itself and a subsystem to the ship carrying it; null and other objects give
// null, so callers can pass an owner or target that has gone.
Ship* ShipOf(Sob* sob) {
  if (sob == nullptr) return nullptr;
  if (Ship* ship = sob->getShipPtr()) return ship;
  if (SubSystem* subsystem = sob->getSubSystemPtr()) return subsystem->getShip();
  return nullptr;
}

// This pair serves the m_weaponStatic row, whose pointer is not written to the save. Both report
// success so that the row does not fail the chunk; postRestore fills the pointer from
// m_weaponName.
bool saveNothing(void*, SaveGameData*, SaveType) { return true; }
bool restoreNothing(void*, SaveGameData*) { return true; }

// The missile types whose failure to load a weapon reported already: each once.
std::set<std::string>& ReportedTypes() {
  // Built at the first call and kept for the rest of the run, so a type reported once stays
  // reported across levels.
  static std::set<std::string> reported;
  return reported;
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

Missile::Missile(const char* name, SobWithMesh* owner, const WeaponStatic* weapon, const WeaponTargetInfo& target,
                 Player* player)
    : SobWithMesh(SobType::Missile, name, owner != nullptr ? owner->getPlayerOwner() : player) {
  // The type is used below without a null check, so the name must belong to a loaded missile type.
  // missileCreate tests this before it constructs one.
  const MissileStatic* type = getMissileStatic();
  if (owner != nullptr) {
    m_pOwner = owner->getSobID();
    Player* firing = owner->getPlayerOwner();
    m_playerIndex = firing != nullptr ? firing->getPlayerIndex() : -1;
  } else {
    m_playerIndex = player != nullptr ? player->getPlayerIndex() : -1;
  }
  // A weapon passed in wins over the type's own weapon name. When neither gives one, the pointer
  // stays null: the missile still flies and can hit, but applies no results.
  m_weaponStatic = weapon;
  if (m_weaponStatic == nullptr && !type->m_weaponName.empty())
    m_weaponStatic = WeaponStatic::Create(type->m_weaponName, nullptr, false);
  // Looked up under the missile type's own name, not the weapon's. The cast leaves null when there
  // is no such weapon-fire type, and hits then leave no scar.
  m_weaponFireStatic = dynamic_cast<const WeaponFireStatic*>(staticGet(SobType::WeaponFire, type->getName()));
  m_expireTime = type->m_lifeTime;
  // The name is what the save stores for the weapon, so it has to follow whichever weapon was
  // chosen above.
  m_weaponName = m_weaponStatic != nullptr ? m_weaponStatic->getName() : std::string();

  // Decided here once, from the target object alone and not from the type. A missile that loses
  // its target later remains a missile and does not turn into a mine.
  m_mine = target.getTarget() == nullptr;
  m_primary = target;
  if (Sob* object = target.getTarget()) {
    vector3 point, normal;
    // Picks the aim point on the target as seen from the missile's position at this moment. The
    // reset then stores it, and homing steers for m_localPoint rather than for the object's
    // centre.
    object->getTargetOnSob(getPosition(), point, normal, kTargetSpread);
    m_primary.reset(object, point, normal, point);
  }

  if (m_mine) {
    m_Controller = new MineController;
  } else {
    if (type->m_addedAngleMin > type->m_addedAngleMax)
      dbTracef("Missile %s has a higher minimum spirals per second than it's maximum! this needs to be turned around!",
               type->getName().c_str());
    // The two limits are sorted, so a type with them reversed still hands the controller an
    // ordered range; the trace above only reports it.
    const float low = std::min(type->m_addedAngleMin, type->m_addedAngleMax);
    const float high = std::max(type->m_addedAngleMin, type->m_addedAngleMax);
    m_Controller = new MissileController(type->m_targetAngle, low, high, type->m_slowdownFactor,
                                         type->m_cosAccelerationAngle);
  }
  ShipController& c = *m_Controller;
  // Each acceleration is the top speed divided by the time to reach it, and braking uses the same
  // value. A main engine speed of 500 with a time of 2 gives 250 per second.
  c.m_thrusterAccel = c.m_thrusterBrake = type->m_thrusterMaxSpeed / type->m_thrusterAccelTime;
  c.m_mainEngineAccel = c.m_mainEngineBrake = type->m_mainEngineMaxSpeed / type->m_mainEngineAccelTime;
  c.m_rotationAccel = c.m_rotationBrake = type->m_rotationMaxSpeed / type->m_rotationAccelTime;
  c.m_thrusterMaxSpeed = type->m_thrusterMaxSpeed;
  c.m_mainEngineMaxSpeed = type->m_mainEngineMaxSpeed;
  c.m_rotationMaxSpeed = type->m_rotationMaxSpeed;
  c.m_thrusterUsage = type->m_thrusterUsage;
  c.m_descendPitch = type->m_descendPitch;
  c.m_maxBankingAmount = type->m_maxBankingAmount;
  c.m_positionEpsilonSqr = type->m_goalReachEpsilon * type->m_goalReachEpsilon;
  if (RigidBody* body = getRigidBody()) body->addController(m_Controller);

  Visibility* visibility = getVisibility();
  // A missile is spotted for every player at once, a mine only for the player who owns it. With a
  // player index of -1 no p matches, so a mine without a player is spotted for nobody.
  for (unsigned p = 0; p < visibility->getPlayerCount(); ++p) {
    if (!m_mine || static_cast<int32_t>(p) == m_playerIndex) visibility->visualSpot(p);
  }
}

Missile::Missile(SaveGameData* data) : SobWithMesh(SobType::Missile, data) {}

// The selections are left first: their observers (a mine layer taking back the dropping point)
// read the missile's own members, which are gone once the base's destructor runs.
Missile::~Missile() {
  leaveSelections();
  dropController();
}

SaveObject* Missile::saveGameConstruct(SaveGameData* data) { return new Missile(data); }

bool Missile::install() { return SaveObjectRegistryInstall("Missile", &Missile::saveGameConstruct); }

// The unchecked cast holds because both constructors pass SobType::Missile to the base, so the
// static belongs to a missile type.
const MissileStatic* Missile::getMissileStatic() const { return static_cast<const MissileStatic*>(Sob::getStatic()); }

Ship* Missile::getOwnerShip() const { return ShipOf(m_pOwner.getSobPtr()); }

// Ends steering for good and may be called repeatedly: removal from the simulation, the release of
// a latched missile and the destructor all come here. The body has to forget the controller before
// it is deleted, or it would keep a dangling pointer. Afterwards both steerAt versions do nothing.
void Missile::dropController() {
  if (m_Controller == nullptr) return;
  if (RigidBody* body = getRigidBody()) body->removeController(m_Controller);
  releaseOwnedPart(m_Controller);
  delete m_Controller;
  m_Controller = nullptr;
}

void Missile::RemoveFromSimulation() {
  weaponsUpCalls().boardingEffect(this, false);
  dropController();
  SobWithMesh::RemoveFromSimulation();
}

// ---- steering -----------------------------------------------------------------------------------

void Missile::steerAt(const vector3& point, bool stopAtGoal) {
  if (m_Controller == nullptr) return;
  DynamicPoint goal;
  goal.UseVector(point);
  m_Controller->setGoal(goal);
  m_Controller->m_stopAtGoal = stopAtGoal;
  m_Controller->m_maxSpeed = getMissileStatic()->m_mainEngineMaxSpeed;
  m_Controller->m_useMaxSpeed = true;
}

void Missile::steerAt(Sob* object, const vector3& offset) {
  if (m_Controller == nullptr) return;
  DynamicPoint goal;
  goal.UseSpaceObject(object);
  goal.setOffset(offset, true);
  m_Controller->setGoal(goal);
  m_Controller->m_stopAtGoal = false;
  m_Controller->m_maxSpeed = getMissileStatic()->m_mainEngineMaxSpeed;
  m_Controller->m_useMaxSpeed = true;
}

// Must run after the missile has been placed, because both goals start from its current position.
// The point itself is only remembered here; a mine drives to it when its launch delay ends.
void Missile::SetInitialGoal(const vector3& point) {
  m_LaunchPosition = point;
  if (m_mine) {
    steerAt(getPosition(), true);
    if (m_Controller != nullptr) m_Controller->stop();
  } else {
    steerAt(getPosition() + getCoordSys().GetRow(2) * kInitialGoalDistance, false);
  }
  m_State = Created;
}

// The last phase of a missile with nothing to chase. Neither state machine acts on Straight, so
// the missile holds its heading until the new half-second timer runs out, however much life it had
// left.
void Missile::flyStraight() {
  steerAt(getPosition() + getCoordSys().GetRow(2) * kStraightGoalDistance, false);
  m_State = Straight;
  m_expireTime = kStraightLife;
}

void Missile::setAnimationState(int32_t state) {
  if (MadState* mad = getMadState()) mad->setState(state);
}

void Missile::setTrailState(int32_t state) {
  if (SobEngineTrails* trails = getEngineTrails()) trails->setTrailState(state);
}

// ---- targets ------------------------------------------------------------------------------------

bool CompareShipsByMissilePriority::Compare(Sob* candidate, Sob* best) {
  const float dc = (candidate->getPosition() - m_missile.getPosition()).lengthSquared();
  const float db = (best->getPosition() - m_missile.getPosition()).lengthSquared();
  if (dc - db >= kCloseBandSqr) return true;
  if (db - dc >= kCloseBandSqr) return false;
  // Inside the band the draw replaces the best in about one case of three. Only such pairs consume
  // a draw, so the number of draws depends on where the candidates are.
  return MissileDraw() % 3 == 2;
}

Sob* Missile::getBestTarget(const Selection& candidates) {
  Ship* firing = getOwnerShip();
  const AttackCommandStaticInfo* info = firing != nullptr ? AttackCommandStaticInfo::of(firing) : nullptr;
  if (info != nullptr) {
    AttackSortData data;
    data.staticInfo = info;
    data.attacker = firing;
    // Distances are ranked from the missile, while the attack preferences come from the ship that
    // fired it.
    data.distanceFrom = this;
    CompareShipsByPriority compare(data);
    return candidates.minElement(compare);
  }
  CompareShipsByMissilePriority compare(*this);
  return candidates.minElement(compare);
}

// Needs a real object. The aim point is taken from the missile's present position, so a target
// chosen in flight is aimed at from where the missile is now.
void Missile::takeTarget(Sob* target) {
  vector3 point, normal;
  target->getTargetOnSob(getPosition(), point, normal, kTargetSpread);
  m_primary.reset(target, point, normal, point);
}

// Refills m_Targets and, on success, replaces m_primary; on failure m_primary keeps what it had.
// Without a universe it reports failure, which sends a missile straight on and leaves a mine
// waiting.
bool Missile::searchTargets(bool mine) {
  const MissileStatic* type = getMissileStatic();
  if (universe == nullptr) return false;
  universe->requestSobsWithinRadius(m_Targets, kEnemies, kShipsAndSubsystems, getPosition(), type->m_detectionDistance,
                                    m_playerIndex, true);
  if (mine) {
    // A mine takes only targets slower than this limit. With a multiplier of 1.5 and a mine speed
    // of 200 the limit is 300, and a ship whose top speed is exactly 300 is refused.
    const float limit = type->m_trackingSpeedMultiplier * type->m_mainEngineMaxSpeed;
    // Walks from the end so that erasing an entry does not shift the ones still to be looked at.
    for (uint32_t i = m_Targets.size(); i-- > 0;) {
      Sob* sob = m_Targets[i];
      const auto* mesh = dynamic_cast<const SobWithMeshStatic*>(sob->getStatic());
      const bool kind = sob->getShipPtr() != nullptr || sob->getSubSystemPtr() != nullptr;
      const bool slow = mesh != nullptr && mesh->m_mainEngineMaxSpeed < limit;
      // Drops targets the weapon has no accuracy against. A mine without a weapon type therefore
      // drops all candidates and never starts a chase.
      const bool hurts = m_weaponStatic != nullptr && m_weaponStatic->getAccuracy(sob->getStatic()->m_attackFamily) > 0.0f;
      if (!(kind && slow && hurts)) m_Targets.erase(m_Targets.begin() + i);
    }
  }
  if (m_Targets.empty()) return false;
  takeTarget(getBestTarget(m_Targets));
  return true;
}

// Going back to Created makes the mine pass through its launch delay again before it steers for
// m_LaunchPosition and waits there.
void Missile::letGo() {
  m_primary.reset(nullptr, vector3::zero, vector3::zero, vector3::zero);
  m_Targets.clear();
  m_State = Created;
}

// ---- the step -----------------------------------------------------------------------------------

void Missile::updateMissile(float dt) {
  const MissileStatic* type = getMissileStatic();
  m_LaunchTime -= dt;
  switch (m_State) {
    case Created:
      // Overwrites the subtraction made above. With a launch time of 0.5 and steps of 0.25, this
      // step stores 0.5, the next leaves 0.25, and the one after reaches 0 and starts the engine.
      m_LaunchTime = type->m_launchTime;
      // The controller is switched off while the missile coasts out on its launch velocity, and it
      // is switched on again when the delay ends.
      if (m_Controller != nullptr) m_Controller->m_enabled = false;
      setTrailState(SobEngineTrails::Stop);
      m_State = Launching;
      break;
    case Launching: {
      if (m_LaunchTime > 0.0f) break;
      setAnimationState(MADS_Open);
      if (m_Controller != nullptr) m_Controller->m_enabled = true;
      setTrailState(SobEngineTrails::Start);
      Sob* target = m_primary.getTarget();
      steerAt(target, m_primary.m_localPoint);
      m_State = Homing;
      Ship* firing = getOwnerShip();
      if (firing != nullptr && firing->getPlayerOwner() != nullptr)
        publishGameEvent(GameEvent_SpecialSpeech(firing->getPlayerOwner(), firing, ShipOf(target), 0));
      break;
    }
    case Homing: {
      Sob* target = m_primary.getTarget();
      if (target == nullptr || (target->getDeterministicFlags() & Sob::FlagSleeping) != 0) {
        if (type->m_detectionDistance <= 0.0f) {
          // A type without a detection distance cannot look for another target, so it gives up at
          // once instead of waiting for its search step.
          flyStraight();
        } else if ((StepCounter() + getSobID().getNumberPartOfID()) % kMissileSearchPhase == 0) {
          if (!searchTargets(false)) {
            flyStraight();
          } else {
            steerAt(m_primary.getTarget(), m_primary.m_localPoint);
          }
        }
      } else if ((target->getDeterministicFlags() & Sob::FlagInHyperspace) != 0) {
        // Only the target is dropped here. The next step finds it null and takes the search path
        // above.
        m_primary.reset(nullptr, vector3::zero, vector3::zero, vector3::zero);
      } else {
        checkSpawnWeaponFire(target);
        checkSubMunitions(target);
      }
      break;
    }
    default:
      break;
  }
}

void Missile::updateMine(float dt) {
  const MissileStatic* type = getMissileStatic();
  m_LaunchTime -= dt;
  switch (m_State) {
    case Created:
      m_LaunchTime = type->m_launchTime;
      m_State = Launching;
      break;
    case Launching:
      if (m_LaunchTime > 0.0f) break;
      // Only now does the mine leave the place where it was made and drive for the stored dropping
      // point, stopping there. The same step also brings it back after a chase.
      steerAt(m_LaunchPosition, true);
      m_State = Waiting;
      setAnimationState(MADS_Open);
      break;
    case Homing: {
      Sob* target = m_primary.getTarget();
      // The null and sleeping tests come first because the distance test reads the target's
      // position.
      if (target == nullptr || (target->getDeterministicFlags() & Sob::FlagSleeping) != 0 ||
          (target->getPosition() - getPosition()).length() > type->m_detectionDistance) {
        letGo();
      } else {
        checkSubMunitions(target);
      }
      break;
    }
    case Waiting:
      // The same staggering as for missiles but over 16 steps, so a waiting mine looks around
      // twice as often.
      if ((StepCounter() + getSobID().getNumberPartOfID()) % kMineSearchPhase != 0) break;
      if (searchTargets(true)) {
        Sob* target = m_primary.getTarget();
        steerAt(target, vector3::zero);
        m_State = Homing;
        setAnimationState(MADS_Closed);
      }
      break;
    default:
      break;
  }
}

int Missile::update(float dt) {
  if (m_mine) {
    updateMine(dt);
  } else {
    updateMissile(dt);
  }
  SobWithMesh::update(dt);
  // True means there is life left, or that the base still keeps a dead missile. Everything below
  // handles a timer that has run out.
  if (updateTimeOfDeath(dt)) return 1;
  if (!isLatched()) {
    // An expired missile is killed on one step and stays in the world. Later steps come here dead,
    // and 0 is returned once the base's time of death has passed.
    if (isDead()) return 0;
    kill();
    return 1;
  }
  // A latched missile lets go and tumbles away, to die at its next expiry.
  Sob* carrier = getWhatWeAreLatchedTo();
  SobWithMesh* carrierMesh = carrier != nullptr ? carrier->getSobMeshPtr() : nullptr;
  // A carrier with a latch manager has to release the missile itself; without one, the missile
  // clears its own latched state.
  if (carrierMesh != nullptr && carrierMesh->getLatchManager() != nullptr) {
    carrierMesh->getLatchManager()->unLatchObject(this);
  } else {
    unSetLatched();
  }
  weaponsUpCalls().boardingEffect(this, false);
  setAnimationState(MADS_Launched);
  m_expireTime = kLatchedLife;
  dropController();
  const MissileStatic* type = getMissileStatic();
  setVelocity(getCoordSys().GetRow(2) * -type->m_tumbleSpeed);
  // The static and dynamic parts are added and taken as a limit in both directions: 0.5 and 1.0
  // give a spin between -1.5 and 1.5 about that axis.
  const float ax = type->m_tumbleStaticX + type->m_tumbleDynamicX;
  const float ay = type->m_tumbleStaticY + type->m_tumbleDynamicY;
  const float az = type->m_tumbleStaticZ + type->m_tumbleDynamicZ;
  // Drawn into named values because C++ does not fix the order in which arguments are evaluated;
  // drawing inside the vector3 call could swap the axes between builds.
  const float x = Uniform(ax);
  const float y = Uniform(ay);
  const float z = Uniform(az);
  setAngularVelocity(getAngularVelocity() + vector3(x, y, z));
  return 1;
}

// While the missile lives, its own timer decides; once dead, the base's rule takes over and
// m_expireTime is no longer counted down.
bool Missile::updateTimeOfDeath(float dt) {
  if (isDead()) return SobWithMesh::updateTimeOfDeath(dt);
  m_expireTime -= dt;
  return m_expireTime > 0.0f;
}

float Missile::getSobDieTime() { return m_expireTime > 0.0f ? -0.1f : SobWithMesh::getSobDieTime(); }

// ---- detonation and sub-munitions ---------------------------------------------------------------

void Missile::checkSpawnWeaponFire(Sob* target) {
  if (m_weaponStatic == nullptr || m_weaponStatic->m_missResults.empty()) return;
  const vector3 toTarget = target->getPosition() - getPosition();
  if (!(toTarget.length() < getMissileStatic()->m_proximityDetonationDistance)) return;
  const vector3& velocity = getVelocity();
  // Waits until the target lies behind the direction of flight, so a missile still closing in gets
  // its chance of a direct hit. A missile at rest gives 0 and returns here, before the velocity is
  // normalized.
  if (!(dot(velocity, toTarget) < 0.0f)) return;
  vector3 direction = velocity;
  direction.Normalize();
  // The dot product is negative by now, so the point lies back along the path. If the target is 10
  // behind, the results apply 7 behind the missile, near its closest approach.
  const vector3 point = getPosition() + direction * (0.7f * dot(toTarget, direction));
  const vector3 normal = getCoordSys().GetRow(2);
  for (const WeaponResult& result : m_weaponStatic->m_missResults)
    ApplyWeaponResultTemplate(*this, target, point, normal, result, false);
  setTrailState(SobEngineTrails::Stop);
  kill();
}

void Missile::checkSubMunitions(Sob* target) {
  const MissileStatic* type = getMissileStatic();
  if (type->m_numberOfClusterMunitionsToSpawn == 0) return;
  if (!((target->getPosition() - getPosition()).length() < type->m_clusterSeparationDistance)) return;
  // Sets the state to Straight, so the homing branch that calls this is not entered again. It also
  // sets the timer, which is why the shorter cluster life has to be stored after it.
  flyStraight();
  m_expireTime = kClusterLife;
  kill();
  weaponsUpCalls().clusterMissileEffect(this);
  Sob* firing = m_pOwner.getSobPtr();
  Player* player = getPlayerOwner();
  for (uint32_t i = 0; i < type->m_numberOfClusterMunitionsToSpawn; ++i) {
    // Two angles are drawn for each sub-munition, X before Y, and turn the parent's orientation,
    // so each one leaves in its own direction while sharing the parent's weapon, target and
    // velocity.
    const float ax = Uniform(type->m_clusterRadiansAngle);
    const float ay = Uniform(type->m_clusterRadiansAngle);
    matrix3 turnX, turnY;
    turnX.MakeRotateX(ax);
    turnY.MakeRotateY(ay);
    const matrix3 orientation = turnY * (turnX * getCoordSys());
    // When the firing object is gone the parent missile stands in as owner, so the sub-munitions
    // still have a launcher to take their player from.
    wfSpawnMissile(firing != nullptr ? firing : this, player, nullptr, WeaponFireType::Missile,
                   type->m_subMunitionName.c_str(), getPosition(), orientation, getVelocity(), m_weaponStatic, m_primary,
                   getPosition());
  }
}

// ---- hits ---------------------------------------------------------------------------------------

bool Missile::hitsSob(Sob* object, const vector3& point, const vector3& normal) {
  if (object == nullptr || object == m_pOwner.getSobPtr() || m_State == HasHit) return false;
  // Set before the results are applied, so a further contact, even one caused by those results,
  // returns false above and the missile strikes only once.
  m_State = HasHit;
  float damage = 0.0f;
  bool latch = false;
  if (m_weaponStatic != nullptr) {
    for (const WeaponResult& result : m_weaponStatic->m_hitResults) {
      damage += ApplyWeaponResultTemplate(*this, object, point, normal, result, false);
      if (result.type == WRT_LatchWithTarget) latch = true;
    }
  }
  setTrailState(SobEngineTrails::Stop);
  if (latch) {
    weaponsUpCalls().boardingEffect(this, true);
    m_expireTime = kLatchedLife;
  } else {
    setHidden(true);
  }
  if (Ship* ship = object->getShipPtr(); ship != nullptr && m_mine) {
    Selection mine;
    mine.push_back(this);
    publishGameEvent(GameEvent_Combat(ship->getPlayerOwner(), ship->getSquadron(), &mine, kMineCombatKind));
  }
  if (m_weaponFireStatic != nullptr && weaponsUpCalls().isNewScarEnabled()) {
    const matrix3& m = getCoordSys();
    m_weaponFireStatic->scarSob(object, vector3(m.m[2], m.m[5], m.m[8]), point, normal, damage);
  }
  // The caller kills the missile on true. A latching one must live on to ride its target, so it
  // reports false although its results were applied.
  return !latch;
}

// ---- drawing ------------------------------------------------------------------------------------

void Missile::render(matrix4&) { dbFatalf("should use the version that takes a MeshRenderProxy"); }

void Missile::render(const Camera* camera, MeshRenderProxy& proxy) {
  switch (checkMeshInView(nullptr)) {
    case DrawMesh:
      weaponsUpCalls().applyMissileTeamColour(*this, m_teamColourStamp);
      customRender(camera, proxy);
      break;
    case DrawDot:
      weaponsUpCalls().renderMissileDot(*this, camera);
      break;
    default:
      break;
  }
}

// ---- saving -------------------------------------------------------------------------------------

const SaveData Missile::kSaveRows[13] = {
    VR2_SAVE_ROW(Missile, m_weaponName, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_Targets, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_Controller, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_pOwner, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_LaunchTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_mine, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_expireTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_playerIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_damageMultiplier, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_primary, 1, sizeof(WeaponTargetInfo), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Missile, m_LaunchPosition, 1, 12, SK_Records, SDF_Deterministic),
    {"m_weaponStatic", 1, 0, VR2_SAVE_OFFSET(Missile, m_weaponStatic), SK_Callback, SDF_Deterministic, &saveNothing,
     &restoreNothing},
};

// The missile's chunk goes before the base data, and restore reads in the same order. The count
// has to match the rows of kSaveRows.
bool Missile::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Missile", kSaveRows, 13) && SobWithMesh::save(data, type);
}

bool Missile::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "Missile", kSaveRows, 13)) {
    // The destructor deletes whatever m_Controller holds, so a pointer that was not claimed as
    // this missile's own must not stay there when the load fails.
    m_Controller = nullptr;
    return false;
  }
  if (m_Controller != nullptr) {
    if (SaveObjectAs<ShipController>(static_cast<void*>(m_Controller)) == nullptr) {
      // The kind is read while the pointer is still held, since the message needs it after the
      // member is cleared.
      const char* kind = SaveObjectKind(m_Controller);
      m_Controller = nullptr;
      return data->fail("the chunk Missile lists a %s as its controller", kind);
    }
    if (!claimOwnedPart(data, "m_Controller", "ShipController", m_Controller, m_Controller)) {
      m_Controller = nullptr;
      return false;
    }
  }
  // The flag is loaded as a raw byte, and a bool holding anything but 0 or 1 has no defined
  // behaviour in C++.
  SaveNormaliseBool(m_mine);
  if (!SaveCheckRange(data, "Missile", "m_State", "a missile's state", m_State, Created, HasHit) ||
      !SaveCheckRange(data, "Missile", "m_playerIndex", "a missile's player", m_playerIndex, -1, 15))
    return false;
  // The weapon type is found again by name: one that no longer exists fails the load here
  // rather than leaving a missile without results.
  if (!m_weaponName.empty() && WeaponStatic::Create(m_weaponName, nullptr, false) == nullptr)
    return data->fail("the missile's weapon type %s no longer exists", m_weaponName.c_str());
  return SobWithMesh::restore(data);
}

// The static pointers are not part of the save, so they are looked up again here. restore has
// already refused a weapon name that cannot be found.
void Missile::postRestore() {
  SobWithMesh::postRestore();
  m_weaponStatic = m_weaponName.empty() ? nullptr : WeaponStatic::Create(m_weaponName, nullptr, false);
  m_weaponFireStatic = dynamic_cast<const WeaponFireStatic*>(staticGet(SobType::WeaponFire, Sob::getStatic()->getName()));
  m_teamColourStamp = 0xFFFFFFFFu;
}

// ---- making missiles ----------------------------------------------------------------------------

Missile* missileCreate(const char* name, const vector3& position, const matrix3& orientation, SobWithMesh* owner,
                       const WeaponStatic* weapon, const WeaponTargetInfo& target, Player* player) {
  if (staticGet(SobType::Missile, name != nullptr ? name : "") == nullptr) return nullptr;
  auto* missile = new Missile(name, owner, weapon, target, player);
  missile->resetTransform(position, orientation);
  missile->sobVisInit();
  weaponsUpCalls().missileTrailEffect(missile);
  return missile;
}

Missile* missileCreateForScript(const char* name, const vector3& position, const matrix3& orientation, int32_t player) {
  Player* owner = universe != nullptr ? universe->getPlayer(player) : nullptr;
  if (owner == nullptr) return nullptr;
  Missile* missile = missileCreate(name, position, orientation, nullptr, nullptr, WeaponTargetInfo::zero, owner);
  if (missile == nullptr) return nullptr;
  // Made without a target it is a mine: it keeps the place the level gave it.
  missile->SetInitialGoal(position);
  universe->addSleepingSob(missile);
  return missile;
}

Missile* wfSpawnMissile(Sob* owner, Player* player, const char* fireEventName, WeaponFireType, const char* name,
                        const vector3& position, const matrix3& orientation, const vector3& ownerVelocity,
                        const WeaponStatic* weapon, const WeaponTargetInfo& target, const vector3& goal) {
  SobWithMesh* launcher = owner != nullptr ? owner->getSobMeshPtr() : nullptr;
  Missile* missile = missileCreate(name, position, orientation, launcher, weapon, target, player);
  if (missile == nullptr) {
    // Every copy of the game has the same types, so every copy skips the same shots.
    if (ReportedTypes().insert(name != nullptr ? name : "").second)
      dbTracef("Weapon %s: missile type %s cannot be made, the weapon fires nothing",
               weapon != nullptr ? weapon->getName().c_str() : "", name != nullptr ? name : "");
    return nullptr;
  }
  const uint32_t axisChoice = weapon != nullptr ? weapon->fireParameters.weaponFireAxis : 0u;
  // Choice 1 fires along row 0 of the orientation, choice 2 along row 1, and any other value, or
  // no weapon, along row 2, the direction the missile flies in.
  const vector3 axis = orientation.GetRow(axisChoice == 1 ? 0 : axisChoice == 2 ? 1 : 2);
  const float speed = weapon != nullptr ? weapon->fireParameters.weaponFireSpeed : 0.0f;
  // An owner moving at 100 along the axis with a fire speed of 200 gives 0.8 × 100 + 200 = 280.
  missile->setVelocity(ownerVelocity * 0.8f + axis * speed);
  missile->setLocalFlag(Sob::LocalNotSelectable, true);
  missile->SetInitialGoal(goal);
  if (owner != nullptr) {
    Ship* ship = ShipOf(owner);
    // Taken at launch, so later changes to the ship's multiplier do not reach a missile in flight.
    // An owner that leads to no ship gives 1.
    missile->m_damageMultiplier = ship != nullptr ? ship->getMultiplier(MT_WeaponDamage) : 1.0f;
  }
  if (universe != nullptr) universe->addAwakeSob(missile);
  if (owner != nullptr) weaponsUpCalls().fireEvent(nullptr, 1.0f, owner, fireEventName != nullptr ? fireEventName : "");
  wfMarkWeaponFireEvent(owner, target.getTarget(), weapon);
  return missile;
}

// ---- the world's missile calls ------------------------------------------------------------------

namespace {

Sob* SpawnForWeapon(Sob* owner, int32_t player, const char* fireEvent, WeaponFireType fireType, const char* fireName,
                    const vector3& position, const matrix3& orientation, const vector3& velocity,
                    const WeaponStatic& type, const WeaponTargetInfo& target, const vector3& point) {
  Player* p = universe != nullptr ? universe->getPlayer(player) : nullptr;
  return wfSpawnMissile(owner, p, fireEvent, fireType, fireName, position, orientation, velocity, &type, target, point);
}

bool MissileHitsMesh(Sob* target, const Collision::Segment& path, Collision::Point& hit) {
  SobWithMesh* mesh = target->getSobMeshPtr();
  HierarchyDynamic* hierarchy = mesh != nullptr ? mesh->getHierarchy() : nullptr;
  if (hierarchy == nullptr) return false;
  return hierarchy->DetectCollision(target->getCoordSys(), target->getPosition(), path, hit);
}

// A missile meeting a hostile defense field: the field decides, killing the missile it stops.
void MissileMeetsField(Missile& missile, DefenseField& field, const Collision::Point& hit) {
  DefenseField::Shot shot;
  shot.projectile = &missile;
  shot.player = missile.m_playerIndex;
  shot.penetration = missile.getWeaponStatic() != nullptr ? missile.getWeaponStatic()->penetration : 0.0f;
  shot.shooter = missile.getOwnerShip();
  field.doCollision(shot, DefenseField::Kind::Missile, hit);
}

}  // namespace

void missileCollision(Missile& missile, Sob* other, const Collision::Point& hit) {
  if (missile.isDead() || other->isDead()) return;
  if (other->getSobType() == SobType::DefenseField) {
    // The cast relies on the type test just above.
    MissileMeetsField(missile, *static_cast<DefenseField*>(other), hit);
    return;
  }
  // Two missiles pass each other; objects without a mesh are not hit.
  if (other->getSobType() == SobType::Missile || other->getSobMeshPtr() == nullptr) return;
  if (missile.hitsSob(other, hit.position, hit.normal)) missile.kill();
}

void missilesInstall() {
  Missile::install();
  Weapon::setMissileSpawner(&SpawnForWeapon);
}

// Takes back only the spawner; the save factory registered by missilesInstall stays.
void missilesUninstall() { Weapon::setMissileSpawner(nullptr); }

// The lambdas capture nothing and read only their arguments, so they hold no state of their own.
// The first leaves the point untouched and returns false for anything but a missile.
void missilesFillUpCalls(WorldUpCalls& world, SquadronsUpCalls& squadrons) {
  squadrons.missileLaunchPosition = [](const Sob* sob, vector3* point) {
    if (sob->getSobType() != SobType::Missile) return false;
    *point = static_cast<const Missile*>(sob)->m_LaunchPosition;
    return true;
  };
  world.missileHitsMesh = &MissileHitsMesh;
  world.missilePlayer = [](const Missile* missile) -> unsigned {
    // The result is unsigned, so an index of -1, a missile without a player, is reported as 0
    // instead of wrapping to a huge number.
    return missile->m_playerIndex >= 0 ? static_cast<unsigned>(missile->m_playerIndex) : 0u;
  };
}
