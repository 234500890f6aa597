/*
 * Answers the combat questions of computer-controlled squadron groups and turns the answers into
 * orders. AttackAllNearby and AttackEnemyAtDefendTarget start from the blobs near a group or a
 * defend target, filter the enemies down to first ships worth chasing, and normally pass them to
 * DoSpecialAttackOrder, which hands each kind of attacker its own order. Squadrons that find no
 * special work are put back among the plain attackers, so the order of those steps matters.
 * Hyperspace and ship abilities are read through one replaceable view, held in a file-wide pointer
 * that falls back to the program's own view. Distances are compared squared; only the arrival time
 * takes a root.
 */
#include "game/ai/cpuhelper.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/cpublob.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cputarget.h"
#include "game/commands/attackcommand.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/commands/hyperspacecommand.h"
#include "game/defs/vr2identify.h"
#include "game/players/player.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/ships/capturemanager.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/hardpoint.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/visibility.h"

namespace {

// The type tag is checked before the static_cast, so any other object gives null and the callers
// answer with an empty name or false.
const SubSystem* asSubSystem(const Sob& sob) {
  return sob.getSobType() == SobType::SubSystem ? static_cast<const SubSystem*>(&sob) : nullptr;
}

// The program's view: the ships' subsystems and production hardpoints come from their
// hardpoints, capture, the cloak and the defense field from the ships' ability managers,
// jumps and gates from the hyperspace commands.
class WorldAbilityView : public CpuAbilityView {
 public:
  float costOfHyperspacingShips(const SquadronList& squadrons, const vector3& from, const vector3& to) const override {
    float cost = 0.0f;
    for (const Squadron* squadron : squadrons) {
      const Ship* first = squadron != nullptr ? squadron->getFirstShip() : nullptr;
      // One squadron that has no ships or cannot jump makes the price of the whole list negative,
      // since the group is priced as a unit. An empty list costs 0, not -1.
      if (first == nullptr || !first->isCurrentlyAble(AB_Hyperspace)) return -1.0f;
      cost += HyperspaceManager::costOfHyperspacingShips(squadron->getShips(), from, to);
    }
    return cost;
  }
  float costOfUsingGate(const Squadron& squadron, const Squadron& gate) const override {
    return HyperSpaceViaGateCommand::getCostOfUsingGate(&squadron, &gate).toFloat();
  }
  Squadron* targetGateOf(const Squadron& gate) const override {
    // A gate squadron without the forming command yields a null pointer here, which dynamic_cast
    // passes on as null.
    const auto* command = dynamic_cast<const FormHyperspaceGateCommand*>(gate.tryToGetCommand(COMMAND_FormHyperspaceGate));
    return command != nullptr ? command->getTargetGate() : nullptr;
  }
  bool isCapturable(const Ship& ship) const override {
    const CaptureManager* capture = CaptureManager::of(&ship);
    // Ships without a capture manager are not capturable. A disabled time that is still above 0
    // rules the ship out even while its manager is active.
    return capture != nullptr && capture->m_activationState != 0 && !(capture->m_disabledTime > 0.0f);
  }
  int32_t freeCapturePlaces(const Ship& ship) const override {
    const CaptureManager* capture = CaptureManager::of(&ship);
    return capture != nullptr ? capture->getFreeSlotCount() : 0;
  }
  bool isCloaked(const Ship& ship) const override {
    const CloakManager* cloak = CloakManager::of(&ship);
    return cloak != nullptr && cloak->cloakingActive();
  }
  bool isDefenseFieldOn(const Ship& ship) const override {
    const DefenseFieldManager* field = DefenseFieldManager::of(&ship);
    return field != nullptr && field->fieldActive();
  }
  void subSystemsOf(const Ship& ship, Selection& out) const override {
    std::vector<SubSystem*> mounted;
    // The subsystems go through a temporary vector and are then appended, so whatever out already
    // holds is kept.
    ship.getHardPointManager().getSubSystems(mounted);
    for (SubSystem* sub : mounted) out.push_back(sub);
  }
  const char* subSystemTypeName(const Sob& subSystem) const override {
    const SubSystem* sub = asSubSystem(subSystem);
    const std::string* name = sub != nullptr ? Vr2Identify::FindSobStaticName(sub->getStaticInfoId()) : nullptr;
    return name != nullptr ? name->c_str() : "";
  }
  int32_t productionHardpoints(const Ship& ship) const override {
    return ship.getHardPointManager().getNumberOfFamilyHardpoints(SSF_Production);
  }
  bool onProductionHardpoint(const Sob& subSystem) const override {
    const SubSystem* sub = asSubSystem(subSystem);
    const HardPoint* hardPoint = sub != nullptr ? sub->getHardPoint() : nullptr;
    // Each link may be missing: the object may not be a subsystem, the subsystem may have no
    // hardpoint, or the hardpoint no static data. All three answer false.
    return hardPoint != nullptr && hardPoint->getStatic() != nullptr && hardPoint->getStatic()->family == SSF_Production;
  }
};

const WorldAbilityView s_worldAbility;
// Holds the view in use. The setter replaces null with the program's view, so cpuAbilityView can
// dereference this without a check.
const CpuAbilityView* s_ability = &s_worldAbility;

// Guards the group loops below: a list may hold null entries or squadrons without ships, and
// FormationPos would place the latter at the zero vector.
bool hasShips(const Squadron* squadron) { return squadron != nullptr && squadron->getFirstShip() != nullptr; }

// A squadron whose current order already brings it into the sphere.
bool headingInto(const Squadron& squadron, const vector3& centre, float radiusSqr, bool attackMoveNeedsNoAttack) {
  const Command* active = squadron.getActiveCommand();
  if (active == nullptr) return false;
  const CommandType type = active->getCommandType();
  // The destination is judged, not the present position. The edge counts as inside here, and the
  // callers use a strict greater-than for outside, so a squadron exactly on the radius is never
  // reported as outside.
  const bool inside = CpuDistanceSqr(active->getDestinationDtrm(), centre) <= radiusSqr;
  if (type == COMMAND_Move) return inside;
  if (type != COMMAND_AttackMove || !inside) return false;
  // With the flag set, an attack-move by a squadron that also holds an attack command does not
  // count as heading in. The variant that passes false has already collected every squadron with
  // an attack command.
  return !attackMoveNeedsNoAttack || squadron.tryToGetCommand(COMMAND_Attack) == nullptr;
}

// The player index is checked against the player count before the level is read, so a negative or
// too large index means not visible.
bool isVisibleTo(Ship& ship, int32_t player) {
  const Visibility* seen = ship.getVisibility();
  return seen != nullptr && player >= 0 && static_cast<uint32_t>(player) < seen->getPlayerCount() &&
         seen->getLevel(static_cast<unsigned>(player)) != 0;
}

// Whether an enemy squadron is outrunning a group of that speed: faster, and moving.
bool outrunning(const Squadron& enemy, float speed) {
  const Command* active = enemy.getActiveCommand();
  // Both conditions are needed: a faster enemy that is attacking or idle remains a target, and
  // only one under a move command is given up as not worth chasing.
  return CpuHelper::FormationSpeed(enemy) > speed && active != nullptr && active->getCommandType() == COMMAND_Move;
}

// The order senders take an unsigned index, so a missing lead squadron or a negative owner becomes
// 0 instead of wrapping to a huge number.
unsigned long ownerIndex(const SquadronList& group) {
  const Squadron* lead = group.empty() ? nullptr : group[0];
  return lead != nullptr && lead->getPlayerIndex() >= 0 ? static_cast<unsigned long>(lead->getPlayerIndex()) : 0;
}

}  // namespace

void setCpuAbilityViewForTests(const CpuAbilityView* view) { s_ability = view != nullptr ? view : &s_worldAbility; }
const CpuAbilityView& cpuAbilityView() { return *s_ability; }

float CpuDistanceSqr(const vector3& a, const vector3& b) { return (a - b).lengthSquared(); }

// The input must be positive; CpuUnit checks this before calling. For x = 4 the bit trick gives
// about 0.483, the first Newton step about 0.4992 and the second almost exactly 0.5.
float CpuInvSqrt(float x) {
  const float half = 0.5f * x;
  uint32_t bits = 0;
  // memcpy moves the bits between float and integer without the undefined behaviour of a pointer
  // cast.
  std::memcpy(&bits, &x, sizeof bits);
  bits = 0x5f3759dfu - (bits >> 1);
  float y = 0.0f;
  std::memcpy(&y, &bits, sizeof y);
  y = y * (1.5f - half * y * y);
  y = y * (1.5f - half * y * y);
  return y;
}

vector3 CpuUnit(const vector3& v) {
  const float lengthSqr = dot(v, v);
  // Without this test a zero vector would be scaled by a meaningless estimate, as the reciprocal
  // root of 0 does not exist.
  return lengthSqr > 0.0f ? v * CpuInvSqrt(lengthSqr) : vector3::zero;
}

namespace CpuHelper {

vector3 FormationPos(const Squadron& squadron) {
  if (const Formation* formation = squadron.getMainFormation()) return formation->getPosition();
  const Ship* first = squadron.getFirstShip();
  return first != nullptr ? first->getPosition() : vector3::zero;
}

float FormationSpeed(const Squadron& squadron) {
  const Ship* first = squadron.getFirstShip();
  return first != nullptr ? first->getMaxSpeedWithFormation() : 0.0f;
}

// Squadrons without ships are left out of the count as well as the sum: speeds 200 and 300 plus an
// empty squadron average 250, not 167.
float AvgSpeedOfGroup(const SquadronList& group) {
  float sum = 0.0f;
  uint32_t count = 0;
  for (const Squadron* squadron : group) {
    if (!hasShips(squadron)) continue;
    sum += FormationSpeed(*squadron);
    ++count;
  }
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

float MinSpeedOfGroup(const SquadronList& group) {
  float lowest = FLT_MAX;
  // Tells a group without any ships, which returns 0, from a real minimum; otherwise FLT_MAX would
  // come back as a speed.
  bool any = false;
  for (const Squadron* squadron : group) {
    if (!hasShips(squadron)) continue;
    lowest = std::min(lowest, FormationSpeed(*squadron));
    any = true;
  }
  return any ? lowest : 0.0f;
}

// The slowest squadron sets the pace, but the distance is taken from the lead squadron alone. With
// the lead 6000 away and a lowest speed of 150 the result is 40.
float CalcETA(const SquadronList& group, const vector3& destination) {
  if (group.empty() || group[0] == nullptr) return 0.0f;
  const float speed = MinSpeedOfGroup(group);
  if (!(speed > 0.0f)) return 0.0f;
  return std::sqrt(CpuDistanceSqr(FormationPos(*group[0]), destination)) / speed;
}

// This is the mean of the formation positions, one per squadron with ships, so a large squadron
// weighs no more than a small one. With none, out is set to the zero vector.
void AveragePos(const SquadronList& group, vector3& out) {
  vector3 sum = vector3::zero;
  uint32_t count = 0;
  for (const Squadron* squadron : group) {
    if (!hasShips(squadron)) continue;
    sum += FormationPos(*squadron);
    ++count;
  }
  out = count > 0 ? sum * (1.0f / static_cast<float>(count)) : vector3::zero;
}

float FurthestToPos(const SquadronList& group, const vector3& position) {
  float furthest = FLT_MIN;
  for (const Squadron* squadron : group)
    if (hasShips(squadron) && !squadron->isSleeping())
      furthest = std::max(furthest, CpuDistanceSqr(FormationPos(*squadron), position));
  return furthest;
}

float ClosestToPos(const SquadronList& group, const vector3& position) {
  float closest = FLT_MAX;
  for (const Squadron* squadron : group)
    if (hasShips(squadron) && !squadron->isSleeping())
      closest = std::min(closest, CpuDistanceSqr(FormationPos(*squadron), position));
  return closest;
}

// Seeing means that the blob found for a squadron lists enemies near it; the visibility levels of
// the enemy ships are not consulted.
bool CanSeeEnemy(const SquadronList& group, const CpuBlobManager& blobs) {
  for (const Squadron* squadron : group) {
    const CpuBlob* blob = blobs.FindBlob(squadron);
    if (blob != nullptr && !blob->enemiesNear.empty()) return true;
  }
  return false;
}

// Returns the first match in list order, not the nearest or the most threatened. Sleeping
// squadrons are passed over even when they are attacked.
Squadron* AnyUnderAttack(const SquadronList& group) {
  for (Squadron* squadron : group)
    if (hasShips(squadron) && !squadron->isSleeping() && squadron->isBeingAttacked()) return squadron;
  return nullptr;
}

Squadron* AnyUnderAttackOrAttacking(const SquadronList& group) {
  for (Squadron* squadron : group)
    if (hasShips(squadron) && !squadron->isSleeping() && (squadron->isBeingAttacked() || squadron->isAttacking()))
      return squadron;
  return nullptr;
}

int32_t GetResourceScore(const PlayerSquadronList& squadrons, const CpuClassifier& classifier) {
  int32_t score = 0;
  for (uint32_t i = 0; i < squadrons.size(); ++i) {
    const Squadron* squadron = squadrons.at(i);
    if (squadron == nullptr) continue;
    const uint32_t type = squadron->getShipTypeID();
    // The collector test comes first, so a type in both classes scores 1 and not 3 or 4. Two
    // collectors and one plain drop-off score 5.
    if (classifier.isOfClass(type, CpuClassifier::eCollector)) {
      score += 1;
    } else if (classifier.isOfClass(type, CpuClassifier::eDropOff)) {
      score += 3;
    }
  }
  return score;
}

int32_t CostToUseHyperspaceGate(const SquadronList& squadrons, const Squadron& gate) {
  int32_t cost = 0;
  for (const Squadron* squadron : squadrons)
    if (squadron != nullptr) cost += static_cast<int32_t>(std::floor(cpuAbilityView().costOfUsingGate(*squadron, gate)));
  return cost;
}

Squadron* CanGroupHyperspace_Special(const SquadronList& group, const vector3& destination, float resources) {
  for (Squadron* squadron : group) {
    if (squadron == nullptr) continue;
    const uint32_t type = squadron->getShipTypeID();
    if (type != CpuClassifier::s_ulm_battlecruiser_id && type != CpuClassifier::s_dro_battlecruiser_id) continue;
    // Type 0 is refused even if it equals one of the battlecruiser ids, so an id that is 0 cannot
    // match.
    if (type == 0 || !squadron->canExecuteOrder(OT_Hyperspace)) continue;
    const Ship* first = squadron->getFirstShip();
    if (first == nullptr) continue;
    Selection fitted;
    cpuAbilityView().subSystemsOf(*first, fitted);
    bool module = false;
    // One subsystem with exactly this type name is enough; strcmp is case-sensitive and relies on
    // the view returning upper-cased names.
    for (Sob* sub : fitted)
      module = module || std::strcmp(cpuAbilityView().subSystemTypeName(*sub), "HYPERSPACE") == 0;
    if (!module) continue;
    // The price covers every squadron of the group, all measured from this battlecruiser's
    // position, not from where each one stands.
    const float cost = cpuAbilityView().costOfHyperspacingShips(group, FormationPos(*squadron), destination);
    // The first fitted battlecruiser settles the answer: a negative or too high price returns null
    // without trying the later ones. A price equal to resources is still accepted.
    return cost >= 0.0f && cost <= resources ? squadron : nullptr;
  }
  return nullptr;
}

// Results are appended to out, which is not cleared first. A squadron beyond the radius is left
// out when its current order already ends inside, so a caller does not need to call it back again.
void GetSquadronsOutsideSphere(const SquadronList& group, const vector3& centre, float radius, SquadronList& out) {
  const float radiusSqr = radius * radius;
  for (Squadron* squadron : group) {
    if (!hasShips(squadron)) continue;
    if (CpuDistanceSqr(FormationPos(*squadron), centre) > radiusSqr && !headingInto(*squadron, centre, radiusSqr, true))
      out.push_back_no_find(squadron);
  }
}

void GetSquadronsOutsideSphereOrInAttackState(const SquadronList& group, const vector3& centre, float radius,
                                              SquadronList& out) {
  const float radiusSqr = radius * radius;
  for (Squadron* squadron : group) {
    if (!hasShips(squadron)) continue;
    // An attack command puts the squadron in the result wherever it is, even at the centre. The
    // position is tested only for the others.
    if (squadron->tryToGetCommand(COMMAND_Attack) != nullptr) {
      out.push_back_no_find(squadron);
    } else if (CpuDistanceSqr(FormationPos(*squadron), centre) > radiusSqr &&
               !headingInto(*squadron, centre, radiusSqr, false)) {
      out.push_back_no_find(squadron);
    }
  }
}

void GetVisibleSelection(int32_t player, const vector3& centre, const SquadronList& candidates, Selection& out,
                         float speed, float distanceSqrLimit) {
  for (const Squadron* squadron : candidates) {
    Ship* first = squadron != nullptr ? squadron->getFirstShip() : nullptr;
    // The first ship stands for its whole squadron: its visibility decides, and its own position,
    // not the formation's, is measured below.
    if (first == nullptr || squadron->isSleeping() || !isVisibleTo(*first, player)) continue;
    if (outrunning(*squadron, speed)) continue;
    // The limit is already squared, so callers must pass a squared distance such as 5500 * 5500.
    if (CpuDistanceSqr(first->getPosition(), centre) <= distanceSqrLimit) out.push_back(first);
  }
}

bool AttackAllNearby(const SquadronList& group, CpuCommon& common, bool subSystems, Selection* out) {
  if (group.empty() || common.m_blobManager == nullptr) return false;
  const int32_t player = group[0]->getPlayerIndex();
  SquadronList candidates(SquadronList::SL_NoObserve);
  // The blobs supply the candidates; visibility, speed and the 5500 limit around the lead squadron
  // are applied afterwards.
  common.m_blobManager->GetEnemyInBlobs(group, candidates);
  Selection targets;
  GetVisibleSelection(player, FormationPos(*group[0]), candidates, targets, AvgSpeedOfGroup(group), 5500.0f * 5500.0f);
  if (targets.empty()) return false;
  // Written only when there are targets, and appended, so a caller's earlier selection survives.
  if (out != nullptr) out->append(targets);
  DoSpecialAttackOrder(player, group, targets, common, subSystems);
  return true;
}

bool AttackEnemyAtDefendTarget(const SquadronList& group, const BaseTarget& target, CpuCommon& common,
                               bool subSystems, bool captureFirst, Selection* out) {
  if (group.empty()) return false;
  const Player* self = group[0]->getPlayerOwner();
  const int32_t player = group[0]->getPlayerIndex();
  const float speed = AvgSpeedOfGroup(group);
  const vector3 at = target.getPosition();
  Selection targets;
  // Without a blob no targets are collected, and the function goes on to the move order below.
  if (const CpuBlob* blob = target.blob()) {
    // The reach is at least 7000 and grows with the blob: a scaled radius of 5000 gives 7000, one
    // of 9000 gives 9000.
    const float reach = std::max(7000.0f, CpuBlob::GetRadiusMult() * blob->radius);
    for (const Squadron* enemy : blob->enemiesNear) {
      Ship* first = enemy->getFirstShip();
      if (first == nullptr || enemy->isSleeping() || !isVisibleTo(*first, player)) continue;
      if (outrunning(*enemy, speed)) continue;
      bool attackingUs = false;
      if (const auto* attack = dynamic_cast<const AttackCommand*>(enemy->tryToGetCommand(COMMAND_Attack))) {
        for (Sob* victim : attack->getTargetList()) {
          Ship* ship = victim != nullptr ? victim->getShipPtr() : nullptr;
          // The attack counts only when one of its targets is a ship of the group's owner and the
          // command is in state 3.
          attackingUs = attackingUs || (ship != nullptr && ship->getPlayerOwner() == self && attack->getState() == 3);
        }
      }
      // An enemy attacking the owner's ships is taken at any distance from the defend target; the
      // others must be within reach.
      if (attackingUs || CpuDistanceSqr(first->getPosition(), at) <= reach * reach) targets.push_back(first);
    }
  }
  if (!targets.empty()) {
    if (out != nullptr) out->append(targets);
    // If the enemies include ships able to capture, AttackCaptureShipsFirst sends the whole group
    // at them and the usual split is skipped. When it finds none it sends nothing, and the split
    // runs.
    if (!captureFirst || !AttackCaptureShipsFirst(group, targets))
      DoSpecialAttackOrder(player, group, targets, common, subSystems);
    return true;
  }
  // 16000000 is 4000 squared. A closer group gets no order and the result is false, so the caller
  // can tell that nothing was done.
  if (group[0] == nullptr || CpuDistanceSqr(FormationPos(*group[0]), at) < 16000000.0f) return false;
  sendMoveOrder(group, at, FormationPos(*group[0]), ownerIndex(group), true, false);
  return true;
}

void DoSpecialAttackOrder(int32_t player, const SquadronList& group, const Selection& targets, CpuCommon& common,
                          bool subSystems) {
  SquadronList attackers(SquadronList::SL_NoObserve);
  // The group is const and the repair step removes squadrons, so the split works on a copy.
  for (Squadron* squadron : group) attackers.push_back_no_find(squadron);
  if (common.m_classifier != nullptr) AttackRepairShips(attackers, targets, *common.m_classifier);
  SquadronList capturers(SquadronList::SL_NoObserve), fieldShips(SquadronList::SL_NoObserve),
      hunters(SquadronList::SL_NoObserve), rest(SquadronList::SL_NoObserve);
  for (Squadron* squadron : attackers) {
    if (squadron->canExecuteOrder(OT_Capture)) {
      // A squadron already capturing goes into no list at all, so none of the orders below
      // interrupts it.
      if (squadron->tryToGetCommand(COMMAND_Capture) == nullptr) capturers.push_back_no_find(squadron);
    } else if (squadron->canExecuteOrder(OT_DefenseField)) {
      fieldShips.push_back_no_find(squadron);
    } else if (subSystems && common.m_classifier != nullptr &&
               common.m_classifier->isOfClass(squadron->getShipTypeID(), CpuClassifier::eSubSystemAttackers)) {
      hunters.push_back_no_find(squadron);
    } else {
      rest.push_back_no_find(squadron);
    }
  }
  // Capture runs first because spare capturers join rest, and the field ships then guard them too.
  // The plain attack is sent last, after hunters without a subsystem to attack have also returned
  // to rest.
  CaptureTargets(capturers, rest, targets);
  PositionDefenseFields(fieldShips, rest);
  AttackSubSystems(hunters, rest, targets);
  if (!rest.empty() && player >= 0) sendAttackOrder(rest, targets, false, static_cast<unsigned long>(player), false);
}

bool AttackRepairShips(SquadronList& attackers, const Selection& targets, const CpuClassifier& classifier) {
  Selection repairers;
  for (Sob* sob : targets) {
    Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
    const Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    const Command* active = squadron != nullptr ? squadron->getActiveCommand() : nullptr;
    if (active != nullptr && active->getCommandType() == COMMAND_Repair) repairers.push_back(ship);
  }
  // Returning before the loop leaves attackers whole when no target is repairing, so the good
  // repair attackers stay available for the split.
  if (repairers.empty()) return false;
  SquadronList hunters(SquadronList::SL_NoObserve);
  for (auto it = attackers.begin(); it != attackers.end();) {
    if (classifier.isOfClass((*it)->getShipTypeID(), CpuClassifier::eGoodRepairAttackers)) {
      hunters.push_back_no_find(*it);
      // erase returns the next position, so the iterator advances only in the other branch.
      // Removed squadrons are not seen by the later split and get only the order sent here.
      it = attackers.erase(it);
    } else {
      ++it;
    }
  }
  if (hunters.empty()) return false;
  const Ship* first = repairers[0]->getShipPtr();
  const Player* owner = first != nullptr ? first->getPlayerOwner() : nullptr;
  sendAttackOrder(hunters, repairers, false, owner != nullptr ? static_cast<unsigned long>(owner->getPlayerIndex()) : 0,
                  true);
  return true;
}

bool AttackCaptureShipsFirst(const SquadronList& group, const Selection& targets) {
  Selection capturers;
  for (Sob* sob : targets) {
    Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
    const Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    // The test is whether the enemy squadron can capture at all, not whether it is capturing now.
    if (squadron != nullptr && squadron->canExecuteOrder(OT_Capture)) capturers.push_back(ship);
  }
  if (capturers.empty()) return false;
  sendAttackOrder(group, capturers, false, ownerIndex(group), true);
  return true;
}

void PositionDefenseFields(SquadronList& fieldShips, const SquadronList& attackers) {
  for (auto it = fieldShips.begin(); it != fieldShips.end();) {
    if ((*it)->tryToGetCommand(COMMAND_Guard) != nullptr) {
      // A field ship that already guards something keeps its order; only the remaining ones get
      // the new guard order.
      it = fieldShips.erase(it);
    } else {
      ++it;
    }
  }
  if (fieldShips.empty()) return;
  Selection guarded;
  // Every ship of the plain attackers is guarded, not just the first ship of each squadron.
  for (const Squadron* squadron : attackers)
    for (Sob* ship : squadron->getShips()) guarded.push_back(ship);
  sendGuardOrder(fieldShips, guarded, ownerIndex(fieldShips), false);
}

// On return capturers is empty: each squadron has either a capture order or a place in attackers.
// The caller relies on this, as it sends the capturers nothing itself.
void CaptureTargets(SquadronList& capturers, SquadronList& attackers, const Selection& targets) {
  if (capturers.empty()) return;
  std::vector<Ship*> capturable;
  for (Sob* sob : targets) {
    Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
    if (ship != nullptr && cpuAbilityView().isCapturable(*ship)) capturable.push_back(ship);
  }
  if (!capturable.empty()) {
    vector3 centre;
    AveragePos(capturers, centre);
    // Nearest first; equal distances keep the targets' order.
    std::stable_sort(capturable.begin(), capturable.end(), [&](const Ship* a, const Ship* b) {
      return CpuDistanceSqr(a->getPosition(), centre) < CpuDistanceSqr(b->getPosition(), centre);
    });
    const unsigned long player = ownerIndex(capturers);
    // Shared by all targets, so no squadron is assigned twice. With 4 capturers and free places 2,
    // 0 and 1, nearest first, the first target takes squadrons 0 and 1, the second is skipped, the
    // third takes 2, and 3 is left to attack.
    size_t next = 0;
    std::vector<Squadron*> pool(capturers.begin(), capturers.end());
    for (Ship* target : capturable) {
      if (next >= pool.size()) break;
      const int32_t free = cpuAbilityView().freeCapturePlaces(*target);
      if (free <= 0) continue;
      SquadronList taking(SquadronList::SL_NoObserve);
      for (int32_t k = 0; k < free && next < pool.size(); ++k) taking.push_back_no_find(pool[next++]);
      sendCaptureOrder(taking, target->getSobID(), player, false);
    }
    capturers.clear();
    // The list now holds only the squadrons that no target had room for; the loop below moves them
    // to the attackers.
    for (; next < pool.size(); ++next) capturers.push_back_no_find(pool[next]);
  }
  for (Squadron* squadron : capturers) attackers.push_back_no_find(squadron);
  capturers.clear();
}

void AttackSubSystems(SquadronList& hunters, SquadronList& attackers, const Selection& targets) {
  static const std::vector<std::string> kHunted = {"HEAVYFUSIONMISSILELAUNCHERBC", "BCIONBEAMTURRET",
                                                   "FRIGATEPRODUCTION", "CAPSHIPPRODUCTION"};
  Selection selected;
  // A lone hunter is not sent at subsystems; selected stays empty and the squadron joins the plain
  // attackers.
  if (hunters.size() >= 2) {
    for (Sob* sob : targets) {
      Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
      if (ship == nullptr) continue;
      Selection subs;
      cpuAbilityView().subSystemsOf(*ship, subs);
      for (Sob* sub : subs) {
        const std::string name = cpuAbilityView().subSystemTypeName(*sub);
        if (std::find(kHunted.begin(), kHunted.end(), name) == kHunted.end()) continue;
        selected.push_back(sub);
        // At most one subsystem per ship is chosen: the first hunted one in the order the view
        // lists them, whatever its place in kHunted.
        break;
      }
    }
  }
  if (selected.empty()) {
    // Hunters without a target must go back to attackers here, as the caller sends them no other
    // order.
    for (Squadron* squadron : hunters) attackers.push_back_no_find(squadron);
    hunters.clear();
    return;
  }
  sendAttackOrder(hunters, selected, false, ownerIndex(hunters), true);
}

}  // namespace CpuHelper
