/*
 * Named groups of squadrons and the manager that finds, creates, saves and deletes them by name. A
 * group works through m_squadronList: a group made for a player points it at that player's own
 * list, while other groups keep their squadrons in m_squadronsOwned, the list that is saved. The
 * manager owns the groups in its map, so callers must not delete what getSOBGroup or addSOBGroup
 * returns. The world makes the manager through an up-call and ofWorld finds it again; the player
 * layer uses two more to add a player's group and to report a squadron's change of owner.
 */
#include "game/squadrons/sobgroup.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "base/tkstring.h"
#include "core/debug.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

// ---- SOBGroup -------------------------------------------------------------------------------------

const SaveData SOBGroup::kRows[4] = {
    VR2_SAVE_ROW(SOBGroup, m_name, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(SOBGroup, m_squadronsOwned, 1, sizeof(SquadronList), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(SOBGroup, m_playerSaveIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SOBGroup, m_removeSwitchOwnerSquadron, 1, 1, SK_Records, SDF_Deterministic),
};

SOBGroup::SOBGroup(const std::string& name) : SaveObject(true), m_name(name) {}

// The group keeps a pointer to players, not a copy: it shows later changes of that list, its own
// additions land in it, and the list must outlive the group.
SOBGroup::SOBGroup(const std::string& name, SquadronList& players, int32_t playerIndex)
    : SaveObject(false), m_name(name), m_squadronList(&players), m_playerSaveIndex(playerIndex) {}

SOBGroup::SOBGroup(SaveGameData*) : SaveObject(true) {}

// Squadrons leave one at a time through remove(), from the end, so that the list's observers hear
// of each. A player's group never fills m_squadronsOwned, so its player's list is left untouched.
SOBGroup::~SOBGroup() {
  while (!m_squadronsOwned.empty()) m_squadronsOwned.remove(m_squadronsOwned[m_squadronsOwned.size() - 1]);
}

SaveObject* SOBGroup::saveGameConstruct(SaveGameData* data) { return new SOBGroup(data); }

bool SOBGroup::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "SOBGroup", kRows, 4); }

bool SOBGroup::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "SOBGroup", kRows, 4)) return false;
  // The flag is read as a raw byte, and a bool holding something other than 0 or 1 must not be
  // tested as it is.
  SaveNormaliseBool(m_removeSwitchOwnerSquadron);
  // Only owned groups are saved: a record claiming a player's list is damaged.
  if (m_playerSaveIndex != -1)
    return data->failValue("SOBGroup", "m_playerSaveIndex", "a saved group (%s) names player %d", m_name.c_str(),
                           m_playerSaveIndex);
  return true;
}

void SOBGroup::addSquadronToSOBGroup(Squadron* squadron) {
  if (squadron != nullptr) m_squadronList->push_back(squadron);
}

// The name is compared without regard to case, and the first match in the world's order wins when
// several squadrons share it. A null name or a missing world ends in the same warning as an
// unknown name.
void SOBGroup::addSquadronToSOBGroup(const char* name) {
  if (name != nullptr && universe != nullptr) {
    for (const auto& [id, squadron] : universe->getSquadronsById()) {
      if (lstrcmpi(squadron->getName().c_str(), name) == 0) return addSquadronToSOBGroup(squadron);
    }
  }
  dbTracef("Warning: addSquadronToSOBGroup could not find squadron (%s)", name != nullptr ? name : "");
}

bool SOBGroup::findSquadron(const Squadron* squadron) const { return m_squadronList->contains(squadron); }

void SOBGroup::push_back(const SOBGroup* other) {
  // Adding a group to itself would change the list while the loop below walks it.
  if (other == nullptr || other == this) return;
  for (Squadron* squadron : *other->m_squadronList) m_squadronList->push_back(squadron);
}

void SOBGroup::push_back_no_find(const SOBGroup* other) {
  if (other == nullptr || other == this) return;
  // Copied first: other's list is this one's when both are views of one player.
  const std::vector<Squadron*> squadrons(other->m_squadronList->begin(), other->m_squadronList->end());
  for (Squadron* squadron : squadrons) m_squadronList->push_back_no_find(squadron);
}

// The plain mean of the squadrons' positions, whatever their ship counts: squadrons at x 0 and x
// 10 give x 5. An empty group gives the origin, which also avoids dividing by zero.
vector3 SOBGroup::getPosition() const {
  vector3 sum{0.0f, 0.0f, 0.0f};
  if (m_squadronList->empty()) return sum;
  for (const Squadron* squadron : *m_squadronList) sum = sum + squadron->getPositionDtrm();
  return sum * (1.0f / static_cast<float>(m_squadronList->size()));
}

// Several squadrons have no common orientation, so only a group of exactly one reports its own;
// otherwise out becomes a default matrix3.
void SOBGroup::getOrientation(matrix3& out) const {
  out = m_squadronList->size() == 1 ? (*m_squadronList)[0]->getOrientationDtrm() : matrix3{};
}

// The first squadron with an owner decides, so a group of mixed owners answers by list order.
// m_playerSaveIndex is not consulted: a player's group gives -1 while its list is empty.
int32_t SOBGroup::getPlayerIndex() const {
  for (const Squadron* squadron : *m_squadronList) {
    if (const Player* owner = squadron->getPlayerOwner()) return owner->getPlayerIndex();
  }
  return -1;
}

void SOBGroup::removeSwitchOwnerSquadron(Squadron* squadron) {
  // A player's group shows the player's own list, which is not this group's to edit, and other
  // groups drop the squadron only when their flag asks for it.
  if (isPlayerGroup() || !m_removeSwitchOwnerSquadron) return;
  m_squadronsOwned.remove(squadron);
}

// ---- SOBGroupManager ------------------------------------------------------------------------------

struct SOBGroupManagerRows {
  static const SaveData kRows[2];
};

// The map of group pointers needs callbacks of its own. m_id is saved with it so that run-time
// names go on counting after a load instead of starting over on names already taken.
const SaveData SOBGroupManagerRows::kRows[2] = {
    VR2_SAVE_ROW(SOBGroupManager, m_SOBGroups, 1, 0, SK_Callback, SDF_Deterministic, &SOBGroupManager::saveGroups,
                 &SOBGroupManager::restoreGroups),
    VR2_SAVE_ROW(SOBGroupManager, m_id, 1, 4, SK_Records, SDF_Deterministic),
};

SOBGroupManager::~SOBGroupManager() {
  // Deleted in name order, as they were saved: an owned group's removals tell the list's
  // observers, which must not hear them in hash order.
  std::map<std::string, SOBGroup*> byName(m_SOBGroups.begin(), m_SOBGroups.end());
  // Emptied before the first delete, so that a lookup made while the groups are going finds
  // nothing instead of a deleted group.
  m_SOBGroups.clear();
  for (auto& [name, group] : byName) delete group;
}

bool SOBGroupManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SOBGroupManager", SOBGroupManagerRows::kRows, 2);
}

bool SOBGroupManager::restore(SaveGameData* data) {
  return restoreDescribed(data, "SOBGroupManager", SOBGroupManagerRows::kRows, 2);
}

// field is the address of m_SOBGroups. The groups are first sorted by name, because the hash map's
// order is not fixed and the same state must give the same bytes. The layout is a count, then a
// name and an object reference for each group that is not a player's.
bool SOBGroupManager::saveGroups(void* field, SaveGameData* data, SaveType) {
  const auto& groups = *static_cast<const std::unordered_map<std::string, SOBGroup*>*>(field);
  std::map<std::string, SOBGroup*> owned;
  for (const auto& [name, group] : groups)
    if (!group->isPlayerGroup()) owned.emplace(name, group);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(owned.size()));
  for (auto& [name, group] : owned) {
    s.Write(name.c_str());
    SOBGroup* ref = group;
    if (!data->writeSaveObjPtr("SOBGroup", &ref)) return false;
  }
  return !data->failed();
}

// Reads the layout saveGroups writes. Entries are added to whatever the map already holds, and any
// false return leaves those read so far in it.
bool SOBGroupManager::restoreGroups(void* field, SaveGameData* data) {
  auto& groups = *static_cast<std::unordered_map<std::string, SOBGroup*>*>(field);
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // Each entry is at least a name's end and a reference.
  if (!s.canHold(count, 5)) return data->fail("SOBGroupManager: m_SOBGroups holds %u entries", count);
  for (unsigned i = 0; i < count; ++i) {
    std::string name;
    void* object = nullptr;
    if (!s.Read(&name) || !data->readSaveObjPtr("SOBGroup", &object)) return false;
    SOBGroup* group = SaveObjectAs<SOBGroup>(object);
    // True for a null reference as well as for an object of another kind.
    if (group == nullptr)
      return data->fail("SOBGroupManager: m_SOBGroups entry %u (%s) is a %s, not a SOBGroup", i, name.c_str(),
                        SaveObjectKind(object));
    // The manager deletes each group it lists: one group under two names would be deleted twice.
    for (const auto& [other, held] : groups)
      if (held == group && other != name)
        return data->failValue("SOBGroupManager", "m_SOBGroups", "one group is listed as %s and as %s", other.c_str(),
                               name.c_str());
    // emplace leaves an existing entry alone and reports added as false. The same group listed
    // twice under one name therefore passes without change.
    auto [at, added] = groups.emplace(name, group);
    if (!added && at->second != group) {
      // A second entry of one name replaces the first, which nobody else owns.
      delete at->second;
      at->second = group;
    }
  }
  return true;
}

// emplace does not replace, so a group entered under a taken name would be left without an owner.
// The addSOBGroup overloads look the name up first for this reason.
void SOBGroupManager::enter(const std::string& name, SOBGroup* group) { m_SOBGroups.emplace(name, group); }

SOBGroup* SOBGroupManager::getSOBGroup(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto at = m_SOBGroups.find(name);
  return at != m_SOBGroups.end() ? at->second : nullptr;
}

// A taken name gives back the group already there, even if it is a player's group rather than one
// with its own list.
SOBGroup* SOBGroupManager::addSOBGroup(const char* name) {
  if (name == nullptr) return nullptr;
  if (SOBGroup* group = getSOBGroup(name)) return group;
  auto* group = new SOBGroup(name);
  enter(name, group);
  return group;
}

SOBGroup* SOBGroupManager::addSOBGroup(const char* name, SquadronList& players, uint32_t playerIndex) {
  if (name == nullptr) return nullptr;
  // An existing group is returned as it is; players and playerIndex are then ignored.
  if (SOBGroup* group = getSOBGroup(name)) return group;
  auto* group = new SOBGroup(name, players, static_cast<int32_t>(playerIndex));
  enter(name, group);
  return group;
}

// With m_id at 7 the group is named "rtsob7" and m_id becomes 8.
SOBGroup* SOBGroupManager::createRunTimeSOBGroup() {
  char name[32];
  std::snprintf(name, sizeof name, "rtsob%d", m_id);
  ++m_id;
  // addSOBGroup would hand out the existing group as if it were new, so a taken name gives null
  // instead. m_id has already moved on, and the next call tries the next number.
  if (getSOBGroup(name) != nullptr) return nullptr;
  return addSOBGroup(name);
}

// Every group is asked, whether or not it holds the squadron; each decides for itself whether to
// let go.
void SOBGroupManager::removeSwitchOwnerSquadron(Squadron* squadron) {
  for (auto& [name, group] : m_SOBGroups) group->removeSwitchOwnerSquadron(squadron);
}

// Null without a world, and also when the world's member slot is empty or holds another type.
SOBGroupManager* SOBGroupManager::ofWorld() {
  return universe != nullptr ? dynamic_cast<SOBGroupManager*>(universe->getMember(Universe::MemberSOBGroupManager))
                             : nullptr;
}

bool SOBGroupManager::install() { return SaveObjectRegistryInstall("SOBGroup", &SOBGroup::saveGameConstruct); }

void SOBGroupManager::fillUpCalls(WorldUpCalls& world, PlayersUpCalls& players) {
  world.makeSOBGroupManager = []() -> Saveable* { return new SOBGroupManager(); };
  players.addShipsGroup = [](Player* player) {
    SOBGroupManager* manager = ofWorld();
    auto* ships = dynamic_cast<SquadronList*>(player->getAwakeSquadrons());
    // The neutral player has index -1 and gets no group.
    if (manager == nullptr || ships == nullptr || player->getPlayerIndex() < 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "Player_Ships%d", player->getPlayerIndex());
    // Player 2 gets "Player_Ships2", a view of the awake squadrons that follows the list as it
    // changes. A second call for the same index finds the name taken and changes nothing.
    manager->addSOBGroup(name, *ships, static_cast<uint32_t>(player->getPlayerIndex()));
  };
  players.squadronChangedOwner = [](Squadron* squadron) {
    if (SOBGroupManager* manager = ofWorld()) manager->removeSwitchOwnerSquadron(squadron);
  };
}
