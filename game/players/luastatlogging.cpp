/*
 * Opens the game statistics to Lua scripts as global functions. Register makes one StatScript
 * adaptor for a state, keeps it in a shared list and binds the names of kFunctionNames to its
 * methods by position. A script call then runs through its binding to the adaptor, which checks
 * some arguments, asks the StatLogging singleton and answers 0 when there is none. The bindings
 * are given the adaptor's address, so DeRegister clears them before it drops the adaptor.
 */
#include "game/players/luastatlogging.h"

#include <cstring>
#include <memory>
#include <vector>

#include "game/players/statlogging.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"

namespace {

// The functions of one state: each reads the singleton as it is when called, and knows its
// state to refuse bad arguments with a script error there.
class StatScript {
 public:
  explicit StatScript(LuaConfig* config) : m_config(config) {}
  LuaConfig* config() const { return m_config; }

  // A state can outlast the statistics or open before them, so a missing singleton reads as 0, as
  // in the queries below.
  int32_t TotalDuration() const { return stats() != nullptr ? stats()->TotalDuration() : 0; }
  uint32_t PlayerCount() const { return stats() != nullptr ? static_cast<uint32_t>(stats()->PlayerCount()) : 0u; }
  // The id leaves as unsigned and ofPlayer casts it back to int32_t; the two casts keep the bits,
  // so 4294967295 becomes -1 again.
  uint32_t PlayerAt(uint32_t i) const { return stats() != nullptr ? static_cast<uint32_t>(stats()->PlayerAt(i)) : 0u; }

  // The tag comes from a script: only a plain name may reach the file's name.
  void DumpFramesToDisk(const char* tag) const {
    // Refuses "a/b", "a\b", "c:x" and "a..b", while "round2" passes. The test comes before the one
    // for the singleton, so a bad tag is an error even when there are no statistics to write.
    if (std::strpbrk(tag, "/\\:") != nullptr || std::strstr(tag, "..") != nullptr)
      LuaRaiseError(m_config->GetState(), "Stats_DumpFramesToDisk: the tag \"%s\" is not a plain name", tag);
    if (stats() != nullptr) stats()->DumpFramesToDisk(tag);
  }

  // Taking the query as a template argument gives each query a function of its own with the same
  // plain signature, so one method serves the whole per-player group.
  template <int32_t (StatLogging::*Query)(int32_t) const>
  int32_t ofPlayer(uint32_t player) const {
    return stats() != nullptr ? (stats()->*Query)(static_cast<int32_t>(player)) : 0;
  }

  template <int32_t (StatLogging::*Query)(int32_t, uint32_t) const>
  int32_t ofType(uint32_t player, uint32_t type) const {
    // KnownType is asked without an instance, so an unknown id is refused even when no statistics
    // exist and the answer would have been 0.
    if (!StatLogging::KnownType(type))
      LuaRaiseError(m_config->GetState(), "Stats: no type name has the id %u", type);
    return stats() != nullptr ? (stats()->*Query)(static_cast<int32_t>(player), type) : 0;
  }

 private:
  static const StatLogging* stats() { return StatLogging::Instance(); }
  // Not owned. It is also the key by which forget finds the adaptor.
  LuaConfig* m_config;
};

// The adaptors of the states the library is open in.
std::vector<std::unique_ptr<StatScript>>& scripts() {
  // The elements are pointers so that an adaptor keeps its address when the vector grows or closes
  // a gap; the bindings rely on that address.
  static std::vector<std::unique_ptr<StatScript>> s_scripts;
  return s_scripts;
}

// Drops the adaptor of config (one left by a state that closed without deregistering, whose
// address a new state took, included).
void forget(const LuaConfig* config) {
  auto& all = scripts();
  // Without a match nothing is removed, so Register can call this for a state it has not seen
  // before.
  std::erase_if(all, [&](const std::unique_ptr<StatScript>& s) { return s->config() == config; });
}

}  // namespace

// The order is tied to the bind calls in Register: 4 general functions, 30 per player, then 10 per
// player and type. Two names swapped here would still bind, each to the other's query, since the
// check in Register compares the count alone.
const char* const LuaStatLoggingLib::kFunctionNames[44] = {
    "Stats_TotalDuration",          "Stats_PlayerCount",           "Stats_PlayerAt",
    "Stats_DumpFramesToDisk",       "Stats_ResearchTotal",         "Stats_ResearchCount",
    "Stats_ResearchRUValue",        "Stats_EnemyShipsCaptured",    "Stats_OwnShipsCaptured",
    "Stats_TotalKills",             "Stats_TotalLosses",           "Stats_TimeKilled",
    "Stats_SpentRUs",               "Stats_GatheredRUs",           "Stats_GatheredRUAsteroid",
    "Stats_GatheredRUDustCloud",    "Stats_GatheredRUNebula",      "Stats_GatheredRUSalvage",
    "Stats_TributeReceived",        "Stats_TributeDonated",        "Stats_TotalShipsBuilt",
    "Stats_BuildShipsBuilt",        "Stats_HarvestersBuilt",       "Stats_SubsystemsBuilt",
    "Stats_EnemyShipsCapturedInRUs", "Stats_OwnShipsCapturedInRUs", "Stats_TotalKillsInRUs",
    "Stats_TotalLossesInRUs",       "Stats_TotalSquadKillsInRUs",  "Stats_TotalSquadLossesInRUs",
    "Stats_TotalShipsBuiltInRUs",   "Stats_BuildShipsBuiltInRUs",  "Stats_HarvestersBuiltInRUs",
    "Stats_SubsystemsBuiltInRUs",   "Stats_ShipsCreated",          "Stats_ShipsLost",
    "Stats_ShipsFirstBuilt",        "Stats_ShipsCaptured",         "Stats_SquadronsActive",
    "Stats_SquadronsQueued",        "Stats_SquadronsMax",          "Stats_ShipsCreatedInRUs",
    "Stats_ShipsLostInRUs",         "Stats_ShipsCapturedInRUs"};

LuaStatLoggingLib::LuaStatLoggingLib() { LuaLibMan::AddLibrary(kName, this); }
LuaStatLoggingLib::~LuaStatLoggingLib() { LuaLibMan::RemLibrary(kName, this); }

LuaStatLoggingLib& LuaStatLoggingLib::instance() {
  // Built on the first call, so instance() has to run once before the library is in the registry.
  static LuaStatLoggingLib s_library;
  return s_library;
}

bool LuaStatLoggingLib::Register(LuaConfig& config) {
  // Must come before the new adaptor is added: it matches by address and would drop that one too.
  forget(&config);
  scripts().push_back(std::make_unique<StatScript>(&config));
  const StatScript* s = scripts().back().get();
  const char* const* name = kFunctionNames;
  // Each call takes the next name, so the fifth call pairs ResearchTotal with entry 4,
  // "Stats_ResearchTotal".
  auto bind = [&](auto function) { StoreLuaBindingObj(config, LuaBinding::Bind(&config, *name++, s, function, "")); };
  using S = StatScript;
  using L = StatLogging;
  bind(&S::TotalDuration);
  bind(&S::PlayerCount);
  bind(&S::PlayerAt);
  bind(&S::DumpFramesToDisk);
  bind(&S::ofPlayer<&L::ResearchTotal>);
  bind(&S::ofPlayer<&L::ResearchCount>);
  bind(&S::ofPlayer<&L::ResearchRUValue>);
  bind(&S::ofPlayer<&L::EnemyShipsCaptured>);
  bind(&S::ofPlayer<&L::OwnShipsCaptured>);
  bind(&S::ofPlayer<&L::TotalKills>);
  bind(&S::ofPlayer<&L::TotalLosses>);
  bind(&S::ofPlayer<&L::TimeKilled>);
  bind(&S::ofPlayer<&L::SpentRUs>);
  bind(&S::ofPlayer<&L::GatheredRUs>);
  bind(&S::ofPlayer<&L::GatheredRUAsteroid>);
  bind(&S::ofPlayer<&L::GatheredRUDustCloud>);
  bind(&S::ofPlayer<&L::GatheredRUNebula>);
  bind(&S::ofPlayer<&L::GatheredRUSalvage>);
  bind(&S::ofPlayer<&L::TributeReceived>);
  bind(&S::ofPlayer<&L::TributeDonated>);
  bind(&S::ofPlayer<&L::TotalShipsBuilt>);
  bind(&S::ofPlayer<&L::BuildShipsBuilt>);
  bind(&S::ofPlayer<&L::HarvestersBuilt>);
  bind(&S::ofPlayer<&L::SubsystemsBuilt>);
  bind(&S::ofPlayer<&L::EnemyShipsCapturedInRUs>);
  bind(&S::ofPlayer<&L::OwnShipsCapturedInRUs>);
  bind(&S::ofPlayer<&L::TotalKillsInRUs>);
  bind(&S::ofPlayer<&L::TotalLossesInRUs>);
  bind(&S::ofPlayer<&L::TotalSquadKillsInRUs>);
  bind(&S::ofPlayer<&L::TotalSquadLossesInRUs>);
  bind(&S::ofPlayer<&L::TotalShipsBuiltInRUs>);
  bind(&S::ofPlayer<&L::BuildShipsBuiltInRUs>);
  bind(&S::ofPlayer<&L::HarvestersBuiltInRUs>);
  bind(&S::ofPlayer<&L::SubsystemsBuiltInRUs>);
  // From here the functions take a type id after the player.
  bind(&S::ofType<&L::ShipsCreated>);
  bind(&S::ofType<&L::ShipsLost>);
  bind(&S::ofType<&L::ShipsFirstBuilt>);
  bind(&S::ofType<&L::ShipsCaptured>);
  bind(&S::ofType<&L::SquadronsActive>);
  bind(&S::ofType<&L::SquadronsQueued>);
  bind(&S::ofType<&L::SquadronsMax>);
  bind(&S::ofType<&L::ShipsCreatedInRUs>);
  bind(&S::ofType<&L::ShipsLostInRUs>);
  bind(&S::ofType<&L::ShipsCapturedInRUs>);
  // True when the calls above used up the 44 names; with one bind missing, name stops at entry 43
  // and the answer is false.
  return name == kFunctionNames + 44;
}

bool LuaStatLoggingLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  forget(&config);
  return true;
}
