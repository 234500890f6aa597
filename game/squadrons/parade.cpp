/*
 * Hands out parking places around a carrier to its escorts. A Lua script declares one row per
 * escort type: where it starts, which way its ships face, which way it grows and how far apart the
 * places are. The manager runs each script once and remembers success and failure alike. Each
 * carrier's formation maps a type name to a row of used and free flags and turns the first free
 * place into an offset. Saves hold the owner, the flags and the name map, while the geometry comes
 * from the script again.
 */
#include "game/squadrons/parade.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "core/debug.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"

namespace {

std::unique_ptr<ParadeManager> s_manager;

// The data being filled while a parade script runs; paradeSlot adds to it.
StaticParadeData* currentParadeData = nullptr;

constexpr const char* kParadeSlotUsage =
    "paradeSlot(name, {x, y, z} position, {x, y, z} heading, {x, y, z} growth, spacing)";
constexpr const char* kMisc = "MISC";

// Gives names one spelling, so "Fighter" and "FIGHTER" meet at the same key. The cast to unsigned
// char is needed because toupper is undefined for negative char values.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A zero vector has no direction to normalise, so it becomes forward, (0, 0, 1).
vector3 UnitOrForward(vector3 v) {
  if (v.lengthSquared() == 0.0f) return vector3(0.0f, 0.0f, 1.0f);
  v.Normalize();
  return v;
}

SaveObject* constructParadeFormation(SaveGameData* data) { return new ParadeFormation(data); }

// ---- the containers of the chunks ------------------------------------------------------------

bool saveStati(void* field, SaveGameData* data, SaveType) {
  const auto& stati = *static_cast<const std::vector<uint8_t>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(stati.size()));
  s.Write(1u);
  for (uint8_t status : stati) s.writeEntry(&status, 1);
  s.writeNewLine();
  return !data->failed();
}

bool restoreStati(void* field, SaveGameData* data) {
  auto& stati = *static_cast<std::vector<uint8_t>*>(field);
  SaveStream& s = *data->stream();
  unsigned count = 0, one = 0;
  if (!s.Read(count) || !s.Read(one)) return false;
  // Checked before the loop, so that a damaged count is refused instead of driving the reads.
  if (!s.canHold(count, 1)) return data->fail("m_paradeSlotStati counts %u slots, more than the image holds", count);
  stati.clear();
  for (unsigned i = 0; i < count; ++i) {
    uint8_t status = 0;
    if (!s.readEntry(&status, 1)) return false;
    // A place is either free (0) or taken (1); anything else means a damaged save.
    if (status > 1) return data->fail("m_paradeSlotStati holds the unknown slot status %u", status);
    stati.push_back(status);
  }
  return true;
}

bool saveTypes(void* field, SaveGameData* data, SaveType type) {
  auto& types = *static_cast<std::vector<ParadeType>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(types.size()));
  for (ParadeType& kind : types)
    if (!data->writeSaveable("m_paradeTypes", &kind, type)) return false;
  s.writeNewLine();
  return !data->failed();
}

bool restoreTypes(void* field, SaveGameData* data) {
  auto& types = *static_cast<std::vector<ParadeType>*>(field);
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 4)) return data->fail("m_paradeTypes counts %u kinds, more than the image holds", count);
  types.clear();
  // The kinds are sized up front, after a clear, so each one is read into a fresh object at its
  // final address.
  types.resize(count);
  for (ParadeType& kind : types)
    if (!data->readSaveable("m_paradeTypes", &kind)) return false;
  return true;
}

bool saveNames(void* field, SaveGameData* data, SaveType) {
  const auto& names = *static_cast<const std::map<std::string, uint32_t>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(names.size()));
  // A std::map iterates in key order, so equal maps are written in the same sequence whatever the
  // order of insertion.
  for (const auto& [name, index] : names) {
    s.Write(name.c_str());
    s.Write(static_cast<unsigned>(index));
  }
  s.writeNewLine();
  return !data->failed();
}

bool restoreNames(void* field, SaveGameData* data) {
  auto& names = *static_cast<std::map<std::string, uint32_t>*>(field);
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 5)) return data->fail("m_typeToIndex counts %u names, more than the image holds", count);
  names.clear();
  for (unsigned i = 0; i < count; ++i) {
    std::string name;
    unsigned index = 0;
    if (!s.Read(&name) || !s.Read(index)) return false;
    // A repeated name keeps its last index. The index can't be checked here, where the kinds are
    // out of reach; ParadeFormation::restore does it once both containers are read.
    names[name] = index;
  }
  return true;
}

}  // namespace

// ---- static data ---------------------------------------------------------------------------------

void StaticParadeData::addSlotData(const std::string& name, const StaticParadeSlotData& slot) {
  // Keys are stored in upper case, and declaring a name twice replaces the first slot.
  m_slots[Upper(name)] = slot;
}

// Looks the name up as given, so the caller must pass it in upper case, as reserveSlot does. A
// type without a row of its own gets the MISC row; with neither, the answer is false and the
// outputs stay untouched.
bool StaticParadeData::getSlotData(const std::string& name, vector3& position, vector3& heading, vector3& growth,
                                   float& spacing) const {
  auto it = m_slots.find(name);
  if (it == m_slots.end()) it = m_slots.find(kMisc);
  if (it == m_slots.end()) return false;
  position = it->second.position;
  heading = it->second.heading;
  growth = it->second.growthDirection;
  spacing = it->second.growthSpacing;
  return true;
}

ParadeManager* ParadeManager::instance() {
  if (!s_manager) s_manager = std::make_unique<ParadeManager>();
  return s_manager.get();
}

bool ParadeManager::startup() { return instance() != nullptr; }

bool ParadeManager::shutdown() {
  s_manager.reset();
  return true;
}

// A name that failed once is answered from m_failed, so a broken script is neither run nor traced
// again while this manager lives. The pointer returned stays owned by the manager and ends with
// shutdown.
StaticParadeData* ParadeManager::getStaticParadeData(const std::string& name) {
  auto it = m_data.find(name);
  if (it != m_data.end()) return it->second.get();
  if (m_failed.count(name) != 0) return nullptr;
  std::unique_ptr<StaticParadeData> data = loadStaticParadeData(name);
  if (!data) {
    m_failed[name] = true;
    return nullptr;
  }
  return (m_data[name] = std::move(data)).get();
}

std::unique_ptr<StaticParadeData> ParadeManager::loadStaticParadeData(const std::string& name) {
  char path[512];
  std::snprintf(path, sizeof path, "data:scripts\\Formations\\%s.lua", name.c_str());
  auto data = std::make_unique<StaticParadeData>();
  bool ran = false;
  {
    LuaConfig config("");
    // paradeSlot is called by the script without a target, so the data to fill is named here for
    // just as long as the script runs.
    currentParadeData = data.get();
    LuaBinding::Obj slot = LuaBinding::Bind(&config, "paradeSlot", &ParadeManager::paradeSlot, kParadeSlotUsage);
    ran = config.LoadFile(path);
    currentParadeData = nullptr;
  }
  if (!ran) {
    // A carrier type whose parade script is broken only loses its parades.
    dbTracef("loadStaticParadeData: Error loading script (%s)!", path);
    return nullptr;
  }
  return data;
}

// Called from the script once per row. Directions are made unit length because reserveSlot
// multiplies growth by a distance; a longer vector would stretch the spacing.
void ParadeManager::paradeSlot(const char* name, vector3 position, vector3 heading, vector3 growth, float spacing) {
  if (currentParadeData == nullptr || name == nullptr) return;
  StaticParadeSlotData slot;
  slot.position = position;
  slot.heading = UnitOrForward(heading);
  slot.growthDirection = UnitOrForward(growth);
  slot.growthSpacing = spacing;
  // A spacing of 0 asks for the default: the tweak value when the tweaks exist, else 1000. Without
  // it every place of the row would share one position.
  if (spacing == 0.0f) slot.growthSpacing = ITweak::i() != nullptr ? ITweak::i()->parade.paradeDefaultGrowthSpacing : 1000.0f;
  currentParadeData->addSlotData(name, slot);
}

// ---- slots -----------------------------------------------------------------------------------------

const SaveData SlotID::kSaveRows[2] = {
    VR2_SAVE_ROW(SlotID, m_type, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SlotID, m_slotNr, 1, 4, SK_Records, SDF_Deterministic),
};

bool SlotID::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "SlotID", kSaveRows, 2); }
bool SlotID::restore(SaveGameData* data) { return restoreDescribed(data, "SlotID", kSaveRows, 2); }

// The size is 0 because a vector has no fixed size to copy; the two callbacks write and read it
// instead.
const SaveData ParadeType::kSaveRows[1] = {
    VR2_SAVE_ROW(ParadeType, m_paradeSlotStati, 1, 0, SK_Callback, SDF_Deterministic, &saveStati, &restoreStati),
};

bool ParadeType::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "ParadeType", kSaveRows, 1);
}
bool ParadeType::restore(SaveGameData* data) { return restoreDescribed(data, "ParadeType", kSaveRows, 1); }

// ---- a carrier's formation -------------------------------------------------------------------------

const SaveData ParadeFormation::kSaveRows[3] = {
    VR2_SAVE_ROW(ParadeFormation, m_owner, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(ParadeFormation, m_paradeTypes, 1, 0, SK_Callback, SDF_Deterministic, &saveTypes, &restoreTypes),
    VR2_SAVE_ROW(ParadeFormation, m_typeToIndex, 1, 0, SK_Callback, SDF_Deterministic, &saveNames, &restoreNames),
};

// The owner is kept as an id, and each use looks the ship up again and handles null.
ParadeFormation::ParadeFormation(Ship* owner) {
  if (owner != nullptr) m_owner = owner->getSobID();
}

ParadeFormation::ParadeFormation(SaveGameData* data) : ShipCompanion(data) {}

bool ParadeFormation::install() { return SaveObjectRegistryInstall("ParadeFormation", &constructParadeFormation); }

bool ParadeFormation::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "ParadeFormation", kSaveRows, 3);
}

bool ParadeFormation::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "ParadeFormation", kSaveRows, 3)) return false;
  // reserveSlot indexes m_paradeTypes with these values unchecked, so a bad one must fail the load
  // here. With 2 kinds, index 1 passes and 2 is refused.
  for (const auto& [name, index] : m_typeToIndex)
    if (index >= m_paradeTypes.size())
      return data->fail("the chunk ParadeFormation maps %s to the kind %u of %zu", name.c_str(), index,
                        m_paradeTypes.size());
  return true;
}

// Null when the owner is gone, when its type names no parade script, or when that script failed to
// load.
const StaticParadeData* ParadeFormation::staticData() const {
  const Ship* owner = m_owner.getShipPtr();
  if (owner == nullptr || owner->getStatic()->m_paradeData.empty()) return nullptr;
  return ParadeManager::instance()->getStaticParadeData(owner->getStatic()->m_paradeData);
}

// Finds the row for the type, takes its first free place and returns the place's id, with the
// offset and heading in the owner's terms as the script declared them. The geometry is fetched
// before anything is marked, so a failure reserves nothing and returns a default SlotID.
SlotID ParadeFormation::reserveSlot(const std::string& escortType, vector3& offset, vector3& heading) {
  const Ship* owner = m_owner.getShipPtr();
  if (owner == nullptr) return SlotID();
  const StaticParadeData* data = staticData();
  const std::string name = Upper(escortType);
  vector3 position, growth, readHeading;
  float spacing = 0.0f;
  if (data == nullptr || !data->getSlotData(name, position, readHeading, growth, spacing)) {
    dbTracef("Parade slot '%s' and 'misc' were not found!", name.c_str());
    return SlotID();
  }
  auto it = m_typeToIndex.find(name);
  if (it == m_typeToIndex.end()) {
    // Types without a row of their own share the single MISC kind. Two such types therefore take
    // places 0 and 1 of one row; with a kind each, both would get place 0 and the same offset.
    const std::string key = data->isInParadeData(name) ? name : std::string(kMisc);
    it = m_typeToIndex.find(key);
    if (it == m_typeToIndex.end()) {
      m_paradeTypes.emplace_back();
      // The new kind is the last one, hence size - 1. Kinds are appended and not removed here, so
      // indices in the map and in SlotIDs already handed out keep their meaning.
      it = m_typeToIndex.emplace(key, static_cast<uint32_t>(m_paradeTypes.size() - 1)).first;
    }
  }
  const uint32_t kind = it->second;
  std::vector<uint8_t>& stati = m_paradeTypes[kind].m_paradeSlotStati;
  // Gaps left by departed ships are filled before the row grows: flags 1, 0, 1 give number 1,
  // while 1, 1 gives 2 and appends.
  uint32_t number = 0;
  while (number < stati.size() && stati[number] != 0) ++number;
  if (number == stati.size()) stati.push_back(1);
  else stati[number] = 1;
  // Place 0 lies on the declared position. With position (0, 0, -500), growth (1, 0, 0) and
  // spacing 100, place 2 is at (200, 0, -500).
  offset = position + growth * (static_cast<float>(number) * spacing);
  heading = readHeading;
  return SlotID(static_cast<int32_t>(kind), static_cast<int32_t>(number));
}

// Marks the place free without shrinking the row, so the numbers held by other ships stay right.
// An id outside the current kinds or places is ignored; a negative place number becomes huge as
// size_t and fails the bound.
void ParadeFormation::clearReservation(const SlotID& slot) {
  if (!slot.isValid() || static_cast<size_t>(slot.m_type) >= m_paradeTypes.size()) return;
  std::vector<uint8_t>& stati = m_paradeTypes[static_cast<size_t>(slot.m_type)].m_paradeSlotStati;
  if (static_cast<size_t>(slot.m_slotNr) < stati.size()) stati[static_cast<size_t>(slot.m_slotNr)] = 0;
}

// A ship can carry two separate formations, one of them for its rally point, and rally picks
// which. The cast gives null when the companion is absent or of another class.
ParadeFormation* ParadeFormation::of(const Ship* ship, bool rally) {
  if (ship == nullptr) return nullptr;
  const ShipCompanionKind kind = rally ? ShipCompanionKind::RallyPointParadeFormation : ShipCompanionKind::ParadeFormation;
  return dynamic_cast<ParadeFormation*>(ship->getCompanion(kind));
}

// Loads the script at this point, so a ship whose type names no script, or a broken one, gets no
// formation at all. Later ships with the same script use the manager's stored result. The caller
// receives a newly allocated object.
ShipCompanion* ParadeFormation::makeFor(Ship& ship, ShipCompanionKind kind) {
  if (kind != ShipCompanionKind::ParadeFormation && kind != ShipCompanionKind::RallyPointParadeFormation) return nullptr;
  const std::string& script = ship.getStatic()->m_paradeData;
  if (script.empty() || ParadeManager::instance()->getStaticParadeData(script) == nullptr) return nullptr;
  return new ParadeFormation(&ship);
}

void ParadeFormation::fillUpCalls(ShipsUpCalls& ships) { ships.makeCompanion = &ParadeFormation::makeFor; }
