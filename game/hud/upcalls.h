#pragma once
// The in-game interface's calls into the screens and systems above it or not built yet: the
// window and the input the command interface reads, the strike groups, hyperspace and gate
// costs, cloaks and defense fields, docking hosts and special attacks, the tactical overlay, the taskbar, the build, launch, research and filters menus,
// the chat screen, the pause screen, the campaign's save, the object-script reloads, the
// animatic and cinematic players, the order feedback's persistent drawing, the sensors view's
// switch, and what the main game region draws. An unfilled slot answers its neutral value and
// traces once (core/upcall.h); the program's composition root fills what exists. Main thread
// only, on the render clock.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "core/upcall.h"

class Camera;
struct SensorsUpCalls;
struct ShipsUpCalls;
class InputInterface;
class ModifierUIInfo;
class Player;
class Selection;
class Ship;
class Sob;
class Squadron;
struct OrderFeedbackValue;
namespace UI {
class NewButton;
}

/// The first entry of a player's research queue as the interface shows it.
struct ResearchFront {
  /// The entry holds a job; the fields below are its.
  bool hasJob = false;
  /// Progress so far, with 10 fraction bits.
  int32_t progress = 0;
  int32_t total = 0;
  std::wstring name;
  uint32_t researchId = 0;
};

struct HudUpCalls {
  // ---- the command interface's core -----------------------------------------------------------
  /// The window's size in pixels; unfilled: the program's window.
  UpCall<unsigned()> windowWidth{"HudUpCalls.windowWidth", 0u};
  UpCall<unsigned()> windowHeight{"HudUpCalls.windowHeight", 0u};
  /// The taskbar's black background follows the wide-screen bars' slides.
  UpCall<void(float alpha)> setTaskbarBlackAlpha{"HudUpCalls.setTaskbarBlackAlpha"};
  /// The mouse and keys; unfilled: the platform's input service.
  UpCall<InputInterface*()> input{"HudUpCalls.input", nullptr};
  /// The objects the game view shows; unfilled: the viewer's render list.
  UpCall<const Selection*()> visibleObjects{"HudUpCalls.visibleObjects", nullptr};
  /// The ordered ships, for the order feedback; unfilled: the order feedback's manager, while a
  /// game has one.
  UpCall<void(const Selection& ships)> registerRecentlyOrderedShips{"HudUpCalls.registerRecentlyOrderedShips"};
  /// The selection is exactly one whole strike group; unfilled: never.
  UpCall<bool(const Selection& selection)> isSelectionAllOfAStrikeGroup{"HudUpCalls.isSelectionAllOfAStrikeGroup",
                                                                         false};
  /// The squadrons of the strike group a squadron belongs to; unfilled: the squadron alone.
  UpCall<std::vector<Squadron*>(Squadron* squadron)> strikeGroupSquadrons{"HudUpCalls.strikeGroupSquadrons"};
  /// The local player may hyperspace; unfilled: yes, as a new player may.
  UpCall<bool()> mayHyperspace{"HudUpCalls.mayHyperspace", true};
  /// What hyperspacing ships from origin to destination costs; unfilled: nothing, and the disc
  /// shows no cost.
  UpCall<float(const Selection& ships, const vector3& origin, const vector3& destination)> hyperspaceCost{
      "HudUpCalls.hyperspaceCost", 0.0f};
  /// A ship's cloak or defense field is on; unfilled: its manager says.
  UpCall<bool(const Ship* ship)> cloakActive{"HudUpCalls.cloakActive", false};
  UpCall<bool(const Ship* ship)> defenseFieldActive{"HudUpCalls.defenseFieldActive", false};
  /// A host can receive a docking ship; unfilled: yes.
  UpCall<bool(const Ship* host, const Ship* docker)> canReceiveShip{"HudUpCalls.canReceiveShip", true};
  /// A ship's special attack index; unfilled: 0.
  UpCall<int32_t(const Ship* ship)> specialAttackIndex{"HudUpCalls.specialAttackIndex", 0};
  /// What setting up a gate for a squadron costs, in fixed-point resource units; unfilled: 0.
  UpCall<int64_t(const Squadron* squadron)> gateCost{"HudUpCalls.gateCost", 0};

  // ---- the in-game screens ------------------------------------------------------------------
  /// Advances the tactical overlay to its next setting.
  UpCall<void()> tacticalOverlayIncrement{"HudUpCalls.tacticalOverlayIncrement"};
  UpCall<void()> taskbarToggle{"HudUpCalls.taskbarToggle"};
  UpCall<void()> buildMenuToggle{"HudUpCalls.buildMenuToggle"};
  UpCall<void()> buildMenuNextShip{"HudUpCalls.buildMenuNextShip"};
  UpCall<void()> launchMenuToggle{"HudUpCalls.launchMenuToggle"};
  UpCall<void()> launchMenuNextShip{"HudUpCalls.launchMenuNextShip"};
  UpCall<void()> researchMenuToggle{"HudUpCalls.researchMenuToggle"};
  UpCall<void()> filtersMenuToggle{"HudUpCalls.filtersMenuToggle"};
  UpCall<void()> chatToggle{"HudUpCalls.chatToggle"};
  /// Tells the build menu which production ship to show (before it is opened).
  UpCall<void(uint32_t shipId)> buildMenuSetShip{"HudUpCalls.buildMenuSetShip"};
  /// The taskbar's chat button; unfilled or without a taskbar: null.
  UpCall<UI::NewButton*()> taskbarChatButton{"HudUpCalls.taskbarChatButton", nullptr};
  /// Fills out with the first entry of player's research queue; false for an empty queue
  /// (unfilled: always empty).
  UpCall<bool(const Player& player, ResearchFront& out)> researchFront{"HudUpCalls.researchFront", false};
  /// The player's research is paused.
  UpCall<bool(const Player& player)> researchPaused{"HudUpCalls.researchPaused", false};
  /// Shows or hides the pause screen of a game that is not networked.
  UpCall<void(bool show)> showPauseScreen{"HudUpCalls.showPauseScreen"};
  /// True while an animatic takes the whole display; unfilled: never.
  UpCall<bool()> animaticRenderingExclusively{"HudUpCalls.animaticRenderingExclusively", false};

  // ---- the campaign, the cinematics and the object scripts -----------------------------------
  /// Saves the campaign game under name and the player's profile; unfilled: nothing saved.
  UpCall<void(const char* name)> campaignSaveGame{"HudUpCalls.campaignSaveGame"};
  /// A cinematic is playing; unfilled: none is.
  UpCall<bool()> nisPlaying{"HudUpCalls.nisPlaying", false};
  UpCall<void()> nisSkip{"HudUpCalls.nisSkip"};
  /// Reloads the ship and weapon definition scripts that changed since they were read.
  UpCall<void()> reloadSobStatics{"HudUpCalls.reloadSobStatics"};
  /// Makes the object-script state anew.
  UpCall<void()> reloadObjectScripts{"HudUpCalls.reloadObjectScripts"};

  // ---- the sensors view and the order feedback ----------------------------------------------
  /// Switches the sensors view on or off.
  UpCall<void()> sensorsManagerToggle{"HudUpCalls.sensorsManagerToggle"};
  /// Whether the order feedback is drawn all the time.
  UpCall<void(bool on)> orderFeedbackSetPersistentRender{"HudUpCalls.orderFeedbackSetPersistentRender"};

  // ---- drawing --------------------------------------------------------------------------------
  /// Ends the frame of the automatic level of detail after the game view is drawn.
  UpCall<void()> autoLODEndFrame{"HudUpCalls.autoLODEndFrame"};

  // ---- what the heads-up drawing calls of the parts not built yet ----------------------------
  /// The sensors view: its frame step, its heads-up display, its blink, whether it lets the
  /// camera zoom in (unfilled: yes), and its blobs' three drawing steps.
  UpCall<void(float seconds)> sensorsUpdate{"HudUpCalls.sensorsUpdate"};
  UpCall<void(float seconds)> sensorsDrawHUD{"HudUpCalls.sensorsDrawHUD"};
  UpCall<bool()> sensorsBlinkOn{"HudUpCalls.sensorsBlinkOn", false};
  UpCall<bool()> sensorsCameraZoomEnabled{"HudUpCalls.sensorsCameraZoomEnabled", true};
  UpCall<void(float seconds, float blend, const Camera* camera)> blobsRenderPrepare{"HudUpCalls.blobsRenderPrepare"};
  UpCall<void(float blend, const Camera* camera)> blobsRenderBackground{"HudUpCalls.blobsRenderBackground"};
  UpCall<void(float blend, const Camera* camera)> blobsRender{"HudUpCalls.blobsRender"};
  /// The pings, and the universe's event pointers.
  UpCall<void(const Camera* camera, float seconds, float blend)> pingsRender{"HudUpCalls.pingsRender"};
  UpCall<void()> eventPointersRender{"HudUpCalls.eventPointersRender"};
  /// The cinematic player (unfilled: none is active): its render-clock step, its 2-D layer at
  /// the render time, and its debug drawings.
  UpCall<void(float seconds)> nisRenderTimeUpdate{"HudUpCalls.nisRenderTimeUpdate"};
  UpCall<void(float time)> nisRender2D{"HudUpCalls.nisRender2D"};
  UpCall<void()> nisVisualize2D{"HudUpCalls.nisVisualize2D"};
  UpCall<void()> nisVisualize3D{"HudUpCalls.nisVisualize3D"};
  /// The sound listener follows the camera: position, forward and up vectors.
  UpCall<void(const vector3& position, const vector3& forward, const vector3& up, float seconds)> soundSetCamera{
      "HudUpCalls.soundSetCamera"};
  /// The lens flares: their colour multiplier and their drawing at the render time.
  UpCall<void(float multiplier)> lensFlareSetColourMultiplier{"HudUpCalls.lensFlareSetColourMultiplier"};
  UpCall<void(const Camera* camera, float time)> lensFlareRender{"HudUpCalls.lensFlareRender"};
  /// The waypoint manager's arrow and paths.
  UpCall<void(const Camera* camera)> waypointDrawArrow{"HudUpCalls.waypointDrawArrow"};
  UpCall<void(float alpha)> waypointDrawPaths{"HudUpCalls.waypointDrawPaths"};
  /// The mission rules' profiler, and the renderer's information overlay.
  UpCall<void()> rulesProfilerDisplay{"HudUpCalls.rulesProfilerDisplay"};
  UpCall<void()> renderInfoOverlay{"HudUpCalls.renderInfoOverlay"};
  /// The subsystems (hudFillSubSystemUpCalls): the overlay, the being-selected marker, the
  /// mouse entering, the highlight colour, the ship that carries one, the subsystems of a ship
  /// and a subsystem type's modifier list.
  UpCall<void(Sob& subsystem, const OrderFeedbackValue* value, uint32_t flags)> subSystemDisplayATI{
      "HudUpCalls.subSystemDisplayATI"};
  UpCall<void(Sob& subsystem)> subSystemDisplaySelecting{"HudUpCalls.subSystemDisplaySelecting"};
  UpCall<void(Sob& subsystem)> subSystemMouseEnter{"HudUpCalls.subSystemMouseEnter"};
  UpCall<Ship*(const Sob& subsystem)> subSystemShip{"HudUpCalls.subSystemShip", nullptr};
  UpCall<const Selection*(const Ship& ship)> shipSubSystems{"HudUpCalls.shipSubSystems", nullptr};
  UpCall<vector4(const Sob& subsystem)> subSystemHighlightColour{"HudUpCalls.subSystemHighlightColour"};
  UpCall<const ModifierUIInfo*(const Sob& subsystem)> subSystemModifiers{"HudUpCalls.subSystemModifiers", nullptr};
};

void setHudUpCalls(const HudUpCalls& calls);
const HudUpCalls& hudUpCalls();
/// Fills the strike-group slots with the world's strike groups.
void hudFillStrikeGroupUpCalls(HudUpCalls& calls);
/// Fills the special-attack slot with the special attack of each ship's type (-1 for none).
void hudFillSpecialAttackUpCalls(HudUpCalls& calls);
/// Fills the subsystem slots with the subsystems' own overlays, mouse entry, ship, the ship's
/// mounted subsystems and their types' modifier lists.
void hudFillSubSystemUpCalls(HudUpCalls& calls);
/// The selection's questions about subsystems: the ship that carries one, its hardpoint's
/// health type.
void hudFillSubSystemUpCalls(SensorsUpCalls& sensors);
/// The interface sounds the ships ask for play through the interface's sound manager.
void hudFillShipsUpCalls(ShipsUpCalls& ships);
