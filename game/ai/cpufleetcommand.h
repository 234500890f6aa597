#pragma once
// CpuFleetCommand: the military brain of one computer player. It sorts the player's own
// squadrons into squad groups, keeps the defend targets (its own assets) and the attack
// targets (the enemy's), measures every player's fleet, decides which groups attack, merges
// and splits groups, switches passive abilities, and answers the groups' questions about where
// to defend, retreat, scout and which target to go for. The script steers it only through its
// functions ("AttackNow" ...) and tunables ("cp_*"); the computer player's think runs the rest.
// Saved as the chunk "CpuFleetCommand" inside the record's chunk; not deterministic. Main
// thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "game/ai/countervalue.h"
#include "game/ai/cpumanagers.h"
#include "game/ai/cpusquadgroup.h"
#include "lua/luabinding.h"

class BaseTarget;
struct SaveData;
class Player;
class TargetList;

class CpuFleetCommand : public CpuSavedManager {
 public:
  /// The chosen enemy's saved index when there is none.
  static constexpr unsigned kNoEnemy = 666;
  /// The most players a game has.
  static constexpr int kMaxPlayers = 6;

  /// Binds the script functions, then the tunables, into the record's state.
  explicit CpuFleetCommand(CpuCommon& common);
  ~CpuFleetCommand() override;
  const char* saveToken() override { return "CpuFleetCommand"; }
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;

  // ---- squadrons ------------------------------------------------------------------------------
  virtual void AddSquadron(Squadron* squadron);
  virtual void RemoveSquadron(Squadron* squadron);
  /// A squadron starting a jump (leaving) stops being defended; one arriving is again.
  virtual void HyperspaceSquadron(Squadron* squadron, bool leaving);
  virtual void AddEnemySquadron(Squadron* squadron);
  virtual void RemoveAttackTarget(Squadron* squadron);
  void RemoveAttackTarget(uint32_t id);
  void AddSquadronToCpuGroupList(Squadron* squadron, bool ready);

  // ---- targets --------------------------------------------------------------------------------
  uint32_t AddDefendTarget(Squadron* squadron, int32_t priority, int32_t type);
  /// An attack target on an enemy squadron; its id.
  uint32_t AddAttackTarget(Squadron* squadron, int32_t priority, int32_t type);
  uint32_t AddDefendTarget(const vector3& position, int32_t priority, int32_t type);
  void RemoveDefendTarget(uint32_t id);
  void ChangeDefendTargetPriority(int32_t type, int32_t priority);
  void ChangeAttackTargetPriority(int32_t type, int32_t priority);
  void SetDefendTargetRadius(uint32_t id, float radius);
  void SetMarineDefendTarget(uint32_t id);
  BaseTarget* GetMarineDefendTarget() const;
  const TargetList& GetDefendTargetList() const;
  const TargetList& GetAttackTargetList() const;
  BaseTarget* RetrieveDefendTarget(uint32_t id) const;
  BaseTarget* RetrieveAttackTarget(uint32_t id) const;

  // ---- what groups ask ------------------------------------------------------------------------
  BaseTarget* GetCurrentAttackTarget(const CpuSquadGroup& group);
  void ClearAttackTarget();
  void RecalcGoalTarget(const CpuSquadGroup& group);
  float MinETAToTarget(uint32_t id, const CpuSquadGroup* group) const;
  void FriendlyValueToAttackTarget(uint32_t id, CounterValue& value) const;
  void FriendlyValueReadyToEngageAttackTarget(uint32_t id, CounterValue& value) const;
  void FriendlyValueToDefendTarget(uint32_t id, CounterValue& value, const CpuSquadGroup* group) const;
  /// Adds the value of the blobs near the segment from `from` to 4000 beyond `to`.
  void CalcThreatToTarget(const vector3& from, const vector3& to, CounterValue& value) const;
  bool GetBestDefendPosition(const vector3& from, vector3& out, float radius) const;
  bool GetSafeRetreatPos(const vector3& from, vector3& out) const;
  bool FindGoodIdleScoutPosition(const vector3& from, vector3& out) const;
  BaseTarget* GetNextScoutTarget(const CpuSquadGroup& group);
  BaseTarget* FindClosestThreatenedDefendTarget(const vector3& from, float radius) const;
  BaseTarget* FindBestDefendTargetForAttackers(const CpuSquadGroup& group) const;
  Squadron* FindHyperspaceGateForPath(const vector3& from, const vector3& to, float speed) const;

  // ---- measurements ---------------------------------------------------------------------------
  const CounterValue& GetPlayerCounterValue(int player) const;
  bool UnderAttack() const { return m_underAttack; }
  int32_t UnderAttackValue() const { return m_underAttackValue; }
  int32_t UnderAttackThreat() const { return m_underAttackThreat; }
  float LastTimeAttack() const { return m_lastTimeAttacked; }
  bool HaveBeenAttacked() const { return m_haveBeenAttacked; }
  int32_t GetChosenEnemy() const;
  void AttackNow();
  bool attackNowFlag() const { return m_attackNowFlag; }
  const std::vector<std::unique_ptr<CpuSquadGroup>>& groups() const { return m_groups; }

  // ---- passes ---------------------------------------------------------------------------------
  virtual void Initialize() {}
  virtual void CleanupAndDataCollectionPhase();
  virtual void Update();
  virtual void UpdatePassiveAbilities();
  virtual void CleanUp();
  virtual void Debug() {}
  virtual void Debug_Targets() {}

  // ---- the tunables ---------------------------------------------------------------------------
  float cp_groupMergeDistSq = 49000000.0f;
  float cp_dynamicMergeDistSq = 36000000.0f;
  unsigned long cp_motherShipDefPriority = 10;
  unsigned long cp_refineryDefPriority = 6;
  unsigned long cp_builderDefPriority = 8;
  unsigned long cp_minSquadGroupSize = 5;
  unsigned long cp_minSquadGroupValue = 200;
  float cp_attackPercent = 100.0f;
  unsigned long cp_forceAttackGroupSize = 13;
  float cp_initThreatModifier = 0.8f;
  unsigned long cp_maxGroupSize = 13;
  unsigned long cp_maxGroupValue = 300;
  int cp_overrideChooseEnemy = -1;

 private:
  struct Data;
  void removeDeadGroups();
  void removeDeadTargets();
  void CalcAllPlayersFleetValues();
  bool MergeSingleSquadGroup(CpuSquadGroup& group);
  CpuSquadGroup* FindBestGroup(const CpuSquadGroup& group, float distanceSqr, int32_t wantedState) const;
  void ProcessAttackGroups();
  void ConvertSquadGroupsToAttackGroups(int count);
  void BreakGroupByDistance(CpuSquadGroup& group);
  void defendOwnAsset(Squadron* squadron);
  void clearMarineWhenGone();
  static constexpr int kSaveRows = 16;
  static const SaveData* saveRows();
  static bool saveMachines(void* field, SaveGameData* data, SaveType type);
  static bool restoreMachines(void* field, SaveGameData* data);

  std::vector<std::unique_ptr<CpuSquadGroup>> m_groups;
  bool m_attackNowFlag = false;
  bool m_haveBeenAttacked = false;
  bool m_underAttack = false;
  float m_lastTimeAttacked = 0.0f;
  CounterValue m_underAttackThreatValue;
  int32_t m_underAttackValue = 0;
  int32_t m_underAttackThreat = 0;
  Player* m_attacker = nullptr;
  std::vector<LuaBinding::Obj> m_bindings;
  std::unique_ptr<Data> m_data;
};
