/*
 * Clusters squadrons into blobs and measures what each cluster faces. Update splits the awake
 * squadron lists by alliance, starts blobs from single squadrons, merges them pairwise and keeps
 * the survivors; friendly blobs then collect the enemies around them before AnalyzeBlobs totals
 * costs and values. A radius of 0 is the shared mark of a blob that was merged away: it takes no
 * further part and is not copied out. The lookups at the end read the finished friendly blobs, so
 * their answers are as old as the last Update.
 */
#include "game/ai/cpublob.h"

#include <algorithm>

#include "core/math/collision.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpuhelper.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/command.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

namespace {

int32_t buildCostOf(const Ship* ship) {
  return ship != nullptr && ship->getStatic() != nullptr ? ship->getStatic()->m_buildCost : 0;
}

}  // namespace

float CpuBlobManager::FriendlyRadius(const Squadron& squadron) {
  const Ship* lead = squadron.getLeadShip();
  return lead != nullptr ? std::max(lead->getVisualRange(), lead->getPrimarySensorsRange()) : 0.0f;
}

CpuBlob::CpuBlob(const vector3& c, float r) : centre(c), radius(r), heading(vector3::zero) {}

CpuBlob::CpuBlob(const CpuBlob& other) { *this = other; }

CpuBlob& CpuBlob::operator=(const CpuBlob& other) {
  if (this == &other) return *this;
  // Members are copied by hand and the copy constructor relies on it, so a new field must be added
  // here, or copied blobs, such as those CpuKeepMergedBlobs puts in out, keep its default.
  contested = other.contested;
  friendlyCost = other.friendlyCost;
  enemyCost = other.enemyCost;
  friendlyValue = other.friendlyValue;
  enemyValue = other.enemyValue;
  squadrons = other.squadrons;
  enemiesNear = other.enemiesNear;
  centre = other.centre;
  radius = other.radius;
  heading = other.heading;
  return *this;
}

void CpuBlob::Clear() {
  squadrons.clear();
  enemiesNear.clear();
}

void CpuBlob::AddSquadrons(const Player* player, bool includeFriendly) {
  if (universe == nullptr) return;
  std::vector<Sob*> found;
  universe->Query(Collision::Sphere(centre, radius), 1, found);
  const float reach = GetRadiusMult() * radius;
  const float reachSqr = reach * reach;
  for (Sob* sob : found) {
    Ship* ship = sob->getShipPtr();
    Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    const Player* owner = ship != nullptr ? ship->getPlayerOwner() : nullptr;
    if (squadron == nullptr || owner == nullptr || owner->getPlayerIndex() == -1) continue;
    // The query can find several ships of one squadron; accepting only its first ship makes the
    // appends below add it once per call. Distances are compared squared, hence reachSqr.
    if (squadron->getFirstShip() != ship || CpuDistanceSqr(ship->getPosition(), centre) > reachSqr) continue;
    if (!includeFriendly && owner == player) continue;
    // With includeFriendly false, an ally's squadron gets this far but matches neither branch, so
    // it is listed nowhere.
    if (!CpuIsAllied(player, owner)) {
      enemiesNear.push_back_no_find(squadron);
    } else if (includeFriendly) {
      squadrons.push_back_no_find(squadron);
    }
  }
}

void CpuBlob::Analyze() {
  contested = false;
  friendlyCost = 0;
  enemyCost = 0;
  friendlyValue.Clear();
  enemyValue.Clear();
  for (const Squadron* enemy : enemiesNear) {
    if (enemy->getFirstShip() == nullptr) continue;
    if (enemy->isAttacking()) contested = true;
    // Cost counts one ship per squadron, whatever the squadron's size.
    enemyCost += buildCostOf(enemy->getFirstShip());
  }
  for (const Squadron* own : squadrons)
    if (own->getLeadShip() != nullptr) friendlyCost += buildCostOf(own->getLeadShip());
  CalcSquadronListValue(squadrons, friendlyValue);
  CalcSquadronListValue(enemiesNear, enemyValue);
}

void CpuBlob::EnemyAnalyze() {
  vector3 sum = vector3::zero;
  uint32_t count = 0;
  for (const Squadron* squadron : squadrons) {
    const Ship* first = squadron->getFirstShip();
    const Command* active = squadron->getActiveCommand();
    // An idle squadron heads nowhere: only a running order gives a destination.
    if (first == nullptr || squadron->isSleeping() || active == nullptr || active->getCommandType() == COMMAND_Idle)
      continue;
    sum += active->getDestinationDtrm();
    ++count;
  }
  // Destinations are averaged over the squadrons counted above: two heading for x 0 and x 1000
  // give x 500. With none, the heading is the blob's own centre, which reads as staying put.
  heading = count > 0 ? sum * (1.0f / static_cast<float>(count)) : centre;
  // This adds to friendlyValue without resetting it, which fits a blob fresh from CpuMakeBlobs,
  // whose totals start at zero.
  CalcSquadronListValue(squadrons, friendlyValue);
}

void CpuStartBlobs(const std::vector<const PlayerSquadronList*>& lists, float (*radiusOf)(const Squadron&),
                   std::vector<CpuBlob>& made) {
  made.clear();
  size_t total = 0;
  for (const PlayerSquadronList* list : lists) total += list->size();
  made.reserve(total);
  for (const PlayerSquadronList* list : lists) {
    for (uint32_t i = 0; i < list->size(); ++i) {
      Squadron* squadron = list->at(i);
      if (squadron == nullptr || squadron->isSleeping() || squadron->getFirstShip() == nullptr) continue;
      const Ship* lead = squadron->getLeadShip();
      made.emplace_back(lead != nullptr ? lead->getPosition() : squadron->getFirstShip()->getPosition(),
                        radiusOf(*squadron));
      made.back().squadrons.push_back_no_find(squadron);
    }
  }
}

void CpuMergeBlobPair(CpuBlob& a, CpuBlob& b, float factor) {
  if (a.radius == 0.0f || b.radius == 0.0f) return;
  const float big = std::max(a.radius, b.radius);
  const float small = std::min(a.radius, b.radius);
  // With factor 1.25, radii 4000 and 2000 give a reach of 3000, while two of 4000 give 1000. A
  // negative reach has to be refused before it is squared, since the square would be positive and
  // let the pair merge.
  const float reach = factor * big - small;
  if (!(reach > 0.0f) || !(CpuDistanceSqr(a.centre, b.centre) < reach * reach)) return;
  CpuBlob& keeper = b.radius > a.radius ? b : a;
  CpuBlob& taken = &keeper == &a ? b : a;
  for (Squadron* squadron : taken.squadrons) keeper.squadrons.push_back_no_find(squadron);
  taken.squadrons.clear();
  taken.radius = 0.0f;
}

void CpuKeepMergedBlobs(std::vector<CpuBlob>& made, std::vector<CpuBlob>& out) {
  out.clear();
  out.reserve(made.size());
  // A blob that started with radius 0, as FriendlyRadius gives without a lead ship, is dropped
  // here too, together with its squadron.
  for (CpuBlob& blob : made)
    if (blob.radius != 0.0f) out.push_back(blob);
}

void CpuMakeBlobs(const std::vector<const PlayerSquadronList*>& lists, float factor, float (*radiusOf)(const Squadron&),
                  std::vector<CpuBlob>& out) {
  std::vector<CpuBlob> made;
  CpuStartBlobs(lists, radiusOf, made);
  // The inner test stops as soon as made[i] is absorbed by a larger later blob; that keeper still
  // meets the blobs after it when its own turn comes. Indices stay valid because merging does not
  // change the size of made.
  for (size_t i = 0; i + 1 < made.size(); ++i)
    for (size_t k = i + 1; k < made.size() && made[i].radius != 0.0f; ++k) CpuMergeBlobPair(made[i], made[k], factor);
  CpuKeepMergedBlobs(made, out);
}

void CpuSquadronListsBySide(const Player* self, std::vector<const PlayerSquadronList*>& friendly,
                            std::vector<const PlayerSquadronList*>& enemy) {
  for (uint32_t j = 0; universe != nullptr && j < universe->playerCount(); ++j) {
    const Player* p = universe->getPlayer(static_cast<int>(j));
    const PlayerSquadronList* list = p != nullptr ? p->getAwakeSquadrons() : nullptr;
    if (list == nullptr) continue;
    (CpuIsAllied(self, p) ? friendly : enemy).push_back(list);
  }
}

void CpuBlobManager::Update() {
  const Player* self = m_common.m_player;
  std::vector<const PlayerSquadronList*> friendly;
  std::vector<const PlayerSquadronList*> enemy;
  CpuSquadronListsBySide(self, friendly, enemy);
  CpuMakeBlobs(friendly, kFriendlyMerge, &FriendlyRadius, m_friendlyBlobs);
  // Passing false leaves the clustered squadrons as they are and gathers enemies only.
  // AnalyzeBlobs reads those enemies, so this has to come before it.
  for (CpuBlob& blob : m_friendlyBlobs) blob.AddSquadrons(self, false);
  CpuMakeBlobs(enemy, kEnemyMerge, &EnemyRadius, m_enemyBlobs);
  AnalyzeBlobs();
}

void CpuBlobManager::AnalyzeBlobs() {
  m_anyContested = false;
  m_enemiesNear = 0;
  for (CpuBlob& blob : m_friendlyBlobs) {
    blob.Analyze();
    // An enemy squadron near two friendly blobs is counted in both, so this is not a number of
    // distinct squadrons.
    m_enemiesNear += blob.enemiesNear.size();
    if (blob.contested) m_anyContested = true;
  }
  for (CpuBlob& blob : m_enemyBlobs) blob.EnemyAnalyze();
}

const CpuBlob* CpuBlobManager::FindBlob(const Squadron* squadron) const {
  for (const CpuBlob& blob : m_friendlyBlobs)
    if (blob.squadrons.contains(squadron)) return &blob;
  return nullptr;
}

template <class F>
void CpuBlobManager::forEachBlobOf(const SquadronList& group, F&& f) const {
  std::vector<const CpuBlob*> seen;
  for (const Squadron* squadron : group) {
    const CpuBlob* blob = FindBlob(squadron);
    // Two squadrons of the group may share a blob, and without this check its lists would be
    // appended twice. Comparing addresses works because FindBlob returns pointers into
    // m_friendlyBlobs, which does not change during the walk.
    if (blob == nullptr || std::find(seen.begin(), seen.end(), blob) != seen.end()) continue;
    seen.push_back(blob);
    f(*blob);
  }
}

void CpuBlobManager::GetShipsInBlobs(const SquadronList& group, SquadronList& friendly, SquadronList& enemy) const {
  forEachBlobOf(group, [&](const CpuBlob& blob) {
    enemy.append(blob.enemiesNear);
    friendly.append(blob.squadrons);
  });
}

void CpuBlobManager::GetEnemyInBlobs(const SquadronList& group, SquadronList& enemy) const {
  forEachBlobOf(group, [&](const CpuBlob& blob) { enemy.append(blob.enemiesNear); });
}
