// The definition vocabulary of the object-script states, the loaders of every defined kind,
// the creators of their statics and the reload of changed definitions.

#include "game/defs/sctobjectload.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <iterator>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "game/defs/deffields.h"
#include "game/defs/defstatics.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/upcalls.h"
#include "game/defs/vr2identify.h"
#include "game/world/sob/madstate.h"
#include "game/world/upcalls.h"
#include "lua/luaerror.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "lua/sctglobals.h"
#include "lua/upcalls.h"

// Runs a type's Lua definition script and lets it fill that type's static. A creator makes or
// reuses the static and calls its solLoad function, which goes through RunDefinition: it pushes a
// Load, makes the static the current one of its kind and runs the script. The script fetches the
// static with a Start...Config function; its fields and functions then write into it or refuse
// through solFail. Loads may nest, so RunDefinition restores the previous current static
// afterwards. solInit must have prepared the script state, and solInstall the model and animation
// slots, before definitions run.
ShipStaticBase* gNewShipStatic = nullptr;
MissileStatic* gNewMissileStatic = nullptr;
WeaponStaticBase* gNewWeaponStatic = nullptr;
SubSystemStatic* gNewSubSystemStatic = nullptr;
NebulaStatic* gNewNebulaStatic = nullptr;
PebbleStatic* gNewPebbleStatic = nullptr;
CloudStatic* gNewCloudStatic = nullptr;
DustCloudStatic* gNewDustCloudStatic = nullptr;
AsteroidStatic* gNewAsteroidStatic = nullptr;
SalvageStatic* gNewSalvageStatic = nullptr;

namespace {

// Definitions that load others (ships spawned on death, weapons spawned by results) nest; a
// chain this deep is a cycle or bad data, not a design.
constexpr size_t kMaxNestedLoads = 32;

// One running load.
struct Load {
  SobType kind;            // Weapon for weapon types
  std::string name;
  std::string path;
  SobStatic* sobStatic;    // null for a weapon
  WeaponStaticBase* weapon;    // null for the others
  std::string refusal;     // set when a field or function refused a value
};
// The innermost load is last. A nested load may make the vector move its elements, so a Load
// pointer or reference holds only until another definition runs.
std::vector<Load> s_loads;
// Nested loads write here too, so read it right after the load that failed.
std::string s_lastFailure;

// Run by solResetDefinitionLists in the order they were added.
std::vector<void (*)(SobStatic&)> s_resets;

// ---- the definition classes -----------------------------------------------------------------------

struct ClassDef {
  const char* name;
  // The parent on the script side, which need not match the C++ base: SubSystemStatic and
  // ResourceStatic sit under SobRigidBodyStatic here, while their C++ classes derive from
  // SobWithMeshStatic.
  const char* base;
  int32_t tag;
};
// In creation order (bases first).
const ClassDef kClasses[] = {
    {"SobStatic", "", ST_SobStatic},
    {"SobRigidBodyStatic", "SobStatic", ST_SobRigidBodyStatic},
    {"SobPointMassStatic", "SobStatic", ST_SobPointMassStatic},
    {"SobWithMeshStatic", "SobRigidBodyStatic", ST_SobWithMeshStatic},
    {"MissileStatic", "SobWithMeshStatic", ST_MissileStatic},
    {"ShipStatic", "SobWithMeshStatic", ST_ShipStatic},
    {"SubSystemStatic", "SobRigidBodyStatic", ST_SubSystemStatic},
    {"ResourceStatic", "SobRigidBodyStatic", ST_ResourceStatic},
    {"AsteroidStatic", "ResourceStatic", ST_AsteroidStatic},
    {"SalvageStatic", "ResourceStatic", ST_SalvageStatic},
    {"DustCloudStatic", "SobStatic", ST_DustCloudStatic},
    {"CloudStatic", "SobStatic", ST_CloudStatic},
    {"PebbleStatic", "SobStatic", ST_PebbleStatic},
    {"NebulaStatic", "SobWithMeshStatic", ST_NebulaStatic},
    {"WeaponStatic", "", ST_WeaponStatic},
};
// The order in which the states' tags are made.
const int32_t kTagOrder[] = {11, 12, 25, 23, 24, 13, 14, 15, 16, 17, 18, 19, 26, 27, 28};

// Translates an ST_ index into the tag Lua gave out for it, which exists once solInit has run.
int LuaTag(int32_t scriptTag) { return gpSctState->tags[scriptTag]; }

// Pushes an instance of the static being loaded (nil when none of its kind is).
int PushDefinition(SobStatic* s, int32_t scriptTag) {
  // The address given to Lua is that of the SobStatic base, the same one FindLoad compares with.
  // Casting a derived pointer straight to void* could yield another address if a type had several
  // bases, and the script's object would then not be recognised.
  if (s == nullptr)
    lua_pushnil(gpLuaState);
  else
    sctPutClass(static_cast<void*>(s), LuaTag(scriptTag));
  return 1;
}

int StartShipConfig(lua_State*) { return PushDefinition(gNewShipStatic, ST_ShipStatic); }
int StartMissileConfig(lua_State*) { return PushDefinition(gNewMissileStatic, ST_MissileStatic); }
int StartAsteroidConfig(lua_State*) { return PushDefinition(gNewAsteroidStatic, ST_AsteroidStatic); }
int StartSalvageConfig(lua_State*) { return PushDefinition(gNewSalvageStatic, ST_SalvageStatic); }
int StartDustCloudConfig(lua_State*) { return PushDefinition(gNewDustCloudStatic, ST_DustCloudStatic); }
int StartCloudConfig(lua_State*) { return PushDefinition(gNewCloudStatic, ST_CloudStatic); }
int StartPebbleConfig(lua_State*) { return PushDefinition(gNewPebbleStatic, ST_PebbleStatic); }
int StartNebulaConfig(lua_State*) { return PushDefinition(gNewNebulaStatic, ST_NebulaStatic); }
int StartSubSystemConfig(lua_State*) { return PushDefinition(gNewSubSystemStatic, ST_SubSystemStatic); }
// Weapon types do not derive from SobStatic, so they cannot go through PushDefinition. FindLoad
// expects the WeaponStaticBase address here.
int StartWeaponConfig(lua_State*) {
  if (gNewWeaponStatic == nullptr)
    lua_pushnil(gpLuaState);
  else
    sctPutClass(static_cast<void*>(gNewWeaponStatic), LuaTag(ST_WeaponStatic));
  return 1;
}

// The object must belong to a running load; otherwise solGetSobStatic raises the script error
// before any model is touched. The function name serves only that message.
void LoadModel(const char* function, const char* sharedName) {
  SobStatic* s = solGetSobStatic(1, ST_SobStatic, function);
  defsUpCalls().loadModel(*s, sharedName);
}

int solLoadModel(lua_State*) {
  LoadModel("solLoadModel", "");
  return 0;
}
int solLoadVODFile(lua_State*) {
  LoadModel("solLoadVODFile", "");
  return 0;
}
int solLoadSharedModel(lua_State*) {
  // Fetched before the second argument is checked, because the refusal below names the type.
  SobStatic* s = solGetSobStatic(1, ST_SobStatic, "solLoadModel");
  if (!sctIsString(2))
    solFail("\n%s - loadSharedModel - Second param should be the name of the SOB which shares its model with this",
            solDisplayedName(*s).c_str());
  LoadModel("solLoadModel", sctGetString(2));
  return 0;
}

// The vocabulary's functions in registration order; the ones other subsystems own start empty.
struct FunctionDef {
  const char* name;
  lua_CFunction function;
};
// solSetFunction fills or replaces a slot by name. A slot that is still null when solInit runs is
// not registered in that state.
FunctionDef s_functions[] = {
    {"StartShipConfig", StartShipConfig},
    {"StartMissileConfig", StartMissileConfig},
    {"StartWeaponConfig", StartWeaponConfig},
    {"StartShipWeaponConfig", nullptr},
    {"StartSubSystemWeaponConfig", nullptr},
    {"StartShipHardPointConfig", nullptr},
    {"StartAsteroidConfig", StartAsteroidConfig},
    {"StartSalvageConfig", StartSalvageConfig},
    {"StartDustCloudConfig", StartDustCloudConfig},
    {"StartCloudConfig", StartCloudConfig},
    {"StartPebbleConfig", StartPebbleConfig},
    {"StartNebulaConfig", StartNebulaConfig},
    {"SpawnSalvageOnDeath", nullptr},
    {"SpawnDustCloudOnDeath", nullptr},
    {"StartSubSystemConfig", StartSubSystemConfig},
    {"AddWeaponResult", nullptr},
    {"AddSubSystemMultiplier", nullptr},
    {"AddSubSystemAbility", nullptr},
    {"AddNebulaMultiplier", nullptr},
    {"AddNebulaAbility", nullptr},
    {"AddShipMultiplier", nullptr},
    {"AddShipAbility", nullptr},
    {"LoadVODFile", solLoadVODFile},
    {"LoadModel", solLoadModel},
    {"LoadSharedModel", solLoadSharedModel},
    {"addAbility", nullptr},
    {"setAccuracy", nullptr},
    {"setPenetration", nullptr},
    {"setAngles", nullptr},
    {"setMiscValues", nullptr},
    {"addShield", nullptr},
    {"loadShipPatchList", nullptr},
    {"addAnimTurretSound", nullptr},
};
// The functions this file defines, put back by solClearRegistrations.
const FunctionDef kOwnFunctions[] = {
    {"StartShipConfig", StartShipConfig},     {"StartMissileConfig", StartMissileConfig},
    {"StartWeaponConfig", StartWeaponConfig}, {"StartAsteroidConfig", StartAsteroidConfig},
    {"StartSalvageConfig", StartSalvageConfig}, {"StartDustCloudConfig", StartDustCloudConfig},
    {"StartCloudConfig", StartCloudConfig},   {"StartPebbleConfig", StartPebbleConfig},
    {"StartNebulaConfig", StartNebulaConfig}, {"StartSubSystemConfig", StartSubSystemConfig},
    {"LoadVODFile", solLoadVODFile},          {"LoadModel", solLoadModel},
    {"LoadSharedModel", solLoadSharedModel},
};

// ---- loading --------------------------------------------------------------------------------------

// Which current definition a kind has.
void SetCurrent(SobType kind, SobStatic* s, WeaponStaticBase* weapon) {
  // The casts are unchecked, so kind must agree with the real class of s. A new kind of definition
  // needs a case both here and in GetCurrent, or loading it is fatal.
  switch (kind) {
    case SobType::Ship: gNewShipStatic = static_cast<ShipStaticBase*>(s); break;
    case SobType::Missile: gNewMissileStatic = static_cast<MissileStatic*>(s); break;
    case SobType::Weapon: gNewWeaponStatic = weapon; break;
    case SobType::SubSystem: gNewSubSystemStatic = static_cast<SubSystemStatic*>(s); break;
    case SobType::Nebula: gNewNebulaStatic = static_cast<NebulaStatic*>(s); break;
    case SobType::Pebble: gNewPebbleStatic = static_cast<PebbleStatic*>(s); break;
    case SobType::Cloud: gNewCloudStatic = static_cast<CloudStatic*>(s); break;
    case SobType::DustCloud: gNewDustCloudStatic = static_cast<DustCloudStatic*>(s); break;
    case SobType::Asteroid: gNewAsteroidStatic = static_cast<AsteroidStatic*>(s); break;
    case SobType::Salvage: gNewSalvageStatic = static_cast<SalvageStatic*>(s); break;
    default: dbFatalf("solLoad: kind %s has no definitions", SobTypeName(kind));
  }
}

struct Current {
  SobStatic* sobStatic;
  WeaponStaticBase* weapon;
};
Current GetCurrent(SobType kind) {
  switch (kind) {
    case SobType::Ship: return {gNewShipStatic, nullptr};
    case SobType::Missile: return {gNewMissileStatic, nullptr};
    case SobType::Weapon: return {nullptr, gNewWeaponStatic};
    case SobType::SubSystem: return {gNewSubSystemStatic, nullptr};
    case SobType::Nebula: return {gNewNebulaStatic, nullptr};
    case SobType::Pebble: return {gNewPebbleStatic, nullptr};
    case SobType::Cloud: return {gNewCloudStatic, nullptr};
    case SobType::DustCloud: return {gNewDustCloudStatic, nullptr};
    case SobType::Asteroid: return {gNewAsteroidStatic, nullptr};
    case SobType::Salvage: return {gNewSalvageStatic, nullptr};
    default: return {nullptr, nullptr};
  }
}

// When RunDefinition loads the type's animation-state handlers: Always does it even if the script
// failed, WhenLoaded only after a run without failure or refusal.
enum class AnimationStates { Never, Always, WhenLoaded };

struct RunResult {
  bool ran = false;       // the script ran to its end
  bool refused = false;   // a field or function refused a value
};

// Runs the definition file of name (kind, extension) in state into the static, with it as the
// kind's current definition; then the animation states as asked.
RunResult RunDefinition(SobType kind, const char* extension, int state, SobStatic* s, WeaponStaticBase* weapon,
                        const char* name, AnimationStates animation) {
  RunResult result;
  s_lastFailure.clear();
  char path[FILEPATH_SIZE];
  if (name == nullptr || !solDefinitionPath(path, kind, name, extension)) {
    s_lastFailure = std::string("solLoad: the definition path of '") + (name ? name : "") + "' is too long";
    dbTracef("%s", s_lastFailure.c_str());
    // Marked as refused rather than merely not run, because solLoadMissile fails on a refusal
    // alone.
    result.refused = true;
    return result;
  }
  // With 32 scripts already running, a 33rd is turned away before it starts.
  if (s_loads.size() >= kMaxNestedLoads) {
    s_lastFailure = std::string(path) + ": definitions nest too deep";
    dbTracef("%s", s_lastFailure.c_str());
    result.refused = true;
    return result;
  }
  // Read before the script runs, so a file edited during the run keeps a differing stamp and is
  // picked up by the next reload. It is stored even if the load then fails, so a weapon whose
  // reload failed is not run again until its file changes.
  const int32_t stamp = staticFileStamp(path);
  if (s != nullptr) s->m_definitionTimeStamp = stamp;
  if (weapon != nullptr) weapon->m_definitionTimeStamp = stamp;

  // A ship's script may load another ship. Keeping the outer static here and putting it back after
  // the run means the outer script's StartShipConfig still returns its own type.
  const Current previous = GetCurrent(kind);
  s_loads.push_back({kind, name, path, s, weapon, {}});
  SetCurrent(kind, s, weapon);
  // Paired with sctResetState below; the run in between uses the state the loader asked for.
  sctSetState(state);
  result.ran = sctScriptRun(path, false);
  sctResetState();
  SetCurrent(kind, previous.sobStatic, previous.weapon);
  // Taken out before pop_back destroys the Load it lives in.
  std::string refusal = std::move(s_loads.back().refusal);
  s_loads.pop_back();

  result.refused = !refusal.empty();
  // Tested before the script failure, since a refusal normally stops the script as well and its
  // text says which value was wrong. It also fails the load when the script still reached its end.
  if (result.refused) {
    s_lastFailure = std::string(path) + ": " + refusal;
  } else if (!result.ran) {
    s_lastFailure = std::string(path) + (FilePath::FileExists(path) ? ": the script failed to run" : ": no such file");
    if (!sctLastScriptError().empty()) s_lastFailure += ": " + sctLastScriptError();
  }
  if (!s_lastFailure.empty()) dbTracef("%s", s_lastFailure.c_str());

  const bool loaded = result.ran && !result.refused;
  if (s != nullptr &&
      (animation == AnimationStates::Always || (animation == AnimationStates::WhenLoaded && loaded))) {
    char madPath[FILEPATH_SIZE];
    std::string error;
    // A handler script that exists but does not run fails the type's load.
    if (solDefinitionPath(madPath, kind, name, "madState") && !defsUpCalls().loadAnimationStates(*s, madPath, error)) {
      // Setting refused here makes a broken handler script fail missiles too, whose loader does
      // not look at ran.
      s_lastFailure = error;
      result.refused = true;
    }
  }
  return result;
}

bool Loaded(const RunResult& r) { return r.ran && !r.refused; }

// Sees only scripts that are running now: an entry leaves s_loads when its RunDefinition ends.
// Names are compared exactly, including case.
bool LoadingNow(SobType kind, const std::string& name) {
  for (const Load& load : s_loads)
    if (load.kind == kind && load.name == name) return true;
  return false;
}

// ---- creators of the statics ------------------------------------------------------------------

template <class T, SobType Kind, bool (*Loader)(T*, const char*)>
SobStatic* CreateStatic(const std::string& name, SobStatic* reuse) {
  // A definition that asks for its own type while it loads gets none.
  if (LoadingNow(Kind, name)) {
    dbTracef("solLoad: '%s' refers to itself while it loads", name.c_str());
    return nullptr;
  }
  // A reused static is refilled in place and is not destroyed here when the load fails, although
  // the caller then gets null. A static of another class is rejected untouched.
  if (reuse != nullptr) {
    T* existing = dynamic_cast<T*>(reuse);
    if (existing == nullptr) return nullptr;
    solResetDefinitionLists(*existing);
    return Loader(existing, name.c_str()) ? existing : nullptr;
  }
  auto fresh = std::make_unique<T>(name);
  // On failure the unique_ptr destroys the new static; on success release() passes ownership to
  // the caller.
  if (!Loader(fresh.get(), name.c_str())) return nullptr;
  return fresh.release();
}

template <class T>
std::unique_ptr<T> Make(const std::string& name) {
  // Ships come from the installed factory, so that the ship layer's derived class is built. If it
  // returns null, the plain base is made instead. The unique_ptr takes over the raw pointer.
  if constexpr (std::is_same_v<T, ShipStaticBase>) {
    if (ShipStaticBase* made = defsUpCalls().makeShipStatic(name)) return std::unique_ptr<T>(made);
  }
  return std::make_unique<T>(name);
}

// Ship and subsystem types also take their identity; two names of one id fail the second.
template <class T, SobType Kind, bool (*Loader)(T*, const char*)>
SobStatic* CreateIdentified(const std::string& name, SobStatic* reuse) {
  if (LoadingNow(Kind, name)) {
    dbTracef("solLoad: '%s' refers to itself while it loads", name.c_str());
    return nullptr;
  }
  T* existing = reuse != nullptr ? dynamic_cast<T*>(reuse) : nullptr;
  if (reuse != nullptr && existing == nullptr) return nullptr;
  std::unique_ptr<T> fresh;
  T* target = existing;
  if (target == nullptr) {
    fresh = Make<T>(name);
    target = fresh.get();
  }
  std::string error;
  // The type is entered in the identity tables before its script runs, so it already has its id
  // during the load. Without a started Vr2Identify the id stays 0 and the load fails.
  const uint32_t id = Vr2Identify::Instance() != nullptr
                          ? Vr2Identify::Instance()->CreateSobEntry(name.c_str(), target, &error)
                          : 0;
  // A new static still has m_sobStaticId 0 at this point, so its destructor leaves the identity
  // tables alone and cannot disturb the type that already holds the id.
  if (id == 0) {
    if (error.empty()) error = "Vr2Identify: not started";
    s_lastFailure = error;
    dbTracef("%s", error.c_str());
    return nullptr;
  }
  target->m_sobStaticId = id;
  // Emptied only once the identity is accepted, so a reused static that is rejected above keeps
  // its lists.
  if (existing != nullptr) solResetDefinitionLists(*existing);
  if (!Loader(target, name.c_str())) return nullptr;  // a fresh static forgets its entry as it goes
  return fresh ? fresh.release() : existing;
}

bool LoadAsteroid(AsteroidStatic* s, const char* name) { return solLoadAsteroid(s, name); }
bool LoadSalvage(SalvageStatic* s, const char* name) { return solLoadSalvage(s, name); }

// The load whose static the instance object is, or null.
Load* FindLoad(const void* object) {
  // Searches all running loads, so a nested script may pass an outer definition's object. An
  // object kept from a load that has ended is not found, even while its static lives on.
  if (object == nullptr) return nullptr;
  for (Load& load : s_loads)
    if (load.sobStatic != nullptr ? static_cast<const void*>(load.sobStatic) == object
                                  : static_cast<const void*>(load.weapon) == object)
      return &load;
  return nullptr;
}

// Each weapon is held through a unique_ptr, so its address stays the same while the map grows
// during nested loads.
std::map<std::string, std::unique_ptr<WeaponStaticBase>>& Weapons() {
  static std::map<std::string, std::unique_ptr<WeaponStaticBase>> weapons;
  return weapons;
}

// What the world asks of the identity tables and the family lists.
const char* IdentityName(SobType, unsigned long id) {
  // Where unsigned long has 64 bits, a larger id is turned down instead of being cut: 0x100000001
  // would otherwise pass as id 1.
  if (Vr2Identify::Instance() == nullptr || id > 0xFFFFFFFFul) return nullptr;
  const std::string* name = Vr2Identify::FindSobStaticName(static_cast<uint32_t>(id));
  return name != nullptr ? name->c_str() : nullptr;
}

void IdentityShipNames(std::vector<std::string>& out) {
  if (Vr2Identify::Instance() == nullptr) return;
  std::vector<uint32_t> ids;
  Vr2Identify::GetSobStaticIds(ids);
  for (uint32_t id : ids) {
    SobStatic* s = nullptr;
    // The tables hold subsystem types as well, hence the check of the kind. Names are appended;
    // out is not emptied first.
    if (Vr2Identify::FindStatic(id, &s) && s != nullptr && s->getType() == SobType::Ship) out.push_back(s->getName());
  }
}

const Family* FamilyAt(int32_t list, int32_t index) {
  // The list numbers of the world are positions in this array, not ListIndex values: 3 means
  // Display here, whose ListIndex is 5.
  static const FamilyListMgr::ListIndex kLists[] = {FamilyListMgr::Attack, FamilyListMgr::Avoidance,
                                                    FamilyListMgr::Collision, FamilyListMgr::Display};
  // A negative list becomes a huge size_t, so the single comparison below rejects both ends.
  const auto at = static_cast<size_t>(list);
  if (at >= std::size(kLists)) return nullptr;
  return FamilyListMgr::instance()->List(kLists[at]).GetFamily(index);
}

}  // namespace

// ---- the vocabulary ---------------------------------------------------------------------------------

void solInit() {
  // The tags come first because creating a class needs its tag. A class added to kClasses must
  // therefore have its tag in kTagOrder too. Lua numbers new tags in the order of these calls.
  for (int32_t tag : kTagOrder) gpSctState->tags[tag] = lua_newtag(gpLuaState);
  for (const ClassDef& c : kClasses) {
    sctCreateClass(c.name, c.base, LuaTag(c.tag));
    solRegisterFields(c.name);
  }
  // Slots are read once per call, so a function given to solSetFunction later is missing from a
  // state that is already set up.
  for (const FunctionDef& f : s_functions)
    if (f.function != nullptr) sctRegister(f.name, f.function);
  defsUpCalls().scriptingInit();
}

void solFillUpCalls(WorldUpCalls& world) {
  world.familyAt = &FamilyAt;
  world.typeNameOfId = &IdentityName;
  world.shipTypeNames = &IdentityShipNames;
  world.createShipStatic = &solCreateShipStatic;
  world.createSubSystemStatic = &CreateIdentified<SubSystemStatic, SobType::SubSystem, solLoadSubSystem>;
  // Missiles go through their own Create, which adds the final postStaticLoad step and the trace
  // to the shared creator.
  world.createMissileStatic = &MissileStatic::Create;
  world.createAsteroidStatic = &CreateStatic<AsteroidStatic, SobType::Asteroid, LoadAsteroid>;
  world.createSalvageStatic = &CreateStatic<SalvageStatic, SobType::Salvage, LoadSalvage>;
  world.createDustCloudStatic = &CreateStatic<DustCloudStatic, SobType::DustCloud, solLoadDustCloud>;
  world.createCloudStatic = &CreateStatic<CloudStatic, SobType::Cloud, solLoadCloud>;
  world.createPebbleStatic = &CreateStatic<PebbleStatic, SobType::Pebble, solLoadPebble>;
  world.createNebulaStatic = &CreateStatic<NebulaStatic, SobType::Nebula, solLoadNebula>;
}

SobStatic* MissileStatic::Create(const std::string& name, SobStatic* existing) {
  SobStatic* made = CreateStatic<MissileStatic, SobType::Missile, solLoadMissile>(name, existing);
  if (made == nullptr) {
    dbTracef("MISSILE ERROR: could not load data for %s", name.c_str());
    return nullptr;
  }
  // CreateStatic does not do this itself. It runs for new and refilled types alike, once the
  // definition has loaded.
  made->postStaticLoad();
  return made;
}

void solFillUpCalls(LuaUpCalls& lua) { lua.objectLoadInit = &solInit; }

void solInstall() {
  // Definitions load their types' models through the world's shared model registry, and their
  // animation-state handlers into the world's shared animation script (slots, so that tests
  // can load without models).
  DefsUpCalls defs = defsUpCalls();
  // Only these two slots change. The table was copied from the current one, so slots set earlier
  // by other layers survive.
  defs.loadModel = [](SobStatic& s, const char* sharedName) { return s.LoadModel(sharedName); };
  defs.loadAnimationStates = &madsLoadTypeStates;
  setDefsUpCalls(defs);
}

// ---- loaders ------------------------------------------------------------------------------------------

bool solLoadShip(ShipStaticBase* s, const char* name) {
  // A ship needs a script that ran to its end without a refusal; a missing file fails it too.
  return Loaded(RunDefinition(SobType::Ship, "ship", SCT_STATE_OBJECT_LOAD, s, nullptr, name, AnimationStates::WhenLoaded));
}

bool solLoadMissile(MissileStatic* s, const char* name) {
  // Only a refusal fails a missile. If its script is missing or stops on an ordinary error, the
  // type still loads with its defaults and whatever was set before that point. Handlers are loaded
  // in either case.
  const RunResult r = RunDefinition(SobType::Missile, "miss", SCT_STATE_WEAPON_LOAD, s, nullptr, name, AnimationStates::Always);
  return !r.refused;
}

bool solLoadResource(ResourceStatic* s, const char* name, SobType type) {
  // The type selects the folder and the current static, and SetCurrent casts by it without a
  // check, so it must be the real kind of s.
  if (type != SobType::Asteroid && type != SobType::Salvage) dbFatalf("solLoadResource: %s is no resource", SobTypeName(type));
  return Loaded(RunDefinition(type, "resource", SCT_STATE_OBJECT_LOAD, s, nullptr, name, AnimationStates::Always));
}

bool solLoadAsteroid(AsteroidStatic* s, const char* name) { return solLoadResource(s, name, SobType::Asteroid); }
bool solLoadSalvage(SalvageStatic* s, const char* name) { return solLoadResource(s, name, SobType::Salvage); }

bool solLoadNebula(NebulaStatic* s, const char* name) {
  return Loaded(RunDefinition(SobType::Nebula, "nebula", SCT_STATE_OBJECT_LOAD, s, nullptr, name, AnimationStates::Always));
}

bool solLoadPebble(PebbleStatic* s, const char* name) {
  // Pebbles, clouds and dust clouds load no animation-state handlers.
  return Loaded(RunDefinition(SobType::Pebble, "pebble", SCT_STATE_OBJECT_LOAD, s, nullptr, name, AnimationStates::Never));
}

bool solLoadCloud(CloudStatic* s, const char* name) {
  return Loaded(RunDefinition(SobType::Cloud, "cloud", SCT_STATE_OBJECT_LOAD, s, nullptr, name, AnimationStates::Never));
}

bool solLoadDustCloud(DustCloudStatic* s, const char* name) {
  return Loaded(
      RunDefinition(SobType::DustCloud, "dustcloud", SCT_STATE_OBJECT_LOAD, s, nullptr, name, AnimationStates::Never));
}

bool solLoadSubSystem(SubSystemStatic* s, const char* name) {
  bool loaded = Loaded(
      RunDefinition(SobType::SubSystem, "subs", SCT_STATE_OBJECT_LOAD, s, nullptr, name, AnimationStates::WhenLoaded));
  // The health fraction and the damage reports divide by the maximum health.
  if (loaded && !(s->m_maxHealth > 0.0f)) {
    // The negated comparison also catches a NaN health, which a test for 0 or less would let
    // through.
    char path[FILEPATH_SIZE] = "";
    solDefinitionPath(path, SobType::SubSystem, name, "subs");
    char value[32];
    std::snprintf(value, sizeof(value), "%g", static_cast<double>(s->m_maxHealth));
    s_lastFailure = std::string(path) + ": maxhealth must be above 0 (it is " + value + ")";
    dbTracef("%s", s_lastFailure.c_str());
    loaded = false;
  }
  if (!loaded) dbTracef("SUBSYSTEM ERROR: problem loading the subs file for %s", name);
  return loaded;
}

bool solLoadWeapon(WeaponStaticBase* s, const char* name) {
  if (!Loaded(RunDefinition(SobType::Weapon, "wepn", SCT_STATE_WEAPON_LOAD, nullptr, s, name, AnimationStates::Never)))
    return false;
  // Every weapon a result spawns exists before the first shot. The names are copied: a load
  // may change the lists of a weapon that spawns itself.
  std::vector<std::string> spawned;
  // Hit results come first, then miss results. A name found in both is listed twice, which is
  // harmless because the second Create just returns the loaded weapon.
  for (const auto* results : {&s->m_hitResults, &s->m_missResults})
    for (const WeaponResult& result : *results)
      if (!result.spawnedWeaponName.empty()) spawned.push_back(result.spawnedWeaponName);
  const std::string own = std::string(name);
  for (const std::string& other : spawned) {
    // This weapon's script has ended, so LoadingNow no longer knows it and its map entry has to
    // stop cycles. If A spawns B and B spawns A, Create for B finds A already entered and returns
    // it without running its script again.
    if (WeaponStaticBase::Create(other, nullptr, false) == nullptr) {
      char path[FILEPATH_SIZE] = "";
      solDefinitionPath(path, SobType::Weapon, own.c_str(), "wepn");
      s_lastFailure = std::string(path) + ": its result spawns weapon '" + other + "', which does not load";
      dbTracef("%s", s_lastFailure.c_str());
      return false;
    }
  }
  // Comes after the loop so that the check can rely on every spawned weapon being loaded.
  const std::string refusal = s->checkDefinition();
  if (!refusal.empty()) {
    char path[FILEPATH_SIZE] = "";
    solDefinitionPath(path, SobType::Weapon, own.c_str(), "wepn");
    s_lastFailure = std::string(path) + ": " + refusal;
    dbTracef("%s", s_lastFailure.c_str());
    return false;
  }
  // A load nested in this one may have left its failure text behind although this weapon loaded.
  s_lastFailure.clear();
  return true;
}

const std::string& solLoadFailure() { return s_lastFailure; }

void solResetDefinitionLists(SobStatic& s) {
  // Scripts append to these lists, so running one again without this would double them: three
  // entries would become six. Plain values are not touched here, so a field removed from a script
  // keeps its earlier value unless a registered reset handles it.
  s.m_upLOD.clear();
  s.m_downLOD.clear();
  if (auto* ship = dynamic_cast<ShipStaticBase*>(&s))
    for (auto& list : ship->m_maneuvers) list.clear();
  for (auto reset : s_resets) reset(s);
}

// ---- weapons ------------------------------------------------------------------------------------------

WeaponStaticBase* WeaponStaticBase::Find(const std::string& name) {
  auto it = Weapons().find(name);
  return it == Weapons().end() ? nullptr : it->second.get();
}

WeaponStaticBase* WeaponStaticBase::Create(const std::string& name, WeaponStaticBase* existing, bool force) {
  // Without force, a weapon that is already entered is returned as it is, even if its own load has
  // not finished.
  if (existing == nullptr) existing = Find(name);
  if (existing != nullptr && !force) return existing;
  if (existing != nullptr) {
    // Resetting now would empty the lists that the running script is filling.
    if (LoadingNow(SobType::Weapon, name)) return existing;
    existing->resetDefinition();
    if (solLoadWeapon(existing, name.c_str())) return existing;
    dbTracef("Warning! WeaponStatic file '%s' not loaded!", name.c_str());
    // The static stays in the map, so pointers to it remain valid, but it holds whatever the
    // failed load left in it.
    return nullptr;
  }
  // Entered before its script runs, so that a result spawning a weapon that spawns this one
  // finds it instead of loading it again.
  std::unique_ptr<WeaponStaticBase> made(defsUpCalls().makeWeaponStatic(name));
  // Without a derived class from the weapon layer, the bookkeeping base alone is used.
  if (made == nullptr) made = std::make_unique<WeaponStaticBase>(name);
  WeaponStaticBase* fresh = (Weapons()[name] = std::move(made)).get();
  if (solLoadWeapon(fresh, name.c_str())) return fresh;
  dbTracef("Warning! WeaponStatic file '%s' not loaded!", name.c_str());
  // Destroys the new static. Weapons its results already loaded stay in the map.
  Weapons().erase(name);
  return nullptr;
}

void WeaponStaticBase::staticLoadChangedStatics() {
  // Plain pointers are enough, because reloading does not remove weapons that were in the map
  // before; Create erases only a new one that fails.
  std::vector<WeaponStaticBase*> changed;
  for (const auto& [name, weapon] : Weapons()) {
    char path[FILEPATH_SIZE];
    // Any difference in the stamp counts, not just a newer one, so putting back an older file also
    // causes a reload.
    if (solDefinitionPath(path, SobType::Weapon, name.c_str(), "wepn") &&
        staticFileStamp(path) != weapon->m_definitionTimeStamp)
      changed.push_back(weapon.get());
  }
  // Reloads may add weapons to the map; the walk above is done first.
  for (WeaponStaticBase* weapon : changed) Create(weapon->getName(), weapon, true);
}

// Every weapon pointer handed out by Create or Find is invalid after this.
void WeaponStaticBase::staticClose() { Weapons().clear(); }

// ---- reloading ----------------------------------------------------------------------------------------

void solReloadSobStatic() {
  // Weapons go first, so space-object types are reloaded against weapon types that are already up
  // to date.
  WeaponStaticBase::staticLoadChangedStatics();
  staticLoadChangedStatics();
}

bool solDefinitionPath(char* out, SobType type, const char* name, const char* extension) {
  const int index = static_cast<int>(type);
  if (index < 0 || index >= NUMBER_SobTypes || name == nullptr) return false;
  // The name is both folder and file: a type scout with extension ship becomes scout\scout.ship
  // below its kind's folder.
  const int written = std::snprintf(out, FILEPATH_SIZE, "data:%s\\%s\\%s.%s", SobTypePath[index], name, name, extension);
  // snprintf returns the length the whole path needs, so a value of FILEPATH_SIZE or more means it
  // was cut. The buffer then holds the shortened text and must not be used.
  return written > 0 && written < FILEPATH_SIZE;
}

// ---- for definition functions ---------------------------------------------------------------------

void solFail(const char* format, ...) {
  // Longer messages are cut to 511 characters.
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // Recorded on the innermost load before the error is raised, and only the first refusal is kept.
  // Outside a load there is nothing to mark and just the Lua error remains.
  if (!s_loads.empty() && s_loads.back().refusal.empty()) s_loads.back().refusal = message;
  // Passed as an argument, not as the format, so a percent sign in a type's name is not read as a
  // conversion. Callers rely on this call not returning.
  LuaRaiseError(gpLuaState, "%s", message);
}

SobStatic* solCurrentDefinition(SobType kind) {
  // A weapon type is no SobStatic, so it cannot be returned here.
  if (kind == SobType::Weapon) return nullptr;
  return GetCurrent(kind).sobStatic;
}

std::string solDisplayedName(const SobStatic& s) {
  std::string displayed;
  // Characters outside ASCII become a question mark, which keeps the name usable in narrow
  // messages: "Zoë" gives "Zo?".
  for (wchar_t c : s.m_displayedName) displayed.push_back(c > 0 && c < 128 ? static_cast<char>(c) : '?');
  return displayed;
}

SobStatic* solGetSobStatic(unsigned int index, int32_t scriptTag, const char* function) {
  // The pointer from Lua is used only to find a running load; the static returned is the one
  // stored there. solFail leaves the function, so the last line does not see a null load.
  Load* load = sctIsClass(index) ? FindLoad(sctFindClass(index, LuaTag(scriptTag))) : nullptr;
  if (load == nullptr || load->sobStatic == nullptr) solFail("%s: Invalid type for class pointer", function);
  return load->sobStatic;
}

WeaponStaticBase* solGetWeaponStatic(unsigned int index, const char* function) {
  // The load of a space object has a null weapon and is refused here, just as solGetSobStatic
  // refuses a weapon's load.
  Load* load = sctIsClass(index) ? FindLoad(sctFindClass(index, LuaTag(ST_WeaponStatic))) : nullptr;
  if (load == nullptr || load->weapon == nullptr) solFail("%s: Invalid type for class pointer", function);
  return load->weapon;
}

// ---- registration points ------------------------------------------------------------------------------

bool solSetFunction(const char* scriptName, lua_CFunction function) {
  if (scriptName == nullptr) return false;
  for (FunctionDef& f : s_functions) {
    if (std::strcmp(f.name, scriptName) != 0) continue;
    // Null empties the slot. The change shows in script states that solInit sets up afterwards.
    f.function = function;
    return true;
  }
  return false;
}


SobStatic* solCreateShipStatic(const std::string& name, SobStatic* reuse) {
  return CreateIdentified<ShipStaticBase, SobType::Ship, solLoadShip>(name, reuse);
}
void solAddDefinitionReset(void (*reset)(SobStatic&)) { s_resets.push_back(reset); }

void solClearRegistrations() {
  for (FunctionDef& f : s_functions) {
    // Emptied first, so functions from other subsystems are gone while those in kOwnFunctions are
    // put back, even where solSetFunction had replaced them.
    f.function = nullptr;
    for (const FunctionDef& own : kOwnFunctions)
      if (std::strcmp(own.name, f.name) == 0) f.function = own.function;
  }
  s_resets.clear();
  // This also drops the model and animation slots, so solInstall has to run again before
  // definitions load.
  setDefsUpCalls({});
}
