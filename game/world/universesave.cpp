// The world's chunk "Universe" and the game modules "Universe" and
// "Interpolation".

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>

#include "app/gamesettings.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

constexpr uint32_t kSelection = sizeof(Selection);
// Byte distance from the start of a type-list array to its first list past the deterministic
// types. The save table uses it to split each array into two rows, so that a deterministic save
// can keep the head and drop the tail.
constexpr uintptr_t kDetermListsOffset = kSelection * NUMBER_DetermSobTypes;

// The clocks are static members, so each row holds an absolute address and the chunk is saved and
// read with a null object. intSave and intRestore pass the row count as a literal 10, which has to
// change together with this table.
const SaveData kInterpolatorRows[] = {
    {"m_totalTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_totalTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_deltaTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_deltaTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_renderTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_renderTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_oldTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_oldTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_simulationFraction", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_simulationFraction), SK_Records,
     SDF_Absolute, nullptr, nullptr},
    {"m_timeDistortion", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_timeDistortion), SK_Records, SDF_Absolute,
     nullptr, nullptr},
    {"m_nRenderedFrames", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_nRenderedFrames), SK_Records, SDF_Absolute,
     nullptr, nullptr},
    {"m_realTimeDistortion", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_realTimeDistortion), SK_Records,
     SDF_Absolute, nullptr, nullptr},
    {"m_lastTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_lastTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_realRenderTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_realRenderTime), SK_Records, SDF_Absolute,
     nullptr, nullptr},
};

// Both ends belong to the range, so a ratio of exactly 0 or 1 passes; NaN and infinities fail.
bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }
// One test of the sum covers all three axes, because a NaN or an infinity in any of them leaves
// the sum non-finite.
bool Positive(const vector3 &v) { return std::isfinite(v.x + v.y + v.z) && v.x > 0 && v.y > 0 && v.z > 0; }

}  // namespace

namespace {

// 1,048,576 entries, the most a restored id map may claim.
constexpr uint32_t kMaxMapEntries = 1u << 20;

// A callback row hands over the address of the member, here a pointer, hence the double
// indirection. A null manager writes nothing and still counts as success.
bool SaveWaypointManager(void *field, SaveGameData *data, SaveType type) {
  Saveable *manager = *static_cast<Saveable **>(field);
  return manager == nullptr || manager->save(data, type);
}
bool RestoreWaypointManager(void *field, SaveGameData *data) {
  Saveable *manager = *static_cast<Saveable **>(field);
  return manager == nullptr || data->readSaveable("waypointManager", manager);
}

// The map of ids to save objects, in ascending id order, each object under key.
template <class T>
bool SaveIDMap(const std::map<uint32_t, T *> &map, const char *key, SaveGameData *data) {
  // The layout is the count, then an id and an object reference for each entry; RestoreIDMap reads
  // in the same order.
  SaveStream &s = *data->stream();
  s.Write(static_cast<unsigned>(map.size()));
  for (const auto &[id, object] : map) {
    s.Write(static_cast<unsigned>(id));
    // The map is const here, so its pointer is copied into a local whose address writeSaveObjPtr
    // can take.
    T *ref = object;
    if (!data->writeSaveObjPtr(key, &ref)) return false;
  }
  // The plain writes of the count and ids are not tested one by one; a failure among them is
  // picked up here.
  return !data->failed();
}

// Reads a map written by SaveIDMap; ids must rise and name objects of kind.
template <class T>
bool RestoreIDMap(std::map<uint32_t, T *> &map, const char *key, const char *kind, SaveGameData *data) {
  SaveStream &s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // The count comes from the save, so it is bounded before it drives the loop.
  if (count > kMaxMapEntries || !s.canHold(count, 8)) return data->fail("Universe: %s holds %u entries", key, count);
  map.clear();
  // Starting from 0 with a strict comparison refuses id 0 as well as repeated and falling ids. Ids
  // 3, 7, 7 fail at the third entry, since 7 <= 7.
  uint32_t last = 0;
  for (unsigned i = 0; i < count; ++i) {
    unsigned id = 0;
    void *object = nullptr;
    if (!s.Read(id) || !data->readSaveObjPtr(key, &object)) return false;
    // The null test has to stand before the kind test, which looks at the object.
    if (id <= last || object == nullptr || std::strcmp(SaveObjectKind(object), kind) != 0) {
      // A bad entry discards those already accepted, so no partly filled map is left behind by
      // this failure.
      map.clear();
      return data->fail("Universe: %s entry %u (id %u) is not a %s of a rising id", key, i, id, kind);
    }
    // A void pointer carries no type, so this cast rests entirely on the kind comparison above.
    map[id] = static_cast<T *>(object);
    last = id;
  }
  return true;
}

}  // namespace

UniverseClientData::UniverseClientData() : m_waypointManager(worldUpCalls().makeWaypointManager()) {}

// The manager made in the constructor is owned here. Deleting null does nothing, so a world
// without a manager needs no test.
UniverseClientData::~UniverseClientData() { delete m_waypointManager; }

// The row carries no deterministic flag. Save and restore both pass the row count as a literal 1,
// to be raised with any added row.
const SaveData UniverseClientData::m_saveData[] = {
    {"waypointManager", 1, 0, VR2_SAVE_OFFSET(UniverseClientData, m_waypointManager), SK_Callback, 0,
     &SaveWaypointManager, &RestoreWaypointManager},
};

bool UniverseClientData::save(SaveGameData *data, SaveType type) {
  return saveDescribed(data, type, "UniverseClientData", m_saveData, 1);
}

bool UniverseClientData::restore(SaveGameData *data) {
  return restoreDescribed(data, "UniverseClientData", m_saveData, 1);
}

template <Universe::Member M>
bool Universe::saveMember(void *field, SaveGameData *data, SaveType type) {
  Saveable *member = *static_cast<Saveable **>(field);
  return member == nullptr || member->save(data, type);
}

template <Universe::Member M>
bool Universe::restoreMember(void *field, SaveGameData *data) {
  // Each copy is read into a fresh member: the path list, saved twice in a
  // normal save, comes back once.
  Saveable *&member = *static_cast<Saveable **>(field);
  delete member;
  // The variable is a reference to the slot, so the new object takes the deleted one's place in
  // m_members at once and no dangling pointer remains.
  member = makeMember(M);
  // Without a factory for this member there is nothing to read into, and the row succeeds
  // untouched. Otherwise the member's own result and the state of the save data must both be good.
  return member == nullptr || (member->restore(data) && !data->failed());
}

template <Universe::Member M>
SaveData Universe::memberRow(const char *key, uint32_t flags) {
  // The slot is found by its index in m_members: MemberSOBGroupManager is 3, so with 8-byte
  // pointers its row points 24 bytes into the array. The callbacks receive only that address,
  // which is why M is a template argument: restoreMember needs it to choose the factory.
  const uintptr_t offset = VR2_SAVE_OFFSET(Universe, m_members) + sizeof(Saveable *) * M;
  return {key, 1, 0, offset, SK_Callback, flags, &saveMember<M>, &restoreMember<M>};
}

// The save type is ignored, so the map is written alike in every kind of save that includes its
// row. The key must be the same in the restoring callback.
bool Universe::saveSquadronIDMap(void *field, SaveGameData *data, SaveType) {
  return SaveIDMap(*static_cast<std::map<uint32_t, Squadron *> *>(field), "SquadronID", data);
}
bool Universe::restoreSquadronIDMap(void *field, SaveGameData *data) {
  return RestoreIDMap(*static_cast<std::map<uint32_t, Squadron *> *>(field), "SquadronID", "Squadron", data);
}
bool Universe::saveStrikeGroups(void *field, SaveGameData *data, SaveType) {
  return SaveIDMap(*static_cast<std::map<uint32_t, StrikeGroup *> *>(field), "StrikeGroup", data);
}
bool Universe::restoreStrikeGroups(void *field, SaveGameData *data) {
  return RestoreIDMap(*static_cast<std::map<uint32_t, StrikeGroup *> *>(field), "StrikeGroup", "StrikeGroup", data);
}

// A span's sweep counters choose the axis of the next sweep, and so the order of the step's
// pairs; a loaded world that began again from zero would meet them in another order.
// Saves made before the rows leave both counters at zero.
constexpr int32_t kMaxSweepTests = 1 << 30;

// Serves both spans, told apart only by the field address of their rows. The counters are signed
// but travel as unsigned: -5 is written as 4294967291 and the cast on loading turns it back into
// -5.
bool Universe::saveSweepTests(void *field, SaveGameData *data, SaveType) {
  const auto &span = *static_cast<const Collision::Span<Sob> *>(field);
  SaveStream &s = *data->stream();
  s.Write(static_cast<unsigned>(span.testsX()));
  s.Write(static_cast<unsigned>(span.testsZ()));
  return !data->failed();
}
bool Universe::restoreSweepTests(void *field, SaveGameData *data) {
  SaveStream &s = *data->stream();
  unsigned x = 0;
  unsigned z = 0;
  if (!s.Read(x) || !s.Read(z)) return false;
  const int32_t testsX = static_cast<int32_t>(x);
  const int32_t testsZ = static_cast<int32_t>(z);
  // Far beyond any count of pairs, and kept clear of overflow as the sweeps count on.
  if (testsX < -kMaxSweepTests || testsX > kMaxSweepTests || testsZ < -kMaxSweepTests || testsZ > kMaxSweepTests) {
    return data->fail("Universe: sweep counters %d and %d out of range", testsX, testsZ);
  }
  // Both counters are set together, and only after both passed. The limit of 1,073,741,824 either
  // way is half the range of an int32_t, which leaves as much again for counting on.
  static_cast<Collision::Span<Sob> *>(field)->SetTests(testsX, testsZ);
  return true;
}

// A row flagged SDF_Deterministic also belongs to deterministic saves; a flag of 0 keeps it to the
// normal ones. The type lists therefore take two rows each, split at NUMBER_DetermSobTypes. A
// member without a row, such as m_pauseWithSpeedLevel, keeps its constructed value after a load
// unless restore or postRestore sets it.
const SaveData Universe::m_saveData[] = {
    memberRow<MemberAIPaths>("m_aiPaths", SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_frameCount, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_totalTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_isPaused, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_isSkipping, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_canSkip, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_worldBoundsOrigin, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_worldBoundsInner, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_worldBoundsOuter, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_unitCaps, 1, sizeof(UnitCaps), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_awakeTypeLists, NUMBER_DetermSobTypes, kSelection, SK_Saveables, SDF_Deterministic),
    {"m_awakeTypeLists[NUMBER_DetermSobTypes]", NUMBER_SobTypes - NUMBER_DetermSobTypes, kSelection,
     VR2_SAVE_OFFSET(Universe, m_awakeTypeLists) + kDetermListsOffset, SK_Saveables, 0},
    VR2_SAVE_ROW(Universe, m_awakeSobList, 1, kSelection, SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_sleepingTypeLists, NUMBER_DetermSobTypes, kSelection, SK_Saveables, SDF_Deterministic),
    {"m_sleepingTypeLists[NUMBER_DetermSobTypes]", NUMBER_SobTypes - NUMBER_DetermSobTypes, kSelection,
     VR2_SAVE_OFFSET(Universe, m_sleepingTypeLists) + kDetermListsOffset, SK_Saveables, 0},
    VR2_SAVE_ROW(Universe, m_sleepingSobList, 1, kSelection, SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_newbornList, 1, kSelection, SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_zombieList, 1, kSelection, SK_Saveables, 0),
    VR2_SAVE_ROW(Universe, m_players, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_neutralPlayer, 1, sizeof(Player *), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_clientData, 1, sizeof(UniverseClientData), SK_Saveables, 0),
    memberRow<MemberAIPaths>("m_aiPaths", 0),
    VR2_SAVE_ROW(Universe, m_soundSubtitlepath, 1, 0, SK_Strings, 0),
    VR2_SAVE_ROW(Universe, m_soundDefaultMusic, 1, 0, SK_Strings, 0),
    VR2_SAVE_ROW(Universe, m_soundPlayingMusic, 1, 0, SK_Strings, 0),
    VR2_SAVE_ROW(Universe, m_soundActorName, 1, 0, SK_Strings, 0),
    VR2_SAVE_ROW(Universe, m_soundPlayingType, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Universe, m_soundIntelEvent, 1, 1, SK_Records, 0),
    VR2_SAVE_ROW(Universe, m_soundSpeechEnable, 1, 1, SK_Records, 0),
    memberRow<MemberFocusPoints>("m_focusPoints", SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_squadronIDMap, 1, 0, SK_Callback, SDF_Deterministic, &Universe::saveSquadronIDMap,
                 &Universe::restoreSquadronIDMap),
    memberRow<MemberWeaponFireEvents>("m_weaponFireEvents", SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_curSquadronID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_strikeGroups, 1, 0, SK_Callback, SDF_Deterministic, &Universe::saveStrikeGroups,
                 &Universe::restoreStrikeGroups),
    VR2_SAVE_ROW(Universe, m_curStrikeGroupID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Universe, m_collisionSpan, 1, 0, SK_Callback, SDF_Deterministic, &Universe::saveSweepTests,
                 &Universe::restoreSweepTests),
    VR2_SAVE_ROW(Universe, m_avoidanceSpan, 1, 0, SK_Callback, SDF_Deterministic, &Universe::saveSweepTests,
                 &Universe::restoreSweepTests),
    memberRow<MemberSOBGroupManager>("m_SOBGroupManager", SDF_Deterministic),
    memberRow<MemberHyperspaceManager>("m_HyperspaceManager", SDF_Deterministic),
    memberRow<MemberEventPointerManager>("m_eventPointerManager", 0),
    VR2_SAVE_ROW(Universe, m_speedMultiple, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Universe, m_speedTurboEnable, 1, 1, SK_Records, 0),
    VR2_SAVE_ROW(Universe, m_speedCounter, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Universe, m_pauseWithSpeedTimerStep, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Universe, m_pauseWithSpeedIncrement, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Universe, m_pauseWithSpeedCounter, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Universe, m_pauseWithSpeedRatio, 1, 4, SK_Records, 0),
    memberRow<MemberSubtitleCounters>("m_subtitleCounters", 0),
};
const unsigned Universe::m_saveRows = sizeof(m_saveData) / sizeof(m_saveData[0]);

bool Universe::save(SaveGameData *data, SaveType type) {
  // Adding or removing a row stops the build until this number is changed too, so the save layout
  // cannot shift unnoticed.
  static_assert(sizeof(m_saveData) / sizeof(SaveData) == 48);
  return data->saveChunks("Universe", this, m_saveData, m_saveRows, type);
}

bool Universe::restore(SaveGameData *data) {
  if (!data->readChunks("Universe", this, m_saveData, m_saveRows)) return false;
  // A damaged chunk must not reach the step: every bounded value is checked.
  SaveNormaliseBool(m_isPaused);
  // These rows copy a raw byte into a bool, and reading a bool that holds anything but 0 or 1 is
  // undefined, so they are normalised before any code tests them.
  SaveNormaliseBool(m_isSkipping);
  SaveNormaliseBool(m_canSkip);
  SaveNormaliseBool(m_speedTurboEnable);
  SaveNormaliseBool(m_soundIntelEvent);
  SaveNormaliseBool(m_soundSpeechEnable);
  if (!Positive(m_worldBoundsInner) || !Positive(m_worldBoundsOuter)) return data->fail("Universe: bad world bounds");
  if (!InRange(m_totalTime, 0.0f, 1e9f)) return data->fail("Universe: bad m_totalTime");
  // From a sixteenth of normal speed to sixteen times it; postRestore later hands this value to
  // setSpeedMultiple.
  if (!InRange(m_speedMultiple, 0.0625f, 16.0f)) return data->fail("Universe: bad m_speedMultiple");
  if (!InRange(m_pauseWithSpeedRatio, 0.0f, 1.0f)) return data->fail("Universe: bad m_pauseWithSpeedRatio");
  if (!InRange(m_speedCounter, 0.0f, 1.0f) || !InRange(m_pauseWithSpeedTimerStep, 0.0f, 1e6f) ||
      !InRange(m_pauseWithSpeedIncrement, -1.0f, 1.0f) || m_pauseWithSpeedCounter > 1000u) {
    return data->fail("Universe: bad slow-down state");
  }
  // The ally masks have 16 bits, one for each player, so a seventeenth player would have none.
  if (m_players.size() > 16) return data->fail("Universe: m_players holds %zu players", m_players.size());
  for (Player *player : m_players) {
    if (player == nullptr || std::strcmp(SaveObjectKind(player), "Player") != 0) {
      // The destructor deletes the listed players, so a list holding an object of another kind is
      // emptied before the load fails. The loop variable is a copy of the pointer and outlives the
      // clearing.
      m_players.clear();
      return data->fail("Universe: m_players lists a %s", SaveObjectKind(player));
    }
  }
  if (m_neutralPlayer != nullptr && std::strcmp(SaveObjectKind(m_neutralPlayer), "Player") != 0) {
    // The kind is fetched before the pointer is dropped, because the message still needs it.
    const char *kind = SaveObjectKind(m_neutralPlayer);
    m_neutralPlayer = nullptr;
    return data->fail("Universe: m_neutralPlayer is a %s", kind);
  }
  // The map is sorted, so its last key is the highest id: with squadrons 4 and 9 the counter must
  // be at least 9. The test for an empty map comes first, as there is no last entry to read then.
  // Strike groups follow the same rule below.
  if (!m_squadronIDMap.empty() && m_squadronIDMap.rbegin()->first > m_curSquadronID) {
    return data->fail("Universe: m_squadronIDMap holds an id above m_curSquadronID");
  }
  if (!m_strikeGroups.empty() && m_strikeGroups.rbegin()->first > m_curStrikeGroupID) {
    return data->fail("Universe: m_strikeGroups holds an id above m_curStrikeGroupID");
  }
  // The slow-down's progress follows from the saved ratio, counter and step.
  m_pauseWithSpeedTarget = m_pauseWithSpeedRatio + m_pauseWithSpeedIncrement * static_cast<float>(m_pauseWithSpeedCounter);
  // With a saved ratio of 0.8, an increment of -0.1 and a counter of 3, the target becomes 0.5
  // while the level starts at 0.8. With a counter of 0 the two are equal.
  m_pauseWithSpeedLevel = m_pauseWithSpeedRatio;
  return true;
}

// Universe::save does not call this, so the saving code must do so before the objects are written.
void Universe::AddMissingSaveObjects() {
  for (Sob *fire : m_awakeTypeLists[static_cast<int>(SobType::WeaponFire)]) fire->listForSave();
}

void Universe::postRestore() {
  // The members are saved through the world's rows, not as listed objects, so the world
  // completes them (a jump in transit watches its squadron again).
  for (Saveable *member : m_members)
    if (member != nullptr) member->postRestore();
  worldUpCalls().setSubtitlePath(m_soundSubtitlepath.c_str());
  // The save holds music by name, not by patch number, so the number is looked up again on each
  // load. A name without a patch leaves the track as it is.
  const int level = loadPatch(m_soundDefaultMusic.c_str());
  if (level != kInvalidPatch) worldUpCalls().setLevelTrack(level);
  const int playing = loadPatch(m_soundPlayingMusic.c_str());
  if (playing != kInvalidPatch) worldUpCalls().musicPlay(playing, m_soundPlayingType);
  worldUpCalls().setMuteActor(m_soundActorName.c_str());
  worldUpCalls().intelEvent(m_soundIntelEvent);
  worldUpCalls().enableSpeech(m_soundSpeechEnable);
  if (m_isPaused) pauseUniverse(false);
  setSpeedMultiple(m_speedMultiple);
  // The render clock has to agree with the restored ratio, or a world loaded in the middle of a
  // slow-down would be drawn at another rate than it runs.
  Interpolator::m_realTimeDistortion = m_pauseWithSpeedRatio;
  // Runs after the caps row was read, so the current setting is applied on top of the saved caps.
  // A false result is not passed on, whereas Startup fails on it.
  if (GameSettings::Started()) LoadCorrectUnitCaps(GameSettings::Instance()->getSetting("unitcaps", nullptr));
}

// Deletes a world left from before, so a repeated start does not leak one. When a later stage
// fails, the new world stays in the global pointer until Shutdown, Restore or another Startup
// deletes it. Without game settings the world starts with no players and this succeeds.
bool Universe::Startup() {
  delete universe;
  universe = new Universe();
  if (GameSettings::Started()) {
    GameSettings *settings = GameSettings::Instance();
    if (!universe->LoadCorrectUnitCaps(settings->getSetting("unitcaps", nullptr))) return false;
    std::vector<SlotInfo> slots;
    for (unsigned long i = 0; i < settings->getMaxPlayers(); ++i) {
      const GamePlayerInfo *info = settings->GetGPInfoFromPlayerID(i);
      SlotInfo slot;
      // A player ID without info still gets a slot, with type, race and team 0, so that a slot's
      // index goes on matching its player ID.
      if (info) {
        slot.playerType = info->slotType;
        slot.race = info->race;
        slot.team = info->team;
        // Stops at the terminator or at NAME_SIZE, so a name filling the whole array needs no
        // terminator. Each element is narrowed to a char.
        for (int c = 0; c < GamePlayerInfo::NAME_SIZE && info->name[c]; ++c)
          slot.name += static_cast<char>(info->name[c]);
      }
      slots.push_back(slot);
    }
    return universe->allocateAndAddPlayers(slots);
  }
  return true;
}

bool Universe::Shutdown() {
  delete universe;
  // Save, Restore and the interpolation task test or delete this pointer, so it must not keep the
  // address of the deleted world.
  universe = nullptr;
  return true;
}

bool Universe::Save(SaveGameData *data, SaveType type) { return universe && universe->save(data, type); }

// The players come from the chunk, not from the set-up, so allocateAndAddPlayers is not called. If
// reading fails, the partly read world stays in the global pointer for the next Shutdown, Startup
// or Restore to delete.
bool Universe::Restore(SaveGameData *data) {
  delete universe;
  universe = new Universe();
  if (!universe->restore(data)) return false;
  // The listed objects complete themselves first; the world follows, because its members may refer
  // to those objects.
  SaveGameData::saveablesPostRestore();
  universe->postRestore();
  return true;
}

// The clocks are static and outlive a match, so without this reset a new match would go on from
// the times of the last one.
bool Universe::intStartup() {
  Interpolator::reset();
  return true;
}
bool Universe::intShutdown() { return true; }

bool Universe::intSave(SaveGameData *data, SaveType type) {
  // The clocks are the drawing's, not the simulation's: a deterministic save
  // skips the rows.
  if (type == ST_Deterministic) return true;
  return data->saveChunks("Interpolator", nullptr, kInterpolatorRows, 10, type);
}

bool Universe::intRestore(SaveGameData *data) {
  // The reset comes before the early return, so loading a deterministic save, which has no clock
  // rows, still leaves fresh clocks.
  Interpolator::reset();
  // Mirrors the early return in intSave: no chunk was written for such a save, so none may be
  // read.
  if (SaveGameData::isDeterministic(data)) return true;
  return data->readChunks("Interpolator", nullptr, kInterpolatorRows, 10);
}
