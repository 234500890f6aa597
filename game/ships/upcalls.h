#pragma once
// The ships layer's calls into higher layers and into parts not built yet: a ship's weapons,
// its squadron and active command, the session's order rules, its sounds, effects and
// interface; the squadrons, commands and object factory a
// carrier's hold works with; the collectors' commands and the drawing of resources; and the
// attack layer's part of the ship types' "CanAttack" and "SpecialAttack". An unfilled slot
// answers its neutral value and traces once (core/upcall.h); the game's install fills what
// exists. A ship's own flight controller is not here: ships call their steering directly.
// Main thread only, inside the world step and the scene's passes.

#include <cstdint>
#include <memory>
#include <string>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/upcall.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"

class Camera;
class DefenseField;
class IFF;
class MeshRenderProxy;
class Player;
class Resource;
class ShipPathFinder;
class ShipSoundEmitters;
class ShipSoundVisual;
class ShipStatic;
class Sob;
class SobID;
class Squadron;
class SubSystem;
struct OrderFeedbackValue;

/// An effect of the effects system as the ship layer keeps it (three words; all zero: none).
struct EffectToken {
  uint32_t words[3] = {0, 0, 0};
  bool empty() const { return words[0] == 0 && words[1] == 0 && words[2] == 0; }
};

struct ShipsUpCalls {
  // ---- a ship's weapons (game/weapons) ------------------------------------------------------
  /// Creates the type's weapons, and the weapon pass of one ship.
  UpCall<void(Ship& ship)> setupWeapons{"ShipsUpCalls.setupWeapons"};
  UpCall<void(Ship& ship, float dt)> weaponUpdate{"ShipsUpCalls.weaponUpdate"};
  /// Whether some weapon of the ship or its subsystems fires as a special attack; unfilled: no.
  UpCall<bool(const Ship& ship)> hasSpecialWeapon{"ShipsUpCalls.hasSpecialWeapon", false};
  UpCall<void(Ship& ship, float dt)> updateDamageAssessment{"ShipsUpCalls.updateDamageAssessment"};
  /// Deletes the weapons of m_weapons and empties it.
  UpCall<void(Ship& ship)> removeWeapons{"ShipsUpCalls.removeWeapons"};
  /// The same for a subsystem: its type's weapons, their deletion, their shots of one step
  /// (whether any fired), their damage per second, and binding them to their types again
  /// after a load.
  UpCall<void(SubSystem& subSystem)> setupSubSystemWeapons{"ShipsUpCalls.setupSubSystemWeapons"};
  UpCall<void(SubSystem& subSystem)> removeSubSystemWeapons{"ShipsUpCalls.removeSubSystemWeapons"};
  UpCall<bool(SubSystem& subSystem, float dt)> subSystemWeaponUpdate{"ShipsUpCalls.subSystemWeaponUpdate", false};
  UpCall<float(const SubSystem& subSystem)> subSystemDamageRating{"ShipsUpCalls.subSystemDamageRating", 0.0f};
  UpCall<void(SubSystem& subSystem)> rebindSubSystemWeapons{"ShipsUpCalls.rebindSubSystemWeapons"};
  /// Clears the battle-damage decals of a subsystem's visual.
  UpCall<void(SubSystem& subSystem)> clearSubSystemScars{"ShipsUpCalls.clearSubSystemScars"};
  /// A subsystem's drawing on its ship (SubSystem::render); unfilled: nothing drawn.
  UpCall<void(SubSystem& subSystem, const Camera* camera, const matrix4& shipMatrix, MeshRenderProxy& proxy,
              unsigned lod, float alpha, float fadeAlpha, const vector4& colour, int pass)>
      renderSubSystem{"ShipsUpCalls.renderSubSystem"};
  /// A subsystem's overlays in the template of its relation (SubSystem::OverlayRelation): the
  /// being-selected rectangle, and the overlay with an order's look and the interface's flags.
  UpCall<void(SubSystem& subSystem, int relation)> subSystemDisplaySelecting{"ShipsUpCalls.subSystemDisplaySelecting"};
  UpCall<void(SubSystem& subSystem, int relation, const OrderFeedbackValue* value, uint32_t flags)>
      subSystemDisplayATI{"ShipsUpCalls.subSystemDisplayATI"};
  /// Plays an interface sound by name (the mouse entering a subsystem).
  UpCall<void(const char* name)> playInterfaceSound{"ShipsUpCalls.playInterfaceSound"};

  // ---- a ship's squadron and orders (game/squadrons, game/session) ---------------------------
  /// The ship's squadron's active command: its CommandType (unfilled: kNoCommand, as without
  /// squadron or command) and its weapon activation (unfilled: 1, the normal one).
  UpCall<int32_t(const Ship& ship)> activeCommandType{"ShipsUpCalls.activeCommandType", Ship::kNoCommand};
  UpCall<int32_t(const Ship& ship)> activeCommandWeaponActivation{"ShipsUpCalls.activeCommandWeaponActivation", 1};
  /// Whether the ship's squadron allows passive actions; unfilled: no.
  UpCall<bool(const Ship& ship)> squadronAllowsPassiveActions{"ShipsUpCalls.squadronAllowsPassiveActions", false};
  /// How the order (the session's numbering) is decided: always possible, by an ability, or
  /// by the type's command data for its primary command; unfilled: never.
  UpCall<Ship::OrderRule(int32_t order)> orderRule{"ShipsUpCalls.orderRule", Ship::OrderRule{}};
  /// The new owner's completed research upgrades the ship.
  UpCall<void(Ship& ship, Player* owner)> applyUpgrades{"ShipsUpCalls.applyUpgrades"};

  // ---- a ship's companions (game/squadrons and parts not built yet) -------------------------
  /// The companion of a kind the ship layer does not own (the parade formations and the
  /// ability managers) for a new ship; null when its type asks for none. Unfilled: none.
  UpCall<ShipCompanion*(Ship& ship, ShipCompanionKind kind)> makeCompanion{"ShipsUpCalls.makeCompanion", nullptr};

  // ---- a ship's flight (game/squadrons) -----------------------------------------------------
  /// A new obstacle planner for a flight controller, owned by the caller, with (margin,
  /// optimise, flag); unfilled: none, so the ship never detours.
  UpCall<ShipPathFinder*(float margin, bool optimize, bool flag)> makePathFinder{"ShipsUpCalls.makePathFinder",
                                                                                 nullptr};

  // ---- a ship's engine trails (not built yet) -----------------------------------------------
  /// Sets the state of the ship's engine trails (2 launching or harvesting, 3 back to normal);
  /// unfilled: the trails do not change.
  UpCall<void(Ship& ship, int32_t state)> setEngineTrailState{"ShipsUpCalls.setEngineTrailState"};

  // ---- a ship's sounds (the sound system and the visuals) -----------------------------------
  UpCall<void(Ship& ship, float dt)> updateSounds{"ShipsUpCalls.updateSounds"};
  /// The sound system's positional emitters, and what a ship's sounds ask of its visual; both
  /// outlive every ship. Unfilled: none, so ships are silent.
  UpCall<ShipSoundEmitters*()> soundEmitters{"ShipsUpCalls.soundEmitters", nullptr};
  UpCall<ShipSoundVisual*()> soundVisual{"ShipsUpCalls.soundVisual", nullptr};

  // ---- a ship's effects and interface (not built yet) ---------------------------------------
  /// The hardpoints' per-step work.
  UpCall<void(Ship& ship, float dt)> updateHardPoints{"ShipsUpCalls.updateHardPoints"};
  UpCall<void(Ship& ship, Ship::Effect effect, bool on)> effect{"ShipsUpCalls.effect"};
  /// The disabled state ran out (the engine trails return to automatic).
  UpCall<void(Ship& ship)> disabledEnded{"ShipsUpCalls.disabledEnded"};
  /// The ship leaves the local interface's hot-key groups and selection.
  UpCall<void(Ship& ship)> leaveLocalSelection{"ShipsUpCalls.leaveLocalSelection"};
  /// The shader variables take the owner's colours again.
  UpCall<void(Ship& ship)> resetShaderVars{"ShipsUpCalls.resetShaderVars"};
  /// The ship's sounds and visual effects end with its simulation.
  UpCall<void(Ship& ship)> removeVisuals{"ShipsUpCalls.removeVisuals"};
  /// The ship's drawing (Ship::renderSection and the queries the ship pass sorts by); unfilled:
  /// nothing drawn, no shadow, batched, opaque, not in hyperspace.
  UpCall<void(Ship& ship, const Camera* camera, Ship::RenderStyle style, MeshRenderProxy& proxy, bool hyperspace,
              int pass)>
      renderSection{"ShipsUpCalls.renderSection"};
  UpCall<int(Ship& ship, const Camera* camera)> shouldDrawShadow{"ShipsUpCalls.shouldDrawShadow", 0};
  UpCall<bool(Ship& ship)> needsDirectRendering{"ShipsUpCalls.needsDirectRendering", false};
  UpCall<bool(Ship& ship)> isPartiallyTransparent{"ShipsUpCalls.isPartiallyTransparent", false};
  UpCall<bool(Ship& ship)> isVisHyperspacing{"ShipsUpCalls.isVisHyperspacing", false};
  /// The visual shows the ship at full alpha at once the next time it is seen.
  UpCall<void(Ship& ship)> skipFadeIn{"ShipsUpCalls.skipFadeIn"};

  // ---- a ship type's load -------------------------------------------------------------------
  /// Looks the latch points of the capture, repair and salvage data up on the model, dropping
  /// the data that has none.
  UpCall<void(ShipStatic& type)> checkLatchPoints{"ShipsUpCalls.checkLatchPoints"};

  // ---- a carrier's hold: squadrons, their commands and the factory (game/squadrons) ----------
  /// The squadron's id in the world (unfilled: 0), and the live squadron of an id (null once
  /// it died; unfilled: none is found).
  UpCall<uint32_t(const Squadron* squadron)> squadronId{"ShipsUpCalls.squadronId", 0u};
  UpCall<Squadron*(uint32_t id)> findSquadron{"ShipsUpCalls.findSquadron", nullptr};
  UpCall<uint32_t(const Squadron* squadron)> squadronShipCount{"ShipsUpCalls.squadronShipCount", 0u};
  UpCall<Ship*(const Squadron* squadron, uint32_t index)> squadronShip{"ShipsUpCalls.squadronShip", nullptr};
  /// False without a dock command.
  UpCall<bool(const Squadron* squadron, ShipHold::DockCommandState* out)> dockCommand{"ShipsUpCalls.dockCommand", false};
  UpCall<void(Squadron* squadron, float seconds)> setMinDockingTime{"ShipsUpCalls.setMinDockingTime"};
  /// Whether the active or the suspended command is of the kind.
  UpCall<bool(const Squadron* squadron, CommandType type)> squadronHasCommand{"ShipsUpCalls.squadronHasCommand",
                                                                              false};
  UpCall<bool(const Squadron* squadron)> hasInactiveCommand{"ShipsUpCalls.hasInactiveCommand", false};
  UpCall<bool(const Squadron* squadron, int32_t order)> squadronCanExecuteOrder{
      "ShipsUpCalls.squadronCanExecuteOrder", false};
  UpCall<void(Squadron* squadron)> retire{"ShipsUpCalls.retire"};
  UpCall<void(Squadron* squadron, Ship* ship)> addShip{"ShipsUpCalls.addShip"};
  /// A new ship of the type for the player, in the world; null when the type does not load.
  UpCall<Ship*(const char* type, Player* owner)> createShip{"ShipsUpCalls.createShip", nullptr};
  /// A new squadron of count ships (0: the type's squadron size) for the player, its
  /// formations formed with the first at position and the ships at their initial places;
  /// null when the type does not load.
  UpCall<Squadron*(const char* type, uint32_t count, Player* owner, const vector3& position)> createSquadron{
      "ShipsUpCalls.createSquadron", nullptr};
  UpCall<void(Squadron* squadron)> wake{"ShipsUpCalls.wake"};
  /// Orders are given with the game as their origin.
  UpCall<void(Squadron* squadron, const SobID& carrier, int32_t player)> orderLaunch{"ShipsUpCalls.orderLaunch"};
  UpCall<void(Squadron* squadron, Ship* carrier, int32_t player)> orderRallyParade{"ShipsUpCalls.orderRallyParade"};
  UpCall<void(Squadron* squadron, Ship* gate, int32_t player)> orderHyperspaceViaGate{
      "ShipsUpCalls.orderHyperspaceViaGate"};
  UpCall<void(Squadron* squadron, Sob* target, int32_t player)> orderAttack{"ShipsUpCalls.orderAttack"};
  /// kind 1: the parade of built squadrons.
  UpCall<void(Squadron* squadron, Sob* around, int32_t player, int32_t kind)> orderParade{"ShipsUpCalls.orderParade"};
  UpCall<void(Squadron* squadron, Sob* target, int32_t player)> orderMoveToSob{"ShipsUpCalls.orderMoveToSob"};
  UpCall<void(Squadron* squadron, Sob* resource, int32_t player)> orderResource{"ShipsUpCalls.orderResource"};
  UpCall<void(Squadron* squadron, int32_t player)> orderIdle{"ShipsUpCalls.orderIdle"};
  /// The state of the ship's squadron's form-hyperspace-gate command; -1 without one.
  UpCall<int32_t(Ship* ship)> gateState{"ShipsUpCalls.gateState", -1};
  /// Every rally parade around the carrier gives up its spot.
  UpCall<void(Ship& carrier)> rallyPointMoved{"ShipsUpCalls.rallyPointMoved"};
  /// The local interface adds the ship to a hot-key group (1 to 19).
  UpCall<void(int32_t group, Ship* ship)> addToHotKeyGroup{"ShipsUpCalls.addToHotKeyGroup"};

  // ---- a carrier's rally-point marker (the scene and the interface, not built yet) -----------
  /// The tactical overlay's settings bits; unfilled: none, so no marker is drawn.
  UpCall<uint32_t()> overlaySettings{"ShipsUpCalls.overlaySettings", 0u};
  /// Whether the local player has the ship selected.
  UpCall<bool(const Ship& ship)> isShipSelected{"ShipsUpCalls.isShipSelected", false};
  /// Draws the rally-point template at the place (colour white, scale 1).
  UpCall<void(const vector3& at)> drawRallyPoint{"ShipsUpCalls.drawRallyPoint"};

  // ---- the collectors' commands (game/commands, not built yet) ------------------------------
  /// Whether the ship's squadron has a resource command; target gets its target object (null
  /// when it has none or it is gone). Unfilled: none, so a collector is dropped.
  UpCall<bool(Ship& ship, Sob** target)> resourceCommand{"ShipsUpCalls.resourceCommand", false};
  /// Tells the ship's resource command that the ship is done at its resource.
  UpCall<void(Ship& ship)> resourcingDone{"ShipsUpCalls.resourcingDone"};
  /// Asks the ship's resource command to accept hauled salvage: it docks with its drop-off ship,
  /// and refuses when there is none. Unfilled: accepted.
  UpCall<bool(Ship& ship)> acceptHauledSalvage{"ShipsUpCalls.acceptHauledSalvage", true};
  /// The state of the ship's dock command; -1 without one.
  UpCall<int32_t(Ship& ship)> dockState{"ShipsUpCalls.dockState", -1};
  /// Holds the ship's formation to a fraction of its top speed.
  UpCall<void(Ship& ship, float fraction)> setFormationMaxSpeed{"ShipsUpCalls.setFormationMaxSpeed"};

  // ---- the drawing of resources (the scene) -------------------------------------------------
  /// Sets the mesh instance's shader variables: the state blocks "resource" and "resourceNM"
  /// take weight and the depleted texture below 0.001, every block the fog.
  UpCall<void(Resource& resource, float weight, const vector4& fogColour)> adjustResourceShader{
      "ShipsUpCalls.adjustResourceShader"};
  /// Switches on the lights of kindMask near position.
  UpCall<void(uint32_t kindMask, unsigned maxLights, unsigned maxPointLights, const vector3& position)>
      executeLights{"ShipsUpCalls.executeLights"};
  UpCall<void(Resource& resource, const Camera* camera, const vector4& colour, float size)> renderResourceDot{
      "ShipsUpCalls.renderResourceDot"};

  // ---- the attack layer's part of the ship types' definitions (game/commands) ----------------
  /// Makes record, the type named shipName's attack record; false with failure set when the
  /// arguments are refused (the load then fails). Unfilled: true and no record, so "CanAttack"
  /// only sets the ability.
  UpCall<bool(const AttackAbilityArgs& args, const char* shipName, std::unique_ptr<BaseCommandStaticInfo>& record,
              std::string& failure)>
      makeAttackRecord{"ShipsUpCalls.makeAttackRecord", true};
  /// Gives record (the type's attack record, may be null) the special attack named name.
  UpCall<void(BaseCommandStaticInfo* record, const char* name)> setSpecialAttack{"ShipsUpCalls.setSpecialAttack"};

  // ---- a ship's cloak manager (the ability managers' install fills it) ---------------------
  /// The fog of war's cloak pass, for a ship that has a cloak manager: while the cloak is on,
  /// the manager cloaks the ship (or every object within its cloak radius) against every
  /// player at its strength, the owner detecting it (Visibility::cloakByPlayer).
  UpCall<void(Ship& ship)> applyCloakEffect{"ShipsUpCalls.applyCloakEffect"};

  // ---- the defense field (the factory, the ship effects and the effects system) -------------
  /// A new awake field object of the ship at centre with radius, in the world; unfilled: none.
  UpCall<DefenseField*(const vector3& centre, float radius, const SobID& ship)> createDefenseField{
      "ShipsUpCalls.createDefenseField", nullptr};
  /// The hit effect of the name at a point, oriented along a unit direction.
  UpCall<void(const char* name, const vector3& at, const vector3& direction)> defenseFieldHitEffect{
      "ShipsUpCalls.defenseFieldHitEffect"};
  /// The field's visual effect: a new one of the name scaled to radius (the empty token when
  /// none is made), placing it, and ending it. Drawing state only.
  UpCall<EffectToken(const char* name, float radius)> fieldEffectCreate{"ShipsUpCalls.fieldEffectCreate",
                                                                        EffectToken{}};
  UpCall<void(const EffectToken& effect, const matrix4& transform)> fieldEffectPlace{"ShipsUpCalls.fieldEffectPlace"};
  UpCall<void(const EffectToken& effect)> fieldEffectDestroy{"ShipsUpCalls.fieldEffectDestroy"};

  // ---- the latch points' working ships (game/squadrons, game/commands, the view, sensors) ---
  /// The target of the latch command the ship's formation runs now; null without one.
  UpCall<Sob*(const Ship& ship)> latchCommandTarget{"ShipsUpCalls.latchCommandTarget", nullptr};
  /// Resets the squadron's active command (Squadron::resetCommand).
  UpCall<void(Squadron* squadron)> resetSquadronCommand{"ShipsUpCalls.resetSquadronCommand"};
  /// Puts the squadron to sleep (Squadron::anesthetize).
  UpCall<void(Squadron* squadron)> anesthetize{"ShipsUpCalls.anesthetize"};
  /// A squadron put inside a hold at once goes to sleep: each of its formations when the
  /// squadron already sleeps, else the squadron as a whole.
  UpCall<void(Squadron* squadron)> anesthetizeInHold{"ShipsUpCalls.anesthetizeInHold"};
  /// Ends every command of the squadron and gives it a dock command with the carrier that has
  /// already docked (Squadron::instantDockWith). latchPath is the carrier's latch path the
  /// squadron hangs on, whose reservation the dock command then holds (DockCommand::holdLatchPath),
  /// or -1 for a squadron put inside.
  UpCall<void(Squadron* squadron, const SobID& carrier, bool stayDocked, int32_t latchPath)> instantDock{
      "ShipsUpCalls.instantDock"};
  /// The viewer stops drawing the ship, and the local selection drops it.
  UpCall<void(Ship& ship)> removeFromRenderList{"ShipsUpCalls.removeFromRenderList"};
  UpCall<void(Ship& ship)> removeFromSelection{"ShipsUpCalls.removeFromSelection"};

  // ---- the scenery's dots (the scene) ---------------------------------------------------------
  /// Queues one dot at the position (w 1), blended by source alpha; unfilled: none.
  UpCall<void(const vector3& position, const vector4& colour, float size)> batchDot{"ShipsUpCalls.batchDot"};

  // ---- the dust clouds' lightning (the ship effects) ------------------------------------------
  /// A bolt of the named effect from one point to another; unfilled: none (visual only).
  UpCall<void(const vector3& from, const vector3& to, const char* name)> lightningEffect{"ShipsUpCalls.lightningEffect"};

  // ---- a wreck's dust clouds (the environment objects) --------------------------------------
  /// A new dust cloud of the type, named name, placed and moving, of the colour, turned by
  /// rotation degrees and of the size; unfilled: no cloud.
  UpCall<void(const char* name, const char* type, const vector3& position, const vector3& velocity,
              const vector4& colour, float rotation, float size)>
      spawnDustCloud{"ShipsUpCalls.spawnDustCloud"};

  // ---- the nebulae -------------------------------------------------------------------------
  /// The nebulae's part of the step's modifier phase, run after the ships and subsystems.
  UpCall<void(Universe& world)> applyNebulaModifiers{"ShipsUpCalls.applyNebulaModifiers"};
};
void setShipsUpCalls(const ShipsUpCalls& calls);
const ShipsUpCalls& shipsUpCalls();
