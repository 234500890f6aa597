#pragma once
// The static data of the defined kinds whose classes have no behaviour yet beyond their
// definition values: ship, missile, subsystem, resource (asteroid, salvage), dust cloud,
// cloud, pebble and nebula types, and weapon types. Members hold what the definition fields
// store (game/defs/deffields.h); the defaults are those a type keeps when its script leaves a
// field alone. Values whose field has no default start at zero.
//
// Weapon types are no space-object statics: they live in a map of their own, by name, loaded
// on first use (WeaponStatic::Create). Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/world/sob/sobwithmeshstatic.h"

/// Data a higher layer attaches to a type's static (the modifier effects of subsystem and
/// nebula types); owned by the static and destroyed with it.
class StaticExtension {
 public:
  virtual ~StaticExtension() = default;
};

/// The definition values of a ship type. The ship layer's ShipStatic derives from it and adds
/// the type's behaviour and its script-given configuration; the loader builds that class through
/// the factory it installs (DefsUpCalls.makeShipStatic).
class ShipStaticBase : public SobWithMeshStatic {
 public:
  explicit ShipStaticBase(const std::string& name);
  ~ShipStaticBase() override;

  /// The situations of the manoeuvre lists, in member order.
  enum ManeuverList : int32_t {
    MirrorAbove = 0,
    MirrorBelow,
    SpecialTurnLeft,
    SpecialTurnUp,
    SpecialTurnRight,
    SpecialTurnDown,
    ManeuverListCount,
  };

  /// The type's identity (Vr2Identify); 0 until the type is registered.
  uint32_t m_sobStaticId = 0;
  std::string m_controllerType = "Fighter";
  std::vector<int32_t> m_maneuvers[ManeuverListCount];
  float m_formationSpacing = 100.0f;
  /// The name of the type's parade data; empty for none.
  std::string m_paradeData;
  float m_dockTimeBetweenTwoFormations = 1.0f;
  float m_dockTimeBeforeStart = 2.0f;
  uint32_t m_dockNrOfShipsInDockFormation = 1;
  std::string m_dockFormation = "delta";
  std::string m_queueFormation = "dockline";
  std::string m_aggressiveFormation, m_defensiveFormation, m_passiveFormation;
  float m_launchTimeBetweenTwoFormations = 1.0f;
  float m_launchTimeBeforeStart = 2.0f;
  uint32_t m_launchNrOfShipsInDockFormation = 1;
  std::string m_launchFormation;
  int32_t m_buildCost = 1;
  int32_t m_buildTime = 1;
  uint32_t m_buildPriorityOrder = 0;
  bool m_bTransferable = true;
  int32_t m_fighterValue = 0, m_corvetteValue = 0, m_frigateValue = 0, m_neutralValue = 0;
  int32_t m_antiFighterValue = 0, m_antiCorvetteValue = 0, m_antiFrigateValue = 0;
  float m_retaliationRange = 4000.0f;
  float m_visualRange = 15000.0f;
  float m_prmSensorRange = 0.0f;
  float m_secSensorRange = 0.0f;
  float m_baseCloakDetectionLevel = 0.0f;
  uint32_t m_nSquadronSize = 1;
  int32_t m_minimalFamilyToFindPathAround = -1;
  float m_kamikazeCollisionDamageMultiplier = 1.0f;
  float m_sideArmourDamage = 1.0f;
  float m_rearArmourDamage = 1.0f;
  float m_retaliationDistanceFromGoal = 0.0f;
  float m_sobSpecialDieTime = 0.0f;
  float m_specialDeathSpeed = 40.0f;
  float m_chanceOfSpecialDeath = 0.2f;
  bool m_isMilitary = false;
  bool m_useTargetRandom = false;
  float m_targetRandomPointXMin = 0.0f, m_targetRandomPointXMax = 0.0f;
  float m_targetRandomPointYMin = 0.0f, m_targetRandomPointYMax = 0.0f;
  float m_targetRandomPointZMin = 0.0f, m_targetRandomPointZMax = 0.0f;
  bool m_dontDockWithOtherRaceShips = false;
  bool m_ignoreRaceWhenDocking = false;
  float m_formationSwayUpdateTime = 1.0f;
  float m_formationSwayOffsetRandomX = 0.0f, m_formationSwayOffsetRandomY = 0.0f, m_formationSwayOffsetRandomZ = 0.0f;
  float m_formationSwayBobbingFactor = 0.0f, m_formationSwayRotateFactor = 0.0f;
  /// Cosines.
  float m_mirrorAngle = 1.0f;
  float m_secondaryTurnAngle = 1.0f;
  float m_slideMoveRange = 100.0f;
  float m_dockQueueSelectionQueueMultiplier = 600.0f;
  float m_dockQueueSelectionOccupiedMultiplier = 600.0f;
  /// Health lost per second inside a nebula or a dust cloud (from the scripts' times).
  float m_nebulaDamageRate = 1000000.0f;
  float m_dustCloudDamageRate = 1000000.0f;
  bool m_bShipHoldActive = false;
  uint32_t m_nbRestrictedHardpoints = 0;
  /// The ship type spawned when a ship of this type dies; empty for none.
  std::string m_spawnShipOnDeath;
  /// The weapon mounts of the type (the weapon layer's data); null while it has none.
  std::unique_ptr<StaticExtension> m_weaponInfo;
};

class MissileStatic : public SobWithMeshStatic {
 public:
  explicit MissileStatic(const std::string& name) : SobWithMeshStatic(name, SobType::Missile) {}
  /// The static registry's creator: a new type (existing null) or existing refilled by its
  /// ".miss" definition and finished; null, with the trace "MISSILE ERROR: could not load data
  /// for %s", when the definition fails (a type made here is then dropped).
  static SobStatic* Create(const std::string& name, SobStatic* existing);

  float m_targetAngle = 0.0f;  ///< tangent
  float m_addedAngleMin = 0.0f, m_addedAngleMax = 0.0f;  ///< radians per second
  float m_clusterSeparationDistance = 0.0f;
  uint32_t m_numberOfClusterMunitionsToSpawn = 0;
  std::string m_weaponName;
  std::string m_subMunitionName;
  float m_lifeTime = 1.2f;
  float m_detectionDistance = 4000.0f;
  float m_launchTime = 0.4f;
  float m_proximityDetonationDistance = 0.0f;
  float m_clusterRadiansAngle = 3.14159265f / 8.0f;
  float m_slowdownFactor = 0.5f;
  float m_cosAccelerationAngle = 0.0f;
  float m_tumbleSpeed = 0.0f;
  float m_trackingSpeedMultiplier = 5.0f;
};

class SubSystemStatic : public SobWithMeshStatic {
 public:
  explicit SubSystemStatic(const std::string& name);
  ~SubSystemStatic() override;

  uint32_t m_sobStaticId = 0;
  float m_collateralDamage = 0.0f;
  float m_inactiveTimeAfterDamage = 1.0f;
  float m_activateHealthPercentage = 0.2f;
  int32_t m_timeToBuild = 1;
  int32_t m_costToBuild = 1;
  bool m_isResearch = false;
  bool m_visible = true;
  /// The subsystem type (1 weapon, 2 system); 0 for none.
  int32_t m_type = 0;
  std::string m_typeString = "Empty";
  uint32_t m_typeStringId = 0;
  bool m_bInnate = false;
  std::unique_ptr<StaticExtension> m_extension;
  /// The weapon mounts of the type (the weapon layer's data); null while it has none.
  std::unique_ptr<StaticExtension> m_weaponInfo;
};

class ResourceStatic : public SobWithMeshStatic {
 public:
  /// One place a collector latches to: position and orientation (rows right, up, heading) in
  /// the model's body space.
  using ResourcingPoint = std::pair<vector3, matrix3>;

  ResourceStatic(const std::string& name, SobType type) : SobWithMeshStatic(name, type) {}

  /// Refills the resourcing points from the model's joints "Latch0" to "Latch19" (with their
  /// "Heading" and "Left" joints); none without a model.
  void initialiseResourcingPoints();

  std::vector<std::unique_ptr<ResourcingPoint>> m_resourcingPoints;
  uint32_t m_resourceValue = 0;
  float m_blobRadius = 0.0f;
  float m_maxVelocity = 0.0f;
  float m_maxAngularVelocity = 0.0f;
  float m_linearFriction = 0.5f;
  float m_angularFriction = 0.5f;
};

class AsteroidStatic : public ResourceStatic {
 public:
  explicit AsteroidStatic(const std::string& name) : ResourceStatic(name, SobType::Asteroid) {}
};

class SalvageStatic : public ResourceStatic {
 public:
  explicit SalvageStatic(const std::string& name) : ResourceStatic(name, SobType::Salvage) {}

  float m_salvageSpeedFraction = 1.0f;
};

class DustCloudStatic : public SobStatic {
 public:
  explicit DustCloudStatic(const std::string& name) : SobStatic(name, SobType::DustCloud) {}

  bool m_chargeable = true;
  std::string m_lightningEffectName;
  std::string m_chargedLightningEffectName;
  float m_damageMultiplier = 1.0f;  ///< 1 or 0
};

class CloudStatic : public SobStatic {
 public:
  explicit CloudStatic(const std::string& name) : SobStatic(name, SobType::Cloud) {}
};

class PebbleStatic : public SobStatic {
 public:
  explicit PebbleStatic(const std::string& name) : SobStatic(name, SobType::Pebble) {}

  float m_pixelSize = 2.0f;
  vector4 m_pixelColour{1.0f, 1.0f, 1.0f, 1.0f};
  float m_smFadeDistance = 50000.0f;
  float m_smFadeMinAlpha = 0.1f;
  float m_smPixelSize = 2.0f;
};

class NebulaStatic : public SobWithMeshStatic {
 public:
  explicit NebulaStatic(const std::string& name) : SobWithMeshStatic(name, SobType::Nebula) {}

  float m_damageMultiplier = 1.0f;
  std::unique_ptr<StaticExtension> m_extension;
};

/// One effect of a weapon's hit or miss. type and affectee are the weapon layer's numbering;
/// the loader reads only the spawned name.
struct WeaponResult {
  int32_t type = 0;
  int32_t affectee = 0;
  float parameter1 = 0.0f;
  float parameter2 = 0.0f;
  /// The weapon type whose fire the result spawns (empty for none).
  std::string spawnedWeaponName;
};

/// The definition bookkeeping of a weapon type; the weapon layer's WeaponStatic derives from
/// it and the loader builds that class through the factory it installs
/// (DefsUpCalls.makeWeaponStatic).
class WeaponStaticBase {
 public:
  explicit WeaponStaticBase(const std::string& name) : m_name(name) {}
  virtual ~WeaponStaticBase() = default;
  WeaponStaticBase(const WeaponStaticBase&) = delete;
  WeaponStaticBase& operator=(const WeaponStaticBase&) = delete;

  const std::string& getName() const { return m_name; }

  /// Empties what the definition appends to, before it runs again into this type.
  virtual void resetDefinition() {
    m_hitResults.clear();
    m_missResults.clear();
  }
  /// Run after the definition and the weapons its results spawn loaded: why the type cannot
  /// be used ("" when it can), which fails the load.
  virtual std::string checkDefinition() const { return {}; }

  /// Without force: the loaded weapon type name, loading its definition on first use. With an
  /// existing static and force: its definition runs again into it. Null, with a trace naming
  /// the file, when the definition cannot be loaded (a new static is then dropped).
  static WeaponStaticBase* Create(const std::string& name, WeaponStaticBase* existing, bool force);
  /// The loaded weapon type name, or null.
  static WeaponStaticBase* Find(const std::string& name);
  /// Reloads every weapon type whose definition file changed since it was read, in name order.
  static void staticLoadChangedStatics();
  /// Drops every weapon type.
  static void staticClose();

  std::string m_name;
  int32_t m_definitionTimeStamp = 0;
  std::vector<WeaponResult> m_hitResults;
  std::vector<WeaponResult> m_missResults;
};
