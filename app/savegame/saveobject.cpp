/*
 * Keeps the global list of saved objects, writes it as a numbered object list plus an object
 * database, and rebuilds live objects from the two. A save calls createIDMap, which numbers the
 * listed objects and fills m_index from address to number, then saveObjectDatabase, which writes
 * their fields under those numbers. A load calls restoreIDMap, which makes objects through the
 * factory table and fills m_index from number to address, then loadObjectDatabase, which fills and
 * completes them. Objects made by a load also stay in a second list until the code running the
 * load calls keepMadeByLoad or deleteMadeByFailedLoad.
 */
#include "app/savegame/saveobject.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "app/appcalls.h"
#include "app/savegame/savegamedata.h"

namespace {

// Opens both the object list and the object database, so which of the two a seek finds depends
// only on how far the stream has been read.
constexpr const char* kObjects = "[Objects]";
constexpr const char* kObjectsEnd = "[/Objects]";
constexpr const char* kObject = "[saveobj]";
constexpr const char* kObjectEnd = "[/saveobj]";
constexpr const char* kNoDatabase = "\nSavegame corrupted:  Couldn't find object database!";
// The least a record of the object list takes: its token, its index and a one-character name.
constexpr unsigned kObjectRecordBytes = 16;

// A row's position is the type's index, shared with s_factories. An abstract row is a known name
// that can be given no factory, so an image naming it as an object's type is refused.
struct RegistryRow {
  const char* name;
  bool abstract;
};

// The type names, in the order of the registry.
constexpr RegistryRow kRegistry[] = {
    {"Sob", true}, {"Ship", false}, {"Player", false}, {"Resource", true}, {"Asteroid", false},
    {"Salvage", false}, {"DustCloud", false}, {"Volume", false}, {"Point", false}, {"Sphere", false},
    {"AxisAlignBox", false}, {"WeaponFire", true}, {"Bullet", false}, {"InstantHit", false},
    {"SphereBurst", false}, {"Missile", false}, {"MoveCommand", false}, {"DockCommand", false},
    {"LaunchCommand", false}, {"AttackCommand", false}, {"IdleCommand", false}, {"GuardCommand", false},
    {"ResourceCommand", false}, {"BuildQueue", false}, {"BuildJob", false}, {"BuildJobType", false},
    {"WaypointMoveCommand", false}, {"ParadeCommand", false}, {"RallyParadeCommand", false},
    {"FormHyperspaceGateCommand", false}, {"HyperSpaceViaGateCommand", false}, {"HyperSpaceCommand", false},
    {"HyperspaceInhibitorManager", false}, {"JustShootAttackStyle", false}, {"FlyRoundAttackStyle", false},
    {"FaceTargetAttackStyle", false}, {"DogFightAttackStyle", false}, {"AttackRunAttackStyle", false},
    {"MoveToTargetAndShootAttackStyle", false}, {"CircleStrafeAttackStyle", false},
    {"FormationMoveCommand", false}, {"FormationAttackCommand", false}, {"FormationDockCommand", false},
    {"FormationLaunchCommand", false}, {"Waypoint", false}, {"WaypointPath", false}, {"DockPath", false},
    {"ShipHold", false}, {"WeaponFixed", false}, {"WeaponGimble", false}, {"WeaponAnimatedTurret", false},
    {"DockPathPoint", false}, {"Squadron", false}, {"Formation", false}, {"RigidBody", false},
    {"ZeroMassBody", false}, {"PointMass", false}, {"ShipController", false}, {"MissileController", false},
    {"ParadeFormation", false}, {"FormationController", false}, {"ResourceController", false},
    {"BuildData", false}, {"ResearchData", false}, {"Term", false}, {"HardPoint", false}, {"SubSystem", false},
    {"StrikeGroup", false}, {"StrikeGroupFormationNode", false}, {"MoveToSobCommand", false},
    {"CaptureCommand", false}, {"CaptureManager", false}, {"LatchManager", false},
    {"FormationLatchCommand", false}, {"SOBGroup", false}, {"RepairManager", false},
    {"RepairByLatchingCommand", false}, {"AttackMoveCommand", false}, {"SensorPingManager", false},
    {"TeamColour", false}, {"PingPoint", false}, {"PingOwner", false}, {"PingSelection", false},
    {"PingSelectionList", false}, {"CloakManager", false}, {"NebulaGroup", false}, {"NebulaGroupBase", false},
    {"Nebula", false}, {"RetireCommand", false}, {"DeSpawnCommand", false}, {"LayMinesCommand", false},
    {"DefenseFieldManager", false}, {"WeaponFireEvent", false}, {"SalvageManager", false},
    {"KamikazeAttackStyle", false}, {"EventPointerManager", false}, {"MineController", false},
    {"DustCloudGroup", false}, {"SalvageCommand", false}, {"DefenseField", false}, {"SubtitleCounter", false},
};
constexpr int kRegistrySize = static_cast<int>(sizeof(kRegistry) / sizeof(kRegistry[0]));
// The header documents 101 names and indices 0 to 100; adding or dropping a row stops the build
// until this number is changed too.
static_assert(kRegistrySize == 101);

// Parallel to kRegistry by index. An entry is null until SaveObjectRegistryInstall fills it, and
// restoreIDMap fails the image on a null one.
SaveObjectFactory s_factories[kRegistrySize] = {};

// The address of the SaveObject part, used as key while saving and as value while loading.
// loadObjectDatabase casts it straight back to SaveObject*, so it must be taken from a SaveObject
// pointer and not from a derived one.
uintptr_t keyOf(const SaveObject* object) { return reinterpret_cast<uintptr_t>(static_cast<const void*>(object)); }

}  // namespace

bool Saveable::saveDescribed(SaveGameData* data, SaveType type, const char* name, const SaveData* rows, unsigned count) {
  // Skipping counts as success, so the save carries on. restoreDescribed makes the same test
  // against the image's header; the two must agree, or a load would look for a chunk that was
  // never written.
  if (type == ST_Deterministic && !isDeterministic()) return true;
  return data->saveChunks(name, this, rows, count, type);
}

bool Saveable::restoreDescribed(SaveGameData* data, const char* name, const SaveData* rows, unsigned count) {
  if (SaveGameData::isDeterministic(data) && !isDeterministic()) return true;
  return data->readChunks(name, this, rows, count);
}

const char* SaveObjectKind(void* object) {
  // The void pointer must hold a SaveObject address, since the cast adjusts nothing and checks
  // nothing.
  return object != nullptr ? static_cast<SaveObject*>(object)->saveToken() : "null";
}

SaveObject::List& SaveObject::list() {
  // Built on first use, so an object constructed during static initialisation in another source
  // file can already link itself.
  static List s_list;
  return s_list;
}

namespace {
// The objects the running (or last failed) load made, in the order it made them.
SaveObject::List& madeByLoad() {
  static SaveObject::List s_made;
  return s_made;
}
std::vector<SaveObject*>& unlistQueue() {
  static std::vector<SaveObject*> s_queue;
  return s_queue;
}
// The objects listed for the running save, and whether each was linked before.
struct SaveOnlyListing {
  SaveObject* object;
  bool wasLinked;
};
std::vector<SaveOnlyListing>& saveOnlyListings() {
  static std::vector<SaveOnlyListing> s_listings;
  return s_listings;
}
}  // namespace

// The registered flag makes a second call do nothing, so an object gets at most one listing per
// save. The link state is recorded before Link changes it: an object that was linked but
// unregistered keeps its place in the list afterwards.
void SaveObject::listForSave() {
  if (m_registered) return;
  saveOnlyListings().push_back({this, m_linked});
  m_registered = true;
  if (!m_linked) Link();
}

void SaveObject::unlistAfterSave() {
  std::vector<SaveOnlyListing> listings;
  // Takes the listings out of the shared vector first, which leaves it empty for the next save.
  // The pointers are still valid because a dying object removes its own listing in the destructor.
  listings.swap(saveOnlyListings());
  for (const SaveOnlyListing& listing : listings) {
    if (!listing.wasLinked) listing.object->Unlink();
    listing.object->setRegistered(false);
  }
}

void SaveObject::unlistAfterLoad() { unlistQueue().push_back(this); }

void SaveObject::unlistAfterLoadNow() {
  std::vector<SaveObject*> queue;
  queue.swap(unlistQueue());
  for (SaveObject* object : queue) {
    object->Unlink();
    object->setRegistered(false);
  }
}

void SaveObject::dropUnlistAfterLoad() { unlistQueue().clear(); }

SaveObject::SaveObject(bool registered) {
  if (!registered) return;
  m_registered = true;
  Link();
}

// Takes the object out of the global list, the load's list and both pending queues, so none keeps
// a dangling pointer. m_madePosition is a valid iterator only while m_madeByLoad is set, hence the
// test before the erase.
SaveObject::~SaveObject() {
  Unlink();
  if (m_madeByLoad) madeByLoad().erase(m_madePosition);
  std::vector<SaveObject*>& queue = unlistQueue();
  if (!queue.empty()) queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
  std::vector<SaveOnlyListing>& listings = saveOnlyListings();
  if (!listings.empty())
    listings.erase(std::remove_if(listings.begin(), listings.end(),
                                  [this](const SaveOnlyListing& listing) { return listing.object == this; }),
                   listings.end());
}

// A std::list iterator stays valid while other elements come and go, so the stored position lets
// Unlink erase without a search. Linking twice would overwrite it and leave the first entry in the
// list after the object is gone.
void SaveObject::Link() {
  m_position = list().insert(list().end(), this);
  m_linked = true;
}

void SaveObject::setMadeByLoad() {
  if (m_madeByLoad) return;
  m_madeByLoad = true;
  m_madePosition = madeByLoad().insert(madeByLoad().end(), this);
}

// The flags must be cleared along with the list: a destructor that still saw m_madeByLoad would
// erase through an iterator that clear() had invalidated.
void SaveObject::keepMadeByLoad() {
  for (SaveObject* object : madeByLoad()) {
    object->m_madeByLoad = false;
    object->m_restoredByLoad = false;
  }
  madeByLoad().clear();
}

std::size_t SaveObject::deleteMadeByFailedLoad() {
  std::size_t deleted = 0;
  // Each destructor takes its object out of the list; one may also delete objects it owns.
  while (!madeByLoad().empty()) {
    // back() is read anew on each pass because one destructor may remove several entries; an
    // iterator or a copy of the list could point at an object already deleted.
    delete madeByLoad().back();
    ++deleted;
  }
  return deleted;
}

std::size_t SaveObject::madeByLoadCount() { return madeByLoad().size(); }

void SaveObject::Unlink() {
  if (!m_linked) return;
  list().erase(m_position);
  m_linked = false;
}

// The slot count is the smallest power of two, at least 8, that holds twice the room. For room 100
// that is 256 slots and a shift of 56, so home() keeps the top 8 bits of the hash, giving 0 to
// 255. A negative room counts as 0.
Address2UdwordMapper::Address2UdwordMapper(int room) {
  const std::size_t n = room > 0 ? static_cast<std::size_t>(room) : 0;
  m_entries.reserve(n);
  std::size_t slots = 8;
  while (slots < 2 * n) slots *= 2;
  m_slots.assign(slots, Slot{0, 0});
  m_shift = 64 - static_cast<unsigned>(std::countr_zero(slots));
}

// Older entries stay stored and are merely no longer found, so this costs the same for a map of
// any size. size() still counts them.
void Address2UdwordMapper::update(int) { ++m_generation; }

// The loop ends because add keeps at least half of the slots empty. Emptiness is judged by
// position and not by key, so 0 is a usable key.
std::size_t Address2UdwordMapper::slotOf(uintptr_t key) const {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t at = home(key);
  while (m_slots[at].position != 0 && m_slots[at].key != key) at = (at + 1) & mask;
  return at;
}

void Address2UdwordMapper::grow() {
  std::vector<Slot> old = std::move(m_slots);
  m_slots.assign(old.size() * 2, Slot{0, 0});
  // Twice the slots need one more bit of the hash. The shift must change before the slots are put
  // back, since slotOf starts at home(), which uses it. The entries do not move, so the stored
  // positions stay right.
  --m_shift;
  for (const Slot& slot : old) {
    if (slot.position != 0) m_slots[slotOf(slot.key)] = slot;
  }
}

// Builds the direct table only when key is small for the number of entries; addresses are normally
// far too large and stay with the hash. The first index, 1, is below 4 * 1 + 1024 and gives a
// table of 1024. Index 1024, arriving as the 1024th entry, doubles it to 2048. All entries are
// entered again, so a 0 inside the table's range proves that the key is absent.
void Address2UdwordMapper::coverDense(uintptr_t key) {
  constexpr std::size_t kLeast = 1024;
  if (key >= 4 * m_entries.size() + kLeast) return;
  const auto size = std::max<std::size_t>({static_cast<std::size_t>(key) + 1, 2 * m_dense.size(), kLeast});
  m_dense.assign(size, 0);
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].key < size) m_dense[m_entries[i].key] = static_cast<uint32_t>(i + 1);
  }
}

void Address2UdwordMapper::add(uintptr_t key, uintptr_t value) {
  std::size_t at = slotOf(key);
  if (m_slots[at].position != 0) {
    // A known key keeps its entry's position, so neither the slots nor the direct table need a
    // change, even when the entry is from an older generation.
    Entry& entry = m_entries[m_slots[at].position - 1];
    entry.value = value;
    entry.generation = m_generation;
    return;
  }
  // Counts the entry about to be added: with 256 slots the 129th entry triggers the growth. The
  // slot found earlier belongs to the old layout and must be looked up again.
  if (2 * (m_entries.size() + 1) > m_slots.size()) {
    grow();
    at = slotOf(key);
  }
  m_entries.push_back({key, value, m_generation});
  m_slots[at] = {key, static_cast<uint32_t>(m_entries.size())};
  if (key < m_dense.size()) {
    m_dense[key] = static_cast<uint32_t>(m_entries.size());
  } else {
    coverDense(key);
  }
}

// Leaves the output untouched when it answers false. An entry of an older generation counts as
// absent.
bool Address2UdwordMapper::lookup(uintptr_t key, uintptr_t* value) const {
  uint32_t position = 0;
  if (key < m_dense.size()) {
    position = m_dense[key];
  } else {
    position = m_slots[slotOf(key)].position;
  }
  if (position == 0) return false;
  const Entry& entry = m_entries[position - 1];
  if (entry.generation != m_generation) return false;
  *value = entry.value;
  return true;
}

int getSizeOfEngineSaveObjectRegistry() { return kRegistrySize; }

int SaveObjectRegistryFind(const char* name) {
  // Every object of a save and of a load is found here by its type's name, a hundred thousand
  // in a large battle: a table by name, made once, where a walk compared a name with each row.
  static const std::unordered_map<std::string_view, int> rows = [] {
    std::unordered_map<std::string_view, int> table;
    // The views refer to string literals, which live as long as the program. Should a name appear
    // twice, try_emplace keeps the first row's index.
    for (int i = 0; i < kRegistrySize; ++i) table.try_emplace(kRegistry[i].name, i);
    return table;
  }();
  // Must come before the find, which would build a string_view from the null pointer.
  if (name == nullptr) return -1;
  const auto at = rows.find(name);
  return at == rows.end() ? -1 : at->second;
}

// These three do not check the index; pass only 0 to 100, such as a result of
// SaveObjectRegistryFind that is not -1.
const char* SaveObjectRegistryName(int index) { return kRegistry[index].name; }
bool SaveObjectRegistryAbstract(int index) { return kRegistry[index].abstract; }
SaveObjectFactory SaveObjectRegistryFactory(int index) { return s_factories[index]; }

bool SaveObjectRegistryInstall(const char* name, SaveObjectFactory factory) {
  const int index = SaveObjectRegistryFind(name);
  if (index < 0 || kRegistry[index].abstract) return false;
  s_factories[index] = factory;
  return true;
}

bool SaveGameData::createIDMap(SaveType type) {
  SaveStream& s = *m_stream;
  // Forgets the numbers of an earlier list, along with the remembered reference runs built from
  // them. The missing objects are then added before the count is taken, as the count is written
  // ahead of the records.
  m_index.update(0);
  m_writtenRefs.clear();
  AppCall::PhysicsAddMissingSaveObjects();
  AppCall::UniverseAddMissingSaveObjects();
  uint32_t count = 0;
  for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
    if (type != ST_Deterministic || (*it)->isDeterministic()) ++count;
  }
  s.writeToken(kObjects);
  s.writeSpace();
  s.Write(count);
  s.writeNewLine();
  uint32_t index = 1;
  for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
    SaveObject* object = *it;
    const char* name = object->saveToken();
    // Tested before the deterministic skip, so an object of an unknown type fails a deterministic
    // save even if it would not have been written.
    if (name == nullptr || SaveObjectRegistryFind(name) < 0) {
      return fail("Object of type %s not added to savegameobjectregistry!", name != nullptr ? name : "(null)");
    }
    if (type == ST_Deterministic && !object->isDeterministic()) continue;
    m_index.add(keyOf(object), index);
    s.writeSpace();
    s.writeSpace();
    s.writeToken(kObject);
    s.writeSpace();
    s.Write(index);
    s.writeSpace();
    s.writeToken(name);
    s.writeNewLine();
    // Only written objects use up a number, so the numbers run from 1 to count without gaps, and 0
    // stays free for null references. Of three objects whose second is not deterministic, a
    // deterministic save numbers the first 1 and the third 2.
    ++index;
  }
  s.writeToken(kObjectsEnd);
  s.writeNewLine();
  return true;
}

bool SaveGameData::saveObjectDatabase(SaveType type) {
  SaveStream& s = *m_stream;
  s.writeToken(kObjects);
  s.writeSpace();
  s.Write(static_cast<uint32_t>(m_index.size()));
  s.writeNewLine();
  for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
    SaveObject* object = *it;
    if (type == ST_Deterministic && !object->isDeterministic()) continue;
    uintptr_t index = 0;
    // Objects listed after the object list have no index and are not written.
    if (!m_index.lookup(keyOf(object), &index)) continue;
    s.writeToken(kObject);
    s.writeSpace();
    s.Write(static_cast<uint32_t>(index));
    s.writeSpace();
    s.writeToken(object->saveToken());
    s.writeNewLine();
    // An object may answer true although the stream failed during its save, so both are checked.
    // The image keeps its first failure's message, so this one does not replace a more exact one.
    if (!object->save(this, type) || failed()) return fail("the object %u (%s) could not be saved", unsigned(index), object->saveToken());
    s.writeToken(kObjectEnd);
    s.writeNewLine();
  }
  s.writeToken(kObjectsEnd);
  s.writeNewLine();
  return true;
}

bool SaveGameData::restoreIDMap() {
  if (failed()) return false;
  if (!seekToToken(kObjects)) return fail("%s", kNoDatabase);
  uint32_t count = 0;
  // The count is checked against the bytes left, at kObjectRecordBytes a record, before the loop
  // relies on it.
  if (!readCount(kObjects, &count, 4, kObjectRecordBytes)) return false;
  m_index.update(0);
  m_readRefs.clear();
  char name[SaveStream::TOKEN_CAPACITY + 1];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    if (!seekToToken(kObject)) return fail("the object list ends after %u of %u objects", i, count);
    if (!m_stream->Read(index)) return false;
    if (!m_stream->getNextToken(name, SaveStream::TOKEN_CAPACITY)) return fail("the object list ends inside object %u", index);
    const int row = SaveObjectRegistryFind(name);
    if (row < 0) return fail("\nUnknown object Token: %s", name);
    if (SaveObjectRegistryAbstract(row)) return fail("the object list names the abstract type %s", name);
    const SaveObjectFactory factory = SaveObjectRegistryFactory(row);
    if (factory == nullptr) return fail("objects of type %s cannot be made in this build", name);
    SaveObject* object = factory(this);
    if (object == nullptr) return fail("an object of type %s could not be made", name);
    // Marked before the duplicate check below, so an object made for a repeated number is still
    // deleted when the load fails.
    object->setMadeByLoad();
    uintptr_t known = 0;
    if (m_index.lookup(index, &known)) return fail("the object list numbers two objects %u", index);
    m_index.add(index, keyOf(object));
  }
  char token[SaveStream::TOKEN_CAPACITY + 1];
  // Reads past the closing token, so the next search for the opening token finds the object
  // database.
  while (m_stream->getNextToken(token, SaveStream::TOKEN_CAPACITY)) {
    if (std::strcmp(token, kObjectsEnd) == 0) break;
  }
  return !failed();
}

bool SaveGameData::loadObjectDatabase() {
  if (failed()) return false;
  if (!seekToToken(kObjects)) return fail("%s", kNoDatabase);
  uint32_t count = 0;
  if (!readCount(kObjects, &count, 4, kObjectRecordBytes)) return false;
  char name[SaveStream::TOKEN_CAPACITY + 1];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    if (!seekToToken(kObject)) return fail("the object database ends after %u of %u objects", i, count);
    if (!m_stream->Read(index)) return false;
    if (!m_stream->getNextToken(name, SaveStream::TOKEN_CAPACITY)) return fail("the object database ends inside object %u", index);
    uintptr_t address = 0;
    // The record's number alone selects the object, so records may come in another order than the
    // object list. The name is only compared as a check.
    if (!m_index.lookup(index, &address)) return fail("\nError in savegame...index not congruent with object database!");
    auto* object = reinterpret_cast<SaveObject*>(address);
    if (object->isRestoredByLoad()) return fail("the object database holds the object %u twice", index);
    if (std::strcmp(name, object->saveToken()) != 0)
      return fail("the object database names the object %u a %s, the object list a %s", index, name, object->saveToken());
    // Together with the test above and the loop below, this flag ensures that each object made by
    // the load is filled exactly once before any is completed.
    object->setRestoredByLoad();
    if (!object->restore(this) || failed()) return fail("the object %u (%s) could not be restored", index, name);
  }
  // Every object the list made must have been filled before any completes itself: completing
  // one that was never restored would read its empty fields.
  for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
    if ((*it)->isMadeByLoad() && !(*it)->isRestoredByLoad())
      return fail("the object database has no record of an object of type %s", (*it)->saveToken());
  }
  // Walks the whole global list, then the queued embedded saveables. Unlisting comes last: an
  // object leaving the list during its own postRestore would invalidate the iterator of this loop.
  for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) (*it)->postRestore();
  saveablesPostRestore();
  SaveObject::unlistAfterLoadNow();
  return true;
}
