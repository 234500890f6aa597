#pragma once
// Ship: the controllable unit of the game, a mesh-carrying rigid body owned by a player and
// built from one ship type (ShipStatic). It owns the companions its type asks for (flight
// controller, build queue, hold, parade formations, ability managers), two shields, a resource
// load, its stat multipliers and three arrays of ability flags, and it saves as the chunk "Ship".
//
// Every step the world's modifier phase calls removeTemporaryAbilities and then
// applyMultipliersAndAbilities on each awake ship, the ship's formation calls update, and the
// weapon pass calls weaponUpdate; the order of the work inside each is part of the lockstep
// contract. The derived statistics (speeds, sensor ranges, shields, resources, hyperspace) are
// in shipstats.cpp.
//
// The parts that higher layers own (squadrons and commands, the weapons, the companions'
// classes, effects, sounds and drawing) are reached through the layer's up-calls
// (game/ships/upcalls.h), which make their companions too; an unfilled slot does nothing and answers
// "none". The ship's flight controller is its own steering's (ShipSteering). Main thread only.
// A ship built on static data that is no ShipStatic is a broken invariant of its creator (fatal).

#include <array>
#include <cstdint>
#include <vector>

#include "game/players/player.h"
#include "game/ships/hardpoint.h"
#include "game/ships/modifiers.h"
#include "game/ships/multipliers.h"
#include "game/ships/shipstatic.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobwithmesh.h"
#include "base/tkfixed.h"

class AdvRigidBodyController;
class Camera;
class MeshRenderProxy;
class Formation;
class Ship;
class Squadron;
class Universe;
class Weapon;
struct WorldUpCalls;

/// A per-ship object the type asks for, owned by the ship and saved as an object of its own.
/// The subsystem that owns each kind derives its class and makes it: the ship layer its build
/// queue and hold, the higher layers the others through ShipsUpCalls.makeCompanion.
class ShipCompanion : public SaveObject {
 public:
  ShipCompanion() : SaveObject(true) {}
  /// For a load: restore fills it.
  explicit ShipCompanion(SaveGameData*) : SaveObject(true) {}
  /// One step of dt seconds, from the ship's update.
  virtual void update(float /*dt*/) {}
  /// The modifier phase: the temporary multipliers it lays on its ship.
  virtual void applyMultipliers(Ship& /*ship*/) {}
  /// Its ship changed owner from previous to next.
  virtual void changeOwner(Player* /*previous*/, Player* /*next*/) {}
  /// Whether its ability is in use now (pinging, cloaked, field up).
  virtual bool isActive() const { return false; }
};

/// The companions, in the order a new ship creates them.
enum class ShipCompanionKind : int32_t {
  BuildQueue,
  ShipHold,
  ParadeFormation,
  RallyPointParadeFormation,
  CaptureManager,
  SalvageManager,
  RepairManager,
  CloakManager,
  DefenseFieldManager,
  HyperspaceInhibitorManager,
  SensorPingManager,
  Count
};
inline constexpr int32_t NUMBER_ShipCompanions = static_cast<int32_t>(ShipCompanionKind::Count);

// On a line of its own: the step's members then fall on the fewest lines, the same ones for
// every ship (the weapon pass's, the timers', the modifier phase's, the steering's pointers,
// the shields and the ability marks with the factors' head: see the checks in ship.cpp).
class alignas(64) Ship : public SobWithMesh, public ModifierTarget, public ModifierSource {
 public:
  using RU = FixedNameSpace::Fixed<10>;
  /// What ShipsUpCalls::activeCommandType answers without a squadron or an active command.
  static constexpr int32_t kNoCommand = -1;

  /// The flight controllers by the type's "controllerType"; any other text flies none.
  enum class ControllerKind : int32_t { Ship, Missile, Mine };
  /// The kind of a "controllerType" text; false for a text that names none.
  static bool controllerKindOf(const std::string& text, ControllerKind* kind);

  /// The effects the ship switches on and off.
  enum class Effect : int32_t { Radiation, ChargedDustCloud, FullResources, CloakGenerator, Boarding };

  /// What canExecuteOrder asks of an order.
  struct OrderRule {
    enum Kind : int32_t { Never, Always, ByAbility, ByPrimaryCommand } kind = Never;
    int32_t value = 0;  ///< the AbilityType or the CommandType
  };

  /// Stand-ins for the ship's own steering (ShipSteering: making its flight controller,
  /// refreshing the controller's limits, the steering state's per-step work) that a test puts
  /// in their place; null gives the ship its own steering again.
  struct ControllerForTests {
    AdvRigidBodyController* (*create)(Ship& ship, ControllerKind kind);
    void (*update)(Ship& ship);
    void (*updateState)(Ship& ship, float dt);
  };
  static void setControllerForTests(const ControllerForTests* fakes);

  /// Test seam: makes the companion of a kind for a new ship (null when its type asks for
  /// none) instead of its owner; null gives the kind its own maker again (the ship layer's
  /// build queue and hold, the up-call ShipsUpCalls.makeCompanion for the others).
  using CompanionMaker = ShipCompanion* (*)(Ship& ship);
  static void setCompanionMakerForTests(ShipCompanionKind kind, CompanionMaker maker);

  /// A new ship of the type for the player (may be null): companions, full shields, the
  /// type's abilities.
  Ship(const char* typeName, Player* player);
  /// An empty ship for a load: no companions, controller or abilities; restore and postRestore
  /// fill it.
  explicit Ship(SaveGameData* data);
  /// Removes the simulation data.
  ~Ship() override;

  /// The load's factory of "Ship" records; the new ship belongs to the world that lists it.
  static SaveObject* saveGameConstructShip(SaveGameData* data);
  /// Makes saveGameConstructShip the object registry's factory of "Ship" records.
  static bool install();
  /// The ships' answers to the world: their rotational thruster usage as the animation
  /// parameters "HorizontalRotation" and "VerticalRotation", and an attack breaking a cloak.
  static void fillUpCalls(WorldUpCalls& world);

  /// The chunk "Ship", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads the chunk "Ship", then the base's; a companion reference to an object of another
  /// class fails the load.
  bool restore(SaveGameData* data) override;
  void postRestore() override;
  const char* saveToken() override { return "Ship"; }
  bool isDeterministic() const override { return true; }
  using Sob::isDeterministic;
  Ship* getShipPtr() override { return this; }

  /// Clears the ship's state (not its controller, shields or disabled time).
  void defaultSettings();
  /// Deletes everything the ship owns for the simulation.
  void RemoveAllSimData();
  /// Takes the flight controller off the body and deletes it; nothing without one.
  void dropShipController();
  void RemoveFromSimulation() override;

  // ---- per step -----------------------------------------------------------------------------
  /// Clears the abilities granted and removed for the step.
  void removeTemporaryAbilities() override;
  /// The type's modifier effects from the ship's position, the companions' slow-downs, the
  /// defense-field shield's effects while the field is up, and the abilities a disabled ship
  /// loses for the step.
  void applyMultipliersAndAbilities() override;
  /// One step of dt seconds; 0 once the dying time has run out (the ship is to be retired).
  int update(float dt) override;
  /// The weapon pass.
  void weaponUpdate(float dt);
  /// The world's weapon stage: the weapon pass of every awake ship, in list order.
  static void weaponStage(Universe& world);
  /// The timers of update's first stage.
  void updateTimers(float dt);
  /// The modifier phase's walks ask for what their calls of a listed object will read and write,
  /// some objects ahead: the flag of whether any ability mark is set, which the clearing pass
  /// reads, and the members the applying pass reads (the flag, type, companions and disabled
  /// times). Only the places are computed from the address, nothing is read: for an object of
  /// another kind the fetch is idle.
  static void prefetchTemporaryAbilities(const Sob* sob);
  static void prefetchModifierSource(const Sob* sob);
  /// Asks for the memory update reaches through the ship's pointers (its mesh-carrying part's
  /// body, proxies and joint tree, its flight controller, its pose states, its times per
  /// player) without reading any of it: nothing changes. A walk asks for it one ship ahead,
  /// once that ship's own object is here.
  void prefetchUpdate() const;

  // ---- abilities and orders -------------------------------------------------------------
  bool isCurrentlyAble(AbilityType ability) const;
  /// Whether the ship is using the ability under its squadron's active command now.
  bool isCurrentAbility(AbilityType ability) const;
  /// By the order's rule (ShipsUpCalls::orderRule); false without one.
  bool canExecuteOrder(int32_t order) const;
  bool allowPassiveActions() const;
  bool isAbilityActive(AbilityType a) const { return Valid(a) && m_abilityActive[a]; }
  void setAbilityActive(AbilityType a, bool on) {
    if (Valid(a)) m_abilityActive[a] = on;
  }

  // ---- ModifierTarget ---------------------------------------------------------------------
  MultiplierContainer& getMultipliers() override { return m_multiplierContainer; }
  const MultiplierContainer& getMultipliers() const { return m_multiplierContainer; }
  void setTemporaryAbility(AbilityType ability, bool enable) override;
  bool isTemporaryAbilityActive(AbilityType a) const { return Valid(a) && m_tempAbilityActive[a]; }
  bool isTemporaryAbilityDisabled(AbilityType a) const { return Valid(a) && m_tempAbilityDisabled[a]; }

  // ---- owner and associations -----------------------------------------------------------
  void setPlayerOwner(Player* owner) override;
  /// The ship's subsystems read its visibility as theirs: each is noted with it.
  void noteVisibilityCrossing() override;
  void setSquadron(Squadron* squadron) { m_pSquadron = squadron; }
  void setFormation(Formation* formation) { m_pFormation = formation; }
  Squadron* getSquadron() const { return m_pSquadron; }
  Formation* getFormation() const { return m_pFormation; }
  const ShipStatic* getStatic() const { return m_shipStatic; }
  /// The companion of a kind, null when the ship has none.
  ShipCompanion* getCompanion(ShipCompanionKind kind) const { return m_companions[static_cast<int32_t>(kind)]; }
  ShipCompanion* getBuildQueue() const { return getCompanion(ShipCompanionKind::BuildQueue); }
  /// The ship's hardpoints and their subsystems.
  HardPointManager& getHardPointManager() { return m_hardPointManager; }
  const HardPointManager& getHardPointManager() const { return m_hardPointManager; }
  AdvRigidBodyController* getShipController() const { return m_shipController; }
  /// Refinds the type's static data (a reload refills it in place).
  void reloadStats() override;

  // ---- derived statistics (shipstats.cpp) ----------------------------------------------
  float getMultiplier(MultiplierType type) const { return m_multiplierContainer.getMultiplier(type); }
  float getMaxHealth() const override;
  float getHealthRegenMultiplier() const override;
  float getBuildSpeedMultiplier() const;
  float getThrusterMaxSpeed() const;
  float getMainEngineMaxSpeed() const;
  float getRotationMaxSpeed() const;
  float getThrusterAccel() const;
  float getMainEngineAccel() const;
  float getRotationAccel() const;
  float getThrusterBrake() const;
  float getMainEngineBrake() const;
  float getRotationBrake() const;
  float getMaxSpeedWithFormation() const;
  float getCosAccelerationAngle() const;
  float getCosMirrorAngle() const;
  float getCosSpecialTurnAngle() const;
  /// 0.01 while the ship cannot use its sensors.
  float getVisualRange() const;
  float getPrimarySensorsRange() const;
  float getSecondarySensorsRange() const;
  /// The primary range, raised to the ping radius while the ship pings.
  float getPingedPrimarySensorsRange() const;
  /// The larger of getPingedPrimarySensorsRange and the secondary range.
  float getMaxSensorRange() const;
  float getCloakDetectionLevel() const;
  /// Whole resource units; 0 without harvest data.
  int32_t getResourceCapacity() const;
  float getResourceCollectionRate() const;
  float getResourceDropOffRate() const;
  float getSensorPingCost() const;

  float getShield(ShieldType t) const { return m_shields[Index(t)]; }
  float getMaxShield(ShieldType t) const;
  bool getRecentDamageToShield(ShieldType t) const { return m_shieldDamageTimers[Index(t)] > 0.0f; }
  /// Lowers the shield (a negative amount recharges), restarts its damage timer, clamps.
  void takeDamageToShield(ShieldType t, float amount);

  RU getResources() const { return m_resources; }
  PlayerResourceType getLastResourceTypeCollected() const { return m_lastResourceTypeCollected; }
  void increaseResources(RU amount, PlayerResourceType kind);
  void decreaseResources(RU amount);

  float getHyperspaceCost(float distance) const;
  float getHyperspaceRecoveryTime() const;
  float getHyperspaceTransitTime() const;
  float getGateTransitTime() const;
  void takeDamageFromGateAbort();

  void setInRadiation();
  void setInChargedDustCloud();
  bool isInChargedDustCloud() const { return m_inChargedDustCloudTime > 0.0f; }
  void setSensorsHidden();
  bool isSensorsHidden() const { return m_sensorsHiddenTime > 0.0f; }
  /// Multiplies the current health by factor (clamped to the maximum).
  void upgradeHealth(float factor);

  /// What a ping's radius is while the ship pings; a later subsystem installs it.
  static void setPingRadius(float (*radius)(const Ship& ship));

  // ---- combat bookkeeping (shipcombat.cpp) ------------------------------------------------
  /// 2 (special) while able to use its special weapons in a normal attack, else its active
  /// command's weapon activation; 1 (normal only) without a command.
  int32_t getWeaponActivation() const;
  /// A weapon of this ship shot at an object of the player: marks the player (an index below
  /// the world's player count) and restarts the attacking time.
  void attackingPlayer(int32_t playerIndex);
  bool isAttackingPlayer(int32_t playerIndex) const;
  bool isAttacking() const { return m_attackingTime > 0.0f; }
  /// Lists an enemy attacker (ignored without an owner, of the same or an allied owner) and
  /// publishes the combat events of its arrival and direction.
  void addAttacker(Ship* attacker);
  void clearAttackingMeList() { m_shipsAttacking.clear(); }
  bool isBeingAttacked() const { return !m_shipsAttacking.empty(); }
  /// Whether the attackers list of some ship that exists holds a member: when not, no ship is
  /// being attacked and a scan for one can be skipped.
  static bool anyShipBeingAttacked();
  /// Keeps only the enemies in the attackers list.
  void purgeFriendliesFromAttackingList();
  void shipDidDamage(float amount) { m_damageDone += amount; }
  void registerClearLineOfFire() { m_numberOfBlockedShots = 0; }
  void registerBlockedLineOfFire() { ++m_numberOfBlockedShots; }
  /// More blocked shots in a row than the tuning's "numberOfBlockedShotsBeforeMove".
  bool blockedLineOfFire() const;
  /// Whether two players are the same or a counts b among its allies; false when either is null.
  static bool playersAllied(const Player* a, const Player* b);
  /// The damage assessment of the update: on one step in the assessment period (staggered by
  /// id), the combat event of the net damage taken over the period.
  void assessDamage();
  /// Counts the change towards the assessment and publishes the damaged and critically damaged
  /// events as the health falls through their fractions.
  void onHealthChange(float delta) override;
  /// The point of the hull a shooter at from aims at: the centre without a random aim box; else
  /// a point of the box near from's side, drawn from the game stream (three draws).
  void getTargetOnSob(const vector3& from, vector3& point, vector3& normal, float spread) const override;

  // ---- death and wreckage (shipdeath.cpp) ----------------------------------------------------
  // Every draw comes from the game stream, in a fixed order and count per death: 1 + 3 in
  // doDeathEffects, 16 per salvage piece and 10 per dust cloud.
  /// Drops the controller, chooses the normal or special death, creates its effect and adds
  /// a random tumble to the angular velocity.
  void doDeathEffects(const char* effect) override;
  /// "sobSpecialDieTime" after a special death, else the base's.
  float getSobDieTime() override;
  /// The salvage pieces, then the dust clouds when the ship carries a whole resource unit.
  void spawnDebris() override;
  /// The type's "spawnShipOnDeath" wreck for the owner, unselectable and seen by every player.
  void spawnSkeleton() override;
  void spawnSalvage();
  void spawnDustClouds();

  // ---- sounds (shipsound.cpp) ----------------------------------------------------------------
  /// Starts the sound of a patch-map slot at its marker; -1 when nothing started.
  int internalShipPlaySound(uint32_t slot);
  /// Keeps the engine sounds (slots 0, 2, 4) and continuous sounds (1, 3, 5) of the step;
  /// changes no simulation state.
  void updateSounds(float dt);
  /// Removes every emitter the ship's visual keeps.
  void removeSounds();
  /// The base's, then the patch map's markers resolved on the visual.
  void sobVisInit() override;

  // ---- drawing (the bodies live in the view's ship drawing, reached through ShipsUpCalls) ---
  /// 1 draws the mesh; 0 draws distant ships as dots and drives the navigation lights; 3
  /// draws nothing.
  enum RenderStyle : int { RenderDots = 0, RenderMesh = 1, RenderNothing = 3 };
  /// One pass of the scene's ship pass over this ship; pass goes on to the mesh drawing.
  void renderSection(const Camera* camera, RenderStyle style, MeshRenderProxy& proxy, bool hyperspace, int pass);
  /// 0 no shadow, 1 a shadow in its own pass, 2 in the single shadow pass.
  int shouldDrawShadow(const Camera* camera);
  bool needsDirectRendering();
  bool isPartiallyTransparent();
  /// Stores the flag; on, the visual also shows the ship at full alpha at once the next time
  /// it is seen instead of fading it in.
  void setFOWVisible(bool on);
  /// Whether the ship's hyperspace window is showing.
  bool isVisHyperspacing();

  // ---- state the other subsystems read and write -----------------------------------------
  // The weapon pass reads these alone of the ship (and the hardpoints' list just after), so
  // they lie together, on the lines the ship's own step has just read.
  bool m_weaponsFiredLastTurn = false;
  /// The ship's weapons in the order of its type's list; owned, created and deleted by the
  /// weapons' layer (ShipsUpCalls::setupWeapons and removeWeapons).
  std::vector<Weapon*> m_weapons;

 private:
  HardPointManager m_hardPointManager{this};

 public:
  float m_attackingTime = 0.0f;
  std::vector<float> m_firedAtPlayerTime;
  float m_sensorsHiddenTime = 0.0f;
  float m_radiationTime = 0.0f;
  float m_inChargedDustCloudTime = 0.0f;
  int32_t m_displayedHotkeyGroup = 0;
  float m_recentHealthChanges = 0.0f;
  float m_damageDone = 0.0f;
  bool m_doingSpecialDeath = false;
  float m_shipsAttackingUpdateTime = 0.0f;
  uint8_t m_latchPathID = 0;
  float m_harvestIdleTime = 0.0f;
  uint32_t m_numberOfBlockedShots = 0;
  bool m_overrideDock = false;
  bool m_frozen = false;
  bool m_fowVisible = false;
  /// The owner colour's checksum last written into the mesh blocks (drawing state, not saved).
  uint32_t m_shaderTeamColourCRC = 0xFFFFFFFFu;
  uint32_t m_nbRestrictedHardpoints = 0;

 private:
  static bool Valid(AbilityType a) { return a >= 0 && a < NUMBER_AbilityTypes; }
  static int32_t Index(ShieldType t) { return static_cast<int32_t>(t) == 1 ? 1 : 0; }
  void bindStatic();
  void createCompanions();
  // The owner's index in the world's players, -1 without an owner.
  int ownerIndex() const;
  bool hasCommand(int32_t command) const;
  int32_t activeCommand() const;
  /// The type's command record of the kind, or null.
  template <class T>
  const T* commandData(CommandType type) const {
    return dynamic_cast<const T*>(m_shipStatic->m_config.getCommandStaticInfo(type));
  }
  // The resources' full effect goes on or off when the load crosses 80 % of the capacity.
  void crossFullThreshold(RU before, RU after, bool on);

  static const SaveData kSaveRows[];
  static const unsigned kSaveRowCount;

  // Whether a temporary ability mark may be set (none is while it is false): the clearing pass
  // reads it here, with what the applying pass reads next, and leaves clear marks unread.
  bool m_temporaryMarks = false;
  const ShipStatic* m_shipStatic = nullptr;
  // Raw owning pointers: the save table writes and reads them as references to saved objects.
  std::array<ShipCompanion*, NUMBER_ShipCompanions> m_companions{};

 public:
  // The modifier phase reads these with the type and the companions: together they take the
  // fewest lines, which the ship's own step reads too.
  float m_disabledTime = 0.0f;
  float m_disabledSteeringTime = 0.0f;

 private:
  AdvRigidBodyController* m_shipController = nullptr;
  Squadron* m_pSquadron = nullptr;
  Formation* m_pFormation = nullptr;
  float m_shields[NUMBER_ShieldTypes] = {0.0f, 0.0f};
  float m_shieldDamageTimers[NUMBER_ShieldTypes] = {0.0f, 0.0f};
  std::array<bool, NUMBER_AbilityTypes> m_abilityActive{};
  // The factors' head (whether any differs from 1) shares a line with the shields and the
  // ability marks that the step reads anyway. The temporary marks, read only while
  // m_temporaryMarks is set, the resources and the target cache, read by a few types only,
  // come after.
  MultiplierContainer m_multiplierContainer;
  std::array<bool, NUMBER_AbilityTypes> m_tempAbilityActive{};
  std::array<bool, NUMBER_AbilityTypes> m_tempAbilityDisabled{};
  PlayerResourceType m_lastResourceTypeCollected = PRT_Refund;
  RU m_resources;
  ModifierTargetCache m_modifierTargets;

 public:
  // Its members are read only while the ship is attacked: kept apart from the step's timers.
  Selection m_shipsAttacking;
};
