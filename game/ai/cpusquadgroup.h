#pragma once
// CpuSquadGroup: a handful of a computer player's squadrons that act together under one state
// (idle, attack, defend, scout, one-shot). The fleet command makes, merges, splits and saves
// groups and asks them to change state; the current state (cpustates.h) gives the group's
// orders at every decision pass. The first squadron is the lead squadron. Main thread only.

#include <cstdint>

#include "core/math/vector.h"
#include "game/ai/countervalue.h"
#include "game/ai/cpustates.h"
#include "game/squadrons/squadronlist.h"

class CpuCommon;
class SaveStream;

class CpuSquadGroup {
 public:
  enum GroupType : int32_t { Military = 0, Scouts = 1, Builders = 2, HyperspaceGates = 3, Platforms = 4 };
  enum SquadState : int32_t { Idle = 0, Attack = 1, Defend = 2, Scout = 3, OneShot = 4, NumStates = 5 };

  CpuSquadGroup(CpuCommon& common, GroupType type) : m_common(common), m_type(type) {}
  /// The restore form: reads a saved group (see restore); check stream's failure.
  CpuSquadGroup(CpuCommon& common, SaveStream& stream);
  CpuSquadGroup(const CpuSquadGroup&) = delete;
  CpuSquadGroup& operator=(const CpuSquadGroup&) = delete;
  /// Reads a saved group, keeping the squadrons that still exist; null (with the stream's
  /// failure) when it is cut short or its squadron count exceeds the bytes left.
  static CpuSquadGroup* restore(CpuCommon& common, SaveStream& stream);

  /// Appends squadron; the current state gives it its order.
  void push_back(Squadron* squadron);
  /// push_back of each of other's squadrons, in order.
  void merge(const CpuSquadGroup& other);
  Squadron* getLeadSquadron() const { return m_squadrons.empty() ? nullptr : m_squadrons[0]; }
  /// Some ship of some squadron is not dead.
  bool alive() const;
  bool AreAllAwake() const;
  bool IsAnySquadronInState(int32_t commandType) const;
  /// Enters state (0 to 4) and makes it current; other values are ignored.
  void SendOrderRequest(int32_t state);
  /// Runs the current state; the idle state becomes current when it is finished.
  void Update();
  void save(SaveStream& stream) const;

  int32_t getState() const { return m_current->GetType(); }
  int32_t getSubState() const { return m_current->getSubState(); }
  /// The current state's target id (attack, defend or scout target; 0: none).
  uint32_t getTargetId() const { return m_current->getTargetId(); }
  CpuState& currentState() const { return *m_current; }
  IdleState& idleState() { return m_idle; }
  AttackState& attackState() { return m_attack; }
  DefendState& defendState() { return m_defend; }
  ScoutState& scoutState() { return m_scout; }
  OneShotState& oneShotState() { return m_oneShot; }
  CpuCommon& common() const { return m_common; }
  GroupType type() const { return m_type; }
  bool ready() const { return m_ready; }
  void setReady(bool ready) { m_ready = ready; }
  const SquadronList& squadrons() const { return m_squadrons; }
  SquadronList& squadrons() { return m_squadrons; }
  /// The lead squadron's lead ship position (the origin without one).
  vector3 position() const;
  CounterValue value;
  vector3 averagePosition = vector3::zero;

 private:
  CpuCommon& m_common;
  bool read(SaveStream& stream);

  SquadronList m_squadrons;
  CpuState* m_current = &m_idle;
  bool m_ready = false;
  IdleState m_idle{*this};
  AttackState m_attack{*this};
  DefendState m_defend{*this};
  ScoutState m_scout{*this};
  OneShotState m_oneShot{*this};
  GroupType m_type;
};
