#pragma once
// Targets: the places a computer player cares about. A defend target is one of its own assets
// (a mothership, builder or refinery, a group a mission names, a point on the map), an attack
// target an enemy asset. Each target keeps a blob centred on it through which it measures the
// friendly and enemy forces there at every analysis, and keeps the enemy strength it last saw
// until its timeout has passed. Target lists own their targets, in insertion order, with ids
// unique within the list. The two scores weigh a defend target for a group. Main thread only.

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "game/ai/countervalue.h"
#include "game/ai/cpublob.h"
#include "game/squadrons/squadronlist.h"

class CpuCommon;
class Player;
class SaveGameData;
class SaveStream;
class Squadron;

/// What a target's adder calls it; only changes of priority by type read it.
enum TargetType : int32_t {
  TT_Unknown = -1,  ///< a restored target until it is added again
  TT_MotherShip = 0,
  TT_Builder = 1,
  TT_Refinery = 2,
  TT_Script = 3,
};

class BaseTarget {
 public:
  /// The threat score while there is no threat.
  static constexpr int32_t kNoThreat = -9999;

  BaseTarget(uint32_t id, Squadron* squadron, int32_t priority, int32_t type, float radius, float timeout);
  BaseTarget(uint32_t id, const vector3& position, int32_t priority, int32_t type, float radius, float timeout);
  BaseTarget(const BaseTarget&) = delete;
  BaseTarget& operator=(const BaseTarget&) = delete;
  /// Reads a saved target; false (with the stream's failure) when its entries are cut short.
  static std::unique_ptr<BaseTarget> restore(SaveStream& stream);

  /// The point, or the lead ship of the squadron's first formation (the last known place once
  /// the squadron is gone).
  vector3 getPosition() const;
  void setRadius(float radius);
  /// Measures the forces at the target for player once per clean-up (see the class comment).
  void Analyze(const Player* player);
  void save(SaveStream& stream) const;

  uint32_t id() const { return m_id; }
  int32_t priority() const { return m_priority; }
  void setPriority(int32_t priority) { m_priority = priority; }
  int32_t type() const { return m_type; }
  void setType(int32_t type) { m_type = type; }
  float radius() const { return m_radius; }
  float timeout() const { return m_timeout; }
  bool isPosition() const { return m_isPosition; }
  bool analysed() const { return m_analysed; }
  void clearAnalysed() { m_analysed = false; }
  const CounterValue& threat() const { return m_threat; }
  const CounterValue& friendlyValue() const { return m_friendlyValue; }
  int32_t threatScore() const { return m_threatScore; }
  /// Null for a restored squadron target whose squadron is gone.
  const CpuBlob* blob() const { return m_blob.get(); }
  CpuBlob* blob() { return m_blob.get(); }
  const SquadronList& squadron() const { return m_squadron; }
  Squadron* targetSquadron() const { return m_squadron.empty() ? nullptr : m_squadron[0]; }

 private:
  BaseTarget() = default;

  std::unique_ptr<CpuBlob> m_blob;
  CounterValue m_threat;
  CounterValue m_friendlyValue;
  int32_t m_threatScore = kNoThreat;
  bool m_isPosition = false;
  vector3 m_position = vector3::zero;
  float m_radius = 0.0f;
  SquadronList m_squadron;
  int32_t m_priority = 0;
  int32_t m_type = TT_Unknown;
  bool m_analysed = false;
  uint32_t m_id = 0;
  float m_lastThreatTime = 0.0f;
  float m_timeout = 0.0f;
};

class TargetList {
 public:
  explicit TargetList(uint32_t firstId = 1) : m_nextId(firstId) {}
  TargetList(const TargetList&) = delete;
  TargetList& operator=(const TargetList&) = delete;

  /// The target of squadron gets priority and radius (and its type while it has none), or a
  /// new squadron target is appended; its id either way.
  uint32_t push_back(Squadron* squadron, int32_t priority, int32_t type, float radius, float timeout);
  /// A new point target; its id.
  uint32_t push_back(const vector3& position, int32_t priority, int32_t type, float radius, float timeout);
  BaseTarget* find(uint32_t id) const;
  BaseTarget* find(const Squadron* squadron) const;
  bool exist(const BaseTarget* target) const;
  /// The target nearest to position (the first on ties); null when the list is empty.
  BaseTarget* findclosest(const vector3& position) const;
  void remove(uint32_t id);
  void remove(const Squadron* squadron);
  /// Clears every analysed mark and deletes the squadron targets whose squadron is gone.
  void removedead();
  void change_priority(int32_t type, int32_t priority);
  /// Deletes every target; the next id stays.
  void clear() { m_targets.clear(); }
  void save(SaveStream& stream) const;
  /// Appends the saved targets; false, with the stream's failure, for a list cut short.
  bool restore(SaveStream& stream);

  size_t size() const { return m_targets.size(); }
  bool empty() const { return m_targets.empty(); }
  BaseTarget& operator[](size_t i) const { return *m_targets[i]; }
  uint32_t nextId() const { return m_nextId; }

 private:
  uint32_t m_nextId;
  std::vector<std::unique_ptr<BaseTarget>> m_targets;
};

/// The core of both scores: priority x 10, plus 15 per resource point above 6, plus half the
/// threat's strength against the friendly forces there (not group's) times the priority, less
/// those forces' strength against the threat.
int32_t CpuTargetCoreScore(const BaseTarget& target, const SquadronList& group, const CpuCommon& common);

/// A score of defend targets for a group: built with the group's position and squadrons.
class CpuTargetScore {
 public:
  CpuTargetScore(const vector3& position, const SquadronList& group, const CpuCommon& common)
      : m_position(position), m_group(group), m_common(common) {}

 protected:
  vector3 m_position;
  const SquadronList& m_group;
  const CpuCommon& m_common;
};

/// How a defend-state group weighs a defend target.
class BestDefendScore : public CpuTargetScore {
 public:
  using CpuTargetScore::CpuTargetScore;
  float operator()(const BaseTarget& target) const;
};

/// How the fleet command weighs a threatened defend target for an attacking group; the lowest
/// float for a target not to go to.
class HighThreatAndPriorityScore : public CpuTargetScore {
 public:
  using CpuTargetScore::CpuTargetScore;
  float operator()(const BaseTarget& target) const;
};
