#pragma once
// The per-ship-type records that a type's definition script fills through "addAbility": the
// tuning record of each command the type can carry out, and the data of its build queue, its
// hold and its ability managers. Plain data, owned by the type's ShipConfig; what each value
// means belongs to the command or manager that reads it. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/ships/dockpath.h"
#include "game/ships/modifiers.h"

/// The squadron commands; a ship type holds a record slot for each of the 22 values.
enum CommandType : int32_t {
  COMMAND_Idle = 0,
  COMMAND_Move = 1,
  COMMAND_Attack = 2,
  COMMAND_Build = 3,
  COMMAND_Dock = 4,
  COMMAND_Resource = 5,
  COMMAND_Launch = 6,
  COMMAND_WaypointMove = 7,
  COMMAND_Parade = 8,
  COMMAND_Guard = 9,
  COMMAND_Capture = 10,
  COMMAND_Hyperspace = 11,
  COMMAND_MoveToSob = 12,
  COMMAND_FormHyperspaceGate = 13,
  COMMAND_HyperspaceViaGate = 14,
  COMMAND_Repair = 15,
  COMMAND_Retire = 16,
  COMMAND_Despawn = 17,
  COMMAND_LayMines = 18,
  COMMAND_Salvage = 19,
  COMMAND_AttackMove = 20,
  COMMAND_RallyParade = 21,
};
inline constexpr int32_t NUMBER_CommandTypes = 22;

/// The base of a command's per-type tuning record.
struct BaseCommandStaticInfo {
  explicit BaseCommandStaticInfo(CommandType type) : m_commandType(type) {}
  virtual ~BaseCommandStaticInfo() = default;
  CommandType m_commandType;
};

struct ResourceCommandStaticInfo : BaseCommandStaticInfo {
  ResourceCommandStaticInfo(int32_t capacity, float collectionRate, float value)
      : BaseCommandStaticInfo(COMMAND_Resource), m_capacity(capacity), m_collectionRate(collectionRate), m_value(value) {}
  int32_t m_capacity;
  float m_collectionRate;
  float m_value;
};

struct DockCommandStaticInfo : BaseCommandStaticInfo {
  DockCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_Dock) {}
  bool m_flag = true;
};

struct LaunchCommandStaticInfo : BaseCommandStaticInfo {
  LaunchCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_Launch) {}
};

/// For Move and AttackMove.
struct MoveCommandStaticInfo : BaseCommandStaticInfo {
  MoveCommandStaticInfo(CommandType type, bool plainMove) : BaseCommandStaticInfo(type), m_plainMove(plainMove) {}
  bool m_plainMove;
};

struct MoveToSobCommandStaticInfo : BaseCommandStaticInfo {
  explicit MoveToSobCommandStaticInfo(bool plainMove) : BaseCommandStaticInfo(COMMAND_MoveToSob), m_plainMove(plainMove) {}
  bool m_plainMove;
};

struct WaypointMoveCommandStaticInfo : BaseCommandStaticInfo {
  WaypointMoveCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_WaypointMove) {}
};

struct ParadeCommandStaticInfo : BaseCommandStaticInfo {
  ParadeCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_Parade) {}
};

struct GuardCommandStaticInfo : BaseCommandStaticInfo {
  GuardCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_Guard) {}
  float m_value0 = 3000.0f;
  float m_value1 = 50.0f;
};

struct CaptureCommandStaticInfo : BaseCommandStaticInfo {
  explicit CaptureCommandStaticInfo(float latchDistance) : BaseCommandStaticInfo(COMMAND_Capture), m_latchDistance(latchDistance) {}
  /// Along the latch point's up axis.
  float m_latchDistance;
};

struct SalvageCommandStaticInfo : BaseCommandStaticInfo {
  SalvageCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_Salvage) {}
  float m_approachDistance = 200.0f;
};

struct HyperSpaceCommandStaticInfo : BaseCommandStaticInfo {
  HyperSpaceCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_Hyperspace) {}
  float m_costFactor = 0.0f;
  float m_minCost = 0.0f;
  float m_maxCost = 0.0f;
  float m_recoveryTime = 0.0f;
  float m_transitTime = 0.0f;
};

struct FormHyperspaceGateCommandStaticInfo : BaseCommandStaticInfo {
  FormHyperspaceGateCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_FormHyperspaceGate) {}
  float m_gateRadius = 1000.0f;
  float m_exitOffset = 500.0f;
  uint32_t m_value0 = 0;
  uint32_t m_value1 = 0;
};

struct HyperSpaceViaGateCommandStaticInfo : BaseCommandStaticInfo {
  HyperSpaceViaGateCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_HyperspaceViaGate) {}
  float m_transitTime = 0.0f;
  float m_value = 0.0f;
  float m_abortDamageFraction = 0.0f;
};

struct RetireCommandStaticInfo : BaseCommandStaticInfo {
  explicit RetireCommandStaticInfo(bool flag) : BaseCommandStaticInfo(COMMAND_Retire), m_flag(flag) {}
  bool m_flag;
};

struct LayMinesCommandStaticInfo : BaseCommandStaticInfo {
  LayMinesCommandStaticInfo() : BaseCommandStaticInfo(COMMAND_LayMines) {}
  /// The wait at a point before the mines drop, seconds.
  float m_dropDelay = 2.5f;
};

struct RepairByLatchingCommandStaticInfo : BaseCommandStaticInfo {
  explicit RepairByLatchingCommandStaticInfo(float defaultRate)
      : BaseCommandStaticInfo(COMMAND_Repair), m_defaultRepairRate(defaultRate) {}
  /// The health one repairer restores per world step to a ship of the dock family: the
  /// family's own rate, else the default.
  float getRepairRate(uint32_t dockFamily) const {
    auto it = m_repairRates.find(dockFamily);
    return it != m_repairRates.end() ? it->second : m_defaultRepairRate;
  }
  float m_defaultRepairRate;
  std::map<uint32_t, float> m_repairRates;
  float m_value = 0.0f;
};

/// The arguments of the definition keyword "CanAttack" as the ship layer reads them; the attack
/// command's layer makes the type's attack record from them. Absent numbers stay unset.
struct AttackAbilityArgs {
  std::optional<uint32_t> shipsPerFormation;
  std::optional<bool> kamikaze;
  std::optional<bool> firingPosition;
  std::optional<float> peelOffInterval;
  std::optional<float> breakRangeFactor;
  /// Attack family indices in priority order (the first has priority 0).
  std::vector<uint32_t> priorities;
  std::string defaultStyle;
  /// Attack family index and style script name, in argument order.
  std::vector<std::pair<uint32_t, std::string>> familyStyles;
};

// ---- the ability managers' data --------------------------------------------------------------

class SobWithMeshStatic;

/// The numbered latch points of one ability on a ship type's model (base name + 0 to 19,
/// each with its "Heading" and "Left" joints), each a position and an orientation in the
/// model's space; read when the type's load completes (loadLatchPoints, latchpointmanager.cpp).
struct LatchPointManagerStatic {
  using Point = std::pair<vector3, matrix3>;
  virtual ~LatchPointManagerStatic() = default;
  virtual const char* getPointBaseName() const = 0;
  /// Reads the points from the type's model; whether at least one was found.
  bool loadLatchPoints(const SobWithMeshStatic* type);
  std::vector<std::unique_ptr<Point>> points;
};

/// Being captured: progress per world step and the MAXSPEED factor while captured.
struct CaptureStatic : LatchPointManagerStatic {
  const char* getPointBaseName() const override { return "CapturePoint"; }
  float captureRate = 0.0f;
  float speedFactor = 1.0f;
};
struct RepairManagerStatic : LatchPointManagerStatic {
  const char* getPointBaseName() const override { return "RepairPoint"; }
};
struct SalvageManagerStatic : LatchPointManagerStatic {
  const char* getPointBaseName() const override { return "SalvagePoint"; }
};

struct SensorPingStatic {
  bool fixedRange = false;
  float pingTime = 0.0f;
  float expandTime = 0.0f;
};

struct CloakStatic {
  float strength = 0.0f;
  float radius = 0.0f;
  float maxUsage = 0.0f;
  float usagePerStep = 0.0f;
  float activationCost = 0.0f;
  float recoveryPerStep = 0.0f;
  float minToActivate = 0.0f;
};

struct DefenseFieldManagerStatic {
  bool startActive = false;
  float maxUsage = 0.0f;
  float usagePerStep = 0.0f;
  float recoveryPerStep = 0.0f;
  float radius = 0.0f;
  float minUsageToShutDown = 0.0f;
  float maxUsageToActivate = 0.0f;
  std::string effectName;
};

/// The shield's effects while the field is up: dust-cloud and nebula sensitivity of own and
/// allied ships within radius (a factor of exactly 1 adds no effect).
struct DefenseFieldShieldStatic {
  DefenseFieldShieldStatic(float radius, float dustFactor, float nebulaFactor);
  ModifierApplier applier;
};

struct HyperspaceInhibitorStatic {
  float radius = 0.0f;
};

/// Which build families a production type builds and under which display families its build
/// screen groups them (indices into the family lists; repeats allowed).
struct BuildQueueStatic {
  /// Append the index of the name in the build / display family list; false (nothing added)
  /// for a name the list does not have.
  bool addBuildableFamily(const char* name);
  bool addBuildableDisplayFamily(const char* name);
  bool canBuildFamily(uint32_t family) const;
  bool canBuildDisplayFamily(uint32_t family) const;

  std::vector<uint32_t> m_buildableFamilies;
  std::vector<uint32_t> m_buildableDisplayFamilies;
};

/// A carrier type's hold. The dock paths come from the model's docking chunk.
struct ShipHoldStatic {
  float m_resourceDropOffRate = 0.0f;
  /// 0: no ship is held inside in the player's sense.
  uint32_t m_parkingLimit = 0;
  float m_defaultRepairRate = 0.0f;
  /// Dock family index to health per second.
  std::map<uint32_t, float> m_repairRates;
  std::string m_holdName;
  std::set<uint32_t> m_parkFamilies;
  /// The type's dock and launch paths, read from its model's "DOCK" chunk.
  DockPathStatics m_dockPathStatics;
};
