#pragma once
// The calls of the squadrons-and-commands tier into higher layers and into parts not built
// yet: the weapons a formation fires and the formations' attack command (game/weapons), and
// hyperspace, strike groups, waypoint moves, the dock, launch and latch formation commands,
// captures and hyperspace gates. An unfilled slot answers its neutral value and traces once (core/upcall.h); the
// game's install fills what exists. Main thread only, inside the world step.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/upcall.h"

class LuaConfig;
class UIGraphicTexture2D;
class AttackStyleStatic;
class Command;
class Formation;
class FormationCommand;
struct OrderFeedbackValue;
class Player;
class SaveGameData;
class Selection;
class Ship;
class Sob;
class SobVis;
class SobID;
class Squadron;
class StrikeGroup;
class WeaponTargetInfo;

struct SquadronsUpCalls {
  // ---- the view (game/view) -----------------------------------------------------------------
  /// The visual of a new object (data null) or of one being restored, by kind: ships, weapon
  /// fire, and the other drawn kinds; unfilled: none.
  UpCall<SobVis*(Sob* sob, SaveGameData* data)> makeShipVis{"SquadronsUpCalls.makeShipVis", nullptr};
  UpCall<SobVis*(Sob* sob, SaveGameData* data)> makeWeaponFireVis{"SquadronsUpCalls.makeWeaponFireVis", nullptr};
  UpCall<SobVis*(Sob* sob, SaveGameData* data)> makeRenderModelVis{"SquadronsUpCalls.makeRenderModelVis", nullptr};

  // ---- the weapons (game/weapons) -----------------------------------------------------------
  /// Locks the ship's weapons onto the targets (the weapons' pass then shoots).
  UpCall<void(Ship& ship, const WeaponTargetInfo& info, const Selection& targets)> fireWeaponsAtTarget{
      "SquadronsUpCalls.fireWeaponsAtTarget"};
  /// The same with the weapons' empty target: fire at whatever the targets offer.
  UpCall<void(Ship& ship, const Selection& targets)> fireWeaponsAtTargets{"SquadronsUpCalls.fireWeaponsAtTargets"};
  /// Locks the ship's weapons onto target with the range measured to rangePoint (zero local
  /// point and normal): the capture weapons of a latched capturer.
  UpCall<void(Ship& ship, Sob* target, const vector3& rangePoint, const Selection& targets)> fireWeaponsAtPoint{
      "SquadronsUpCalls.fireWeaponsAtPoint"};
  UpCall<void(Ship& ship)> flushWeaponTargets{"SquadronsUpCalls.flushWeaponTargets"};
  /// The ship's longest active weapon range, within which an attack gathers and breaks;
  /// unfilled: none.
  UpCall<float(const Ship& ship)> maxActiveWeaponRange{"SquadronsUpCalls.maxActiveWeaponRange", 0.0f};
  /// Fires the ship's dropped weapons whose turn has come towards point, appending what they
  /// made to created.
  UpCall<void(Ship& ship, const vector3& point, std::vector<Sob*>& created)> fireDroppables{
      "SquadronsUpCalls.fireDroppables"};
  /// Whether sob is a missile, with the point it was dropped towards in point; unfilled: no.
  UpCall<bool(const Sob* sob, vector3* point)> missileLaunchPosition{"SquadronsUpCalls.missileLaunchPosition", false};
  /// Reads the attack style script at path (it exists) for the style named scriptName:
  /// exports the style constants, runs it, reads "AttackStyleName" and, with a "Data" table,
  /// makes the style's tuning record into out (left null without one). Returns the style
  /// type, or a value outside the styles (out null) when the script is faulty; traces say
  /// why. Unfilled: -1, no style.
  UpCall<int32_t(const char* path, const char* scriptName, int32_t familyIndex,
                 std::shared_ptr<AttackStyleStatic>& out)>
      loadAttackStyle{"SquadronsUpCalls.loadAttackStyle", -1};
  /// A style record's way of breaking formation (0 to 2); unfilled: -1, which breaks straight.
  UpCall<int32_t(const AttackStyleStatic& style)> howToBreakFormation{"SquadronsUpCalls.howToBreakFormation", -1};
  /// The formation command of a formation attacking targets; unfilled: none.
  UpCall<FormationCommand*(Formation& formation, const Selection& targets)> makeFormationAttack{
      "SquadronsUpCalls.makeFormationAttack", nullptr};

  // ---- the overlays (game/sensors) ----------------------------------------------------------
  /// Draws the squadron's in-world overlay with the feedback value (or null) and flags.
  UpCall<void(Squadron& squadron, const OrderFeedbackValue* value, uint32_t flags)> displayATI{
      "SquadronsUpCalls.displayATI"};

  /// The tactical overlay's display flags (2: every drawn waypoint path shows); unfilled: none.
  UpCall<uint32_t()> tacticalOverlayFlags{"SquadronsUpCalls.tacticalOverlayFlags", 0u};

  // ---- not built yet ----------------------------------------------------------------------
  /// The formation commands of docking with, launching from and latching onto; unfilled: none.
  UpCall<FormationCommand*(Formation& formation, Ship* dockWith, uint32_t option)> makeFormationDock{
      "SquadronsUpCalls.makeFormationDock", nullptr};
  UpCall<FormationCommand*(Formation& formation, Ship* launchFrom, uint32_t option)> makeFormationLaunch{
      "SquadronsUpCalls.makeFormationLaunch", nullptr};
  UpCall<FormationCommand*(Formation& formation, const SobID& target, const vector3& point,
                           const matrix3& orientation, bool flag)>
      makeFormationLatch{"SquadronsUpCalls.makeFormationLatch", nullptr};
  /// A ship that has gone inside carrier: a camera focused on it moves to the carrier.
  /// Unfilled: the camera stays.
  UpCall<void(const Sob& ship, const Sob& carrier)> dockedInside{"SquadronsUpCalls.dockedInside"};
  /// What the carrier of a formation's dock command does not let the docking ships avoid: the
  /// object the carrier's squadron's active command names; null when the carrier is gone or
  /// names none. Unfilled: nothing is excluded.
  UpCall<const Sob*(const FormationCommand& dock)> dockCarrierSobToNotAvoid{
      "SquadronsUpCalls.dockCarrierSobToNotAvoid", nullptr};
  /// Whether the squadron may hyperspace from where it is; unfilled: no.
  UpCall<bool(const Squadron& squadron)> canHyperspace{"SquadronsUpCalls.canHyperspace", false};
  /// The hyperspace effect time of a ship in seconds: its type's alternative time, else its
  /// owner race's; unfilled: 0 (none, which takes 1 s).
  UpCall<float(const Ship& ship)> hyperspaceEffectTime{"SquadronsUpCalls.hyperspaceEffectTime", 0.0f};
  /// Whether active, a waypoint move refusing command, took it over as its final command;
  /// unfilled: no.
  UpCall<bool(Command* active, Command* command)> takeOverAsFinalCommand{"SquadronsUpCalls.takeOverAsFinalCommand",
                                                                         false};
  /// The squadron leaves the strike group.
  UpCall<void(StrikeGroup* group, Squadron* squadron)> leaveStrikeGroup{"SquadronsUpCalls.leaveStrikeGroup"};
  /// Whether squadron is the centre of its strike group; unfilled: every member is.
  UpCall<bool(const StrikeGroup* group, const Squadron* squadron)> isStrikeGroupCentre{
      "SquadronsUpCalls.isStrikeGroupCentre", true};
  /// Orders the squadron to repair the ships of targets for player (a squadron that can repair
  /// joins no strike group but repairs its members); unfilled: nothing (the repair command is
  /// not built yet).
  UpCall<void(Squadron& squadron, const Selection& targets, uint32_t player)> orderRepair{"SquadronsUpCalls.orderRepair"};
  /// Whether a ship of a player allied with owner is capturing ship; unfilled: no.
  UpCall<bool(const Ship& ship, const Player* owner)> capturedByAlly{"SquadronsUpCalls.capturedByAlly", false};
  /// Starts the hyperspace arrival effects of a squadron placed at its parade slot (its
  /// hyperspace progress runs from 0 again). Unfilled: nothing, and the arrival is complete at
  /// once (the progress stays at 1).
  UpCall<void(Squadron& squadron)> playHyperspaceArrival{"SquadronsUpCalls.playHyperspaceArrival"};
  /// The squadron a hyperspace-gate command forms its gate with; unfilled: none.
  UpCall<Squadron*(Command* gateCommand)> gateSquadron{"SquadronsUpCalls.gateSquadron", nullptr};
  /// The special attack of a name that a ship type's "SpecialAttack" gives its attack record
  /// (the special attacks are not built yet); unfilled: -1, none (kNoSpecialAttack).
  UpCall<int32_t(const char* name)> specialAttackId{"SquadronsUpCalls.specialAttackId", -1};

  // ---- hyperspace: the view, the selector and the sensors view ------------------------------
  // What a jump does to what the local player sees; nothing of it is simulation state.
  /// A ship that leaves the field for hyperspace stops being drawn.
  UpCall<void(Sob* sob)> removeFromRenderList{"SquadronsUpCalls.removeFromRenderList"};
  /// A ship that leaves the field for hyperspace leaves the local player's selection.
  UpCall<void(Sob* sob)> removeFromSelected{"SquadronsUpCalls.removeFromSelected"};
  /// A selection ping of a kind ("hyperspaceOut", "hyperspaceIn") with an empty label around
  /// the ships.
  UpCall<void(const Selection& ships, const char* kind)> selectionPing{"SquadronsUpCalls.selectionPing"};
  /// Starts a ship's hyperspace window, made invisible, at the ship's place (any window of it
  /// running is stopped first) with the effect and sound names and the ship's box half sizes
  /// scaled by its enlargement near the camera; the view scales them by its effect tuning.
  /// Nothing when the ship has no ship visual.
  UpCall<void(Ship& ship, const char* effect, const char* sound, const vector3& halfSizes)> startHyperspaceEffect{
      "SquadronsUpCalls.startHyperspaceEffect"};
  UpCall<void(Ship& ship)> stopHyperspaceEffect{"SquadronsUpCalls.stopHyperspaceEffect"};

  // ---- the icons of the command and tactics kinds (the interface) ---------------------------
  /// An icon built from the current table of an icon file's state; unfilled: none, and the
  /// icons stay empty.
  UpCall<UIGraphicTexture2D*(LuaConfig& config)> makeIcon{"SquadronsUpCalls.makeIcon", nullptr};
  /// Frees an icon makeIcon made.
  UpCall<void(UIGraphicTexture2D* icon)> releaseIcon{"SquadronsUpCalls.releaseIcon"};
};
void setSquadronsUpCalls(const SquadronsUpCalls& calls);
const SquadronsUpCalls& squadronsUpCalls();
