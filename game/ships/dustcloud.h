#pragma once
// Dust clouds and their named groups.
//
// A dust cloud hides the ships inside it from sensors and holds electric charge: weapon hits
// charge it, the charge dissipates once per update, jumps as lightning to the neighbouring
// cloud of the steepest charge difference, and a cloud charged beyond a threshold glows,
// flashes inside and damages the ships passing through. Clouds never move. Each belongs to a
// named group (NebulaGroupBase) through which the mission script asks which squadrons are
// inside.
//
// Simulation: charge, jumps, jump timers and damage draw only on the deterministic object
// stream; flashes, bolt points and the billboard draw on the render stream and never feed
// back. Groups are walked in name order. Main thread only. A type that does not load fails
// its spawn (null, with the type's trace).

#include <cstdint>
#include <map>
#include <string>

#include "game/defs/defstatics.h"
#include "game/ships/nebula.h"
#include "game/world/billboardrender.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"

class DustCloudGroup;

class DustCloud : public Sob {
 public:
  /// A new cloud of the group and type (whose static exists), spotted by every player and
  /// added to its group (created when missing).
  DustCloud(const char* group, const char* type);
  explicit DustCloud(SaveGameData* data);
  ~DustCloud() override;

  /// A new cloud placed at position, turned by rotation degrees, of the radius (the bounding
  /// radius scaled by the tuning "radiusScale") and colour, with a random spin and phase;
  /// velocity has no effect (a dust cloud stays where it is put). Added to the world's awake
  /// objects. Null, with the type's trace, when the type does not load.
  static DustCloud* Spawn(const char* group, const char* type, const vector3& position, const vector3& velocity,
                          const vector4& colour, float rotation, float radius);

  const DustCloudStatic* getDustCloudStatic() const { return static_cast<const DustCloudStatic*>(getStatic()); }
  bool isChargeable() const { return getDustCloudStatic()->m_chargeable; }
  /// Chargeable, and charged beyond "maxCharge" × "chargedPercentage".
  bool isCharged() const;

  /// Adds charge (chargeable types only).
  void charge(float amount);
  /// Dissipation (once per update), the lightning's timers and jumps, the charged flashes;
  /// then the base's.
  int update(float dt) override;
  /// The hit chain and the spontaneous jump.
  void jumpCharge(float dt);
  /// Shares the charge with the neighbour (dust-cloud category within "jumpRadiusMultiplier" ×
  /// the radius) of the highest difference ÷ distance whose difference exceeds
  /// minimumDifference; the neighbour passes the jump on in its next update. False without one.
  bool jumpChargeToNeighbours(float minimumDifference, bool newStartPoint);
  /// A point on the sphere of half the radius around the position (render stream).
  vector3 generateRandomPointInside() const;
  /// A ship touching the cloud: charged, one step of damage until its mark times out (kind 4);
  /// else the entering events (kinds 2 and 3); its sensors hidden, its squadron recorded.
  void doCollision(Sob* sob);
  /// The picking sphere: centred on the drawn position plus the drawn orientation × the type
  /// model's bounding-sphere centre, of the bounding radius.
  void computeSelTarg(const Camera* camera) override;
  /// The billboard, faded over the last fifth before "meshRenderLimit", coloured by charge.
  using Sob::render;
  void render(const Camera* camera, MeshRenderProxy& proxy);

  const vector3& getPosition() const override { return m_position; }
  void setPosition(const vector3& position) override;
  /// The proxy's box around the bounding sphere.
  void UpdateCollisionProxies() override;

  static bool GetAmbientOverride(vector4& colour);
  static void SetAmbientOverride(bool on, const vector4& colour);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  void postRestore() override;
  const char* saveToken() override { return "DustCloud"; }
  bool isDeterministic() const override { return true; }
  using Sob::isDeterministic;

  float m_currentCharge = 0.0f;
  float m_radius = 1000.0f;
  bool m_hitByLightning = false;
  float m_lastTimeLightning = 0.0f;
  vector3 m_lightningPoint = vector3::zero;
  vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
  bool m_chargedInLastFrame = false;
  BillboardRender m_billboardRender;
  float m_lastChargedLightning = 0.0f;
  float m_emissiveFactor = 0.0f;
  DustCloudGroup* m_dustCloudGroup = nullptr;
  vector3 m_position = vector3::zero;

 private:
  void setRadius(float radius);
  float randomLightningTime() const;
  void chargedFlash(float dt);

  static const SaveData kSaveRows[12];
};

class DustCloudGroup : public NebulaGroupBase {
 public:
  explicit DustCloudGroup(const std::string& name) : m_name(name) {}
  explicit DustCloudGroup(SaveGameData* data) : NebulaGroupBase(data) {}

  void addDustCloud(DustCloud* cloud) { m_DustClouds.push_back(cloud); }
  /// The centre of the box around the clouds' bounding-sphere centres, and the distance from
  /// it to the box's minimum corner.
  void recomputePositionRadius();

  const std::string& name() const { return m_name; }
  const Selection& clouds() const { return m_DustClouds; }
  const vector3& position() const { return m_position; }
  float radius() const { return m_radius; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "DustCloudGroup"; }

 private:
  std::string m_name;
  Selection m_DustClouds{KeepOrderMask};
  vector3 m_position = vector3::zero;
  float m_radius = 0.0f;

  static const SaveData kSaveRows[4];
};

/// The dust-cloud groups by name, owned; one instance, made on demand.
class DustCloudGroupManager : public Saveable {
 public:
  using Group = DustCloudGroup;
  ~DustCloudGroupManager() override;

  static DustCloudGroupManager* instance();
  static DustCloudGroupManager* current();
  /// The game module rows "DustCloudGroupManager" and "DustCloudGroups".
  static bool startup();
  static bool shutdown();
  static bool saveStatics(SaveGameData* data, SaveType type);
  static bool restoreStatics(SaveGameData* data);
  static bool recomputeDustCloudGroups();

  DustCloudGroup* findGroup(const std::string& name) const;
  DustCloudGroup* findOrCreateGroup(const std::string& name, DustCloud* cloud);
  /// Every group's record, in name order (groups are never deleted here).
  void update(float dt);
  const std::map<std::string, DustCloudGroup*>& groups() const { return m_groups; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "DustCloudGroupManager"; }
  bool isDeterministic() override { return true; }

 private:
  std::map<std::string, DustCloudGroup*> m_groups;
};
