#pragma once
// Weapon types and weapon mounts: WeaponStatic, one weapon type read from its ".wepn"
// definition and cached by name for the run; WeaponClassSpecificInfo and GunBinding, one
// mount of a ship or subsystem type and the animated joints of it; WeaponStaticInfo, a type's
// list of mounts; the shield-penetration table of "data:scripts\ArmourAndShields.lua".
//
// Main thread only. The definition loader (game/defs) owns the cache and runs the scripts; the
// definition functions (weaponconfigfuncs.h) fill the fields while a type's script runs. A
// type's mounts live in their ship or subsystem type (m_weaponInfo) and die with it.
//
// Failures: definitions are data. A refused argument, turret limits outside their ranges or a
// missing ".wepn" fail that type's load with
// a message naming the file ("Warning! WeaponStatic file '%s' not loaded!" is traced); the
// program goes on without the type. A missing shield-penetration file keeps the defaults.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/defs/defstatics.h"

class HierarchyJoint;
class Sob;
class Weapon;

/// The kind of weapon fire a weapon shoots.
enum class WeaponFireType : int32_t { Bullet = 0, InstantHit = 1, Missile = 2, SphereBurst = 3, Mine = 4 };

/// What a weapon result does to its victim (values 1 and 3 are unused).
enum WeaponResultType : int32_t {
  WRT_DamageHealth = 0,
  WRT_Push = 2,
  WRT_Disable = 4,
  WRT_SpawnWeaponFire = 5,
  WRT_LatchWithTarget = 6,
};

/// Whom a weapon result affects.
enum WeaponResultAffectee : int32_t { WRA_Target = 0, WRA_Owner = 1 };

/// The activation bits a weapon answers to: 1 normal attack, 2 special attack, 4 dropped.
enum WeaponActivate : int32_t {
  WA_None = 0,
  WA_NormalOnly = 1,
  WA_Special = 2,
  WA_Normal = 3,
  WA_Dropped = 4,
};

/// The aiming kinds ("Fixed", "Gimble", "AnimatedTurret").
enum WeaponKind : int32_t { WK_Fixed = 0, WK_Gimble = 1, WK_AnimatedTurret = 2 };

/// The named shield penetrations of "ArmourAndShields.lua".
enum ShieldPenetration : int32_t { SP_None = 0, SP_Normal, SP_Enhanced, SP_Bypass, SP_Count };

/// What a weapon passes to the weapon fire it creates.
struct WeaponFireParameters {
  float weaponFireSpeed = 0.0f;     ///< units per second: launch speed, and the shot speed of prediction
  float weaponFireRange = 0.0f;     ///< units
  float weaponFireRadius = 0.0f;    ///< of a sphere burst
  float weaponFireLifetime = 0.0f;  ///< seconds
  float weaponFireMisc1 = 0.0f;     ///< a second time of instant-hit fire
  uint32_t weaponFireAxis = 0;      ///< launch axis of a missile: 1 X, 2 Y, any other Z
  uint32_t maxEffectSpawned = 1;    ///< at least 1
};

class WeaponStatic : public WeaponStaticBase {
 public:
  /// A type named name with the defaults, its per-family tables sized by the attack and
  /// armour family lists.
  explicit WeaponStatic(const std::string& name);

  /// Without reload: the cached type name, loading it on first use. With an existing type and
  /// reload: its definition runs again into it. Null when the definition does not load (or the
  /// cache holds a type of another class).
  static WeaponStatic* Create(const std::string& name, WeaponStatic* existing, bool reload);
  /// The cached type name, or null.
  static WeaponStatic* Find(const std::string& name);
  /// Drops every cached type.
  static void Clear();
  /// Reloads the types whose definition files changed.
  static void staticLoadChangedStatics();
  /// A new weapon of the type's kind with index as its m_weaponIndex, bound to the owner
  /// type's mount at index (none when the owner is no ship or subsystem or has no such mount).
  /// Defined with the aiming kinds.
  Weapon* CreateAndBindWeapon(Sob* owner, int32_t index);

  /// Reads the shield-penetration table of "data:scripts\ArmourAndShields.lua"; false, with
  /// the trace "Warning: problem loading armourandshields.lua", when the file does not load
  /// (the defaults stay).
  static bool scriptInit();
  /// The table's value of a named shield penetration (SP_Normal's for another index).
  static float shieldPenetrationValue(ShieldPenetration which);
  /// Puts the table back to its defaults (0, 1, 2, -1).
  static void resetShieldPenetrations();

  /// Sets the shield penetration to the table's value of "None", "Normal", "Enhanced" or
  /// "Bypass" (exact); any other text takes "Normal"'s.
  void initialiseShieldPenetration(const char* text);
  /// The damage factor against an armour family (1 outside the table).
  float calculatePentrationVs(int32_t armourFamily) const;
  /// The type's accuracy against an attack family (0 outside the table).
  float getAccuracy(int32_t attackFamily) const;
  /// Whether a failed accuracy roll still hits targets of the attack family.
  bool getAlwaysHit(int32_t attackFamily) const;
  /// Damage per second to the target: 0 for an activation other than 1, 2 or 3.
  float getPerSecondDamageRating() const;
  /// Whether the activation shares a bit with the given one.
  bool activatesOn(int32_t activationBits) const { return (activation & activationBits) != 0; }

  void resetDefinition() override;
  /// The turret limits.
  std::string checkDefinition() const override;

  std::string turretSoundName;
  int32_t weaponType = WK_Fixed;
  WeaponFireType weaponFireType = WeaponFireType::Bullet;
  std::string weaponFireName;
  WeaponFireParameters fireParameters;
  int32_t activation = WA_None;
  std::vector<float> accuracy;        ///< per attack family, 1 by default
  std::vector<uint8_t> alwaysHit;     ///< per attack family: the "damage" key of setAccuracy
  float penetration = 0.0f;           ///< defense-field penetration, percent; kept, not read
  std::vector<float> armourPenetration;  ///< per armour family, 1 by default
  float shieldPenetration = 1.0f;     ///< below 0 the shots ignore shields
  bool useVelocityPred = false;
  float fireTime = 0.0f;
  float burstFireTime = 0.0f;
  float burstWaitTime = 0.0f;
  float cosMaxAngleFromNorm = 0.0f;
  float MinAzimuth = 0.0f, MaxAzimuth = 0.0f;          ///< radians
  float MinDeclination = 0.0f, MaxDeclination = 0.0f;  ///< radians
  float AzimuthPerStep = 0.0f;      ///< radians per world step
  float DeclinationPerStep = 0.0f;  ///< radians per world step
  float cosAzimuthPerStep = 1.0f, cosDeclinationPerStep = 1.0f;  ///< kept, not read
  float speedMultiplierWhenPointingAtTarget = 0.0f;
  float offsetFireTime = 0.0f;
  float recoilDistance = 0.0f;
  bool trackOutOfArc = true;
  bool doLineOfFireCheck = false;
  bool shootAtSecondaries = false;
  bool shootAtSurroundings = false;
  bool useCodeRed = false;
  int32_t turretSound = -1;  ///< patch id of the turning sound; -1 for none
  float blowThroughHealth = 0.0f;
};

/// One mount of a ship or subsystem type.
class WeaponClassSpecificInfo {
 public:
  WeaponClassSpecificInfo(const std::string& weaponTypeName, const std::string& mountName,
                          const std::string& fireEventName)
      : weaponTypeName(weaponTypeName), mountName(mountName), fireEventName(fireEventName) {}

  /// The rest frame from the azimuth axis and the rest direction: rows X = axis × rest,
  /// Y = rest × X, Z = X × axis, each normalised ((0, 0, 1) for a row without length).
  void bindStaticCoordSys();

  std::string weaponTypeName;
  std::string mountName;
  std::string fireEventName;
  const HierarchyJoint* muzzleJoint = nullptr;  ///< "_Muzzle", else "_Position"
  vector3 position;                             ///< owner's body frame
  vector3 azimuthAxis{0.0f, 1.0f, 0.0f};
  vector3 restDirection{0.0f, 0.0f, 1.0f};
  vector3 latitudePivot;  ///< rest frame
  vector3 muzzleOffset;   ///< rest frame, from the latitude pivot
  vector3 sideVector;
  matrix3 restFrame;
  int32_t masterIndex = -1;
  int32_t partnerIndex = 0;
};

/// One animated joint of a mount.
struct GunBinding {
  enum Kind : uint8_t { Azimuth = 1, Declination = 2, Recoil = 4 };
  const HierarchyJoint* joint = nullptr;
  float recoilDistance = 0.0f;
  uint8_t weaponIndex = 0;
  uint8_t kind = 0;
};

/// A ship or subsystem type's mounts and gun bindings.
class WeaponStaticInfo : public StaticExtension {
 public:
  std::vector<std::unique_ptr<WeaponClassSpecificInfo>> weapons;
  std::vector<GunBinding> gunBindings;
};

/// The mounts of a ship or subsystem type; created when create is set, else null while it has
/// none. Null for other kinds.
WeaponStaticInfo* weaponStaticInfoOf(SobStatic& s, bool create);

/// "Bullet", "InstantHit", "Missile", "SphereBurst", "Mine" (exact); any other text Bullet.
WeaponFireType convertStrintIntoWeaponFireType(const char* text);
/// "DamageHealth", "Push", "Disable", "SpawnWeaponFire", "LatchWithTarget" (exact); any other
/// text DamageHealth.
WeaponResultType convertStringIntoWeaponResultType(const char* text);

/// Installs the weapon types into the definition loader (their class, the definition
/// functions and the reset of mounts on reload) and scriptInit as the "Damage Tweaks" row.
void weaponStaticInstall();
/// Takes the weapon class and the row away again and puts the table back to its defaults (the
/// vocabulary's functions go with solClearRegistrations).
void weaponStaticUninstall();
