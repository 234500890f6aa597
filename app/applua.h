#pragma once
// The application's Lua: the standard libraries, the rule system and the six application
// libraries of the global state; the 23 game libraries it carries while a game runs; where
// script output and interpreter errors go; the campaign manager; and the application's own
// libraries "luaappmisc" and "luagamesettings".
//
// Libraries are registered by name (LuaLibMan); a name no library has yet is skipped, as its
// owner adds it later. Main thread only; nothing here is fatal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LuaConfig;

/// The application's libraries, in registration order.
extern const char* const kAppLuaLibraries[6];
/// The game's libraries, in registration order.
extern const char* const kGameLuaLibraries[23];

/// Set by scripts (EnableBuildInBadges): the player set-up screen offers the built-in badges.
extern bool g_enableBuiltInBadges;

namespace AppLua {
/// Opens base, string and math, then io (confined to the aliases); the debug console learns
/// every global registered or cleared; starts the rule system; registers the application
/// libraries. True.
bool Initialize(LuaConfig* state);
/// Stops the rule system and removes the application libraries. True.
bool Shutdown(LuaConfig* state);
/// Runs the rules with a step of 0.1 s.
void Run();
}  // namespace AppLua

namespace GameLua {
/// Registers the game libraries into the application's global state. True.
bool Initialize();
/// Removes them again, in the same order. True.
bool Shutdown();
}  // namespace GameLua

namespace AppInitNS {
/// Row "LuaPrintFunction": fills the script layer's text up-calls, so that errors always reach
/// the trace and print only with "luatrace". True.
bool SetupLuaPrintFunction();
/// Writes text as one trace line, verbatim.
void App_luaTraceFunc(const char* text);
/// Drops text.
void App_luaPrintFunc(const char* text);
}  // namespace AppInitNS

/// The campaign manager: it exists between its start-up and shut-down rows.
class CampaignMan {
 public:
  /// Creates the manager, then the campaign system. True.
  static bool Initialize();
  /// Stops the campaign system, then frees the manager. True.
  static bool Shutdown();
  /// Closes the open campaign and starts the named one. True.
  static bool SetCampaign(const char* name);
  /// The manager, or null outside its rows.
  static CampaignMan* Instance();

 private:
  int32_t m_value = 0;
  std::vector<std::string> m_campaigns;
};

/// The text of GetVersionInfo.
const char* GetVersionInfo();
