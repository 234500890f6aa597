/*
 * Decides what a computer player's group does at each decision pass while it is idle, defending,
 * scouting or on a one-shot move. The Update methods take targets and positions from the fleet
 * command and send orders in the player's name, while m_subState remembers how far the state has
 * got so that an order is not repeated at every pass. Returning false tells the group that the
 * state is finished. Many distances are compared squared, so a limit such as 6250000 stands for
 * 2500 units.
 */
#include "game/ai/cpustates.h"

#include <cfloat>

#include "game/ai/countervalue.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cpusquadgroup.h"
#include "game/ai/cputarget.h"
#include "game/players/player.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/squadrons/command.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

namespace {

vector3 stateLeadPosition(const Squadron* squadron) {
  const Ship* lead = squadron != nullptr ? squadron->getLeadShip() : nullptr;
  return lead != nullptr ? lead->getPosition() : vector3::zero;
}

}  // namespace

CpuCommon& CpuState::common() const { return m_group.common(); }

unsigned long CpuState::player() const {
  const Player* p = common().m_player;
  return p != nullptr && p->getPlayerIndex() >= 0 ? static_cast<unsigned long>(p->getPlayerIndex()) : 0;
}

// The divisor is 2 to the 32nd, so a draw of 2147483648 between -4000 and 4000 gives 0.
float CpuState::uniform(float low, float high) const {
  const double r = common().random();
  return static_cast<float>(low + (high - low) * r / 4294967296.0);
}

// Returns true only after sending a hyperspace order, so the caller must then send no move of its
// own. A jump by the group itself is tried first, then a gate; only the gate route changes the
// sub-state, which lets the caller wait for the passage to end.
bool CpuState::ProcessHyperspace(const vector3& destination, int32_t gateSubState, bool defend) {
  const vector3 at = m_group.position();
  // 1e8 is 10000 squared: a shorter trip is flown normally.
  if (CpuDistanceSqr(at, destination) < 1e8f) return false;
  CpuCommon& c = common();
  const SquadronList& group = m_group.squadrons();
  const float resources = c.m_player != nullptr ? static_cast<float>(c.m_player->getNumResourceUnits()) : 0.0f;
  if (Squadron* jumper = CpuHelper::CanGroupHyperspace_Special(group, destination, resources)) {
    if (!defend || jumper->tryToGetCommand(COMMAND_Hyperspace) == nullptr) {
      sendHyperspaceOrder(group, destination, stateLeadPosition(jumper), false, player(), true);
      return true;
    }
  }
  if (c.m_fleetCommand == nullptr) return false;
  const Squadron* gate = c.m_fleetCommand->FindHyperspaceGateForPath(at, destination, CpuHelper::MinSpeedOfGroup(group));
  const Ship* gateShip = gate != nullptr ? gate->getLeadShip() : nullptr;
  // The fee must leave more than 400 units in hand: with 1000 units, a gate costing 599 is used
  // and one costing 600 is not.
  if (gateShip != nullptr && static_cast<float>(CpuHelper::CostToUseHyperspaceGate(group, *gate)) < resources - 400.0f) {
    sendHyperspaceViaGateOrder(group, gateShip->getSobID(), player());
    m_subState = gateSubState;
    return true;
  }
  return false;
}

// A squadron counts with its whole value or not at all, depending on its lead ship alone.
int32_t ThreatLevelWithinRadius(const SquadronList& squadrons, const vector3& point, float radius) {
  int32_t total = 0;
  for (Squadron* squadron : squadrons) {
    const Ship* lead = squadron != nullptr ? squadron->getLeadShip() : nullptr;
    if (lead == nullptr || CpuDistanceSqr(lead->getPosition(), point) > radius * radius) continue;
    CounterValue value;
    CalcSquadronValue(squadron, value);
    total += MilitaryTotal(value);
  }
  return total;
}

// Gives back two results: the squared distance from the point to the nearest lead ship, and in out
// the average position of the lead ships. Without a lead ship the result is FLT_MAX, which callers
// read as far away.
float AverageDistFromPoint(const SquadronList& squadrons, const vector3& point, vector3& out) {
  float closest = FLT_MAX;
  vector3 sum = vector3::zero;
  int count = 0;
  for (Squadron* squadron : squadrons) {
    const Ship* lead = squadron != nullptr ? squadron->getLeadShip() : nullptr;
    if (lead == nullptr) continue;
    sum += lead->getPosition();
    ++count;
    const float d = CpuDistanceSqr(lead->getPosition(), point);
    if (d < closest) closest = d;
  }
  out = count > 0 ? sum * (1.0f / static_cast<float>(count)) : vector3::zero;
  return closest;
}

// ---- idle ------------------------------------------------------------------------------------

bool IdleState::HandleTacticalCombat() {
  CpuCommon& c = common();
  CpuFleetCommand* fleet = c.m_fleetCommand;
  const float now = CpuCommon::gameTime();
  if (fleet != nullptr && fleet->UnderAttack()) {
    if (BaseTarget* target = fleet->FindClosestThreatenedDefendTarget(m_group.position(), 8000.0f)) {
      // A new fight is ordered at once; after that the attack is repeated only when more than 5
      // units of game time have passed, so an order at 100 is not renewed until after 105.
      if (m_subState != 3 || now - m_lastCombat > 5.0f) {
        CpuHelper::AttackEnemyAtDefendTarget(m_group.squadrons(), *target, c, c.m_levelOfDifficulty > 0,
                                             target == fleet->GetMarineDefendTarget());
        m_subState = 3;
        m_lastCombat = now;
      }
      return true;
    }
  }
  m_lastCombat = now;
  // Back to 0 after a fight, so that Update checks the group's distance from its defend position
  // again.
  if (m_subState == 3) m_subState = 0;
  return false;
}

// Keeps a military group near the best defend position. Sub-state 0 has yet to check its place, 1
// has been placed, 4 has been called back after straying, and 3 is the fight run by
// HandleTacticalCombat, which takes precedence over all of this.
bool IdleState::Update() {
  if (m_group.type() != CpuSquadGroup::Military) return true;
  if (HandleTacticalCombat()) return true;
  CpuFleetCommand* fleet = common().m_fleetCommand;
  const vector3 at = m_group.position();
  vector3 p;
  if (fleet == nullptr || !fleet->GetBestDefendPosition(at, p, 8000.0f)) return true;
  m_defendPosition = p;
  const SquadronList& group = m_group.squadrons();
  const float furthest = CpuHelper::FurthestToPos(group, p);
  SquadronList outside(SquadronList::SL_NoObserve);
  if (m_subState == 1 && furthest > 6250000.0f) {
    CpuHelper::GetSquadronsOutsideSphereOrInAttackState(group, p, 2500.0f, outside);
    if (!outside.empty()) sendMoveOrder(group, p, at, player(), false, false);
    // Holding 4 until the furthest squadron is within the radius keeps the recall from being sent
    // at every pass; the last branch then returns to 1, which makes a new recall possible.
    m_subState = 4;
  } else if (m_subState == 0) {
    CpuHelper::GetSquadronsOutsideSphere(group, p, 2500.0f, outside);
    if (!outside.empty()) sendMoveOrder(group, p, at, player(), true, false);
    m_subState = 1;
  } else if (m_subState == 4 && furthest <= 6250000.0f) {
    m_subState = 1;
  }
  return true;
}

// ---- defend ----------------------------------------------------------------------------------

bool DefendState::Update() {
  CpuCommon& c = common();
  CpuFleetCommand* fleet = c.m_fleetCommand;
  if (fleet == nullptr) return true;
  // Sub-state 4 is a gate passage. New orders wait until no squadron carries the gate command and
  // all are awake.
  if (m_subState == 4) {
    if (m_group.IsAnySquadronInState(COMMAND_HyperspaceViaGate) || !m_group.AreAllAwake()) return true;
    m_subState = 0;
  }
  const BaseTarget* stored = fleet->RetrieveDefendTarget(m_targetId);
  // A stored target that is gone, or whose threat is below 6, resets the state, so with a calm
  // target the positions below are checked again at each pass.
  if (stored == nullptr || MilitaryTotal(stored->threat()) < 6) {
    m_subState = 0;
    m_targetId = 0;
  }
  const vector3 at = m_group.position();
  const SquadronList& group = m_group.squadrons();
  const TargetList& targets = fleet->GetDefendTargetList();
  const BestDefendScore score(at, group, c);
  BaseTarget* best = nullptr;
  float bestScore = -FLT_MAX;
  for (size_t i = 0; i < targets.size(); ++i) {
    const float s = score(targets[i]);
    // The strict comparison lets the first of equally scored targets win. The choice is made
    // afresh at each pass, so the group can change targets.
    if (s > bestScore) {
      bestScore = s;
      best = &targets[i];
    }
  }
  if (best == nullptr) return true;
  m_targetId = best->id();
  const float now = CpuCommon::gameTime();
  // Without a blob, or with a threat below 3, there is nothing worth attacking and the group only
  // takes up its position.
  if (best->blob() == nullptr || MilitaryTotal(best->threat()) < 3) {
    if (m_subState == 3) {
      m_subState = 0;
      m_lastCombat = now;
    }
    vector3 p;
    if (m_subState == 0 && fleet->GetBestDefendPosition(best->getPosition(), p, 6000.0f)) {
      SquadronList outside(SquadronList::SL_NoObserve);
      CpuHelper::GetSquadronsOutsideSphereOrInAttackState(group, p, 2500.0f, outside);
      if (!outside.empty()) {
        // A jump returns before sub-state 2 is set: a gate passage has set 4, while the group's
        // own jump leaves 0 and the positions are checked again next pass.
        if (ProcessHyperspace(p, 4, true)) return true;
        sendMoveOrder(outside, p, at, player(), true, false);
      }
      m_subState = 2;
    }
    return true;
  }
  if (ProcessHyperspace(best->getPosition(), 4, true)) return true;
  if (now - m_lastCombat > 5.0f) {
    CpuHelper::AttackEnemyAtDefendTarget(group, *best, c, c.m_levelOfDifficulty > 0,
                                         best == fleet->GetMarineDefendTarget());
    m_lastCombat = now;
  }
  m_subState = 3;
  return true;
}

void DefendState::ReIssue(const SquadronList& squadrons) {
  CpuFleetCommand* fleet = common().m_fleetCommand;
  const BaseTarget* target = fleet != nullptr ? fleet->RetrieveDefendTarget(m_targetId) : nullptr;
  if (target == nullptr) {
    m_targetId = 0;
    return;
  }
  vector3 p;
  // Newcomers are sent to the post only while the group is holding one. During a fight they need
  // nothing here, because the next attack order goes to the whole group.
  if ((m_subState == 1 || m_subState == 2) && fleet->GetBestDefendPosition(target->getPosition(), p, 6000.0f))
    sendMoveOrder(squadrons, p, m_group.position(), player(), true, false);
}

// ---- scout -----------------------------------------------------------------------------------

bool ScoutState::HandleUnderAttack(const Ship& ship, const CpuBlob* blob) {
  if (blob == nullptr || blob->enemiesNear.empty()) return false;
  const vector3 at = ship.getPosition();
  const Squadron* squadron = ship.getSquadron();
  // A scout that is not being attacked flees only if the blob's enemies total at least 3 and those
  // within 2800 units also total at least 3.
  if (squadron == nullptr || !squadron->isBeingAttacked()) {
    if (MilitaryTotal(blob->enemyValue) < 3 || ThreatLevelWithinRadius(blob->enemiesNear, at, 2800.0f) < 3)
      return false;
  }
  vector3 average;
  // 7840000 is 2800 squared, so even an attacked scout stays when the nearest enemy leader is that
  // far off. The call also fills average, which the flight direction needs.
  if (AverageDistFromPoint(blob->enemiesNear, at, average) >= 7840000.0f) return false;
  const vector3 toward = CpuUnit(average - at);
  // A quarter turn in the horizontal plane: toward (1, 0, 0) gives side (0, 0, -1).
  const vector3 side(toward.z, 0.0f, -toward.x);
  m_fleePoint = at - toward * 5000.0f + side * uniform(-4000.0f, 4000.0f);
  const float lift = uniform(-4000.0f, 4000.0f);
  vector3 clipped = m_fleePoint;
  // A flee point beyond the world bounds is replaced by an idle scouting position, or by its
  // clipped form when none is found.
  if (universe != nullptr && universe->clipToWorldBoundsInner(clipped)) {
    CpuFleetCommand* fleet = common().m_fleetCommand;
    if (fleet == nullptr || !fleet->FindGoodIdleScoutPosition(at, m_fleePoint)) m_fleePoint = clipped;
  }
  m_fleePoint.y += lift;
  sendMoveOrder(m_group.squadrons(), m_fleePoint, at, player(), false, false);
  m_subState = 3;
  return true;
}

// Sub-state 0 picks a destination, 1 travels to it, 2 halts to watch a strong enemy and 3 flees. A
// group without a lead ship ends the state.
bool ScoutState::Update() {
  Squadron* lead = m_group.getLeadSquadron();
  const Ship* ship = lead != nullptr ? lead->getLeadShip() : nullptr;
  if (ship == nullptr) return false;
  CpuCommon& c = common();
  CpuFleetCommand* fleet = c.m_fleetCommand;
  if (fleet == nullptr) return true;
  const CpuBlob* blob = c.m_blobManager != nullptr ? c.m_blobManager->FindBlob(lead) : nullptr;
  const SquadronList& group = m_group.squadrons();
  const vector3 at = ship->getPosition();
  switch (m_subState) {
    case 0: {
      if (lead->getTactics() != Passive) sendSetTactics(group, Passive, player());
      // A target id still held means m_destination is still good and is used again; 0 asks for a
      // new one.
      if (m_targetId == 0) {
        const BaseTarget* target = fleet->GetNextScoutTarget(m_group);
        if (target == nullptr) {
          if (!fleet->FindGoodIdleScoutPosition(m_group.position(), m_destination)) return true;
        } else {
          const vector3 goal = target->getPosition();
          const vector3 toward = CpuUnit(goal - m_group.position());
          const vector3 side(toward.z, 0.0f, -toward.x);
          m_destination = goal + side * uniform(-4000.0f, 4000.0f);
          // A draw of 30 goes 4000 below the target and one of 80 goes 4000 above, so the scout
          // heads past it and not straight at it.
          m_destination.y += uniform(0.0f, 100.0f) <= 50.0f ? -4000.0f : 4000.0f;
          m_targetId = target->id();
        }
      }
      sendMoveOrder(group, m_destination, m_group.position(), player(), false, false);
      m_subState = 1;
      return true;
    }
    case 1: {
      if (HandleUnderAttack(*ship, blob)) return true;
      // Watching starts above 10 and ends below 10, so a total of exactly 10 changes nothing and
      // the scout does not flip between the two.
      if (blob != nullptr && !blob->enemiesNear.empty() && MilitaryTotal(blob->enemyValue) > 10) {
        sendHaltOrder(group, player(), false);
        m_subState = 2;
        return true;
      }
      if (CpuDistanceSqr(at, m_destination) < 1500.0f * 1500.0f) {
        sendHaltOrder(group, player(), false);
        m_subState = 0;
        m_targetId = 0;
        return true;
      }
      const Command* active = lead->getActiveCommand();
      // A lead squadron that has gone idle short of its destination ends the state; having no
      // active command at all does not.
      return active == nullptr || active->getCommandType() != COMMAND_Idle;
    }
    case 2:
      if (HandleUnderAttack(*ship, blob)) return true;
      if (blob == nullptr || blob->enemiesNear.empty() || MilitaryTotal(blob->enemyValue) < 10) {
        sendMoveOrder(group, m_destination, at, player(), false, false);
        m_subState = 1;
      }
      return true;
    case 3:
      if (CpuDistanceSqr(at, m_fleePoint) < 1000.0f * 1000.0f) {
        if (!lead->isBeingAttacked()) {
          sendHaltOrder(group, player(), false);
          m_targetId = 0;
          m_subState = 0;
        } else {
          // Still under fire at the flee point, so a new one is chosen; if that declines,
          // sub-state 3 stays and the next pass tries again.
          HandleUnderAttack(*ship, blob);
        }
      }
      return true;
    default:
      return true;
  }
}

// ---- one-shot --------------------------------------------------------------------------------

bool OneShotState::Update() {
  // Once its single move is dealt with, the state returns true without acting and stays current
  // until another state is requested.
  if (m_subState != 0) return true;
  const Squadron* lead = m_group.getLeadSquadron();
  if (lead == nullptr || !lead->canExecuteOrder(OT_Move)) {
    m_subState = 1;
    return true;
  }
  CpuFleetCommand* fleet = common().m_fleetCommand;
  const vector3 at = m_group.position();
  vector3 p;
  // Sub-state 0 is kept when no position is found, so the next pass tries again.
  if (fleet == nullptr || !fleet->GetBestDefendPosition(at, p, 4000.0f)) return true;
  p.y += uniform(-1500.0f, 1500.0f);
  p.x += uniform(-1500.0f, 1500.0f);
  m_destination = p;
  sendMoveOrder(m_group.squadrons(), p, at, player(), false, false);
  m_subState = 1;
  return true;
}
