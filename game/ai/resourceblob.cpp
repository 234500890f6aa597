/*
 * Sorts the world's awake asteroids and salvage into blobs once, at construction, and answers
 * questions about each blob afterwards. MakeBlobs hands bare positions to CpuChainClusters, which
 * returns groups of indices that map back to both the positions and the objects. A blob's centre
 * and kind stay as computed there, while its counts are worked out afresh on each call from the
 * resources still in its selection.
 */
#include "game/ai/resourceblob.h"

#include <deque>

#include "game/ai/cpucommon.h"
#include "game/ai/cpuhelper.h"
#include "game/players/player.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

// The type test must come before the cast; a null or any other kind of object gives null, which
// callers skip.
const Resource* asResource(const Sob* sob) {
  return sob != nullptr && (sob->getSobType() == SobType::Asteroid || sob->getSobType() == SobType::Salvage)
             ? static_cast<const Resource*>(sob)
             : nullptr;
}

}  // namespace

int32_t ResourceBlob::RULeft() const {
  int32_t total = 0;
  for (uint32_t i = 0; i < resources.size(); ++i)
    if (const Resource* r = asResource(resources[i])) total += r->getResourceValue().whole();
  return total;
}

int32_t ResourceBlob::latchPoints() const {
  int32_t total = 0;
  for (uint32_t i = 0; i < resources.size(); ++i)
    if (const Resource* r = asResource(resources[i]); r != nullptr && !r->isEmpty())
      total += static_cast<int32_t>(r->getTotalNumberOfResourcingSpaces());
  return total;
}

int32_t ResourceBlob::friendlyCollectors(const Player* player) const {
  int32_t n = 0;
  for (uint32_t i = 0; i < resources.size(); ++i) {
    const Resource* r = asResource(resources[i]);
    if (r == nullptr) continue;
    const Selection& latched = r->getShipsResourcingMe();
    // The latched selection is checked entry by entry, since the cast to reach the owner holds
    // only for ships.
    for (uint32_t k = 0; k < latched.size(); ++k)
      if (const Sob* ship = latched[k]; ship != nullptr && ship->getSobType() == SobType::Ship &&
                                        CpuIsAllied(player, static_cast<const SobWithMesh*>(ship)->getPlayerOwner()))
        ++n;
  }
  return n;
}

// With reach 1800 and points at 0, 1700, 3400 and 5200 on a line, the first three chain together;
// the last is exactly 1800 from its neighbour, so it starts its own group.
void CpuChainClusters(const std::vector<vector3>& points, float reach, std::vector<std::vector<uint32_t>>& groups) {
  const float reachSqr = reach * reach;
  std::vector<bool> claimed(points.size(), false);
  std::deque<uint32_t> open;
  for (uint32_t seed = 0; seed < points.size(); ++seed) {
    if (claimed[seed]) continue;
    claimed[seed] = true;
    std::vector<uint32_t> group{seed};
    open.push_back(seed);
    while (!open.empty()) {
      const uint32_t from = open.front();
      open.pop_front();
      // Indices below the seed are already claimed, so the scan can start after it.
      for (uint32_t i = seed + 1; i < points.size(); ++i) {
        if (claimed[i] || CpuDistanceSqr(points[from], points[i]) >= reachSqr) continue;
        // Claiming on discovery, not on removal from the queue, keeps a point from joining twice.
        claimed[i] = true;
        group.push_back(i);
        open.push_back(i);
      }
    }
    groups.push_back(std::move(group));
  }
}

void ResourceBlobManager::MakeBlobs(const Selection& objects, std::vector<std::unique_ptr<ResourceBlob>>& out) {
  std::vector<vector3> points;
  points.reserve(objects.size());
  for (uint32_t i = 0; i < objects.size(); ++i) points.push_back(objects[i]->getPosition());
  std::vector<std::vector<uint32_t>> groups;
  CpuChainClusters(points, kResourceBlobReach, groups);
  for (const std::vector<uint32_t>& group : groups) {
    auto blob = std::make_unique<ResourceBlob>();
    vector3 sum = vector3::zero;
    for (uint32_t i : group) {
      blob->resources.push_back_no_find(objects[i]);
      sum += points[i];
    }
    // A group holds at least its seed, so the division is never by zero.
    const float n = static_cast<float>(group.size());
    blob->centre = vector3(sum.x / n, sum.y / n, sum.z / n);
    // The first member decides for the whole blob, so objects must not mix kinds.
    blob->isSalvage = objects[group.front()]->getSobType() == SobType::Salvage;
    out.push_back(std::move(blob));
  }
}

ResourceBlobManager::ResourceBlobManager(CpuCommon& common) : CpuManager(common) {
  if (universe == nullptr) return;
  // MakeBlobs appends, so the second call keeps the asteroid blobs and puts salvage after them.
  MakeBlobs(universe->getAwakeSobsOfType(SobType::Asteroid), m_blobs);
  MakeBlobs(universe->getAwakeSobsOfType(SobType::Salvage), m_blobs);
}

ResourceBlobManager::~ResourceBlobManager() = default;
