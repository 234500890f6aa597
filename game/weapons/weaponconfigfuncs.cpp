// The definition functions of weapon types, weapon mounts, shields and death spawns.

#include "game/weapons/weaponconfigfuncs.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/debug.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/ships/shipstatic.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/universe.h"
#include "lua.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "lua/sctglobals.h"
#include "model/hierarchy/hierarchystatic.h"
#include "base/tkstring.h"

namespace {

// Scripts give angles in degrees and the types hold radians, so each angle is multiplied by this
// as it is stored: 180 becomes about 3.1416.
constexpr float kDegreesToRadians = 0.017453292f;
// The world step the turning speeds are held per.
constexpr float kWorldStep = 0.1f;

// The weapon functions take their object from the global gNewWeaponStatic rather than from a
// script argument, which is why they read their values from argument 2 on. The cast gives null
// both when nothing is being defined and when the object is of another class. Callers use the
// result unchecked, so they depend on solFail not returning.
WeaponStatic* CurrentWeapon(const char* function) {
  auto* weapon = dynamic_cast<WeaponStatic*>(gNewWeaponStatic);
  if (weapon == nullptr) solFail("%s: no weapon type is being defined", function);
  return weapon;
}

// Shared by the typed readers below and by MountWeapon, so a refusal in setMiscValues or in a
// mount call also reads "WeaponConfig". The field name is what tells the cases apart.
void Invalid(const char* field) { solFail("WeaponConfig: Invalid type for %s", field); }

// The four readers test the argument's type before fetching it and go straight on to the fetch, so
// they too count on solFail to leave the function. An absent argument is refused like one of the
// wrong type; optional arguments must therefore be tested by the caller first.
const char* String(unsigned i, const char* field) {
  if (!sctIsString(i)) Invalid(field);
  return sctGetString(i);
}
float Number(unsigned i, const char* field) {
  if (!sctIsReal32(i)) Invalid(field);
  return sctGetReal32(i);
}
uint32_t Whole(unsigned i, const char* field) {
  if (!sctIsUdword(i)) Invalid(field);
  return sctGetUdword(i);
}
bool Flag(unsigned i, const char* field) {
  if (!sctIsBool(i)) Invalid(field);
  return sctGetBool(i);
}

// The match is exact and case-sensitive, so "normal" is not "Normal" and falls through to the last
// return.
int32_t Activation(const char* text) {
  static const struct {
    const char* name;
    int32_t bits;
  } kActivations[] = {{"Normal", WA_Normal}, {"Special Attack", WA_Special}, {"Normal Only", WA_NormalOnly},
                      {"Dropped", WA_Dropped}};
  for (const auto& a : kActivations)
    if (std::strcmp(text, a.name) == 0) return a.bits;
  // A type that names no activation answers to none and never fires.
  return WA_None;
}

// Reads the arguments strictly by position: 2 to 22 are fixed, and those after them shift by one
// when the optional shield penetration name is given. Values are stored as they are read, so a
// refusal part way leaves the earlier fields already set.
int StartWeaponConfig(lua_State*) {
  WeaponStatic* w = CurrentWeapon("StartWeaponConfig");
  const std::string kind = String(2, "weaponType");
  // Only these two spellings select a turning kind; other text, misspellings included, gives a
  // fixed gun without an error.
  w->weaponType = kind == "Gimble" ? WK_Gimble : kind == "AnimatedTurret" ? WK_AnimatedTurret : WK_Fixed;
  w->weaponFireType = convertStrintIntoWeaponFireType(String(3, "weaponFireType"));
  w->weaponFireName = String(4, "weaponFireName");
  w->activation = Activation(String(5, "activation"));
  WeaponFireParameters& p = w->fireParameters;
  p.weaponFireSpeed = Number(6, "weaponFireSpeed");
  p.weaponFireRange = Number(7, "weaponFireRange");
  p.weaponFireRadius = Number(8, "weaponFireRadius");
  p.weaponFireLifetime = Number(9, "weaponFireLifetime");
  p.weaponFireMisc1 = Number(10, "weaponFireMisc1");
  p.weaponFireAxis = Whole(11, "weaponFireAxis");
  p.maxEffectSpawned = Whole(12, "maxEffectSpawned");
  // A count of 0 is corrected and traced, not refused. The trace names the weapon fire, so
  // weaponFireName has to be stored before this point.
  if (p.maxEffectSpawned < 1) {
    dbTracef("Weapon fire loading, maxEffectSpawns < 1, setting to 1 for weapon %s", w->weaponFireName.c_str());
    p.maxEffectSpawned = 1;
  }
  w->useVelocityPred = Flag(13, "useVelocityPred");
  w->doLineOfFireCheck = Flag(14, "doLineOfFireCheck");
  w->fireTime = Number(15, "fireTime");
  w->burstFireTime = Number(16, "burstFireTime");
  w->burstWaitTime = Number(17, "burstWaitTime");
  w->shootAtSecondaries = Flag(18, "shootAtSecondaries");
  w->shootAtSurroundings = Flag(19, "shootAtSurroundings");
  // Degrees per second become radians per world step: 90 gives 90 * 0.01745 * 0.1, about 0.157.
  // Code that reads this field must not multiply by the step again.
  w->AzimuthPerStep = Number(20, "AzimuthPerStep") * kDegreesToRadians * kWorldStep;
  // Taken from the converted per-step angle, so it has to follow the line above; for 90 degrees
  // per second it is about 0.988. The declination pair below works the same way.
  w->cosAzimuthPerStep = std::cos(w->AzimuthPerStep);
  w->DeclinationPerStep = Number(21, "DeclinationPerSteponspeed") * kDegreesToRadians * kWorldStep;
  w->cosDeclinationPerStep = std::cos(w->DeclinationPerStep);
  w->speedMultiplierWhenPointingAtTarget = Number(22, "speedMultiplierWhenPointingAtTarget");
  // From here the position depends on what the script passed. With a string at 23 the two flags
  // are 24 and 25 and blowThroughHealth is 26; without it they are 23, 24 and 25. The type of
  // argument 23 alone decides, so a new argument placed before it would move all of these.
  unsigned next = 23;
  if (sctIsString(next)) w->initialiseShieldPenetration(sctGetString(next++));
  w->trackOutOfArc = Flag(next++, "trackOutOfArc");
  w->useCodeRed = Flag(next++, "useCodeRed");
  w->blowThroughHealth = Number(next, "blowThroughHealth");
  // Loaded now so that no file is read while fighting; a name that does not load shows when
  // the weapon fires.
  staticGet(SobType::WeaponFire, w->weaponFireName);
  return 0;
}

// All five angles are checked before the first is stored, so a bad argument leaves the earlier
// limits whole.
int SetAngles(lua_State*) {
  WeaponStatic* w = CurrentWeapon("solSetAngles");
  for (unsigned i = 2; i <= 6; ++i)
    if (!sctIsReal32(i)) solFail("\nsolSetAngles - angles for the weapons are not filled in correctly");
  // Kept as a cosine, unlike the four limits below, which stay angles: 60 degrees is stored as
  // 0.5. A wider cone therefore has a smaller value, and comparisons against it run the other way
  // round.
  w->cosMaxAngleFromNorm = std::cos(sctGetReal32(2) * kDegreesToRadians);
  w->MinAzimuth = sctGetReal32(3) * kDegreesToRadians;
  w->MaxAzimuth = sctGetReal32(4) * kDegreesToRadians;
  w->MinDeclination = sctGetReal32(5) * kDegreesToRadians;
  w->MaxDeclination = sctGetReal32(6) * kDegreesToRadians;
  return 0;
}

// BindWeapon reads recoilDistance when the type is mounted; left at 0, its mounts get no recoil
// binding.
int SetMiscValues(lua_State*) {
  WeaponStatic* w = CurrentWeapon("solSetMiscValues");
  w->recoilDistance = Number(2, "recoilDistance");
  w->offsetFireTime = Number(3, "offsetFireTime");
  return 0;
}

// lua_next may only be called on a table, so the callers run this check before they start walking
// an argument.
void NeedTable(unsigned i, const char* function) {
  if (lua_type(gpLuaState, static_cast<int>(i)) != LUA_TTABLE)
    solFail("%s - argument %u should be a table of family values", function, i);
}

// A name the list does not know ends in solFail, so callers may cast the result to size_t without
// testing for a negative index.
int32_t FamilyIndex(FamilyListMgr::ListIndex list, const char* name) {
  const int32_t index = FamilyListMgr::instance()->List(list).FindFamilyIndex(name);
  if (index < 0) solFail("%s", FamilyList::MissingMessage(name).c_str());
  return index;
}

// Takes a default accuracy, then one table per attack family that differs from it. A table holds
// the family's name with its accuracy and, optionally, a "damage" entry: { SomeFamily = 0.3,
// damage = 1 } stores 0.3 and sets alwaysHit for that family.
int SetAccuracy(lua_State* L) {
  WeaponStatic* w = CurrentWeapon("solSetAccuracy");
  if (!sctIsReal32(2)) solFail("\nsolSetAccuracy - Second parm should be the default accuracy for the ship");
  // The default must fill the whole array before the tables are read, or it would overwrite their
  // values.
  std::fill(w->accuracy.begin(), w->accuracy.end(), sctGetReal32(2));
  // The list ends at the first absent argument. When two tables name the same family, the later
  // one replaces both its accuracy and its alwaysHit flag.
  for (unsigned i = 3; !sctIsNoParam(i); ++i) {
    NeedTable(i, "solSetAccuracy");
    int32_t family = 0;
    float value = 1.0f;
    bool damage = false;
    // lua_next starts from a nil key. The table is addressed by its positive argument index, which
    // stays right while keys and values are pushed above it.
    lua_pushnil(L);
    for (int entries = 0; lua_next(L, static_cast<int>(i)) != 0; ++entries) {
      // Two entries are enough for the family and the damage flag; further ones are ignored but
      // still walked, so that lua_next reaches its end and removes the last key itself. Lua
      // promises no order between the two, hence the test by name.
      if (entries < 2) {
        // The key's type is tested first because lua_tostring turns a numeric key into a string in
        // place, which would confuse the following lua_next.
        const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
        const float number = static_cast<float>(lua_tonumber(L, -1));
        // The comparison ignores case. lua_tonumber gives 0 for a Lua boolean, so the flag has to
        // be written as a non-zero number; true leaves it off.
        if (lstrcmpi(key, "damage") == 0) {
          damage = number != 0.0f;
        } else {
          family = FamilyIndex(FamilyListMgr::Attack, key);
          value = number;
        }
      }
      // Drops the value and keeps the key, from which lua_next continues.
      lua_pop(L, 1);
    }
    // The family list and this array are sized separately, so a valid list index may still lie
    // beyond the array.
    if (static_cast<size_t>(family) >= w->accuracy.size()) solFail("solSetAccuracy - there is no attack family %d", family);
    w->accuracy[static_cast<size_t>(family)] = value;
    // Written for each table, with or without a "damage" entry, so a table without one clears the
    // flag for its family.
    w->alwaysHit[static_cast<size_t>(family)] = damage ? 1 : 0;
  }
  return 0;
}

// Works like SetAccuracy, with a default for all armour families and then tables of exceptions,
// but takes a single name and value from each table.
int SetPenetration(lua_State* L) {
  WeaponStatic* w = CurrentWeapon("solSetPenetration");
  w->penetration = sctGetReal32(2);
  std::fill(w->armourPenetration.begin(), w->armourPenetration.end(), sctGetReal32(3));
  for (unsigned i = 4; !sctIsNoParam(i); ++i) {
    NeedTable(i, "solSetPenetration");
    lua_pushnil(L);
    // An empty table is skipped and leaves its defaults. lua_next has then already removed the nil
    // key and pushed nothing, so there is nothing to pop.
    if (lua_next(L, static_cast<int>(i)) == 0) continue;
    const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
    const float value = static_cast<float>(lua_tonumber(L, -1));
    // The walk stops after one entry, so key and value both go. The key's text stays valid for the
    // lookup below because the table, still an argument, holds the string.
    lua_pop(L, 2);
    w->armourPenetration[static_cast<size_t>(FamilyIndex(FamilyListMgr::Armour, key))] = value;
  }
  return 0;
}

// Each call appends one result, so a type may have several for the same event, kept in the order
// of the calls.
int AddWeaponResult(lua_State*) {
  WeaponStatic* w = CurrentWeapon("AddWeaponResult");
  if (!sctIsString(2)) solFail("AddWeaponResult: Invalid type for onEvent");
  const std::string event = sctGetString(2);
  if (!sctIsString(3)) solFail("AddWeaponResult: Invalid type for resultType");
  WeaponResult result;
  result.type = convertStringIntoWeaponResultType(sctGetString(3));
  if (!sctIsString(4)) solFail("AddWeaponResult: Invalid type for affectee");
  // Text other than "Owner" means the target, without an error.
  result.affectee = std::strcmp(sctGetString(4), "Owner") == 0 ? WRA_Owner : WRA_Target;
  if (!sctIsReal32(5)) solFail("AddWeaponResult: Invalid type for Parameter1");
  result.parameter1 = sctGetReal32(5);
  if (!sctIsReal32(6)) solFail("AddWeaponResult: Invalid type for Parameter2");
  result.parameter2 = sctGetReal32(6);
  // The spawned weapon's name is optional; an argument that is not a string leaves the field as
  // constructed.
  if (sctIsString(7)) result.spawnedWeaponName = sctGetString(7);
  // An event other than "Hit" or "Miss", compared with case, stores nothing and reports nothing.
  if (event == "Hit")
    w->m_hitResults.push_back(result);
  else if (event == "Miss")
    w->m_missResults.push_back(result);
  return 0;
}

int AddAnimTurretSound(lua_State*) {
  WeaponStatic* w = CurrentWeapon("addAnimTurretSound");
  // The kind is set by StartWeaponConfig, which must therefore run first. For other kinds the call
  // does nothing, and its argument is not even checked.
  if (w->weaponType != WK_AnimatedTurret) return 0;
  if (!sctIsString(2)) solFail("AddAnimTurretSound: Invalid type for patch name");
  w->turretSoundName = sctGetString(2);
  w->turretSound = Universe::loadPatch(w->turretSoundName.c_str());
  // A patch that does not load is only traced; the type keeps kInvalidPatch as its sound and
  // loading goes on.
  if (w->turretSound == Universe::kInvalidPatch) dbTracef("AddAnimTurretSound: couldn't find patch name");
  return 0;
}

// ---- mounts -------------------------------------------------------------------------------------

const HierarchyStatic* HierarchyOf(const SobStatic& s) {
  // Null for an owner type without a model. Joint accepts that and finds nothing, so the failure
  // surfaces in LoadMainGunJoint as a missing _Position joint.
  return s.m_model != nullptr ? s.m_model->hierarchy.get() : nullptr;
}

// Joints are found by naming convention: mount "Gun" with suffix "_Muzzle" looks up "Gun_Muzzle".
// Null covers both a missing hierarchy and a missing joint.
const HierarchyJoint* Joint(const HierarchyStatic* h, const std::string& mount, const char* suffix) {
  return h != nullptr ? h->getJoint((mount + suffix).c_str()) : nullptr;
}

// The joint must not be null; callers test it first.
vector3 JointPosition(const HierarchyJoint* joint) {
  vector3 p;
  joint->getConcatTranslation(&p);
  return p;
}

// Unit direction from p to the joint: (0, 0, 1) when they coincide, fallback without a joint.
vector3 DirectionTo(const HierarchyJoint* joint, const vector3& p, const vector3& fallback) {
  if (joint == nullptr) return fallback;
  vector3 d = JointPosition(joint) - p;
  if (d.lengthSquared() == 0.0f) return {0.0f, 0.0f, 1.0f};
  return d.Normalize();
}

// Takes a difference between two points, not a point: the dot products with the frame's rows
// rotate it, and nothing here subtracts the mount's position.
vector3 InRestFrame(const matrix3& frame, const vector3& v) {
  return {dot(v, frame.GetRow(0)), dot(v, frame.GetRow(1)), dot(v, frame.GetRow(2))};
}

void LoadMainGunJoint(WeaponClassSpecificInfo& info, const WeaponStatic& type, const HierarchyStatic* h,
                      const SobStatic& owner) {
  const HierarchyJoint* position = Joint(h, info.mountName, "_Position");
  if (position == nullptr)
    solFail(
        "Cannot find the %s_Position joint in weapon %s on ship/subsystem %s\n Are you sure you provided the correct "
        "jointName in ShipTuning.xls?",
        info.mountName.c_str(), type.getName().c_str(), owner.getName().c_str());
  const vector3 p = JointPosition(position);
  info.position = p;
  info.azimuthAxis = DirectionTo(Joint(h, info.mountName, "_Direction"), p, {0.0f, 1.0f, 0.0f});
  info.restDirection = DirectionTo(Joint(h, info.mountName, "_Rest"), p, {0.0f, 0.0f, 1.0f});
  info.sideVector = cross(info.azimuthAxis, info.restDirection);
  // Parallel axes have no cross product. This happens, for example, when _Direction coincides with
  // _Position, which gives +Z, and _Rest is absent, which gives +Z too. With both joints absent,
  // +Y cross +Z gives the usual +X.
  if (info.sideVector.lengthSquared() == 0.0f)
    info.sideVector = {0.0f, 0.0f, 1.0f};
  else
    info.sideVector.Normalize();
  // Must come after the axes are final and before the InRestFrame calls below, which read
  // restFrame.
  info.bindStaticCoordSys();
  if (const HierarchyJoint* latitude = Joint(h, info.mountName, "_Latitude"))
    info.latitudePivot = InRestFrame(info.restFrame, JointPosition(latitude) - p);
  // The muzzle is measured from the latitude pivot, not from the mount. In an unrotated frame with
  // the mount at the origin, a pivot at (0, 2, 0) and a muzzle at (0, 2, 5) store an offset of (0,
  // 0, 5). Without a _Latitude joint the pivot keeps its constructed value.
  if (const HierarchyJoint* muzzle = Joint(h, info.mountName, "_Muzzle")) {
    info.muzzleJoint = muzzle;
    info.muzzleOffset = InRestFrame(info.restFrame, JointPosition(muzzle) - p) - info.latitudePivot;
  } else {
    // Without a muzzle joint the shot's place is the pivot itself, and the position joint stands
    // in so that muzzleJoint is not null.
    info.muzzleJoint = position;
    info.muzzleOffset = vector3::zero;
  }
}

// The weapon index is kept in one byte, so a binding can name weapons 0 to 255 of an owner.
void AddBinding(WeaponStaticInfo& weapons, const HierarchyJoint* joint, float recoil, size_t index, uint8_t kind) {
  GunBinding binding;
  binding.joint = joint;
  binding.recoilDistance = recoil;
  binding.weaponIndex = static_cast<uint8_t>(index);
  binding.kind = kind;
  weapons.gunBindings.push_back(binding);
}

// The gun bindings of the mount at index; recoil false leaves out a fixed gun's recoil.
void BindWeapon(WeaponStaticInfo& weapons, const HierarchyStatic* h, size_t index, const WeaponStatic& type,
                bool recoil) {
  const WeaponClassSpecificInfo& info = *weapons.weapons[index];
  const HierarchyJoint* muzzle = Joint(h, info.mountName, "_Muzzle");
  // An animated turret moves up to three joints: _Position turns in azimuth, _Latitude in
  // declination and _Muzzle recoils. Missing joints are passed over. The other kinds can have the
  // recoil alone.
  if (type.weaponType == WK_AnimatedTurret) {
    if (const HierarchyJoint* position = Joint(h, info.mountName, "_Position"))
      AddBinding(weapons, position, 0.0f, index, GunBinding::Azimuth);
    if (const HierarchyJoint* latitude = Joint(h, info.mountName, "_Latitude"))
      AddBinding(weapons, latitude, 0.0f, index, GunBinding::Declination);
    if (type.recoilDistance != 0.0f && muzzle != nullptr)
      AddBinding(weapons, muzzle, type.recoilDistance, index, GunBinding::Recoil);
  } else if (recoil && type.recoilDistance != 0.0f && muzzle != nullptr) {
    AddBinding(weapons, muzzle, type.recoilDistance, index, GunBinding::Recoil);
  }
}

// Adds a master mount and then its slaves to the owner type. Each goes through the same steps:
// append the entry, load its joints, bind its guns. The indices stored in bindings and links are
// positions in weapons.weapons, so entries may only be appended; inserting or removing one would
// make the later indices point at the wrong weapon.
void MountWeapon(SobStatic& owner, bool subsystem, const char* function) {
  if (!sctIsString(2)) Invalid("weaponType");
  const std::string typeName = sctGetString(2);
  if (!sctIsString(3)) Invalid("jointName");
  const std::string mount = sctGetString(3);
  std::string event;
  // A ship's mount must name a fire event; a subsystem's may leave it out and then has an empty
  // one.
  if (sctIsString(4))
    event = sctGetString(4);
  else if (!subsystem)
    Invalid("fireEvent");

  WeaponStaticInfo& weapons = *weaponStaticInfoOf(owner, true);
  const HierarchyStatic* h = HierarchyOf(owner);
  weapons.weapons.push_back(std::make_unique<WeaponClassSpecificInfo>(typeName, mount, event));
  const size_t master = weapons.weapons.size() - 1;
  // The type has to be loaded before the joints are bound, since BindWeapon reads its weaponType
  // and recoilDistance.
  const WeaponStatic* type = WeaponStatic::Create(typeName, nullptr, false);
  if (type == nullptr) solFail("%s: the weapon type '%s' of %s does not load", function, typeName.c_str(), owner.getName().c_str());
  LoadMainGunJoint(*weapons.weapons[master], *type, h, owner);
  BindWeapon(weapons, h, master, *type, !subsystem);

  // Slaves are discovered from the model, not listed by the script: mount "Gun" tries "GunSlave",
  // "GunSlave1", "GunSlave2" and so on. The first name without a _Position joint ends the search,
  // so a gap in the numbering hides the slaves after it.
  for (int k = 0;; ++k) {
    char slave[256];
    // For k = 0 the format has no place for the number; printf-style functions ignore the surplus
    // argument.
    std::snprintf(slave, sizeof slave, k == 0 ? "%sSlave" : "%sSlave%d", mount.c_str(), k);
    if (Joint(h, slave, "_Position") == nullptr) break;
    // Slaves carry no fire event of their own.
    weapons.weapons.push_back(std::make_unique<WeaponClassSpecificInfo>(typeName, slave, ""));
    const size_t index = weapons.weapons.size() - 1;
    LoadMainGunJoint(*weapons.weapons[index], *type, h, owner);
    BindWeapon(weapons, h, index, *type, true);
    // Slaves form a chain, each following the entry just before it. With the master at index 3,
    // the first slave at 4 points to 3 and the second at 5 points to 4, so master and partner are
    // earlier weapons of the owner.
    weapons.weapons[index]->masterIndex = static_cast<int32_t>(index - 1);
    weapons.weapons[index]->partnerIndex = static_cast<int32_t>(index - 1);
  }
}

int StartShipWeaponConfig(lua_State*) {
  MountWeapon(*solGetSobStatic(1, ST_ShipStatic, "solStartShipWeaponConfig"), false, "solStartShipWeaponConfig");
  return 0;
}

// The subsystem flag makes the fire event optional and leaves out the recoil binding of a master
// that is not an animated turret.
int StartSubSystemWeaponConfig(lua_State*) {
  MountWeapon(*solGetSobStatic(1, ST_SubSystemStatic, "solStartSubSystemWeaponConfig"), true,
              "solStartSubSystemWeaponConfig");
  return 0;
}

// ---- shields and death spawns -------------------------------------------------------------------

ShipStatic& CurrentShip(const char* function) {
  auto* ship = dynamic_cast<ShipStatic*>(solGetSobStatic(1, ST_ShipStatic, function));
  if (ship == nullptr) solFail("%s: Invalid type for class pointer", function);
  return *ship;
}

// Both numbers are checked before the name is looked up, so a bad number is refused even for an
// unknown shield type.
int AddShield(lua_State*) {
  ShipStatic& ship = CurrentShip("solAddShield");
  if (!sctIsString(2)) solFail("solAddShield: Invalid type for shieldType");
  const std::string name = sctGetString(2);
  if (!sctIsReal32(3)) solFail("solAddShield: Invalid type for shield max");
  if (!sctIsReal32(4)) solFail("solAddShield: Invalid type for shield recharge time");
  const int32_t shield = getShieldTypeFromString(name.c_str());
  // Keeps an unknown name from writing past the two arrays, which are indexed by shield type;
  // loading goes on.
  if (shield >= NUMBER_ShieldTypes) {
    dbTracef("solAddShield: %s names no shield type ('%s'); nothing is stored", ship.getName().c_str(), name.c_str());
    return 0;
  }
  ship.m_shieldMax[shield] = sctGetReal32(3);
  ship.m_shieldRechargeTime[shield] = sctGetReal32(4);
  return 0;
}

// The numbers of a death spawn, from argument first on, each refused with its name.
void Numbers(const char* function, unsigned first, const char* const* names, float* const* fields, size_t count) {
  // Names and fields are parallel arrays in the script's argument order, and the count comes from
  // the fields alone. Adding a value means adding it at the same place in both.
  for (size_t i = 0; i < count; ++i) {
    const unsigned arg = first + static_cast<unsigned>(i);
    if (!sctIsReal32(arg)) solFail("%s: Invalid type for the %s", function, names[i]);
    *fields[i] = sctGetReal32(arg);
  }
}

int SpawnSalvageOnDeath(lua_State*) {
  const char* const function = "solSpawnSalvageOnDeath";
  ShipStatic& ship = CurrentShip(function);
  ShipStatic::spawnSalvage piece;
  if (!sctIsString(2)) solFail("%s: Invalid type for the salvage Name", function);
  piece.typeName = sctGetString(2);
  if (!sctIsUdword(3)) solFail("%s: Invalid type for the salvage number", function);
  piece.number = sctGetUdword(3);
  static const char* const kNames[] = {
      "percentage number", "position X",      "position Y",           "position Z",
      "position Random",   "rotation X",      "rotation Y",           "rotation Z",
      "rotation Random",   "addedVelocity X", "addedVelocity Y",      "addedVelocity Z",
      "addedVelocity Random", "addedAngularVelocity X", "addedAngularVelocity Y", "addedAngularVelocity Z",
      "addedAngularVelocity Random"};
  float* const fields[] = {&piece.percentage,       &piece.positionX,        &piece.positionY,
                           &piece.positionZ,        &piece.positionRandom,   &piece.rotationX,
                           &piece.rotationY,        &piece.rotationZ,        &piece.rotationRandom,
                           &piece.velocityX,        &piece.velocityY,        &piece.velocityZ,
                           &piece.velocityRandom,   &piece.angularVelocityX, &piece.angularVelocityY,
                           &piece.angularVelocityZ, &piece.angularVelocityRandom};
  // The 17 numbers are arguments 4 to 20; names[0] belongs to argument 4.
  Numbers(function, 4, kNames, fields, std::size(fields));
  // Converted only after all were read. The random spreads are angles as well and need the same
  // factor; positions and velocities stay as given.
  for (float* angle : {&piece.rotationX, &piece.rotationY, &piece.rotationZ, &piece.rotationRandom,
                       &piece.angularVelocityX, &piece.angularVelocityY, &piece.angularVelocityZ,
                       &piece.angularVelocityRandom})
    *angle *= kDegreesToRadians;
  // Handed over last, so a refused argument never leaves a half-filled piece with the ship.
  ship.addSalvageToSpawnWhenDying(piece);
  return 0;
}

int SpawnDustCloudOnDeath(lua_State*) {
  const char* const function = "solSpawnDustCloudOnDeath";
  ShipStatic& ship = CurrentShip(function);
  ShipStatic::spawnDustCloud cloud;
  if (!sctIsString(2)) solFail("%s: Invalid type for the dustCloud Name", function);
  cloud.typeName = sctGetString(2);
  if (!sctIsUdword(3)) solFail("%s: Invalid type for the dustCloud number", function);
  cloud.number = sctGetUdword(3);
  static const char* const kNames[] = {"percentage number", "position X",      "position Y",      "position Z",
                                       "position Random",   "rotation X",      "rotation Random", "addedVelocity X",
                                       "addedVelocity Y",   "addedVelocity Z", "addedVelocity Random", "color r",
                                       "color g",           "color b",         "color a",         "size",
                                       "sizeRandom"};
  float* const fields[] = {&cloud.percentage, &cloud.positionX,      &cloud.positionY, &cloud.positionZ,
                           &cloud.positionRandom, &cloud.rotation,   &cloud.rotationRandom, &cloud.velocityX,
                           &cloud.velocityY,  &cloud.velocityZ,      &cloud.velocityRandom, &cloud.colour[0],
                           &cloud.colour[1],  &cloud.colour[2],      &cloud.colour[3], &cloud.size,
                           &cloud.sizeRandom};
  // Again 17 numbers from argument 4 on, but a cloud has a single rotation and no angular
  // velocity; colour and size take the remaining places.
  Numbers(function, 4, kNames, fields, std::size(fields));
  cloud.rotation *= kDegreesToRadians;
  cloud.rotationRandom *= kDegreesToRadians;
  ship.addDustCloudToSpawnWhenDying(cloud);
  return 0;
}

}  // namespace

// These are the names scripts call. Several differ from the names in the error messages: a refusal
// that speaks of solSetAngles comes from a script's setAngles.
void weaponConfigFunctionsInstall() {
  solSetFunction("StartWeaponConfig", StartWeaponConfig);
  solSetFunction("setAngles", SetAngles);
  solSetFunction("setMiscValues", SetMiscValues);
  solSetFunction("setAccuracy", SetAccuracy);
  solSetFunction("setPenetration", SetPenetration);
  solSetFunction("AddWeaponResult", AddWeaponResult);
  solSetFunction("addAnimTurretSound", AddAnimTurretSound);
  solSetFunction("StartShipWeaponConfig", StartShipWeaponConfig);
  solSetFunction("StartSubSystemWeaponConfig", StartSubSystemWeaponConfig);
  solSetFunction("addShield", AddShield);
  solSetFunction("SpawnSalvageOnDeath", SpawnSalvageOnDeath);
  solSetFunction("SpawnDustCloudOnDeath", SpawnDustCloudOnDeath);
}
