/*
 * Reads strike-group formation scripts into template trees of slots and runs the copies of those
 * trees that groups work on. A slot stores its squadron's id and looks the squadron up on each
 * use, so a slot whose squadron no longer exists counts as empty. Script offsets are multiples:
 * placing a squadron refreshes the spacing that turns them into distances, and the station and
 * speed code reads that spacing. Placement starts at the root, fills or takes over slots breadth
 * first, and extends a leaf when no slot is free. The manager owns the templates and finds them
 * again by name.
 */
#include "game/squadrons/strikegroups/strikegroupformation.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "game/defs/familylistmgr.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

std::unique_ptr<StrikeGroupFormationManager> s_strikeGroupFormations;

constexpr const char* kListPath = "data:scripts\\Strike Groups\\StrikeGroups.lua";
constexpr unsigned long kScriptWarning = 1398035019;

SaveObject* constructNode(SaveGameData* data) { return new StrikeGroupFormationNode(data); }

// The tuning of the strike groups, with the defaults when no tuning is loaded.
struct SpeedTuning {
  float spacing = 150.0f, minFraction = 0.4f, maxFraction = 0.9f;
  // Squared distances, so that getMaxSpeedFraction can compare them with lengthSquared() and needs
  // no square root.
  float closerSqr = 200.0f * 200.0f, furtherSqr = 700.0f * 700.0f;
};
SpeedTuning tuning() {
  SpeedTuning t;
  if (const ITweak* tweak = ITweak::i()) {
    const auto& s = tweak->strikeGroupInfo;
    // The values are matched by position, so their order has to follow the field order of
    // SpeedTuning: spacing, minimum, maximum, closer, further.
    t = {s.strikeGroupSpacing, s.minSpeedFraction, s.maxSpeedFraction, s.maxSpeedWhenCloserThanSqr,
         s.minSpeedWhenFurtherThanSqr};
  }
  return t;
}

// A zero vector has no direction to normalise. It yields straight ahead (0, 0, 1), so a slot lying
// on its parent still has a usable direction for the sort in pass().
vector3 unitOrForwardOf(const vector3& v) {
  if (v.length() <= 0.0f) return vector3(0.0f, 0.0f, 1.0f);
  vector3 unit = v;
  unit.Normalize();
  return unit;
}

// Offset in the body frame of ship (rows side, up, heading) turned into world space.
vector3 toWorld(const Ship& ship, const vector3& offset) {
  const matrix3& m = ship.getCoordSys();
  return m.GetRow(0) * offset.x + m.GetRow(1) * offset.y + m.GetRow(2) * offset.z;
}

// The first ship stands for the whole squadron. Without ships the result is -1, which wants()
// refuses, so such a squadron can only be placed by the second, unwanted pass.
int32_t familyOf(const Squadron& squadron) {
  const Ship* first = squadron.getFirstShip();
  return first != nullptr ? first->getStatic()->GetAttackFamilyIndex() : -1;
}

// A squadron without ships has speed 0 and therefore counts as slower than any occupant with a
// positive engine speed.
float speedOf(const Squadron& squadron) {
  const Ship* first = squadron.getFirstShip();
  return first != nullptr ? first->getStatic()->m_mainEngineMaxSpeed : 0.0f;
}

float widthOf(const Squadron& squadron) {
  const Formation* formation = squadron.getMainFormation();
  return formation != nullptr ? formation->getFormationWidth() : 0.0f;
}

// An attack command alone is not enough: the squadron must also report that it is attacking.
bool attacking(const Squadron& squadron) {
  const Formation* formation = squadron.getMainFormation();
  return formation != nullptr && formation->getCommand() != nullptr && formation->getCommand()->getType() == FC_Attack &&
         squadron.isAttacking();
}

}  // namespace

// ---- nodes -----------------------------------------------------------------------------------

StrikeGroupFormationNode::StrikeGroupFormationNode(LuaConfig& config, StrikeGroupFormationNode* parent,
                                                   std::string& error)
    : SaveObject(false), m_parent(parent) {
  config.GetString("Name", m_name);
  float offset[3] = {0.0f, 0.0f, 0.0f};
  if (config.GetFloatArray("OffsetFromParent", offset, 3) == 3) m_vectorFromParent = vector3(offset[0], offset[1], offset[2]);
  std::string families;
  config.GetString("DesiredShipTypes", families);
  FamilyListMgr* lists = FamilyListMgr::instance();
  std::size_t start = 0;
  // Splits at commas and strips leading blanks only. The <= lets the last name through, and an
  // empty list gives one empty name, which is skipped.
  while (start <= families.size()) {
    std::size_t end = families.find(',', start);
    if (end == std::string::npos) end = families.size();
    std::string name = families.substr(start, end - start);
    name.erase(0, name.find_first_not_of(" \t"));
    if (!name.empty()) {
      const int32_t index = lists != nullptr ? lists->attackFamily().FindFamilyIndex(name.c_str()) : -1;
      if (index < 0) {
        // Only the first unknown name is kept, but parsing goes on. loadFormation discards the
        // whole tree once error is set.
        if (error.empty()) error = "unknown family \"" + name + "\" in DesiredShipTypes of slot \"" + m_name + "\"";
      } else if (index % 64 < 32) {
        m_familyFlags |= 1u << (index % 64);
      }
    }
    start = end + 1;
  }
  if (config.GetType("Children") == LuaConfig::LT_TABLE) {
    config.PushTable("Children");
    LuaConfig::Iterator entry;
    while (config.NextEntry(entry)) {
      if (entry.type != LuaConfig::LT_TABLE) continue;
      config.PushTable(entry.key.c_str());
      auto* child = new StrikeGroupFormationNode(config, this, error);
      config.PopTable();
      child->m_vectorFromRoot = unitOrForwardOf(m_vectorFromRoot + child->m_vectorFromParent);
      m_children.push_back(child);
    }
    config.PopTable();
  }
}

StrikeGroupFormationNode::StrikeGroupFormationNode(const StrikeGroupFormationNode& source,
                                                   StrikeGroupFormationNode* parent)
    : SaveObject(true),
      m_parent(parent),
      m_familyFlags(source.m_familyFlags),
      m_vectorFromParent(source.m_vectorFromParent),
      m_vectorFromRoot(source.m_vectorFromRoot),
      m_name(source.m_name) {
  // Each copied child gets this node as its parent, so getCore() on a copy ends at the copy's own
  // root and not in the template.
  for (const StrikeGroupFormationNode* child : source.m_children)
    m_children.push_back(new StrikeGroupFormationNode(*child, this));
}

StrikeGroupFormationNode::StrikeGroupFormationNode(SaveGameData*) : SaveObject(true) {}

StrikeGroupFormationNode::~StrikeGroupFormationNode() {
  for (StrikeGroupFormationNode* child : m_children) delete child;
}

bool StrikeGroupFormationNode::install() {
  return SaveObjectRegistryInstall("StrikeGroupFormationNode", &constructNode);
}

// The row count 8 is repeated in the header's declaration and in save and restore; adding or
// dropping a row means changing all of them.
const SaveData StrikeGroupFormationNode::kSaveRows[8] = {
    VR2_SAVE_ROW(StrikeGroupFormationNode, m_parent, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroupFormationNode, m_children, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroupFormationNode, m_familyFlags, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroupFormationNode, m_squadID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroupFormationNode, m_vectorFromParent, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroupFormationNode, m_vectorFromRoot, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroupFormationNode, m_name, 1, sizeof(std::string), SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(StrikeGroupFormationNode, m_spacing, 1, 4, SK_Records, SDF_Deterministic),
};

bool StrikeGroupFormationNode::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "StrikeGroupFormationNode", kSaveRows, 8);
}

bool StrikeGroupFormationNode::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "StrikeGroupFormationNode", kSaveRows, 8)) return false;
  const char* kind = nullptr;
  // A loaded pointer may refer to an object of another class. It is cleared before the load is
  // failed, so that later code cannot use it as a node.
  if (m_parent != nullptr && SaveObjectAs<StrikeGroupFormationNode>(m_parent) == nullptr) {
    kind = SaveObjectKind(m_parent);
    m_parent = nullptr;
  }
  for (StrikeGroupFormationNode*& child : m_children) {
    // A node listed as its own child is dropped too, since the recursive walks and the destructor
    // would never end on it.
    if (SaveObjectAs<StrikeGroupFormationNode>(child) != nullptr && child != this) continue;
    if (kind == nullptr) kind = SaveObjectKind(child);
    child = nullptr;
  }
  // The destructor deletes whatever remains in m_children, so wrong entries have to be gone before
  // the failure is returned.
  std::erase(m_children, nullptr);
  if (kind != nullptr) return data->fail("the chunk StrikeGroupFormationNode refers to a %s", kind);
  return true;
}

StrikeGroupFormationNode* StrikeGroupFormationNode::getCore() {
  StrikeGroupFormationNode* node = this;
  while (node->m_parent != nullptr) node = node->m_parent;
  return node;
}

Squadron* StrikeGroupFormationNode::getSquadron() const {
  if (m_squadID == 0 || universe == nullptr) return nullptr;
  return universe->findSquadron(m_squadID);
}

bool StrikeGroupFormationNode::wants(int32_t family) const {
  return family >= 0 && family % 64 < 32 && (m_familyFlags & (1u << (family % 64))) != 0;
}

// Spacing is half the width of this squadron plus half that of the parent's, times the tuning's
// spacing. Widths 2 and 4 with the default 150 give (1 + 2) * 150 = 450, so an offset of (1, 0, 0)
// becomes 450 to the side. An empty slot keeps its old value.
void StrikeGroupFormationNode::applySpacing() {
  const Squadron* squadron = getSquadron();
  if (squadron == nullptr) return;
  float width = 0.5f * widthOf(*squadron);
  if (m_parent != nullptr)
    if (const Squadron* parent = m_parent->getSquadron()) width += 0.5f * widthOf(*parent);
  m_spacing = width * tuning().spacing;
}

void StrikeGroupFormationNode::setSquadron(const Squadron* squadron) {
  m_squadID = squadron != nullptr ? squadron->getID() : 0;
  applySpacing();
  // A child's spacing includes the width of this slot's squadron, so it is out of date as soon as
  // the occupant changes.
  for (StrikeGroupFormationNode* child : m_children) child->applySpacing();
}

// Called by addSquadron on a leaf that pass() found occupied. The new slot keeps the name and
// wanted families, so a further squadron of the same family can extend the chain again.
void StrikeGroupFormationNode::growWith(Squadron* squadron) {
  auto* grown = new StrikeGroupFormationNode(*this, this);
  // The copy repeats this slot's offset beyond it; it holds none of this slot's children.
  for (StrikeGroupFormationNode* child : grown->m_children) delete child;
  grown->m_children.clear();
  grown->m_vectorFromRoot = unitOrForwardOf(m_vectorFromRoot + grown->m_vectorFromParent);
  m_children.push_back(grown);
  // The id can be set directly here, because the new slot has no children whose spacing would need
  // refreshing.
  grown->m_squadID = squadron != nullptr ? squadron->getID() : 0;
  grown->applySpacing();
}

// Returns at the first slot it can fill or take over. On None, grow holds the first occupied
// matching leaf met, if there was one; displaced is written only for Displaced, and the caller
// must then place that squadron again.
StrikeGroupFormationNode::PassResult StrikeGroupFormationNode::pass(Squadron* squadron, bool wanted,
                                                                    StrikeGroupFormationNode*& grow,
                                                                    Squadron*& displaced) {
  const int32_t family = familyOf(*squadron);
  const float speed = speedOf(*squadron);
  // The children nearest the squadron's side of the centre's lead ship are tried first.
  const Squadron* centre = getCore()->getSquadron();
  const Ship* centreLead = centre != nullptr ? centre->getLeadShip() : nullptr;
  vector3 relative;
  if (centreLead != nullptr) {
    const vector3 difference = squadron->getPositionDtrm() - centre->getPositionDtrm();
    const matrix3& m = centreLead->getCoordSys();
    // The dot products with the rows are the reverse of toWorld: they bring the world difference
    // into the lead ship's side, up and heading axes, in which the slot directions are given.
    relative = vector3(dot(m.GetRow(0), difference), dot(m.GetRow(1), difference), dot(m.GetRow(2), difference));
  }
  std::deque<StrikeGroupFormationNode*> open{this};
  while (!open.empty()) {
    StrikeGroupFormationNode* node = open.front();
    open.pop_front();
    // Skips the whole subtree as well, because its children are never queued. Nobody is placed
    // behind an empty parent slot, whose squadron the spacing needs.
    if (node->m_parent != nullptr && node->m_parent->getSquadron() == nullptr) continue;
    if (node->wants(family) == wanted) {
      Squadron* occupant = node->getSquadron();
      if (occupant == nullptr) {
        node->setSquadron(squadron);
        return PassResult::Placed;
      }
      // A wanted slot goes to a strictly slower squadron; an unwanted one only from an occupant
      // the slot does not want either.
      if (speed < speedOf(*occupant) && (wanted || !node->wants(familyOf(*occupant)))) {
        node->setSquadron(squadron);
        displaced = occupant;
        return PassResult::Displaced;
      }
      if (grow == nullptr && node->m_children.empty()) grow = node;
    }
    // The sort works on a copy. The tree keeps its script order, on which the depth-first searches
    // and later passes depend.
    std::vector<StrikeGroupFormationNode*> children = node->m_children;
    if (centreLead != nullptr) {
      std::stable_sort(children.begin(), children.end(),
                       [&](const StrikeGroupFormationNode* a, const StrikeGroupFormationNode* b) {
                         // The slot directions have length 1, so the order depends on direction
                         // and not on how far away the squadron is. For relative (300, 0, 0),
                         // direction (1, 0, 0) gives 299 squared and comes before (-1, 0, 0) with
                         // 301 squared.
                         return (a->m_vectorFromRoot - relative).lengthSquared() <
                                (b->m_vectorFromRoot - relative).lengthSquared();
                       });
    }
    open.insert(open.end(), children.begin(), children.end());
  }
  return PassResult::None;
}

bool StrikeGroupFormationNode::addSquadron(Squadron* squadron) {
  // The first squadron takes the empty root without a test of family or speed and becomes the
  // centre. A slower one added later can still displace it, as pass() tries the root first.
  if (getSquadron() == nullptr || squadron == nullptr) {
    setSquadron(squadron);
    return true;
  }
  // The wanted pass ends with growing a wanted leaf, so a squadron extends the tree there before
  // it would take a free slot that does not want its family.
  for (bool wanted : {true, false}) {
    StrikeGroupFormationNode* grow = nullptr;
    Squadron* displaced = nullptr;
    switch (pass(squadron, wanted, grow, displaced)) {
      case PassResult::Placed:
        return true;
      case PassResult::Displaced:
        // The recursion ends: each displacement replaces an occupant by a strictly slower
        // squadron, and that cannot go on forever with a finite number of squadrons.
        return addSquadron(displaced);
      case PassResult::None:
        break;
    }
    if (grow != nullptr) {
      grow->growWith(squadron);
      return true;
    }
  }
  return false;
}

bool StrikeGroupFormationNode::removeSquadron(const Squadron* squadron) {
  if (squadron == nullptr) return false;
  // The test against 0 keeps a squadron with id 0 from matching an empty slot. Only the id is
  // cleared; squadrons further down keep their slots.
  if (m_squadID == squadron->getID() && m_squadID != 0) {
    m_squadID = 0;
    return true;
  }
  for (StrikeGroupFormationNode* child : m_children)
    if (child->removeSquadron(squadron)) return true;
  return false;
}

void StrikeGroupFormationNode::removeAllSquadrons() {
  m_squadID = 0;
  for (StrikeGroupFormationNode* child : m_children) child->removeAllSquadrons();
}

StrikeGroupFormationNode* StrikeGroupFormationNode::getNodeFor(const Squadron* squadron) {
  if (squadron == nullptr || squadron->getID() == 0) return nullptr;
  if (m_squadID == squadron->getID()) return this;
  for (StrikeGroupFormationNode* child : m_children)
    if (StrikeGroupFormationNode* node = child->getNodeFor(squadron)) return node;
  return nullptr;
}

// Adds up the scaled offsets from the slot to just below the root. A slot at (0, 0, -1) with
// spacing 150 under one at (1, 0, 0) with spacing 300 gives (300, 0, -150).
bool StrikeGroupFormationNode::getSquadronStation(const Squadron* squadron, Squadron*& leader, vector3& offset) {
  const StrikeGroupFormationNode* node = getNodeFor(squadron);
  if (node == nullptr) return false;
  offset = node->m_vectorFromParent * node->m_spacing;
  for (const StrikeGroupFormationNode* above = node->m_parent; above != nullptr; above = above->m_parent) {
    // Overwritten at each level, so the last value is the root's squadron, which is null when the
    // root is empty.
    leader = above->getSquadron();
    if (above->m_parent != nullptr) offset += above->m_vectorFromParent * above->m_spacing;
  }
  return true;
}

// Looks at direct children only and takes the slowest demand among them. The stations are measured
// from this squadron's first ship.
float StrikeGroupFormationNode::getMaxSpeedFraction() const {
  const SpeedTuning t = tuning();
  float fraction = 1.0f;
  const Squadron* squadron = getSquadron();
  const Ship* first = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  if (first != nullptr) {
    for (const StrikeGroupFormationNode* child : m_children) {
      const Squadron* follower = child->getSquadron();
      if (follower == nullptr || follower->getShipCount() == 0) continue;
      const Formation* formation = follower->getMainFormation();
      if (formation == nullptr) continue;
      // A follower ordered to attack is not flying to its station, so its distance must not slow
      // the leader.
      if (formation->getCommand() != nullptr && formation->getCommand()->getType() == FC_Attack) continue;
      const vector3 station = first->getPosition() + toWorld(*first, child->m_vectorFromParent * child->m_spacing);
      const float d2 = (station - formation->getPosition()).lengthSquared();
      float own = 1.0f;
      // With the defaults, a follower 300 away has d2 = 90000 and gives 1 - 50000 / 490000, about
      // 0.90. At 600 away the formula gives about 0.35, which is raised to the minimum 0.4.
      if (d2 >= t.closerSqr) own = std::max(1.0f - (d2 - t.closerSqr) / t.furtherSqr, t.minFraction);
      fraction = std::min(fraction, own);
    }
  }
  // The maximum also applies without followers, so a lone centre gets 0.9 by default.
  return std::min(fraction, t.maxFraction);
}

bool StrikeGroupFormationNode::isNodeInCombatOrAreChildrenInCombat() const {
  if (const Squadron* squadron = getSquadron())
    if (attacking(*squadron)) return true;
  for (const StrikeGroupFormationNode* child : m_children)
    if (child->isNodeInCombatOrAreChildrenInCombat()) return true;
  return false;
}

// The x axis is the side axis. Stations are sums of offsets, so negating x in every slot mirrors
// each station as a whole: (300, 0, -150) becomes (-300, 0, -150). A second call restores the
// arrangement.
void StrikeGroupFormationNode::mirrorSlots() {
  m_vectorFromParent.x = -m_vectorFromParent.x;
  m_vectorFromRoot.x = -m_vectorFromRoot.x;
  if (Squadron* squadron = getSquadron()) {
    for (Formation* formation : squadron->getFormations()) {
      if (!formation->getOriginalGoal().getFollowStrikeGroup()) continue;
      // The goal and its point are changed as local copies, so the new offset takes effect only
      // through the flyTo below.
      FormationTargetInfo goal = formation->getOriginalGoal();
      DynamicPoint point = goal.getDynamicPoint();
      vector3 offset = point.getOffset();
      offset.x = -offset.x;
      point.setOffset(offset, true);
      goal.setDynamicPoint(point);
      formation->flyTo(goal);
    }
  }
  for (StrikeGroupFormationNode* child : m_children) child->mirrorSlots();
}

// ---- the manager -----------------------------------------------------------------------------

StrikeGroupFormationManager* StrikeGroupFormationManager::getInstance() {
  if (!s_strikeGroupFormations) s_strikeGroupFormations.reset(new StrikeGroupFormationManager());
  return s_strikeGroupFormations.get();
}

bool StrikeGroupFormationManager::startup() { return getInstance() != nullptr; }

bool StrikeGroupFormationManager::shutdown() {
  // Deletes the templates too. A later getInstance() would make a new manager and read the list
  // again.
  s_strikeGroupFormations.reset();
  return true;
}

StrikeGroupFormationManager::StrikeGroupFormationManager() {
  if (!FilePath::FileExists(kListPath)) {
    // Data, not the program: no formation is known and no strike group forms.
    dbTracef("Unable to load StrikeGroups.lua, the file does not exist");
    return;
  }
  LuaConfig config("");
  if (!config.LoadFile(kListPath)) {
    dbTracef("Unable to load StrikeGroups.lua, there were errors in the file, see the vr2.log for details");
    return;
  }
  if (config.GetType("Groups") != LuaConfig::LT_TABLE) {
    dbTracef("Could not find the \"Groups\" table in StrikeGroups.lua, no StrikeGroups loaded");
    return;
  }
  config.PushTable("Groups");
  LuaConfig::Iterator entry;
  while (config.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) continue;
    config.PushTable(entry.key.c_str());
    std::string name;
    config.GetString("name", name);
    // The position in m_names is the formation's id. Entries that are not tables take no id, while
    // a table without a name still takes one, with an empty name.
    m_names.push_back(name);
    config.PopTable();
  }
  config.PopTable();
}

const char* StrikeGroupFormationManager::getFormationNameFromID(uint32_t id) const {
  if (id >= m_names.size()) {
    // An order from a peer may carry any id: it is refused alike on every copy.
    dbTracef("Trying to retrieve strike group name %u, no such strike group.", id);
    return nullptr;
  }
  return m_names[id].c_str();
}

// A failed load is not remembered, so the script is tried again at the next request.
StrikeGroupFormation* StrikeGroupFormationManager::getFormation(const std::string& name) {
  for (const auto& formation : m_formations)
    if (formation->getName() == name) return formation.get();
  return loadFormation(name);
}

StrikeGroupFormation* StrikeGroupFormationManager::loadFormation(const std::string& name) {
  const std::string path = "data:Scripts\\Strike Groups\\" + name + ".lua";
  if (!FilePath::FileExists(path.c_str())) {
    dbTracef("StrikeGroupFormationManager::loadFormation :  Cannot find strike group script %s.lua!", name.c_str());
    return nullptr;
  }
  auto formation = std::make_unique<StrikeGroupFormation>(name);
  LuaConfig config("");
  if (!config.LoadFile(path.c_str())) {
    dbWarningf(kScriptWarning, "StrikeGroupFormationManager::loadFormation :  Cannot load formation script %s.lua!",
               name.c_str());
    return nullptr;
  }
  if (config.GetType("strikegroup") == LuaConfig::LT_TABLE) {
    config.PushTable("strikegroup");
    std::string error;
    auto* root = new StrikeGroupFormationNode(config, nullptr, error);
    config.PopTable();
    // The formation takes ownership before the error check, so the early return below also frees
    // the tree.
    formation->setRootNode(root);
    if (!error.empty()) {
      dbTracef("StrikeGroupFormationManager::loadFormation :  %s.lua: %s", name.c_str(), error.c_str());
      return nullptr;
    }
  }
  // A script without a "strikegroup" table is still stored, with a null root, which callers have
  // to check. The returned pointer stays valid as the vector grows, because the vector holds
  // pointers to the formations.
  m_formations.push_back(std::move(formation));
  return m_formations.back().get();
}
