#pragma once
// The blob manager's rebuild with its clustering over a uniform grid: the yardstick the blob
// benchmark times CpuBlobManager::Update against, and which a test holds to the same blobs.
// Starting blobs are binned by centre in cubic cells; a blob looks for merge partners only in
// the cells the largest reach of the pass can touch, and takes them in list order, so every
// merge happens as CpuMakeBlobs makes it. Main thread only.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/ai/cpublob.h"
#include "game/ai/cpucommon.h"
#include "game/players/player.h"
#include "game/world/universe.h"

namespace aitest {

/// CpuMakeBlobs with the candidates of each blob found through cells of size cell.
inline void GridMakeBlobs(const std::vector<const PlayerSquadronList*>& lists, float factor,
                          float (*radiusOf)(const Squadron&), float cell, std::vector<CpuBlob>& out) {
  std::vector<CpuBlob> made;
  CpuStartBlobs(lists, radiusOf, made);
  if (made.empty()) {
    out.clear();
    return;
  }
  float largest = 0.0f;
  float smallest = made[0].radius;
  for (const CpuBlob& blob : made) {
    largest = std::max(largest, blob.radius);
    smallest = std::min(smallest, blob.radius);
  }
  // No pair of the pass merges farther apart than this; cells further off along an axis than
  // span lie farther.
  const float bound = factor * largest - smallest;
  const int span = bound > 0.0f ? static_cast<int>(std::ceil(bound / cell)) : 0;

  using Key = std::array<int32_t, 3>;
  auto keyOf = [cell](const vector3& at) {
    return Key{static_cast<int32_t>(std::floor(at.x / cell)), static_cast<int32_t>(std::floor(at.y / cell)),
               static_cast<int32_t>(std::floor(at.z / cell))};
  };
  struct Entry {
    Key key;
    uint32_t index;
    bool operator<(const Entry& other) const { return key != other.key ? key < other.key : index < other.index; }
  };
  std::vector<Entry> cells;
  cells.reserve(made.size());
  for (uint32_t i = 0; i < made.size(); ++i) cells.push_back({keyOf(made[i].centre), i});
  std::sort(cells.begin(), cells.end());

  std::vector<uint32_t> candidates;
  for (uint32_t i = 0; i + 1 < made.size(); ++i) {
    if (made[i].radius == 0.0f) continue;
    const Key home = keyOf(made[i].centre);
    candidates.clear();
    for (int dx = -span; dx <= span; ++dx)
      for (int dy = -span; dy <= span; ++dy)
        for (int dz = -span; dz <= span; ++dz) {
          const Key key{home[0] + dx, home[1] + dy, home[2] + dz};
          auto at = std::lower_bound(cells.begin(), cells.end(), Entry{key, i + 1});
          for (; at != cells.end() && at->key == key; ++at) candidates.push_back(at->index);
        }
    std::sort(candidates.begin(), candidates.end());
    for (uint32_t k : candidates) {
      if (made[i].radius == 0.0f) break;
      CpuMergeBlobPair(made[i], made[k], factor);
    }
  }
  CpuKeepMergedBlobs(made, out);
}

/// What CpuBlobManager::Update rebuilds for self, with the grid's clustering.
inline void GridBlobUpdate(const Player* self, float cell, std::vector<CpuBlob>& friendlyBlobs,
                           std::vector<CpuBlob>& enemyBlobs) {
  std::vector<const PlayerSquadronList*> friendly;
  std::vector<const PlayerSquadronList*> enemy;
  CpuSquadronListsBySide(self, friendly, enemy);
  GridMakeBlobs(friendly, CpuBlobManager::kFriendlyMerge, &CpuBlobManager::FriendlyRadius, cell, friendlyBlobs);
  for (CpuBlob& blob : friendlyBlobs) blob.AddSquadrons(self, false);
  GridMakeBlobs(enemy, CpuBlobManager::kEnemyMerge, &CpuBlobManager::EnemyRadius, cell, enemyBlobs);
  for (CpuBlob& blob : friendlyBlobs) blob.Analyze();
  for (CpuBlob& blob : enemyBlobs) blob.EnemyAnalyze();
}

/// Whether two rebuilds made the same blobs: in the same order, with the same centres, radii,
/// headings, values, squadrons and enemies near, in the same order.
inline bool SameBlobs(const std::vector<CpuBlob>& a, const std::vector<CpuBlob>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const CpuBlob& x = a[i];
    const CpuBlob& y = b[i];
    if (x.centre != y.centre || x.radius != y.radius || x.squadrons.size() != y.squadrons.size() ||
        x.enemiesNear.size() != y.enemiesNear.size() || x.friendlyValue != y.friendlyValue ||
        x.enemyValue != y.enemyValue || x.contested != y.contested || x.heading != y.heading)
      return false;
    for (uint32_t k = 0; k < x.squadrons.size(); ++k)
      if (x.squadrons[k] != y.squadrons[k]) return false;
    for (uint32_t k = 0; k < x.enemiesNear.size(); ++k)
      if (x.enemiesNear[k] != y.enemiesNear[k]) return false;
  }
  return true;
}

}  // namespace aitest
