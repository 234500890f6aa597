#pragma once
// Resource blobs: how a computer player sees the map's resources. The asteroids, and apart
// from them the salvage, that lie in chains closer than 1800 to one another form one blob
// each, made once when the computer player starts; the resource manager then counts what is
// left in them, who works them and how dangerous they are. A blob's resources are a tracking
// selection: a resource that dies leaves it by itself. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "game/ai/countervalue.h"
#include "game/ai/cpumanagers.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"

class Player;

class ResourceBlob {
 public:
  /// A blob's threat total above this makes it threatened.
  static constexpr int32_t kThreatened = 20;

  /// The whole RUs left in the resources, each rounded down.
  int32_t RULeft() const;
  /// The resourcing points of the resources not yet empty.
  int32_t latchPoints() const;
  /// The ships latched on the resources that are player's or its allies'.
  int32_t friendlyCollectors(const Player* player) const;
  /// Enemy fighter, corvette, frigate and neutral value together.
  int32_t threatTotal() const { return MilitaryTotal(enemyValue); }
  bool isThreatened() const { return threatTotal() > kThreatened; }
  /// Own effective strength less the enemy's.
  int32_t balance() const { return StrengthBalance(ownValue, enemyValue); }

  SquadronList gatherers{SquadronList::SL_NoObserve};
  SquadronList refineries{SquadronList::SL_NoObserve};
  CounterValue enemyValue;
  CounterValue ownValue;
  int32_t freeSpace = 0;
  uint32_t defendTargetId = 0;
  uint32_t attackTargetId = 0;
  Selection resources{KeepOrderMask};
  vector3 centre;
  bool isSalvage = false;
};

/// The distance within which resources chain into one blob.
inline constexpr float kResourceBlobReach = 1800.0f;

/// Groups points by chains: each group starts at the first point left and takes every point
/// closer than reach to one already taken, as a flood fill. groups receives the members'
/// indices, each group in the order its points joined, the groups in the order they began.
void CpuChainClusters(const std::vector<vector3>& points, float reach, std::vector<std::vector<uint32_t>>& groups);

class ResourceBlobManager : public CpuManager {
 public:
  /// Makes the blobs of the world's awake asteroids, then those of its awake salvage.
  explicit ResourceBlobManager(CpuCommon& common);
  ~ResourceBlobManager() override;

  uint32_t GetResourceBlobCount() const { return static_cast<uint32_t>(m_blobs.size()); }
  /// The blob at index; null past the end.
  ResourceBlob* GetResourceBlobAt(uint32_t index) const {
    return index < m_blobs.size() ? m_blobs[index].get() : nullptr;
  }
  virtual void Debug() {}

  /// The blobs of the objects (resources of one kind), in order.
  static void MakeBlobs(const Selection& objects, std::vector<std::unique_ptr<ResourceBlob>>& out);

 private:
  std::vector<std::unique_ptr<ResourceBlob>> m_blobs;
};
