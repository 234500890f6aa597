#pragma once
// Hardpoints: the named mounting places a ship type declares on its model (HardPointStatic,
// one per "StartShipHardPointConfig" call of its definition script, in call order), and per
// ship the HardPointManager with one HardPoint per declared place, each holding at most one
// SubSystem (game/ships/subsystem.h).
//
// The manager is embedded in its Ship; it makes the hardpoints of a new ship, fits the
// default subsystems, updates the mounted subsystems in hardpoint order once per step (after
// the ship's other managers) and deletes them when the ship leaves the simulation. A hardpoint
// owns its subsystem and names it by id, so a subsystem deleted elsewhere leaves it empty.
//
// Failures: a bad declaration (an argument of the wrong kind, an unknown keyword or subsystem
// name, a missing joint, a ship without a model yet) fails the ship type's load with a message
// naming the function; a subsystem type whose model or definition is missing makes creation
// on a hardpoint answer null, leaving the hardpoint empty. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/world/sob/sobid.h"

struct lua_State;

class HierarchyStatic;
class HardPointManager;
class Player;
class Ship;
class SubSystem;
struct DefsUpCalls;
struct PlayersUpCalls;
struct ShipsUpCalls;

/// The subsystem types: what a hardpoint takes and what a subsystem type is.
enum SubSystemType : int32_t { SST_None = 0, SST_Weapon = 1, SST_System = 2 };
/// The families of hardpoints.
enum SubSystemFamily : int32_t { SSF_None = 0, SSF_Production = 1, SSF_Sensors = 2, SSF_Generic = 3, SSF_Innate = 4 };
/// How a hardpoint's subsystem takes damage.
enum HardPointHealthType : int32_t { HPH_Indestructible = 0, HPH_Damageable = 1, HPH_Destroyable = 2 };

/// The keyword tables, compared upper-cased (any case is accepted). Unknown words give
/// SST_None, SSF_None and -1; ownerName names the ship or subsystem type in the caller's
/// message.
int32_t getSubSystemTypeFromString(const char* keyword, const char* ownerName);
int32_t getSubSystemFamilyFromString(const char* keyword, const char* ownerName);
int32_t getHardPointHealthTypeFromString(const char* keyword);

/// One declared hardpoint of a ship type, owned by the type.
class HardPointStatic {
 public:
  bool doesSubSystemFit(uint32_t id) const;
  void addFittingSubSystem(uint32_t id) { fittingSubSystems.push_back(id); }
  /// The default subsystem by name ("" for none, id 0); the id goes to the front of the
  /// fitting list (it is the first entry appended) and the subsystem type's own type replaces
  /// the hardpoint's. False, with error, for a name that has no identity or no loadable type.
  bool setDefaultSubSystemId(const char* name, std::string* error);

  int32_t type = SST_None;
  int32_t family = SSF_None;
  vector3 position;
  /// Rows: side, direction, rest.
  matrix3 orientation;
  int32_t healthType = HPH_Indestructible;
  uint32_t defaultSubSystemId = 0;
  std::string name;
  std::vector<uint32_t> fittingSubSystems;
};

/// A ship type's hardpoints in declaration order.
struct HardPointStaticInfo {
  HardPointStaticInfo() = default;
  ~HardPointStaticInfo();
  HardPointStaticInfo(const HardPointStaticInfo&) = delete;
  HardPointStaticInfo& operator=(const HardPointStaticInfo&) = delete;
  /// Deletes every hardpoint static (a definition that runs again).
  void clear();

  std::vector<HardPointStatic*> hardPoints;
};

/// Reads a hardpoint frame from the joints "<joint>_Position", "<joint>_Direction" and
/// "<joint>_Rest": position P, rows D × R, D, R (each normalised; a zero vector becomes
/// (0, 0, 1)). False, with error, when a joint is missing.
bool loadHardPointCoordSys(const char* jointName, const HierarchyStatic& hierarchy, vector3& position,
                           matrix3& orientation, const char* shipName, std::string* error);

/// The definition function "StartShipHardPointConfig".
int solStartShipHardPointConfig(lua_State* state);

/// One mounting place of one ship.
class HardPoint : public SaveObject {
 public:
  HardPoint();
  explicit HardPoint(SaveGameData* data);
  /// Deletes the mounted subsystem.
  ~HardPoint() override;

  void setStatic(const HardPointStatic* s) { m_static = s; }
  void setManager(HardPointManager* manager) { m_manager = manager; }
  const HardPointStatic* getStatic() const { return m_static; }
  HardPointManager* getManager() const { return m_manager; }

  /// Fits the default subsystem, if any.
  void init();
  /// A new subsystem of the type mounted here; null for id 0, an unknown type, a type that
  /// does not load and a ship without owner.
  SubSystem* createSubSystem(uint32_t id);
  /// The mounted subsystem, null when empty.
  SubSystem* getSubSystem() const;
  Ship* getShip() const;
  /// Deletes the mounted subsystem; with collateral the ship first takes the type's
  /// collateral damage.
  void destroySubSystem(bool collateral);
  /// The mounted subsystem's step; deletes it when it is done.
  void update(float dt);
  /// The frame in the world: the ship's position plus p carried by the ship's axes; rows
  /// H × M.
  void getWorldCoords(vector3& position, matrix3& orientation) const;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "HardPoint"; }
  bool isDeterministic() override { return true; }

 private:
  static const SaveData kSaveRows[];
  SubSystem* addSubSystem(uint32_t id);

  const HardPointStatic* m_static = nullptr;
  SobID m_deployedSubSystem;
  HardPointManager* m_manager = nullptr;
};

/// A ship's hardpoints, in its type's order.
class HardPointManager : public Saveable {
 public:
  explicit HardPointManager(Ship* ship) : m_ship(ship) {}
  ~HardPointManager() override;
  HardPointManager(const HardPointManager&) = delete;
  HardPointManager& operator=(const HardPointManager&) = delete;

  /// The hardpoints of a new ship, with their default subsystems.
  void init();
  void update(float dt);
  /// A subsystem on the first empty hardpoint the type fits; null when none.
  SubSystem* buildSubSystem(uint32_t id);
  /// Builds at once every subsystem type a name stands for: the type of the name's identity,
  /// else every loaded type whose generic type is that identity (in identity order), else the
  /// type loaded by name. False when the name stands for no subsystem type; a type that fits
  /// no empty hardpoint is left out all the same.
  bool buildSubSystemsNamed(const char* name);
  bool availableSpaceForSubSystem(uint32_t id) const;
  Player* getPlayerOwner() const;
  Ship* getShip() const { return m_ship; }
  /// Appends the empty hardpoints in order (out is not cleared).
  void getFreeHardpoints(std::vector<HardPoint*>& out) const;
  /// Replaces out with the mounted subsystems in hardpoint order.
  void getSubSystems(std::vector<SubSystem*>& out) const;
  /// Appends the type names of the mounted subsystems in hardpoint order.
  void getSubSystemNames(std::vector<std::string>& out) const;
  bool isSubSystemTypePresent(uint32_t genericId) const;
  int32_t getNumberOfOccupiedHardPointsByGenericType(uint32_t genericId) const;
  int32_t getNumberOfOccupiedHardPoints(uint32_t id) const;
  int32_t getNumberOfHardPoints() const { return static_cast<int32_t>(m_hardPoints.size()); }
  /// The hardpoints (empty or not) the type fits.
  int32_t getNumberOfHardPoints(uint32_t id) const;
  int32_t getNumberOfFreeFamilyHardpoints(int32_t family) const;
  int32_t getNumberOfFamilyHardpoints(int32_t family) const;
  const std::vector<HardPoint*>& getHardPoints() const { return m_hardPoints; }
  /// Deletes every hardpoint and subsystem, without damage or events.
  void RemoveAllSimData();

  bool save(SaveGameData* data, SaveType type) override;
  /// Fails when an entry is no hardpoint or the list is longer than the ship type's.
  bool restore(SaveGameData* data) override;
  /// Hardpoint i takes the type's i-th hardpoint static.
  void postRestore() override;
  const char* saveToken() override { return "HardPointManager"; }
  bool isDeterministic() override { return true; }

  /// The hardpoints' per-step work as the ship's hook, the keyword look-up of the definitions,
  /// the definition function, and what the build queues ask of hardpoints.
  static void fillUpCalls(ShipsUpCalls& ships);
  static void fillUpCalls(DefsUpCalls& defs);
  static void fillUpCalls(PlayersUpCalls& players);
  static void install();

 private:
  static const SaveData kSaveRows[];
  Ship* m_ship = nullptr;
  std::vector<HardPoint*> m_hardPoints;
};
