/*
 * Gives scripts the CPU_ functions, which look into and steer the computer players. Register binds
 * them to a script state and DeRegister takes them away again. The calls turn a player number into
 * its computer player through cpuOf each time, so no such pointer is held between them; for a
 * number without one they do nothing or answer 0, false or null. The variable and run functions
 * involve two script states: the one that calls, and the computer player's own, where the
 * variables are read and the text runs.
 */
#include "game/ai/luacpulib.h"

#include <cmath>
#include <memory>
#include <vector>
#include <string>

#include "core/debug.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpumanagers.h"
#include "game/ai/cpuresourcemanager.h"
#include "game/ai/cpuplayer.h"
#include "game/ai/cputarget.h"
#include "game/session/gameobj.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"

namespace {

LuaCPULib s_library;

/// The target type of targets named by scripts.
constexpr int32_t kScriptTarget = 3;

// While this is null the game object answers; a look-up set by a test replaces it entirely, even
// where it returns null.
CpuPlayer* (*s_lookup)(unsigned long player) = nullptr;

VR2CpuPlayer* cpuOf(int player) {
  // Tested before the cast to unsigned long, which would turn -1 into a huge player number.
  if (player < 0) return nullptr;
  // The dynamic_cast gives null for a null pointer and for a computer player of another class, so
  // callers need one test only.
  if (s_lookup != nullptr) return dynamic_cast<VR2CpuPlayer*>(s_lookup(static_cast<unsigned long>(player)));
  GameObj* game = GameObj::Instance();
  return game != nullptr ? dynamic_cast<VR2CpuPlayer*>(game->GetCPUPlayer(static_cast<unsigned long>(player))) : nullptr;
}

CpuFleetCommand* fleetOf(int player) {
  VR2CpuPlayer* cpu = cpuOf(player);
  return cpu != nullptr ? cpu->getFleetCommand() : nullptr;
}

bool CPU_Exist(int player) { return cpuOf(player) != nullptr; }

void CPU_SetDebug(int player, bool on) {
  if (VR2CpuPlayer* cpu = cpuOf(player)) cpu->setDebug(on);
}

void CPU_SetDebugPlayer(int player, int debugPlayer) {
  if (VR2CpuPlayer* cpu = cpuOf(player)) cpu->setDebugPlayer(debugPlayer);
}

void CPU_SetDebugMode(int player, int mode) {
  // Modes outside 0 to kNumModes - 1 are dropped and the old mode stays. Register publishes
  // kNumModes, so a script can keep within the range.
  if (mode < 0 || mode >= VR2CpuPlayer::kNumModes) return;
  if (VR2CpuPlayer* cpu = cpuOf(player)) cpu->setDebugMode(mode);
}

int CPU_GetDebugFlag(int player) {
  VR2CpuPlayer* cpu = cpuOf(player);
  return cpu != nullptr ? cpu->getDebugFlag() : 0;
}

void CPU_SetDebugFlag(int player, int flags) {
  if (VR2CpuPlayer* cpu = cpuOf(player)) cpu->setDebugFlag(flags);
}

bool CPU_IsDebugFlagSet(int player, int mask) {
  VR2CpuPlayer* cpu = cpuOf(player);
  return cpu != nullptr && cpu->isDebugFlagSet(mask);
}

}  // namespace

// The two variable readers print through the calling state's "print" (the script layer's
// output), so each state gets its own pair.
struct LuaCPULib::VarReader {
  // The state the reader was registered with, not owned. Register sets it, and DeRegister uses it
  // to find the readers to delete.
  LuaConfig* caller = nullptr;
  double GetVar(int player, const char* name) const;
  const char* GetVarString(int player, const char* name) const;
};

namespace {

double CPU_GetVar(LuaConfig* caller, int player, const char* name) {
  VR2CpuPlayer* cpu = cpuOf(player);
  LuaConfig* state = cpu != nullptr ? cpu->getLuaConfig() : nullptr;
  if (state == nullptr) {
    caller->RunString("print(\"aigetvar: error AI has no state\")", false);
    return 0.0;
  }
  double value = 0.0;
  // Only a variable that is a number counts: one holding the string "5" gives 0.0. A caller cannot
  // tell a missing variable from one that is 0.
  if (state->GetType(name) != LuaConfig::LT_NUMBER || !state->GetDouble(name, value)) return 0.0;
  return value;
}

// The answer is kept here until the next call; Lua copies it when it takes it, so an earlier
// answer never changes.
std::string s_varString;

const char* CPU_GetVarString(LuaConfig* caller, int player, const char* name) {
  VR2CpuPlayer* cpu = cpuOf(player);
  LuaConfig* state = cpu != nullptr ? cpu->getLuaConfig() : nullptr;
  if (state == nullptr) {
    caller->RunString("print(\"aigetvarstring: error AI has no state\")", false);
    return nullptr;
  }
  // A variable that holds a number is refused here, though Lua itself would readily turn it into
  // text.
  if (state->GetType(name) != LuaConfig::LT_STRING || !state->GetString(name, s_varString)) return nullptr;
  return s_varString.c_str();
}

void CPU_Enable(int player, bool on) {
  if (VR2CpuPlayer* cpu = cpuOf(player)) cpu->Enable(on);
}

void CPU_EnableAll(bool on) {
  // Without a universe the count is 0 and nothing happens. Players without a computer player are
  // passed over by the null answer of cpuOf.
  const int count = universe != nullptr ? static_cast<int>(universe->playerCount()) : 0;
  for (int player = 0; player < count; ++player) CPU_Enable(player, on);
}

// Script errors are reported by the state itself; the game goes on.
void CPU_DoString(int player, const char* text) {
  VR2CpuPlayer* cpu = cpuOf(player);
  // The text runs in the computer player's state, so it sees that state's variables and not the
  // caller's.
  if (LuaConfig* state = cpu != nullptr ? cpu->getLuaConfig() : nullptr) state->RunString(text, false);
}

void CPU_DoFile(int player, const char* path) {
  VR2CpuPlayer* cpu = cpuOf(player);
  if (LuaConfig* state = cpu != nullptr ? cpu->getLuaConfig() : nullptr) state->LoadFile(path);
}

const SquadronList* (*s_groupLookup)(const char* name) = nullptr;

// The named squadron group; this build's world keeps no named groups, so without a test's
// look-up every name is unknown.
const SquadronList* findSobGroup(const char* name) {
  return s_groupLookup != nullptr && name != nullptr ? s_groupLookup(name) : nullptr;
}

// The group's squadrons of that player, in the group's order, go to (or leave) its computer
// player; the group itself is left as it is.
void handOver(int player, const SquadronList& group, bool add) {
  VR2CpuPlayer* cpu = cpuOf(player);
  if (cpu == nullptr) return;
  // The squadrons are gathered first, so the group is not being walked while AddSquadron or
  // RemoveSquadron runs. With owners 0, 1, 0 and player 0, the first and third are handed over.
  std::vector<Squadron*> own;
  for (Squadron* squadron : group)
    if (squadron != nullptr && squadron->getPlayerIndex() == player) own.push_back(squadron);
  for (Squadron* squadron : own) {
    if (add) {
      cpu->AddSquadron(squadron);
    } else {
      cpu->RemoveSquadron(squadron);
    }
  }
}

void CPU_AddSobGroup(int player, const char* name) {
  const SquadronList* group = findSobGroup(name);
  if (group == nullptr) {
    dbTracefAux("CPU_AddSobGroup: could not find sobgroup (%s)", name);
    return;
  }
  handOver(player, *group, true);
}

void CPU_RemoveSobGroup(int player, const char* name) {
  const SquadronList* group = findSobGroup(name);
  if (group == nullptr) {
    dbTracefAux("CPU_RemoveSobGroup: could not find sobgroup (%s)", name);
    return;
  }
  handOver(player, *group, false);
}

// A group without squadrons gives no target: the answer is 0 and nothing is added.
double CPU_AddDefendSobGroup(int player, const char* name, int priority) {
  CpuFleetCommand* fleet = fleetOf(player);
  if (fleet == nullptr) return 0.0;
  const SquadronList* group = findSobGroup(name);
  if (group == nullptr) {
    dbTracefAux("CPU_AddDefendSobGroup: could not find sobgroup (%s)", name);
    return 0.0;
  }
  if (group->empty() || (*group)[0] == nullptr) return 0.0;
  // Only the group's first squadron becomes the target. The id goes back as a double, which holds
  // every 32-bit integer exactly, so a script can pass it on to CPU_RemoveDefendTarget or
  // CPU_SetDefendTargetRadius.
  return static_cast<double>(fleet->AddDefendTarget((*group)[0], priority, kScriptTarget));
}

double CPU_AddDefendTarget(int player, const char* volumeName, int priority) {
  CpuFleetCommand* fleet = fleetOf(player);
  const Volume* volume = fleet != nullptr && universe != nullptr ? FindAwakeVolume(*universe, volumeName) : nullptr;
  if (volume == nullptr) return 0.0;
  // The target gets the volume's position at this moment; the volume's shape and size play no
  // part.
  return static_cast<double>(fleet->AddDefendTarget(volume->getPosition(), priority, kScriptTarget));
}

void CPU_RemoveDefendTarget(int player, unsigned long id) {
  if (CpuFleetCommand* fleet = fleetOf(player)) fleet->RemoveDefendTarget(static_cast<uint32_t>(id));
}

void CPU_SetAttackTargetPriority(int player, int type, int priority) {
  if (CpuFleetCommand* fleet = fleetOf(player)) fleet->ChangeAttackTargetPriority(type, priority);
}

void CPU_SetDefendTargetPriority(int player, int type, int priority) {
  // Targets added by scripts have type 3. Register publishes names for the types 0 to 2 only, so a
  // script gives the 3 as a number.
  if (CpuFleetCommand* fleet = fleetOf(player)) fleet->ChangeDefendTargetPriority(type, priority);
}

void CPU_SetDefendTargetRadius(int player, unsigned long id, float radius) {
  if (CpuFleetCommand* fleet = fleetOf(player)) fleet->SetDefendTargetRadius(static_cast<uint32_t>(id), radius);
}

void CPU_SetDefendTargetCapturePriority(int player, unsigned long id) {
  if (CpuFleetCommand* fleet = fleetOf(player)) fleet->SetMarineDefendTarget(static_cast<uint32_t>(id));
}

void CPU_RemoveResourceBlob(int player, const char* volumeName) {
  VR2CpuPlayer* cpu = cpuOf(player);
  CpuResourceManager* resources = cpu != nullptr ? cpu->getCommon().m_resourceManager : nullptr;
  const Volume* volume = resources != nullptr && universe != nullptr ? FindAwakeVolume(*universe, volumeName) : nullptr;
  if (volume == nullptr) return;
  // Stays in force for a volume that is neither a sphere nor an axis-aligned box.
  float radius = 1000.0f;
  if (volume->getVolumeType() == Volume::TypeSphere) {
    radius = volume->sphereRadius();
  } else if (volume->getVolumeType() == Volume::TypeAxisAlignBox) {
    vector3 low, high;
    volume->boxCorners(low, high);
    const vector3 size = high - low;
    // The whole corner-to-corner diagonal serves as the radius: a box of 300 by 400 by 1200 gives
    // 1300.
    radius = std::sqrt(dot(size, size));
  }
  resources->removeBlobsInSphere(volume->getPosition(), radius);
}

}  // namespace

// The script passes only player and name; the reader adds the calling state, which the plain
// function needs for its error message.
double LuaCPULib::VarReader::GetVar(int player, const char* name) const { return CPU_GetVar(caller, player, name); }
const char* LuaCPULib::VarReader::GetVarString(int player, const char* name) const {
  return CPU_GetVarString(caller, player, name);
}

// s_library is a static object, so this registration happens during static initialization, without
// a call from the game.
LuaCPULib::LuaCPULib() { LuaLibMan::AddLibrary(kName, this); }
LuaCPULib::~LuaCPULib() { LuaLibMan::RemLibrary(kName, this); }
LuaCPULib& LuaCPULib::instance() { return s_library; }
void LuaCPULib::setLookupForTests(CpuPlayer* (*lookup)(unsigned long player)) { s_lookup = lookup; }
void LuaCPULib::setSobGroupLookupForTests(const SquadronList* (*lookup)(const char* name)) { s_groupLookup = lookup; }

bool LuaCPULib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  config.SetNumber("TT_MotherShip", TT_MotherShip);
  config.SetNumber("TT_Builder", TT_Builder);
  config.SetNumber("TT_Refinery", TT_Refinery);
  const auto bind = [&](const char* name, auto function) {
    StoreLuaBindingObj(config, LuaBinding::Bind(c, name, function, ""));
  };
  bind("CPU_Exist", &CPU_Exist);
  bind("CPU_SetDebug", &CPU_SetDebug);
  bind("CPU_SetDebugPlayer", &CPU_SetDebugPlayer);
  bind("CPU_SetDebugMode", &CPU_SetDebugMode);
  bind("CPU_GetDebugFlag", &CPU_GetDebugFlag);
  bind("CPU_SetDebugFlag", &CPU_SetDebugFlag);
  bind("CPU_IsDebugFlagSet", &CPU_IsDebugFlagSet);
  // Each registration gets a reader of its own. The bindings are given its address, which stays
  // put when m_readers grows, because the vector holds pointers and not the readers themselves.
  m_readers.push_back(std::make_unique<VarReader>());
  const VarReader* reader = m_readers.back().get();
  m_readers.back()->caller = c;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "CPU_GetVar", reader, &VarReader::GetVar, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "CPU_GetVarString", reader, &VarReader::GetVarString, ""));
  bind("CPU_Enable", &CPU_Enable);
  bind("CPU_EnableAll", &CPU_EnableAll);
  bind("CPU_DoString", &CPU_DoString);
  bind("CPU_DoFile", &CPU_DoFile);
  bind("CPU_AddSobGroup", &CPU_AddSobGroup);
  bind("CPU_RemoveSobGroup", &CPU_RemoveSobGroup);
  bind("CPU_AddDefendTarget", &CPU_AddDefendTarget);
  bind("CPU_RemoveDefendTarget", &CPU_RemoveDefendTarget);
  bind("CPU_AddDefendSobGroup", &CPU_AddDefendSobGroup);
  bind("CPU_SetAttackTargetPriority", &CPU_SetAttackTargetPriority);
  bind("CPU_SetDefendTargetPriority", &CPU_SetDefendTargetPriority);
  bind("CPU_SetDefendTargetRadius", &CPU_SetDefendTargetRadius);
  bind("CPU_SetDefendTargetCapturePriority", &CPU_SetDefendTargetCapturePriority);
  bind("CPU_RemoveResourceBlob", &CPU_RemoveResourceBlob);
  config.SetNumber("kNumModes", VR2CpuPlayer::kNumModes);
  return true;
}

bool LuaCPULib::DeRegister(LuaConfig& config) {
  // The bindings were made with raw pointers to the readers, so they go first and the readers
  // after them.
  ClearLuaBindingObj(config);
  std::erase_if(m_readers, [&config](const std::unique_ptr<VarReader>& r) { return r->caller == &config; });
  return true;
}

// Does no work beyond naming the library object, whose constructor does the registering. A call
// from elsewhere makes a linker take this object file out of a static library, so that the
// constructor runs at all.
void aiLuaLibrariesInstall() { (void)LuaCPULib::instance(); }
