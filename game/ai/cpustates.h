#pragma once
// The states of a squad group. Each is a small machine with numbered sub-states that turns the
// fleet command's view (targets, threats, positions, blobs) into player orders for its group,
// sent through the order senders with the index of the group's owner. The group embeds one of
// each kind and runs the current one every decision pass.
//
// Idle sub-states: 0 choose, 1 holding, 3 fighting, 4 regrouping. Attack: 0 choose a target,
// 1 moving to the rendezvous, 2 ready to engage, 3 engaging, 4 defending an own asset,
// 5 retreating, 6 travelling through a gate. Defend: 0 choose, 1 (treated like 2), 2 holding
// the defend position, 3 fighting at the target, 4 travelling through a gate. Scout: 0 choose,
// 1 travelling, 2 halted at an enemy blob, 3 fleeing. One-shot: 0 not yet moved, 1 done.
//
// The group's position is its lead squadron's lead ship's; now is the game time in seconds.
// Random numbers come from the computer player's stream (CpuCommon::random). Main thread only.

#include <cstdint>

#include "core/math/vector.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"

class BaseTarget;
class CpuBlob;
class CpuCommon;
class CpuSquadGroup;
class Ship;

class CpuState {
 public:
  explicit CpuState(CpuSquadGroup& group) : m_group(group) {}
  virtual ~CpuState() = default;
  CpuState(const CpuState&) = delete;
  CpuState& operator=(const CpuState&) = delete;

  /// False when the state is finished (the group goes back to idle).
  virtual bool Update() = 0;
  /// The group's state number (CpuSquadGroup::SquadState).
  virtual int32_t GetType() const = 0;
  /// Gives squadrons that just joined the group the state's current order.
  virtual void ReIssue(const SquadronList& /*squadrons*/) {}
  virtual int32_t getSubState() const { return m_subState; }
  /// The target the state goes for (attack, defend or scout target id; 0: none).
  uint32_t getTargetId() const { return m_targetId; }
  /// Starts over: sub-state 0, no target.
  void Enter() {
    m_subState = 0;
    m_targetId = 0;
  }

 protected:
  CpuCommon& common() const;
  unsigned long player() const;
  /// Jumps the group to destination when it lies 10000 or more away: by a battlecruiser's
  /// hyperspace module, else through a gate (then sub-state gateSubState). defend: a module
  /// jump is ordered only while its squadron has no hyperspace command.
  bool ProcessHyperspace(const vector3& destination, int32_t gateSubState, bool defend);
  /// A uniform value in [low, high] from the computer player's stream.
  float uniform(float low, float high) const;

  CpuSquadGroup& m_group;
  int32_t m_subState = 0;
  uint32_t m_targetId = 0;
};

/// The sum of the military totals of the squadrons whose lead ship lies within radius of point.
int32_t ThreatLevelWithinRadius(const SquadronList& squadrons, const vector3& point, float radius);
/// The squadrons' average lead position to out; the smallest squared distance from point to a
/// lead ship (the largest float when there is none).
float AverageDistFromPoint(const SquadronList& squadrons, const vector3& point, vector3& out);

class IdleState : public CpuState {
 public:
  using CpuState::CpuState;
  bool Update() override;
  int32_t GetType() const override { return 0; }
  const vector3& defendPosition() const { return m_defendPosition; }

 private:
  bool HandleTacticalCombat();
  vector3 m_defendPosition = vector3::zero;
  float m_lastCombat = 0.0f;
};

class AttackState : public CpuState {
 public:
  using CpuState::CpuState;
  bool Update() override;
  int32_t GetType() const override { return 1; }
  void ReIssue(const SquadronList& squadrons) override;
  const vector3& rendezvous() const { return m_rendezvous; }
  const vector3& retreatPoint() const { return m_retreat; }
  int32_t balance() const { return m_balance; }
  /// How often the flee branch has sent the group back to a safe spot.
  uint32_t timesFled() const { return m_timesFled; }

 private:
  bool SubState_Init();
  bool ShouldGroupAttack(const BaseTarget& target);
  void SubState_MovingToRendezVous();
  void SubState_ReadyToEngage();
  void RetreatBackToSafeSpot(bool safe);
  bool CheckToSeeIfGroupShouldFlee();
  bool HandleDefendDecision();
  bool HandleTacticalCombat();

  Selection m_selection;
  int32_t m_balance = 0;
  vector3 m_rendezvous = vector3::zero;
  vector3 m_retreat = vector3::zero;
  float m_lastCombat = 0.0f;
  uint32_t m_defendTargetId = 0;
  float m_waitStart = 0.0f;
  bool m_inCombat = false;
  int32_t m_reorders = 0;
  uint32_t m_timesFled = 0;
};

class DefendState : public CpuState {
 public:
  using CpuState::CpuState;
  bool Update() override;
  int32_t GetType() const override { return 2; }
  void ReIssue(const SquadronList& squadrons) override;

 private:
  float m_lastCombat = 0.0f;
};

class ScoutState : public CpuState {
 public:
  using CpuState::CpuState;
  bool Update() override;
  int32_t GetType() const override { return 3; }
  const vector3& destination() const { return m_destination; }
  const vector3& fleePoint() const { return m_fleePoint; }

 private:
  bool HandleUnderAttack(const Ship& ship, const CpuBlob* blob);
  vector3 m_destination = vector3::zero;
  vector3 m_fleePoint = vector3::zero;
};

class OneShotState : public CpuState {
 public:
  using CpuState::CpuState;
  bool Update() override;
  int32_t GetType() const override { return 4; }
  const vector3& destination() const { return m_destination; }

 private:
  vector3 m_destination = vector3::zero;
};
