/*
 * Turns build script entries into owned items, keeps them in a buildable and a restricted list,
 * and saves and restores both. LoadScripts has CreateBuildData check each entry and appends the
 * item that comes back; Restrict and Unrestrict then move ownership between the lists, so an item
 * sits in one of them at a time. A load needs the factories of install first;
 * BuildManager::restore then claims the items its chunk names, and postRestore works out the type
 * ids anew.
 */
#include "game/players/buildrules.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <list>

#include "core/debug.h"
#include "game/players/itemscript.h"
#include "game/players/upcalls.h"
#include "game/players/player.h"
#include "game/world/sob/sobstatic.h"
#include "lua/luaconfig.h"
#include "base/cmdline.h"

namespace {

std::unique_ptr<BuildData> refused(const std::string& message) {
  refuseEntry(message);
  return nullptr;
}

std::string buildEntryName(const std::string& file, const std::string& entry) { return itemEntryName("build", file, entry); }

using BuildItems = std::vector<std::unique_ptr<BuildData>>;

// Moves the first item of the id in from to the end of to; false when from has none.
bool moveFirst(BuildItems& from, BuildItems& to, uint32_t typeId) {
  // Ids may repeat, and only the first match moves: with two items of one id, a single Restrict
  // leaves the second for GetBuildData to find.
  auto found = std::find_if(from.begin(), from.end(), [typeId](const auto& item) { return item->m_typeid == typeId; });
  if (found == from.end()) return false;
  // The move leaves a null element behind, which the searches here would dereference, so the erase
  // has to follow.
  to.push_back(std::move(*found));
  from.erase(found);
  return true;
}

}  // namespace

bool buildCostAndTimeValid(const std::string& typeName, int32_t cost, int32_t time, std::string* error) {
  // The fixed-point cost is cost x 1024 in 32 bits.
  constexpr int32_t kMaxCost = INT32_MAX / 1024;
  // The upper bound rounds down to 2097151, since 2097152 x 1024 is 2^31, one past the range; the
  // lower bound divides exactly to -2097152.
  constexpr int32_t kMinCost = INT32_MIN / 1024;
  char message[512];
  // The time is judged first, so a type with both figures out of range reports only its time.
  if (time <= 0) {
    std::snprintf(message, sizeof message, "Error: build type (%s) has a build time of %d", typeName.c_str(), time);
  } else if (cost > kMaxCost || cost < kMinCost) {
    std::snprintf(message, sizeof message, "Error: build type (%s) has a build cost of %d, beyond the RU range",
                  typeName.c_str(), cost);
  } else {
    return true;
  }
  if (error) *error = message;
  return false;
}

std::unique_ptr<BuildData> BuildData::CreateBuildData(LuaConfig& config, Player* player, const std::string& file,
                                                      const std::string& entry) {
  const std::string where = buildEntryName(file, entry);
  std::string research, shipSubSystems, fleetSubSystems, displayedName, description, thing;
  int type = BT_Ship;
  int priority = 0;
  if (!readEntryString(config, "RequiredResearch", research, where) ||
      !readEntryString(config, "RequiredShipSubSystems", shipSubSystems, where) ||
      !readEntryString(config, "RequiredFleetSubSystems", fleetSubSystems, where) ||
      !readEntryString(config, "DisplayedName", displayedName, where) ||
      !readEntryString(config, "Description", description, where) || !readEntryInt(config, "Type", type, where) ||
      !readEntryInt(config, "DisplayPriority", priority, where) || !readEntryString(config, "ThingToBuild", thing, where)) {
    return nullptr;
  }
  // Without a build type the item could be either kind.
  if (config.GetType("Type") == LuaConfig::LT_NIL) return refused("Error: " + where + " has no \"Type\"");

  auto item = std::make_unique<BuildData>();
  item->m_TypeToBuild = static_cast<BuildType>(type);
  item->m_nDisplayPriority = priority;
  item->m_ThingToBuild = thing;
  // postRestore looks the type id up by m_Name, so it has to be the name of the built type.
  item->m_Name = thing;
  const PlayersUpCalls& hooks = playersUpCalls();
  item->m_typeid = hooks.sobStaticId(thing);
  std::string error;
  if (!item->SetDependencies(research, shipSubSystems, fleetSubSystems, &error)) {
    return refused(error + " in " + where);
  }
  item->m_DisplayedName = localisedEntryText(displayedName);
  item->m_Description = localisedEntryText(description);
  item->m_pPlayer = player;

  const SobType kind = item->m_TypeToBuild == BT_SubSystem ? SobType::SubSystem : SobType::Ship;
  // An id of 0 counts as no type and skips the lookup; the entry is then refused like one without
  // static data.
  const SobStatic* s = item->m_typeid != 0 ? staticGetId(kind, item->m_typeid) : nullptr;
  if (!s) return refused("Error: could not find static data for build data (" + item->m_Name + ")");
  int32_t cost = 0;
  int32_t time = 0;
  // When the hook yields no figures the check is skipped and the entry goes on.
  if (hooks.costAndTime(s, &cost, &time) && !buildCostAndTimeValid(item->m_Name, cost, time, &error)) {
    return refused(error + " in " + where);
  }
  item->m_buildFamilyIndex = s->GetBuildFamilyIndex();
  item->m_displayFamilyIndex = s->GetDisplayFamilyIndex();
  item->m_ucFamilyIndex = s->GetUCFamilyIndex();
  item->m_ucShipTypeIndex = s->GetUCShipTypeIndex();
  int32_t numParam = 0;
  // BuildItems sort first by display family, then by their own priority.
  if (item->m_displayFamilyIndex >= 0 &&
      hooks.displayFamilyNumParam(item->m_displayFamilyIndex, &numParam)) {
    // With a family parameter of 3 and an own priority of 20 the item gets 20 + 30000 + 1 = 30021,
    // while one without a display family keeps 20. Own priorities from 0 to 9999 keep families
    // with different parameters apart. The sum is what gets saved, so a load must not add the
    // family part again.
    item->m_nDisplayPriority += numParam * 10000 + 1;
  }
  if (item->m_TypeToBuild == BT_SubSystem) {
    item->m_genericSubSystemType = hooks.genericSubSystemType(s);
  }
  return item;
}

bool BuildData::allDependenciesMet(const Ship* ship) const {
  if (!DependencyData::allDependenciesMet(ship)) return false;
  // With a null ship only the prerequisites count, as there is nothing to fit the subsystem on.
  if (m_TypeToBuild == BT_SubSystem && ship) {
    const PlayersUpCalls& hooks = playersUpCalls();
    if (!hooks.availableSpaceForSubSystem(ship, m_typeid)) return false;
    // A ship carries at most one subsystem of each generic type through building.
    if (hooks.subSystemsFitted(ship, m_genericSubSystemType) > 0) return false;
  }
  return true;
}

bool BuildManager::LoadScripts(const char* path) {
  // This succeeds before the path is looked at, so an empty table is no failure here.
  if (CmdLine::Exist("-nobuild")) return true;
  const std::string file = path ? path : "";
  return readItemScript(file, "build", [this, &file](LuaConfig& config, const std::string& entry) {
    std::unique_ptr<BuildData> item = BuildData::CreateBuildData(config, m_pPlayer, file, entry);
    if (!item) return false;
    AddBuildItem(std::move(item));
    return true;
  });
}

void BuildManager::AddBuildItem(std::unique_ptr<BuildData> item) { m_BuildData.push_back(std::move(item)); }

// The manager keeps ownership. The pointer stays good while the vectors grow or the item changes
// lists, because only the unique_ptr moves; a restore destroys the old items and ends it.
BuildData* BuildManager::GetBuildData(uint32_t typeId) const {
  for (const auto& item : m_BuildData) {
    if (item->m_typeid == typeId) return item.get();
  }
  return nullptr;
}

bool BuildManager::canBuild(const BuildData* item) const { return item && GetBuildData(item->m_typeid) != nullptr; }

bool BuildManager::IsRestricted(uint32_t typeId) const {
  return std::any_of(m_RestrictedData.begin(), m_RestrictedData.end(),
                     [typeId](const auto& item) { return item->m_typeid == typeId; });
}

bool BuildManager::Restrict(uint32_t typeId) { return moveFirst(m_BuildData, m_RestrictedData, typeId); }

bool BuildManager::Unrestrict(uint32_t typeId) { return moveFirst(m_RestrictedData, m_BuildData, typeId); }

// ---- saving -------------------------------------------------------------------------------------

namespace {

const SaveData kBuildDataRows[] = {
    VR2_SAVE_ROW(BuildData, m_nDisplayPriority, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildData, m_TypeToBuild, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildData, m_ThingToBuild, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(BuildData, m_SubSystemType, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildData, m_displayFamilyIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildData, m_buildFamilyIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildData, m_ucFamilyIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildData, m_ucShipTypeIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildData, m_typeid, 1, 4, SK_Records, SDF_Deterministic),
    // The displayed texts are the interface's: they stay out of deterministic saves.
    VR2_SAVE_ROW(BuildData, m_DisplayedName, 1, 0, SK_WStrings, 0),
    VR2_SAVE_ROW(BuildData, m_Description, 1, 0, SK_WStrings, 0),
};

// The manager holds vectors of unique_ptr, while the pointer rows work on lists of plain pointers.
// This record stands between them: save fills it and restore reads into it. It owns nothing, and
// the row offsets below are valid only for this struct.
struct BuildManagerRecord {
  std::list<void*> buildData;
  std::list<void*> restrictedData;
  void* player = nullptr;
};

const SaveData kBuildManagerRows[] = {
    {"m_BuildData", 1, 0, VR2_SAVE_OFFSET(BuildManagerRecord, buildData), SK_PtrList, SDF_Deterministic},
    {"m_RestrictedData", 1, 0, VR2_SAVE_OFFSET(BuildManagerRecord, restrictedData), SK_PtrList, SDF_Deterministic},
    {"m_pPlayer", 1, sizeof(void*), VR2_SAVE_OFFSET(BuildManagerRecord, player), SK_Ptrs, SDF_Deterministic},
};

}  // namespace

bool BuildData::save(SaveGameData* data, SaveType type) {
  // The item's own chunk goes before the one of DependencyData, and restore reads them back in
  // that order.
  return data->saveChunks("BuildData", this, kBuildDataRows, savedRowCount(kBuildDataRows), type) &&
         DependencyData::save(data, type);
}

bool BuildData::restore(SaveGameData* data) {
  if (!data->readChunks("BuildData", this, kBuildDataRows, savedRowCount(kBuildDataRows))) return false;
  if (m_TypeToBuild != BT_Ship && m_TypeToBuild != BT_SubSystem) {
    const int type = m_TypeToBuild;
    // The bad value is kept for the message, and the member goes back to a value the enum names.
    m_TypeToBuild = BT_Ship;
    return data->fail("the chunk BuildData has the build type %d", type);
  }
  return DependencyData::restore(data);
}

void BuildData::postRestore() {
  const PlayersUpCalls& hooks = playersUpCalls();
  m_typeid = hooks.sobStaticId(m_Name);
  // Cleared first, so it stays 0 for a ship item, a name without an id or an id without static
  // data.
  m_genericSubSystemType = 0;
  if (m_TypeToBuild != BT_SubSystem || m_typeid == 0) return;
  if (const SobStatic* s = staticGetId(SobType::SubSystem, m_typeid)) m_genericSubSystemType = hooks.genericSubSystemType(s);
}

bool BuildManager::install() {
  // These objects start without an owner; takeSavedParts later puts each listed BuildData into a
  // unique_ptr.
  return SaveObjectRegistryInstall("BuildData", [](SaveGameData* data) -> SaveObject* { return new BuildData(data); }) &&
         SaveObjectRegistryInstall("Term", [](SaveGameData* data) -> SaveObject* { return new Term(data); });
}

bool BuildManager::save(SaveGameData* data, SaveType type) {
  BuildManagerRecord record;
  record.buildData = savedRefs<std::list<void*>>(m_BuildData);
  record.restrictedData = savedRefs<std::list<void*>>(m_RestrictedData);
  // A void pointer has to be turned back into the type it was made from, and a base can lie at
  // another address than the whole object. Going through SaveObject here and in restore keeps the
  // two comparable.
  record.player = static_cast<SaveObject*>(m_pPlayer);
  return data->saveChunks("BuildManager", &record, kBuildManagerRows, savedRowCount(kBuildManagerRows), type);
}

bool BuildManager::restore(SaveGameData* data) {
  BuildManagerRecord record;
  if (!data->readChunks("BuildManager", &record, kBuildManagerRows, savedRowCount(kBuildManagerRows))) return false;
  // Checked before the lists are cleared, so a chunk of another player leaves the present items
  // alone.
  if (record.player != static_cast<SaveObject*>(m_pPlayer))
    return data->fail("the chunk BuildManager names a %s as its player", SaveObjectKind(record.player));
  m_BuildData.clear();
  m_RestrictedData.clear();
  // The buildable items are claimed first. An item named in both lists is already marked as taken
  // when the second call meets it, which fails the load instead of giving it two owners.
  return takeSavedParts(data, record.buildData, "BuildManager", "a build item", m_BuildData) &&
         takeSavedParts(data, record.restrictedData, "BuildManager", "a restricted item", m_RestrictedData);
}
