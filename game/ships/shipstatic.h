#pragma once
// ShipStatic: the data shared by every ship of one type. The definition loader fills the
// definition values (ShipStaticBase) and the script-given configuration (m_config); this class
// adds what the ship code derives from the type's name (its race), the build icon, the shields
// the weapon definitions give it, the wreckage spawned at death, and the places where the
// hold's docking paths join the model load.
//
// Main thread only. One static per type, created on first use through the static registry and
// kept for the run. A definition that fails to load gives no static; a reload that fails
// leaves the type exactly as it was (the script is first run into a scratch static), so ships
// built on it keep working.

#include <cstdint>
#include <string>
#include <vector>

#include "game/ships/hardpoint.h"
#include "game/defs/defstatics.h"
#include "game/ships/shipconfig.h"

class IFF;
struct WorldUpCalls;
class IFFChunk;
class Texture;

/// A ship's two shields.
enum class ShieldType : int32_t { Bullet = 0, EMP = 1 };
inline constexpr int32_t NUMBER_ShieldTypes = 2;
/// The shield type a definition names, without regard to case: "Bullet" 0, "EMP" 1, any other
/// name NUMBER_ShieldTypes (no shield type).
int32_t getShieldTypeFromString(const char* name);

class ShipStatic : public ShipStaticBase, public ShipConfigHolder {
 public:
  /// One kind of wreckage piece spawned when a ship of the type dies.
  struct spawnSalvage {
    std::string typeName;
    uint32_t number = 0;
    float percentage = 0.0f;  ///< share of the wreck's value
    float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f, positionRandom = 0.0f;
    float rotationX = 0.0f, rotationY = 0.0f, rotationZ = 0.0f, rotationRandom = 0.0f;  ///< radians
    float velocityX = 0.0f, velocityY = 0.0f, velocityZ = 0.0f, velocityRandom = 0.0f;
    float angularVelocityX = 0.0f, angularVelocityY = 0.0f, angularVelocityZ = 0.0f, angularVelocityRandom = 0.0f;
  };
  /// One kind of dust cloud spawned when a ship of the type dies.
  struct spawnDustCloud {
    std::string typeName;
    uint32_t number = 0;
    float percentage = 0.0f;
    float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f, positionRandom = 0.0f;
    float rotation = 0.0f, rotationRandom = 0.0f;  ///< radians
    float velocityX = 0.0f, velocityY = 0.0f, velocityZ = 0.0f, velocityRandom = 0.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float size = 0.0f, sizeRandom = 0.0f;
  };


  /// A static of the type with the definition defaults and its race hash.
  explicit ShipStatic(const std::string& name);
  /// Releases the build icon.
  ~ShipStatic() override;

  /// The ship kind's creator for the static registry: a new static (existing null) or existing
  /// refilled in place; null when the definition does not load.
  static SobStatic* Create(const std::string& typeName, SobStatic* existing);
  /// Makes this class the loader's ship static.
  static void install();
  /// Takes it away again.
  static void uninstall();
  /// Create as the world's creator of ship statics (WorldUpCalls.createShipStatic).
  static void fillUpCalls(WorldUpCalls& world);

  /// What the definition functions fill.
  ShipConfig& getShipConfig() override { return m_config; }
  const ShipConfig& getShipConfig() const { return m_config; }

  /// The base's, then the latch points of the capture, repair and salvage data.
  void postStaticLoad() override;
  /// The base's, then the handler of the docking chunk "DOCK" for a ship type.
  void OnHandlingDTRM(IFF* iff, IFFChunk* chunk, void* env, void* renderModel) override;
  /// The base's; the paths read are kept under key for the types that share the model.
  void LoadModelEnd(const char* key) override;
  /// The base's; the hold takes copies of the paths read with the model under key.
  bool LoadModelFromCache(const char* key) override;

  /// Appends the record, then loads its salvage (dust-cloud) type.
  void addSalvageToSpawnWhenDying(const spawnSalvage& piece);
  void addDustCloudToSpawnWhenDying(const spawnDustCloud& cloud);

  /// 0 for a name shorter than four characters (or null); else its first four characters,
  /// ASCII letters upper-cased, packed big-end first.
  static uint32_t GenerateRaceHash(const char* name);
  /// Same race, or either type ignores race when docking; false for null.
  bool CanDockWith(const ShipStatic* other) const;

  /// The type's build icon, null when its file does not exist.
  const Texture* getBuildIcon() const { return m_buildIcon; }
  /// The shield's maximum and its time to recharge from empty (0: it never recharges).
  float getShieldMax(ShieldType t) const { return m_shieldMax[static_cast<int32_t>(t)]; }
  float getShieldRechargeTime(ShieldType t) const { return m_shieldRechargeTime[static_cast<int32_t>(t)]; }

  ShipConfig m_config;
  float m_shieldMax[NUMBER_ShieldTypes] = {0.0f, 0.0f};
  float m_shieldRechargeTime[NUMBER_ShieldTypes] = {0.0f, 0.0f};
  uint32_t m_raceHash = 0;
  std::vector<spawnSalvage> m_salvageSpawns;
  std::vector<spawnDustCloud> m_dustCloudSpawns;
  /// The hardpoints "StartShipHardPointConfig" declared, in call order.
  HardPointStaticInfo m_hardPointStaticInfo;

 private:
  // The docking chunk: the paths go to the hold data (nothing without); a damaged chunk fails
  // the model's load.
  static int handleDockingChunk(IFF* iff, IFFChunk* chunk, void* type, void* unused);

  void loadBuildIcon();
  void releaseBuildIcon();

  Texture* m_buildIcon = nullptr;
};
