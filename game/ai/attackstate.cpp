// The attack state: picks the fleet command's goal target for its group, weighs the group's
// strength against what waits on the way, moves it there in hops or by hyperspace, gathers it
// at a rendezvous, forms a strike group and engages; breaks off to defend own assets, and
// retreats or flees when outmatched.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/ai/countervalue.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cpusquadgroup.h"
#include "game/ai/cpustates.h"
#include "game/ai/cputarget.h"
#include "game/players/player.h"
#include "game/session/senders.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"

namespace {

// A missing squadron or one without a lead ship gives the origin, so callers need no null check.
vector3 leadPosition(const Squadron* squadron) {
  const Ship* lead = squadron != nullptr ? squadron->getLeadShip() : nullptr;
  return lead != nullptr ? lead->getPosition() : vector3::zero;
}

/// int(strength of a against b x factor) - strength of b against a.
int32_t scaledBalance(const CounterValue& a, const CounterValue& b, float factor) {
  // The product is cut to a whole number before the subtraction: strengths 7 and 3 with factor 0.5
  // give 3 - 3 = 0, not above zero. A positive result means a outweighs b even after scaling.
  return static_cast<int32_t>(static_cast<float>(EffectiveStrength(a, b)) * factor) - EffectiveStrength(b, a);
}

}  // namespace

// Runs one step of the state machine kept in m_subState: 0 choose a target and route, 1 travel to
// the rendezvous, 2 wait there for enough strength, 3 advance on the target, 4 defend, 5 retreat,
// 6 pass through a gate. The order of the checks is their priority: defending beats fleeing, and
// both beat fighting and travel. Every path answers true.
bool AttackState::Update() {
  CpuCommon& c = common();
  CpuFleetCommand* fleet = c.m_fleetCommand;
  if (fleet == nullptr) return true;
  const float now = CpuCommon::gameTime();
  const SquadronList& group = m_group.squadrons();
  // 1. Through a gate.
  if (m_subState == 6) {
    // No other order is given until the whole group is out of the gate and awake; then the route
    // is planned afresh from where it came out.
    if (m_group.IsAnySquadronInState(COMMAND_HyperspaceViaGate) || !m_group.AreAllAwake()) return true;
    m_subState = 0;
  }
  // 2. The target is gone or harmless.
  if (m_subState >= 1 && m_subState <= 3) {
    const BaseTarget* target = fleet->RetrieveAttackTarget(m_targetId);
    if (target == nullptr || target->targetSquadron() == nullptr || MilitaryTotal(target->threat()) == 0) {
      // Back to 0 so that step 6 can choose another target in this same update, unless the group
      // is in combat.
      m_subState = 0;
      m_targetId = 0;
    }
  }
  // 3. Own assets first.
  if (HandleDefendDecision()) return true;
  // 4. Flee.
  if (m_subState != 5 && c.m_levelOfDifficulty > 0 && CpuHelper::AnyUnderAttack(group) != nullptr &&
      CheckToSeeIfGroupShouldFlee()) {
    ++m_timesFled;
    return true;
  }
  // 5. Fighting.
  if (m_subState != 4 && m_subState != 5) {
    // Sub-states 4 and 5 skip this step, so a defending group keeps the time of its defend order
    // in m_lastCombat, which HandleDefendDecision measures from.
    const bool seesEnemy = c.m_blobManager != nullptr && CpuHelper::CanSeeEnemy(group, *c.m_blobManager);
    if (!m_group.IsAnySquadronInState(COMMAND_Attack) && !seesEnemy) {
      if (m_inCombat) {
        m_inCombat = false;
        // The fight may have moved the group or changed the odds, so target and route are chosen
        // again.
        m_subState = 0;
      }
      m_lastCombat = now;
    } else {
      m_inCombat = HandleTacticalCombat();
    }
  }
  // 6. and 7. On the way.
  if ((m_subState == 0 && !m_inCombat) || m_subState == 5) {
    // A retreating group comes here on each update too, so it can turn back to attack before it
    // reaches its retreat position.
    if (!SubState_Init()) return true;
  } else if (m_subState == 1) {
    SubState_MovingToRendezVous();
  }
  // Tested apart from the chain above because either of those steps may just have set 2, and the
  // group then engages without losing an update.
  if (m_subState == 2) SubState_ReadyToEngage();
  return true;
}

// Chooses a target and the first leg towards it, trying the group's own hyperspace, then a gate,
// then plain movement. False means no leg was started: there is no target, the odds are bad, or a
// retreating group holds back.
bool AttackState::SubState_Init() {
  CpuCommon& c = common();
  CpuFleetCommand& fleet = *c.m_fleetCommand;
  const SquadronList& group = m_group.squadrons();
  const BaseTarget* target = fleet.GetCurrentAttackTarget(m_group);
  if (target == nullptr || target->targetSquadron() == nullptr) return false;
  m_targetId = target->id();
  const vector3 from = m_group.position();
  vector3 to = target->getPosition();
  if (!ShouldGroupAttack(*target)) {
    RetreatBackToSafeSpot(false);
    return false;
  }
  // A retreating group stays in retreat only when all four hold: the scaled threat exceeds its own
  // strength, it is below the forced-attack size, and it would arrive sooner than the fleet's
  // minimum ETA for the target. It thus avoids arriving first and alone.
  if (m_subState == 5 &&
      static_cast<int32_t>(static_cast<float>(EffectiveStrength(target->threat(), m_group.value)) *
                           fleet.cp_initThreatModifier) > EffectiveStrength(m_group.value, target->threat()) &&
      group.size() < fleet.cp_forceAttackGroupSize &&
      CpuHelper::CalcETA(group, to) < fleet.MinETAToTarget(m_targetId, &m_group))
    return false;
  const float resources = c.m_player != nullptr ? static_cast<float>(c.m_player->getNumResourceUnits()) : 0.0f;
  if (Squadron* jumper = CpuHelper::CanGroupHyperspace_Special(group, to, resources)) {
    // Coinciding points have no direction between them, so a fixed one is used. The jump ends 3000
    // short of the target: from 0 to a target at 20000 it lands at 17000, near enough for
    // SubState_MovingToRendezVous to go on to 2.
    const vector3 toward = from == to ? vector3(0.0f, 0.0f, 1.0f) : CpuUnit(to - from);
    const vector3 destination = to - toward * 3000.0f;
    sendHyperspaceOrder(group, destination, leadPosition(jumper), false, player(), true);
    m_rendezvous = destination;
    m_subState = 1;
    return true;
  }
  const Squadron* gate = fleet.FindHyperspaceGateForPath(from, to, CpuHelper::MinSpeedOfGroup(group));
  const Ship* gateShip = gate != nullptr ? gate->getLeadShip() : nullptr;
  // More than 400 resource units must remain after the fee: with 1400 in hand a fee of 999 passes
  // and 1000 does not. From here on, to is the gate, so the distance below is measured to the
  // gate.
  if (gateShip != nullptr && static_cast<float>(CpuHelper::CostToUseHyperspaceGate(group, *gate)) < resources - 400.0f)
    to = gateShip->getPosition();
  else
    gateShip = nullptr;
  const float d = std::sqrt(CpuDistanceSqr(from, to));
  if (d >= 9500.0f) {
    // Each hop covers at most 3000 and stops no nearer than 9000: a distance of 20000 gives a hop
    // of 3000, 9500 gives 500. Since d is at least 9500 here, the divisions are by a nonzero
    // number.
    m_rendezvous = from + (to - from) * std::min((d - 9000.0f) / d, 3000.0f / d);
    sendMoveOrder(group, m_rendezvous, from, player(), true, false);
    m_subState = 1;
  } else if (gateShip == nullptr) {
    m_subState = 2;
  } else {
    sendHyperspaceViaGateOrder(group, gateShip->getSobID(), player());
    m_subState = 6;
  }
  return true;
}

bool AttackState::ShouldGroupAttack(const BaseTarget& target) {
  const CpuFleetCommand& fleet = *common().m_fleetCommand;
  CounterValue enemy, friendly;
  fleet.CalcThreatToTarget(m_group.position(), target.getPosition(), enemy);
  fleet.FriendlyValueToAttackTarget(target.id(), friendly);
  int32_t own = EffectiveStrength(friendly, enemy);
  // A retreating group counts only nine tenths of its strength, so it doesn't swing between attack
  // and retreat on a small change. With modifier 1, enemy 100 and own 105, a fresh group attacks
  // (balance -5), while a retreating one counts 94 and stays away (balance 6).
  if (m_subState == 5) own = static_cast<int32_t>(static_cast<float>(own) * 0.9f);
  m_balance = static_cast<int32_t>(static_cast<float>(EffectiveStrength(enemy, friendly)) * fleet.cp_initThreatModifier) - own;
  return m_balance < 1 || m_group.squadrons().size() >= fleet.cp_forceAttackGroupSize;
}

void AttackState::SubState_MovingToRendezVous() {
  CpuFleetCommand& fleet = *common().m_fleetCommand;
  const SquadronList& group = m_group.squadrons();
  const BaseTarget* target = fleet.RetrieveAttackTarget(m_targetId);
  if (target == nullptr) {
    m_targetId = 0;
    m_subState = 0;
    m_reorders = 0;
    return;
  }
  // The bounds are squared distances: 640000 is 800 squared, and 3240000 below is 1800 squared.
  if (CpuHelper::ClosestToPos(group, m_rendezvous) < 640000.0f) {
    if (CpuDistanceSqr(m_rendezvous, target->getPosition()) < 9500.0f * 9500.0f) {
      // There is no return here, so the check for idle stragglers below still runs before the
      // group engages.
      m_subState = 2;
      m_reorders = 0;
    } else if ((!m_group.IsAnySquadronInState(COMMAND_AttackMove) && !m_group.IsAnySquadronInState(COMMAND_Move)) ||
               CpuHelper::FurthestToPos(group, m_rendezvous) < 3240000.0f) {
      // The hop is over but the target is still far, so SubState_Init plans the next one at the
      // next update.
      m_subState = 0;
      m_reorders = 0;
      return;
    }
  }
  if (!m_group.IsAnySquadronInState(COMMAND_Idle)) {
    m_waitStart = 0.0f;
    return;
  }
  const float now = CpuCommon::gameTime();
  // Zero means the clock isn't running. It starts when some squadron is first seen idle, and the
  // group gets over three seconds to settle before stragglers are looked for.
  if (m_waitStart == 0.0f) m_waitStart = now;
  if (now - m_waitStart <= 3.0f) return;
  bool straggler = false;
  for (const Squadron* squadron : group) {
    const Ship* lead = squadron->getLeadShip();
    if (lead != nullptr && squadron->tryToGetCommand(COMMAND_Idle) != nullptr &&
        CpuDistanceSqr(lead->getPosition(), m_rendezvous) >= 1800.0f * 1800.0f)
      straggler = true;
  }
  if (straggler) {
    // Two repeated orders are allowed; when a third would be due, the route is planned anew
    // instead.
    if (m_reorders > 1) {
      m_subState = 0;
      m_reorders = 0;
      return;
    }
    // A straggler was found in the group, so it isn't empty and its first element exists.
    const int32_t owner = group[0]->getPlayerIndex();
    sendMoveOrder(group, m_rendezvous, leadPosition(group[0]), owner >= 0 ? static_cast<unsigned long>(owner) : player(),
                  true, false);
    ++m_reorders;
  }
  // Restarts the wait, so a repeated order has time to take effect before it is judged.
  m_waitStart = 0.0f;
}

void AttackState::SubState_ReadyToEngage() {
  CpuCommon& c = common();
  CpuFleetCommand& fleet = *c.m_fleetCommand;
  const SquadronList& group = m_group.squadrons();
  const BaseTarget* target = fleet.RetrieveAttackTarget(m_targetId);
  if (target == nullptr) {
    m_subState = 0;
    m_targetId = 0;
    return;
  }
  CounterValue ready, enemy;
  fleet.FriendlyValueReadyToEngageAttackTarget(m_targetId, ready);
  fleet.CalcThreatToTarget(m_group.position(), target->getPosition(), enemy);
  // The bar is a tenth lower than in ShouldGroupAttack. With modifier 1, an enemy strength of 100
  // counts as 90, so 90 ready is enough to engage.
  const float factor = fleet.cp_initThreatModifier * 0.9f;
  if (scaledBalance(enemy, ready, factor) < 1 || group.size() >= fleet.cp_forceAttackGroupSize) {
    // A strike group is formed only while nobody in the group is fighting, and before the move
    // order. The random number picks formation 0, 1 or 2.
    if (CpuHelper::AnyUnderAttackOrAttacking(group) == nullptr && target->threatScore() > 0)
      sendFormStrikeGroup(group, c.random() % 3, player());
    sendMoveOrder(group, target->getPosition(), m_group.position(), player(), true, false);
    m_lastCombat = CpuCommon::gameTime();
    m_subState = 3;
    return;
  }
  CounterValue all;
  fleet.FriendlyValueToAttackTarget(m_targetId, all);
  // If the strength ready now is too small but all that is assigned to the target would do,
  // nothing is ordered and the group waits in 2. It retreats only when even the full strength
  // falls short.
  if (scaledBalance(enemy, all, factor) > 0) RetreatBackToSafeSpot(true);
}

void AttackState::RetreatBackToSafeSpot(bool safe) {
  CpuFleetCommand& fleet = *common().m_fleetCommand;
  const SquadronList& group = m_group.squadrons();
  const vector3 from = m_group.position();
  const bool found = safe ? fleet.GetSafeRetreatPos(from, m_retreat) : fleet.GetBestDefendPosition(from, m_retreat, 6000.0f);
  // With no position found the group gathers where it is.
  if (!found) m_retreat = from;
  // 6250000 is 2500 squared, matching the sphere below. Only squadrons outside it are ordered
  // back, and only on entering 5, so later calls don't repeat the order.
  if (CpuHelper::FurthestToPos(group, m_retreat) >= 6250000.0f) {
    if (m_subState != 5) {
      SquadronList outside(SquadronList::SL_NoObserve);
      CpuHelper::GetSquadronsOutsideSphere(group, m_retreat, 2500.0f, outside);
      if (!outside.empty()) sendMoveOrder(outside, m_retreat, leadPosition(outside[0]), player(), false, false);
      m_subState = 5;
    }
  } else {
    m_subState = 0;
  }
  // The target is dropped on every path, so the next attempt starts with a new choice.
  fleet.ClearAttackTarget();
  m_targetId = 0;
}

bool AttackState::CheckToSeeIfGroupShouldFlee() {
  CpuCommon& c = common();
  const SquadronList& group = m_group.squadrons();
  // A group of forced-attack size never flees, just as it attacks whatever the odds.
  if (group.size() >= c.m_fleetCommand->cp_forceAttackGroupSize || c.m_blobManager == nullptr) return false;
  SquadronList friendly(SquadronList::SL_NoObserve), enemies(SquadronList::SL_NoObserve);
  c.m_blobManager->GetShipsInBlobs(group, friendly, enemies);
  vector3 centre;
  CpuHelper::AveragePos(group, centre);
  Selection visible;
  CpuHelper::GetVisibleSelection(static_cast<int32_t>(player()), centre, enemies, visible, FLT_MAX, 49000000.0f);
  if (visible.empty()) return false;
  CounterValue enemy, own;
  CalcSelectionListValue(visible, enemy);
  CalcSquadronListValue(friendly, own);
  // Flight needs odds of more than two to one and pursuers slower than the slowest friend, since
  // faster ones would catch the group anyway. Enemy 300 against own 140 gives 150 - 140 = 10,
  // enough to flee.
  if (scaledBalance(enemy, own, 0.5f) > 0 &&
      CpuHelper::AvgSpeedOfGroup(enemies) < CpuHelper::MinSpeedOfGroup(friendly)) {
    RetreatBackToSafeSpot(true);
    return true;
  }
  return false;
}

// True means that orders were given for defence and Update must stop there; false lets the attack
// go on.
bool AttackState::HandleDefendDecision() {
  CpuCommon& c = common();
  CpuFleetCommand& fleet = *c.m_fleetCommand;
  if (m_subState == 4) {
    const BaseTarget* defended = fleet.RetrieveDefendTarget(m_defendTargetId);
    if (defended == nullptr || MilitaryTotal(defended->threat()) == 0) {
      m_subState = 0;
      m_defendTargetId = 0;
    }
  }
  if (!fleet.UnderAttack()) return false;
  const float now = CpuCommon::gameTime();
  BaseTarget* target = fleet.FindBestDefendTargetForAttackers(m_group);
  // Defend orders are renewed only after more than five seconds; until then the group stays in 4
  // and keeps its present orders.
  if (target == nullptr || (m_subState == 4 && now - m_lastCombat <= 5.0f)) return false;
  if (ProcessHyperspace(target->getPosition(), 6, false)) return true;
  if (CpuHelper::AttackEnemyAtDefendTarget(m_group.squadrons(), *target, c, c.m_levelOfDifficulty > 0,
                                           target == fleet.GetMarineDefendTarget(), &m_selection)) {
    m_subState = 4;
    m_defendTargetId = target->id();
    m_lastCombat = now;
    return true;
  }
  // No attack order came about, so the group returns to choosing an attack target, whichever
  // sub-state it was in.
  m_subState = 0;
  m_defendTargetId = 0;
  return false;
}

// The answer becomes m_inCombat in Update. True keeps the group out of sub-state 0's travel
// planning; false lets the march resume.
bool AttackState::HandleTacticalCombat() {
  CpuCommon& c = common();
  const float now = CpuCommon::gameTime();
  // While fighting, targets are reconsidered only every five seconds; first contact isn't delayed,
  // as m_inCombat is still false then.
  if (m_inCombat && now - m_lastCombat < 5.0f) return true;
  m_lastCombat = now;
  const SquadronList& group = m_group.squadrons();
  if (CpuHelper::AttackAllNearby(group, c, c.m_levelOfDifficulty > 0, &m_selection)) return true;
  const bool attacking = m_inCombat || m_group.IsAnySquadronInState(COMMAND_Attack);
  if ((m_subState == 1 || m_subState == 2) && attacking) {
    SquadronList outside(SquadronList::SL_NoObserve);
    // Nothing nearby is left to attack, so squadrons drawn away by the fight are called back to
    // the rendezvous.
    CpuHelper::GetSquadronsOutsideSphereOrInAttackState(group, m_rendezvous, 1800.0f, outside);
    if (!outside.empty()) sendMoveOrder(outside, m_rendezvous, leadPosition(outside[0]), player(), false, false);
    m_inCombat = false;
  } else if (m_subState == 3) {
    const BaseTarget* target = c.m_fleetCommand->RetrieveAttackTarget(m_targetId);
    if (target == nullptr) {
      m_targetId = 0;
      m_subState = 0;
      return false;
    }
    // Fighting replaced the advance order, so it is given again.
    sendMoveOrder(group, target->getPosition(), m_group.position(), player(), true, false);
    m_inCombat = false;
  } else if (m_subState == 0 && attacking) {
    m_inCombat = false;
  }
  return false;
}

// Gives squadrons the order that fits the present sub-state, without changing that sub-state. In
// 2, 4 and 6 no order is given.
void AttackState::ReIssue(const SquadronList& squadrons) {
  if (squadrons.empty()) return;
  CpuFleetCommand* fleet = common().m_fleetCommand;
  if (fleet == nullptr) return;
  const int32_t owner = squadrons[0]->getPlayerIndex();
  const unsigned long p = owner >= 0 ? static_cast<unsigned long>(owner) : player();
  const vector3 from = leadPosition(squadrons[0]);
  switch (m_subState) {
    case 1:
      sendMoveOrder(squadrons, m_rendezvous, from, p, true, false);
      break;
    case 3:
      if (const BaseTarget* target = fleet->RetrieveAttackTarget(m_targetId))
        sendMoveOrder(squadrons, target->getPosition(), from, p, true, false);
      else
        m_targetId = 0;
      break;
    case 5:
      sendMoveOrder(squadrons, m_retreat, from, p, false, false);
      break;
    case 0:
      if (!m_inCombat) {
        if (fleet->GetBestDefendPosition(m_group.position(), m_retreat, 6000.0f))
          sendMoveOrder(squadrons, m_retreat, from, p, true, false);
      } else {
        // Puts the last combat far in the past, so that the five-second wait in
        // HandleTacticalCombat is over and the next update gives fresh attack orders.
        m_lastCombat = -100.0f;
      }
      break;
    default:
      break;
  }
}
