// Weapon types: the per-family tables, the shield-penetration table, the damage rating, the
// checks a loaded type must pass and the mounts of ship and subsystem types.

#include "game/weapons/weaponstatic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/debug.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/upcalls.h"
#include "game/ships/dustcloud.h"
#include "game/weapons/weaponresult.h"
#include "game/weapons/weaponconfigfuncs.h"
#include "lua/luaconfig.h"
#include "lua/luatable.h"
#include "lua/sct.h"

namespace {

constexpr float kPiRadians = 3.14159265358979f;
// Spawned weapons rate through their own results; a chain this deep is a cycle in the data.
constexpr int kMaxRatingDepth = 8;

// Indexed by ShieldPenetration, so the order must match that enum. The same words are the keys
// read from the tuning script and the texts accepted by initialiseShieldPenetration.
const char* const kShieldPenetrationNames[SP_Count] = {"None", "Normal", "Enhanced", "Bypass"};
constexpr float kShieldPenetrationDefaults[SP_Count] = {0.0f, 1.0f, 2.0f, -1.0f};
// The live values. They start equal to the defaults, so a lookup before scriptInit has run already
// gives a valid factor.
float s_shieldPenetrations[SP_Count] = {0.0f, 1.0f, 2.0f, -1.0f};

// Gives the average rate of fire, or false for a weapon whose activation is not rated. A fireTime
// of 0.5 without bursts gives 2. With a burst of 2 and a wait of 3 it gives floor(2 / 0.5) / 5 =
// 0.8. A fireTime near 0 counts as one shot, which also avoids the division.
bool ShotsPerSecond(const WeaponStatic& w, float* shots) {
  if (w.activation != WA_NormalOnly && w.activation != WA_Special && w.activation != WA_Normal) return false;
  if (w.fireTime <= 0.00001f)
    *shots = 1.0f;
  else if (w.burstFireTime <= 0.00001f)
    *shots = 1.0f / w.fireTime;
  else
    *shots = std::floor(w.burstFireTime / w.fireTime) / (w.burstFireTime + w.burstWaitTime);
  return true;
}

// Adds the mean damage per second of the results that affect the target. Damage of 10 to 20 at 2
// shots per second adds 30. Accuracy, armour and shields do not enter.
float Rating(const WeaponStatic& w, int depth) {
  float shots = 0.0f;
  if (!ShotsPerSecond(w, &shots)) return 0.0f;
  float sum = 0.0f;
  for (const WeaponResult& r : w.m_hitResults) {
    if (r.affectee != WRA_Target) continue;
    if (r.type == WRT_DamageHealth) {
      sum += (r.parameter1 + r.parameter2) * 0.5f * shots;
    } else if (r.type == WRT_SpawnWeaponFire && depth < kMaxRatingDepth) {
      // The spawned type's rating already includes its own rate of fire and is multiplied by this
      // weapon's rate as well. A name that yields no type adds nothing.
      if (const WeaponStatic* spawned = WeaponStatic::Create(r.spawnedWeaponName, nullptr, false))
        sum += Rating(*spawned, depth + 1) * shots;
    }
  }
  return sum;
}

WeaponStaticBase* MakeWeaponStatic(const std::string& name) { return new WeaponStatic(name); }

// Drops the mounts of a type whose definition is being reset, so that they do not survive beside
// newly read ones. Ship and subsystem types each have their own slot, hence the two casts; other
// types are untouched.
void ResetMounts(SobStatic& s) {
  if (auto* ship = dynamic_cast<ShipStaticBase*>(&s)) ship->m_weaponInfo.reset();
  if (auto* subsystem = dynamic_cast<SubSystemStatic*>(&s)) subsystem->m_weaponInfo.reset();
}

bool DamageTweaksStartup() {
  // A missing or broken file is traced and leaves the defaults; it never stops start-up.
  WeaponStatic::scriptInit();
  return true;
}

bool DamageTweaksShutdown() {
  WeaponStatic::resetShieldPenetrations();
  return true;
}

}  // namespace

WeaponStatic::WeaponStatic(const std::string& name) : WeaponStaticBase(name) {
  // The tables get their length from the family lists here, so the families must be loaded before
  // any weapon type is made. An index beyond that length falls to the defaults of the getters.
  FamilyListMgr* families = FamilyListMgr::instance();
  accuracy.assign(static_cast<size_t>(families->attackFamily().GetCount()), 1.0f);
  alwaysHit.assign(accuracy.size(), 0);
  armourPenetration.assign(static_cast<size_t>(families->armourFamily().GetCount()), 1.0f);
}

// The cast gives null when the base returned nothing or an object of another class, so callers
// must check the result.
WeaponStatic* WeaponStatic::Create(const std::string& name, WeaponStatic* existing, bool reload) {
  return dynamic_cast<WeaponStatic*>(WeaponStaticBase::Create(name, existing, reload));
}

WeaponStatic* WeaponStatic::Find(const std::string& name) {
  return dynamic_cast<WeaponStatic*>(WeaponStaticBase::Find(name));
}

void WeaponStatic::Clear() { WeaponStaticBase::staticClose(); }
void WeaponStatic::staticLoadChangedStatics() { WeaponStaticBase::staticLoadChangedStatics(); }

bool WeaponStatic::scriptInit() {
  // Resetting first means that a failed load leaves the defaults and not the values of an earlier
  // load.
  resetShieldPenetrations();
  LuaConfig config("");
  if (!config.LoadFile("data:scripts\\ArmourAndShields.lua")) {
    dbTracef("Warning: problem loading armourandshields.lua");
    return false;
  }
  config.PushTable("WeoponStatic");
  for (int i = 0; i < SP_Count; ++i) __LCGetVal(config, kShieldPenetrationNames[i], s_shieldPenetrations[i]);
  config.PopTable();
  return true;
}

float WeaponStatic::shieldPenetrationValue(ShieldPenetration which) {
  // A value outside the enum reads as Normal.
  return (which >= 0 && which < SP_Count) ? s_shieldPenetrations[which] : s_shieldPenetrations[SP_Normal];
}

void WeaponStatic::resetShieldPenetrations() {
  for (int i = 0; i < SP_Count; ++i) s_shieldPenetrations[i] = kShieldPenetrationDefaults[i];
}

// Matches the text exactly, case included; null or an unknown word gives Normal. The type stores
// the factor itself and not its index, so a later scriptInit does not change types already set up.
void WeaponStatic::initialiseShieldPenetration(const char* text) {
  int which = SP_Normal;
  for (int i = 0; i < SP_Count; ++i)
    if (text != nullptr && std::strcmp(text, kShieldPenetrationNames[i]) == 0) which = i;
  shieldPenetration = s_shieldPenetrations[which];
}

float WeaponStatic::calculatePentrationVs(int32_t armourFamily) const {
  // A family the table does not cover gets the neutral factor 1, so the damage passes unchanged.
  if (armourFamily < 0 || static_cast<size_t>(armourFamily) >= armourPenetration.size()) return 1.0f;
  return armourPenetration[static_cast<size_t>(armourFamily)];
}

float WeaponStatic::getAccuracy(int32_t attackFamily) const {
  // Out of range gives 0, unlike the 1 that each known family starts with.
  if (attackFamily < 0 || static_cast<size_t>(attackFamily) >= accuracy.size()) return 0.0f;
  return accuracy[static_cast<size_t>(attackFamily)];
}

bool WeaponStatic::getAlwaysHit(int32_t attackFamily) const {
  if (attackFamily < 0 || static_cast<size_t>(attackFamily) >= alwaysHit.size()) return false;
  return alwaysHit[static_cast<size_t>(attackFamily)] != 0;
}

float WeaponStatic::getPerSecondDamageRating() const { return Rating(*this, 0); }

void WeaponStatic::resetDefinition() {
  WeaponStaticBase::resetDefinition();
  // Refills the tables in place and keeps their lengths, which were fixed in the constructor;
  // clearing them would send each lookup to its out-of-range answer.
  std::fill(accuracy.begin(), accuracy.end(), 1.0f);
  std::fill(alwaysHit.begin(), alwaysHit.end(), 0);
  std::fill(armourPenetration.begin(), armourPenetration.end(), 1.0f);
}

// Returns an empty string for a good type, else the message for the first limit that fails. Other
// weapon kinds pass unchecked.
std::string WeaponStatic::checkDefinition() const {
  char message[512];
  // Each format must hold exactly one %s, for the type's name. A text too long for the buffer is
  // cut, not overrun.
  auto failed = [&](const char* format) {
    std::snprintf(message, sizeof message, format, m_name.c_str());
    return std::string(message);
  };
  // The limits the turret's aiming relies on, checked here so that a bad type never binds.
  if (weaponType == WK_AnimatedTurret) {
    // The limits are held in radians although the messages speak of degrees: 200 degrees is about
    // 3.49 and fails, while exactly pi passes.
    if (MaxAzimuth < -kPiRadians || MaxAzimuth > kPiRadians)
      return failed("The Max Azimuth for weapon %s is not between -180 and 180 degrees. This needs to be fixed.");
    if (MinAzimuth < -kPiRadians || MinAzimuth > kPiRadians)
      return failed("The Min Azimuth for weapon %s is not between -180 and 180 degrees. This needs to be fixed.");
    // Equal limits are accepted and leave the turret a single azimuth.
    if (MaxAzimuth < MinAzimuth)
      return failed(
          "The Min Azimuth for weapon %s is bigger than the Max Azimuth. It always needs to be lower. This needs to be "
          "fixed.");
    if (MaxDeclination < -kPiRadians * 0.5f || MaxDeclination > kPiRadians * 0.5f)
      return failed("The Max Declination for weapon %s is not between -90 and 90 degrees. This needs to be fixed.");
    if (MinDeclination < -kPiRadians * 0.5f || MinDeclination > kPiRadians * 0.5f)
      return failed("The Min Declination for weapon %s is not between -90 and 90 degrees. This needs to be fixed.");
    if (MaxDeclination < MinDeclination)
      return failed(
          "The Min Declination for weapon %s is bigger than the Max Declination. It always needs to be lower. This needs "
          "to be fixed.");
  }
  return {};
}

// Builds the rest frame by cross products. An azimuth axis of (0, 1, 0) and a rest direction of
// (0, 0, 1) give x = (1, 0, 0), y = (0, 1, 0) and z = (0, 0, 1). The rows are perpendicular to one
// another only if the two inputs are.
void WeaponClassSpecificInfo::bindStaticCoordSys() {
  auto unit = [](vector3 v) {
    // Parallel or zero inputs make a cross product vanish; +Z replaces it, so a zero vector is
    // never normalized.
    if (v.lengthSquared() == 0.0f) return vector3{0.0f, 0.0f, 1.0f};
    return v.Normalize();
  };
  const vector3 x = unit(cross(azimuthAxis, restDirection));
  const vector3 y = unit(cross(restDirection, x));
  const vector3 z = unit(cross(x, azimuthAxis));
  restFrame.PutVector3InRow(0, x);
  restFrame.PutVector3InRow(1, y);
  restFrame.PutVector3InRow(2, z);
}

// Finds the mount record of a ship or subsystem type. Null means another kind of type, or a type
// without a record while create is false.
WeaponStaticInfo* weaponStaticInfoOf(SobStatic& s, bool create) {
  std::unique_ptr<StaticExtension>* slot = nullptr;
  if (auto* ship = dynamic_cast<ShipStaticBase*>(&s)) slot = &ship->m_weaponInfo;
  if (auto* subsystem = dynamic_cast<SubSystemStatic*>(&s)) slot = &subsystem->m_weaponInfo;
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr && create) *slot = std::make_unique<WeaponStaticInfo>();
  // The unchecked cast relies on these slots holding nothing but WeaponStaticInfo, so no other
  // extension may be stored there.
  return static_cast<WeaponStaticInfo*>(slot->get());
}

WeaponFireType convertStrintIntoWeaponFireType(const char* text) {
  // The position in this list is cast straight to the enum, so the order must follow
  // WeaponFireType. Null or an unknown name gives Bullet.
  static const char* const kNames[] = {"Bullet", "InstantHit", "Missile", "SphereBurst", "Mine"};
  for (int i = 0; i < 5; ++i)
    if (text != nullptr && std::strcmp(text, kNames[i]) == 0) return static_cast<WeaponFireType>(i);
  return WeaponFireType::Bullet;
}

WeaponResultType convertStringIntoWeaponResultType(const char* text) {
  // Each name is paired with its value, so the order here is free, unlike in the fire type list.
  // Null or an unknown name gives DamageHealth.
  static const struct {
    const char* name;
    WeaponResultType type;
  } kTypes[] = {{"DamageHealth", WRT_DamageHealth},
                {"Push", WRT_Push},
                {"Disable", WRT_Disable},
                {"SpawnWeaponFire", WRT_SpawnWeaponFire},
                {"LatchWithTarget", WRT_LatchWithTarget}};
  for (const auto& t : kTypes)
    if (text != nullptr && std::strcmp(text, t.name) == 0) return t.type;
  return WRT_DamageHealth;
}

void weaponStaticInstall() {
  // Copies the current table, changes one entry and sets it again, so that hooks installed by
  // others are kept.
  DefsUpCalls defs = defsUpCalls();
  defs.makeWeaponStatic = &MakeWeaponStatic;
  setDefsUpCalls(defs);
  solAddDefinitionReset(ResetMounts);
  weaponConfigFunctionsInstall();
  sctSetLoadRow("Damage Tweaks", DamageTweaksStartup, DamageTweaksShutdown);
  // The lambda must stay without captures, since only then does it convert to the plain function
  // pointer DustCloudCharger.
  weaponSetDustCloudCharger([](Sob& cloud, float amount) {
    // Only the dust cloud class holds a charge; any other object of that type has none to add to.
    if (auto* dust = dynamic_cast<DustCloud*>(&cloud)) dust->charge(amount);
  });
}

// Clears the factory, the load row and the charger and restores the default shield factors, so
// tuned values do not carry over to a later install.
void weaponStaticUninstall() {
  DefsUpCalls defs = defsUpCalls();
  defs.makeWeaponStatic = nullptr;
  setDefsUpCalls(defs);
  sctSetLoadRow("Damage Tweaks", nullptr, nullptr);
  weaponSetDustCloudCharger(nullptr);
  WeaponStatic::resetShieldPenetrations();
}
