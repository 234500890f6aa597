/*
 * Loads the point and trail scar types, decides whether a hit leaves a scar, cuts the marks out of
 * the target meshes, and draws, saves and restores them. An accepted hit runs damageBegin(),
 * onDamage() for each target and damageEnd(), with its state held in the type between the calls,
 * so one hit must end before that type starts another. Marks made in onDamage() are provisional:
 * damageEnd() either commits them to the stats or has eventAbortCleanup() undo them. Cutting works
 * in one shared mesh, BattleScarUtil::sharedCut(), whose contents last only until the next cut.
 * Batched drawing goes through the renderer's begin(), add() and end().
 */
#include "game/shipfx/battlescartypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/strings.h"
#include "game/players/gamerandom.h"
#include "game/shipfx/battlescarstats.h"
#include "game/shipfx/battlescarutil.h"
#include "lua/luaconfig.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

using BattleScarInternal::handleToObjPtr;
using Handle = BattleScarManager::Handle;
using HandleList = BattleScarManager::HandleList;
using Object = BattleScarManager::Object;
using Decal = BattleScarManager::Object::Decal;

namespace {

// These head each object and decal record; restore refuses a record with a higher number, so a
// change of layout needs a new one.
constexpr uint32_t kObjectVersion = 1000;
constexpr uint32_t kDecalVersion = 1001;
// Lists in type files longer than this are cut there: a file cannot make a load run away.
constexpr int kMaxListEntries = 1024;

// Maps a 32-bit draw to 0 up to 1. The quotient is below 1 in double, but narrowing can round it
// up: 4294967295 becomes exactly 1.0f, so a caller that needs an index must clamp it.
float drawUnit(RandomStream& random) {
  return static_cast<float>(static_cast<double>(random.hashRandom()) / 4294967296.0);
}

// Without a manager the draws come from a local fallback stream, so callers can hold the reference
// without a null check.
RandomStream& scarRandom() {
  static RandomStream s_fallback(false);
  BattleScarManager* manager = BattleScarManager::instance();
  return manager != nullptr ? manager->random() : s_fallback;
}

void writeMatrix(SaveStream& s, const float* m, int count) {
  for (int i = 0; i < count; ++i) s.Write(m[i]);
}

// Stops at the first failed read with the earlier elements already overwritten, so the caller has
// to give up the whole record.
bool readMatrix(SaveStream& s, float* m, int count) {
  for (int i = 0; i < count; ++i)
    if (!s.Read(m[i])) return false;
  return true;
}

// ---- textures ------------------------------------------------------------------------------------

Texture* loadScarTexture(const std::string& folder, const std::string& name, TextureRegistry::MipLevelCallback hook,
                         TextureWrap s, TextureWrap t, TextureWrap r) {
  // The mip level hook is a setting of the whole registry. It is set just for this one find and
  // the previous hook put back, or later loads of other textures would run through it.
  TextureRegistry* registry = TextureRegistry::instance();
  const TextureRegistry::MipLevelCallback previous = registry->getMipLevelCallback();
  registry->setMipLevelCallback(hook);
  Texture* texture = registry->find((folder + "\\" + name).c_str(), true, true, false, "def");
  registry->setMipLevelCallback(previous);
  if (texture != nullptr) {
    texture->bind();
    texture->setWrap(s, t, r);
  }
  return texture;
}

// Reloads under the same kind of hook and wraps as the first load, so the cleared borders are made
// again. Null is passed over because a trail type's dash mask is allowed to be missing.
void reloadScarTexture(Texture* texture, TextureRegistry::MipLevelCallback hook, TextureWrap s, TextureWrap t,
                       TextureWrap r) {
  if (texture == nullptr) return;
  TextureRegistry* registry = TextureRegistry::instance();
  const TextureRegistry::MipLevelCallback previous = registry->getMipLevelCallback();
  registry->setMipLevelCallback(hook);
  registry->reloadTexture(texture);
  registry->setMipLevelCallback(previous);
  texture->bind();
  texture->setWrap(s, t, r);
}

// When no registry exists any more the pointers are just dropped, as there is nothing to release
// them to.
void releaseTextures(std::vector<Texture*>& textures) {
  if (TextureRegistry* registry = TextureRegistry::existing())
    for (Texture* texture : textures)
      if (texture != nullptr) registry->releaseTexture(texture);
  textures.clear();
}

// ---- type files ----------------------------------------------------------------------------------

bool fail(std::string* why, const std::string& text) {
  // The constant false lets a loader store its message and give up in one return; why may be null
  // when nobody wants the text.
  if (why != nullptr) *why = text;
  return false;
}

bool missingKey(std::string* why, const std::string& type, const char* key) {
  return fail(why, "Invalid battle scar type (" + type + ").  The key \"" + key + "\" is missing.");
}

// Reads a required number; false with why naming the key when it is absent.
bool requiredFloat(LuaConfig& config, const char* key, float& out, const std::string& type, std::string* why) {
  return config.GetFloat(key, out) || missingKey(why, type, key);
}

bool requiredInt(LuaConfig& config, const char* key, int& out, const std::string& type, std::string* why) {
  float value = 0.0f;
  if (!config.GetFloat(key, value)) return missingKey(why, type, key);
  // The number arrives as a float and the cast cuts its fraction: 1.9 reads as 1.
  out = static_cast<int>(value);
  return true;
}

// Calls entry(key) for entries "1", "2", … of the list under key while they exist.
template <class Entry>
void forEachListEntry(LuaConfig& config, const char* key, Entry entry) {
  // A key that is absent or not a table counts as an empty list. Entries are looked up inside the
  // pushed table, so the callback must pop whatever it pushes, or the PopTable() below closes the
  // wrong one.
  if (config.GetType(key) != LuaConfig::LT_TABLE) return;
  config.PushTable(key);
  for (int i = 1; i <= kMaxListEntries; ++i) {
    const std::string index = std::to_string(i);
    // The first gap ends the list: of the entries 1, 2 and 4, only 1 and 2 are visited.
    if (config.GetType(index.c_str()) == LuaConfig::LT_NIL) break;
    entry(index.c_str());
  }
  config.PopTable();
}

// A list of bare names.
std::vector<std::string> readNames(LuaConfig& config, const char* key) {
  std::vector<std::string> names;
  forEachListEntry(config, key, [&](const char* index) {
    std::string name;
    // An entry that gives no string is skipped without ending the list.
    if (config.GetString(index, name)) names.push_back(name);
  });
  return names;
}

// A list of {name, number}.
std::vector<std::pair<std::string, float>> readSizedNames(LuaConfig& config, const char* key) {
  std::vector<std::pair<std::string, float>> entries;
  forEachListEntry(config, key, [&](const char* index) {
    if (config.GetType(index) != LuaConfig::LT_TABLE) return;
    config.PushTable(index);
    std::string name;
    float size = 0.0f;
    // Neither result is checked, so a table that lacks its name or number still becomes an entry.
    config.GetString("1", name);
    config.GetFloat("2", size);
    config.PopTable();
    entries.emplace_back(name, size);
  });
  return entries;
}

// Precaching is mere preparation: an empty name or a missing effects manager is passed over here,
// and createFX() tests for both again.
void precache(const std::string& name) {
  if (name.empty()) return;
  if (FXManager* fx = FXManager::Instance()) fx->TypePrecache(name.c_str());
}

const std::string& scarFolder() {
  static const std::string s_default = "Data:Art/BattleScar";
  BattleScarManager* manager = BattleScarManager::instance();
  return manager != nullptr ? manager->getFolder() : s_default;
}

// The hit in joint space.
struct LocalHit {
  vector3 position;
  vector3 direction;
  vector3 normal;
};

// The position takes the full inverse, while direction and normal go through its 3x3 part, so that
// the joint's translation does not shift them. Neither is normalized again afterwards.
LocalHit toJoint(const BattleScarManager::DamageInfo& hit, const matrix4& joint) {
  matrix4 inverse = joint;
  inverse.Invert();
  const matrix3 rotation = inverse;
  return {hit.position * inverse, hit.direction * rotation, hit.normal * rotation};
}

// The hit's position in the joint's space.
vector3 jointPoint(const BattleScarManager::DamageInfo& hit, const matrix4& joint) {
  matrix4 inverse = joint;
  inverse.Invert();
  return hit.position * inverse;
}

// A draw scaled to an index below count (count > 0); the draw's float may round up to 1.
int drawIndex(RandomStream& random, std::size_t count) {
  // With a count of 4, a draw of 0.6 gives index 2; a draw rounded to 1.0 would give 4 and is
  // brought back to 3.
  return std::min(static_cast<int>(drawUnit(random) * static_cast<float>(count)), static_cast<int>(count) - 1);
}

// The cut's triangles weighted by their area inside the sphere, summing to 1 (shared scratch).
const std::vector<float>& weighCut(const BattleScarUtil::TempMesh& cut, const vector3& centre, float radius) {
  // The returned reference is to this static list, so the weights hold until the next call;
  // callers use them up before they weigh another cut.
  static std::vector<float> s_weights;
  s_weights.clear();
  const float radiusSqr = radius * radius;
  // The area figure passed in is 5 percent of a circle of this radius: about 0.63 for a radius of
  // 2.
  const float total = BattleScarUtil::triListAreaInSphere(cut.vertices, cut.triIndices, centre, radiusSqr, 16,
                                                          0.05f * 3.14159265358979f * radiusSqr, s_weights, nullptr);
  BattleScarUtil::normalizeTriAreas(s_weights, total);
  return s_weights;
}

// Null when there is no scar manager or it has no decal pool; no mark can be cut or drawn then.
DecalManager* decalManager() {
  BattleScarManager* manager = BattleScarManager::instance();
  return manager != nullptr ? manager->getDecalManager() : nullptr;
}

// A new last decal of the object holding the cut; null (and no decal added) when the pool is
// full.
Decal* newMeshDecal(Object& object, const BattleScarUtil::TempMesh& cut, const DecalRefMesh* mesh) {
  // The decal joins the object before its mesh is filled. On failure it is therefore removed as
  // the object's last decal, which also gives back a mesh already taken from the pool.
  DecalManager* decals = decalManager();
  if (decals == nullptr) return nullptr;
  Decal* decal = object.createDecal();
  decal->mesh = decals->DecalNew();
  if (decal->mesh == nullptr || !decal->mesh->SetMesh(mesh, cut.vertices, cut.triIndices, cut.refTris)) {
    object.deleteLastDecal();
    return nullptr;
  }
  return decal;
}

// Drops the handles of undone objects from the lists a hit touched.
void validateTouched(const std::vector<HandleList*>& touched) {
  if (BattleScarManager* manager = BattleScarManager::instance())
    for (HandleList* list : touched) manager->validate(*list);
}

// ---- the decal pool ------------------------------------------------------------------------------

struct DecalPool {
  // Decals are allocated in chunks of 32 and recycled through free, while chunks owns the memory.
  // Growing adds a chunk and moves none, so Decal pointers held by objects stay valid.
  static constexpr std::size_t kGrowBy = 32;
  std::vector<std::unique_ptr<Decal[]>> chunks;
  std::vector<Decal*> free;
};

DecalPool& decalPool() {
  static DecalPool s_pool;
  return s_pool;
}

}  // namespace

// ---- the type base -------------------------------------------------------------------------------

bool BattleScarManager::Type::isScaringDamage(const DamageInfo& hit, float time, int triangleCap, float maxHealth,
                                              float currentHealth, const BattleScarStats& stats,
                                              const std::vector<DamageTarget>& targets, DamageResult& result) const {
  // The order of the tests settles the reported reason: a hit that would fail several gets the
  // result of the first.
  if (randIgnore()) {
    result = DroppedByChance;
    return false;
  }
  // This compares what the object already holds, not what the hit would add: at 499 of 500
  // triangles a hit still passes and may carry the count over the cap.
  if (BattleScarManager::triangleCapOn() && stats.getTriCount() >= triangleCap) {
    result = TriangleCap;
    return false;
  }
  if (BattleScarManager::healthCapOn() && healthLimitDamage(time, stats)) {
    // Scars may not stand for more damage than the object has lost. With 100 maximum and 70
    // current health, 30 is lost; 25 already recorded plus a hit of 10 makes 35 and is refused.
    // The damage equivalent of the triangles has to fit too, so the larger of the two decides.
    const float lost = maxHealth - currentHealth;
    if (stats.getDamage() + hit.damage > lost || stats.getTriEquivDamage() + hit.damage > lost) {
      result = HealthCap;
      return false;
    }
  }
  // Just the preceding list is remembered, so targets of one joint are skipped when they stand
  // next to each other; a repeat further on is asked again. The i > 0 test keeps a null first list
  // from matching this initial null.
  const HandleList* previous = nullptr;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // Targets of one joint share its list: the joint is asked once.
    if (i > 0 && targets[i].list == previous) continue;
    previous = targets[i].list;
    // One joint that refuses drops the hit for all targets, not just for its own.
    if (ignoreDamage(hit, time, targets[i].list, targets[i].transform)) {
      result = Nothing;
      return false;
    }
  }
  result = Scarred;
  return true;
}

// The result is set to Scarred once the tests pass, so it tells that the hit was accepted, not
// that marks remain: a target may yield no mark, and damageEnd() may still undo the whole hit. The
// return values of onDamage() are not needed, as the type keeps count itself.
void BattleScarManager::Type::onWeaponHit(const DamageInfo& hit, float time, uint64_t sourceId, int triangleCap,
                                          float maxHealth, float currentHealth, BattleScarStats& stats,
                                          std::vector<DamageTarget>& targets, DamageResult& result) {
  if (!isScaringDamage(hit, time, triangleCap, maxHealth, currentHealth, stats, targets, result)) return;
  damageBegin(hit, time, triangleCap, sourceId, stats);
  for (DamageTarget& target : targets) onDamage(target);
  damageEnd();
}

// ---- decals --------------------------------------------------------------------------------------

Decal* Decal::create() {
  DecalPool& pool = decalPool();
  if (pool.free.empty()) {
    pool.chunks.push_back(std::make_unique<Decal[]>(DecalPool::kGrowBy));
    Decal* chunk = pool.chunks.back().get();
    // Pushed from the back, so that the chunk's first decal is the first one handed out.
    for (std::size_t i = DecalPool::kGrowBy; i-- > 0;) pool.free.push_back(&chunk[i]);
  }
  // destroy() clears mesh, effects, spheres and kind before a decal comes back to the list, so
  // nothing is reset on the way out.
  Decal* decal = pool.free.back();
  pool.free.pop_back();
  return decal;
}

// Ends what the decal holds and returns it to the pool. It must be called once per use: a second
// call would put the decal in the free list twice and later hand it to two owners.
void Decal::destroy() {
  // A mesh without an owner came from no pool, so it is only forgotten.
  if (mesh != nullptr && mesh->getOwner() != nullptr) mesh->getOwner()->DecalDestroy(mesh);
  mesh = nullptr;
  if (FXManager* fx = FXManager::Instance())
    for (const FXInstance& effect : effects) fx->ObjectDestroy(effect.handle);
  effects.clear();
  spheres.clear();
  kind = NoKind;
  decalPool().free.push_back(this);
}

void Decal::setVisible(bool visible) const {
  if (FXManager* fx = FXManager::Instance())
    for (const FXInstance& effect : effects) fx->ObjectSetVisible(effect.handle, visible);
}

// Measures to the nearest sphere centre and leaves the radii out. With no spheres the result stays
// FLT_MAX, which puts the decal out of reach of a proximity test.
float Decal::distanceSqr(const vector3& point) const {
  float best = FLT_MAX;
  for (const Collision::Sphere& sphere : spheres) best = std::min(best, (point - sphere.center).lengthSquared());
  return best;
}

bool Decal::save(SaveGameData* data) const {
  SaveStream& s = *data->stream();
  s.Write(kDecalVersion);
  // Object::save() leaves out decals without a mesh, so a null here is an error. The version is
  // already written by then, and false tells the caller that the record is incomplete.
  if (mesh == nullptr || !mesh->Save(data)) return false;
  // The mesh's record ends in a line break; the decal's own entries start after a token.
  s.writeToken("decalRest");
  s.Write(static_cast<unsigned>(kind));
  s.Write(static_cast<unsigned>(spheres.size()));
  for (const Collision::Sphere& sphere : spheres) {
    s.Write(sphere.center);
    s.Write(sphere.radius);
  }
  s.Write(static_cast<unsigned>(effects.size()));
  for (const FXInstance& effect : effects) {
    // The effect's handle is not written, as it only means something to the running effects
    // manager; restore() creates a new effect from name, scale and placement.
    s.Write(effect.name.c_str());
    s.Write(effect.scale);
    writeMatrix(s, effect.placement.m, 16);
  }
  return !data->failed();
}

bool Decal::restore(SaveGameData* data, Object& owner) {
  SaveStream& s = *data->stream();
  unsigned version = 0;
  // Older records are read with this same layout; only a newer one is refused.
  if (!s.Read(version) || version > kDecalVersion) return false;
  BattleScarManager* manager = BattleScarManager::instance();
  DecalManager* decals = manager != nullptr ? manager->getDecalManager() : nullptr;
  // Without a pool the record is still read through, and the decal is dropped after the load.
  DecalManager::Object scratch;
  DecalManager::Object* target = decals != nullptr ? decals->DecalNew() : &scratch;
  // Assigned before the read, so that after a failed Restore() the decal still holds the mesh and
  // destroy() can give it back.
  if (decals != nullptr) mesh = target;
  if (!target->Restore(data)) return false;
  if (!data->seekToToken("decalRest")) return data->fail("a scar decal's entries (decalRest) are missing");
  unsigned kindWord = 0, sphereCount = 0, effectCount = 0;
  if (!s.Read(kindWord) || !s.Read(sphereCount)) return false;
  kind = static_cast<int>(kindWord);
  if (kind != Object::NoKind && kind != Object::StartDot && kind != Object::EndDot && kind != Object::Dash) {
    // Reset before failing, because the owner still holds this decal and must not see a kind that
    // does not exist.
    kind = Object::NoKind;
    return data->fail("a scar decal's kind %u is not one", kindWord);
  }
  // The count comes from the file, so it is tested against the save's size before memory is set
  // aside for it. A sphere takes 16 bytes: three floats for the centre and one for the radius.
  if (!s.canHold(sphereCount, 16)) return data->fail("a scar decal of %u spheres is longer than the save", sphereCount);
  spheres.assign(sphereCount, {});
  for (Collision::Sphere& sphere : spheres)
    if (!s.Read(sphere.center) || !s.Read(sphere.radius)) return false;
  if (!s.Read(effectCount)) return false;
  // An effect takes at least 17 floats, its scale and the 16 of its matrix, or 68 bytes, with its
  // name on top.
  if (!s.canHold(effectCount, 4 * 17, 1))
    return data->fail("a scar decal of %u effects is longer than the save", effectCount);
  for (unsigned i = 0; i < effectCount; ++i) {
    std::string name;
    float scale = 1.0f;
    matrix4 placement;
    if (!s.Read(&name) || !s.Read(scale) || !readMatrix(s, placement.m, 16)) return false;
    // The effect is placed relative to the owner's transform, which Object::restore() has read
    // before it comes to the decals.
    BattleScarUtil::createFX(owner, *this, name.c_str(), scale, placement);
  }
  return !data->failed();
}

// ---- objects -------------------------------------------------------------------------------------

BattleScarManager::Object::Object(const Type* type, const Handle& self) : m_type(type), m_self(self) {}

BattleScarManager::Object::~Object() {
  // Decals live in the pool's chunks, so they are handed back with destroy() and must not be
  // deleted.
  for (Decal* decal : m_decals) decal->destroy();
  m_decals.clear();
}

Decal* Object::createDecal() {
  Decal* decal = Decal::create();
  m_decals.push_back(decal);
  return decal;
}

// Ownership passes to the caller, who must destroy the decal or push it back. extendDashDot() uses
// this to hold the old dash and dot aside while it tries a longer pair.
Decal* Object::popbackDecal() {
  if (m_decals.empty()) return nullptr;
  Decal* decal = m_decals.back();
  m_decals.pop_back();
  return decal;
}

void Object::deleteLastDecal() {
  if (Decal* decal = popbackDecal()) decal->destroy();
}

// The copy becomes the object's last decal with a mesh of its own from the same pool. The effects
// are copied with their handles, so both decals name the same running effects.
Decal* Object::duplicateDecal(const Decal& other) {
  Decal* decal = createDecal();
  decal->kind = other.kind;
  decal->spheres = other.spheres;
  decal->effects = other.effects;
  if (other.mesh != nullptr && other.mesh->getOwner() != nullptr) {
    decal->mesh = other.mesh->getOwner()->DecalNew();
    *decal->mesh = *other.mesh;
  }
  return decal;
}

// Counts afresh from the meshes instead of adding differences, so the figure holds however decals
// were added, swapped or dropped. It must run before the scar goes to BattleScarStats, which reads
// m_triangleCount.
void Object::countDecalTriangles() {
  m_triangleCount = 0;
  for (const Decal* decal : m_decals)
    if (decal->mesh != nullptr) m_triangleCount += decal->mesh->GetNumTriangles();
}

void Object::setTransform(const matrix4& transform) {
  m_transform = transform;
  FXManager* fx = FXManager::Instance();
  for (Decal* decal : m_decals)
    std::erase_if(decal->effects, [&](const FXInstance& effect) {
      // Effects that have ended are dropped in the same pass that moves the live ones. Without an
      // effects manager there is nothing to move, so the whole list is emptied.
      if (fx == nullptr || fx->ObjectIsDead(effect.handle)) return true;
      fx->ObjectSetTransform(effect.handle, m_transform * effect.placement);
      return false;
    });
}

// Ends the effects and leaves the meshes in place. The lists are emptied even without an effects
// manager, so that no stale handle is kept.
void Object::removeFX() {
  FXManager* fx = FXManager::Instance();
  for (Decal* decal : m_decals) {
    if (fx != nullptr)
      for (const FXInstance& effect : decal->effects) fx->ObjectDestroy(effect.handle);
    decal->effects.clear();
  }
}

void Object::setEffectsVisible(bool visible) {
  for (const Decal* decal : m_decals) decal->setVisible(visible);
  m_effectsVisible = visible;
}

bool Object::save(SaveGameData* data) const {
  SaveStream& s = *data->stream();
  s.Write(kObjectVersion);
  s.Write(m_birthTime);
  s.Write(m_damage);
  writeMatrix(s, m_transform.m, 16);
  s.Write(m_alpha);
  s.Write(static_cast<unsigned char>(m_effectsVisible ? 1 : 0));
  s.Write(static_cast<unsigned>(m_triangleCount));
  s.Write(m_bound.center);
  s.Write(m_bound.radius);
  writeMatrix(s, m_history.frame.m, 9);
  s.Write(m_history.centre);
  // The count is written ahead of the records and must match them, so the decals to save are
  // gathered first. One whose mesh has neither a reference mesh nor a registry name is left out,
  // since nothing would tell what it belongs to.
  std::vector<const Decal*> saved;
  for (const Decal* decal : m_decals)
    if (decal->mesh != nullptr && (decal->mesh->getRefMesh() != nullptr || !decal->mesh->getRegistryName().empty()))
      saved.push_back(decal);
  s.Write(static_cast<unsigned>(saved.size()));
  const char* typeName = m_type != nullptr ? m_type->getName().c_str() : "";
  for (std::size_t i = 0; i < saved.size(); ++i) {
    // restore() seeks this token before each decal, so it finds the next record wherever the
    // previous one ended.
    s.writeToken("decal");
    if (!saved[i]->save(data)) {
      dbWarningfAux(BattleScarManager::kWarningId, "Unable to save decal (%d) of scar of type (%s)", static_cast<int>(i),
                    typeName);
      return false;
    }
  }
  return !data->failed();
}

bool Object::restore(SaveGameData* data) {
  SaveStream& s = *data->stream();
  unsigned version = 0, triangles = 0, count = 0;
  unsigned char effectsVisible = 1;
  if (!s.Read(version)) return false;
  // A newer record may be laid out otherwise: it is not read as this one.
  if (version > kObjectVersion) return false;
  // The fields come in the order in which save() writes them; a change on one side needs the same
  // change on the other.
  if (!s.Read(m_birthTime) || !s.Read(m_damage) || !readMatrix(s, m_transform.m, 16) || !s.Read(m_alpha) ||
      !s.Read(effectsVisible) || !s.Read(triangles) || !s.Read(m_bound.center) || !s.Read(m_bound.radius) ||
      !readMatrix(s, m_history.frame.m, 9) || !s.Read(m_history.centre) || !s.Read(count))
    return false;
  m_effectsVisible = effectsVisible != 0;
  // Capped at the largest int, so that a huge stored value does not turn negative in the cast.
  m_triangleCount = static_cast<int>(std::min<unsigned>(triangles, 0x7FFFFFFF));
  if (!s.canHold(count, 4, 8)) return data->fail("a scar object of %u decals is longer than the save", count);
  const char* typeName = m_type != nullptr ? m_type->getName().c_str() : "";
  for (unsigned i = 0; i < count; ++i) {
    if (!data->seekToToken("decal")) return data->fail("decal %u of a scar object is missing", i);
    // The decal belongs to the object before it is read, so after a failure the object's
    // destructor still returns it to the pool.
    Decal* decal = createDecal();
    if (!decal->restore(data, *this)) {
      dbWarningfAux(BattleScarManager::kWarningId, "Unable to restore decal (%d) of scar of type (%s)",
                    static_cast<int>(i), typeName);
      return false;
    }
  }
  // The effects were created anew while the decals were read, so the saved visibility is applied
  // once they all exist.
  for (const Decal* decal : m_decals) decal->setVisible(m_effectsVisible);
  return true;
}

// ---- effects -------------------------------------------------------------------------------------

void BattleScarUtil::createFX(Object& object, Decal& decal, const char* name, float scale, const matrix4& placement) {
  // The decal keeps the handle and placement: setTransform() uses them to move the effect with the
  // object, and destroy() uses the handle to end it.
  FXManager* fx = FXManager::Instance();
  if (fx == nullptr || name == nullptr || name[0] == '\0') return;
  Object::FXInstance effect;
  effect.name = name;
  effect.handle = fx->ObjectCreate(name, nullptr, 2);
  effect.scale = scale;
  effect.placement = placement;
  fx->ObjectSetTransform(effect.handle, object.m_transform * placement);
  fx->ObjectSetScale(effect.handle, scale);
  decal.effects.push_back(effect);
}

// Hangs the effect on the object's first decal, at the centre and axes in its history. A
// projection must have filled the history before this is called.
void BattleScarUtil::createFX(Object& object, const char* name, float scale) {
  if (object.getDecalList().empty()) return;
  const matrix3& frame = object.m_history.frame;
  // The effect's x, y and z run along the history's u, v and normal (the frame's columns).
  const matrix3 axes(frame.m[0], frame.m[3], frame.m[6], frame.m[1], frame.m[4], frame.m[7], frame.m[2], frame.m[5],
                     frame.m[8]);
  createFX(object, *object.getDecalList().front(), name, scale, matrix4(axes, object.m_history.centre));
}

// ---- loading -------------------------------------------------------------------------------------

std::unique_ptr<BattleScarManager::Type> BattleScarLoad::load(const std::string& folder, const std::string& name,
                                                              std::string* why) {
  struct Kind {
    const char* name;
    std::unique_ptr<BattleScarManager::Type> (*creator)(const std::string&);
  };
  // The file's "type" entry is matched against these names; a new kind of scar needs its creator
  // listed here.
  static const Kind s_registeredTypes[] = {{"POINT", &BattleScarPoint::Type::creator},
                                           {"TRAIL", &BattleScarTrail::Type::creator}};
  // The folder Data:Art/BattleScar and the name Burn open Data:Art/BattleScar/Burn.lua.
  const std::string path = folder + "/" + name + ".lua";
  LuaConfig config("");
  if (!config.LoadFile(path.c_str())) {
    fail(why, "'" + path + "' is missing or does not run");
    return nullptr;
  }
  std::string kind;
  if (!config.GetString("type", kind)) {
    fail(why, "'" + path + "' has no \"type\"");
    return nullptr;
  }
  for (const Kind& registered : s_registeredTypes) {
    if (!strimatch(registered.name, kind.c_str())) continue;
    std::unique_ptr<BattleScarManager::Type> type = registered.creator(name);
    // A type that fails partway is destroyed on return, and its destructor releases the textures
    // loaded up to then.
    if (type == nullptr || !type->load(config, why)) return nullptr;
    return type;
  }
  fail(why, "'" + path + "' names the unknown kind \"" + kind + "\"");
  return nullptr;
}

// ---- the renderer --------------------------------------------------------------------------------

void BattleScarRenderer::begin(const std::vector<Texture*>* textures, const std::vector<bool>* dashes, Texture* mask) {
  // Only the pointers are kept, so the type's lists must stay alive and unchanged until the
  // drawing is done.
  m_textures = textures;
  m_dashes = dashes;
  m_mask = mask;
}

// An index outside the list, or a type without a dash list, counts as not a dash.
bool BattleScarRenderer::isDash(int index) const {
  return m_dashes != nullptr && index >= 0 && index < static_cast<int>(m_dashes->size()) && (*m_dashes)[index];
}

// Nothing is drawn yet: the mesh waits in the queue by pointer and must live until end(). Empty
// meshes are left out, so they cause no texture change.
void BattleScarRenderer::add(const DecalManager::Object* mesh, const matrix4& transform, float alpha) {
  if (mesh == nullptr || mesh->GetNumTriangles() == 0 || mesh->getVertIndices().empty()) return;
  m_items.push_back({mesh->getTextureIndex(), Item{mesh, transform, alpha}});
}

// Needs a RenderBegin() that succeeded in the format of this index: a dash uses two sets of
// coordinates, the second for the mask on texture unit 1. Afterwards unit 0 is active again and
// unit 1 is on or off as before.
void BattleScarRenderer::drawRun(int index, const Item* items, std::size_t count) const {
  if (m_textures != nullptr && index >= 0 && index < static_cast<int>(m_textures->size()) &&
      (*m_textures)[index] != nullptr)
    (*m_textures)[index]->bind(0);
  const bool dash = isDash(index);
  bool unit1 = false;
  if (dash) {
    // The mask fades the dash towards both its ends.
    gl.setTextureUnit(1);
    // The old state is read before unit 1 is switched on, so that it can be put back after the
    // run.
    unit1 = gl.getCap(texture1Cap);
    gl.setCap(texture1Cap, true);
    if (m_mask != nullptr) m_mask->bind();
    gl.setTextureUnitMode(modulateMode);
    gl.setTextureUnit(0);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Item& item = items[i];
    gl.setVertexColour(vector4(item.alpha, item.alpha, item.alpha, item.alpha));
    gl.pushMatrix();
    gl.multMatrix(item.transform);
    item.mesh->Render();
    gl.popMatrix();
  }
  if (dash) {
    gl.setTextureUnit(1);
    gl.setTextureUnitMode(replaceMode);
    gl.setCap(texture1Cap, unit1);
    gl.setTextureUnit(0);
  }
}

// Draws one mesh at once in a drawing of its own, so the order of the calls is the order on
// screen; the trail's display() relies on that. begin() must still have set the textures.
void BattleScarRenderer::draw(const DecalManager::Object* mesh, const matrix4& transform, float alpha) const {
  if (mesh == nullptr || mesh->GetNumTriangles() == 0 || mesh->getVertIndices().empty()) return;
  DecalManager* decals = decalManager();
  const int index = mesh->getTextureIndex();
  if (decals == nullptr || !decals->RenderBegin(isDash(index) ? DecalManager::kFormatTwoUV : DecalManager::kFormatOneUV))
    return;
  const Item item{mesh, transform, alpha};
  drawRun(index, &item, 1);
  decals->RenderEnd();
}

void BattleScarRenderer::end() {
  if (m_items.empty()) return;
  DecalManager* decals = decalManager();
  if (decals == nullptr) {
    // The queue holds bare mesh pointers, so it is emptied even when nothing can be drawn.
    m_items.clear();
    return;
  }
  // Ascending texture index, each texture's decals in the order they came.
  std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  static std::vector<Item> s_run;
  unsigned format = 0;  // none begun
  for (std::size_t i = 0; i < m_items.size();) {
    const int index = m_items[i].first;
    s_run.clear();
    for (; i < m_items.size() && m_items[i].first == index; ++i) s_run.push_back(m_items[i].second);
    // Textures of one format share one begun drawing.
    const unsigned wanted = isDash(index) ? DecalManager::kFormatTwoUV : DecalManager::kFormatOneUV;
    // With textures 0 and 1 as dots and 2 as a dash, RenderBegin() runs twice: once for 0 and 1
    // together and once for 2.
    if (wanted != format) {
      if (format != 0) decals->RenderEnd();
      format = decals->RenderBegin(wanted) ? wanted : 0;
      // A refused begin costs just this texture's run. The format stays 0, so the next texture
      // tries again and no RenderEnd() is sent without its begin.
      if (format == 0) continue;
    }
    drawRun(index, s_run.data(), s_run.size());
  }
  if (format != 0) decals->RenderEnd();
  m_items.clear();
}

// ---- point scars ---------------------------------------------------------------------------------

namespace BattleScarPoint {

std::unique_ptr<BattleScarManager::Type> Type::creator(const std::string& name) { return std::make_unique<Type>(name); }

Type::Type(const std::string& name) : BattleScarManager::Type(name), m_renderer(std::make_unique<BattleScarRenderer>()) {}

Type::~Type() { releaseTextures(m_textures); }

// Light textures fill the front of m_textures and heavy ones follow from m_heavyStart. Version 1
// lists bare texture names, later versions add a size and the heavy list. Effects are bare names
// in versions 1 and 2, and tables of name, size and texture class otherwise.
bool Type::load(LuaConfig& config, std::string* why) {
  config.GetInt("version", m_version);
  config.GetFloat("radius", m_radius);
  config.GetFloat("scarProbability", m_scarProbability);
  float angle = 0.0f, distance = 0.0f;
  if (!requiredFloat(config, "shallowAngleDeg", angle, m_name, why)) return false;
  m_shallowAngleCos = std::cos(angle * 3.14159265358979f / 180.0f);
  if (!requiredFloat(config, "minScarDist", distance, m_name, why)) return false;
  // Kept squared so that inProximity() compares without a square root: a distance of 2 is stored
  // as 4.
  m_minScarDistSqr = distance * distance;
  if (!requiredInt(config, "textureOrient", m_textureOrient, m_name, why)) return false;
  // Anything else is refused here, because assignUVs() tests for 1 alone and would take any other
  // value as random orientation.
  if (m_textureOrient != 0 && m_textureOrient != 1)
    return fail(why, "Invalid battle scar type (" + m_name + ").  Unknown orientation " + std::to_string(m_textureOrient) + ".");

  const std::string& folder = scarFolder();
  auto add = [&](const std::string& name, float size) {
    Texture* texture = loadScarTexture(folder, name, &BattleScarUtil::clearBorderCB, clampToEdgeWrap, clampToEdgeWrap,
                                       clampToEdgeWrap);
    // A texture that does not load goes into none of the three lists, which keeps them in step by
    // index, and it is not counted.
    if (texture == nullptr) return false;
    m_textures.push_back(texture);
    m_textureNames.push_back(name);
    m_textureSizes.push_back(size);
    return true;
  };
  if (m_version == 1) {
    // There is no size in this version; with 0, damageBegin() ends up with exactly m_radius.
    for (const std::string& name : readNames(config, "textures")) m_lightCount += add(name, 0.0f) ? 1 : 0;
  } else {
    for (const auto& [name, size] : readSizedNames(config, "textures")) m_lightCount += add(name, size) ? 1 : 0;
    m_heavyStart = m_lightCount;
    for (const auto& [name, size] : readSizedNames(config, "heavyDamageTextures")) m_heavyCount += add(name, size) ? 1 : 0;
  }
  m_heavyStart = m_lightCount;
  if (m_textures.empty())
    return fail(why, "Invalid battle scar type (" + m_name + ").  Cannot have scar type with no texture.");

  config.GetFloat("fxProbability", m_fxProbability);
  if (m_version == 1 || m_version == 2) {
    for (const std::string& name : readNames(config, "fxs")) m_fxs.push_back({name, 0.0f, 0});
  } else {
    forEachListEntry(config, "fxs", [&](const char* index) {
      if (config.GetType(index) != LuaConfig::LT_TABLE) return;
      config.PushTable(index);
      FXEntry entry;
      int textureClass = 0;
      config.GetString("1", entry.name);
      config.GetFloat("2", entry.size);
      config.GetInt("3", textureClass);
      config.PopTable();
      // Anything but 1 falls back to 0, so damageBegin() has just the heavy and the light class to
      // tell apart.
      entry.textureClass = textureClass == 1 ? 1 : 0;
      m_fxs.push_back(entry);
    });
  }
  // Removed before any draw, so that a nameless entry does not take a share of the chances and
  // leave a hit without its effect.
  std::erase_if(m_fxs, [](const FXEntry& entry) { return entry.name.empty(); });
  for (const FXEntry& entry : m_fxs) precache(entry.name);
  return true;
}

void Type::renderBegin() const { m_renderer->begin(&m_textures); }
void Type::renderEnd() const { m_renderer->end(); }

// Builds the object in storage supplied by the caller, so it is not to be deleted. The
// static_assert below stops the build if Obj outgrows that storage.
BattleScarManager::Object* Type::createObject(void* storage, const Handle& self) { return new (storage) Obj(this, self); }
int Type::objectSize() const { return static_cast<int>(sizeof(Obj)); }
static_assert(sizeof(Obj) <= BattleScarManager::kObjectStorage);

// The textures are reloaded in place, so the indices held by existing decals keep their meaning.
void Type::reloadTextures() {
  for (Texture* texture : m_textures)
    reloadScarTexture(texture, &BattleScarUtil::clearBorderCB, clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
}

// The draw stays in double, below 1, so a probability of 1 lets every hit through and 0 drops them
// all. A draw is used up either way.
bool Type::randIgnore() const {
  return !(static_cast<double>(scarRandom().hashRandom()) / 4294967296.0 < static_cast<double>(m_scarProbability));
}

// Refuses a hit too close to a scar already on this joint. The scars may be of other types: each
// measures its own distance, but the limit is this type's. Handles that no longer resolve are
// skipped.
bool Type::ignoreDamage(const BattleScarManager::DamageInfo& hit, float, const HandleList* list, const matrix4& joint) const {
  if (list == nullptr || list->empty()) return false;
  const vector3 local = jointPoint(hit, joint);
  for (const Handle& h : *list)
    if (const Object* object = handleToObjPtr(h); object != nullptr && object->inProximity(local, m_minScarDistSqr))
      return true;
  return false;
}

void Type::damageBegin(const BattleScarManager::DamageInfo& hit, float time, int triangleCap, uint64_t sourceId,
                       BattleScarStats& stats) {
  // Resets the state of the hit and makes its random choices once, so that the marks on all
  // targets share one texture and one radius.
  m_hit = hit;
  m_time = time;
  m_sourceId = sourceId;
  m_stats = &stats;
  // A tenth of the cap, but at least 10: a cap of 500 allows 50 triangles, a cap of 60 allows 10
  // rather than 6.
  m_triangleBudget = std::max(static_cast<int>(0.1f * static_cast<float>(triangleCap)), 10);
  m_trianglesUsed = 0;
  m_marksMade = 0;
  m_abort = false;
  m_touched.clear();
  m_new.clear();

  RandomStream& random = scarRandom();
  int textureClass = 0;
  m_effect = -1;
  m_effectSize = 0.0f;
  const float u1 = drawUnit(random);
  if (!m_fxs.empty() && u1 < m_fxProbability) {
    m_effect = drawIndex(random, m_fxs.size());
    // With a radius of 2 and an entry size of 3, the effect comes out between 2 and 5.
    m_effectSize = m_radius + drawUnit(random) * m_fxs[m_effect].size;
    textureClass = m_fxs[m_effect].textureClass;
  }
  int start = textureClass == 1 ? m_heavyStart : 0;
  int count = textureClass == 1 ? m_heavyCount : m_lightCount;
  // A heavy effect without heavy textures marks with the light ones.
  if (count == 0) start = 0, count = m_lightCount;
  // With 3 light and 2 heavy textures, a heavy hit gets index 3 or 4 and a light one 0 to 2.
  m_textureIndex = start + drawIndex(random, static_cast<std::size_t>(count));
  const float size = m_textureIndex < static_cast<int>(m_textureSizes.size()) ? m_textureSizes[m_textureIndex] : 0.0f;
  // A radius of 2 and a texture size of 3 give 3 plus up to 2, so 3 to 5; a size of 0 gives 2
  // exactly.
  m_scarRadius = std::max(m_radius, size) + drawUnit(random) * std::min(m_radius, size);
}

bool Type::onDamage(BattleScarManager::DamageTarget& target) {
  // A mark of no size would cut nothing and divide by zero in the projection.
  if (m_abort || !(m_scarRadius > 0.0f) || target.mesh == nullptr || target.list == nullptr) return false;
  const LocalHit local = toJoint(m_hit, target.transform);
  if (!onDamagePoint(target, local.position)) return false;
  // Only a list that received a handle has to be purged if the hit is undone.
  m_touched.push_back(target.list);
  // Raised after success alone: when the first target yields no mark, the next one still counts as
  // the first and chooses the frame.
  ++m_marksMade;
  return true;
}

// The object is created before the cut, because assignUVs() writes into its history, so each later
// failure must destroy it again. A target where nothing is left to mark is simply skipped, while
// an overstretched texture or a full pool sets m_abort and ends the whole hit.
bool Type::onDamagePoint(BattleScarManager::DamageTarget& target, const vector3& local) {
  BattleScarManager* manager = BattleScarManager::instance();
  if (decalManager() == nullptr) return false;
  BattleScarUtil::TempMesh& cut = BattleScarUtil::sharedCut();
  const Handle handle = manager->objectCreate(this);
  Object* object = handleToObjPtr(handle);
  if (BattleScarUtil::findIntersectGeom(local, m_scarRadius, target.mesh, cut.vertices, cut.triIndices, cut.refTris) == 0) {
    manager->objectDestroy(handle);
    return false;
  }
  if (!assignUVs(local, cut, object->m_history)) {
    m_abort = true;
    manager->objectDestroy(handle);
    return false;
  }
  // Pruning has to follow assignUVs(): the first pass works on the coordinates it projected, and
  // the second on the normal it chose.
  BattleScarUtil::pruneUntexturedTris(cut.vertices, cut.triIndices, cut.refTris, true, true);
  BattleScarUtil::pruneNonIncidentFaces(-m_normal, cut.vertices, cut.triIndices, cut.refTris);
  if (cut.triIndices.empty()) {
    manager->objectDestroy(handle);
    return false;
  }
  Decal* decal = newMeshDecal(*object, cut, target.mesh);
  if (decal == nullptr) {
    // The pool is full: the whole hit goes.
    m_abort = true;
    manager->objectDestroy(handle);
    return false;
  }
  decal->spheres.emplace_back(local, m_scarRadius);
  decal->mesh->setTextureIndex(m_textureIndex);
  object->m_birthTime = m_time;
  object->m_bound = Collision::Sphere(local, m_scarRadius);
  object->m_transform = target.transform;
  // The handle is listed only now that nothing can fail, so the objects destroyed above leave no
  // trace in the joint's list.
  target.list->push_back(handle);
  m_new.push_back(handle);
  // Three indices make a triangle. The sum runs over all targets and meets the budget in
  // damageEnd().
  m_trianglesUsed += static_cast<int>(cut.triIndices.size() / 3);
  return true;
}

bool Type::assignUVs(const vector3& local, BattleScarUtil::TempMesh& cut, Object::History& history) {
  // Weighting by the area inside the sphere makes the normal and scale follow the surface under
  // the mark rather than large triangles that only reach into it.
  const std::vector<float>& weights = weighCut(cut, local, m_scarRadius);
  // The hit's first mark chooses the frame and scale; its later marks share them.
  if (m_marksMade == 0) {
    m_normal = BattleScarUtil::averageNormal(cut.vertices, cut.triIndices, weights);
    // The orientation was checked when the file loaded.
    if (m_textureOrient == 1)
      BattleScarUtil::shipAlignUV(m_normal, m_uAxis, m_vAxis, scarRandom());
    else
      BattleScarUtil::randomOrient(m_normal, m_uAxis, m_vAxis, scarRandom());
    m_textureScale = BattleScarUtil::averageTexScale(m_normal, cut.vertices, cut.triIndices, weights);
  }
  // A scale above 3.5 refuses the hit. Later marks share a scale that has already passed, so it is
  // a mark choosing the scale that can fail here.
  if (m_textureScale > 3.5f) return false;
  // The frame and centre go into the object's history as well, from which createFX() places the
  // effect.
  BattleScarUtil::projectUVs(local, m_normal, m_uAxis, m_vAxis, m_textureScale, m_textureScale, m_scarRadius, cut.vertices,
                             &history.frame, &history.centre);
  return true;
}

void Type::eventAbortCleanup() {
  // The objects go first, so that validateTouched() finds their handles dead and takes them out of
  // the joint lists. The stats need no change: addScar() runs only for a hit that is kept.
  if (BattleScarManager* manager = BattleScarManager::instance())
    for (const Handle& h : m_new) manager->objectDestroy(h);
  validateTouched(m_touched);
  m_new.clear();
}

void Type::damageEnd() {
  // The budget is tested after all targets are cut. With a budget of 50, a hit that used 60
  // triangles goes as a whole instead of leaving some of its marks.
  if (m_abort || m_trianglesUsed > m_triangleBudget) {
    eventAbortCleanup();
    return;
  }
  const std::size_t n = m_new.size();
  if (n == 0) return;
  for (const Handle& h : m_new) {
    Object* object = handleToObjPtr(h);
    // The damage is shared out, so the scars add up to the hit: 30 over three marks gives each 10.
    // It and the triangle count must be set before addScar(), which reads them from the object.
    object->m_damage = m_hit.damage / static_cast<float>(n);
    object->m_sourceId = m_sourceId;
    object->countDecalTriangles();
    m_stats->addScar(h);
  }
  m_stats->recordScarTime(this, m_time);
  // A hit gets one effect, on its first mark, however many targets it marked.
  if (m_effect >= 0)
    if (Object* first = handleToObjPtr(m_new.front()))
      BattleScarUtil::createFX(*first, m_fxs[m_effect].name.c_str(), m_effectSize);
  m_new.clear();
}

// This only queues the meshes; they are drawn when the type's renderEnd() runs.
void Obj::display() {
  const auto* type = static_cast<const Type*>(m_type);
  for (const Decal* decal : m_decals) type->renderer().add(decal->mesh, m_transform, m_alpha);
}

// Measured to the centre of the mark, without regard to its radius; a point exactly at the limit
// is not near.
bool Obj::inProximity(const vector3& point, float distanceSqr) const {
  return (point - m_bound.center).lengthSquared() < distanceSqr;
}

}  // namespace BattleScarPoint

// ---- trail scars ---------------------------------------------------------------------------------

namespace BattleScarTrail {

std::unique_ptr<BattleScarManager::Type> Type::creator(const std::string& name) { return std::make_unique<Type>(name); }

Type::Type(const std::string& name) : BattleScarManager::Type(name), m_renderer(std::make_unique<BattleScarRenderer>()) {}

Type::~Type() {
  releaseTextures(m_textures);
  // The mask is held apart from m_textures, so it gets a list of its own; releaseTextures() passes
  // over a null one.
  std::vector<Texture*> mask{m_dashMask};
  releaseTextures(mask);
}

// Dot textures fill the front of m_textures and dashes follow from m_dotCount, with m_isDash kept
// in step. At least one of each must load, as damageBegin() draws an index from both groups.
bool Type::load(LuaConfig& config, std::string* why) {
  config.GetFloat("radius", m_radius);
  float angle = 0.0f, minScar = 0.0f, minExtend = 0.0f, maxExtend = 0.0f;
  if (!requiredFloat(config, "shallowAngleDeg", angle, m_name, why) ||
      !requiredFloat(config, "minScarDist", minScar, m_name, why) ||
      !requiredFloat(config, "minExtendDist", minExtend, m_name, why) ||
      !requiredFloat(config, "maxExtendDist", maxExtend, m_name, why) ||
      !requiredInt(config, "batchRender", m_batchRender, m_name, why) ||
      !requiredInt(config, "dashOverDot", m_dashOverDot, m_name, why))
    return false;
  m_shallowAngleCos = std::cos(angle * 3.14159265358979f / 180.0f);
  // These three are kept squared because they are compared with squared lengths in ignoreDamage()
  // and onDamage().
  m_minScarDistSqr = minScar * minScar;
  m_minExtendDistSqr = minExtend * minExtend;
  m_maxExtendDistSqr = maxExtend * maxExtend;

  const std::string& folder = scarFolder();
  for (const std::string& name : readNames(config, "dotTextures")) {
    Texture* texture = loadScarTexture(folder, name, &BattleScarUtil::clearBorderCB, clampToEdgeWrap, clampToEdgeWrap,
                                       clampToEdgeWrap);
    if (texture == nullptr) continue;
    m_textures.push_back(texture);
    m_textureNames.push_back(name);
    m_isDash.push_back(false);
  }
  if (m_textures.empty())
    return fail(why, "Invalid battle scar type (" + m_name + ").  Cannot have scar type with no dot texture.");
  m_dotCount = static_cast<int>(m_textures.size());
  int dashes = 0;
  for (const std::string& name : readNames(config, "dashTextures")) {
    // A dash repeats along its length and is clamped across it, so its borders are cleared at top
    // and bottom only; a dot is clamped both ways and has its whole border cleared.
    Texture* texture =
        loadScarTexture(folder, name, &BattleScarUtil::clearTopBotBorderCB, repeatWrap, clampToEdgeWrap, clampToEdgeWrap);
    if (texture == nullptr) continue;
    ++dashes;
    // Height over width: a texture 256 wide and 64 high gives 0.25. The first dash's value scales
    // the projection of all dashes, which is why one that differs is reported.
    const float aspect = texture->getWidth() > 0
                             ? static_cast<float>(texture->getHeight()) / static_cast<float>(texture->getWidth())
                             : 0.0f;
    if (dashes == 1)
      m_dashAspect = aspect;
    else if (aspect != m_dashAspect)
      dbWarningfAux(BattleScarManager::kWarningId,
                    "Inconsistent dash texture aspect ratios for trail scar (%s) and texture (%d)", m_name.c_str(), dashes);
    m_textures.push_back(texture);
    m_textureNames.push_back(name);
    m_isDash.push_back(true);
  }
  if (dashes == 0)
    return fail(why, "Invalid battle scar type (" + m_name + ").  Cannot have scar type with no dash texture.");
  m_dashCount = dashes;
  // The mask is not required: when it is null, drawRun() leaves out its bind.
  m_dashMask = loadScarTexture(folder, "dashMask.tga", &BattleScarUtil::clearLeftRightBorderCB, clampToEdgeWrap,
                               repeatWrap, clampToEdgeWrap);

  config.GetFloat("fxProbability", m_fxProbability);
  m_fxs = readNames(config, "fxs");
  // Empty names are removed so that a random pick cannot land on one.
  std::erase_if(m_fxs, [](const std::string& name) { return name.empty(); });
  for (const std::string& name : m_fxs) precache(name);
  m_transitionFXs = readNames(config, "transitionFXs");
  std::erase_if(m_transitionFXs, [](const std::string& name) { return name.empty(); });
  return true;
}

void Type::renderBegin() const { m_renderer->begin(&m_textures, &m_isDash, m_dashMask); }
void Type::renderEnd() const { m_renderer->end(); }

BattleScarManager::Object* Type::createObject(void* storage, const Handle& self) { return new (storage) Obj(this, self); }
int Type::objectSize() const { return static_cast<int>(sizeof(Obj)); }
static_assert(sizeof(Obj) <= BattleScarManager::kObjectStorage);

void Type::reloadTextures() {
  for (std::size_t i = 0; i < m_textures.size(); ++i) {
    // Each texture must get the hook and wraps of its kind from load(): a dash clamped along its
    // length would stop repeating.
    if (m_isDash[i])
      reloadScarTexture(m_textures[i], &BattleScarUtil::clearTopBotBorderCB, repeatWrap, clampToEdgeWrap, clampToEdgeWrap);
    else
      reloadScarTexture(m_textures[i], &BattleScarUtil::clearBorderCB, clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
  }
  reloadScarTexture(m_dashMask, &BattleScarUtil::clearLeftRightBorderCB, clampToEdgeWrap, repeatWrap, clampToEdgeWrap);
}


// The health cap applies only after a pause of more than 1 in this type's hits on the object. With
// the last one at 10.0, a hit at 10.5 is exempt and one at 11.5 is tested, so a running trail is
// not broken off by the cap.
bool Type::healthLimitDamage(float time, const BattleScarStats& stats) const {
  return time - stats.getLastScarTime(this) > 1.0f;
}

namespace {

// The centre of the last sphere of the trail's last decal: where it ends.
bool trailEnd(const Object& trail, vector3& end) {
  const std::vector<Decal*>& decals = trail.getDecalList();
  if (decals.empty() || decals.back()->spheres.empty()) return false;
  end = decals.back()->spheres.back().center;
  return true;
}

// The smallest sphere around both; a is kept when it holds b.
Collision::Sphere enclosing(const Collision::Sphere& a, const Collision::Sphere& b) {
  const vector3 towardsA = a.center - b.center;
  const float distance = towardsA.length();
  // The two cases where one sphere holds the other return first. They also cover equal centres, so
  // the division below does not meet a distance of 0.
  if (distance + b.radius <= a.radius) return a;
  if (distance + a.radius <= b.radius) return b;
  // Two spheres of radius 1 whose centres are 4 apart give 0.5 * (4 + 1 + 1) = 3, centred halfway
  // between them.
  const float radius = 0.5f * (distance + a.radius + b.radius);
  return Collision::Sphere(b.center + towardsA * ((radius - b.radius) / distance), radius);
}

// u, v across normal (unit): v = normal × d for the direction d the dash runs in, u = normal ×
// v (so u points back along the dash). A direction along the normal has nothing across it: a
// fixed perpendicular pair takes its place.
void dashAxes(const vector3& normal, const vector3& direction, vector3& u, vector3& v) {
  // Only the part of the direction that lies in the surface counts. With the normal along z and a
  // dash running along x, v comes out along y and u along minus x.
  vector3 d = direction - normal * dot(direction, normal);
  // Negated so that a NaN length takes the fallback too.
  if (!(d.length() > 1e-6f)) {
    vector3 a, b;
    mathlibMakePerpendicularVectors(normal, a, b);
    d = a;
  }
  d.Normalize();
  v = cross(normal, d);
  v.Normalize();
  u = cross(normal, v);
  u.Normalize();
}

// uScale is passed apart from the transform because dashes multiply it by the texture's aspect
// while dots use it as it is.
void project(const TextureTransform& t, float uScale, float radius, std::vector<FatVertex>& vertices,
             Object::History* history) {
  BattleScarUtil::projectUVs(t.origin, t.normal, t.u, t.v, uScale, t.vScale, radius, vertices,
                             history != nullptr ? &history->frame : nullptr, history != nullptr ? &history->centre : nullptr);
}

// The second (mask) coordinates of a dash from end to previousEnd: u runs from 0.25 at end to
// 0.75 at previousEnd along t.u, v across it as the dash texture's v.
void projectMaskUVs(const TextureTransform& t, const vector3& end, const vector3& previousEnd, float radius,
                    std::vector<FatVertex>& vertices) {
  const float length = std::fabs(dot(previousEnd - end, t.u));
  // A dash of no length along u has only its middle.
  const float ku = length > 0.0f ? 0.5f / length : 0.0f;
  // Scales the offset across the dash by its full width: with a vScale of 1 and a radius of 2, a
  // vertex 1 to the side gets 0.5 + 1 * 0.25 = 0.75. onDamage() has already ruled out a zero
  // radius.
  const float kv = t.vScale / (2.0f * radius);
  for (FatVertex& vertex : vertices) {
    const vector3 offset = vector3(vertex.position[0], vertex.position[1], vertex.position[2]) - end;
    // For a dash 4 long, ku is 0.125: a vertex at the end gets 0.25, one halfway 0.5 and one at
    // the previous end 0.75.
    vertex.uv[1][0] = length > 0.0f ? 0.25f + dot(offset, t.u) * ku : 0.5f;
    vertex.uv[1][1] = 0.5f + dot(offset, t.v) * kv;
  }
}

}  // namespace

bool Type::ignoreDamage(const BattleScarManager::DamageInfo& hit, float time, const HandleList* list,
                        const matrix4& joint) const {
  if (list == nullptr || list->empty()) return false;
  const vector3 local = jointPoint(hit, joint);
  for (const Handle& h : *list) {
    const Object* object = handleToObjPtr(h);
    if (object == nullptr) continue;
    vector3 end;
    // A young trail of this type only keeps hits off its end: farther ones may extend it.
    if (object->m_type == this && time - object->m_birthTime <= kExtendAge) {
      // Only the trail's end counts while it is young, and the limit is the minimum extend
      // distance; with no end to measure from, the trail does not refuse the hit.
      if (trailEnd(*object, end) && (local - end).lengthSquared() < m_minExtendDistSqr) return true;
    } else if (object->inProximity(local, m_minScarDistSqr)) {
      return true;
    }
  }
  return false;
}

// The triangle cap is left unnamed because a trail hit has no triangle budget of its own. Both
// texture choices are made once here and shared by all targets of the hit.
void Type::damageBegin(const BattleScarManager::DamageInfo& hit, float time, int, uint64_t sourceId, BattleScarStats& stats) {
  m_hit = hit;
  m_time = time;
  m_sourceId = sourceId;
  m_stats = &stats;
  m_marksMade = 0;
  m_abort = false;
  m_touched.clear();
  m_changed.clear();
  RandomStream& random = scarRandom();
  m_dotTextureIndex = drawIndex(random, static_cast<std::size_t>(m_dotCount));
  // Dashes lie behind the dots: with 2 dots and 3 dashes the index is 2 to 4.
  m_dashTextureIndex = m_dotCount + drawIndex(random, static_cast<std::size_t>(m_dashCount));
}

bool Type::onDamage(BattleScarManager::DamageTarget& target) {
  // A trail of no width would cut nothing and divide by zero in the projections.
  if (m_abort || !(m_radius > 0.0f) || target.mesh == nullptr || target.list == nullptr || decalManager() == nullptr)
    return false;
  const vector3 local = jointPoint(m_hit, target.transform);
  // The first trail in the list that meets all conditions is taken, not the nearest. It must be of
  // this type, come from the same source, have been hit recently and end on this very mesh within
  // the maximum extend distance.
  Obj* extendable = nullptr;
  for (const Handle& h : *target.list) {
    Object* object = handleToObjPtr(h);
    if (object == nullptr || object->m_type != this) continue;
    auto* trail = static_cast<Obj*>(object);
    vector3 end;
    // A trail with a pending command has already been changed by this hit. It can hold just one
    // command to undo, so it is not extended a second time.
    if (trail->m_pending == NoCommand && trail->m_sourceId == m_sourceId && m_time - trail->m_birthTime <= kExtendAge &&
        trailEnd(*trail, end) && trail->getDecalList().back()->mesh != nullptr &&
        trail->getDecalList().back()->mesh->getRefMesh() == target.mesh &&
        (local - end).lengthSquared() < m_maxExtendDistSqr) {
      extendable = trail;
      break;
    }
  }
  if (!(extendable != nullptr ? extendTrail(*extendable, target, local) : newTrail(target, local))) return false;
  m_touched.push_back(target.list);
  ++m_marksMade;
  return true;
}

bool Type::newTrail(BattleScarManager::DamageTarget& target, const vector3& point) {
  BattleScarManager* manager = BattleScarManager::instance();
  const Handle handle = manager->objectCreate(this);
  auto* trail = static_cast<Obj*>(handleToObjPtr(handle));
  // The start dot's frame goes into the trail's history, which places its effects and from which
  // restore() rebuilds the projection.
  if (newDotDecal(*trail, point, Object::StartDot, target, &trail->m_history) == nullptr) {
    manager->objectDestroy(handle);
    return false;
  }
  trail->m_birthTime = m_time;
  trail->m_transform = target.transform;
  trail->m_bound = Collision::Sphere(point, m_radius);
  // Tells damageEnd() what to finish and eventAbortCleanup() what to undo; the damage and triangle
  // count wait until then.
  trail->m_pending = NewTrail;
  target.list->push_back(handle);
  m_changed.push_back(handle);
  return true;
}

bool Type::extendTrail(Obj& trail, BattleScarManager::DamageTarget& target, const vector3& point) {
  bool extended = false;
  // A trail that ends in an end dot already has a dash that may be stretched. One that is still a
  // lone start dot gets its first dash.
  if (trail.getDecalList().back()->kind == Object::EndDot) {
    // The trail's projection would distort on a surface that differs this much, so the hit starts
    // a trail of its own.
    if (needNewTexTransform(trail, target, point)) return newTrail(target, point);
    const TextureTransform& t = trail.m_texTransform;
    // Removing the parts along the normal and along u leaves the hit's sideways distance from the
    // trail's line.
    vector3 offset = point - t.origin;
    offset = offset - t.normal * dot(offset, t.normal);
    offset = offset - t.u * dot(offset, t.u);
    // Beyond kLineTolerance radii the trail bends with a new dash; within it the last dash is
    // stretched. If the stretch does not work out but the hit is not aborted, a new dash and dot
    // are tried.
    if (offset.length() > kLineTolerance * m_radius)
      extended = newDashDot(trail, point, target);
    else
      extended = extendDashDot(trail, point, target) || (!m_abort && newDashDot(trail, point, target));
  } else {
    extended = newDashDot(trail, point, target);
  }
  if (!extended) return false;
  // The birth time moves with each extension, so kExtendAge measures the pause since the trail's
  // last hit and not its whole life.
  trail.m_birthTime = m_time;
  trail.m_transform = target.transform;
  m_changed.push_back(trail.m_self);
  return true;
}

bool Type::needNewTexTransform(const Obj& trail, const BattleScarManager::DamageTarget& target, const vector3& point) {
  TextureTransform candidate = m_dotTransform;
  // Once the hit has made a mark, the dots' projection is settled and is compared as it stands.
  // Before that, a candidate is measured from a trial cut at the hit point and then discarded.
  if (m_marksMade == 0) {
    BattleScarUtil::TempMesh& cut = BattleScarUtil::sharedCut();
    if (BattleScarUtil::findIntersectGeom(point, m_radius, target.mesh, cut.vertices, cut.triIndices, cut.refTris) == 0)
      return false;
    const std::vector<float>& weights = weighCut(cut, point, m_radius);
    candidate.normal = BattleScarUtil::averageNormal(cut.vertices, cut.triIndices, weights);
    BattleScarUtil::randomOrient(candidate.normal, candidate.u, candidate.v, scarRandom());
    candidate.uScale = candidate.vScale =
        BattleScarUtil::averageTexScale(candidate.normal, cut.vertices, cut.triIndices, weights);
  }
  // A surface turned by more than 60 degrees.
  if (dot(trail.m_texTransform.normal, candidate.normal) < 0.5f) return true;
  const float mine = trail.m_texTransform.uScale, theirs = candidate.uScale;
  if (mine == theirs) return false;
  // A zero scale against a non-zero one stretches without bound.
  if (!(mine > 0.0f) || !(theirs > 0.0f)) return true;
  // Larger over smaller, so the order does not matter: 2.0 against 1.5 gives 1.33 and asks for a
  // new trail, 2.0 against 1.8 gives 1.11 and does not.
  const float ratio = mine > theirs ? mine / theirs : theirs / mine;
  return ratio > 1.25f;
}

Decal* Type::newDotDecal(Obj& trail, const vector3& point, int kind, const BattleScarManager::DamageTarget& target,
                         Object::History* history) {
  BattleScarUtil::TempMesh& cut = BattleScarUtil::sharedCut();
  if (BattleScarUtil::findIntersectGeom(point, m_radius, target.mesh, cut.vertices, cut.triIndices, cut.refTris) == 0)
    return nullptr;
  // The hit's first mark chooses the dots' projection; its later marks share it.
  if (m_marksMade == 0) {
    if (kind == Object::StartDot) {
      // A start dot has no line to follow, so its normal and scale come from the surface under it
      // and its rotation is random.
      const std::vector<float>& weights = weighCut(cut, point, m_radius);
      m_dotTransform.origin = point;
      m_dotTransform.normal = BattleScarUtil::averageNormal(cut.vertices, cut.triIndices, weights);
      BattleScarUtil::randomOrient(m_dotTransform.normal, m_dotTransform.u, m_dotTransform.v, scarRandom());
      m_dotTransform.uScale = m_dotTransform.vScale =
          BattleScarUtil::averageTexScale(m_dotTransform.normal, cut.vertices, cut.triIndices, weights);
    } else {
      m_dotTransform = m_dashTransform;
      m_dotTransform.origin = point;
    }
  }
  project(m_dotTransform, m_dotTransform.uScale, m_radius, cut.vertices, history);
  BattleScarUtil::pruneUntexturedTris(cut.vertices, cut.triIndices, cut.refTris, true, true);
  return keepCut(trail, target.mesh, point, m_dotTextureIndex, kind);
}

Decal* Type::newDashDecal(Obj& trail, const vector3& point, const BattleScarManager::DamageTarget& target) {
  vector3 previousEnd;
  // This must run while the previous dot is still the trail's last decal, as its centre is where
  // the dash begins.
  if (!trailEnd(trail, previousEnd)) return nullptr;
  BattleScarUtil::TempMesh& cut = BattleScarUtil::sharedCut();
  if (BattleScarUtil::findIntersectGeom(point, m_radius, target.mesh, cut.vertices, cut.triIndices, cut.refTris) == 0)
    return nullptr;
  if (m_marksMade == 0) {
    const TextureTransform& current = trail.m_texTransform;
    m_dashTransform.origin = point;
    m_dashTransform.normal = current.normal;
    m_dashTransform.uScale = current.uScale;
    m_dashTransform.vScale = current.vScale;
    // A hit on the end itself keeps the axes of the last dash.
    if (point != previousEnd) dashAxes(current.normal, point - previousEnd, m_dashTransform.u, m_dashTransform.v);
  }
  // The aspect applies along u only, so that the dash texture keeps its proportions. The history
  // is not passed, so it keeps the frame of the start dot.
  project(m_dashTransform, m_dashAspect * m_dashTransform.uScale, m_radius, cut.vertices, nullptr);
  projectMaskUVs(m_dashTransform, point, previousEnd, m_radius, cut.vertices);
  // The dash repeats along its length: only its sides bound it.
  BattleScarUtil::pruneUntexturedTris(cut.vertices, cut.triIndices, cut.refTris, false, true);
  return keepCut(trail, target.mesh, point, m_dashTextureIndex, Object::Dash);
}

// Stores the shared cut as the trail's new last decal, so it must follow the projection and
// pruning directly, with no other cut in between.
Decal* Type::keepCut(Obj& trail, const DecalRefMesh* mesh, const vector3& point, int textureIndex, int kind) {
  const BattleScarUtil::TempMesh& cut = BattleScarUtil::sharedCut();
  Decal* decal = cut.triIndices.empty() ? nullptr : newMeshDecal(trail, cut, mesh);
  if (decal == nullptr) {
    // Here a cut emptied by pruning is treated like a full pool and undoes the whole hit, unlike a
    // sphere that meets no geometry, which only fails its target.
    m_abort = true;
    return nullptr;
  }
  decal->spheres.emplace_back(point, m_radius);
  decal->mesh->setTextureIndex(textureIndex);
  decal->kind = kind;
  return decal;
}

bool Type::newDashDot(Obj& trail, const vector3& point, const BattleScarManager::DamageTarget& target) {
  // This pointer stays valid when the list grows, because the list holds pointers to pooled
  // decals.
  Decal* previous = trail.getDecalList().back();
  // The dash comes before the end dot, as the hit's first end dot takes over the projection chosen
  // for the dash.
  if (newDashDecal(trail, point, target) == nullptr) return false;
  if (previous->kind == Object::StartDot && previous->mesh != nullptr && !previous->spheres.empty()) {
    // A lone start dot turns to face along its first dash.
    BattleScarUtil::TempMesh& cut = BattleScarUtil::sharedCut();
    // The new dash has stored its mesh by now, so the shared cut is free to take the start dot's.
    previous->mesh->GetMesh(cut.vertices, cut.triIndices, cut.refTris);
    static std::vector<FatVertex> s_before;
    // Projecting overwrites the coordinates in place, so the old vertices are kept in case the dot
    // has to be put back.
    s_before = cut.vertices;
    TextureTransform along = m_dashTransform;
    along.origin = previous->spheres.back().center;
    project(along, along.uScale, m_radius, cut.vertices, nullptr);
    if (!previous->mesh->SetMesh(previous->mesh->getRefMesh(), cut.vertices, cut.triIndices, cut.refTris)) {
      // The dot's blocks were given back first: its old projection fits again.
      previous->mesh->SetMesh(previous->mesh->getRefMesh(), s_before, cut.triIndices, cut.refTris);
      trail.deleteLastDecal();
      m_abort = true;
      return false;
    }
  }
  if (newDotDecal(trail, point, Object::EndDot, target, nullptr) == nullptr) {
    trail.deleteLastDecal();
    return false;
  }
  // Two decals have been added under this command, which is why eventAbortCleanup() deletes two
  // for it.
  trail.m_pending = NewDashDot;
  // The larger bound waits here and replaces m_bound only when the hit is kept, so an undone hit
  // leaves the bound alone.
  trail.m_pendingBound = enclosing(trail.m_bound, Collision::Sphere(point, m_radius));
  return true;
}

// Replaces the last dash and end dot with a longer dash and a new dot. The old pair is taken off
// the list but kept alive, so that any failure here or later in the hit can put it back.
bool Type::extendDashDot(Obj& trail, const vector3& point, const BattleScarManager::DamageTarget& target) {
  std::vector<Decal*>& decals = trail.getDecalList();
  // A start dot, a dash and an end dot are the least that can be stretched: with the last two
  // taken off, a decal must remain to mark where the dash begins.
  if (decals.size() < 3 || decals[decals.size() - 2]->kind != Object::Dash) return false;
  Decal* endDot = trail.popbackDecal();
  Decal* dash = trail.popbackDecal();
  const std::size_t kept = decals.size();
  // Whatever was added above the kept decals is deleted, then the old pair returns in its order,
  // dash before dot. The constant false lets each failing step return the call.
  auto putBack = [&] {
    while (decals.size() > kept) trail.deleteLastDecal();
    trail.pushbackDecal(dash);
    trail.pushbackDecal(endDot);
    return false;
  };
  vector3 previousEnd;
  if (!trailEnd(trail, previousEnd)) return putBack();
  Decal* copy = trail.duplicateDecal(*dash);
  // A copy whose triangles or indices differ in number from the dash was not made whole, so the
  // hit is given up.
  if (copy->mesh == nullptr || copy->mesh->GetNumTriangles() != dash->mesh->GetNumTriangles() ||
      copy->mesh->getVertIndices().size() != dash->mesh->getVertIndices().size()) {
    m_abort = true;
    return putBack();
  }
  const TextureTransform& t = trail.m_texTransform;
  // The new end: the hit moved onto the trail's line.
  const vector3 end = point - t.v * dot(point - t.origin, t.v);
  // Made after the dash's copy, so the list again ends in a dash followed by its dot.
  Decal* newEnd = newDotDecal(trail, end, Object::EndDot, target, nullptr);
  if (newEnd == nullptr || !extendDashDecal(trail, *copy, *newEnd, end, previousEnd, target)) return putBack();
  // From here the old pair belongs to the trail's saved pointers: damageEnd() destroys it,
  // eventAbortCleanup() pushes it back.
  trail.m_pending = StretchedDash;
  trail.m_savedDot = endDot;
  trail.m_savedDash = dash;
  trail.m_pendingBound = enclosing(trail.m_bound, Collision::Sphere(end, m_radius));
  return true;
}

bool Type::extendDashDecal(Obj& trail, Decal& dash, const Decal& dot, const vector3& end, const vector3& previousEnd,
                           const BattleScarManager::DamageTarget& target) {
  BattleScarUtil::TempMesh& cut = BattleScarUtil::sharedCut();
  // Works on the copy's mesh and not on the saved original, which stays as it was in case of an
  // undo.
  dash.mesh->GetMesh(cut.vertices, cut.triIndices, cut.refTris);
  // The dot's triangles the dash lacks, textured on from the trail's projection.
  static std::vector<uint16_t> s_missing;
  static std::vector<FatVertex> s_added;
  s_missing.clear();
  s_added.clear();
  // The comparison is by triangle number in the reference mesh, so a triangle under both dash and
  // dot is not added, and drawn, twice.
  for (uint16_t tri : dot.mesh->GetTriIndices())
    if (std::find(cut.refTris.begin(), cut.refTris.end(), tri) == cut.refTris.end()) s_missing.push_back(tri);
  BattleScarUtil::getTrianglesVertices(s_missing, target.mesh, s_added);
  const TextureTransform& t = trail.m_texTransform;
  // Only the added vertices are projected. The dash's own keep their coordinates, and the trail's
  // stored projection carries the pattern on without a break.
  project(t, m_dashAspect * t.uScale, m_radius, s_added, nullptr);
  for (const FatVertex& vertex : s_added) {
    // The added vertices come triangle by triangle and are not shared, so each simply takes the
    // next index.
    cut.triIndices.push_back(static_cast<uint16_t>(cut.vertices.size()));
    cut.vertices.push_back(vertex);
  }
  cut.refTris.insert(cut.refTris.end(), s_missing.begin(), s_missing.end());
  // The mask spans the dash's whole new length, so its coordinates are redone for all vertices,
  // old and added.
  projectMaskUVs(t, end, previousEnd, m_radius, cut.vertices);
  if (!dash.mesh->SetMesh(target.mesh, cut.vertices, cut.triIndices, cut.refTris)) {
    m_abort = true;
    return false;
  }
  // Each stretch adds a sphere, so distanceSqr() follows the dash along its length.
  dash.spheres.emplace_back(end, m_radius);
  return true;
}

void Type::eventAbortCleanup() {
  BattleScarManager* manager = BattleScarManager::instance();
  // Each trail is undone by its pending command, which states what the hit added to the end of its
  // decal list.
  for (const Handle& h : m_changed) {
    auto* trail = static_cast<Obj*>(handleToObjPtr(h));
    if (trail == nullptr) continue;
    switch (trail->m_pending) {
      case NoCommand:
        break;
      case NewTrail:
        trail->deleteLastDecal();
        break;
      case NewDashDot:
        trail->deleteLastDecal();
        trail->deleteLastDecal();
        break;
      case StretchedDash:
        // The new dash and end dot go first; the saved pair then returns in its old order, dash
        // before dot.
        trail->deleteLastDecal();
        trail->deleteLastDecal();
        trail->pushbackDecal(trail->m_savedDash);
        trail->pushbackDecal(trail->m_savedDot);
        break;
      default:
        dbFatalf("Unknown finalize command");
    }
    trail->m_pending = NoCommand;
    trail->m_savedDot = trail->m_savedDash = nullptr;
    // A trail started by this hit has lost its one decal above, so it is destroyed here, and
    // validateTouched() below then drops its handle.
    if (trail->getDecalList().empty() && manager != nullptr) manager->objectDestroy(h);
  }
  // Emptied so that damageEnd(), which carries on after the cleanup, finds nothing to commit.
  m_changed.clear();
  validateTouched(m_touched);
}

void Type::damageEnd() {
  if (m_abort) eventAbortCleanup();
  if (m_changed.empty()) return;
  // A hit of 30 that changed two trails adds 15 to each.
  const float share = m_hit.damage / static_cast<float>(m_changed.size());
  for (const Handle& h : m_changed) {
    auto* trail = static_cast<Obj*>(handleToObjPtr(h));
    // Kept for the difference that goes to the stats: 40 triangles before and 55 after send 15 to
    // modifyScar().
    const int oldTriangles = trail->m_triangleCount;
    // Read before m_pending is cleared below, as it decides between adding the trail and changing
    // its figures.
    const bool fresh = trail->m_pending == NewTrail;
    trail->m_damage += share;
    trail->m_sourceId = m_sourceId;
    trail->countDecalTriangles();
    switch (trail->m_pending) {
      case NewTrail:
        // The projection is taken over only when the hit is kept, so an undone hit leaves the
        // trail with the one it had.
        trail->m_texTransform = m_dotTransform;
        break;
      case NewDashDot:
        trail->m_texTransform = m_dashTransform;
        trail->m_bound = trail->m_pendingBound;
        break;
      case StretchedDash:
        // The trail's line has not changed, so m_texTransform stays. The replaced pair is no
        // longer needed for an undo and goes back to the pool.
        trail->m_savedDot->destroy();
        trail->m_savedDash->destroy();
        trail->m_savedDot = trail->m_savedDash = nullptr;
        trail->m_bound = trail->m_pendingBound;
        break;
      default:
        dbFatalf("Unknown finalize command");
    }
    trail->m_pending = NoCommand;
    // A trail is counted once, when it starts; its later hits change its figures (a hit of
    // no damage must not count it again).
    if (fresh)
      m_stats->addScar(h);
    else
      m_stats->modifyScar(share, trail->m_triangleCount - oldTriangles, trail->m_damage, 0);
  }
  RandomStream& random = scarRandom();
  // The result is not used, but the call moves the stream on: without it the draws that follow
  // would all shift.
  random.hashRandom();
  Object* first = handleToObjPtr(m_changed.front());
  if (!m_transitionFXs.empty())
    BattleScarUtil::createFX(*first, m_transitionFXs[drawIndex(random, m_transitionFXs.size())].c_str(), m_radius);
  if (drawUnit(random) < m_fxProbability && !m_fxs.empty())
    BattleScarUtil::createFX(*first, m_fxs[drawIndex(random, m_fxs.size())].c_str(), m_radius);
  m_changed.clear();
  // Reached only by a hit that changed a trail; healthLimitDamage() measures its pause from this
  // time.
  m_stats->recordScarTime(this, m_time);
}

// In batch mode the meshes are queued, and sorting by texture index puts dots before dashes, since
// the dots have the lower indices. Otherwise they are drawn at once, either in list order or, with
// m_dashOverDot at 1, in two passes.
void Obj::display() {
  const auto* type = static_cast<const Type*>(m_type);
  BattleScarRenderer& renderer = type->renderer();
  if (type->m_batchRender == 1) {
    for (const Decal* decal : m_decals) renderer.add(decal->mesh, m_transform, m_alpha);
    return;
  }
  if (type->m_dashOverDot != 1) {
    for (const Decal* decal : m_decals) renderer.draw(decal->mesh, m_transform, m_alpha);
    return;
  }
  // The first pass draws whatever is not a dash, the second the dashes on top.
  for (const bool dashes : {false, true})
    for (const Decal* decal : m_decals)
      if ((decal->kind == Dash) == dashes) renderer.draw(decal->mesh, m_transform, m_alpha);
}

bool Obj::inProximity(const vector3& point, float distanceSqr) const {
  if (!((point - m_bound.center).lengthSquared() < distanceSqr)) return false;
  for (const Decal* decal : m_decals)
    if (decal->distanceSqr(point) < distanceSqr) return true;
  return false;
}

// The trail's texture projection is not in the save. It is rebuilt from the history's frame, whose
// columns hold u, v and the normal, and then turned along the last dash if there is one.
bool Obj::restore(SaveGameData* data) {
  if (!Object::restore(data)) return false;
  const matrix3& frame = m_history.frame;
  m_texTransform = TextureTransform{};
  m_texTransform.origin = m_history.centre;
  m_texTransform.u = vector3(frame.m[0], frame.m[3], frame.m[6]);
  m_texTransform.v = vector3(frame.m[1], frame.m[4], frame.m[7]);
  m_texTransform.normal = vector3(frame.m[2], frame.m[5], frame.m[8]);
  // A trail with a dash projects along it, from its end back towards the point before.
  for (std::size_t i = m_decals.size(); i-- > 1;) {
    const Decal* dash = m_decals[i];
    const Decal* before = m_decals[i - 1];
    // The search runs from the back, so the first match is the last dash, whose line the next hit
    // would follow. Both decals need a sphere, as their centres give the direction.
    if (dash->kind != Dash || dash->spheres.empty() || before->spheres.empty()) continue;
    const vector3 end = dash->spheres.back().center;
    m_texTransform.origin = end;
    // The same construction as in newDashDecal(): the direction runs from the end of the decal
    // before to the end of the dash.
    dashAxes(m_texTransform.normal, end - before->spheres.back().center, m_texTransform.u, m_texTransform.v);
    break;
  }
  return true;
}

}  // namespace BattleScarTrail
