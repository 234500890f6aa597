#pragma once
// The world's calls into higher layers and into parts not built yet: the players it makes and
// steps, the squadrons and strike groups it numbers and steps, the narrow-phase tests and
// responses of its passes, the sound, interface and debugging services, the camera of the
// render interpolation, and what its objects and models ask of ships, weapons and the view.
// An unfilled slot answers its neutral value and traces once (core/upcall.h); the game's
// install fills the simulation's slots and the program's composition root the view's. Main
// thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/math/vector.h"
#include "core/upcall.h"
#include "game/world/collision/collision.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"

class Camera;
class AnimatorParam;
class DecalRefMesh;
class Family;
class HierarchyStatic;
class IFF;
class IFFChunk;
class MadOwner;
class Missile;
class Player;
class SelTarg;
class SaveGameData;
class Saveable;
class SobStatic;
class SobVis;
class SobEngineTrails;
class SobNavLights;
class SobWithMesh;
class Squadron;
class Universe;
class StaticRenderModel;
class StatMonitor;
class StrikeGroup;
class WeaponFire;
class WeaponFireEvent;

struct WorldUpCalls {
  // ---- the players --------------------------------------------------------------------------
  /// A new player of a set-up slot (index -1: the neutral player); unfilled: none.
  UpCall<Player*(int index, int race, const char* name)> createPlayer{"WorldUpCalls.createPlayer", nullptr};
  UpCall<void(Player* player)> destroyPlayer{"WorldUpCalls.destroyPlayer"};
  UpCall<void(Player* player)> updatePlayer{"WorldUpCalls.updatePlayer"};
  /// Adds the mask's bits to the player's allies.
  UpCall<void(Player* player, uint16_t mask)> setAllies{"WorldUpCalls.setAllies"};
  UpCall<void(int a, int b, bool on)> setSharedVision{"WorldUpCalls.setSharedVision"};
  /// Whether the player is still in the game; unfilled: no.
  UpCall<bool(const Player* player)> isPlayerAlive{"WorldUpCalls.isPlayerAlive", false};
  UpCall<void(Player* player)> killPlayer{"WorldUpCalls.killPlayer"};
  /// The owning player's index of an object; false when it has none.
  UpCall<bool(const Sob* sob, int* index)> ownerOf{"WorldUpCalls.ownerOf", false};
  UpCall<bool(int a, int b)> isAllied{"WorldUpCalls.isAllied", false};
  /// Deletes the alliance service with its queue of events (the world's destructor).
  UpCall<void()> releaseAlliance{"WorldUpCalls.releaseAlliance"};
  /// Whether the player has an awake ship.
  UpCall<bool(const Player* player)> hasAwakeShips{"WorldUpCalls.hasAwakeShips", false};

  // ---- squadrons and strike groups ----------------------------------------------------------
  UpCall<void(Squadron* squadron, uint32_t id)> setSquadronID{"WorldUpCalls.setSquadronID"};
  UpCall<void(Squadron* squadron)> updateSquadron{"WorldUpCalls.updateSquadron"};
  /// Asks the caches for what updateSquadron reads first: with formations false the
  /// squadron's own lines, with true the parts they point at (a hint only).
  UpCall<void(const Squadron* squadron, bool formations)> prefetchSquadron{"WorldUpCalls.prefetchSquadron"};
  /// Unfilled: a squadron keeps its ships, so the world never deletes it.
  UpCall<bool(const Squadron* squadron)> squadronHasShips{"WorldUpCalls.squadronHasShips", true};
  /// Cleans the squadron up and deletes it (its destructor calls removeSquadron).
  UpCall<void(Squadron* squadron)> deleteSquadron{"WorldUpCalls.deleteSquadron"};
  UpCall<void(StrikeGroup* group, uint32_t id)> setStrikeGroupID{"WorldUpCalls.setStrikeGroupID"};
  /// False when the group has ended; unfilled: it goes on.
  UpCall<bool(StrikeGroup* group)> updateStrikeGroup{"WorldUpCalls.updateStrikeGroup", true};
  UpCall<void(StrikeGroup* group)> deleteStrikeGroup{"WorldUpCalls.deleteStrikeGroup"};
  /// The object factory: a new sleeping squadron of count ships of the type for the player
  /// (0: the type's squadron size); null for a type that does not exist.
  UpCall<Squadron*(const char* name, const char* type, int player, uint32_t count)> createSquadron{
      "WorldUpCalls.createSquadron", nullptr};
  /// A new sleeping ship of the type for the player; null when no player has the index.
  UpCall<Sob*(const char* type, int player)> createShip{"WorldUpCalls.createShip", nullptr};
  /// What a dynamic point reads of the squadron it follows: its id, lead ship (null when it
  /// has none) and deterministic position and destination.
  UpCall<uint32_t(const Squadron* squadron)> squadronId{"WorldUpCalls.squadronId", 0u};
  UpCall<Sob*(const Squadron* squadron)> squadronLeadShip{"WorldUpCalls.squadronLeadShip", nullptr};
  UpCall<vector3(const Squadron* squadron)> squadronPosition{"WorldUpCalls.squadronPosition", vector3::zero};
  UpCall<vector3(const Squadron* squadron)> squadronDestination{"WorldUpCalls.squadronDestination", vector3::zero};
  /// The id of a ship's squadron, 0 when it has none.
  UpCall<int32_t(Sob* ship)> shipSquadronId{"WorldUpCalls.shipSquadronId", 0};
  /// A ship's top speed in its formation, for aiming; unfilled: none.
  UpCall<float(const Sob* ship)> maxSpeedWithFormation{"WorldUpCalls.maxSpeedWithFormation", 0.0f};

  // ---- the passes' narrow phase -------------------------------------------------------------
  /// The swept segment of a missile against a mesh-carrying target; unfilled: no hit.
  UpCall<bool(Sob* target, const Collision::Segment& path, Collision::Point& hit)> missileHitsMesh{
      "WorldUpCalls.missileHitsMesh", false};
  /// A touching pair found by the collision pass (missiles, clouds and ships answer it).
  UpCall<void(Sob* a, Sob* b, const Collision::Point& hit)> collisionResponse{"WorldUpCalls.collisionResponse"};
  /// The touching pairs of the avoidance pass, all at once in the sweep's order (none: no call).
  UpCall<void(const std::pair<Sob*, Sob*>* pairs, std::size_t count)> avoidanceResponse{
      "WorldUpCalls.avoidanceResponse"};
  /// A weapon fire's own hit test.
  UpCall<void(Sob* fire)> weaponFireCollision{"WorldUpCalls.weaponFireCollision"};

  // ---- weapons and effects ------------------------------------------------------------------
  /// The owning player of a missile or weapon fire, and the weapon fire's death effect.
  UpCall<unsigned(const Missile* missile)> missilePlayer{"WorldUpCalls.missilePlayer", 0u};
  UpCall<unsigned(const WeaponFire* fire)> weaponFirePlayer{"WorldUpCalls.weaponFirePlayer", 0u};
  UpCall<const char*(const WeaponFire* fire)> weaponFireDeathEffect{"WorldUpCalls.weaponFireDeathEffect", nullptr};
  UpCall<void(Sob* sob, const char* effect)> deathEffect{"WorldUpCalls.deathEffect"};
  /// Publishes the ship-removed event of an owned ship.
  UpCall<void(SobWithMesh* ship, Player* owner, unsigned value, Sob::ReasonDied reason)> shipRemoved{
      "WorldUpCalls.shipRemoved"};
  /// The player's current team-colour handle; unfilled: the default colour.
  UpCall<uint32_t(const Player* player)> teamColourHandle{"WorldUpCalls.teamColourHandle", 0xFFFFFFFFu};

  // ---- the view -----------------------------------------------------------------------------
  /// The object factory's visual companion of sob (data: the image being loaded, else null).
  UpCall<SobVis*(Sob* sob, SaveGameData* data)> createSobVis{"WorldUpCalls.createSobVis", nullptr};
  /// The scene's fog colour at distance from the camera (alpha 0: no fog); unfilled: out
  /// stays as it is.
  UpCall<void(float distance, vector4* out)> fogColour{"WorldUpCalls.fogColour"};
  /// The game view's vertical field of view in degrees and its aspect factor; unfilled: both
  /// stay as they are.
  UpCall<void(float* fovDegrees, float* aspect)> viewField{"WorldUpCalls.viewField"};
  UpCall<bool()> sensorsEnabled{"WorldUpCalls.sensorsEnabled", false};
  UpCall<bool()> sensorsBlinkOn{"WorldUpCalls.sensorsBlinkOn", false};
  /// The game camera (the camera command's), taken when the render interpolation starts.
  UpCall<const Camera*()> gameCamera{"WorldUpCalls.gameCamera", nullptr};
  /// Where a camera is; unfilled: the origin.
  UpCall<vector3(const Camera* camera)> cameraPosition{"WorldUpCalls.cameraPosition", vector3::zero};
  /// A camera's view matrix (world to eye); unfilled: the identity.
  UpCall<matrix4(const Camera* camera)> cameraViewMatrix{"WorldUpCalls.cameraViewMatrix", matrix4::ident};
  /// An object's picking shape on the screen, made by the selection layer when the view first
  /// draws the object: the target and the function that deletes it (the object owns it);
  /// unfilled: none, and the object has no target.
  UpCall<OwnedSelTarg(Sob* sob)> makeSelTarg{"WorldUpCalls.makeSelTarg", OwnedSelTarg{}};
  /// Recomputes the object's target for the frame drawn from camera.
  UpCall<void(Sob* sob, SelTarg* target, const Camera* camera)> computeSelTarg{"WorldUpCalls.computeSelTarg"};
  /// As computeSelTarg, for the sphere the object gives (centre and radius) in place of its
  /// bounding sphere.
  UpCall<void(Sob* sob, SelTarg* target, const vector3& centre, float radius, const Camera* camera)>
      computeSelTargSphere{"WorldUpCalls.computeSelTargSphere"};
  /// Ships in hyperspace blend their own way.
  UpCall<void()> interpolateHyperspacingShips{"WorldUpCalls.interpolateHyperspacingShips"};

  // ---- tuning -------------------------------------------------------------------------------
  /// The stat-multiplier type (0 to ITweak::kMultiplierTypes - 1) of an upper-cased name of the
  /// tuning's "MultiplierCap" keys; unfilled: none known (ITweak::kMultiplierTypes).
  UpCall<int(const char* upperName)> multiplierType{"WorldUpCalls.multiplierType", 29};

  // ---- the statics of defined kinds --------------------------------------------------------
  /// Each makes (reuse null) or refills in place (reuse given) the static of a type named name
  /// of its kind, loading the type's definition; null when the definition cannot be loaded (a
  /// given static is then left as it was, a new one destroyed), with the creator's own trace.
  /// Unfilled: the kind's statics cannot be made. staticCreateSlot picks one by kind.
  using StaticCreate = UpCall<SobStatic*(const std::string& name, SobStatic* reuse)>;
  StaticCreate createShipStatic{"WorldUpCalls.createShipStatic", nullptr};
  StaticCreate createWeaponFireStatic{"WorldUpCalls.createWeaponFireStatic", nullptr};
  StaticCreate createAsteroidStatic{"WorldUpCalls.createAsteroidStatic", nullptr};
  StaticCreate createSalvageStatic{"WorldUpCalls.createSalvageStatic", nullptr};
  StaticCreate createDustCloudStatic{"WorldUpCalls.createDustCloudStatic", nullptr};
  StaticCreate createFormationStatic{"WorldUpCalls.createFormationStatic", nullptr};
  StaticCreate createMissileStatic{"WorldUpCalls.createMissileStatic", nullptr};
  StaticCreate createSubSystemStatic{"WorldUpCalls.createSubSystemStatic", nullptr};
  StaticCreate createNebulaStatic{"WorldUpCalls.createNebulaStatic", nullptr};
  StaticCreate createPebbleStatic{"WorldUpCalls.createPebbleStatic", nullptr};
  StaticCreate createCloudStatic{"WorldUpCalls.createCloudStatic", nullptr};

  // ---- model loading ------------------------------------------------------------------------
  /// The ship and subsystem type names known by 32-bit id: the name of an id (unfilled: none),
  /// and every ship type name in the table's order (unfilled: out stays as it is).
  UpCall<const char*(SobType type, unsigned long id)> typeNameOfId{"WorldUpCalls.typeNameOfId", nullptr};
  UpCall<void(std::vector<std::string>& out)> shipTypeNames{"WorldUpCalls.shipTypeNames"};
  /// The family at index of a family list (a SobStatic::FamilyList); unfilled: none.
  UpCall<const Family*(int32_t list, int32_t index)> familyAt{"WorldUpCalls.familyAt", nullptr};
  /// The collision family index of a name, negative when there is none.
  UpCall<int32_t(const char* name)> familyIndex{"WorldUpCalls.familyIndex", -1};
  /// The render model of a mesh-carrying type over its joint tree; unfilled: none.
  UpCall<StaticRenderModel*(const HierarchyStatic* hierarchy)> createRenderModel{"WorldUpCalls.createRenderModel",
                                                                                 nullptr};
  /// Reads and registers a battle-scar reference mesh form of the model of modelName; null
  /// with the reason in why when it cannot be read or registered, which fails the model's
  /// load. Models read the form only when the slot is filled.
  UpCall<DecalRefMesh*(IFF* iff, IFFChunk* chunk, const char* modelName, std::string* why)> loadDecalRefMesh{
      "WorldUpCalls.loadDecalRefMesh", nullptr};
  /// Reads an engine-trail shape chunk (ETSH) into the model's engine-trail data; false with
  /// the reason in error fails the model's load. Models read the chunk only when the slot is
  /// filled.
  UpCall<bool(IFFChunk* chunk, SobStatic::Model& model, std::string* error)> engineTrailShape{
      "WorldUpCalls.engineTrailShape", true};
  /// Reads an engine-burn chunk (BURN) into the model's engine-trail data; false with the
  /// reason in error fails the model's load. Models read the chunk only when the slot is filled.
  UpCall<bool(IFFChunk* chunk, SobStatic::Model& model, std::string* error)> engineBurn{"WorldUpCalls.engineBurn",
                                                                                      true};
  /// Reads an engine-glow form (GLOW) of the model file path into the model's engine-trail
  /// data; the parse result. Models read the form only when the slot is filled.
  UpCall<int(IFF* iff, IFFChunk* chunk, SobStatic::Model& model, const std::string& path)> engineGlow{
      "WorldUpCalls.engineGlow", 0};
  /// After a mesh-carrying model loaded: counts its engine nozzles into its engine-trail data.
  UpCall<void(SobStatic::Model& model)> engineTrailShapePrep{"WorldUpCalls.engineTrailShapePrep"};
  /// Reads a navigation-light chunk (NAVL, plain or NRML) into the model's light list: 0 goes
  /// on, 1 ends the reading of the model's DTRM form (a version the reader does not know), and
  /// IFF_PARSE_ERROR with the reason in error fails the model's load. Models read the chunk only
  /// when the slot is filled.
  UpCall<int(IFFChunk* chunk, SobStatic::Model& model, std::string* error)> navLightChunk{"WorldUpCalls.navLightChunk",
                                                                                         0};
  /// The navigation lights of a new or restored mesh-carrying object; unfilled: none.
  UpCall<SobNavLights*(SobWithMesh* sob)> makeNavLights{"WorldUpCalls.makeNavLights", nullptr};
  /// The engine-trail companion of a new or restored mesh-carrying object; unfilled: none.
  UpCall<SobEngineTrails*(SobWithMesh* sob)> makeEngineTrails{"WorldUpCalls.makeEngineTrails", nullptr};

  // ---- the step's stages -------------------------------------------------------------------
  // Run in this order by each world step (see Universe::update); an unfilled stage is skipped.
  UpCall<void(Universe& world)> stageMultipliersAndAbilities{"WorldUpCalls.stageMultipliersAndAbilities"};
  UpCall<void(Universe& world)> stageHyperspace{"WorldUpCalls.stageHyperspace"};
  /// Moves every body once; filled with the world's physics engine by its own install, so
  /// that tests can step a world without bodies.
  UpCall<void(Universe& world)> stagePhysics{"WorldUpCalls.stagePhysics"};
  /// Before the nebulae's and the dust clouds' updates (held under the cinematic pause).
  UpCall<void(Universe& world)> stageNebulaGroups{"WorldUpCalls.stageNebulaGroups"};
  UpCall<void(Universe& world)> stageDustCloudGroups{"WorldUpCalls.stageDustCloudGroups"};
  /// The awake ships' weapons.
  UpCall<void(Universe& world)> stageWeapons{"WorldUpCalls.stageWeapons"};
  UpCall<void(Universe& world)> stageNIS{"WorldUpCalls.stageNIS"};
  /// The step's own, unforced fog of war.
  UpCall<void(Universe& world)> stageFog{"WorldUpCalls.stageFog"};
  /// Only at slow-down ratio 1.
  UpCall<void(Universe& world)> stageMissionScript{"WorldUpCalls.stageMissionScript"};
  UpCall<void(Universe& world)> stageWatchers{"WorldUpCalls.stageWatchers"};
  UpCall<void(Universe& world)> stageStatistics{"WorldUpCalls.stageStatistics"};

  // ---- the world's members ------------------------------------------------------------------
  // The members whose types belong to higher layers, made with each world (Universe::Member);
  // unfilled: none.
  UpCall<Saveable*()> makeAIPaths{"WorldUpCalls.makeAIPaths", nullptr};
  UpCall<Saveable*()> makeFocusPoints{"WorldUpCalls.makeFocusPoints", nullptr};
  UpCall<Saveable*()> makeWeaponFireEvents{"WorldUpCalls.makeWeaponFireEvents", nullptr};
  /// The watch of the list member events for (firing, shot, weapon name: exact); unfilled: none.
  UpCall<WeaponFireEvent*(Saveable* events, const SobID& firing, const SobID& shot, const char* weaponName)>
      findWeaponFireEvent{"WorldUpCalls.findWeaponFireEvent", nullptr};
  UpCall<Saveable*()> makeSOBGroupManager{"WorldUpCalls.makeSOBGroupManager", nullptr};
  UpCall<Saveable*()> makeHyperspaceManager{"WorldUpCalls.makeHyperspaceManager", nullptr};
  UpCall<Saveable*()> makeEventPointerManager{"WorldUpCalls.makeEventPointerManager", nullptr};
  UpCall<Saveable*()> makeSubtitleCounters{"WorldUpCalls.makeSubtitleCounters", nullptr};

  // ---- the world's client data --------------------------------------------------------------
  /// The waypoint manager of the commands' layer (not built yet), owned by the client data;
  /// unfilled: none.
  UpCall<Saveable*()> makeWaypointManager{"WorldUpCalls.makeWaypointManager", nullptr};

  // ---- sound, interface and debugging -------------------------------------------------------
  /// The sound patch of a name; unfilled: none (-1).
  UpCall<int(const char* name)> loadPatch{"WorldUpCalls.loadPatch", -1};
  UpCall<void(int patch, const vector3& position)> playPatch{"WorldUpCalls.playPatch"};
  UpCall<void(bool on)> enableSpeech{"WorldUpCalls.enableSpeech"};
  /// Entering (true) or leaving an intel speech event.
  UpCall<void(bool entering)> intelEvent{"WorldUpCalls.intelEvent"};
  UpCall<void(const char* actor)> setMuteActor{"WorldUpCalls.setMuteActor"};
  UpCall<void(const char* path)> setSubtitlePath{"WorldUpCalls.setSubtitlePath"};
  UpCall<void(int patch)> setLevelTrack{"WorldUpCalls.setLevelTrack"};
  UpCall<void(int patch, int type)> musicPlay{"WorldUpCalls.musicPlay"};
  UpCall<void(bool paused)> soundPause{"WorldUpCalls.soundPause"};
  /// Fades the screen back in.
  UpCall<void()> fadeBack{"WorldUpCalls.fadeBack"};
  UpCall<void(bool on)> useOriginalTeamColour{"WorldUpCalls.useOriginalTeamColour"};
  /// The debug window that watches script variables.
  UpCall<void()> watcherStartup{"WorldUpCalls.watcherStartup"};
  UpCall<void()> watcherShutdown{"WorldUpCalls.watcherShutdown"};
  /// Remembers the loaded screens, unloads them and flushes the screen manager; reloadScreens
  /// loads and activates the remembered ones again.
  UpCall<void()> unloadScreens{"WorldUpCalls.unloadScreens"};
  UpCall<void()> reloadScreens{"WorldUpCalls.reloadScreens"};
  UpCall<void(int index)> changeLocalPlayer{"WorldUpCalls.changeLocalPlayer"};
  UpCall<void(bool on)> showPauseScreen{"WorldUpCalls.showPauseScreen"};
  /// The game's stat monitor; unfilled: none.
  UpCall<StatMonitor*()> statMonitor{"WorldUpCalls.statMonitor", nullptr};

  // ---- hyperspace inhibitors ----------------------------------------------------------------
  /// Enters an object (a map volume that blocks jumps, a ship with the inhibitor ability) in
  /// the hyperspace manager's ordered set of inhibitors (once), or takes it out; the manager
  /// drops ids whose objects died when it next tests a jump. Unfilled: nothing.
  UpCall<void(const SobID& id)> addHyperspaceInhibitor{"WorldUpCalls.addHyperspaceInhibitor"};
  UpCall<void(const SobID& id)> removeHyperspaceInhibitor{"WorldUpCalls.removeHyperspaceInhibitor"};

  // ---- what objects ask of their ships ------------------------------------------------------
  /// The sources of the animation parameters "HorizontalRotation" and "VerticalRotation" of an
  /// animation-state owner (its ship's rotational thruster usage mapped to 0..1); unfilled: 0.5,
  /// the middle.
  UpCall<float(MadOwner* owner, AnimatorParam* animator)> horizontalRotation{"WorldUpCalls.horizontalRotation", 0.5f};
  UpCall<float(MadOwner* owner, AnimatorParam* animator)> verticalRotation{"WorldUpCalls.verticalRotation", 0.5f};
  /// Whether the object's ship (for a ship, itself; for a subsystem, its ship) does something
  /// that ends cloaking, such as attacking; unfilled: no.
  UpCall<bool(Sob* managed)> breaksCloak{"WorldUpCalls.breaksCloak", false};

  // ---- the fog of war -----------------------------------------------------------------------
  /// The fog of war run with force while the world stands still (the pause update): every
  /// player is refreshed when a refresh was asked for, else nobody. The step's own, unforced
  /// fog is its stage, stageFog.
  UpCall<void()> forcedFog{"WorldUpCalls.forcedFog"};
};
void setWorldUpCalls(const WorldUpCalls& calls);
const WorldUpCalls& worldUpCalls();

/// The slot of calls that makes the statics of type; null for the kinds whose statics are plain
/// (Volume, Weapon, DefenseField and Waypoint).
WorldUpCalls::StaticCreate* staticCreateSlot(WorldUpCalls& calls, SobType type);
const WorldUpCalls::StaticCreate* staticCreateSlot(const WorldUpCalls& calls, SobType type);
