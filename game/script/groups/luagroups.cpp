/*
 * Lets level scripts ask where a named squadron group stands among nebulae and dust clouds, and
 * watch whether one group's lead ship fires a weapon at another's. The luateam functions take
 * plain names, look up the world's managers afresh on each call and treat a missing manager as a
 * negative answer or a no-op. Nebula and dust-cloud questions share the same templates, which
 * differ only in the manager passed in. The fire watch takes two calls in order: one library's
 * action creates it, then the other's query polls it and consumes it once triggered. Two static
 * library objects bind these functions into a script state.
 */
#include "game/script/groups/luagroups.h"

#include <vector>

#include "core/debug.h"
#include "game/ships/dustcloud.h"
#include "game/ships/nebula.h"
#include "game/squadrons/sobgroup.h"
#include "game/squadrons/squadron.h"
#include "game/weapons/weaponfireevent.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "lua/luabinding.h"

namespace {

// Constructing these two objects is what enters the libraries in the registry, so LuaLibMan has to
// be usable during static initialisation.
LuaTeamQueryLib s_query;
LuaTeamActionsLib s_actions;

// The first ship of the group's first squadron that has ships; null for none.
Sob* firstShip(const SOBGroup& group) {
  // Null entries and squadrons without ships are passed over, so the answer can move to another
  // ship as squadrons empty or the group's order changes.
  for (Squadron* squadron : group.getSquadrons()) {
    if (squadron != nullptr && squadron->getShipCount() > 0) return squadron->getShips()[0];
  }
  return nullptr;
}

// The shooter and the victim of a watch: false, and the first unknown name reported, when a
// group is unknown; true with nulls where a group has no ship.
bool watchedShips(const char* group, const char* target, Sob*& shooter, Sob*& victim) {
  // Cleared before any lookup, so the callers' pointers are null on the failing path too.
  shooter = victim = nullptr;
  SOBGroupManager* manager = SOBGroupManager::ofWorld();
  const SOBGroup* attackers = manager != nullptr && group != nullptr ? manager->getSOBGroup(group) : nullptr;
  const SOBGroup* targets = manager != nullptr && target != nullptr ? manager->getSOBGroup(target) : nullptr;
  if (attackers == nullptr || targets == nullptr) {
    // When both names are unknown only the shooter's group is reported; a null name is printed as
    // empty text.
    const char* missing = attackers == nullptr ? group : target;
    dbTracef("SobGroup_SetFiredAtSobGroup: could not find sobgroup (%s)", missing != nullptr ? missing : "");
    return false;
  }
  shooter = firstShip(*attackers);
  victim = firstShip(*targets);
  return true;
}

// The named group; null, reported by the calling function, when the world has none.
SOBGroup* findSobGroup(const char* function, const char* name) {
  SOBGroupManager* manager = SOBGroupManager::ofWorld();
  SOBGroup* group = manager != nullptr && name != nullptr ? manager->getSOBGroup(name) : nullptr;
  if (group == nullptr) dbTracef("%s: could not find sobgroup (%s)", function, name != nullptr ? name : "");
  return group;
}

// The squadrons of the group that are awake.
std::vector<Squadron*> awakeSquadrons(const SOBGroup& group) {
  // Builds a new list, so a caller may strike entries from it without touching the group itself.
  std::vector<Squadron*> awake;
  for (Squadron* squadron : group.getSquadrons())
    if (squadron != nullptr && !squadron->isSleeping()) awake.push_back(squadron);
  return awake;
}

// Whether an awake squadron of the group is inside one of the listed environment groups.
template <class Manager>
bool anyInside(const char* function, Manager* manager, const char* group, const char* names) {
  // The group is looked up before the manager is tested, so an unknown group name is reported even
  // when there is no manager.
  const SOBGroup* squadrons = findSobGroup(function, group);
  if (squadrons == nullptr || manager == nullptr) return false;
  std::vector<typename Manager::Group*> listed;
  // A failed parse ends the question here with false, whatever was already listed.
  if (!TokenizeGroups(names, listed, function, *manager)) return false;
  const std::vector<Squadron*> awake = awakeSquadrons(*squadrons);
  for (const auto* environment : listed)
    if (environment->areAnySquadronsInside(awake)) return true;
  return false;
}

// Whether an awake squadron of the group, not launching, is inside none of the listed groups.
template <class Manager>
bool anyOutside(const char* function, Manager* manager, const char* group, const char* names) {
  const SOBGroup* squadrons = findSobGroup(function, group);
  if (squadrons == nullptr || manager == nullptr) return false;
  std::vector<typename Manager::Group*> listed;
  if (!TokenizeGroups(names, listed, function, *manager)) return false;
  // This copy is whittled down by each listed environment in turn. With A, B and C awake, a first
  // group holding A and a second holding C leave B, so the answer is true. If no listed name was
  // known, nothing is struck out and one awake squadron is enough for true.
  std::vector<Squadron*> outside = awakeSquadrons(*squadrons);
  for (const auto* environment : listed) environment->removeSquadronsInside(outside);
  return !outside.empty();
}

// Adds to the group the player's squadrons inside the environment group of exactly that name.
template <class Manager>
void addInside(const char* function, const char* kind, Manager* manager, const char* group, const char* name,
               int playerIndex) {
  // The name is looked up whole, not split at commas, so a list such as "a,b" is sought as one
  // group name.
  const auto* environment = manager != nullptr && name != nullptr ? manager->findGroup(name) : nullptr;
  if (environment == nullptr) {
    dbTracef("%s: could not find %s (%s)", function, kind, name != nullptr ? name : "");
    return;
  }
  // Reached only once the environment is known, so a call with both names unknown reports just the
  // environment.
  SOBGroup* out = findSobGroup(function, group);
  if (out == nullptr) return;
  // Gathered into a separate list first, so the group is changed only after the environment has
  // been fully read. No awake filter is applied here, unlike in the two questions above.
  std::vector<Squadron*> inside;
  environment->getSquadronsInside(inside, playerIndex);
  for (Squadron* squadron : inside) out->addSquadronToSOBGroup(squadron);
}

}  // namespace

namespace luateam {

bool SobGroup_AreAnySquadronsInsideNebula(const char* group, const char* nebulae) {
  return anyInside("SobGroup_AreAnySquadronsInsideNebula", NebulaGroupManager::current(), group, nebulae);
}

bool SobGroup_AreAnySquadronsOutsideNebula(const char* group, const char* nebulae) {
  return anyOutside("SobGroup_AreAnySquadronsOutsideNebula", NebulaGroupManager::current(), group, nebulae);
}

void SobGroup_GetSquadronsInsideNebula(const char* group, const char* nebula, int playerIndex) {
  addInside("SobGroup_GetSquadronsInsideNebula", "nebula", NebulaGroupManager::current(), group, nebula, playerIndex);
}

bool SobGroup_AreAnySquadronsInsideDustCloud(const char* group, const char* clouds) {
  return anyInside("SobGroup_AreAnySquadronsInsideDustCloud", DustCloudGroupManager::current(), group, clouds);
}

bool SobGroup_AreAnySquadronsOutsideDustCloud(const char* group, const char* clouds) {
  return anyOutside("SobGroup_AreAnySquadronsOutsideDustCloud", DustCloudGroupManager::current(), group, clouds);
}

void SobGroup_GetSquadronsInsideDustCloud(const char* group, const char* cloud, int playerIndex) {
  addInside("SobGroup_GetSquadronsInsideDustCloud", "DustCloud", DustCloudGroupManager::current(), group, cloud,
            playerIndex);
}

bool SobGroup_SetFiredAtSobGroup(const char* group, const char* target, const char* weaponName) {
  Sob* shooter = nullptr;
  Sob* victim = nullptr;
  WeaponFireEvents* events = weaponFireEvents();
  // watchedShips stands first in the condition so that unknown names are reported even when no
  // event store exists.
  if (!watchedShips(group, target, shooter, victim) || shooter == nullptr || victim == nullptr || events == nullptr)
    return false;
  // The watch is keyed by the two ship ids and the weapon name, not by the groups, so it stays
  // with these ships if the groups change later.
  return events->add(shooter->getSobID(), victim->getSobID(), weaponName != nullptr ? weaponName : "") != nullptr;
}

bool SobGroup_HasFiredAtSobGroup(const char* group, const char* target, const char* weaponName) {
  Sob* shooter = nullptr;
  Sob* victim = nullptr;
  WeaponFireEvents* events = weaponFireEvents();
  if (!watchedShips(group, target, shooter, victim) || shooter == nullptr || victim == nullptr || events == nullptr)
    return false;
  // The ships are worked out again on each call, so a watch is found only while the same two ships
  // still come first in their groups and the weapon name is the same.
  WeaponFireEvent* watch = events->find(shooter->getSobID(), victim->getSobID(), weaponName != nullptr ? weaponName : "");
  if (watch == nullptr || !watch->m_eventTriggered) return false;
  // Taking the watch out makes the answer true once per watch: the next poll finds none and
  // returns false until SobGroup_SetFiredAtSobGroup is called again. An untriggered watch is left
  // in place above.
  events->remove(watch);
  return true;
}

}  // namespace luateam

LuaTeamQueryLib::LuaTeamQueryLib() { LuaLibMan::AddLibrary(kName, this); }
LuaTeamQueryLib::~LuaTeamQueryLib() { LuaLibMan::RemLibrary(kName, this); }
LuaTeamQueryLib& LuaTeamQueryLib::instance() { return s_query; }

// Each binding is stored against this config, which lets DeRegister drop them together; the quoted
// name is the one scripts call.
bool LuaTeamQueryLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_GetSquadronsInsideNebula",
                                              &luateam::SobGroup_GetSquadronsInsideNebula, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_AreAnySquadronsInsideNebula",
                                              &luateam::SobGroup_AreAnySquadronsInsideNebula, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_AreAnySquadronsOutsideNebula",
                                              &luateam::SobGroup_AreAnySquadronsOutsideNebula, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_GetSquadronsInsideDustCloud",
                                              &luateam::SobGroup_GetSquadronsInsideDustCloud, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_AreAnySquadronsInsideDustCloud",
                                              &luateam::SobGroup_AreAnySquadronsInsideDustCloud, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_AreAnySquadronsOutsideDustCloud",
                                              &luateam::SobGroup_AreAnySquadronsOutsideDustCloud, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_HasFiredAtSobGroup", &luateam::SobGroup_HasFiredAtSobGroup, ""));
  return true;
}

bool LuaTeamQueryLib::DeRegister(LuaConfig& config) {
  // Clears what Register stored for this config; the library itself stays in the registry until
  // its destructor runs.
  ClearLuaBindingObj(config);
  return true;
}

LuaTeamActionsLib::LuaTeamActionsLib() { LuaLibMan::AddLibrary(kName, this); }
LuaTeamActionsLib::~LuaTeamActionsLib() { LuaLibMan::RemLibrary(kName, this); }
LuaTeamActionsLib& LuaTeamActionsLib::instance() { return s_actions; }

// Kept apart from the query library, so a script state needs both libraries open to start a watch
// and then poll it.
bool LuaTeamActionsLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SobGroup_SetFiredAtSobGroup", &luateam::SobGroup_SetFiredAtSobGroup, ""));
  return true;
}

bool LuaTeamActionsLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

// The calls have no effect beyond referring to the two statics, whose constructors do the
// registering.
void luaGroupLibrariesInstall() {
  // Naming the objects keeps them, and so their registration, in the program.
  (void)LuaTeamQueryLib::instance();
  (void)LuaTeamActionsLib::instance();
}
