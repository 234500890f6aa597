#include "game/players/teamcolourregistry.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/savegame/savegamedata.h"
#include "lua/luaconfig.h"

namespace {

TeamColourRegistry* s_teamColours = nullptr;

// Records the load created that no registry has adopted yet. While the load runs it answers
// for them (a failed load deletes them); after a whole load the registry does.
std::vector<TeamColour*>& unadopted() {
  static std::vector<TeamColour*> s_records;
  return s_records;
}

// Deletes the pending records the load no longer answers for, and forgets the others.
void dropUnadopted() {
  std::vector<TeamColour*> pending;
  pending.swap(unadopted());
  for (TeamColour* colour : pending)
    if (!colour->isMadeByLoad()) delete colour;
}

}  // namespace

const SaveData TeamColourRegistry::kRows[1] = {
    VR2_SAVE_ROW(TeamColourRegistry, m_teamColours, 1, 0, SK_PtrVector, 0),
};

namespace {

// Reads three numbers of an array into the colour's red, green and blue; false when it has fewer.
bool readRGB(LuaConfig& config, const char* name, vector4& colour) {
  float rgb[3];
  if (config.GetFloatArray(name, rgb, 3) < 3) return false;
  colour = vector4(rgb[0], rgb[1], rgb[2], 1.0f);
  return true;
}

void writeRGB(LuaConfig& config, const char* name, const vector4& colour) {
  const double rgb[3] = {colour.x, colour.y, colour.z};
  config.SetNumberArray(name, rgb, 3);
}

}  // namespace

TeamColourRegistry::TeamColourRegistry() : m_default(std::make_unique<TeamColour>(-1, false)) {}

TeamColourRegistry::~TeamColourRegistry() {
  for (TeamColour* colour : m_teamColours) delete colour;
}

TeamColourRegistry* TeamColourRegistry::Instance() { return s_teamColours; }

uint32_t TeamColourRegistry::AddTeamColour(const TeamColour& colour) {
  m_teamColours.push_back(new TeamColour(colour));
  return static_cast<uint32_t>(m_teamColours.size() - 1);
}

const TeamColour& TeamColourRegistry::GetTeamColour(uint32_t handle) const {
  return IsValidHandle(handle) ? *m_teamColours[handle] : *m_default;
}

bool TeamColourRegistry::ModifyTeamColour(uint32_t handle, const TeamColour& colour) {
  if (!IsValidHandle(handle)) return false;
  *m_teamColours[handle] = colour;
  return true;
}

void TeamColourRegistry::SavePersistentData(LuaConfig& config) const {
  config.PushTableEx("TeamColours");
  char key[16];
  for (std::size_t i = 0; i < m_teamColours.size(); ++i) {
    const TeamColour& colour = *m_teamColours[i];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(i + 1));
    config.PushTableEx(key);
    writeRGB(config, "baseColour", colour.getBaseColour());
    writeRGB(config, "stripeColour", colour.getStripeColour());
    config.SetString("badgeTexName", colour.getBadgeTextureName().c_str());
    writeRGB(config, "trailColour", colour.getTrailColour());
    // Empty: the generated texture.
    config.SetString("trailTexName", colour.getTrailColourTextureName().c_str());
    config.PopTable();
  }
  config.PopTable();
}

void TeamColourRegistry::LoadPersistentData(LuaConfig& config) {
  if (!config.DoesExist("TeamColours")) return;
  m_persistentBase = GetCount();
  config.PushTable("TeamColours");
  // The sub-tables in the ascending order of their numbers, whatever order the walk gives.
  std::vector<std::pair<long, std::string>> keys;
  LuaConfig::Iterator it;
  while (config.NextEntry(it)) {
    if (it.type != LuaConfig::LT_TABLE) continue;
    char* end = nullptr;
    const long number = std::strtol(it.key.c_str(), &end, 10);
    if (end == it.key.c_str() || *end != '\0') continue;
    keys.emplace_back(number, it.key);
  }
  std::sort(keys.begin(), keys.end());
  for (const auto& [number, key] : keys) {
    config.PushTable(key.c_str());
    TeamColour colour(-1, false);
    vector4 base = colour.getBaseColour();
    vector4 stripe = colour.getStripeColour();
    vector4 trail = colour.getTrailColour();
    readRGB(config, "baseColour", base);
    readRGB(config, "stripeColour", stripe);
    readRGB(config, "trailColour", trail);
    std::string badge = colour.getBadgeTextureName();
    config.GetString("badgeTexName", badge);
    // A file written before the trail texture was kept has no name: the default stays.
    std::string trailTexture;
    const bool hasTrailTexture = config.GetString("trailTexName", trailTexture);
    config.PopTable();
    colour.setTeamColours(base, stripe);
    colour.setTrailColour(trail);
    colour.setBadgeTexture(badge.c_str());
    // An empty name is the generated texture; a name that does not load keeps the default,
    // with the drawing's warning.
    if (hasTrailTexture && trailTexture.empty())
      colour.clearTrailColourTexture();
    else if (hasTrailTexture)
      colour.setTrailColourTexture(trailTexture.c_str());
    AddTeamColour(colour);
  }
  config.PopTable();
}

bool TeamColourRegistry::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "TeamColourRegistry", kRows, 1);
}

bool TeamColourRegistry::restore(SaveGameData* data) {
  std::vector<TeamColour*> old;
  old.swap(m_teamColours);
  for (TeamColour* colour : old) delete colour;
  if (!restoreDescribed(data, "TeamColourRegistry", kRows, 1)) {
    // References the load resolved are not ours until every one is known to be a record the
    // load made for us.
    m_teamColours.clear();
    return false;
  }
  auto& pending = unadopted();
  std::vector<TeamColour*> adopted;
  for (TeamColour* colour : m_teamColours) {
    auto found = std::find(pending.begin(), pending.end(), colour);
    if (found == pending.end()) {
      // A reference to another kind of object, or one colour listed twice.
      m_teamColours = std::move(adopted);
      return data->fail("TeamColourRegistry: m_teamColours refers to an object that is no team colour of this save");
    }
    adopted.push_back(*found);
    pending.erase(found);
  }
  m_teamColours = std::move(adopted);
  return true;
}

bool TeamColourRegistry::Startup() {
  dropUnadopted();
  if (s_teamColours) return false;
  s_teamColours = new TeamColourRegistry;
  return true;
}

bool TeamColourRegistry::Shutdown() {
  dropUnadopted();
  if (!s_teamColours) return false;
  delete s_teamColours;
  s_teamColours = nullptr;
  return true;
}

bool TeamColourRegistry::SaveSingleton(SaveGameData* data, SaveType type) {
  return s_teamColours ? s_teamColours->save(data, type) : true;
}

bool TeamColourRegistry::RestoreSingleton(SaveGameData* data) {
  if (!s_teamColours) s_teamColours = new TeamColourRegistry;
  // Records left unadopted stay until the game ends: the object database still fills them.
  return s_teamColours->restore(data);
}

SaveObject* TeamColourRegistry::saveGameConstructTeamColour(SaveGameData* data) {
  unadopted().push_back(new TeamColour(data));
  return unadopted().back();
}

void TeamColourRegistry::forgetUnadopted(const TeamColour* colour) {
  std::vector<TeamColour*>& pending = unadopted();
  pending.erase(std::remove(pending.begin(), pending.end(), colour), pending.end());
}
