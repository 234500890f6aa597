/*
 * Takes a squadron of repair ships through a cycle of forming up, trailing a candidate, latching
 * onto it and letting go once it has stayed whole for a while. update is the state machine; it
 * narrows the candidate list before RepairCompare picks the best entry. setCurrentTarget and
 * unLatch keep m_currentTarget in step with the registrations in that ship's RepairManager, whose
 * interest count in turn feeds the ranking. A step that finds no candidate ends the command, and
 * cleanup goes through unLatch to give back the latch and the registration.
 */
#include "game/commands/repaircommand.h"
#include "game/commands/commandlookups.h"

#include "app/savegame/savegamedata.h"
#include "game/commands/commandanim.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/repairmanager.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/dynamicpoint.h"
#include "game/world/itweak.h"
#include "game/world/sob/latchmanager.h"

using commandlookups::AliveShip;

namespace {

SaveObject* constructRepair(SaveGameData* data) { return new RepairByLatchingCommand(data); }

// Below this health fraction a ship counts as damaged.
constexpr float kWholeFraction = 0.999999f;

// A maximum of zero or less yields 1.0, so such an object counts as whole and nothing is divided
// by zero. With 450 of 600 left the result is 0.75, which Damaged reports as damaged.
float HealthFraction(const Sob* sob) {
  const float maximum = sob->getMaxHealth();
  return maximum > 0.0f ? sob->getCurrentHealth() / maximum : 1.0f;
}

bool Damaged(const Sob* sob) { return HealthFraction(sob) < kWholeFraction; }

// An object without a repair manager counts as having no interested repairers. setCurrentTarget
// adds the squadron's first ship to this count, which spreads several repair squadrons over the
// damaged ships.
uint32_t Interest(const Sob* sob) {
  const RepairManager* manager = RepairManager::of(const_cast<Sob*>(sob)->getShipPtr());
  return manager != nullptr ? manager->getInterestedShips().size() : 0;
}

bool AlliedWith(Sob* sob, void* player) {
  const auto* mesh = dynamic_cast<const SobWithMesh*>(sob);
  return mesh != nullptr && Ship::playersAllied(mesh->getPlayerOwner(), static_cast<const Player*>(player));
}

bool LatchRepairable(Sob* sob) { return RepairByLatchingCommand::canLatchRepair(sob); }

float UnlatchWait() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->repairInfo.timeToWaitAfterLastDamageBeforeUnlatching : 1.0f;
}

// The end state is requested only while the start or the working state is on, so unLatch can call
// this for a ship that was not repairing without setting off an animation.
void EndRepairAnimation(Ship* ship) {
  if (ShipStateOn(ship, MADS_RepairDo) || ShipStateOn(ship, MADS_RepairStart)) SetShipState(ship, MADS_RepairEnd);
}

void Publish(const GameEvent& event) {
  if (GameEventSys* bus = GameEventSys::Instance()) bus->PublishEvent(event);
}

}  // namespace

// True means a is preferred, and a later rule decides only when the earlier ones tie. For example,
// a at 0.9 health with no repairers beats b at 0.2 with one, because interest is compared before
// health. Without a reference ship the distance rule falls away and a wins.
bool RepairByLatchingCommand::RepairCompare::Compare(Sob* a, Sob* b) {
  const bool damagedA = Damaged(a);
  if (damagedA != Damaged(b)) return damagedA;
  const uint32_t interestA = Interest(a);
  const uint32_t interestB = Interest(b);
  if (interestA != interestB) return interestA < interestB;
  const float healthA = HealthFraction(a);
  const float healthB = HealthFraction(b);
  if (healthA != healthB) return healthA < healthB;
  if (m_reference == nullptr) return true;
  const vector3& at = m_reference->getPosition();
  return (a->getPosition() - at).lengthSquared() <= (b->getPosition() - at).lengthSquared();
}

const SaveData RepairByLatchingCommand::kSaveRows[4] = {
    VR2_SAVE_ROW(RepairByLatchingCommand, m_currentTarget, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(RepairByLatchingCommand, m_targets, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(RepairByLatchingCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(RepairByLatchingCommand, m_timeSinceDamage, 1, 4, SK_Records, SDF_Deterministic),
};

RepairByLatchingCommand::RepairByLatchingCommand(Squadron* squadron, const Selection& targets, CommandOrigin origin,
                                                 const vector3& offset)
    : TrailTargetCommand(squadron, origin, offset), m_targets(targets) {
  // Entries that cannot be repaired by latching are dropped at once. Alliance is left to
  // filterTargets, which repeats the test as the command runs because owners can change.
  m_targets.makeElements(&LatchRepairable);
}

RepairByLatchingCommand::RepairByLatchingCommand(SaveGameData* data) : TrailTargetCommand(data) {}

bool RepairByLatchingCommand::install() {
  return SaveObjectRegistryInstall("RepairByLatchingCommand", &constructRepair);
}

// This class's rows go before the base part, and restore reads them in the same order. The count 4
// here and in restore has to match the size of kSaveRows.
bool RepairByLatchingCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "RepairByLatchingCommand", kSaveRows, 4) && TrailTargetCommand::save(data, type);
}

bool RepairByLatchingCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "RepairByLatchingCommand", kSaveRows, 4)) return false;
  // The state is checked before the base part is read. The rejected number is copied for the
  // message first, then the field is put back to a state that update knows.
  if (m_State < RepairStarting || m_State > RepairRepairing) {
    const int32_t state = m_State;
    m_State = RepairStarting;
    return data->fail("the chunk RepairByLatchingCommand holds the unknown state %d", state);
  }
  return TrailTargetCommand::restore(data);
}

bool RepairByLatchingCommand::canLatchRepair(Sob* sob) {
  return sob != nullptr && sob->getSobType() == SobType::Ship && RepairManager::of(sob->getShipPtr()) != nullptr;
}

Sob* RepairByLatchingCommand::getBestTarget(const Squadron* squadron, const Selection& candidates) {
  RepairCompare compare(squadron != nullptr ? squadron->getFirstShip() : nullptr);
  return candidates.minElement(compare);
}

void RepairByLatchingCommand::filterTargets() const {
  const Ship* first = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  const Player* player = first != nullptr ? first->getPlayerOwner() : nullptr;
  // The list is narrowed in place: a candidate that leaves the alliance is gone from it and does
  // not return by allying again, unless canBeInterrupted takes over a new list.
  m_targets.makeElementsParam(&AlliedWith, const_cast<Player*>(player));
  m_targets.makeElements(&LatchRepairable);
}

Sob* RepairByLatchingCommand::getTarget() const {
  filterTargets();
  return getBestTarget(m_pSquadron, m_targets);
}

// Adds up half extents so that the two groups keep clear of each other. A target formation 400
// wide gives 200, a carrier of radius 80 that the target is latched to adds 80, and an own
// formation 100 wide adds 50, for 330 in total. Without a target only the own half width remains.
float RepairByLatchingCommand::getDesiredDistance() const {
  Sob* target = getTarget();
  float distance = 0.0f;
  if (target != nullptr) {
    const Ship* ship = target->getShipPtr();
    const Formation* formation = ship != nullptr ? ship->getFormation() : nullptr;
    // A target without a formation counts as a single ship: its radius.
    if (formation != nullptr && formation->getShips().size() > 1)
      distance = 0.5f * formation->getFormationWidth();
    else
      distance = target->GetBoundingSphere().radius;
    if (ship != nullptr) {
      if (const Sob* carrier = ship->getWhatWeAreLatchedTo()) distance += carrier->GetBoundingSphere().radius;
    }
  }
  if (const Formation* own = m_pSquadron != nullptr ? m_pSquadron->getMainFormation() : nullptr)
    distance += 0.5f * own->getFormationWidth();
  return distance;
}

bool RepairByLatchingCommand::setCurrentTarget(Ship* ship) {
  Ship* first = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  // The former target is left before the new one is asked, so passing the same ship again frees
  // its repair point first. Passing null just leaves the former target.
  if (RepairManager* former = RepairManager::of(AliveShip(m_currentTarget))) {
    former->unRegisterShip(first);
    former->unRegisterInterestedShip(first);
  }
  RepairManager* manager = RepairManager::of(ship);
  if (manager != nullptr && first != nullptr && manager->registerShip(first)) {
    manager->registerInterestedShip(first);
    m_currentTarget = ship->getSobID();
    return true;
  }
  m_currentTarget = SobID();
  return false;
}

void RepairByLatchingCommand::unLatch() {
  Ship* first = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  EndRepairAnimation(first);
  // The ships are let go before the target is cleared, because the latch manager is reached
  // through m_currentTarget. Ships latched to something else are left alone.
  if (Ship* target = AliveShip(m_currentTarget)) {
    if (LatchManager* latches = target->getLatchManager()) {
      for (Sob* sob : m_pSquadron->getShips()) {
        Ship* ship = sob->getShipPtr();
        if (ship != nullptr && ship->getWhatWeAreLatchedTo() == target) latches->unLatchObject(ship);
      }
    }
  }
  setCurrentTarget(nullptr);
  if (Formation* main = m_pSquadron != nullptr ? m_pSquadron->getMainFormation() : nullptr) {
    // The formation's own position becomes its goal, which replaces the flight to the former
    // target before the formation idles.
    DynamicPoint here;
    here.UseVector(main->getPosition());
    FormationTargetInfo goal;
    goal.setDynamicPoint(here);
    main->flyTo(goal);
    main->Idle();
  }
}

void RepairByLatchingCommand::resetCommand() {
  unLatch();
  m_State = RepairStarting;
}

void RepairByLatchingCommand::cleanUpCommand() {
  resetCommand();
  Command::cleanUpCommand();
}

// While latching or repairing, the ships have to touch the target, so collision handling is told
// to leave it out. In the other states nothing is exempt.
Sob* RepairByLatchingCommand::getSobToNotCollideWith() const {
  return m_State == RepairLatching || m_State == RepairRepairing ? m_currentTarget.getSobPtr() : nullptr;
}

Sob* RepairByLatchingCommand::getSobToNotAvoid() const { return getSobToNotCollideWith(); }

// Ranks the list without filtering it, so asking for the destination does not change m_targets.
// The returned reference belongs to the candidate, not to this command.
const vector3& RepairByLatchingCommand::getDestinationDtrm() const {
  if (Sob* best = getBestTarget(m_pSquadron, m_targets)) return best->getPosition();
  return Command::getDestinationDtrm();
}

const vector3& RepairByLatchingCommand::getDestinationVis() const {
  if (Sob* best = getBestTarget(m_pSquadron, m_targets)) return best->getInterpolData().getInterpolPosition();
  return Command::getDestinationVis();
}

// Refusing has a side effect: this command takes over the other's list. If it works on A and the
// new order lists A and C, the latch on A is kept and C becomes a candidate; if the new order
// lists just C, the command gives way.
bool RepairByLatchingCommand::canBeInterrupted(CommandType, Command* command) {
  if (command == nullptr || command->getCommandType() != getCommandType()) return true;
  auto* other = dynamic_cast<RepairByLatchingCommand*>(command);
  Sob* current = m_currentTarget.getSobPtr();
  if (other == nullptr || current == nullptr || !other->m_targets.contains(current)) return true;
  m_targets = other->m_targets;
  return false;
}

bool RepairByLatchingCommand::update(float dt) {
  Ship* first = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  Formation* main = m_pSquadron != nullptr ? m_pSquadron->getMainFormation() : nullptr;
  if (first == nullptr) return false;
  Ship* lead = main != nullptr ? main->getShips().empty() ? nullptr : main->getShips()[0]->getShipPtr() : nullptr;
  Ship* target = AliveShip(m_currentTarget);
  filterTargets();
  Sob* best = getBestTarget(m_pSquadron, m_targets);
  // Past the seeking state, best matters only for this test; latching and repairing work on the
  // ship already held, so a better candidate does not pull the squadron away in the middle of a
  // repair.
  if (best == nullptr) {
    if (m_State == RepairLatching) unLatch();
    return false;
  }
  const Player* leadOwner = lead != nullptr ? lead->getPlayerOwner() : nullptr;
  switch (m_State) {
    case RepairStarting:
      m_pSquadron->FormFormations(1);
      m_State = RepairSeeking;
      return true;
    case RepairSeeking: {
      Ship* candidate = best->getShipPtr();
      RepairManager* manager = RepairManager::of(candidate);
      // The order of the tests matters, because setCurrentTarget changes registrations: a whole
      // candidate must not take up a repair point. If no point is free, the squadron falls through
      // to trailing and asks again next step.
      if (main != nullptr && lead != nullptr && candidate != nullptr &&
          candidate->getMaxHealth() > candidate->getCurrentHealth() && setCurrentTarget(candidate) &&
          manager != nullptr) {
        if (const LatchPointManagerStatic::Point* point = manager->getPointFor(lead))
          main->Latch(candidate->getSobID(), point->first, point->second, false);
        m_State = RepairLatching;
        SetShipState(lead, MADS_RepairStart);
        return true;
      }
      trailTarget();
      return true;
    }
    case RepairLatching:
      if (target != nullptr && lead != nullptr && Ship::playersAllied(target->getPlayerOwner(), leadOwner)) {
        // The latch order takes time, so the command stays in this state until the lead ship is
        // really attached.
        if (lead->getWhatWeAreLatchedTo() == nullptr) return true;
        Publish(GameEvent_ShipRepairs(leadOwner, lead, target, 0));
        m_State = RepairRepairing;
        if (!ShipStateOn(lead, MADS_RepairDo)) SetShipState(lead, MADS_RepairDo);
        return true;
      }
      setCurrentTarget(nullptr);
      unLatch();
      m_State = RepairStarting;
      return true;
    case RepairRepairing: {
      Sob* latchedTo = lead != nullptr ? lead->getWhatWeAreLatchedTo() : nullptr;
      // The latch was lost from outside. m_currentTarget stays set here, and the next
      // setCurrentTarget gives up its registration.
      if (latchedTo == nullptr) {
        m_State = RepairStarting;
        EndRepairAnimation(lead);
      } else if (!AlliedWith(latchedTo, const_cast<Player*>(leadOwner))) {
        setCurrentTarget(nullptr);
        unLatch();
        m_State = RepairStarting;
      } else if (latchedTo->getMaxHealth() <= latchedTo->getCurrentHealth()) {
        // The wait has to be exceeded, not just reached. With a wait of 1.0 and steps of 0.25, the
        // timer stands at 1.0 after four whole steps, goes to 1.25 in the fifth, and the sixth
        // lets go.
        if (m_timeSinceDamage > UnlatchWait()) {
          unLatch();
          m_State = RepairStarting;
          // target was read at the start of the step, so the event can still name the ship after
          // unLatch has cleared m_currentTarget.
          Publish(GameEvent_ShipRepairs(leadOwner, lead, target, 2));
        } else {
          m_timeSinceDamage += dt;
        }
      } else {
        // Fresh damage starts the wait over, so a ship under fire keeps its repairer between hits.
        m_timeSinceDamage = 0.0f;
      }
      return true;
    }
    default:
      return true;
  }
}
