#include "game/script/groups/luagroups.h"

#include "core/debug.h"
#include "game/squadrons/sobgroup.h"
#include "game/squadrons/squadron.h"
#include "game/weapons/weaponfireevent.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "lua/luabinding.h"

namespace {

LuaTeamQueryLib s_query;
LuaTeamActionsLib s_actions;

// The first ship of the group's first squadron that has ships; null for none.
Sob* firstShip(const SOBGroup& group) {
  for (Squadron* squadron : group.getSquadrons()) {
    if (squadron != nullptr && squadron->getShipCount() > 0) return squadron->getShips()[0];
  }
  return nullptr;
}

// The shooter and the victim of a watch: false, and the first unknown name reported, when a
// group is unknown; true with nulls where a group has no ship.
bool watchedShips(const char* group, const char* target, Sob*& shooter, Sob*& victim) {
  shooter = victim = nullptr;
  SOBGroupManager* manager = SOBGroupManager::ofWorld();
  const SOBGroup* attackers = manager != nullptr && group != nullptr ? manager->getSOBGroup(group) : nullptr;
  const SOBGroup* targets = manager != nullptr && target != nullptr ? manager->getSOBGroup(target) : nullptr;
  if (attackers == nullptr || targets == nullptr) {
    const char* missing = attackers == nullptr ? group : target;
    dbTracef("SobGroup_SetFiredAtSobGroup: could not find sobgroup (%s)", missing != nullptr ? missing : "");
    return false;
  }
  shooter = firstShip(*attackers);
  victim = firstShip(*targets);
  return true;
}

}  // namespace

namespace luateam {

bool SobGroup_SetFiredAtSobGroup(const char* group, const char* target, const char* weaponName) {
  Sob* shooter = nullptr;
  Sob* victim = nullptr;
  WeaponFireEvents* events = weaponFireEvents();
  if (!watchedShips(group, target, shooter, victim) || shooter == nullptr || victim == nullptr || events == nullptr)
    return false;
  return events->add(shooter->getSobID(), victim->getSobID(), weaponName != nullptr ? weaponName : "") != nullptr;
}

bool SobGroup_HasFiredAtSobGroup(const char* group, const char* target, const char* weaponName) {
  Sob* shooter = nullptr;
  Sob* victim = nullptr;
  WeaponFireEvents* events = weaponFireEvents();
  if (!watchedShips(group, target, shooter, victim) || shooter == nullptr || victim == nullptr || events == nullptr)
    return false;
  WeaponFireEvent* watch = events->find(shooter->getSobID(), victim->getSobID(), weaponName != nullptr ? weaponName : "");
  if (watch == nullptr || !watch->m_eventTriggered) return false;
  events->remove(watch);
  return true;
}

}  // namespace luateam

LuaTeamQueryLib::LuaTeamQueryLib() { LuaLibMan::AddLibrary(kName, this); }
LuaTeamQueryLib::~LuaTeamQueryLib() { LuaLibMan::RemLibrary(kName, this); }
LuaTeamQueryLib& LuaTeamQueryLib::instance() { return s_query; }

bool LuaTeamQueryLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_HasFiredAtSobGroup", &luateam::SobGroup_HasFiredAtSobGroup, ""));
  return true;
}

bool LuaTeamQueryLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

LuaTeamActionsLib::LuaTeamActionsLib() { LuaLibMan::AddLibrary(kName, this); }
LuaTeamActionsLib::~LuaTeamActionsLib() { LuaLibMan::RemLibrary(kName, this); }
LuaTeamActionsLib& LuaTeamActionsLib::instance() { return s_actions; }

bool LuaTeamActionsLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_SetFiredAtSobGroup", &luateam::SobGroup_SetFiredAtSobGroup, ""));
  return true;
}

bool LuaTeamActionsLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

void luaGroupLibrariesInstall() {
  // Naming the objects keeps them, and so their registration, in the program.
  (void)LuaTeamQueryLib::instance();
  (void)LuaTeamActionsLib::instance();
}
