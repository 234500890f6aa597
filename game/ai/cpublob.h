#pragma once
// Blobs: how a computer player sees the battlefield. A friendly blob is a cluster of the
// player's (and its allies') squadrons with the enemy squadrons around it; an enemy blob is a
// cluster of enemy squadrons with the average place they are heading for. CpuBlobManager
// rebuilds both kinds from scratch at every decision pass; targets keep blobs of their own.
// Blobs are kept by value and live until the next rebuild, so a blob pointer from FindBlob is
// valid only until then. Nothing here is saved. Main thread only.

#include <cstdint>
#include <vector>

#include "core/math/vector.h"
#include "game/ai/countervalue.h"
#include "game/ai/cpumanagers.h"
#include "game/squadrons/squadronlist.h"

class Player;

class CpuBlob {
 public:
  CpuBlob() : CpuBlob(vector3::zero, 0.0f) {}
  CpuBlob(const vector3& centre, float radius);
  CpuBlob(const CpuBlob& other);
  CpuBlob& operator=(const CpuBlob& other);

  /// Empties both squadron lists only.
  void Clear();
  static float GetRadiusMult() { return 1.25f; }
  /// Appends the squadrons whose first ship lies within GetRadiusMult() times the radius of the
  /// centre: an owner not allied with player's goes to the enemies near; with includeFriendly,
  /// the allied ones (player's own included) to the blob's squadrons. Without includeFriendly,
  /// player's own ships are skipped.
  void AddSquadrons(const Player* player, bool includeFriendly);
  /// A friendly blob's contested mark, costs and values from its squadrons and enemies near.
  void Analyze();
  /// An enemy blob's heading and its own strength (in the friendly value).
  void EnemyAnalyze();

  bool contested = false;
  int32_t friendlyCost = 0;
  int32_t enemyCost = 0;
  CounterValue friendlyValue;
  CounterValue enemyValue;
  SquadronList squadrons{SquadronList::SL_NoObserve};
  SquadronList enemiesNear{SquadronList::SL_NoObserve};
  vector3 centre;
  float radius = 0.0f;
  vector3 heading;
};

/// The awake squadron lists of the universe's players, split into self's allies (self
/// included) and the others, in player order.
void CpuSquadronListsBySide(const Player* self, std::vector<const PlayerSquadronList*>& friendly,
                            std::vector<const PlayerSquadronList*>& enemy);
/// The clustering of starting blobs: each squadron that is awake and has a first ship starts a
/// blob at its lead ship with the radius radiusOf answers; a later blob whose centre lies closer
/// than factor times the larger radius minus the smaller merges into the larger one (the earlier
/// one on equal radii), which keeps its centre and radius. The survivors go to out in the order
/// they were made.
void CpuMakeBlobs(const std::vector<const PlayerSquadronList*>& lists, float factor, float (*radiusOf)(const Squadron&),
                  std::vector<CpuBlob>& out);
/// CpuMakeBlobs' steps: the starting blobs in list order; the merge of a pair (a before b in
/// that order; a blob already taken, radius 0, takes no part); the survivors copied to out.
void CpuStartBlobs(const std::vector<const PlayerSquadronList*>& lists, float (*radiusOf)(const Squadron&),
                   std::vector<CpuBlob>& made);
void CpuMergeBlobPair(CpuBlob& a, CpuBlob& b, float factor);
void CpuKeepMergedBlobs(std::vector<CpuBlob>& made, std::vector<CpuBlob>& out);

class CpuBlobManager : public CpuManager {
 public:
  /// The starting radius of enemy blobs and their merge factor; the friendly merge factor.
  static constexpr float kEnemyRadius = 5000.0f;
  static constexpr float kEnemyMerge = 2.0f;
  static constexpr float kFriendlyMerge = 1.25f;

  /// A friendly squadron's starting radius: the larger of its lead ship's visual and primary
  /// sensor ranges (0 without a lead ship); an enemy's is kEnemyRadius.
  static float FriendlyRadius(const Squadron& squadron);
  static float EnemyRadius(const Squadron&) { return kEnemyRadius; }

  using CpuManager::CpuManager;
  /// Rebuilds the friendly and the enemy blobs and analyses them.
  virtual void Update();
  virtual void Debug() {}
  /// Every friendly blob's values and contested mark; every enemy blob's heading and value.
  void AnalyzeBlobs();

  /// The first friendly blob holding squadron, or null.
  const CpuBlob* FindBlob(const Squadron* squadron) const;
  /// For the distinct friendly blobs of group's squadrons: their squadrons to friendly, their
  /// enemies near to enemy.
  void GetShipsInBlobs(const SquadronList& group, SquadronList& friendly, SquadronList& enemy) const;
  /// The enemies near the friendly blobs of group's squadrons.
  void GetEnemyInBlobs(const SquadronList& group, SquadronList& enemy) const;

  const std::vector<CpuBlob>& friendlyBlobs() const { return m_friendlyBlobs; }
  const std::vector<CpuBlob>& enemyBlobs() const { return m_enemyBlobs; }
  bool anyContested() const { return m_anyContested; }
  uint32_t enemiesNearCount() const { return m_enemiesNear; }

 private:
  template <class F>
  void forEachBlobOf(const SquadronList& group, F&& f) const;

  std::vector<CpuBlob> m_friendlyBlobs;
  std::vector<CpuBlob> m_enemyBlobs;
  bool m_anyContested = false;
  uint32_t m_enemiesNear = 0;
};
