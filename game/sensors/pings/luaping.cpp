/*
 * Gives Lua scripts five functions that create, label, describe and remove pings. The two adding
 * functions resolve a script's name to a volume or a ship group, localise the description and pass
 * both to the ping manager, returning the new ping's id. Scripts hand that id back to the other
 * functions, and 0 stands for no ping throughout. A static library object enrols itself with the
 * Lua library manager, and its Register binds the functions into a config.
 */
#include "game/sensors/pings/luaping.h"

#include <cwchar>
#include <string>

#include "core/debug.h"
#include "core/localizer.h"
#include "game/sensors/pings/pings.h"
#include "game/squadrons/sobgroup.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "lua/luabinding.h"

namespace {

constexpr unsigned long kTextChars = 1024;

// A null text or a failed conversion gives an empty string. The buffer starts zero-filled at full
// length, so the final resize cuts it back to the characters before the first terminator.
std::wstring localised(const char* text) {
  std::wstring out(kTextChars, L'\0');
  if (text == nullptr || !Localizer::ConvertLocIDToLocalized(text, out.data(), kTextChars)) out[0] = L'\0';
  out.resize(std::wcslen(out.c_str()));
  return out;
}

// Searches only the awake volumes and returns the first whose name matches exactly, so a duplicate
// name further on is never reached. The cast relies on the list holding nothing but volumes.
Volume* findVolume(const char* name) {
  if (universe == nullptr || name == nullptr) return nullptr;
  const Selection& volumes = universe->getAwakeSobsOfType(SobType::Volume);
  for (uint32_t i = 0; i < volumes.size(); ++i) {
    auto* volume = static_cast<Volume*>(volumes[i]);
    if (volume->getVolumeName() == name) return volume;
  }
  return nullptr;
}

unsigned pingAddPoint(const char* description, const char* type, const char* volumeName) {
  Volume* volume = findVolume(volumeName);
  if (volume == nullptr) {
    dbTracef("Ping_AddPoint: could not find volume (%s)", volumeName != nullptr ? volumeName : "");
    return 0;
  }
  PingManager* pings = PingManager::Instance();
  return pings != nullptr ? pings->addOwnerPing(localised(description), type, volume) : 0u;
}

unsigned pingAddSobGroup(const char* description, const char* type, const char* groupName) {
  SOBGroupManager* groups = SOBGroupManager::ofWorld();
  SOBGroup* group = groups != nullptr && groupName != nullptr ? groups->getSOBGroup(groupName) : nullptr;
  if (group == nullptr) {
    dbTracef("Ping_AddSobGroup: could not find sobgroup (%s)", groupName != nullptr ? groupName : "");
    return 0;
  }
  // Flattens the squadrons into one list of ships. A group that exists but has no ships yields 0
  // without a trace, unlike an unknown name.
  Selection ships(2u);
  for (Squadron* squadron : group->getSquadrons()) ships.append(squadron->getShips());
  PingManager* pings = PingManager::Instance();
  if (ships.empty() || pings == nullptr) return 0;
  return pings->addSelectionPingList(localised(description), type, ships);
}

// The manager of a ping id other than 0; null with a trace for 0.
PingManager* managerFor(unsigned id, const char* function) {
  if (id == 0) {
    dbTracef("%s: invalid PingID", function);
    return nullptr;
  }
  return PingManager::Instance();
}

void pingRemove(unsigned id) {
  if (PingManager* pings = managerFor(id, "Ping_Remove")) pings->removePing(id);
}

void pingLabelVisible(unsigned id, bool visible) {
  if (PingManager* pings = managerFor(id, "Ping_LabelVisible")) pings->setPingLabel(id, visible);
}

void pingAddDescription(unsigned id, unsigned line, const char* text) {
  PingManager* pings = managerFor(id, "Ping_AddDescription");
  if (pings != nullptr && line <= 3) pings->setPingDescription(id, static_cast<int>(line), localised(text));
}

// Constructed during static initialisation, which adds the library; its destructor removes it at
// exit.
LuaPingLib s_pings;

}  // namespace

LuaPingLib::LuaPingLib() { LuaLibMan::AddLibrary(kName, this); }
LuaPingLib::~LuaPingLib() { LuaLibMan::RemLibrary(kName, this); }
LuaPingLib& LuaPingLib::instance() { return s_pings; }

bool LuaPingLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Ping_AddPoint", &pingAddPoint, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Ping_AddSobGroup", &pingAddSobGroup, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Ping_Remove", &pingRemove, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Ping_LabelVisible", &pingLabelVisible, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Ping_AddDescription", &pingAddDescription, ""));
  return true;
}

bool LuaPingLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

void luaPingLibraryInstall() {
  // Naming the object keeps it, and so its registration, in the program.
  (void)LuaPingLib::instance();
}
