/*
 * Keeps one row per command kind, pairing a fixed name with an icon that is filled in at start-up,
 * and a separate list of order names. commandIconsStartup matches the keys of a Lua table against
 * the row names and stores what the interface's makeIcon returns; commandIconsShutdown hands those
 * icons back through releaseIcon. The lookups check their index first, so a value outside a table
 * yields an empty string or null instead of a read past the end.
 */
#include "game/commands/commandinfo.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "base/tkstring.h"
#include "game/squadrons/upcalls.h"

namespace {

constexpr const char* kCommandIconFile = "data:UI\\CommandIcons\\CommandIcons.lua";

struct CommandInfo {
  UIGraphicTexture2D* icon;
  const char* name;
};

// Row 21 repeats "Parade"; the icon loader stops at the first matching row, so it never gets one.
std::array<CommandInfo, NUMBER_CommandTypes> g_commandInfo = {{
    {nullptr, "Idle"},       {nullptr, "Move"},         {nullptr, "Attack"},
    {nullptr, "Build"},      {nullptr, "Dock"},         {nullptr, "Resource"},
    {nullptr, "Launch"},     {nullptr, "WaypointMove"}, {nullptr, "Parade"},
    {nullptr, "Guard"},      {nullptr, "Capture"},      {nullptr, "Hyperspace"},
    {nullptr, "MoveToSob"},  {nullptr, "FormHyperspaceGate"}, {nullptr, "HyperspaceViaGate"},
    {nullptr, "Repair"},     {nullptr, "Retire"},       {nullptr, "Despawn"},
    {nullptr, "LayMines"},   {nullptr, "Salvage"},      {nullptr, "AttackMove"},
    {nullptr, "Parade"},
}};

// Indexed by order type, with a numbering of its own: "Idle" is 6 here but 0 in the command table.
// The empty strings hold places 45, 47 and 48, which keeps "Pause" at 49.
constexpr const char* kOrderNames[] = {
    "NoOrder", "Move", "Attack", "Build", "Dock", "Resource", "Idle", "WaypointMove", "Launch",
    "ToggleAutoLaunch", "Parade", "Alliance", "AllianceTransfer", "Research", "Halt", "CancelResearch",
    "PauseResearch", "PauseBuild", "MoveToTopOfBuildQueue", "MoveToTopOfResearchQueue", "FormStrikeGroup",
    "SetTactics", "Guard", "Capture", "Hyperspace", "Scuttle", "MoveToSob", "FormHyperspaceGate",
    "HyperspaceViaGate", "SensorPing", "Repair", "Cloak", "HyperspaceOffMap", "Retire", "SetRallyPoint",
    "Despawn", "LayMines", "DefenseField", "Kamikaze", "RetireSubSystems", "Salvage", "LeaveStrikeGroup",
    "AttackMove", "AddToStrikeGroup", "TempWaypointMove", "", "Chat", "", "", "Pause",
};

bool inTable(CommandType type) {
  const auto row = static_cast<int>(type);
  return row >= 0 && row < NUMBER_CommandTypes;
}

}  // namespace

const char* commandNameGet(CommandType type) {
  return inTable(type) ? g_commandInfo[static_cast<std::size_t>(type)].name : "";
}

UIGraphicTexture2D* commandIconGet(CommandType type) {
  return inTable(type) ? g_commandInfo[static_cast<std::size_t>(type)].icon : nullptr;
}

bool commandIconsStartup() {
  LuaConfig config("");
  // The icons are decoration: without them the game still runs.
  if (!config.LoadFile(kCommandIconFile)) {
    dbTracef("commandIconsStartup: could not load %s; command icons stay empty", kCommandIconFile);
    return true;
  }
  // The interface makes the icons (SquadronsUpCalls.makeIcon).
  const SquadronsUpCalls& calls = squadronsUpCalls();
  config.PushTable("icons");
  LuaConfig::Iterator entry;
  while (config.NextEntry(entry) && entry.type == LuaConfig::LT_TABLE) {
    for (CommandInfo& row : g_commandInfo) {
      if (lstrcmpi(entry.key.c_str(), row.name) != 0) continue;
      // makeIcon reads the entry's own table, so it is pushed for the call and popped again before
      // the walk over "icons" goes on.
      config.PushTable(entry.key.c_str());
      UIGraphicTexture2D* icon = calls.makeIcon(config);
      config.PopTable();
      // Two keys that differ in case alone, or a second start-up, reach a row that already has an
      // icon; the old one is released before the pointer is overwritten.
      if (row.icon != nullptr) calls.releaseIcon(row.icon);
      row.icon = icon;
      break;
    }
  }
  config.PopTable();
  return true;
}

bool commandIconsShutdown() {
  for (CommandInfo& row : g_commandInfo) {
    if (row.icon != nullptr) squadronsUpCalls().releaseIcon(row.icon);
    // With the pointer cleared, a second shutdown releases nothing twice and commandIconGet
    // answers null.
    row.icon = nullptr;
  }
  return true;
}

const char* orderNameGet(int orderType) {
  constexpr int count = static_cast<int>(sizeof kOrderNames / sizeof kOrderNames[0]);
  return orderType >= 0 && orderType < count ? kOrderNames[orderType] : "";
}
