/*
 * Ties the battle scars of one object to the current BattleScarManager, which makes, moves, draws
 * and frees them, while this side keeps their handles in lists indexed by joint. A weapon hit
 * becomes a set of targets, one per decal mesh, each pointing at its joint's list for the manager
 * to work on. Drawing walks the same lists with the joints' present transforms. Most paths fetch
 * the manager through manager() before reading a list, because that call empties lists whose
 * handles belong to another manager. Restoring must read exactly the sequence that saving wrote,
 * and postRestore then sets up the statistics.
 */
#include "game/shipfx/rendermodelscars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/savegame/savegamedata.h"
#include "core/math/collision.h"
#include "game/players/gamerandom.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

// Synthetic hits that make nothing before a fill gives up.
constexpr int kFillTries = 50;

float gameTime() { return universe != nullptr ? universe->getTotalTime() : 0.0f; }

// Scales a draw by 2^32 to between 0 and 1. The narrowing to float can round the largest draws up
// to exactly 1, so a caller that turns the result into an index has to clamp it.
float scarDrawUnit(RandomStream& random) {
  return static_cast<float>(static_cast<double>(random.hashRandom()) / 4294967296.0);
}

// Reads a list a manager would have written when there is no manager to take it.
bool skipList(SaveGameData* data) {
  SaveStream& s = *data->stream();
  if (!data->seekToToken("hList")) return data->fail("a scar list (hList) is missing");
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // Checked before the loop, so a damaged count fails at once instead of being read through entry
  // by entry.
  if (!s.canHold(count, 4)) return data->fail("a scar list of %u entries is longer than the save", count);
  for (unsigned i = 0; i < count; ++i) {
    // The value is thrown away; reading it only moves the stream on to whatever follows this list.
    unsigned index = 0;
    if (!s.Read(index)) return false;
  }
  return true;
}

}  // namespace

// A restored object stops after taking the manager's id: its health and statistics are filled in
// by restore() and postRestore().
RenderModelScars::RenderModelScars(const Sob* sob, bool restored) : m_sob(sob) {
  if (BattleScarManager* current = BattleScarManager::instance()) m_managerId = current->id();
  if (restored || sob == nullptr) return;
  m_lastHealth = sob->getCurrentHealth();
  m_stats.setup(maxHealth(), triangleCap());
}

RenderModelScars::~RenderModelScars() { removeAllScars(); }

float RenderModelScars::maxHealth() const { return m_sob != nullptr ? m_sob->getMaxHealth() : 0.0f; }

// Besides returning the manager, this adopts a new one: stale handles are dropped, the new id is
// taken and the statistics start afresh, since the scars they counted no longer exist. The lists
// are emptied but keep their number, so joint indices stay valid.
BattleScarManager* RenderModelScars::manager() {
  BattleScarManager* current = BattleScarManager::instance();
  if (current != nullptr && current->id() == m_managerId) return current;
  // The scars of another manager are gone with it.
  for (BattleScarManager::HandleList& list : m_lists) list.clear();
  if (current == nullptr) return nullptr;
  m_managerId = current->id();
  m_stats = BattleScarStats();
  m_stats.setup(maxHealth(), triangleCap());
  return current;
}

const HierarchyDynamic* RenderModelScars::hierarchy() const {
  SobWithMesh* mesh = m_sob != nullptr ? const_cast<Sob*>(m_sob)->getSobMeshPtr() : nullptr;
  return mesh != nullptr ? mesh->getHierarchy() : nullptr;
}

void RenderModelScars::ensureLists(const HierarchyDynamic& hierarchy) {
  // Restored lists stay; a save with fewer lists than joints gets empty ones for the rest.
  if (m_lists.size() < hierarchy.getStacks().size()) m_lists.resize(hierarchy.getStacks().size());
}

int RenderModelScars::triangleCap() const {
  const SobStatic* type = m_sob != nullptr ? m_sob->getStatic() : nullptr;
  if (type == nullptr) return 0;
  const BattleScarManager* current = BattleScarManager::instance();
  const float detail = current != nullptr ? current->getDetail() : 1.0f;
  return static_cast<int>(static_cast<float>(type->m_battleScarMaxTriBase) +
                          static_cast<float>(type->m_battleScarMaxTriInc) * detail);
}

void RenderModelScars::onWeaponHit(const char* typeName, const BattleScarManager::DamageInfo& hit, float time,
                                   uint64_t sourceId, BattleScarManager::DamageResult& result) {
  result = BattleScarManager::Nothing;
  const HierarchyDynamic* joints = hierarchy();
  if (joints == nullptr) return;
  const int cap = triangleCap();
  if (cap == 0) return;
  BattleScarManager* scars = manager();
  if (scars == nullptr) return;
  // Must come before the targets are gathered: they hold pointers into m_lists, which a later
  // resize could leave dangling.
  ensureLists(*joints);
  // One target list for every hit: hits never nest.
  static std::vector<BattleScarManager::DamageTarget> s_targets;
  s_targets.clear();
  matrix4 object;
  RenderModelGetSobTransform(*m_sob, object);
  const std::vector<JointAnimStack>& stacks = joints->getStacks();
  for (std::size_t k = 0; k < stacks.size(); ++k) {
    // Joints without decal meshes add no target, yet k still advances, so list k always belongs to
    // joint k.
    if (stacks[k].joint == nullptr || stacks[k].joint->getDecalRefMeshes().empty()) continue;
    const matrix4 world = object * stacks[k].transform;
    for (const DecalRefMesh* mesh : stacks[k].joint->getDecalRefMeshes()) s_targets.push_back({mesh, &m_lists[k], world});
  }
  if (s_targets.empty()) return;
  scars->onWeaponHit(typeName, hit, time, sourceId, cap, maxHealth(), m_sob->getCurrentHealth(), m_stats, s_targets,
                     result);
}

bool RenderModelScars::genDamageEvent(BattleScarManager::DamageInfo& hit) const {
  const HierarchyDynamic* joints = hierarchy();
  const HierarchyStatic* type = joints != nullptr ? joints->getStatic() : nullptr;
  const HierarchyJoint* root = type != nullptr ? type->getRoot() : nullptr;
  const Collision::Mesh* mesh = root != nullptr ? root->getCollisionMesh() : nullptr;
  if (mesh == nullptr || mesh->indices.size() < 3) return false;
  BattleScarManager* current = BattleScarManager::instance();
  static RandomStream s_fallback(false);
  RandomStream& random = current != nullptr ? current->random() : s_fallback;
  // With 100 triangles, a draw of 0.25 has the root 0.5 and picks triangle 50. A draw of exactly 1
  // would give 100, which the clamp brings back to 99.
  const int triangles = static_cast<int>(mesh->indices.size() / 3);
  // The square root favours later triangles.
  const int t = std::min(static_cast<int>(static_cast<float>(triangles) * std::sqrt(scarDrawUnit(random))), triangles - 1);
  const vector3& a = mesh->vertices[mesh->indices[3 * t]];
  const vector3& b = mesh->vertices[mesh->indices[3 * t + 1]];
  const vector3& c = mesh->vertices[mesh->indices[3 * t + 2]];
  vector3 normal = cross(b - a, c - a);
  // A triangle without area has a zero cross product; the z axis stands in for it to avoid
  // dividing by zero.
  normal = normal.length() > 0.0f ? normal * (1.0f / normal.length()) : vector3(0.0f, 0.0f, 1.0f);
  const float u = scarDrawUnit(random);
  const float v = scarDrawUnit(random);
  // The three weights add up to 1, which keeps the point inside the triangle: u = 0.5 and v = 0.5
  // weigh the corners 0.5, 0.25 and 0.25.
  const vector3 p = a * u + b * ((1.0f - u) * v) + c * ((1.0f - u) * (1.0f - v));
  matrix4 object;
  RenderModelGetSobTransform(*m_sob, object);
  hit.position = p * object;
  hit.normal = normal * static_cast<matrix3>(object);
  // The hit runs straight against the surface normal.
  hit.direction = -hit.normal;
  hit.damage = 0.0f;
  return true;
}

bool RenderModelScars::fillScar(const char* typeName, unsigned long count, std::string* why) {
  BattleScarManager::DamageInfo hit;
  // This first event doubles as the test for a collision mesh, and the loop uses it as its first
  // hit.
  if (!genDamageEvent(hit)) {
    if (why != nullptr) {
      const SobStatic* type = m_sob != nullptr ? m_sob->getStatic() : nullptr;
      char text[256];
      std::snprintf(text, sizeof text, "Unable to generate battle scars for (%s) as there is no collision mesh!",
                    type != nullptr ? type->getName().c_str() : "");
      *why = text;
    }
    return false;
  }
  const float time = gameTime();
  unsigned long made = 0;
  bool first = true;
  // Only hits that make nothing use up a try, and the tries are not refilled by a success. With
  // count 3, the results Scarred, Nothing, Scarred, Scarred end the loop with 49 tries left.
  for (int tries = kFillTries; made < count && tries > 0;) {
    if (!first) genDamageEvent(hit);
    first = false;
    BattleScarManager::DamageResult result = BattleScarManager::Nothing;
    onWeaponHit(typeName, hit, time, 0, result);
    if (result == BattleScarManager::Scarred)
      ++made;
    else if (result == BattleScarManager::HealthCap || result == BattleScarManager::TriangleCap)
      break;
    else
      --tries;
  }
  // Reaching a cap or running out of tries still counts as success, even when fewer than count
  // scars were made.
  return true;
}

// Only a gain in health can lead to a repair; a loss is merely remembered for the next comparison.
// With a maximum of 1000, a rise from 400 to 700 passes 300 as the health still lost.
void RenderModelScars::onHealthChange() {
  if (hierarchy() == nullptr || m_sob == nullptr) return;
  const float health = m_sob->getCurrentHealth();
  BattleScarManager* scars = manager();
  if (scars != nullptr && health > m_lastHealth) {
    const float lost = maxHealth() - health;
    if (scars->needRepair(lost, m_stats)) scars->onRepair(lost, gameTime(), m_stats, m_lists);
  }
  m_lastHealth = health;
}

void RenderModelScars::updateTransformAndVis() {
  const HierarchyDynamic* joints = hierarchy();
  BattleScarManager* scars = manager();
  if (joints == nullptr || scars == nullptr) return;
  matrix4 object;
  RenderModelGetSobTransform(*m_sob, object);
  const float alpha = visualsMeshAlpha(m_sob);
  const std::vector<JointAnimStack>& stacks = joints->getStacks();
  // Bounded by both sizes, because there may be fewer lists than joints before the first hit, and
  // a restored save may bring more.
  for (std::size_t k = 0; k < m_lists.size() && k < stacks.size(); ++k) {
    if (m_lists[k].empty()) continue;
    scars->setTransform(m_lists[k], object * stacks[k].transform);
    scars->addToRender(m_lists[k], alpha);
  }
}

void RenderModelScars::updateBattleScars(const Camera&, float renderTime) {
  if (hierarchy() == nullptr || !BattleScarOption::GetEnable() || manager() == nullptr) return;
  m_clock = renderTime;
  // Ships in hyperspace are drawn by the hyperspace pass, each with its clip plane.
  if (visualsIsVisHyperspacing(m_sob)) return;
  if (!m_sob->isLocalFlagSet(Sob::LocalOutsideView) && m_sob->getCurrentLOD() < 2) updateTransformAndVis();
}

// Queues the scars and has the manager render within the same call. Hyperspacing objects, which
// updateBattleScars passes over, are not turned away here.
void RenderModelScars::directRender(const Camera& camera) {
  BattleScarManager* scars = manager();
  if (scars == nullptr || m_sob->isLocalFlagSet(Sob::LocalOutsideView) || m_sob->getCurrentLOD() >= 2) return;
  updateTransformAndVis();
  scars->render(&camera);
}

// When the manager has changed, manager() has already emptied the lists, so handles are never
// passed to a manager that did not make them.
void RenderModelScars::removeAllScars() {
  BattleScarManager* scars = manager();
  for (BattleScarManager::HandleList& list : m_lists) {
    if (scars != nullptr)
      for (const BattleScarManager::Handle& h : list) scars->objectDestroy(h);
    list.clear();
  }
}

void RenderModelScars::removeBattleScarFX() {
  if (BattleScarManager* scars = manager())
    for (BattleScarManager::HandleList& list : m_lists) scars->removeFX(list);
}

bool RenderModelScars::save(SaveGameData* data) const {
  SaveStream& s = *data->stream();
  BattleScarManager* current = BattleScarManager::instance();
  // Compared by hand because manager() is not const and would empty the lists.
  const bool own = current != nullptr && current->id() == m_managerId;
  s.Write(static_cast<unsigned>(m_lists.size()));
  for (const BattleScarManager::HandleList& list : m_lists) {
    if (own) {
      if (!current->save(data, list)) return false;
    } else {
      // Writes an empty list in the layout skipList reads, keeping the number of lists equal to
      // the count written above.
      s.writeToken("hList");
      s.Write(0u);
    }
  }
  s.Write(m_lastHealth);
  return m_stats.save(data) && !data->failed();
}

bool RenderModelScars::restore(SaveGameData* data) {
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 8)) return data->fail("%u scar lists are longer than the save", count);
  BattleScarManager* current = BattleScarManager::instance();
  // Taking the current id marks the restored handles as this manager's own; otherwise the next
  // manager() call could empty them.
  m_managerId = current != nullptr ? current->id() : 0;
  m_lists.assign(count, {});
  for (BattleScarManager::HandleList& list : m_lists)
    if (!(current != nullptr ? current->restore(data, list) : skipList(data))) return false;
  return s.Read(m_lastHealth) && m_stats.restore(data);
}

void RenderModelScars::postRestore() {
  if (BattleScarManager* scars = manager())
    for (BattleScarManager::HandleList& list : m_lists) scars->postRestore(list);
  // The constructor skipped this for a restored object.
  m_stats.setup(maxHealth(), triangleCap());
}
