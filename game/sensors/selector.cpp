/*
 * Decides which objects the player points at, boxes or has selected, and keeps them in lists
 * backed by per-object flags and per-category counts. updateSelTargs rebuilds the group targets,
 * which let a squadron or resource group that looks small on screen be picked as one.
 * findMouseOverCandidates then gathers what lies under a point, and chooseBestMouseOver scores
 * that stored result, so the three have to run in this order. rectDrag scores a box in much the
 * same way and fills the selecting list. The score multipliers and limits come from Lua tables.
 */
#include "game/sensors/selector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/savegame/gameio.h"
#include "core/debug.h"
#include "game/players/player.h"
#include "game/sensors/blobs/sensorsblobs.h"
#include "game/sensors/pings/pings.h"
#include "game/sensors/selpredicates.h"
#include "game/sensors/upcalls.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "lua/sct.h"

namespace {

// What squadron groups are made with.
constexpr uint32_t kSquadronGroupKind = 24;
// Compared directly with the objects' own selection priority: a squadron group stands for members
// of priority 75 or less, while one of 80 is still picked by itself.
constexpr uint32_t kSquadronGroupPriority = 75;
// The group targets a band box may take.
constexpr uint32_t kBandBoxableGroup = 8;

bool notSelectable(const Sob* sob) { return sob->isLocalFlagSet(Sob::LocalNotSelectable); }
bool isOfType(const Sob* sob, SobType type) { return sob->getSobType() == type; }

float selectionPriorityOf(const Sob* sob) {
  // An object without static data ranks at 0, which chooseBestMouseOver never accepts because it
  // wants a base above 0.
  return sob->getStatic() != nullptr ? sob->getStatic()->m_selectionPriority : 0.0f;
}

// The depth term's logarithm of the camera distance.
float logDistance(const Sob* sob) { return std::log(sob->getDistanceToCamera()); }

// An object that its group target stands for is picked through the group.
bool representedByGroup(const Sob* sob) {
  // Equality counts as represented, so a ship of priority 75 in a group of priority 75 is reached
  // through the group alone.
  const MetaSelTarg* meta = sob->getMetaSelTarg();
  return meta != nullptr && meta->priority >= selectionPriorityOf(sob);
}

// Reads a flat list of (index, multiplier) pairs into table.
void parsePairs(LuaConfig& config, const char* table, const char* key, float* values, int count) {
  // An absent key leaves the multipliers as they were. With {1, 2, 3, 0.5}, values[1] becomes 2
  // and values[3] becomes 0.5; if an index comes twice, the later pair wins.
  if (!config.DoesExist(key)) return;
  std::vector<float> pairs;
  config.GetFloatArray(key, pairs);
  if (pairs.size() % 2 != 0) {
    dbTracefAux("Selector: %s.%s has an odd count of numbers; the last is ignored", table, key);
    pairs.pop_back();
  }
  for (size_t i = 0; i < pairs.size(); i += 2) {
    const float index = pairs[i];
    // Written as a negated range test so that NaN fails it too. The test has to come before the
    // cast below, which would turn 2.5 into 2 or let an index equal to count write past the table.
    if (!(index >= 0.0f && index < static_cast<float>(count)) || index != std::floor(index)) {
      dbTracefAux("Selector: %s.%s names index %g outside its table; ignored", table, key, static_cast<double>(index));
      continue;
    }
    values[static_cast<int>(index)] = pairs[i + 1];
  }
}

}  // namespace

bool selectorRegisterTweaks() {
  // Without a script state the tag falls back to 0 and the registration still goes ahead.
  const int tag = gpSctState != nullptr ? gpSctState->Tag(ST_REAL32) : 0;
  // The variable's address is handed over, not its value, so both tweaks need to stay at a fixed
  // place for as long as the registration is used.
  sctRegisterGlobal("selectorTwkMinSelectionCircleRadius", &selectorTwkMinSelectionCircleRadius, tag, 0, "real32",
                    "the minimum selection circle radius a ship will have");
  sctRegisterGlobal("selectorTwkSelectionAreaNeeded", &selectorTwkSelectionAreaNeeded, tag, 0, "real32",
                    "the amount of area a bandbox has to cover before a ship is 'selecting'");
  return true;
}

// ---- priorities ---------------------------------------------------------------------------------

Selector::PriorityModifiers::PriorityModifiers() {
  // 1 is the neutral factor: Apply multiplies by these values and treats an exact 1 as an entry
  // that was not set.
  std::fill(std::begin(byType), std::end(byType), 1.0f);
  std::fill(std::begin(byOwner), std::end(byOwner), 1.0f);
  std::fill(std::begin(byAbility), std::end(byAbility), 1.0f);
}

float Selector::PriorityModifiers::Apply(Sob* sob) const {
  const int32_t type = static_cast<int32_t>(sob->getSobType());
  // Types outside 0 to 14 have no entry and keep the factor 1, so they never index past the table.
  float m = type >= 0 && type < 15 ? byType[type] : 1.0f;
  const bool shipOrSub = selIsShipOrSubSystem(sob);
  const Player* owner = selOwnerOf(sob);
  const Player* local = selLocalPlayer();
  const Player* neutral = universe != nullptr ? universe->getPlayer(-1) : nullptr;
  // Tested in this order; the first that holds counts.
  const int32_t order[] = {SOS_Friendly, SOS_Enemy, SOS_Allied, SOS_Neutral};
  for (int32_t status : order) {
    // A status with factor 1 is passed over before it is tested, so it does not end the search and
    // saves the ownership checks.
    if (byOwner[status] == 1.0f) continue;
    bool holds = false;
    switch (status) {
      case SOS_Friendly:
        holds = !notSelectable(sob) && (isOfType(sob, SobType::Waypoint) || (shipOrSub && owner != nullptr && owner == local));
        break;
      case SOS_Enemy:
        holds = selIsSobEnemy(sob);
        break;
      case SOS_Allied:
        holds = shipOrSub && owner != nullptr && owner != local && Ship::playersAllied(local, owner);
        break;
      default:
        holds = shipOrSub && owner != nullptr && owner == neutral;
        break;
    }
    // At most one ownership factor is applied, unlike the ability factors below, which all
    // multiply together. Type 2, enemy 1.5 and one current ability at 0.5 give 2 * 1.5 * 0.5 =
    // 1.5.
    if (holds) {
      m *= byOwner[status];
      break;
    }
  }
  if (Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr) {
    for (int32_t a = 0; a < 30; ++a) {
      if (byAbility[a] != 1.0f && ship->isCurrentAbility(static_cast<AbilityType>(a))) m *= byAbility[a];
    }
  }
  return m;
}

void Selector::PriorityModifiers::Parse(LuaConfig& config, const char* name) {
  // A name that is not a table leaves the current values alone. Past this point the pushed table
  // has to be popped again, so an early return added between the two would unbalance the config's
  // stack.
  if (config.GetType(name) != LuaConfig::LT_TABLE) return;
  config.PushTable(name);
  // The counts 15 and 30 are the same bounds that Apply uses on these arrays; change them
  // together.
  parsePairs(config, name, "byType", byType, 15);
  parsePairs(config, name, "byOwner", byOwner, SOS_Count);
  parsePairs(config, name, "byAbility", byAbility, 30);
  config.PopTable();
}

void Selector::MixModifiers::Parse(LuaConfig& config, const char* name) {
  if (config.GetType(name) != LuaConfig::LT_TABLE) return;
  config.PushTable(name);
  config.GetFloat("dist2DModifier", dist2DModifier);
  config.GetFloat("depthModifier", depthModifier);
  config.GetFloat("depthLogMax", depthLogMax);
  config.GetFloat("priorityMin", priorityMin);
  config.PopTable();
}

// ---- lists --------------------------------------------------------------------------------------

Selector::Selector() = default;

Selector::~Selector() {
  // The group targets clear their members' pointers before the lists go.
  m_metaSelTargs.clear();
}

int32_t Selector::categoryOf(Sob* sob) {
  const Player* owner = selOwnerOf(sob);
  // An own object flagged as not selectable does not count as own here, so an own ship with that
  // flag drops through to the later cases.
  const bool own = owner != nullptr && owner == selLocalPlayer() && !notSelectable(sob);
  if (own && isOfType(sob, SobType::Ship)) return SC_OwnShip;
  if (own && isOfType(sob, SobType::SubSystem)) return SC_OwnSubSystem;
  if (isOfType(sob, SobType::Waypoint)) return SC_Waypoint;
  if (selIsSobEnemy(sob)) return SC_Enemy;
  return SC_Other;
}

void Selector::addToList(int32_t list, Sob* sob) {
  // Refuses null and duplicates. The membership test is needed because push_back_no_find does no
  // search of its own, and a second entry would also be counted twice in the statistics.
  if (sob == nullptr || m_lists[list].contains(sob)) return;
  m_lists[list].push_back_no_find(sob);
  // The category counts move together with the list, and isListOnly and isListEither read the
  // counts alone. Code that changes a list directly has to keep them in step.
  ++m_stats[list][categoryOf(sob)];
}

bool Selector::removeFromList(int32_t list, Sob* sob) {
  if (sob == nullptr || !m_lists[list].contains(sob)) return false;
  m_lists[list].remove(sob);
  // The category is worked out afresh at removal, from the object's present owner and flags; it is
  // not stored with the entry.
  --m_stats[list][categoryOf(sob)];
  return true;
}

namespace {

// The object's own flag of the list (the groups have none).
void setListFlag(int32_t list, Sob* sob, bool on) {
  // Both selected lists share a single flag on the object, so the flag alone does not tell which
  // of the two holds it. Hot-key groups fall to the default case and are marked through setInGroup
  // instead.
  switch (list) {
    case SL_Selected:
    case SL_SelectedUncontrollable:
      sob->setSelected(on);
      break;
    case SL_Selecting:
      sob->setSelecting(on);
      break;
    case SL_MouseOver:
      sob->setMouseOver(on);
      break;
    default:
      break;
  }
}

}  // namespace

void Selector::flagAdd(int32_t list, Sob* sob) {
  // The flag is set even when the object is already listed, in which case addToList changes
  // nothing.
  setListFlag(list, sob, true);
  addToList(list, sob);
}

void Selector::addToSelected(Sob* sob) {
  if (sob != nullptr) flagAdd(SL_Selected, sob);
}

void Selector::addToSelected(const Selection& selection) {
  for (Sob* sob : selection) addToSelected(sob);
}

void Selector::addToSelectedUncontrollable(Sob* sob) {
  if (sob != nullptr) flagAdd(SL_SelectedUncontrollable, sob);
}

void Selector::addToSelectedUncontrollable(const Selection& selection) {
  for (Sob* sob : selection) addToSelectedUncontrollable(sob);
}

void Selector::removeFromSelected(Sob* sob) {
  if (sob == nullptr) return;
  // Only the controllable list is searched, but the shared flag is cleared whether or not the
  // object was found there.
  removeFromList(SL_Selected, sob);
  sob->setSelected(false);
}

void Selector::removeFromSelected(const Selection& selection) {
  // A copy: the selection may be the selected list itself.
  const Selection members(UntrackedMask, selection);
  for (Sob* sob : members) removeFromSelected(sob);
}

void Selector::moveToSelected(Sob* sob) {
  if (sob == nullptr) return;
  // Both lists are emptied first, since the new selection replaces controllable and uncontrollable
  // objects alike. Clearing also drops the old flags, so it has to come before the add.
  clearSelected();
  clearSelectedUncontrollable();
  addToSelected(sob);
}

void Selector::moveToSelected(const Selection& selection, Sob* first) {
  // The copy keeps the members alive through the clearing below, which would empty the argument if
  // it were one of the selector's own lists.
  const Selection members(UntrackedMask, selection);
  clearSelected();
  clearSelectedUncontrollable();
  // Goes in ahead of the others to stand at index 0. If it is among the members too, addToList
  // skips the second occurrence.
  if (first != nullptr) addToSelected(first);
  addToSelected(members);
}

void Selector::moveToSelectedUncontrollable(const Selection& selection) {
  const Selection members(UntrackedMask, selection);
  clearSelected();
  clearSelectedUncontrollable();
  addToSelectedUncontrollable(members);
}

void Selector::moveToMouseOver(const Selection& selection, Sob* first) {
  const Selection members(UntrackedMask, selection);
  clearMouseOver();
  // When the mouse is taken elsewhere the list stays cleared, and the squadron count below comes
  // out as 0.
  if (!sensorsUpCalls().mouseTaken()) {
    if (first != nullptr) {
      flagAdd(SL_MouseOver, first);
      for (Sob* sob : members) {
        // With a leading object given, ships and subsystems have to be selectable to join it,
        // while other kinds of object pass unchecked. Without one, everything is taken as it is.
        if (!selIsShipOrSubSystem(sob) || selIsSobSelectable(sob)) flagAdd(SL_MouseOver, sob);
      }
    } else {
      for (Sob* sob : members) flagAdd(SL_MouseOver, sob);
    }
  }
  computeNumSquadrons(SL_MouseOver);
}

void Selector::addToSelecting(Sob* sob) {
  if (sob == nullptr) return;
  Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr;
  Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
  // A ship in a squadron brings the whole squadron along, so a box that touches one of five ships
  // marks all five. Objects without a squadron are added alone.
  if (squadron == nullptr) {
    flagAdd(SL_Selecting, sob);
    return;
  }
  for (Sob* member : squadron->getShips()) {
    if (!member->isSelecting()) flagAdd(SL_Selecting, member);
  }
}

void Selector::clearList(int32_t list) {
  // The flags are taken off while the list still names its objects; after the clear there would be
  // no way to reach them.
  for (Sob* sob : m_lists[list]) setListFlag(list, sob, false);
  m_lists[list].clear();
  if (list < 4) m_numSquadrons[list] = 0;
  clearStats(list);
}

void Selector::clearAll() {
  for (int32_t list : {SL_Selected, SL_SelectedUncontrollable, SL_Selecting, SL_MouseOver}) clearList(list);
}

void Selector::clearStats(int32_t list) { std::fill(std::begin(m_stats[list]), std::end(m_stats[list]), 0); }

void Selector::removeNonVisibleSob(int32_t list) {
  const Player* local = selLocalPlayer();
  if (local == nullptr) return;
  const int32_t index = local->getPlayerIndex();
  // Iterates over a copy because removeFromList shortens the real list during the loop.
  const Selection members(UntrackedMask, m_lists[list]);
  for (Sob* sob : members) {
    Visibility* visibility = sob->getVisibility();
    // Kept only when the local player's visibility level is above zero; an object with no
    // visibility record is dropped like an unseen one.
    if (visibility != nullptr && visibility->getLevel(static_cast<unsigned>(index)) != 0) continue;
    removeFromList(list, sob);
    if (list == SL_Selected || list == SL_SelectedUncontrollable) sob->setSelected(false);
  }
}

void Selector::computeNumSquadrons(int32_t list) {
  // Counts the places where the squadron changes along the list, so members that stand next to
  // each other count once: ships of A, A, B give 2. Objects that are not ships are passed over and
  // do not break a run.
  int32_t count = 0;
  const Squadron* previous = nullptr;
  for (Sob* sob : m_lists[list]) {
    Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr;
    if (ship == nullptr) continue;
    if (ship->getSquadron() != previous) ++count;
    previous = ship->getSquadron();
  }
  m_numSquadrons[list] = count;
}

// ---- categories ---------------------------------------------------------------------------------

bool Selector::isListOnly(int32_t list, int32_t category) const {
  // An empty list is not "only" anything: the category needs at least one entry and the others
  // none.
  if (m_stats[list][category] <= 0) return false;
  for (int32_t c = 0; c < SC_NumCategories; ++c) {
    if (c != category && m_stats[list][c] != 0) return false;
  }
  return true;
}

bool Selector::isListEither(int32_t list, int32_t c1, int32_t c2) const {
  // Either category may be missing as long as the two together are not empty. If the same one is
  // passed twice it is counted once.
  if (m_stats[list][c1] + (c1 != c2 ? m_stats[list][c2] : 0) <= 0) return false;
  for (int32_t c = 0; c < SC_NumCategories; ++c) {
    if (c != c1 && c != c2 && m_stats[list][c] != 0) return false;
  }
  return true;
}

// ---- hot-key groups -----------------------------------------------------------------------------

void Selector::addToHotKeyGroup(int32_t n, Sob* sob) {
  if (!validGroup(n) || sob == nullptr) return;
  // The group shown on a ship is the one it was last added to or selected through.
  if (Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr) ship->m_displayedHotkeyGroup = n;
  sob->setInGroup(n, true);
  addToList(groupList(n), sob);
  // Groups are numbered from 1 and the change flags from 0, so group 3 uses flag 2. The flag is
  // raised even if the object was already a member, and stays up until
  // clearHotKeyGroupChangedFlag.
  m_hotKeyGroupChanged[n - 1] = true;
}

void Selector::addToHotKeyGroup(int32_t n, const Selection& selection) {
  const Selection members(UntrackedMask, selection);
  for (Sob* sob : members) addToHotKeyGroup(n, sob);
}

void Selector::removeFromHotKeyGroup(int32_t n, Sob* sob) {
  // The failed removal ends the call early, so an object that was not in the group neither raises
  // the change flag nor alters the number shown.
  if (!validGroup(n) || !removeFromList(groupList(n), sob)) return;
  m_hotKeyGroupChanged[n - 1] = true;
  // Has to come before the search below, which would otherwise find the group just left. A ship in
  // groups 2 and 5 that leaves 2 then shows 5; with no group remaining it shows 0.
  sob->setInGroup(n, false);
  if (Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr) {
    ship->m_displayedHotkeyGroup = 0;
    for (int32_t g = 1; g <= kNumHotKeyGroups; ++g) {
      if (sob->isInGroup(g)) {
        ship->m_displayedHotkeyGroup = g;
        break;
      }
    }
  }
}

void Selector::removeFromAllHotKeyGroups(Sob* sob) {
  if (sob == nullptr) return;
  if (Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr) ship->m_displayedHotkeyGroup = 0;
  for (int32_t g = 1; g <= kNumHotKeyGroups; ++g) {
    sob->setInGroup(g, false);
    if (removeFromList(groupList(g), sob)) m_hotKeyGroupChanged[g - 1] = true;
  }
}

void Selector::removeFromAllHotKeyGroups(const Selection& selection) {
  const Selection members(UntrackedMask, selection);
  for (Sob* sob : members) removeFromAllHotKeyGroups(sob);
}

void Selector::clearHotKeyGroup(int32_t n) {
  if (!validGroup(n) || m_lists[groupList(n)].empty()) return;
  // removeFromHotKeyGroup edits the group's list, so the loop runs over a copy.
  const Selection members(UntrackedMask, m_lists[groupList(n)]);
  for (Sob* sob : members) removeFromHotKeyGroup(n, sob);
  clearStats(groupList(n));
  m_hotKeyGroupChanged[n - 1] = true;
}

void Selector::selectHotKeyGroup(int32_t n) {
  if (!validGroup(n)) return;
  const Selection members(UntrackedMask, m_lists[groupList(n)]);
  // Adds to the present selection and does not clear it; a caller that wants the group alone has
  // to clear first.
  addToSelected(members);
  for (Sob* sob : members) {
    if (Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr) ship->m_displayedHotkeyGroup = n;
  }
}

bool Selector::hasHotKeyGroupChanged(int32_t n) const { return validGroup(n) && m_hotKeyGroupChanged[n - 1]; }

void Selector::clearHotKeyGroupChangedFlag(int32_t n) {
  if (validGroup(n)) m_hotKeyGroupChanged[n - 1] = false;
}

// ---- group targets ------------------------------------------------------------------------------

void Selector::updateSelTargs(const Camera* camera, const Selection&, SensorsBlobArray* blobs, bool sensorsMode) {
  // Each group target clears its members' pointers as it goes.
  m_metaSelTargs.clear();
  // The order of adding matters, because ties in priority go to the earlier target: blobs come
  // before pings, pings before squadrons, and squadrons before resource groups.
  if (blobs != nullptr) blobs->addMetaSelTargs(camera, *this);
  if (PingManager* pings = PingManager::Instance()) pings->addMetaSelTargs(camera, sensorsMode, *this);
  if (camera != nullptr && universe != nullptr) {
    for (const auto& [id, squadron] : universe->getSquadronsById()) buildMetaSelTargs(squadron->getShips(), camera);
    ResourceGroupManager* groups = ResourceGroupManager::i();
    for (void* group = groups->iteratorBegin(); group != nullptr; group = groups->iteratorNext()) {
      buildMetaSelTargs(*static_cast<const Selection*>(group), camera);
    }
  }
  // Members are linked once all targets exist, so a member shared by several ends up with the
  // highest priority among them. The links are plain pointers into m_metaSelTargs and hold until
  // the targets are next cleared.
  for (const auto& meta : m_metaSelTargs) {
    for (Sob* member : meta->members) {
      SobWithMesh* mesh = member->getSobMeshPtr();
      if (mesh == nullptr) continue;
      const MetaSelTarg* current = mesh->getMetaSelTarg();
      // On equal priority the earlier group keeps its member.
      if (current == nullptr || current->priority < meta->priority) mesh->setMetaSelTarg(meta.get());
    }
  }
}

void Selector::buildMetaSelTargs(const Selection& members, const Camera* camera) {
  // A lone object gains nothing from a group and keeps its own target.
  if (members.size() < 2) return;
  // One member in the render list is enough to go on; a group with none there gets no target.
  if (std::none_of(members.begin(), members.end(), [](const Sob* sob) { return sob->isInRenderList(); })) return;
  vector3 min, max, centre;
  members.getInterpolatedExtents(&min, &max, &centre);
  // The diagonal's whole length: a group is taken as one circle well before it fits.
  const float radius = (max - min).length();
  float x, y, depth, screenRadius;
  stScreenCircleCompute(centre, radius, &x, &y, &depth, &screenRadius, camera->getViewMatrix(),
                        camera->getProjectionMatrix());
  const Sob* first = members[0];
  // The first member's static data sets the merge size for the whole group. A size of 0, also used
  // when there is no static data, means the group never merges.
  const float mergeSize = first->getStatic() != nullptr ? first->getStatic()->m_toGroupMergeSize : 0.0f;
  // The group is replaced by one target only while its circle is smaller than the merge size: with
  // 0.05, a circle of 0.03 merges and one of 0.08 leaves the members separate.
  if (!(screenRadius > 0.0f && screenRadius < mergeSize)) return;
  const SelTarg* own = first->getSelTarg();
  // The target sits at the group's centre but takes the radius of the first member's own target,
  // not the larger circle used for the merge test.
  addMetaSelTarg(members, x, y, own != nullptr ? own->radius : 0.0f, depth, kSquadronGroupKind, kSquadronGroupPriority);
}

void Selector::addMetaSelTarg(const Selection& members, float x, float y, float radius, float depth, uint32_t kind,
                              uint32_t priority) {
  auto meta = std::make_unique<MetaSelTarg>();
  meta->setSelection(members);
  meta->x = x;
  meta->y = y;
  meta->radius = radius;
  meta->depth = depth;
  meta->kind = kind;
  meta->priority = static_cast<float>(priority);
  m_metaSelTargs.push_back(std::move(meta));
}

// ---- the mouse-over -----------------------------------------------------------------------------

const Selection& Selector::findMouseOverCandidates(const Selection& visible, float x, float y) {
  // The result is a reference to this member, so the next call overwrites it. chooseBestMouseOver
  // reads it together with the position and border stored below.
  m_candidates.clear();
  const bool waypoints = sensorsUpCalls().waypointVisible();
  for (Sob* sob : visible) {
    const SelTarg* target = sob->getSelTarg();
    const SobStatic* s = sob->getStatic();
    if (target == nullptr || s == nullptr || sob->isZombie() || sob->isLocalFlagSet(Sob::LocalOutsideView)) continue;
    switch (sob->getSobType()) {
      case SobType::WeaponFire:
      case SobType::Volume:
      case SobType::Nebula:
      case SobType::DefenseField:
        continue;
      case SobType::Waypoint:
        if (!waypoints) continue;
        break;
      default:
        break;
    }
    if (target->depth > s->m_selectionLimit) continue;
    // The size limits apply to the squared diameter, not the radius: a radius of 0.05 gives 0.1 *
    // 0.1 = 0.01. A maximum of 0 or less means no upper limit.
    const float size = (2.0f * target->radius) * (2.0f * target->radius);
    if (size < s->m_selectionSizeMin || (s->m_selectionSizeMax > 0.0f && size > s->m_selectionSizeMax)) continue;
    if (representedByGroup(sob)) continue;
    if (target->intersectPoint(x, y)) m_candidates.push_back_no_find(sob);
  }
  m_mouseX = x;
  m_mouseY = y;
  // Marks the border in the list: entries before it were hit by themselves, those from here on
  // come from the chosen group target.
  m_metaStart = m_candidates.size();
  const MetaSelTarg* best = nullptr;
  float bestDistance = FLT_MAX;
  float bestPriority = 0.0f;
  for (const auto& meta : m_metaSelTargs) {
    if (!meta->intersectPoint(x, y)) continue;
    const float d = std::hypot(meta->x - x, meta->y - y);
    // At most one group is taken. A later one replaces it only when it is nearer to the point and
    // of no lower priority.
    if (d < bestDistance && meta->priority >= bestPriority) {
      best = meta.get();
      bestDistance = d;
      bestPriority = meta->priority;
    }
  }
  if (best != nullptr) m_candidates.append(best->members);
  return m_candidates;
}

void Selector::chooseBestMouseOver(const PriorityModifiers& priorities, const MixModifiers& mix) {
  // The old mouse-over is dropped before any early return, so having no candidate leaves nothing
  // highlighted.
  clearMouseOver();
  if (m_candidates.empty() || sensorsUpCalls().mouseTaken()) return;
  int32_t best = -1;
  float bestScore = 0.0f;
  for (uint32_t i = 0; i < m_candidates.size(); ++i) {
    Sob* sob = m_candidates[i];
    const float base = selectionPriorityOf(sob) * priorities.Apply(sob);
    const SelTarg* target = sob->getSelTarg();
    // An object taken in through its group may have no target of its own; the huge distance then
    // pushes its score far down for a positive dist2DModifier.
    const float d = target != nullptr ? std::hypot(target->x - m_mouseX, target->y - m_mouseY) : FLT_MAX;
    const float l = logDistance(sob);
    if (l > mix.depthLogMax) continue;
    // Priority, nearness to the camera and nearness to the pointer add up. With depthModifier 2,
    // depthLogMax 12, l 9, base 20, d 0.2 and dist2DModifier 5 the score is 2 * 3 + 20 + 0.8 * 5 =
    // 30.
    const float score = mix.depthModifier * (mix.depthLogMax - l) + base + (1.0f - d) * mix.dist2DModifier;
    // The base has to be positive by itself, so a multiplier of 0 rules an object out however near
    // it is. On equal scores the earlier candidate stays.
    if (score > 0.0f && base > 0.0f && score > bestScore) {
      best = static_cast<int32_t>(i);
      bestScore = score;
    }
  }
  if (best < 0) return;
  Sob* chosen = m_candidates[static_cast<uint32_t>(best)];
  // A winner from the group part highlights its whole group. With the border at 3, index 4 stands
  // for a group and index 1 for a single object.
  if (static_cast<uint32_t>(best) >= m_metaStart && m_metaStart < m_candidates.size()) {
    if (const MetaSelTarg* meta = chosen->getMetaSelTarg()) {
      for (Sob* member : meta->members) flagAdd(SL_MouseOver, member);
    }
  } else {
    flagAdd(SL_MouseOver, chosen);
  }
  computeNumSquadrons(SL_MouseOver);
}

// ---- the band box -------------------------------------------------------------------------------

bool Selector::isOwnMilitary(Sob* sob) const {
  Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr;
  return ship != nullptr && selOwnerOf(sob) != nullptr && selOwnerOf(sob) == selLocalPlayer() &&
         ship->getStatic() != nullptr && ship->getStatic()->m_isMilitary;
}

bool Selector::isBandBoxable(Sob* sob, uint32_t kinds) const {
  // kinds is a bit mask, and one matching bit is enough. Waypoints and harvestable objects are
  // tested before the selectable check, which then rules out unselectable ships and subsystems for
  // the remaining bits.
  if ((kinds & 0x20) != 0 && isOfType(sob, SobType::Waypoint)) return true;
  if ((kinds & 0x40) != 0 && selIsSobHarvestable(sob)) return true;
  if (selIsShipOrSubSystem(sob) && !selIsSobSelectable(sob)) return false;
  if ((kinds & 0x02) != 0 && selIsSobCurrentPlayers(sob)) return true;
  if ((kinds & 0x04) != 0 && selIsSobAttackable(sob)) return true;
  if ((kinds & 0x08) != 0 && selIsSobForceAttackable(sob)) return true;
  if ((kinds & 0x100) != 0 && selIsSobAttackable(sob)) return true;
  if ((kinds & 0x10) != 0 && selIsSobFocusable(sob)) return true;
  if ((kinds & 0x80) != 0 && selIsLatchRepairable(sob)) return true;
  if ((kinds & 0x200) != 0) return m_militarySelection ? selIsSobCurrentPlayers(sob) : isOwnMilitary(sob);
  return false;
}

float Selector::rectDragMeta(const PrimRectangle& rect, uint32_t kinds, const PriorityModifiers& priorities,
                             const MixModifiers& mix, std::vector<SobWithPriority>& out) const {
  // Stays at -FLT_MAX when no group member qualifies, so that any real score found later in
  // rectDrag replaces it.
  float best = -FLT_MAX;
  for (const auto& meta : m_metaSelTargs) {
    // Squadron and resource groups pass the kind test because 24 & 8 is 8. A negative depth
    // excludes the target, as it does for single objects in rectDrag.
    if (meta->depth < 0.0f || (meta->kind & kBandBoxableGroup) == 0 || meta->members.empty()) continue;
    if (!(meta->intersectRect(rect) > selectorTwkSelectionAreaNeeded)) continue;
    // The box is tested against the group target only; once that is covered enough, each member is
    // judged by kind and depth without a box test of its own.
    for (Sob* member : meta->members) {
      if (!isBandBoxable(member, kinds)) continue;
      const float l = logDistance(member);
      if (l > mix.depthLogMax) continue;
      const float score = selectionPriorityOf(member) * priorities.Apply(member) + mix.depthModifier * (mix.depthLogMax - l);
      best = std::max(best, score);
      out.push_back({member, score});
    }
  }
  return best;
}

void Selector::rectDrag(const Selection& candidates, const PrimRectangle& rect, uint32_t kinds,
                        const PriorityModifiers& priorities, const MixModifiers& mix) {
  m_rectDragArray.clear();
  // Group members go in first and are scored by the same formula as the single objects below, so
  // one best score can serve both.
  float best = rectDragMeta(rect, kinds, priorities, mix, m_rectDragArray);
  bool anyShip = false;
  for (Sob* sob : candidates) {
    if (isOfType(sob, SobType::Pebble) || isOfType(sob, SobType::Cloud)) continue;
    SelTarg* target = sob->getSelTarg();
    const SobStatic* s = sob->getStatic();
    if (target == nullptr || s == nullptr || target->depth < 0.0f || target->depth > s->m_selectionLimit) continue;
    // Skipping represented objects keeps them from being entered a second time beside their group.
    if (representedByGroup(sob) || sob->isZombie()) continue;
    if (!isBandBoxable(sob, kinds) || !(target->intersectRect(rect) > selectorTwkSelectionAreaNeeded)) continue;
    const float l = logDistance(sob);
    if (l > mix.depthLogMax) continue;
    const float score = selectionPriorityOf(sob) * priorities.Apply(sob) + mix.depthModifier * (mix.depthLogMax - l);
    best = std::max(best, score);
    m_rectDragArray.push_back({sob, score});
    if (isOfType(sob, SobType::Ship)) anyShip = true;
  }
  // With the military option, a box over own military and other ships takes the military ones.
  bool militaryOnly = false;
  if (m_militarySelection && (kinds & 0x02) != 0) {
    const auto military = std::count_if(m_rectDragArray.begin(), m_rectDragArray.end(),
                                        [this](const SobWithPriority& e) { return isOwnMilitary(e.sob); });
    // The filter applies only to a mixed result: 3 military ships out of 5 entries leave those 3,
    // while 0 or 5 out of 5 leave the result as it is.
    militaryOnly = military != 0 && static_cast<size_t>(military) != m_rectDragArray.size();
  }
  for (const SobWithPriority& entry : m_rectDragArray) {
    // Ships take precedence: once a ship was boxed by its own target, waypoints and subsystems in
    // the box are left out.
    if (anyShip && (isOfType(entry.sob, SobType::Waypoint) || isOfType(entry.sob, SobType::SubSystem))) continue;
    if (militaryOnly && !isOwnMilitary(entry.sob)) continue;
    // Keeps entries close enough to the best: with a best of 40 and priorityMin 0.5, a score of 20
    // stays and 19 goes. Results are added to the selecting list, which is not cleared here.
    if (entry.score >= best * mix.priorityMin) addToSelecting(entry.sob);
  }
}

void Selector::selectAllShipsOnScreenOfType(const Selection& ships) {
  if (m_lists[SL_MouseOver].empty()) return;
  // The first mouse-over entry is the model for the type; it has to be a selectable ship of the
  // local player that belongs to a squadron, or nothing is selected.
  Sob* first = m_lists[SL_MouseOver][0];
  Ship* model = isOfType(first, SobType::Ship) ? first->getShipPtr() : nullptr;
  if (model == nullptr || notSelectable(first) || selOwnerOf(first) == nullptr || selOwnerOf(first) != selLocalPlayer()) {
    return;
  }
  const Squadron* squadron = model->getSquadron();
  if (squadron == nullptr) return;
  const uint32_t type = squadron->getShipTypeID();
  // Copied because the argument may be the selected list, which addToSelected extends inside the
  // loop.
  const Selection members(UntrackedMask, ships);
  for (Sob* sob : members) {
    Ship* ship = isOfType(sob, SobType::Ship) ? sob->getShipPtr() : nullptr;
    if (ship == nullptr || !selIsSobSelectable(sob) || selOwnerOf(sob) != selLocalPlayer()) continue;
    if (ship->getSquadron() == nullptr || ship->getSquadron()->getShipTypeID() != type) continue;
    SelTarg* target = sob->getSelTarg();
    // The unit rectangle covers the full screen, so ships outside the view fail the same area test
    // that a band box uses.
    if (target != nullptr && target->intersectRect({0.0f, 0.0f, 1.0f, 1.0f}) > selectorTwkSelectionAreaNeeded) {
      addToSelected(sob);
    }
  }
}
