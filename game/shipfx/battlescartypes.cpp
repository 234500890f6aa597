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

constexpr uint32_t kObjectVersion = 1000;
constexpr uint32_t kDecalVersion = 1001;
// Lists in type files longer than this are cut there: a file cannot make a load run away.
constexpr int kMaxListEntries = 1024;

float drawUnit(RandomStream& random) {
  return static_cast<float>(static_cast<double>(random.hashRandom()) / 4294967296.0);
}

RandomStream& scarRandom() {
  static RandomStream s_fallback(false);
  BattleScarManager* manager = BattleScarManager::instance();
  return manager != nullptr ? manager->random() : s_fallback;
}

void writeMatrix(SaveStream& s, const float* m, int count) {
  for (int i = 0; i < count; ++i) s.Write(m[i]);
}

bool readMatrix(SaveStream& s, float* m, int count) {
  for (int i = 0; i < count; ++i)
    if (!s.Read(m[i])) return false;
  return true;
}

// ---- textures ------------------------------------------------------------------------------------

Texture* loadScarTexture(const std::string& folder, const std::string& name, TextureRegistry::MipLevelCallback hook,
                         TextureWrap s, TextureWrap t, TextureWrap r) {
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

void releaseTextures(std::vector<Texture*>& textures) {
  if (TextureRegistry* registry = TextureRegistry::existing())
    for (Texture* texture : textures)
      if (texture != nullptr) registry->releaseTexture(texture);
  textures.clear();
}

// ---- type files ----------------------------------------------------------------------------------

bool fail(std::string* why, const std::string& text) {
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
  out = static_cast<int>(value);
  return true;
}

// Calls entry(key) for entries "1", "2", … of the list under key while they exist.
template <class Entry>
void forEachListEntry(LuaConfig& config, const char* key, Entry entry) {
  if (config.GetType(key) != LuaConfig::LT_TABLE) return;
  config.PushTable(key);
  for (int i = 1; i <= kMaxListEntries; ++i) {
    const std::string index = std::to_string(i);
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
    config.GetString("1", name);
    config.GetFloat("2", size);
    config.PopTable();
    entries.emplace_back(name, size);
  });
  return entries;
}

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

LocalHit toJoint(const BattleScarManager::DamageInfo& hit, const matrix4& joint) {
  matrix4 inverse = joint;
  inverse.Invert();
  const matrix3 rotation = inverse;
  return {hit.position * inverse, hit.direction * rotation, hit.normal * rotation};
}

// ---- the decal pool ------------------------------------------------------------------------------

struct DecalPool {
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
  if (randIgnore()) {
    result = DroppedByChance;
    return false;
  }
  if (BattleScarManager::triangleCapOn() && stats.getTriCount() >= triangleCap) {
    result = TriangleCap;
    return false;
  }
  if (BattleScarManager::healthCapOn() && healthLimitDamage(time, stats)) {
    const float lost = maxHealth - currentHealth;
    if (stats.getDamage() + hit.damage > lost || stats.getTriEquivDamage() + hit.damage > lost) {
      result = HealthCap;
      return false;
    }
  }
  const HandleList* previous = nullptr;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // Targets of one joint share its list: the joint is asked once.
    if (i > 0 && targets[i].list == previous) continue;
    previous = targets[i].list;
    if (ignoreDamage(hit, time, targets[i].list, targets[i].transform)) {
      result = Nothing;
      return false;
    }
  }
  result = Scarred;
  return true;
}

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
    for (std::size_t i = DecalPool::kGrowBy; i-- > 0;) pool.free.push_back(&chunk[i]);
  }
  Decal* decal = pool.free.back();
  pool.free.pop_back();
  return decal;
}

void Decal::destroy() {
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

float Decal::distanceSqr(const vector3& point) const {
  float best = FLT_MAX;
  for (const Collision::Sphere& sphere : spheres) best = std::min(best, (point - sphere.center).lengthSquared());
  return best;
}

bool Decal::save(SaveGameData* data) const {
  SaveStream& s = *data->stream();
  s.Write(kDecalVersion);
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
    s.Write(effect.name.c_str());
    s.Write(effect.scale);
    writeMatrix(s, effect.placement.m, 16);
  }
  return !data->failed();
}

bool Decal::restore(SaveGameData* data, Object& owner) {
  SaveStream& s = *data->stream();
  unsigned version = 0;
  if (!s.Read(version) || version > kDecalVersion) return false;
  BattleScarManager* manager = BattleScarManager::instance();
  DecalManager* decals = manager != nullptr ? manager->getDecalManager() : nullptr;
  // Without a pool the record is still read through, and the decal is dropped after the load.
  DecalManager::Object scratch;
  DecalManager::Object* target = decals != nullptr ? decals->DecalNew() : &scratch;
  if (decals != nullptr) mesh = target;
  if (!target->Restore(data)) return false;
  if (!data->seekToToken("decalRest")) return data->fail("a scar decal's entries (decalRest) are missing");
  unsigned kindWord = 0, sphereCount = 0, effectCount = 0;
  if (!s.Read(kindWord) || !s.Read(sphereCount)) return false;
  kind = static_cast<int>(kindWord);
  if (!s.canHold(sphereCount, 16)) return data->fail("a scar decal of %u spheres is longer than the save", sphereCount);
  spheres.assign(sphereCount, {});
  for (Collision::Sphere& sphere : spheres)
    if (!s.Read(sphere.center) || !s.Read(sphere.radius)) return false;
  if (!s.Read(effectCount)) return false;
  if (!s.canHold(effectCount, 4 * 17, 1))
    return data->fail("a scar decal of %u effects is longer than the save", effectCount);
  for (unsigned i = 0; i < effectCount; ++i) {
    std::string name;
    float scale = 1.0f;
    matrix4 placement;
    if (!s.Read(&name) || !s.Read(scale) || !readMatrix(s, placement.m, 16)) return false;
    BattleScarUtil::createFX(owner, *this, name.c_str(), scale, placement);
  }
  return !data->failed();
}

// ---- objects -------------------------------------------------------------------------------------

BattleScarManager::Object::Object(const Type* type, const Handle& self) : m_type(type), m_self(self) {}

BattleScarManager::Object::~Object() {
  for (Decal* decal : m_decals) decal->destroy();
  m_decals.clear();
}

Decal* Object::createDecal() {
  Decal* decal = Decal::create();
  m_decals.push_back(decal);
  return decal;
}

Decal* Object::popbackDecal() {
  if (m_decals.empty()) return nullptr;
  Decal* decal = m_decals.back();
  m_decals.pop_back();
  return decal;
}

void Object::deleteLastDecal() {
  if (Decal* decal = popbackDecal()) decal->destroy();
}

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
      if (fx == nullptr || fx->ObjectIsDead(effect.handle)) return true;
      fx->ObjectSetTransform(effect.handle, m_transform * effect.placement);
      return false;
    });
}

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
  std::vector<const Decal*> saved;
  for (const Decal* decal : m_decals)
    if (decal->mesh != nullptr && (decal->mesh->getRefMesh() != nullptr || !decal->mesh->getRegistryName().empty()))
      saved.push_back(decal);
  s.Write(static_cast<unsigned>(saved.size()));
  const char* typeName = m_type != nullptr ? m_type->getName().c_str() : "";
  for (std::size_t i = 0; i < saved.size(); ++i) {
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
  if (!s.Read(m_birthTime) || !s.Read(m_damage) || !readMatrix(s, m_transform.m, 16) || !s.Read(m_alpha) ||
      !s.Read(effectsVisible) || !s.Read(triangles) || !s.Read(m_bound.center) || !s.Read(m_bound.radius) ||
      !readMatrix(s, m_history.frame.m, 9) || !s.Read(m_history.centre) || !s.Read(count))
    return false;
  m_effectsVisible = effectsVisible != 0;
  m_triangleCount = static_cast<int>(std::min<unsigned>(triangles, 0x7FFFFFFF));
  if (!s.canHold(count, 4, 8)) return data->fail("a scar object of %u decals is longer than the save", count);
  const char* typeName = m_type != nullptr ? m_type->getName().c_str() : "";
  for (unsigned i = 0; i < count; ++i) {
    if (!data->seekToToken("decal")) return data->fail("decal %u of a scar object is missing", i);
    Decal* decal = createDecal();
    if (!decal->restore(data, *this)) {
      dbWarningfAux(BattleScarManager::kWarningId, "Unable to restore decal (%d) of scar of type (%s)",
                    static_cast<int>(i), typeName);
      return false;
    }
  }
  for (const Decal* decal : m_decals) decal->setVisible(m_effectsVisible);
  return true;
}

// ---- effects -------------------------------------------------------------------------------------

void BattleScarUtil::createFX(Object& object, Decal& decal, const char* name, float scale, const matrix4& placement) {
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
  static const Kind s_registeredTypes[] = {{"POINT", &BattleScarPoint::Type::creator},
                                           {"TRAIL", &BattleScarTrail::Type::creator}};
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
    if (type == nullptr || !type->load(config, why)) return nullptr;
    return type;
  }
  fail(why, "'" + path + "' names the unknown kind \"" + kind + "\"");
  return nullptr;
}

// ---- the renderer --------------------------------------------------------------------------------

void BattleScarRenderer::add(const DecalManager::Object* mesh, const matrix4& transform, float alpha) {
  if (mesh == nullptr || mesh->GetNumTriangles() == 0 || mesh->getVertIndices().empty()) return;
  m_items.push_back({mesh->getTextureIndex(), Item{mesh, transform, alpha}});
}

void BattleScarRenderer::end() {
  if (m_items.empty()) return;
  BattleScarManager* manager = BattleScarManager::instance();
  DecalManager* decals = manager != nullptr ? manager->getDecalManager() : nullptr;
  if (decals == nullptr || !decals->RenderBegin(DecalManager::kFormatOneUV)) {
    m_items.clear();
    return;
  }
  // Ascending texture index, each texture's decals in the order they came.
  std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int bound = -2;
  for (const auto& [index, item] : m_items) {
    if (index != bound) {
      bound = index;
      if (m_textures != nullptr && index >= 0 && index < static_cast<int>(m_textures->size()) &&
          (*m_textures)[index] != nullptr)
        (*m_textures)[index]->bind(0);
    }
    gl.setVertexColour(vector4(item.alpha, item.alpha, item.alpha, item.alpha));
    gl.pushMatrix();
    gl.multMatrix(item.transform);
    item.mesh->Render();
    gl.popMatrix();
  }
  decals->RenderEnd();
  m_items.clear();
}

// ---- the simple cutter ---------------------------------------------------------------------------

void SimpleCutter::begin(BattleScarManager::Type& type, const BattleScarManager::DamageInfo& hit, float time,
                         uint64_t sourceId, BattleScarStats& stats, float radius, int textureIndex) {
  m_type = &type;
  m_hit = hit;
  m_time = time;
  m_sourceId = sourceId;
  m_stats = &stats;
  // A zero radius would cut nothing and divide by zero in the projection.
  m_radius = radius > 0.0f ? radius : 1.0f;
  m_textureIndex = textureIndex;
  m_abort = false;
  m_touched.clear();
  m_new.clear();
}

bool SimpleCutter::cut(BattleScarManager::DamageTarget& target) {
  BattleScarManager* manager = BattleScarManager::instance();
  DecalManager* decals = manager != nullptr ? manager->getDecalManager() : nullptr;
  if (m_abort || decals == nullptr || target.mesh == nullptr || target.list == nullptr) return false;
  const LocalHit local = toJoint(m_hit, target.transform);
  BattleScarUtil::TempMesh& s_cut = BattleScarUtil::sharedCut();
  if (BattleScarUtil::findIntersectGeom(local.position, m_radius, target.mesh, s_cut.vertices, s_cut.triIndices,
                                        s_cut.refTris) == 0)
    return false;
  vector3 normal = local.normal;
  if (normal == vector3::zero) normal = -local.direction;
  normal.Normalize();
  if (normal == vector3::zero) normal = vector3(0.0f, 0.0f, 1.0f);
  vector3 u, v;
  mathlibMakePerpendicularVectors(normal, u, v);
  matrix3 frame;
  vector3 centre;
  BattleScarUtil::projectUVs(local.position, normal, u, v, 1.0f, 1.0f, m_radius, s_cut.vertices, &frame, &centre);

  const Handle handle = manager->objectCreate(m_type);
  Object* object = handleToObjPtr(handle);
  Decal* decal = object->createDecal();
  decal->mesh = decals->DecalNew();
  if (!decal->mesh->SetMesh(target.mesh, s_cut.vertices, s_cut.triIndices, s_cut.refTris)) {
    // The pool is full: the whole hit goes.
    manager->objectDestroy(handle);
    m_abort = true;
    return false;
  }
  decal->mesh->setTextureIndex(m_textureIndex);
  decal->spheres.emplace_back(local.position, m_radius);
  object->m_birthTime = m_time;
  object->m_bound = Collision::Sphere(local.position, m_radius);
  object->m_history.frame = frame;
  object->m_history.centre = centre;
  object->m_transform = target.transform;
  target.list->push_back(handle);
  m_new.push_back(handle);
  m_touched.push_back(target.list);
  return true;
}

std::vector<Handle> SimpleCutter::end() {
  BattleScarManager* manager = BattleScarManager::instance();
  if (manager == nullptr) return {};
  if (m_abort) {
    for (const Handle& h : m_new) manager->objectDestroy(h);
    for (HandleList* list : m_touched) manager->validate(*list);
    m_new.clear();
    return {};
  }
  const std::size_t n = m_new.size();
  for (const Handle& h : m_new) {
    Object* object = handleToObjPtr(h);
    object->m_damage = m_hit.damage / static_cast<float>(n);
    object->m_sourceId = m_sourceId;
    object->countDecalTriangles();
    m_stats->addScar(h);
  }
  if (n > 0) m_stats->recordScarTime(m_type, m_time);
  std::vector<Handle> made;
  made.swap(m_new);
  return made;
}

// ---- point scars ---------------------------------------------------------------------------------

namespace BattleScarPoint {

std::unique_ptr<BattleScarManager::Type> Type::creator(const std::string& name) { return std::make_unique<Type>(name); }

Type::Type(const std::string& name) : BattleScarManager::Type(name), m_renderer(std::make_unique<BattleScarRenderer>()) {}

Type::~Type() { releaseTextures(m_textures); }

bool Type::load(LuaConfig& config, std::string* why) {
  config.GetInt("version", m_version);
  config.GetFloat("radius", m_radius);
  config.GetFloat("scarProbability", m_scarProbability);
  float angle = 0.0f, distance = 0.0f;
  if (!requiredFloat(config, "shallowAngleDeg", angle, m_name, why)) return false;
  m_shallowAngleCos = std::cos(angle * 3.14159265358979f / 180.0f);
  if (!requiredFloat(config, "minScarDist", distance, m_name, why)) return false;
  m_minScarDistSqr = distance * distance;
  if (!requiredInt(config, "textureOrient", m_textureOrient, m_name, why)) return false;
  if (m_textureOrient != 0 && m_textureOrient != 1)
    return fail(why, "Invalid battle scar type (" + m_name + ").  Unknown orientation " + std::to_string(m_textureOrient) + ".");

  const std::string& folder = scarFolder();
  auto add = [&](const std::string& name, float size) {
    Texture* texture = loadScarTexture(folder, name, &BattleScarUtil::clearBorderCB, clampToEdgeWrap, clampToEdgeWrap,
                                       clampToEdgeWrap);
    if (texture == nullptr) return false;
    m_textures.push_back(texture);
    m_textureNames.push_back(name);
    m_textureSizes.push_back(size);
    return true;
  };
  if (m_version == 1) {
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
      entry.textureClass = textureClass == 1 ? 1 : 0;
      m_fxs.push_back(entry);
    });
  }
  std::erase_if(m_fxs, [](const FXEntry& entry) { return entry.name.empty(); });
  for (const FXEntry& entry : m_fxs) precache(entry.name);
  return true;
}

void Type::renderBegin() const { m_renderer->begin(&m_textures); }
void Type::renderEnd() const { m_renderer->end(); }

BattleScarManager::Object* Type::createObject(void* storage, const Handle& self) { return new (storage) Obj(this, self); }
int Type::objectSize() const { return static_cast<int>(sizeof(Obj)); }

void Type::reloadTextures() {
  for (Texture* texture : m_textures)
    reloadScarTexture(texture, &BattleScarUtil::clearBorderCB, clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
}

bool Type::randIgnore() const {
  return !(static_cast<double>(scarRandom().hashRandom()) / 4294967296.0 < static_cast<double>(m_scarProbability));
}

bool Type::ignoreDamage(const BattleScarManager::DamageInfo& hit, float, const HandleList* list, const matrix4& joint) const {
  if (list == nullptr || list->empty()) return false;
  matrix4 inverse = joint;
  inverse.Invert();
  const vector3 local = hit.position * inverse;
  for (const Handle& h : *list)
    if (const Object* object = handleToObjPtr(h); object != nullptr && object->inProximity(local, m_minScarDistSqr))
      return true;
  return false;
}

void Type::damageBegin(const BattleScarManager::DamageInfo& hit, float time, int triangleCap, uint64_t sourceId,
                       BattleScarStats& stats) {
  m_hit = hit;
  m_time = time;
  m_sourceId = sourceId;
  m_stats = &stats;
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
    m_effect = std::min(static_cast<int>(drawUnit(random) * static_cast<float>(m_fxs.size())), static_cast<int>(m_fxs.size()) - 1);
    m_effectSize = m_radius + drawUnit(random) * m_fxs[m_effect].size;
    textureClass = m_fxs[m_effect].textureClass;
  }
  int start = textureClass == 1 ? m_heavyStart : 0;
  int count = textureClass == 1 ? m_heavyCount : m_lightCount;
  // A heavy effect without heavy textures marks with the light ones.
  if (count == 0) start = 0, count = m_lightCount;
  m_textureIndex = start + std::min(static_cast<int>(static_cast<float>(count) * drawUnit(random)), count - 1);
  const float size = m_textureIndex < static_cast<int>(m_textureSizes.size()) ? m_textureSizes[m_textureIndex] : 0.0f;
  m_scarRadius = std::max(m_radius, size) + drawUnit(random) * std::min(m_radius, size);
}

bool Type::onDamage(BattleScarManager::DamageTarget& target) {
  // A mark of no size would cut nothing and divide by zero in the projection.
  if (m_abort || !(m_scarRadius > 0.0f) || target.mesh == nullptr || target.list == nullptr) return false;
  const LocalHit local = toJoint(m_hit, target.transform);
  if (!onDamagePoint(target, local.position)) return false;
  m_touched.push_back(target.list);
  ++m_marksMade;
  return true;
}

bool Type::onDamagePoint(BattleScarManager::DamageTarget& target, const vector3& local) {
  BattleScarManager* manager = BattleScarManager::instance();
  DecalManager* decals = manager != nullptr ? manager->getDecalManager() : nullptr;
  if (decals == nullptr) return false;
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
  BattleScarUtil::pruneUntexturedTris(cut.vertices, cut.triIndices, cut.refTris, true, true);
  BattleScarUtil::pruneNonIncidentFaces(-m_normal, cut.vertices, cut.triIndices, cut.refTris);
  if (cut.triIndices.empty()) {
    manager->objectDestroy(handle);
    return false;
  }
  Decal* decal = object->createDecal();
  decal->mesh = decals->DecalNew();
  if (decal->mesh == nullptr || !decal->mesh->SetMesh(target.mesh, cut.vertices, cut.triIndices, cut.refTris)) {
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
  target.list->push_back(handle);
  m_new.push_back(handle);
  m_trianglesUsed += static_cast<int>(cut.triIndices.size() / 3);
  return true;
}

bool Type::assignUVs(const vector3& local, BattleScarUtil::TempMesh& cut, Object::History& history) {
  static std::vector<float> s_weights;
  s_weights.clear();
  const float radiusSqr = m_scarRadius * m_scarRadius;
  const float total = BattleScarUtil::triListAreaInSphere(cut.vertices, cut.triIndices, local, radiusSqr, 16,
                                                          0.05f * 3.14159265358979f * radiusSqr, s_weights, nullptr);
  BattleScarUtil::normalizeTriAreas(s_weights, total);
  // The hit's first mark chooses the frame and scale; its later marks share them.
  if (m_marksMade == 0) {
    m_normal = BattleScarUtil::averageNormal(cut.vertices, cut.triIndices, s_weights);
    // The orientation was checked when the file loaded.
    if (m_textureOrient == 1)
      BattleScarUtil::shipAlignUV(m_normal, m_uAxis, m_vAxis, scarRandom());
    else
      BattleScarUtil::randomOrient(m_normal, m_uAxis, m_vAxis, scarRandom());
    m_textureScale = BattleScarUtil::averageTexScale(m_normal, cut.vertices, cut.triIndices, s_weights);
  }
  if (m_textureScale > 3.5f) return false;
  BattleScarUtil::projectUVs(local, m_normal, m_uAxis, m_vAxis, m_textureScale, m_textureScale, m_scarRadius, cut.vertices,
                             &history.frame, &history.centre);
  return true;
}

void Type::eventAbortCleanup() {
  BattleScarManager* manager = BattleScarManager::instance();
  if (manager != nullptr) {
    for (const Handle& h : m_new) manager->objectDestroy(h);
    for (HandleList* list : m_touched) manager->validate(*list);
  }
  m_new.clear();
}

void Type::damageEnd() {
  if (m_abort || m_trianglesUsed > m_triangleBudget) {
    eventAbortCleanup();
    return;
  }
  const std::size_t n = m_new.size();
  if (n == 0) return;
  for (const Handle& h : m_new) {
    Object* object = handleToObjPtr(h);
    object->m_damage = m_hit.damage / static_cast<float>(n);
    object->m_sourceId = m_sourceId;
    object->countDecalTriangles();
    m_stats->addScar(h);
  }
  m_stats->recordScarTime(this, m_time);
  if (m_effect >= 0)
    if (Object* first = handleToObjPtr(m_new.front()))
      BattleScarUtil::createFX(*first, m_fxs[m_effect].name.c_str(), m_effectSize);
  m_new.clear();
}

void Obj::display() {
  const auto* type = static_cast<const Type*>(m_type);
  for (const Decal* decal : m_decals) type->renderer().add(decal->mesh, m_transform, m_alpha);
}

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
  std::vector<Texture*> mask{m_dashMask};
  releaseTextures(mask);
}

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
  int dashes = 0;
  for (const std::string& name : readNames(config, "dashTextures")) {
    Texture* texture =
        loadScarTexture(folder, name, &BattleScarUtil::clearTopBotBorderCB, repeatWrap, clampToEdgeWrap, clampToEdgeWrap);
    if (texture == nullptr) continue;
    ++dashes;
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
  m_dashMask = loadScarTexture(folder, "dashMask.tga", &BattleScarUtil::clearLeftRightBorderCB, clampToEdgeWrap,
                               repeatWrap, clampToEdgeWrap);

  config.GetFloat("fxProbability", m_fxProbability);
  m_fxs = readNames(config, "fxs");
  std::erase_if(m_fxs, [](const std::string& name) { return name.empty(); });
  for (const std::string& name : m_fxs) precache(name);
  m_transitionFXs = readNames(config, "transitionFXs");
  std::erase_if(m_transitionFXs, [](const std::string& name) { return name.empty(); });
  return true;
}

void Type::renderBegin() const { m_renderer->begin(&m_textures); }
void Type::renderEnd() const { m_renderer->end(); }

BattleScarManager::Object* Type::createObject(void* storage, const Handle& self) { return new (storage) Obj(this, self); }
int Type::objectSize() const { return static_cast<int>(sizeof(Obj)); }

void Type::reloadTextures() {
  for (std::size_t i = 0; i < m_textures.size(); ++i) {
    if (m_isDash[i])
      reloadScarTexture(m_textures[i], &BattleScarUtil::clearTopBotBorderCB, repeatWrap, clampToEdgeWrap, clampToEdgeWrap);
    else
      reloadScarTexture(m_textures[i], &BattleScarUtil::clearBorderCB, clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
  }
  reloadScarTexture(m_dashMask, &BattleScarUtil::clearLeftRightBorderCB, clampToEdgeWrap, repeatWrap, clampToEdgeWrap);
}

bool Type::healthLimitDamage(float time, const BattleScarStats& stats) const {
  return time - stats.getLastScarTime(this) > 1.0f;
}

bool Type::ignoreDamage(const BattleScarManager::DamageInfo& hit, float, const HandleList* list, const matrix4& joint) const {
  if (list == nullptr || list->empty()) return false;
  matrix4 inverse = joint;
  inverse.Invert();
  const vector3 local = hit.position * inverse;
  for (const Handle& h : *list)
    if (const Object* object = handleToObjPtr(h); object != nullptr && object->inProximity(local, m_minScarDistSqr))
      return true;
  return false;
}

void Type::damageBegin(const BattleScarManager::DamageInfo& hit, float time, int, uint64_t sourceId, BattleScarStats& stats) {
  m_stats = &stats;
  m_time = time;
  // Marks with the first dot texture until trails grow along their hits.
  m_cutter.begin(*this, hit, time, sourceId, stats, m_radius, 0);
}

bool Type::onDamage(BattleScarManager::DamageTarget& target) { return m_cutter.cut(target); }

void Type::damageEnd() {
  const std::vector<Handle> made = m_cutter.end();
  if (made.empty() || m_transitionFXs.empty()) return;
  // One of the transition effects always marks a hit that scarred.
  const std::size_t pick = std::min<std::size_t>(
      static_cast<std::size_t>(drawUnit(scarRandom()) * static_cast<float>(m_transitionFXs.size())),
      m_transitionFXs.size() - 1);
  if (Object* first = handleToObjPtr(made.front())) BattleScarUtil::createFX(*first, m_transitionFXs[pick].c_str(), m_radius);
}

void Obj::display() {
  const auto* type = static_cast<const Type*>(m_type);
  for (const Decal* decal : m_decals) type->renderer().add(decal->mesh, m_transform, m_alpha);
}

bool Obj::inProximity(const vector3& point, float distanceSqr) const {
  for (const Decal* decal : m_decals)
    if (decal->distanceSqr(point) < distanceSqr) return true;
  return false;
}

}  // namespace BattleScarTrail
