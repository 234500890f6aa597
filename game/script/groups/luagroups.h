#pragma once
// The group libraries a match's scripts reach named squadron groups through, opened by name in
// the game's script state while a game runs. This build holds their weapon-fire watches:
// - "luateamactions": "SobGroup_SetFiredAtSobGroup" (group, target, weapon name) starts
//   watching whether the first ship of the group's first squadron with ships fires the weapon
//   of that exact name (letter case included) at the like ship of target. True when the watch
//   exists afterwards (a second call for the same three keeps the one watch); false when either
//   group has no ship.
// - "luateamquery": "SobGroup_HasFiredAtSobGroup" (group, target, weapon name) answers true
//   once for a watch that has seen its shot: the watch is then taken out of the world and
//   deleted. False while it has not, without a watch, or when either group has no ship.
// A group name the world does not know is reported, with the first unknown name, as
// "SobGroup_SetFiredAtSobGroup: could not find sobgroup (%s)", and the answer is false.
// "luateamquery" also asks where a group's squadrons are among the nebulae and dust clouds:
// - "SobGroup_AreAnySquadronsInsideNebula" (group, names): true when an awake squadron of the
//   group is inside one of the nebula groups listed, names separated by commas (TokenizeGroups:
//   unknown names reported and skipped; a name longer than 254 characters is reported and the
//   answer is false). "SobGroup_AreAnySquadronsOutsideNebula" (group, names): true when an awake
//   squadron of the group, not launching, is inside none of them.
// - "SobGroup_GetSquadronsInsideNebula" (group, name, player): adds to the group, without
//   emptying it, the player's squadrons inside the nebula group of exactly that name.
// - The three "...DustCloud" twins ask the same of the dust-cloud groups.
// Their unknown groups are reported as "<function>: could not find sobgroup (%s)", an unknown
// single name as "SobGroup_GetSquadronsInsideNebula: could not find nebula (%s)" or
// "SobGroup_GetSquadronsInsideDustCloud: could not find DustCloud (%s)"; the answer is then false.
// Main thread only; outside a match every call answers false.

#include <cstdint>

#include "lua/lualibrary.h"

class LuaTeamQueryLib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luateamquery";
  LuaTeamQueryLib();
  ~LuaTeamQueryLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaTeamQueryLib& instance();
};

class LuaTeamActionsLib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luateamactions";
  LuaTeamActionsLib();
  ~LuaTeamActionsLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaTeamActionsLib& instance();
};

namespace luateam {
/// The functions the libraries bind, callable from the program too.
bool SobGroup_SetFiredAtSobGroup(const char* group, const char* target, const char* weaponName);
bool SobGroup_HasFiredAtSobGroup(const char* group, const char* target, const char* weaponName);
bool SobGroup_AreAnySquadronsInsideNebula(const char* group, const char* nebulae);
bool SobGroup_AreAnySquadronsOutsideNebula(const char* group, const char* nebulae);
void SobGroup_GetSquadronsInsideNebula(const char* group, const char* nebula, int playerIndex);
bool SobGroup_AreAnySquadronsInsideDustCloud(const char* group, const char* clouds);
bool SobGroup_AreAnySquadronsOutsideDustCloud(const char* group, const char* clouds);
void SobGroup_GetSquadronsInsideDustCloud(const char* group, const char* cloud, int playerIndex);
}  // namespace luateam

/// Makes sure both libraries are in the registry (they enter it as the program starts).
void luaGroupLibrariesInstall();
