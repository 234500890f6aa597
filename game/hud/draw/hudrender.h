#pragma once
// The heads-up drawing of the command interface: once per drawn frame the main game region asks
// MainUI to draw, which runs muiDrawMainScreen. It advances the interface's frame-time state
// (sensors view, screen-edge and key panning, fade, wide-screen bars, render interpolation,
// cinematics, camera float and shake), has the scene drawn, and draws over it the in-world
// overlays of the selected, moused-over and remaining squadrons, subsystems and missiles, the
// sphere modifiers, the movement disc, waypoints, order feedback, the sensors view and pings;
// then, flat on the screen, lens flares, group boxes, the band box, the cursor choice, event
// pointers, the letterbox bars, the full-screen fade, the cinematic cards, the rule profiler,
// the subtitles and the statistics overlays.
//
// What is not built yet (sensors view, pings, event pointers, cinematics, sound listener, lens
// flares, waypoints, subsystems) is reached through HudUpCalls (game/hud/upcalls.h). Main
// thread, render clock; it reads the world and never changes it. A missile visibility level
// outside 0 to 2 (it can come from a saved game) is not drawn, with one warning per frame.

#include <cstdint>

#include "core/math/vector.h"

class ATITemplateSobs;
class Camera;
class CameraOrbitTarget;
class CameraVQ;
class InputInterface;
class MainUIImpl;
class ModifierUIInfo;
class Selection;
class Ship;
class Sob;
class Squadron;
struct OrderFeedbackValue;

/// The overlay visibility bits the drawing hands the overlays.
enum MuiOverlayFlags : uint32_t {
  MUI_AVF_Selected = 0x1,
  MUI_AVF_GroupNumber = 0x4,
  MUI_AVF_PlayerName = 0x8,
  MUI_AVF_MouseOver = 0x10,
  MUI_AVF_NearTOs = 0x20,
  MUI_AVF_MainGameView = 0x80,
  MUI_AVF_SMBlinkOn = 0x100,
  MUI_AVF_Visible = 0x1000,
  MUI_AVF_CommandIcon = 0x2000,
  MUI_AVF_TacticsIcon = 0x4000,
  MUI_AVF_Selecting = 0x20000,
  MUI_AVF_TO_SphereModifier = 0x10000000,
};

/// The scene calls of a frame; tests and benchmarks put recorders in their place.
struct MuiSceneCalls {
  void (*start3D)(const Camera* camera);
  void (*setup3D)(const Camera* camera);
  void (*render3D)(const Camera* camera);
  void (*end3D)();
  /// The frame's debug drawing, every channel cleared after it.
  void (*debugDisplay)();
};
/// Puts calls in place of the game renderer's (null: the renderer's again); not owned.
void muiSetSceneCallsForTests(const MuiSceneCalls* calls);

/// The tactical overlay's setting word (0 without the overlay).
uint32_t muiTacticalOverlaySettings();

/// Whether the cinematics' debug drawing and the statistics monitors are drawn.
extern bool g_uiShowNISDebug;
extern bool g_uiShowStatMonitor;
void muiShowNISDebugToggle();
void muiShowNISDebug(bool on);

/// The camera tuning's key pan states follow the arrow keys held on input (up 0, down 1, left 2,
/// right 3); nothing without input or tuning.
void muiPanStatesFromArrowKeys(const InputInterface* input);

/// The frame, in its fixed order (see the file comment).
void muiDrawMainScreen(MainUIImpl* impl);
/// Screen-edge panning at the cursor (x, y), normalised, and key panning.
void muiProcessPanning(MainUIImpl* impl, float x, float y, float seconds);
void muiDrawMainScreen3D(MainUIImpl* impl, CameraVQ* camera, float& x, float& y, float seconds, float scale);
void muiDrawMainScreen2D(MainUIImpl* impl, Camera* camera);
void muiDrawMainScreen2DDebug(MainUIImpl* impl, uint64_t value);

void muiDrawSelected(MainUIImpl* impl, const Selection& list);
void muiDrawMouseOver(MainUIImpl* impl, const Selection& list);
void muiDrawRemainingSquadrons(MainUIImpl* impl);
void muiDrawMissiles();
/// The overlay a missile seen at level gets (own, allied or enemy at 2; none at 0 and 1);
/// unknown is set, and none answered, for any other level.
const ATITemplateSobs* muiMissileTemplate(int32_t level, bool own, bool allied, bool& unknown);

void muiDrawSquadronSphereModifiers(MainUIImpl* impl, Squadron* squadron, const OrderFeedbackValue* value,
                                    uint32_t flags);
void muiDrawSubSystemSphereModifiers(MainUIImpl* impl, Sob* subsystem, const OrderFeedbackValue* value, uint32_t flags);
/// One entry of a ship type's modifier list around ship.
void muiDrawAbilitySphereModifier(MainUIImpl* impl, Ship* ship, const vector4& colour, float value, int32_t ability,
                                  uint32_t flags);

/// The movement disc's frame: its step from the cursor and its drawing; may move the cursor
/// back onto the disc.
void muiPieplateHandleDrawTime(MainUIImpl* impl, const Camera* camera, float& x, float& y);

/// The sensors view's cross-fade by the camera's orbit distance (null camera: far).
void muiSensorsStateThink(MainUIImpl* impl, const CameraOrbitTarget* camera, float seconds);
/// The cursor type of the current command mode (0 for a mode without an image of its own).
int32_t muiMapCommandToCursor(const MainUIImpl* impl);
/// The cursor type of the frame: an edge pan's arrow, else the command mode's.
int32_t muiCursorType(const MainUIImpl* impl);
/// Whether the cursor shows this frame.
bool muiCursorVisible(const MainUIImpl* impl);
void muiDrawFullscreenFade(MainUIImpl* impl);
void muiDrawScissorBars(MainUIImpl* impl);
/// The height of each letterbox bar as a fraction of the screen for a window of width by
/// height pixels; 0 when the window is no taller than the bars' aspect.
float muiScissorBarHeight(float value, float aspect, float width, float height);
void muiDrawMeta2D(MainUIImpl* impl);
