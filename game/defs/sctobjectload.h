#pragma once
// Definition-script loading: the vocabulary of the object-script states 1 to 3 (the fifteen
// definition classes with their fields and the definition functions), the loaders that run
// one type's definition file into its static, and the reload of changed ship and weapon
// definitions.
//
// Main thread only. A loader makes its static the current definition of its kind while the
// script runs and puts the one before back afterwards, so a definition that loads another of
// its kind (a ship spawned on death, a weapon a result spawns) never leaves the outer load
// writing into the inner type. Setters and definition functions write only into statics whose
// load is running: a stale or forged instance is refused.
//
// Failures: definitions are data. A value of the wrong type, an unknown family, manoeuvre,
// representation or subsystem type, an acceleration or brake time of 0 or less, and every other
// refusal of a field or definition function is a script error that ends the script and fails
// that definition's load; the loader traces the file with the message (solLoadFailure gives it)
// and the program goes on. A missing file or a script that fails to run fails the load too,
// except for missiles, whose loader reports success (the static keeps its defaults) unless a
// field refused a value.

#include <cstdint>
#include <string>

#include "game/world/sob/sobtype.h"
#include "lua.h"

struct LuaUpCalls;
struct WorldUpCalls;

class SobStatic;
class ShipStaticBase;
class MissileStatic;
class ResourceStatic;
class AsteroidStatic;
class SalvageStatic;
class NebulaStatic;
class PebbleStatic;
class CloudStatic;
class DustCloudStatic;
class SubSystemStatic;
class WeaponStaticBase;

/// The script tags of the definition classes.
enum SolScriptTag : int32_t {
  ST_SobStatic = 11,
  ST_ShipStatic = 12,
  ST_ResourceStatic = 13,
  ST_AsteroidStatic = 14,
  ST_SalvageStatic = 15,
  ST_DustCloudStatic = 16,
  ST_CloudStatic = 17,
  ST_PebbleStatic = 18,
  ST_NebulaStatic = 19,
  ST_SobRigidBodyStatic = 23,
  ST_SobPointMassStatic = 24,
  ST_WeaponStatic = 25,
  ST_SubSystemStatic = 26,
  ST_SobWithMeshStatic = 27,
  ST_MissileStatic = 28,
};

// The statics being loaded, one per kind (null when none is).
extern ShipStaticBase* gNewShipStatic;
extern MissileStatic* gNewMissileStatic;
extern WeaponStaticBase* gNewWeaponStatic;
extern SubSystemStatic* gNewSubSystemStatic;
extern NebulaStatic* gNewNebulaStatic;
extern PebbleStatic* gNewPebbleStatic;
extern CloudStatic* gNewCloudStatic;
extern DustCloudStatic* gNewDustCloudStatic;
extern AsteroidStatic* gNewAsteroidStatic;
extern SalvageStatic* gNewSalvageStatic;

/// Registers the vocabulary in the current object-script state (set-up index 4).
void solInit();
/// Sets the definitions' model and animation-state loading (DefsUpCalls).
void solInstall();
/// The family lists as the world's look-up of families by index (WorldUpCalls.familyAt), the
/// identity tables as its look-ups of type names by id (typeNameOfId, shipTypeNames), and the
/// loader's creators of the defined kinds' statics (Ship, Missile, Asteroid, Salvage, DustCloud,
/// Cloud, Pebble, Nebula, SubSystem).
void solFillUpCalls(WorldUpCalls& world);
/// solInit as the object-definition set-up of the object-script states
/// (LuaUpCalls.objectLoadInit).
void solFillUpCalls(LuaUpCalls& lua);

// ---- loaders: each fills a constructed static from its type's file; true when it loaded ----
bool solLoadShip(ShipStaticBase* s, const char* name);
/// True unless a field or function refused a value (a missing file keeps the defaults).
bool solLoadMissile(MissileStatic* s, const char* name);
bool solLoadResource(ResourceStatic* s, const char* name, SobType type);
bool solLoadAsteroid(AsteroidStatic* s, const char* name);
bool solLoadSalvage(SalvageStatic* s, const char* name);
bool solLoadNebula(NebulaStatic* s, const char* name);
bool solLoadPebble(PebbleStatic* s, const char* name);
bool solLoadCloud(CloudStatic* s, const char* name);
bool solLoadDustCloud(DustCloudStatic* s, const char* name);
bool solLoadSubSystem(SubSystemStatic* s, const char* name);
/// Also loads every weapon type its hit and miss results spawn that is not loaded yet, then
/// asks the type whether it can be used (checkDefinition).
bool solLoadWeapon(WeaponStaticBase* s, const char* name);
/// The message of the last failed load ("<file>: <reason>"), "" after a successful one.
const std::string& solLoadFailure();

/// Empties what definition scripts append to (level-of-detail distances, manoeuvre lists,
/// weapon results and the lists of the reset hooks) before a reload runs the script again.
void solResetDefinitionLists(SobStatic& s);

/// Reloads every loaded weapon type and every ship type whose definition file changed since it
/// was read; nothing else is reloaded.
void solReloadSobStatic();
/// "data:<kind folder>\<name>\<name>.<extension>" into out (FILEPATH_SIZE chars); false when it
/// does not fit.
bool solDefinitionPath(char* out, SobType type, const char* name, const char* extension);

// ---- for definition functions (and the fields) ------------------------------------------------
/// Fails the running definition's load with the printf-formatted message: a script error of
/// the current state. Only while a definition script runs.
[[noreturn]] void solFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// The static the kind's running definition fills (the innermost load of the kind), or null
/// when none of its kind is loading (weapons: always null).
SobStatic* solCurrentDefinition(SobType kind);
/// The displayed name of a type in narrow text (characters above 127 as '?'), for messages.
std::string solDisplayedName(const SobStatic& s);
/// The static of the definition instance at the argument index when it is an instance of the
/// class of scriptTag (or a subclass) whose load is running; otherwise fails with
/// "<function>: Invalid type for class pointer".
SobStatic* solGetSobStatic(unsigned int index, int32_t scriptTag, const char* function);
/// The same for a weapon definition instance.
WeaponStaticBase* solGetWeaponStatic(unsigned int index, const char* function);

// ---- registration points of the lists and services other subsystems own ---------------------
/// Installs the definition function of another subsystem under its script name (one of the
/// vocabulary's names, registered in its place of the vocabulary's order); false for a name the
/// vocabulary does not have. Takes effect in states created afterwards.
bool solSetFunction(const char* scriptName, lua_CFunction function);
/// Adds a hook that empties further lists a definition appends to (solResetDefinitionLists).
void solAddDefinitionReset(void (*reset)(SobStatic& s));
/// The loader's creator of ship statics (the one solFillUpCalls fills): a new static from the
/// factory, or reuse refilled in place, with the type's identity and its definition script run;
/// null when the definition does not load.
SobStatic* solCreateShipStatic(const std::string& name, SobStatic* reuse);
/// Removes every installed function and hook, and empties the definition loader's up-calls
/// (game/defs/upcalls.h).
void solClearRegistrations();
