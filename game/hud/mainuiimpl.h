#pragma once
// The state and shared machinery of the in-game command interface behind MainUI: the per-button
// mouse state, which commands and command modes may run, the current command mode and UI state,
// the switches scripts and menus flip, camera mode, the movement disc's height mode, the
// full-screen fade, the cinematic wide-screen bars, the sensors-view blobs and thresholds, and
// the selection priorities read from "data:UI\SelectionPriorities.lua".
//
// Main thread, render clock; never part of the simulation. A command mode of 24 or more throws
// std::out_of_range (the program's own broken invariant; the script bindings turn it into a
// script error). A missing or broken priorities file keeps the defaults with one warning.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/tktimer.h"
#include "core/containers/bitset_fixed.h"
#include "core/math/vector.h"
#include "game/sensors/selector.h"
#include "game/view/arcarray.h"
#include "game/world/sob/selection.h"
#include "game/hud/sensorsmanager.h"

class InputInterface;
class Pieplate;
class Player;
class Ship;
class Squadron;
class SquadronList;
class WaypointManager;
class WaypointPath;

inline constexpr int kMainUICommands = 42;
inline constexpr int kMainUICommandModes = 24;

/// The commands of MainUI::uiCommand.
enum MUI_Commands : int32_t {
  MUI_CancelCommand = 0,
  MUI_WaypointCommand = 1,
  MUI_WaypointModeCommand = 2,
  MUI_DeleteCommand = 3,
  MUI_FocusCommand = 4,
  MUI_NextFocusCommand = 5,
  MUI_PreviousFocusCommand = 6,
  MUI_AttackCommand = 7,
  MUI_MoveCommand = 8,
  MUI_StopCommand = 9,
  MUI_CreateGroupCommand = 10,
  MUI_SelectGroupCommand = 11,
  MUI_SetSelectionCommand = 12,
  MUI_TacticalOverlayToggleCommand = 13,
  MUI_DockCommand = 14,
  MUI_GuardCommand = 15,
  MUI_ParadeCommand = 16,
  MUI_HarvestCommand = 17,
  MUI_ShiftModifierCommand = 18,
  MUI_ControlModifierCommand = 19,
  MUI_FocusModifierCommand = 20,
  MUI_ZoomCommand = 21,
  MUI_SensorsManagerToggleCommand = 22,
  MUI_OrderFeedbackCommand = 23,
  MUI_SelectAllVisibleCommand = 24,
  MUI_FocusHomeCommand = 25,
  MUI_HyperspaceCommand = 26,
  MUI_RepairCommand = 27,
  MUI_SpecialAttackCommand = 28,
  MUI_SetRallyPoint = 29,
  MUI_SetRallyObject = 30,
  MUI_RetireCommand = 31,
  MUI_DropMinesCommand = 32,
  MUI_MoveAttackCommand = 33,
  MUI_MilitaryCommand = 34,
  MUI_DefenseFieldCommand = 35,
  MUI_CloakCommand = 36,
  MUI_CaptureCommand = 37,
  MUI_SensorPingCommand = 38,
  MUI_DeployMinesCommand = 39,
  MUI_ScuttleCommand = 40,
  MUI_TempWaypointCommand = 41,
};

/// What a right click would give.
enum MUI_CommandModes : uint32_t {
  MUI_CM_Normal = 0,
  MUI_CM_Attack = 1,
  MUI_CM_ForceAttack = 2,
  MUI_CM_Add = 3,
  MUI_CM_Eye = 4,
  MUI_CM_Guard = 5,
  MUI_CM_Harvest = 6,
  MUI_CM_Dock = 7,
  MUI_CM_Repair = 8,
  MUI_CM_Cloak = 9,
  MUI_CM_Mine = 10,
  MUI_CM_Capture = 11,
  MUI_CM_WaypointMove = 12,
  MUI_CM_Move = 13,
  MUI_CM_ShipRelativeMove = 14,
  MUI_CM_Hyperspace = 15,
  MUI_CM_FormGate = 16,
  MUI_CM_HyperspaceViaGate = 17,
  MUI_CM_SpecialAttack = 18,
  MUI_CM_SetRallyObject = 19,
  MUI_CM_DefenseField = 20,
  MUI_CM_MoveAttack = 21,
  MUI_CM_Salvage = 22,
  MUI_CM_Military = 23,
};

/// The names of the command modes, by value (the constants of the priorities file).
extern const char* const kCommandModeNames[kMainUICommandModes];

/// The state of the mouse interaction.
enum MUI_States : int32_t {
  MOVE = 0,
  BANDBOX = 1,
  WAYPOINT = 2,
  WAYPOINT_MOVE = 4,
  HYPERSPACE = 5,
  RALLYPOINT = 6,
  MINERADIUS = 7,
  MOVEATTACK = 8,
  TEMP_WAYPOINT = 9,
  SELECTION = 10,
};

/// Whether the movement disc is in use in the state.
bool muiIsMoveDiscState(MUI_States state);

class MainUIImpl : public Selection::Observer {
 public:
  using HoldFunction = void (*)(MainUIImpl* impl);

  /// The input service the core reads (the up-call's or the platform's; null without one).
  static InputInterface* input();
  /// Whether a ship's cloak or defense field is up: the up-call's answer where it is filled,
  /// else its manager's.
  static bool cloakOn(Ship* ship);
  static bool defenseFieldOn(Ship* ship);

  MainUIImpl(Pieplate* pieplate, Selector* selector, SensorsManager* sensorsManager);
  ~MainUIImpl() override;
  MainUIImpl(const MainUIImpl&) = delete;
  MainUIImpl& operator=(const MainUIImpl&) = delete;

  void Notify_Insertion(Sob* sob) override;
  void Notify_Removal(Sob* sob) override;
  /// The selection changed; the selection processing hooks in here.
  void selectionChanged();

  void setUIState(MUI_States state);
  /// False (nothing changed) for a disabled mode; throws std::out_of_range for 24 or more.
  bool commandModeTransition(uint32_t mode, bool locked, bool remember);
  /// The squadron command kind of the current mode.
  int32_t CommandModeToCommand() const;
  /// The first mode of modeOrder that is enabled and that wanted accepts; MUI_CM_Normal when
  /// none does (or the order is empty).
  uint32_t voteCommandMode(bool (*wanted)(uint32_t mode, void* context), void* context) const;
  void attachCurrentPlayer(Player* player);

  void enterCameraMode();
  void leaveCameraMode();
  void enterPieplateHeightMode();
  void leavePieplateHeightMode();
  void tryToSnapToSquadFoot();

  void fadeSet(float level);
  void fadeOut(float level, float seconds);
  /// See MainUI::fadeBack.
  bool fadeBack();
  /// True in the call in which a fade arrives.
  bool fadeUpdate(float seconds);

  void wideScreenIn(float seconds, float aspect, bool force);
  void wideScreenInWithSound(float seconds, float aspect);
  void wideScreenOut(float seconds);
  void wideScreenOutWithSound(float seconds);
  /// True in the call in which a slide ends.
  bool wideScreenUpdate(float seconds);
  /// The pixels the two bars cover together now: H - W / aspect of the window, scaled by how far
  /// they are in; never negative (a window narrower than the aspect has no bars).
  float wideScreenBarHeight() const;

  void updateSensorsBlobs(bool build);
  /// Reads "data:UI\SelectionPriorities.lua"; false (defaults kept, one warning) when it does
  /// not load.
  bool parseSelectionPriorities(const char* path = "data:UI\\SelectionPriorities.lua");

  static void uiNULL(MainUIImpl* impl);
  static void uiCameraMotion(MainUIImpl* impl);
  static void uiMoveHold(MainUIImpl* impl);
  static void uiSelectHold(MainUIImpl* impl);

  // ---- the mouse ----
  void pressLeft();
  void holdLeft();
  void releaseLeft();
  void doublePressLeft();
  void doubleReleaseLeft();
  void pressRight();
  void holdRight();
  void releaseRight();
  void pressMiddle();
  /// Every button up, not dragging, its press timer stopped at zero.
  void resetKeys();
  void onClickLeft();
  void onClickRight();
  void onDragStartLeft();
  void onDragEndLeft(bool cancelled);
  void onClickLeft_SELECTION();
  void onClickLeft_SELECTION_ADD();
  void onClickRight_SELECTION();
  void onClickRight_MOVE();
  void onClickRight_MOVEATTACK();
  void onClickRight_HYPERSPACE();
  void onClickRight_RALLYPOINT();
  void onClickRight_MINERADIUS();
  void onClickRight_WAYPOINT_MOVE(bool leftClick);
  void onClickRight_TEMP_WAYPOINT();
  /// What is under the cursor at (x, y) and the command mode it gives; once per drawn frame.
  void detectMouseOver(float x, float y);
  uint32_t bestCommandMode(const Selection& candidates, float x, float y);
  uint32_t bestCommandModeForShip(Ship* ship, const Selection& candidates, bool nearPath, bool selectionUnderMouse);
  void evaluateMouseOver(float x, float y);
  void groupifyMouseOver();
  /// Fills the band-box list from the box held; once per drawn frame.
  void doBandbox();
  /// The ships of sob's squadron near it (sob itself included), or a non-ship alone.
  void appendShipGroup(Sob* sob, Selection& group) const;
  /// The objects the game view shows (empty without one).
  static const Selection& visibleObjects();

  // ---- selection processing ----
  void selectionProcess(const Selection& clicked, bool fromBandBox);
  void selectedControllableShips();
  void selectedControllableSubsystems();
  void buildSelectionRectangle();
  void updateSelTargs();

  // ---- orders (each orders only the local player's squadrons of the objects still alive) ----
  void issueMoveCommand(const Selection& selection, const vector3& destination, const vector3& origin,
                        const vector3* unused = nullptr);
  void issueMoveAttackCommand(const Selection& selection, const vector3& destination, const vector3& origin,
                              const vector3* unused = nullptr);
  void issueMoveWaypointCommand(const Selection& selection, const std::vector<vector3>& points, SobID target);
  void issueWaypointMoveCommand(const Selection& selection, const std::vector<vector3>* points, uint32_t start,
                                bool mode, bool loop, bool leftClick);
  void issueHaltCommand(const Selection& selection);
  void issueCloakCommand(const Selection& selection);
  void issueDefenseFieldCommand(const Selection& selection);
  void issueParadeCommand(const Selection& selection);
  void issueHarvestCommand(const Selection& selection);
  void issueHarvestCommand(const Selection& selection, const Selection& targets);
  void issueDropMinesCommand(const Selection& selection, const vector3& origin, const vector3& destination,
                             const vector3& corner);
  void issueDockCommand(const Selection& selection);
  void issueDockCommand(const Selection& selection, const Selection& targets);
  void issueHyperspaceCommand(const Selection& selection, const vector3& destination, const vector3& origin);
  void issueHyperspaceViaGateCommand(const Selection& selection, SobID gate);
  void setRallyPoint(const Selection& selection, SobID object);
  void setRallyPoint(const Selection& selection, const vector3& destination, const vector3& origin);
  void doRelativeMove(const Selection& ships, const Selection& targets, bool allOneStrikeGroup);
  void issueRelativeMoveCommand(const Selection& selection, SobID target);
  void doAttackCommand(const Selection& attackers, const Selection& targets, bool special, bool allOneStrikeGroup);
  void issueAttackCommand(const Selection& selection, const Selection& targets, bool special);
  void IssueAttackCommand(const Selection& clicked);
  void IssueForceAttackCommand(const Selection& clicked);
  void IssueSpecialAttackCommand(const Selection& clicked);
  void IssueGuardCommand(const Selection& clicked);
  void IssueRepairCommand(const Selection& clicked);
  void IssueDockCommand(const Selection& clicked);
  void IssueCaptureCommand(const Selection& clicked);
  void IssueHyperspaceCommand(const Selection& clicked);
  void issueGuardCommand(const Selection& selection, const Selection& targets);
  void issueRepairCommand(const Selection& selection, const Selection& targets);
  void issueCaptureCommand(const Selection& selection, Ship* target);
  void issueSalvageCommand(const Selection& selection, Ship* target);
  void issueFormHyperspaceGateCommand(const Selection& selection, const Selection& partners);
  void issueRetireCommand(const Selection& selection);
  /// Hands the selection to the hot-key assignment hook, which changes nothing.
  void issueHotkeyGroupCommand(Selection* selection, int32_t group);

  // ---- fields, in the order of the core's record ----
  int32_t sensorsViewState = 0;
  Pieplate* pieplate = nullptr;
  Selector* selector = nullptr;
  SensorsManager* sensorsManager = nullptr;
  int32_t blobUpdateCount = 0;
  SensorsBlobArray sensorsBlobs;
  ArcArray sensorsEquators;  ///< the blobs' equators of the last drawn frame, merged
  Player* currentPlayer = nullptr;
  int32_t wideScreenState = 0;  ///< 0 off, 1 in, 2 sliding in, 3 sliding out
  float wideScreenTime = 0.0f;
  float wideScreenDuration = 1.0f;
  bool wideScreenDisabled = false;
  int32_t fadeState = 0;  ///< 0 none, 1 held, 2 fading to the target, 3 fading back
  float fadeRate = 0.0f;
  float fadeTarget = 0.0f;
  float fadeBackTime = 0.5f;
  float mouseX = 0.0f;
  float mouseY = 0.0f;
  float pressX[3] = {};
  float pressY[3] = {};
  Timer pressTimer[3] = {Timer(Timer::eSeconds), Timer(Timer::eSeconds), Timer(Timer::eSeconds)};
  Timer groupKeyTimer{Timer::eSeconds};
  int32_t lastSelectedGroup = 0;
  bool buttonDragging[3] = {};
  bool buttonDown[3] = {};
  bool commandModeLocked = false;
  bool mouseSelectionEnabled = true;
  bool panningEnabled = true;
  bool savedPanningFlag = true;
  bool mousePanningEnabled = true;
  bool mouseOverEnabled = true;
  bool rightClickMenuEnabled = true;
  int32_t edgePanDirection = 0;
  bool clickEnabled[3] = {true, true, true};
  bool dragEnabled[3] = {true, true, true};
  uint32_t commandMode = MUI_CM_Normal;
  bool rememberMode = false;
  uint32_t rememberedMode = MUI_CM_Normal;
  int32_t mouseOverKind = 5;
  bitset_fixed<kMainUICommands> enabledCommands;
  bitset_fixed<kMainUICommandModes> enabledCommandModes;
  int32_t specialAttackIndex = 0;
  int32_t commandArg1 = 0;
  int32_t commandArg2 = 0;
  float bandBoxRect[4] = {};
  bool bandBoxActive = false;
  uint32_t selectionAbilities = 0;
  bool drawGUIEnabled = true;
  int32_t cursorHideCount = 0;
  bool inCameraMode = false;
  bool restoreHeightMode = false;
  bool restoreOffsetMode = false;
  bool cameraModeCaptured = false;
  bool rightClickMenuOpened = false;
  bool atiDisplayEnabled = true;
  bool mouseEnteredSubSystem = false;
  float wideScreenValue = 0.0f;
  float wideScreenAspect = 1.85f;
  float fadeLevel = 0.0f;
  float fadeColour[4] = {};
  WaypointManager* waypointManager = nullptr;
  bool waypointMode = false;
  bool pathInProgress = false;
  vector3 mouseOverPathPoint;
  WaypointPath* mouseOverPath = nullptr;
  HoldFunction holdFunction = uiNULL;
  HoldFunction motionFunction = uiNULL;
  vector3 mouseOverExtentsCentre;
  vector3 mouseOverUp{0.0f, 1.0f, 0.0f};
  float sensorsShipDistance = 100000.0f;
  float sensorsBlobDistance = 150000.0f;
  float backgroundColourFactor = 1.0f;
  float sensorsThreshold = 100000.0f;
  float sensorsBlend = 1.0f;
  int32_t sensorsFadeState = 0;
  Selector::PriorityModifiers mouseOverPriorities[kMainUICommandModes];
  Selector::PriorityModifiers bandBoxPriorities[kMainUICommandModes];
  Selector::MixModifiers mouseOverMix;
  Selector::MixModifiers bandBoxMix;
  std::vector<MUI_CommandModes> modeOrder;
  MUI_States uiState = SELECTION;
  int soundMoveDiscOn = -1;
  int soundMoveDiscOff = -1;
  int soundLetterboxOn = -1;
  int soundLetterboxOff = -1;
  int soundBadClick = -1;
  bool modifierModeActive = false;

 private:
  void playSound(int patch) const;
  bool allOneStrikeGroup(const Selection& selection) const;
  void feedback(const Selection& ships) const;
  bool localPlayerMayHyperspace() const;
  void publishSelection(int32_t type) const;
  /// Puts the disc away after a disc action: out of height mode, reset, state SELECTION.
  void finishDiscAction();
  bool nearWaypointPath(float x, float y);
};

/// Moves the cursor onto the disc's point under it, as a mode of the disc ends.
void muiPutCursorOnDisc(const Pieplate& disc);

/// The last double press was handled as a single press.
extern bool bPressedSingleForDouble;

/// The wide-screen bars' aspect at construction.
extern float muiTwkWidescreenAspect;

/// Registers the command interface's tunables (the selector's, the core's, the mouse's, the
/// move's and the drawing's) as globals of the object-script state; true.
bool muiRegisterTweaks();
bool muiImplRegisterTweaks();
bool muiMouseRegisterTweaks();
bool muiMoveRegisterTweaks();
bool muiRenderRegisterTweaks();

// The mouse handling's tunables.
extern bool muiTwkLeftClickCancels;
extern bool muiTwkLeftClickAcknowledges;
extern bool muiTwkLeftClickSnaps;
extern float muiTwkMaxDistanceForGroupSelection;
extern float muiTwkBandBoxThreshold;
extern float muiTwkCameraDragThreshold;
extern float muiTwkMouseClickSpeed;
// The drawing's tunables.
extern vector4 muiTwkBandboxColour;
extern int32_t muiTwkBandboxWidth;
extern vector4 muiTwkShipSelectionBoxColour;
extern float muiTwkMinimumSelectionBoxSize;
extern float muiTwkSensorsFadeTime;
extern float muiTwkMouseOverAlpha;
extern float muiHurtHealthValue;
extern float muiDyingHealthValue;
extern vector4 muiTwkLetterBoxStartColour;
extern vector4 muiTwkLetterBoxEndColour;
