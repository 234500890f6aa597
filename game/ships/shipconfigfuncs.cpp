// The definition functions of ship, subsystem and nebula types.

#include "game/ships/shipconfigfuncs.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/debug.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/ships/shipconfig.h"
#include "game/ships/upcalls.h"
#include "lua.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "lua/sctglobals.h"
#include "base/tkstring.h"

namespace {

// While this is null, solLoadShipPatchList treats each patch as not loadable and adds no markers.
int32_t (*s_patchLoad)(const char*) = nullptr;

// ---- argument reading -------------------------------------------------------------------------------

// Arguments from 3 on: an absent or non-numeric argument reads as 0 (numeric text converts).
float Num(unsigned i) { return sctIsNoParam(i) ? 0.0f : sctGetReal32(i); }
// Anything above 0 is true, so 0.5 switches on, while -1, 0 and an absent argument switch off.
bool Flag(unsigned i) { return Num(i) > 0.0f; }
int32_t Int(unsigned i) {
  // Converting a float outside the integer range is undefined, so the limits are applied before
  // the cast. The tests are negated so that a NaN fails the first one and gives the minimum. The
  // upper limit is 2147483648 because a float cannot hold 2147483647 exactly.
  const float v = Num(i);
  if (!(v > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (!(v < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}
uint32_t Unsigned(unsigned i) { return sctIsNoParam(i) ? 0u : sctGetUdword(i); }

// The definition being filled: the ship type of the instance and its config.
struct ShipDefinition {
  // Both pointers are borrowed from the type being loaded; the struct lives only for the length of
  // one addAbility call.
  SobStatic* sob;
  ShipConfig* config;
  std::string displayed;
};

// Argument 1 must be a ship type that also holds a ShipConfig. The displayed name is fetched once
// here, for use in later failure messages.
ShipDefinition CurrentShip(const char* function) {
  SobStatic* s = solGetSobStatic(1, ST_ShipStatic, function);
  ShipConfig* config = shipConfigOf(s);
  if (config == nullptr) solFail("%s: the type '%s' has no ship configuration", function, s->getName().c_str());
  return {s, config, solDisplayedName(*s)};
}

// Splits a comma-separated list, dropping the blanks that lead each name.
std::vector<std::string> SplitNames(const char* text) {
  // "A, B" gives "A" and "B". Blanks after a name are kept, so "A ,B" gives "A " with its blank,
  // which then has to match a family name exactly as it stands.
  std::vector<std::string> names;
  std::string current;
  bool leading = true;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == ',') {
      names.push_back(current);
      current.clear();
      leading = true;
    } else if (leading && (*c == ' ' || *c == '\t')) {
      continue;
    } else {
      leading = false;
      current.push_back(*c);
    }
  }
  // The last name has no comma behind it and is added here. Empty text therefore yields one empty
  // name, not an empty list, and "A,,B" yields three names.
  names.push_back(current);
  return names;
}

// Turns a family name into its index while the type loads, so that a misspelt name fails the load
// at once. The family lists must exist by then, since the manager is used without a null test.
uint32_t FamilyIndex(FamilyListMgr::ListIndex list, const std::string& name, const ShipDefinition& d, const char* keyword) {
  const int32_t index = FamilyListMgr::instance()->List(list).FindFamilyIndex(name.c_str());
  if (index < 0)
    solFail("%s - addAbility %s - %s", d.sob->getName().c_str(), keyword, FamilyList::MissingMessage(name.c_str()).c_str());
  return static_cast<uint32_t>(index);
}

// The first entry, in table-walk order, of the table argument i: its key and value as texts
// and whether the value is a number. Fails the load for an argument that is no table or an
// empty one.
struct TableEntry {
  // Only one of value and number is filled, depending on the Lua type of the value; other types
  // leave both at their defaults. Callers that need a number must look at valueIsNumber, as 0 is
  // also a valid rate.
  std::string key;
  std::string value;
  bool valueIsNumber = false;
  float number = 0.0f;
};
TableEntry FirstEntry(unsigned i, const ShipDefinition& d, const char* keyword) {
  lua_State* L = gpLuaState;
  if (lua_type(L, static_cast<int>(i)) != LUA_TTABLE)
    solFail("%s - addAbility %s - argument %u should be a table", d.sob->getName().c_str(), keyword, i);
  TableEntry entry;
  // A nil key asks lua_next for the first pair. It replaces that key by the pair, key below value,
  // or pushes nothing when the table is empty. The argument index counts from the bottom of the
  // stack, so these pushes do not move it.
  lua_pushnil(L);
  if (lua_next(L, static_cast<int>(i)) == 0)
    solFail("%s - addAbility %s - the table of argument %u is empty", d.sob->getName().c_str(), keyword, i);
  if (lua_type(L, -2) != LUA_TSTRING)
    solFail("%s - addAbility %s - the table of argument %u should be keyed by a name", d.sob->getName().c_str(), keyword, i);
  // The texts are copied into the entry before the pop, because Lua owns the originals and may
  // free them once nothing refers to them.
  entry.key = lua_tostring(L, -2);
  entry.valueIsNumber = lua_type(L, -1) == LUA_TNUMBER;
  if (entry.valueIsNumber) entry.number = static_cast<float>(lua_tonumber(L, -1));
  if (lua_type(L, -1) == LUA_TSTRING) entry.value = lua_tostring(L, -1);
  // The walk ends after one pair, so both key and value are removed to leave the stack as it was
  // found.
  lua_pop(L, 2);
  return entry;
}

// The per-family rates of table arguments from first on, while one is present.
void ReadRates(unsigned first, FamilyListMgr::ListIndex list, std::map<uint32_t, float>& rates, const ShipDefinition& d,
               const char* keyword) {
  // The first absent argument ends the list, so tables behind a gap are not read. With {A = 5}, {B
  // = 3} two rates are stored; a family named twice keeps its last rate.
  for (unsigned i = first; !sctIsNoParam(i); ++i) {
    const TableEntry entry = FirstEntry(i, d, keyword);
    if (!entry.valueIsNumber)
      solFail("%s - addAbility %s - the rate of '%s' should be a number", d.sob->getName().c_str(), keyword, entry.key.c_str());
    rates[FamilyIndex(list, entry.key, d, keyword)] = entry.number;
  }
}

// Argument 3 is the on/off switch of the keywords that use this. Switching off does not stop the
// keyword from storing its record, so a type can have the data of an ability that starts disabled.
void SetFlag(ShipConfig& c, AbilityType ability) { c.initialAbilities[ability] = Flag(3); }

// Stores the record and destroys the one the slot held before, so a keyword given twice leaves its
// last record. Pointers to the old record must not be kept across this call. The slot is not range
// checked; callers pass CommandType constants.
template <class T>
void Put(ShipConfig& c, CommandType slot, std::unique_ptr<T> record) {
  c.commandStaticInfo[slot] = std::move(record);
}

// ---- the addAbility keywords --------------------------------------------------------------------------

void Harvest(ShipDefinition& d) {
  SetFlag(*d.config, AB_Harvest);
  // Unlike most keywords, which read a missing number as 0, this one insists on all three numbers
  // and fails the load without them.
  if (!sctIsReal32(4) || !sctIsReal32(5) || !sctIsReal32(6))
    solFail("\n%s - addAbility Harvest - incorrect parameter list. \nMust be addAbility(StaticInfo,AbilityStr,real32,real32,real32); ",
            d.displayed.c_str());
  Put(*d.config, COMMAND_Resource, std::make_unique<ResourceCommandStaticInfo>(Int(4), Num(5), Num(6)));
}

void CanDock(ShipDefinition& d) {
  SetFlag(*d.config, AB_Dock);
  auto record = std::make_unique<DockCommandStaticInfo>();
  record->m_flag = Flag(4);
  Put(*d.config, COMMAND_Dock, std::move(record));
}

// Only the command record is stored. No ability is touched and argument 3 is not read.
void CanLaunch(ShipDefinition& d) { Put(*d.config, COMMAND_Launch, std::make_unique<LaunchCommandStaticInfo>()); }

// A hold the type already has is refilled in place: its families and rates are emptied first, so
// that nothing from an earlier call stays behind. A new hold is attached only after all arguments
// were read, and only then is shipHoldActive set; for a reused hold that flag keeps its value.
void AddShipHold(ShipDefinition& d) {
  ShipConfig& c = *d.config;
  SetFlag(c, AB_AcceptDocking);
  std::unique_ptr<ShipHoldStatic> fresh;
  ShipHoldStatic* hold = c.shipHoldStatic.get();
  if (hold != nullptr) {
    hold->m_parkFamilies.clear();
    hold->m_repairRates.clear();
  } else {
    fresh = std::make_unique<ShipHoldStatic>();
    hold = fresh.get();
  }
  hold->m_resourceDropOffRate = Num(4);
  hold->m_parkingLimit = Unsigned(5);
  // The name may be absent, text or a number. Tables and other kinds of value are refused before
  // sctGetString is asked for the text.
  if (!sctIsNoParam(6) && !sctIsString(6) && !sctIsReal32(6))
    solFail("%s - addAbility ShipHold - argument 6 should be the hold's name", d.sob->getName().c_str());
  hold->m_holdName = sctIsNoParam(6) ? "" : sctGetString(6);
  // The list of parked families is optional, but if it is given it must be text and each name in
  // it must be a known dock family.
  if (!sctIsNoParam(7)) {
    if (!sctIsString(7))
      solFail("%s - addAbility ShipHold - argument 7 should be the dock families that stay parked",
              d.sob->getName().c_str());
    for (const std::string& name : SplitNames(sctGetString(7)))
      hold->m_parkFamilies.insert(FamilyIndex(FamilyListMgr::Dock, name, d, "ShipHold"));
  }
  hold->m_defaultRepairRate = Num(8);
  ReadRates(9, FamilyListMgr::Dock, hold->m_repairRates, d, "ShipHold");
  if (fresh != nullptr) c.setShipHoldStatic(std::move(fresh));
}

// The mere presence of this data gives the type's ships a queue, as makeFor in ShipBuildQueue
// looks at nothing else. With argument 3 at 0 the queue exists all the same, but CanWorkOnJobs
// refuses while the builder ability is off.
void CanBuildShips(ShipDefinition& d) {
  ShipConfig& c = *d.config;
  SetFlag(c, AB_Builder);
  auto queue = std::make_unique<BuildQueueStatic>();
  if (sctIsString(4))
    for (const std::string& name : SplitNames(sctGetString(4)))
      queue->m_buildableFamilies.push_back(FamilyIndex(FamilyListMgr::Build, name, d, "CanBuildShips"));
  // Missing display families are only traced and leave the list empty, while an unknown name
  // inside the list fails the load.
  if (sctIsString(5)) {
    for (const std::string& name : SplitNames(sctGetString(5)))
      queue->m_buildableDisplayFamilies.push_back(FamilyIndex(FamilyListMgr::Display, name, d, "CanBuildShips"));
  } else {
    dbTracef(".ship file does not specify which display families the ship can build! please change it");
  }
  c.buildQueueStatic = std::move(queue);
}

// One keyword fills three command slots, all with the same flag from argument 4. The record shared
// by moving and attack-moving is told which of the two commands it serves.
void MoveCommand(ShipDefinition& d) {
  ShipConfig& c = *d.config;
  SetFlag(c, AB_Move);
  const bool plain = Flag(4);
  Put(c, COMMAND_Move, std::make_unique<MoveCommandStaticInfo>(COMMAND_Move, plain));
  Put(c, COMMAND_MoveToSob, std::make_unique<MoveToSobCommandStaticInfo>(plain));
  Put(c, COMMAND_AttackMove, std::make_unique<MoveCommandStaticInfo>(COMMAND_AttackMove, plain));
}

// Arguments 9 and 10 must be text: the family priorities, in order, and the default style. Tables
// from 11 on name a style per family. The record itself is built by an up-call, so this function
// only gathers and checks.
void CanAttack(ShipDefinition& d) {
  ShipConfig& c = *d.config;
  SetFlag(c, AB_Attack);
  AttackAbilityArgs args;
  // An absent argument keeps the default of AttackAbilityArgs here, whereas reading it directly
  // would have put 0 in its place.
  if (!sctIsNoParam(4)) args.shipsPerFormation = Unsigned(4);
  if (!sctIsNoParam(5)) args.kamikaze = Flag(5);
  if (!sctIsNoParam(6)) args.firingPosition = Flag(6);
  if (!sctIsNoParam(7)) args.peelOffInterval = Num(7);
  if (!sctIsNoParam(8)) args.breakRangeFactor = Num(8);
  if (!sctIsString(9))
    solFail("CanAttack : the attack family priorities of ship \"%s\" are not a string", d.sob->getName().c_str());
  for (const std::string& name : SplitNames(sctGetString(9)))
    args.priorities.push_back(FamilyIndex(FamilyListMgr::Attack, name, d, "CanAttack"));
  if (!sctIsString(10))
    solFail("CanAttack : Default attackAI for ship \"%s\" is not a string", d.sob->getName().c_str());
  args.defaultStyle = sctGetString(10);
  for (unsigned i = 11; !sctIsNoParam(i); ++i) {
    const TableEntry entry = FirstEntry(i, d, "CanAttack");
    // A style given as a number arrives as empty text, because FirstEntry fills value only from a
    // Lua string.
    args.familyStyles.emplace_back(FamilyIndex(FamilyListMgr::Attack, entry.key, d, "CanAttack"), entry.value);
  }
  std::unique_ptr<BaseCommandStaticInfo> record;
  std::string failure;
  if (!shipsUpCalls().makeAttackRecord(args, d.sob->getName().c_str(), record, failure)) solFail("%s", failure.c_str());
  // The up-call may succeed without making a record; the slot then keeps what it had.
  if (record != nullptr) Put(c, COMMAND_Attack, std::move(record));
}

void WaypointMove(ShipDefinition& d) {
  // No ability goes with this command, so argument 3 has no effect.
  Put(*d.config, COMMAND_WaypointMove, std::make_unique<WaypointMoveCommandStaticInfo>());
}

void ParadeCommand(ShipDefinition& d) {
  SetFlag(*d.config, AB_Parade);
  Put(*d.config, COMMAND_Parade, std::make_unique<ParadeCommandStaticInfo>());
}

void GuardCommand(ShipDefinition& d) {
  SetFlag(*d.config, AB_Guard);
  auto record = std::make_unique<GuardCommandStaticInfo>();
  record->m_value0 = Num(4);
  record->m_value1 = Num(5);
  Put(*d.config, COMMAND_Guard, std::move(record));
}

void CaptureCommand(ShipDefinition& d) {
  SetFlag(*d.config, AB_Capture);
  Put(*d.config, COMMAND_Capture, std::make_unique<CaptureCommandStaticInfo>(Num(4)));
}

void SalvageCommand(ShipDefinition& d) {
  SetFlag(*d.config, AB_Salvage);
  Put(*d.config, COMMAND_Salvage, std::make_unique<SalvageCommandStaticInfo>());
}

// The script gives the maximum cost in argument 5 before the minimum in 6, the reverse of the
// order in which the fields are set here.
void HyperSpaceCommand(ShipDefinition& d) {
  SetFlag(*d.config, AB_Hyperspace);
  auto record = std::make_unique<HyperSpaceCommandStaticInfo>();
  record->m_costFactor = Num(4);
  record->m_minCost = Num(6);
  record->m_maxCost = Num(5);
  record->m_recoveryTime = Num(7);
  record->m_transitTime = Num(8);
  Put(*d.config, COMMAND_Hyperspace, std::move(record));
}

// Argument 3 is the switch and 4 the gate radius. The test on the radius is negated, so a NaN is
// replaced by 1 just like 0 or a negative number.
void FormHyperspaceGateCommand(ShipDefinition& d) {
  SetFlag(*d.config, AB_FormHyperspaceGate);
  auto record = std::make_unique<FormHyperspaceGateCommandStaticInfo>();
  record->m_gateRadius = Num(4);
  // A user counts as arrived within the radius: a radius of 0 or less could never be reached.
  if (!(record->m_gateRadius > 0.0f)) {
    dbWarningf(0, "%s - addAbility FormHyperspaceGateCommand - the gate radius (argument 4) is %g; 1 is used",
               d.sob->getName().c_str(), static_cast<double>(record->m_gateRadius));
    record->m_gateRadius = 1.0f;
  }
  record->m_exitOffset = Num(5);
  record->m_value0 = Unsigned(6);
  record->m_value1 = Unsigned(7);
  Put(*d.config, COMMAND_FormHyperspaceGate, std::move(record));
}

void HyperSpaceViaGateCommand(ShipDefinition& d) {
  SetFlag(*d.config, AB_HyperspaceViaGate);
  auto record = std::make_unique<HyperSpaceViaGateCommandStaticInfo>();
  record->m_transitTime = Num(4);
  record->m_value = Num(6);
  // The abort fraction is argument 5 and comes before m_value in the script, although it is set
  // after it here.
  record->m_abortDamageFraction = Num(5);
  Put(*d.config, COMMAND_HyperspaceViaGate, std::move(record));
}

// Here argument 3 is the capture time and not a switch; no ability is set, and the presence of
// captureStatic is what marks the type.
void CanBeCaptured(ShipDefinition& d) {
  // The rate is 0.1 / the capture time; a time of 0 or less would give no finite rate.
  const float time = Num(3);
  if (!(time > 0.0f))
    solFail("%s - addAbility CanBeCaptured - the capture time (argument 3) must be a number above 0",
            d.sob->getName().c_str());
  auto capture = std::make_unique<CaptureStatic>();
  // A capture time of 20 gives a rate of 0.005. Only a time above 0 gets this far, so the division
  // is always defined.
  capture->captureRate = 0.1f / time;
  capture->speedFactor = Num(4);
  d.config->captureStatic = std::move(capture);
}

// Neither this keyword nor the next reads an argument: even a 0 behind the keyword creates the
// data.
void CanBeSalvaged(ShipDefinition& d) { d.config->salvageManagerStatic = std::make_unique<SalvageManagerStatic>(); }
void CanBeRepaired(ShipDefinition& d) { d.config->repairManagerStatic = std::make_unique<RepairManagerStatic>(); }

void RepairCommand(ShipDefinition& d) {
  SetFlag(*d.config, AB_Repair);
  auto record = std::make_unique<RepairByLatchingCommandStaticInfo>(Num(4));
  record->m_value = Num(5);
  // The per-family rates start at argument 6 and run to the first absent one, each a table such as
  // {A = 5} keyed by dock family.
  ReadRates(6, FamilyListMgr::Dock, record->m_repairRates, d, "RepairCommand");
  Put(*d.config, COMMAND_Repair, std::move(record));
}

void SensorPing(ShipDefinition& d) {
  SetFlag(*d.config, AB_SensorPing);
  auto ping = std::make_unique<SensorPingStatic>();
  // Only exactly 1 means a fixed range. This is stricter than Flag: a value of 2 would count as
  // true there but gives false here.
  ping->fixedRange = Num(4) == 1.0f;
  ping->pingTime = Num(5);
  ping->expandTime = Num(6);
  d.config->sensorPingStatic = std::move(ping);
}

void CloakAbility(ShipDefinition& d) {
  SetFlag(*d.config, AB_Cloak);
  auto cloak = std::make_unique<CloakStatic>();
  // The order of these addresses is the order of script arguments 4 to 10, so moving an entry
  // changes which argument fills which field.
  float* fields[] = {&cloak->strength,       &cloak->radius,          &cloak->maxUsage,     &cloak->usagePerStep,
                     &cloak->activationCost, &cloak->recoveryPerStep, &cloak->minToActivate};
  for (unsigned i = 0; i < 7; ++i) *fields[i] = Num(4 + i);
  d.config->cloakStatic = std::move(cloak);
}

// The script order differs from the order below: radius is argument 5, maximum usage 6, the
// shutdown limit 7, the two per-step amounts 8 and 9, and the activation limit 10.
void DefenseFieldAbility(ShipDefinition& d) {
  SetFlag(*d.config, AB_DefenseField);
  auto field = std::make_unique<DefenseFieldManagerStatic>();
  field->startActive = Flag(4);
  field->maxUsage = Num(6);
  field->usagePerStep = Num(8);
  field->recoveryPerStep = Num(9);
  field->radius = Num(5);
  field->minUsageToShutDown = Num(7);
  field->maxUsageToActivate = Num(10);
  const char* effect = sctIsNoParam(11) ? nullptr : sctGetString(11);
  // The text may be absent, and a std::string must not be made from a null pointer, so the effect
  // name falls back to empty.
  field->effectName = effect != nullptr ? effect : "";
  d.config->defenseFieldManagerStatic = std::move(field);
}

void DefenseFieldShieldAbility(ShipDefinition& d) {
  SetFlag(*d.config, AB_DefenseFieldShield);
  d.config->defenseFieldShieldStatic = std::make_unique<DefenseFieldShieldStatic>(Num(4), Num(5), Num(6));
}

void HyperspaceInhibitorAbility(ShipDefinition& d) {
  SetFlag(*d.config, AB_HyperspaceInhibitor);
  auto inhibitor = std::make_unique<HyperspaceInhibitorStatic>();
  inhibitor->radius = Num(4);
  d.config->hyperspaceInhibitorStatic = std::move(inhibitor);
}

// The name is set on the attack record the type has at this moment, so CanAttack has to come
// earlier in the script; before it the up-call receives null. A later CanAttack that stores a new
// record also discards what was set on the old one.
void SpecialAttack(ShipDefinition& d) {
  SetFlag(*d.config, AB_SpecialAttack);
  const char* name = sctIsNoParam(4) ? nullptr : sctGetString(4);
  if (name != nullptr) shipsUpCalls().setSpecialAttack(d.config->commandStaticInfo[COMMAND_Attack].get(), name);
}

void RetireAbility(ShipDefinition& d) {
  SetFlag(*d.config, AB_Retire);
  Put(*d.config, COMMAND_Retire, std::make_unique<RetireCommandStaticInfo>(Flag(4)));
}

void MinelayerAbility(ShipDefinition& d) {
  SetFlag(*d.config, AB_Mine);
  auto record = std::make_unique<LayMinesCommandStaticInfo>();
  record->m_dropDelay = Num(4);
  Put(*d.config, COMMAND_LayMines, std::move(record));
}

// Pairs a script keyword with the function that reads its arguments; solAddAbility is the only
// user of the table.
struct ShipKeyword {
  const char* name;
  void (*add)(ShipDefinition& d);
};
// Compared in this order.
const ShipKeyword kKeywords[] = {
    {"Harvest", Harvest},
    {"CanDock", CanDock},
    {"CanLaunch", CanLaunch},
    {"ShipHold", AddShipHold},
    {"CanBuildShips", CanBuildShips},
    {"MoveCommand", MoveCommand},
    {"CanAttack", CanAttack},
    {"WaypointMove", WaypointMove},
    {"ParadeCommand", ParadeCommand},
    {"GuardCommand", GuardCommand},
    {"CaptureCommand", CaptureCommand},
    {"SalvageCommand", SalvageCommand},
    {"HyperSpaceCommand", HyperSpaceCommand},
    {"FormHyperspaceGateCommand", FormHyperspaceGateCommand},
    {"HyperSpaceViaGateCommand", HyperSpaceViaGateCommand},
    {"CanBeCaptured", CanBeCaptured},
    {"CanBeSalvaged", CanBeSalvaged},
    {"CanBeRepaired", CanBeRepaired},
    {"RepairCommand", RepairCommand},
    {"SensorPing", SensorPing},
    {"CloakAbility", CloakAbility},
    {"DefenseFieldAbility", DefenseFieldAbility},
    {"DefenseFieldShieldAbility", DefenseFieldShieldAbility},
    {"HyperspaceInhibitorAbility", HyperspaceInhibitorAbility},
    {"SpecialAttack", SpecialAttack},
    {"RetireAbility", RetireAbility},
    {"MinelayerAbility", MinelayerAbility},
};

// The entry point for ship scripts: it finds the type, then runs the one entry whose name matches
// the keyword without regard to case. A keyword found in no entry changes nothing and does not
// fail the load. The result 0 tells Lua that no values are returned.
int solAddAbility(lua_State*) {
  if (!sctIsClass(1)) solFail("\naddAbility - First parm should be the shipStatic class");
  ShipDefinition d = CurrentShip("addAbility");
  if (!sctIsString(2)) solFail("\n%s - addAbility - Second parm should be the ability keyword", d.displayed.c_str());
  const char* keyword = sctGetString(2);
  for (const ShipKeyword& k : kKeywords) {
    if (lstrcmpi(keyword, k.name) != 0) continue;
    k.add(d);
    break;
  }
  return 0;
}

// ---- modifier effects ------------------------------------------------------------------------------

enum class Kind { Ship, SubSystem, Nebula };

const char* KindWord(Kind kind) {
  switch (kind) {
    case Kind::Ship: return "ship";
    case Kind::SubSystem: return "subsystem";
    case Kind::Nebula: return "nebula";
  }
  return "";
}

// The current definition of the kind; fails the load when none is running.
SobStatic& CurrentOf(Kind kind, const char* function) {
  // Indexed by the value of Kind, so both lists must keep the same order: ship, subsystem, nebula.
  static const SobType kTypes[] = {SobType::Ship, SobType::SubSystem, SobType::Nebula};
  SobStatic* s = solCurrentDefinition(kTypes[static_cast<int>(kind)]);
  if (s == nullptr) solFail("%s: no %s definition is loading", function, KindWord(kind));
  return *s;
}

// Adds the effect to the type's applier and, for ships and subsystems, its interface list.
void AddEffect(Kind kind, SobStatic& s, std::unique_ptr<ModifierEffect> effect, const char* function) {
  ModifierApplier* applier = nullptr;
  ModifierUIInfo* ui = nullptr;
  if (kind == Kind::Ship) {
    ShipConfig* config = shipConfigOf(&s);
    // The code relies on solFail not returning: config is used right below without another test.
    // The same holds for the failures in the functions that follow.
    if (config == nullptr) solFail("%s: the type '%s' has no ship configuration", function, s.getName().c_str());
    applier = &config->modifierApplier;
    ui = &config->modifierUIInfo;
  } else {
    // Subsystems and nebulae get their effect store on first use, so a type without effects
    // carries none. Nebulae have no interface list and leave ui null.
    ModifierConfig* config = modifierConfigOf(s, true);
    applier = &config->applier;
    if (kind == Kind::SubSystem) ui = &config->uiInfo;
  }
  // The interface list must read the effect first, because the next line gives its ownership to
  // the applier and leaves the pointer null.
  if (ui != nullptr) ui->addEffect(*effect);
  applier->addEffect(std::move(effect));
}

// Shared by the ability and multiplier functions; what is the word that completes the message.
// Text that names no influence fails the load as well, so callers never receive IT_None.
InfluenceType ReadInfluence(Kind kind, SobStatic& s, unsigned index, const char* what) {
  if (!sctIsString(index)) {
    if (kind == Kind::SubSystem) solFail("%sSubSystem%s : Invalid type for the InfluenceType", "Add", what);
    solFail("Add%s%s : Invalid type for the InfluenceType in %s %s", kind == Kind::Ship ? "Ship" : "Nebula", what,
            KindWord(kind), s.getName().c_str());
  }
  const InfluenceType influence = getInfluenceTypeFromString(sctGetString(index));
  if (influence == IT_None)
    solFail("Add%s: Unidentified Influence Type '%s' in ship/subsystem/nebula %s", what, sctGetString(index),
            s.getName().c_str());
  return influence;
}

// The target is the definition now loading and not the class in argument 1, which is never looked
// at. All arguments are checked before the effect is made, so a failed call adds nothing. The
// effect goes to the type's applier; initialAbilities stays as it is.
int AddAbilityOf(Kind kind, const char* function) {
  SobStatic& s = CurrentOf(kind, function);
  if (!sctIsString(2)) solFail("AddAbility: Invalid type for the ability name in %s %s", KindWord(kind), s.getName().c_str());
  const AbilityType ability = getAbilityTypeFromString(sctGetString(2));
  if (ability == AB_None)
    solFail("AddAbility: Unidentified Ability Type '%s' in ship/subsystem/nebula %s", sctGetString(2), s.getName().c_str());
  if (!sctIsBool(3)) solFail("AddAbility: Invalid type for enable");
  const bool enable = sctGetBool(3);
  const InfluenceType influence = ReadInfluence(kind, s, 4, "Ability");
  if (!sctIsReal32(5)) solFail("AddAbility : Invalid type for sphereRadius");
  // A nebula's effect may not reach beyond the ship concerned, so every other influence fails the
  // load even if the name is known.
  if (kind == Kind::Nebula && influence != IT_ThisShipOnly)
    solFail("Abilities: Nebula's only support the Influence type 'ThisShipOnly'. Fix this in the .nebula file! (in the nebula xls file)");
  AddEffect(kind, s, std::make_unique<ModifierAbility>(ability, influence, sctGetReal32(5), enable), function);
  return 0;
}

// Reads, in this order, the multiplier's type, influence and relation as names and then the high
// value, the low value and the sphere radius as numbers. None of them is optional. As with
// abilities, the effect is added only once everything has been accepted.
int AddMultiplierOf(Kind kind, const char* function) {
  SobStatic& s = CurrentOf(kind, function);
  const char* name = s.getName().c_str();
  if (!sctIsString(2)) {
    if (kind == Kind::SubSystem) solFail("AddSubSystemMultiplier : Invalid type for the MultiplierType");
    solFail("AddMultiplier : Invalid type for the MultiplierType in %s %s", KindWord(kind), name);
  }
  const MultiplierType type = getMultiplierTypeFromString(sctGetString(2));
  if (type == MT_None)
    solFail("AddMultiplier: Unidentified Multiplier Type '%s' in ship/subsystem/nebula %s", sctGetString(2), name);
  const InfluenceType influence = ReadInfluence(kind, s, 3, "Multiplier");
  if (!sctIsString(4)) {
    if (kind == Kind::SubSystem) solFail("AddSubSystemMultiplier : Invalid type for the ActivityRelation");
    solFail("AddMultiplier : Invalid type for the ActivityRelation in %s %s", KindWord(kind), name);
  }
  const ActivityRelation relation = getActivityRelationFromString(sctGetString(4));
  if (relation == AR_None)
    solFail("AddMultiplier: Unidentified activity Relation '%s' in ship/subsystem/nebula %s", sctGetString(4), name);
  if (!sctIsReal32(5)) solFail("AddMultiplier : Invalid type for multHigh");
  if (!sctIsReal32(6)) solFail("AddMultiplier : Invalid type for multLow");
  if (!sctIsReal32(7)) solFail("AddMultiplier : Invalid type for sphereRadius");
  if (kind == Kind::Nebula && influence != IT_ThisShipOnly)
    solFail("Multipliers: Nebula's only support the Influence type 'ThisShipOnly'. Fix this in the .nebula file! (in the nebula xls file)");
  AddEffect(kind, s,
            std::make_unique<ModifierMultiplier>(type, influence, relation, sctGetReal32(5), sctGetReal32(6), sctGetReal32(7)),
            function);
  return 0;
}

// Lua can only call functions of this signature, so each script name has a thin wrapper that fixes
// the kind and the name used in failure messages.
int solAddShipAbility(lua_State*) { return AddAbilityOf(Kind::Ship, "AddShipAbility"); }
int solAddSubSystemAbility(lua_State*) { return AddAbilityOf(Kind::SubSystem, "AddSubSystemAbility"); }
int solAddNebulaAbility(lua_State*) { return AddAbilityOf(Kind::Nebula, "AddNebulaAbility"); }
int solAddShipMultiplier(lua_State*) { return AddMultiplierOf(Kind::Ship, "AddShipMultiplier"); }
int solAddSubSystemMultiplier(lua_State*) { return AddMultiplierOf(Kind::SubSystem, "AddSubSystemMultiplier"); }
int solAddNebulaMultiplier(lua_State*) { return AddMultiplierOf(Kind::Nebula, "AddNebulaMultiplier"); }

// ---- sound patches -----------------------------------------------------------------------------------

int solLoadShipPatchList(lua_State*) {
  if (!sctIsClass(1)) solFail("solLoadShipPatchList: Invalid type for class pointer");
  SobStatic* s = solGetSobStatic(1, ST_SobStatic, "solLoadShipPatchList");
  const char* prefixText = sctIsNoParam(2) ? nullptr : sctGetString(2);
  const std::string prefix = prefixText != nullptr ? prefixText : "";
  // Arguments come in threes from 3 on: an id, a patch name and a marker, so the second group
  // starts at 6. The first group without an id ends the list.
  for (unsigned i = 3; !sctIsNoParam(i); i += 3) {
    const uint32_t id = Unsigned(i);
    const char* nameText = sctIsNoParam(i + 1) ? nullptr : sctGetString(i + 1);
    // The prefix is joined directly to the name, with no separator added: "a/" and "b" load "a/b".
    // A missing name leaves the prefix alone.
    const std::string name = prefix + (nameText != nullptr ? nameText : "");
    const int32_t patch = s_patchLoad != nullptr ? s_patchLoad(name.c_str()) : -1;
    // A patch that does not load is skipped without failing the definition, and the loop goes on
    // with the next group.
    if (patch < 0) continue;
    SobStatic::PatchMarker marker;
    marker.patchID = patch;
    // Without a text in the third place the marker is "0". Longer markers are cut to 1023
    // characters.
    marker.marker = sctIsString(i + 2) ? sctGetString(i + 2) : "0";
    if (marker.marker.size() > 1023) marker.marker.resize(1023);
    s->m_patchMarkers.emplace(id, std::move(marker));
  }
  return 0;
}

// Before a definition runs again, what it appends to starts empty.
void ResetEffects(SobStatic& s) {
  if (ShipConfig* config = shipConfigOf(&s)) {
    config->modifierApplier.clear();
    config->modifierUIInfo.clear();
  }
  // Passes false so that a type without effects does not get an empty store just to have it
  // cleared.
  if (ModifierConfig* config = modifierConfigOf(s, false)) {
    config->applier.clear();
    config->uiInfo.clear();
  }
}

}  // namespace

// A null type gives null, since dynamic_cast passes null through. solCurrentShipConfig depends on
// this when no ship definition is loading.
ShipConfig* shipConfigOf(SobStatic* s) {
  auto* holder = dynamic_cast<ShipConfigHolder*>(s);
  return holder != nullptr ? &holder->getShipConfig() : nullptr;
}

ShipConfig* solCurrentShipConfig() { return shipConfigOf(solCurrentDefinition(SobType::Ship)); }

// The store belongs to the type through its extension slot. Ship types have no such slot here and
// give null, as their effects live in ShipConfig. For subsystems and nebulae, null means either
// that nothing was stored and create is false, or that the slot holds another kind of extension.
ModifierConfig* modifierConfigOf(SobStatic& s, bool create) {
  std::unique_ptr<StaticExtension>* slot = nullptr;
  if (auto* subsystem = dynamic_cast<SubSystemStatic*>(&s)) slot = &subsystem->m_extension;
  if (auto* nebula = dynamic_cast<NebulaStatic*>(&s)) slot = &nebula->m_extension;
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) {
    if (!create) return nullptr;
    *slot = std::make_unique<ModifierConfig>();
  }
  return dynamic_cast<ModifierConfig*>(slot->get());
}

// These are the names that definition scripts call, and Lua tells upper from lower case, so
// "addAbility" must stay as it is written. It has to run before any definition that uses them is
// loaded.
void shipConfigFunctionsInstall() {
  solSetFunction("addAbility", solAddAbility);
  solSetFunction("AddShipAbility", solAddShipAbility);
  solSetFunction("AddSubSystemAbility", solAddSubSystemAbility);
  solSetFunction("AddNebulaAbility", solAddNebulaAbility);
  solSetFunction("AddShipMultiplier", solAddShipMultiplier);
  solSetFunction("AddSubSystemMultiplier", solAddSubSystemMultiplier);
  solSetFunction("AddNebulaMultiplier", solAddNebulaMultiplier);
  solSetFunction("loadShipPatchList", solLoadShipPatchList);
  // Registered together with the functions, because the effects they append are only correct on a
  // second run if they were cleared before it.
  solAddDefinitionReset(ResetEffects);
}

// Has to be called before definitions load if their patches are to be found; groups read earlier
// are skipped and not tried again. Passing null takes the loader away.
void solSetPatchLoad(int32_t (*load)(const char*)) { s_patchLoad = load; }
