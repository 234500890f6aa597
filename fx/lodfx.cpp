/*
 * Chooses which effect to spawn for a distance and whether to spawn it at all. LodFX turns an
 * effect name and a position into the name of the effect to use there, reading a level-of-detail
 * script on first use and caching it. CullFX looks up an effect type, asks its predicates in turn
 * and counts the outcomes until a task clears the counts. The two are independent singletons that
 * share only the camera position, and lodfxInstall registers their startup and shutdown with the
 * application.
 */
#include "fx/lodfx.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "app/appsystems.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "game/view/camera/cameracommand.h"
#include "lua/luaconfig.h"

namespace {

LodFX* s_lod = nullptr;
CullFX* s_cull = nullptr;

// Short effects are not worth spawning beyond this distance from the camera.
constexpr float kCullDistanceSquared = 3000.0f * 3000.0f;
constexpr float kCullShortestKept = 6.0f;

// Refuses short effects far from the camera.
class SimpleCull final : public CullFX::CullPred {
 public:
  // Both conditions must hold for a refusal: 4000 units away a type with a maximum duration of 0.5
  // is refused and one of 6 is kept. At exactly 3000 units everything still passes.
  bool Test(const FXManager::Type* type, const vector3& position, float) override {
    const vector3 d = position - fxCameraPosition();
    return !(dot(d, d) > kCullDistanceSquared && type->GetMaximumDuration() < kCullShortestKept);
  }
};

// Reads one entry of `lods` (the current table); false when a field has the wrong type.
bool ReadEntry(LuaConfig& config, std::string& fx, float& distance) {
  // Missing fields are allowed: no fx leaves an empty name and no distance leaves 0. Only a field
  // of another type fails the entry.
  fx.clear();
  distance = 0.0f;
  const LuaConfig::LuaType fxType = config.GetType("fx");
  if (fxType == LuaConfig::LT_STRING) {
    if (!config.GetString("fx", fx)) return false;
  } else if (fxType != LuaConfig::LT_NIL) {
    return false;
  }
  const LuaConfig::LuaType distanceType = config.GetType("distance");
  if (distanceType == LuaConfig::LT_NUMBER) return config.GetFloat("distance", distance);
  return distanceType == LuaConfig::LT_NIL;
}

}  // namespace

vector3 fxCameraPosition() {
  // Without a camera command, distances are measured from the world's origin.
  return g_pCameraCommand != nullptr ? g_pCameraCommand->getCamera().getPosition() : vector3::zero;
}

// ---------------------------------------------------------------------------------------------
// EffectLod

EffectLod::EffectLod() = default;
EffectLod::~EffectLod() = default;

void EffectLod::SetName(const char* name) { m_name = name != nullptr ? name : ""; }

void EffectLod::Add(const char* fx, float distance) {
  m_entries.push_back(Entry{fx != nullptr ? fx : "", distance});
  // Find relies on ascending distances. The stable sort keeps entries of equal distance in the
  // order added, so the first of them wins.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
}

// A distance is the far limit of its entry, inclusive. With entries at 500 and 2000, 500 gives the
// first, 1200 the second and 2500 null. The pointer belongs to the entry and dies with it.
const char* EffectLod::Find(float distance) const {
  for (const Entry& entry : m_entries)
    if (entry.distance >= distance) return entry.fx.c_str();
  return nullptr;
}

void EffectLod::PrecacheFX() const {
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr) return;
  for (const Entry& entry : m_entries) manager->TypePrecache(entry.fx.c_str());
}

// ---------------------------------------------------------------------------------------------
// LodFX

LodFX::LodFX() = default;

bool LodFX::Startup() {
  if (s_lod != nullptr) return false;
  s_lod = new LodFX();
  return true;
}

bool LodFX::Shutdown() {
  if (s_lod != nullptr) s_lod->Flush();
  delete s_lod;
  s_lod = nullptr;
  return true;
}

LodFX* LodFX::Instance() { return s_lod; }

std::unique_ptr<EffectLod> LodFX::LoadLod(const char* name) {
  auto lod = std::make_unique<EffectLod>();
  lod->SetName(name);
  char path[1024];
  std::snprintf(path, sizeof path, "data:art/fxlod/%s.lod", name);
  LuaConfig config("");
  // Without a description the effect is used unchanged at every distance.
  if (FilePath::GetFileType(path, SM_Read) != FILEPATH_TYPE_FILE || !config.LoadFile(path)) {
    // FLT_MAX as the limit lets this single entry match any finite distance.
    lod->Add(name, FLT_MAX);
    return lod;
  }
  if (config.GetType("lods") != LuaConfig::LT_TABLE) {
    dbTracef("LodFX -- %s: no table lods", path);
    return nullptr;
  }
  config.PushTable("lods");
  LuaConfig::Iterator entry;
  bool ok = true;
  // One bad entry stops the loop and rejects the whole description, not just that entry.
  while (ok && config.NextEntry(entry)) {
    std::string fx;
    float distance = 0.0f;
    ok = entry.type == LuaConfig::LT_TABLE;
    if (ok) {
      config.PushTable(entry.key.c_str());
      ok = ReadEntry(config, fx, distance);
      config.PopTable();
    }
    if (ok) lod->Add(fx.c_str(), distance);
    else dbTracef("LodFX -- %s: lods.%s is no entry (fx string, distance number)", path, entry.key.c_str());
  }
  config.PopTable();
  return ok ? std::move(lod) : nullptr;
}

const EffectLod* LodFX::Lookup(const char* name, bool precache) {
  const unsigned long key = m_names.GetKey(name);
  const auto found = m_cache.find(key);
  if (found != m_cache.end()) return found->second.get();
  std::unique_ptr<EffectLod> lod = LoadLod(name);
  // A failed load is not cached, so the next call for the name reads the file again.
  if (lod == nullptr) return nullptr;
  // Precaching happens only on the call that loads the name; a cached one has returned above.
  if (precache) lod->PrecacheFX();
  return m_cache.emplace(key, std::move(lod)).first->second.get();
}

const char* LodFX::GetFX(const char* name, const vector3& position) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  const vector3 d = position - fxCameraPosition();
  const EffectLod* lod = Lookup(name, false);
  if (lod == nullptr) return nullptr;
  // A forced distance of 0 picks the nearest entry. The returned name points into the cache, so it
  // must not be kept across Flush.
  return lod->Find(m_forceFull ? 0.0f : std::sqrt(dot(d, d)));
}

void LodFX::Precache(const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  Lookup(name, true);
}

void LodFX::Flush() { m_cache.clear(); }

// ---------------------------------------------------------------------------------------------
// CullFX

CullFX::CullFX() = default;

bool CullFX::Startup() {
  if (s_cull != nullptr) return false;
  s_cull = new CullFX();
  s_cull->m_reset.startTask("CullFX_StatsReset", 1.0f, TaskType_NonDeterministic);
  s_cull->m_preds.push_back(std::make_unique<SimpleCull>());
  return true;
}

bool CullFX::Shutdown() {
  if (s_cull != nullptr) {
    s_cull->m_preds.clear();
    // The task writes to the counts of its owner, so it is stopped before the owner is deleted.
    s_cull->m_reset.stopTask();
  }
  delete s_cull;
  s_cull = nullptr;
  return true;
}

CullFX* CullFX::Instance() { return s_cull; }

bool CullFX::Test(const char* type, const vector3& position, float value) {
  FXManager* manager = FXManager::Instance();
  const FXManager::Type* found = manager != nullptr && type != nullptr ? manager->TypeGet(type) : nullptr;
  if (found == nullptr) {
    m_stats[StatNotFound] += 1.0f;
    return false;
  }
  // The first refusal ends the test, so each call raises exactly one of the three counts.
  for (const auto& pred : m_preds) {
    if (!pred->Test(found, position, value)) {
      m_stats[StatCulled] += 1.0f;
      return false;
    }
  }
  m_stats[StatAllowed] += 1.0f;
  return true;
}

int32_t CullFX::StatsReset::taskFunction(float) {
  std::fill(std::begin(m_owner.m_stats), std::end(m_owner.m_stats), 0.0f);
  return 0;
}

// ---------------------------------------------------------------------------------------------

bool lodfxInstall() {
  bool ok = AppSystemInstall<bool()>(CallName::LodFX_Startup, &LodFX::Startup);
  // With &= the later installs still run after one has failed; && would skip them.
  ok &= AppSystemInstall<bool()>(CallName::LodFX_Shutdown, &LodFX::Shutdown);
  ok &= AppSystemInstall<bool()>(CallName::CullFX_Startup, &CullFX::Startup);
  ok &= AppSystemInstall<bool()>(CallName::CullFX_Shutdown, &CullFX::Shutdown);
  return ok;
}
