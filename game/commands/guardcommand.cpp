/*
 * Keeps a squadron trailing a guarded object and sends it to attack when enemies threaten its
 * charges. While trailing, update looks for targets on scan steps and otherwise follows; while
 * attacking, it watches for the fight to end or drift too far away and passes newly found targets
 * to the attacking formations. The front entry of m_sobsToGuard is the object followed, and update
 * copies its id to m_GuardTarget before anything else uses it, so following, range checks and
 * target search agree.
 */
#include "game/commands/guardcommand.h"

#include "app/savegame/savegamedata.h"
#include "game/commands/attackcommand.h"
#include "game/players/gamerandom.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

SaveObject* constructGuard(SaveGameData* data) { return new GuardCommand(data); }

// The tuning's values when the ship type has no guard record.
constexpr float kDefaultGuardRange = 3000.0f;
constexpr float kDefaultTrailDistance = 50.0f;
constexpr int32_t kGuardOrderAttack = 2;

const GuardCommandStaticInfo* GuardInfo(const Command& command) {
  return dynamic_cast<const GuardCommandStaticInfo*>(command.getStaticInfo());
}

void AppendAttackers(Selection& out, Sob* sob) {
  if (const Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr) out.append(ship->m_shipsAttacking);
}

}  // namespace

const SaveData GuardCommand::kSaveRows[3] = {
    VR2_SAVE_ROW(GuardCommand, m_sobsToGuard, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(GuardCommand, m_GuardTarget, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(GuardCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
};

bool GuardCommand::install() { return SaveObjectRegistryInstall("GuardCommand", &constructGuard); }

// Shuffles the objects by drawing one at a time: with 3 left, a draw of 7 picks index 1, as 7 % 3
// is 1. Each pick uses one draw from the commands stream, the last one too, so changing the number
// of picks shifts later draws. Without streams the front entry is taken each time.
GuardCommand::GuardCommand(Squadron* squadron, const Selection& objects, CommandOrigin origin, const vector3& offset)
    : TrailTargetCommand(squadron, origin, offset), m_sobsToGuard(KeepOrderMask) {
  Selection left(UntrackedMask, objects);
  while (!left.empty()) {
    const uint32_t draw = randomStreams != nullptr ? randomStreams->stream(RS_Commands).hashRandom() : 0u;
    Sob* picked = left[draw % left.size()];
    m_sobsToGuard.push_back(picked);
    left.remove(picked);
  }
  if (!m_sobsToGuard.empty()) m_GuardTarget = m_sobsToGuard[0]->getSobID();
}

// The list must keep its order after a load as well, because index 0 is the object being followed.
GuardCommand::GuardCommand(SaveGameData* data) : TrailTargetCommand(data), m_sobsToGuard(KeepOrderMask) {}

bool GuardCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "GuardCommand", kSaveRows, 3) && TrailTargetCommand::save(data, type);
}

bool GuardCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "GuardCommand", kSaveRows, 3)) return false;
  if (m_State != GuardTrailing && m_State != GuardAttacking) {
    const int32_t state = m_State;
    // The unknown value is kept only for the message; the member goes back to a valid state before
    // the load fails.
    m_State = GuardTrailing;
    return data->fail("the chunk GuardCommand holds the unknown state %d", state);
  }
  return TrailTargetCommand::restore(data);
}

float GuardCommand::guardRange() const {
  const GuardCommandStaticInfo* info = GuardInfo(*this);
  return info != nullptr ? info->m_value0 : kDefaultGuardRange;
}

// The first ship's id number goes in with the frame count, so squadrons can scan on different
// frames. A squadron without ships does not scan.
bool GuardCommand::scanStep() const {
  const Ship* first = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  if (first == nullptr) return false;
  const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0;
  return tacticsIsScanStep(TacticsScan::Guard, frame, first->getSobID().getNumberPartOfID());
}

Sob* GuardCommand::getTarget() const { return m_GuardTarget.getSobPtr(); }

Sob* GuardCommand::getBestTarget(const Squadron*, const Selection& objects) {
  return objects.empty() ? nullptr : objects[0];
}

// Compares squares, which needs no root. The limit is exclusive: with a range of 3000, an object
// exactly 3000 away is out.
bool GuardCommand::makeInRange(Sob* sob, void* param) {
  const auto* range = static_cast<const RangeParam*>(param);
  return (sob->getPosition() - range->position).lengthSquared() < range->radius * range->radius;
}

// Adds up the room both sides need. With the default 50, a target formation 400 wide and an own
// formation 200 wide, the result is 50 + 200 + 100 = 350. A formation of one ship counts by its
// radius, and a ship latched to something adds that object's radius too.
float GuardCommand::getDesiredDistance() const {
  Sob* target = getTarget();
  if (target == nullptr) return 0.0f;
  const GuardCommandStaticInfo* info = GuardInfo(*this);
  float distance = info != nullptr ? info->m_value1 : kDefaultTrailDistance;
  // A target without a formation counts as a single object: its radius.
  const Ship* ship = target->getShipPtr();
  const Formation* formation = ship != nullptr ? ship->getFormation() : nullptr;
  if (formation != nullptr && formation->getShips().size() > 1)
    distance += 0.5f * formation->getFormationWidth();
  else
    distance += target->GetBoundingSphere().radius;
  if (ship != nullptr) {
    if (const Sob* carrier = ship->getWhatWeAreLatchedTo()) distance += carrier->GetBoundingSphere().radius;
  }
  if (const Formation* own = m_pSquadron != nullptr ? m_pSquadron->getMainFormation() : nullptr)
    distance += 0.5f * own->getFormationWidth();
  return distance;
}

void GuardCommand::getTargets(Selection& out) const {
  Sob* guarded = m_GuardTarget.getAliveSobPtr();
  if (guarded == nullptr || m_pSquadron == nullptr) return;
  Selection near(UntrackedMask);
  squadronGetShipsInRetaliationRange(*m_pSquadron, near, RR_Own | RR_Allied);
  for (Sob* sob : near) AppendAttackers(out, sob);
  RangeParam range{guarded->getPosition(), guardRange()};
  // The filter must run here: it limits only the attackers of nearby own and allied ships.
  // Attackers of this squadron and of the guarded objects are added afterwards and count at any
  // distance. As it works on the whole of out, callers pass in an empty selection.
  out.makeElementsParam(&GuardCommand::makeInRange, &range);
  for (Sob* sob : m_pSquadron->getShips()) AppendAttackers(out, sob);
  for (Sob* sob : m_sobsToGuard) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    out.append(ship->m_shipsAttacking);
    const Squadron* squadron = ship->getSquadron();
    // What a guarded ship's squadron is itself attacking becomes a target too, so the guards join
    // its attack.
    const auto* attack =
        squadron != nullptr ? dynamic_cast<const AttackCommand*>(squadron->tryToGetCommand(COMMAND_Attack)) : nullptr;
    if (attack != nullptr) out.append(attack->getTargetList());
  }
}

// Needs a squadron, which update has checked. A false result leaves the state alone, and update
// follows the object instead.
bool GuardCommand::checkAttack() {
  if (!m_pSquadron->canExecuteOrder(kGuardOrderAttack) || !scanStep()) return false;
  Selection targets(UntrackedMask);
  getTargets(targets);
  if (targets.empty()) return false;
  Formation* main = m_pSquadron->getMainFormation();
  if (main == nullptr) return false;
  const AttackCommandStaticInfo* info = AttackCommandStaticInfo::of(m_pSquadron->getFirstShip());
  const uint32_t perFormation = info != nullptr ? info->m_nNumberOfShipsInMicroFormations : 0;
  // A count of 0 would peel nothing off: the whole formation attacks.
  if (perFormation != 0) {
    // Each group peeled off gets its own attack order; when nothing more comes off, the ships left
    // in the main formation attack as the last group.
    while (Formation* peeled = m_pSquadron->PeelOffShips(main, perFormation, Squadron::PeelOffFromBack))
      peeled->Attack(nullptr, targets);
  }
  main->Attack(nullptr, targets);
  m_State = GuardAttacking;
  return true;
}

namespace {

bool IsDead(Sob* sob) { return sob->isDead(); }

}  // namespace

bool GuardCommand::update(float) {
  // A guarded object that dies leaves the list at once, before the world deletes it.
  m_sobsToGuard.makeElementsNot(&IsDead);
  if (m_sobsToGuard.empty() || m_pSquadron == nullptr || m_pSquadron->getShipCount() == 0) return false;
  // Read before m_GuardTarget is overwritten, so that a change of the front object shows. After
  // such a change the state returns to trailing, and the same step may already start a new attack.
  Sob* previous = m_GuardTarget.getAliveSobPtr();
  Sob* guarded = m_sobsToGuard[0];
  if (guarded == nullptr) return false;
  m_GuardTarget = guarded->getSobID();
  if (guarded != previous) m_State = GuardTrailing;
  if (m_State == GuardTrailing) {
    if (checkAttack())
      m_State = GuardAttacking;
    else
      trailTarget();
    return true;
  }
  if (m_State != GuardAttacking) return true;
  bool fighting = false;
  // Any formation command counts as fighting, not just an attack; trailing resumes only when no
  // formation has one.
  for (const Formation* formation : m_pSquadron->getFormations()) fighting = fighting || formation->getCommand() != nullptr;
  if (!fighting) {
    m_State = GuardTrailing;
  } else {
    const float range = guardRange();
    if ((guarded->getPosition() - m_pSquadron->getPositionDtrm()).lengthSquared() > range * range) {
      bool attacked = false;
      // Distance alone does not break off the fight. With a range of 3000 and the object 3500
      // away, the squadron turns back only if none of its ships is being attacked.
      for (Sob* sob : m_pSquadron->getShips()) {
        const Ship* ship = sob->getShipPtr();
        attacked = attacked || (ship != nullptr && !ship->m_shipsAttacking.empty());
      }
      if (!attacked) m_State = GuardTrailing;
    }
  }
  // The state is tested again because the checks above may just have ended the attack.
  if (m_State == GuardAttacking && scanStep()) {
    Selection targets(UntrackedMask);
    getTargets(targets);
    if (!targets.empty()) {
      // Attacking may add formations: walk a copy.
      const std::vector<Formation*> formations = m_pSquadron->getFormations();
      for (Formation* formation : formations) {
        FormationCommand* command = formation->getCommand();
        if (command == nullptr || command->getType() != FC_Attack) continue;
        // A command that does not take the new targets is followed by a fresh attack order with
        // the same list.
        if (!command->handleNewTargets(targets)) formation->Attack(nullptr, targets);
      }
    }
  }
  return true;
}

// A new guard order that includes the object now followed is absorbed: its list is taken over and
// this command carries on. While following A, an order for A and B is merged, whereas one for B
// alone replaces this command.
bool GuardCommand::canBeInterrupted(CommandType, Command* command) {
  if (command == nullptr || command->getCommandType() != getCommandType()) return true;
  auto* other = dynamic_cast<GuardCommand*>(command);
  Sob* trailed = m_GuardTarget.getSobPtr();
  if (other == nullptr || trailed == nullptr || !other->m_sobsToGuard.contains(trailed)) return true;
  m_sobsToGuard = other->m_sobsToGuard;
  return false;
}

// Stops the formations first, so no attack order outlives the return to trailing; the guarded list
// is kept.
void GuardCommand::resetCommand() {
  if (m_pSquadron != nullptr) m_pSquadron->stopFormations();
  m_State = GuardTrailing;
}

const vector3& GuardCommand::getDestinationDtrm() const {
  if (Sob* target = m_GuardTarget.getSobPtr()) return target->getPosition();
  return Command::getDestinationDtrm();
}

// Uses the interpolated position, for display between steps, where the variant above gives the
// position of the world step.
const vector3& GuardCommand::getDestinationVis() const {
  if (Sob* target = m_GuardTarget.getSobPtr()) return target->getInterpolData().getInterpolPosition();
  return Command::getDestinationVis();
}
