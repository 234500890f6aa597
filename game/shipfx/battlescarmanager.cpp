/*
 * Keeps the scar objects in reusable records named by serial-checked handles, and runs hits,
 * repair, drawing and saving over them. A hit finds its type by name, loading it on first use, and
 * the type does the scarring. Each frame addToRender marks objects, and render draws the marked
 * ones and clears the marks. Joint lists hold only handles, so destroying an object leaves stale
 * entries until validate removes them. In a load the manager's chunk must be read before the joint
 * lists, because those name objects by table index. The instance pointer, caps and option are
 * process-wide statics.
 */
#include "game/shipfx/battlescarmanager.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "app/savegame/savegamedata.h"
#include "base/cmdline.h"
#include "core/debug.h"
#include "game/players/gamerandom.h"
#include "game/shipfx/battlescarstats.h"
#include "game/shipfx/battlescartypes.h"
#include "game/shipfx/decalmanager.h"
#include "game/view/camera.h"
#include "render/rndtable.h"

namespace {

constexpr uint32_t kManagerVersion = 1000;
constexpr uint32_t kDecalTriangles = 100000;
// A scar younger than this survives any repair, so fresh hits are not healed at once.
constexpr float kRepairMinAge = 5.0f;

BattleScarManager* s_instance = nullptr;
bool s_healthCap = true;
bool s_triangleCap = true;
bool s_optionEnable = true;
// The manager whose chunk is being read.
BattleScarManager* s_restoring = nullptr;

// A null name gives an empty key. The cast to unsigned char matters because toupper is undefined
// for negative char values other than EOF.
std::string upper(const char* name) {
  std::string key(name != nullptr ? name : "");
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// The switches turn caps off, so with neither on the command line both are on. Running at startup
// and in restoreSingleton, this overwrites what setCaps chose earlier.
void applyCapOptions() {
  s_healthCap = !CmdLine::Exist("battleScar_noHealthCap");
  s_triangleCap = !CmdLine::Exist("battleScar_noTriCap");
}

// A type name reaches the file system: it stays inside the scar folder.
bool isPlainName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

bool BattleScarOption::GetEnable() { return s_optionEnable; }
void BattleScarOption::SetEnable(bool on) { s_optionEnable = on; }

struct BattleScarManager::Data {
  std::string folder = "Data:Art/BattleScar";
  // By upper-cased name; a null entry is a type whose file could not be used.
  std::map<std::string, std::unique_ptr<Type>> types;
  int serialCounter = 0;
  // Invariant: the record of objects[i] has index i. objectDestroy keeps it when it moves an
  // entry, and saved lists rely on it.
  HandleList objects;
  // Read once at construction: a later BattleScarOption::SetEnable does not reach a manager that
  // already exists.
  bool newScarsEnabled = BattleScarOption::GetEnable() && !CmdLine::Exist("noBattleScar");
  bool renderEnabled = true;
  float detail = 1.0f;
  HandleRecord* freeRecords = nullptr;
  std::unique_ptr<DecalManager> decals;
  bool clipPlane0 = false;
  // The objects of the last load by their saved index (failed ones invalid), so that lists
  // keep naming the objects they named even when one before them could not be restored.
  HandleList loaded;
  RandomStream ownRandom{false};
};

// ---- life cycle ------------------------------------------------------------------------------

bool BattleScarManager::startup() {
  delete s_instance;
  s_instance = new BattleScarManager;
  applyCapOptions();
  return true;
}

bool BattleScarManager::shutdown() {
  delete s_instance;
  s_instance = nullptr;
  return true;
}

bool BattleScarManager::saveSingleton(SaveGameData* data, SaveType type) {
  return s_instance == nullptr || s_instance->save(data, type);
}

bool BattleScarManager::restoreSingleton(SaveGameData* data) {
  if (s_instance == nullptr) s_instance = new BattleScarManager;
  applyCapOptions();
  return s_instance->restore(data);
}

BattleScarManager* BattleScarManager::instance() { return s_instance; }
bool BattleScarManager::healthCapOn() { return s_healthCap; }
bool BattleScarManager::triangleCapOn() { return s_triangleCap; }
void BattleScarManager::setCaps(bool healthCap, bool triangleCap) {
  s_healthCap = healthCap;
  s_triangleCap = triangleCap;
}

BattleScarManager::BattleScarManager() : m_pimpl(std::make_unique<Data>()) {
  static unsigned s_lastId = 0;
  m_id = ++s_lastId;
  // renderEnabled starts true, so the pool is made here; enableRender later only gates render and
  // neither creates nor frees the pool.
  if (m_pimpl->renderEnabled) {
    m_pimpl->decals = std::make_unique<DecalManager>();
    m_pimpl->decals->Initialize(kDecalTriangles);
  }
}

BattleScarManager::~BattleScarManager() {
  Data& d = *m_pimpl;
  // Objects first: they hold decals of the pool and point at their types.
  while (!d.objects.empty()) objectDestroy(d.objects.back());
  d.types.clear();
  // By now objectDestroy has put every record on the free list, so this loop frees them all.
  while (d.freeRecords != nullptr) {
    HandleRecord* next = d.freeRecords->next;
    delete d.freeRecords;
    d.freeRecords = next;
  }
  if (s_instance == this) s_instance = nullptr;
}

// ---- types -------------------------------------------------------------------------------------

BattleScarManager::Type* BattleScarManager::typeGet(const char* name) {
  auto found = m_pimpl->types.find(upper(name));
  return found != m_pimpl->types.end() ? found->second.get() : typeLoad(name);
}

BattleScarManager::Type* BattleScarManager::typeLoad(const char* name) {
  // The key is upper-cased but the loader gets the name as written: after "Burn" is loaded, "BURN"
  // finds the same entry and no file is looked up under that spelling.
  const std::string key = upper(name);
  auto found = m_pimpl->types.find(key);
  if (found != m_pimpl->types.end()) return found->second.get();
  std::string why;
  std::unique_ptr<Type> type;
  if (!isPlainName(name != nullptr ? name : ""))
    why = "the name is not a plain file name";
  else
    type = BattleScarLoad::load(m_pimpl->folder, name, &why);
  if (!type) dbTracefAux("Battle scar type (%s) is unavailable: %s", name != nullptr ? name : "", why.c_str());
  Type* result = type.get();
  m_pimpl->types[key] = std::move(type);
  return result;
}

void BattleScarManager::reloadTextures() {
  for (auto& [name, type] : m_pimpl->types)
    if (type) type->reloadTextures();
}

const std::string& BattleScarManager::getFolder() const { return m_pimpl->folder; }
void BattleScarManager::setFolder(const std::string& folder) { m_pimpl->folder = folder; }
float BattleScarManager::getDetail() const { return m_pimpl->detail; }
void BattleScarManager::enableRender(bool on) { m_pimpl->renderEnabled = on; }
bool BattleScarManager::isRenderEnabled() const { return m_pimpl->renderEnabled; }
bool BattleScarManager::isNewScarEnabled() const { return m_pimpl->newScarsEnabled; }
void BattleScarManager::setClipPlane0(bool on) { m_pimpl->clipPlane0 = on; }
DecalManager* BattleScarManager::getDecalManager() { return m_pimpl->decals.get(); }

RandomStream& BattleScarManager::random() {
  return randomStreams != nullptr ? randomStreams->stream(RS_Render) : m_pimpl->ownRandom;
}

// ---- objects -----------------------------------------------------------------------------------

namespace BattleScarInternal {

// record is set even when the handle turns out stale, so callers must test the returned pointer.
// The test for a negative serial is needed because a destroyed record carries -1, as does a
// default handle, and the two would otherwise match. std::launder gives a valid pointer to the
// object now living in storage that earlier objects may have used.
BattleScarManager::Object* handleToObjPtr(const BattleScarManager::Handle& handle,
                                          BattleScarManager::HandleRecord*& record) {
  record = handle.record;
  if (record == nullptr || handle.serial < 0 || record->serial != handle.serial) return nullptr;
  return std::launder(reinterpret_cast<BattleScarManager::Object*>(record->storage));
}

BattleScarManager::Object* handleToObjPtr(const BattleScarManager::Handle& handle) {
  BattleScarManager::HandleRecord* record = nullptr;
  return handleToObjPtr(handle, record);
}

}  // namespace BattleScarInternal

using BattleScarInternal::handleToObjPtr;

BattleScarManager::Handle BattleScarManager::objectCreate(Type* type) {
  if (type == nullptr) return {};
  Data& d = *m_pimpl;
  HandleRecord* record = d.freeRecords;
  if (record != nullptr)
    d.freeRecords = record->next;
  else
    record = new HandleRecord;
  // Objects are built inside the record's fixed storage of 350 bytes, so a new kind that is larger
  // needs kObjectStorage raised.
  dbAssert(type->objectSize() <= static_cast<int>(kObjectStorage));
  record->index = static_cast<int>(d.objects.size());
  // The fresh serial separates old and new users of a record: a handle with serial 3 goes stale
  // once its object is destroyed, and stays so when the record returns with serial 7.
  record->serial = d.serialCounter++;
  record->next = nullptr;
  const Handle handle{record, record->serial};
  type->createObject(record->storage, handle);
  d.objects.push_back(handle);
  return handle;
}

// The handle is taken by value because the manager's destructor passes an element of the objects
// table, which this function overwrites and pops.
void BattleScarManager::objectDestroy(Handle handle) {
  HandleRecord* record = nullptr;
  Object* object = handleToObjPtr(handle, record);
  if (object == nullptr) return;
  Data& d = *m_pimpl;
  object->~Object();
  record->serial = -1;
  const std::size_t index = static_cast<std::size_t>(record->index);
  // The last entry fills the gap. With 5 objects and index 1 destroyed, objects[4] moves to slot 1
  // and its record's index becomes 1; destroying index 4 only shortens the table. Table order
  // therefore changes, and indexes must not be kept across a destroy.
  if (index + 1 < d.objects.size()) {
    d.objects[index] = d.objects.back();
    d.objects[index].record->index = static_cast<int>(index);
  }
  d.objects.pop_back();
  record->next = d.freeRecords;
  d.freeRecords = record;
}

float BattleScarManager::objectGetBirthTime(Handle handle) const {
  const Object* object = handleToObjPtr(handle);
  return object != nullptr ? object->m_birthTime : 0.0f;
}

int BattleScarManager::objectGetNumTriangles(Handle handle) const {
  const Object* object = handleToObjPtr(handle);
  return object != nullptr ? object->m_triangleCount : 0;
}

float BattleScarManager::objectGetDamage(Handle handle) const {
  const Object* object = handleToObjPtr(handle);
  return object != nullptr ? object->m_damage : 0.0f;
}

const BattleScarManager::HandleList& BattleScarManager::objects() const { return m_pimpl->objects; }

// ---- lists -------------------------------------------------------------------------------------

void BattleScarManager::setTransform(HandleList& list, const matrix4& transform) {
  for (const Handle& h : list)
    if (Object* object = handleToObjPtr(h)) object->setTransform(transform);
}

void BattleScarManager::addToRender(HandleList& list, float alpha) {
  for (const Handle& h : list)
    if (Object* object = handleToObjPtr(h)) {
      // render clears this mark after drawing, so an object must be queued again for each frame in
      // which it is to show.
      object->m_queued = true;
      object->m_alpha = alpha;
    }
}

void BattleScarManager::removeFX(HandleList& list) {
  for (const Handle& h : list)
    if (Object* object = handleToObjPtr(h)) object->removeFX();
}

void BattleScarManager::validate(HandleList& list) {
  std::erase_if(list, [](const Handle& h) { return handleToObjPtr(h) == nullptr; });
}

void BattleScarManager::postRestore(HandleList& list) {
  for (const Handle& h : list) {
    Object* object = handleToObjPtr(h);
    if (object == nullptr) continue;
    std::vector<Object::Decal*>& decals = object->getDecalList();
    const std::size_t before = decals.size();
    std::erase_if(decals, [](Object::Decal* decal) {
      if (decal->mesh != nullptr && decal->mesh->RestoreMesh()) return false;
      decal->destroy();
      return true;
    });
    // repairScars weighs a scar by its triangle count, so the count must follow the decals that
    // are left.
    if (decals.size() != before) object->countDecalTriangles();
    if (decals.empty()) {
      // Nothing of it can be drawn or saved again: it goes rather than linger in the table.
      object->m_valid = false;
      // This leaves h stale in the list without disturbing the loop; validate below removes it.
      // The decals reference must not be used after this point, since it was reached through the
      // destroyed object.
      objectDestroy(h);
    }
  }
  validate(list);
}

bool BattleScarManager::save(SaveGameData* data, const HandleList& list) {
  SaveStream& s = *data->stream();
  unsigned count = 0;
  for (const Handle& h : list)
    if (handleToObjPtr(h) != nullptr) ++count;
  if (count != list.size())
    dbWarningfAux(kWarningId, "A scar list holds %u stale handles; they are left out of the save",
                  static_cast<unsigned>(list.size() - count));
  s.writeToken("hList");
  s.Write(count);
  HandleRecord* record = nullptr;
  // The index is the object's position in the table at this moment, so no object may be destroyed
  // between writing the manager's chunk and writing its lists.
  for (const Handle& h : list)
    if (handleToObjPtr(h, record) != nullptr) s.Write(static_cast<unsigned>(record->index));
  return !data->failed();
}

bool BattleScarManager::restore(SaveGameData* data, HandleList& list) {
  SaveStream& s = *data->stream();
  if (!data->seekToToken("hList")) return data->fail("a scar list (hList) is missing");
  unsigned count = 0;
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 4)) return data->fail("a scar list of %u entries is longer than the save", count);
  list.clear();
  // Saved indexes go through loaded, not the objects table. If object 1 of 3 failed, a fresh table
  // holds only objects 0 and 2, but loaded is {0, invalid, 2}: entry 2 still finds its object and
  // entry 1 is dropped.
  const HandleList& loaded = m_pimpl->loaded;
  for (unsigned i = 0; i < count; ++i) {
    unsigned index = 0;
    if (!s.Read(index)) return false;
    // An index past the restored objects, or of one that could not be restored, names nothing.
    if (index < loaded.size() && handleToObjPtr(loaded[index]) != nullptr) list.push_back(loaded[index]);
  }
  return !data->failed();
}

// ---- hits and repair ---------------------------------------------------------------------------

void BattleScarManager::onWeaponHit(const char* typeName, const DamageInfo& hit, float time, uint64_t sourceId,
                                    int triangleCap, float maxHealth, float currentHealth, BattleScarStats& stats,
                                    std::vector<DamageTarget>& targets, DamageResult& result) {
  Type* type = typeGet(typeName);
  if (type == nullptr) return;
  type->onWeaponHit(hit, time, sourceId, triangleCap, maxHealth, currentHealth, stats, targets, result);
}

bool BattleScarManager::needRepair(float lost, const BattleScarStats& stats) const {
  if (!s_healthCap) return false;
  // Scars worth 120 against 100 lost leave an excess of 20. A smallest scar of 15 then gives true,
  // while one of exactly 20 gives false because the comparison is strict. When the stats have no
  // minimum to offer, the answer is true.
  const float excess = stats.getTriEquivDamage() - lost;
  float minimum = 0.0f;
  if (!stats.getMinDamage(minimum)) return true;
  return minimum < excess;
}

void BattleScarManager::onRepair(float lost, float time, BattleScarStats& stats, std::vector<HandleList>& lists) {
  // The excess is carried from list to list, each call lowering it by what it removed, so earlier
  // lists are healed first.
  float excess = stats.getTriEquivDamage() - lost;
  for (HandleList& list : lists) {
    if (!(excess > 0.0f)) break;
    excess -= BattleScarUtil::repairScars(excess, time, list, stats);
  }
}

// Walks the list in order and stops at the first old enough scar that is worth more than the
// excess left, so later, smaller ones stay. With an excess of 10 and old scars worth 4, 5 and 3,
// the first two go, leaving 1; 3 is more than 1, so the walk ends and 9 is returned.
float BattleScarUtil::repairScars(float excess, float time, BattleScarManager::HandleList& list, BattleScarStats& stats) {
  BattleScarManager* manager = BattleScarManager::instance();
  if (manager == nullptr) return 0.0f;
  stats.findMinDamageBegin();
  float removed = 0.0f;
  bool any = false;
  for (const BattleScarManager::Handle& h : list) {
    const BattleScarManager::Object* object = handleToObjPtr(h);
    if (object == nullptr) continue;
    const float equivalent = stats.getTriEquivDamage(object->m_triangleCount);
    // A young scar is passed over and does not end the walk: born at 12, it is skipped at 16 and
    // can be removed from 17 on.
    if (time - object->m_birthTime < kRepairMinAge) continue;
    if (equivalent > excess - removed) break;
    stats.rmvScar(h);
    manager->objectDestroy(h);
    stats.findMinDamageSample(equivalent);
    removed += equivalent;
    any = true;
  }
  stats.findMinDamageEnd();
  // Done once after the loop, since erasing from the list inside it would invalidate the
  // iteration.
  if (any) manager->validate(list);
  return removed;
}

// ---- drawing -----------------------------------------------------------------------------------

void BattleScarManager::render(const Camera* camera) {
  Data& d = *m_pimpl;
  if (!d.renderEnabled || camera == nullptr || gl.ensureCaps == nullptr) return;
  static const BooleanCap kCaps[] = {blendCap, texture0Cap, depthbufferCap, offsetFillCap, colourMaterialCap, allCaps};
  CapChanges caps[kMaxCapChanges];
  caps[0] = CapChanges{allCaps, false};
  gl.ensureCaps(kCaps, caps);
  // Read before it is changed, so that the caller's setting can be put back at the end, as with
  // the colour, the blend functions and the matrix.
  const bool clipPlane = gl.getCap(clipPlane0Cap);
  if (d.clipPlane0) gl.setCap(clipPlane0Cap, true);
  const vector4 colour = gl.getVertexColour();
  const unsigned int source = gl.getSrcBlend(), destination = gl.getDestBlend();
  gl.setSrcBlend(srcalphaBlend);
  gl.setDestBlend(invsrcalphaBlend);
  gl.setPolygonOffset(-1.0f, 0.5f);
  gl.pushMatrix();
  gl.setIdentity();
  gl.setMatrix(camera->getViewMatrix());

  for (auto& [name, type] : d.types)
    if (type) type->renderBegin();
  for (const Handle& h : d.objects) {
    Object* object = handleToObjPtr(h);
    if (object == nullptr) continue;
    if (object->m_queued) {
      object->display();
      if (!object->m_effectsVisible) object->setEffectsVisible(true);
      object->m_queued = false;
    } else if (object->m_effectsVisible) {
      object->setEffectsVisible(false);
    }
  }
  for (auto& [name, type] : d.types)
    if (type) type->renderEnd();

  gl.popMatrix();
  gl.setSrcBlend(static_cast<BlendFunc>(source));
  gl.setDestBlend(static_cast<BlendFunc>(destination));
  gl.setVertexColour(colour);
  gl.setCap(clipPlane0Cap, clipPlane);
  gl.restoreCaps(caps);
}

// ---- saving ------------------------------------------------------------------------------------

bool BattleScarManager::saveData(void* field, SaveGameData* data, SaveType) {
  // field is the address of the m_pimpl member, as given by the row's offset, so it is a
  // unique_ptr to read through and not the Data itself.
  Data& d = **static_cast<std::unique_ptr<Data>*>(field);
  SaveStream& s = *data->stream();
  s.Write(kManagerVersion);
  s.Write(static_cast<unsigned>(d.objects.size()));
  for (const Handle& h : d.objects) {
    // Not tested for null: objectDestroy takes an entry out of the table as it makes the handle
    // stale.
    Object* object = handleToObjPtr(h);
    const std::string name = object->m_type != nullptr ? object->m_type->getName() : std::string();
    s.writeToken("obj");
    s.Write(name.c_str());
    if (!object->save(data)) {
      dbWarningfAux(kWarningId, "Unable to save scar object of type (%s)", name.c_str());
      return false;
    }
  }
  return !data->failed();
}

bool BattleScarManager::restoreData(void* field, SaveGameData* data) {
  // The callback is static and gets only the field, so restore passes the manager through
  // s_restoring; the check below makes sure the field belongs to it.
  BattleScarManager* self = s_restoring;
  Data& d = **static_cast<std::unique_ptr<Data>*>(field);
  if (self == nullptr || self->m_pimpl.get() != &d) return data->fail("BattleScarManager: m_pimpl read outside its manager");
  SaveStream& s = *data->stream();
  unsigned version = 0, count = 0;
  if (!s.Read(version) || !s.Read(count)) return false;
  if (version > kManagerVersion)
    return data->failValue("BattleScarManager", "m_pimpl", "version %u is newer than %u", version, kManagerVersion);
  // Each object takes at least its token, a name and its fixed entries.
  if (!s.canHold(count, 4, 150)) return data->failValue("BattleScarManager", "m_pimpl", "%u objects do not fit", count);
  d.loaded.clear();
  for (unsigned i = 0; i < count; ++i) {
    if (!data->seekToToken("obj")) return data->failValue("BattleScarManager", "m_pimpl", "object %u is missing", i);
    std::string name;
    if (!s.Read(&name)) return false;
    Type* type = self->typeGet(name.c_str());
    if (type == nullptr) {
      // The record does not depend on the kind: read it into a scratch object and let it go,
      // so that the objects after it still come back.
      dbWarningfAux(kWarningId, "Unable to restore scar object of type (%s)", name.c_str());
      BattleScarPoint::Obj scratch(nullptr, Handle{});
      if (!scratch.restore(data)) return false;
      // The invalid handle holds the place, so that the position of each later object in loaded
      // still equals its saved index.
      d.loaded.push_back(Handle{});
      continue;
    }
    const Handle h = self->objectCreate(type);
    if (!handleToObjPtr(h)->restore(data)) {
      dbWarningfAux(kWarningId, "Unable to restore scar object of type (%s)", name.c_str());
      self->objectDestroy(h);
      // A record that cannot be read leaves the stream at no known place.
      if (data->failed()) return false;
      d.loaded.push_back(Handle{});
      continue;
    }
    d.loaded.push_back(h);
  }
  return !data->failed();
}

bool BattleScarManager::save(SaveGameData* data, SaveType type) {
  static const SaveData kRows[] = {
      {"m_pimpl", 1, 0, VR2_SAVE_OFFSET(BattleScarManager, m_pimpl), SK_Callback, 0, &BattleScarManager::saveData,
       &BattleScarManager::restoreData},
  };
  return saveDescribed(data, type, "BattleScarManager", kRows, 1);
}

bool BattleScarManager::restore(SaveGameData* data) {
  // The row must match the one in save, or the chunk is not read back the way it was written.
  static const SaveData kRows[] = {
      {"m_pimpl", 1, 0, VR2_SAVE_OFFSET(BattleScarManager, m_pimpl), SK_Callback, 0, &BattleScarManager::saveData,
       &BattleScarManager::restoreData},
  };
  s_restoring = this;
  const bool ok = restoreDescribed(data, "BattleScarManager", kRows, 1);
  // Cleared on success and failure alike, so restoreData refuses to run outside this call.
  s_restoring = nullptr;
  return ok;
}
