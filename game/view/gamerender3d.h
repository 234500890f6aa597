#pragma once
// One frame of the 3-D game world. The main game screen calls, between gameRendererStart3D and
// gameRendererEnd3D and with the camera command's camera, first gameRender3DSetup (the
// per-frame camera and visibility work: fog and render interpolation, the camera command, the
// camera distances, the viewer, the visuals, the background) and then gameRender3D (the passes
// in their fixed order, switching capabilities, lights and fog between them, with a
// checkpoint of the back end at each named point).
//
// The passes of the kinds this layer draws itself (resources, missiles, pebbles, weapon fire,
// dust clouds and clouds, nebulae, way points, background) are here. What other parts draw or
// drive (ships and battle scars, effects, navigation lights, engine trails, the sensors view,
// the main interface, the camera command, the object visuals, the background and stars, the
// scene's fog, lights and switches) is reached through SceneFrameHooks; an unset hook does
// nothing (or answers the neutral value its comment gives).
//
// Drawing reads interpolated values and never writes simulation state. Main thread only;
// nothing here fails.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/world/sob/sobtype.h"

class Camera;
class MeshRenderProxy;
class Selection;
class Sob;

/// The switches of the scene the frame reads (values at start).
struct SceneFrameSwitches {
  bool renderShips = true;
  bool renderEffects = true;
  int useLighting = 1;  ///< 2 brackets the solid passes with the lighting hooks
  float glareIntensity = 0.35f;
  bool displayBackground = true;
  bool renderAIPaths = false;
  bool renderLevelVolumes = false;
};

/// What the frame asks of the parts around it; each may be null.
struct SceneFrameHooks {
  // The scene's own services.
  /// The frame's elapsed time in seconds (null: the scheduler's frame time).
  float (*frameTime)() = nullptr;
  /// The switches; null: the values at start.
  const SceneFrameSwitches* (*switches)() = nullptr;
  void (*updateFog)(float dt) = nullptr;
  /// Switches fog on or off and hands it to the back end.
  void (*applyFog)(bool on) = nullptr;
  void (*lightSetViewTransform)(const matrix4& view) = nullptr;
  void (*lightBegin)() = nullptr;
  void (*lightEnd)() = nullptr;
  /// Switches on the lights of kindMask near position; the number switched on (null: the
  /// light manager's choice, 0 without one).
  unsigned (*executeLights)(uint32_t kindMask, unsigned maxLights, unsigned maxPointLights,
                            const vector3& position) = nullptr;
  /// The render proxies: drawn at once, and handed to the mesh batcher.
  MeshRenderProxy* directProxy = nullptr;
  MeshRenderProxy* batchProxy = nullptr;
  /// Starts (true) or stops the frame's render timing.
  void (*renderTiming)(bool start) = nullptr;

  // The per-frame work of the set-up.
  void (*renderInterpolation)(float dt) = nullptr;
  void (*cameraCommand)(float dt) = nullptr;
  /// Clears every squadron's screen rectangle, in squadron id order.
  void (*clearSquadronRectangles)() = nullptr;
  void (*mainUIRenderTimeUpdate)(float dt) = nullptr;
  /// The object visuals' update with the render time and the simulation-scaled step.
  void (*simVisUpdate)(const Camera* camera, float renderTime, float simDt) = nullptr;
  /// Draws the background and stars with the orientation-only model-view matrix in force;
  /// null: there is no background.
  void (*renderBackground)(const Camera* camera, const vector3& up, const vector3& right, const vector3& normal,
                           float dt) = nullptr;

  // What other parts draw or drive during the passes.
  void (*updateNavLights)(float simDt) = nullptr;
  void (*fxUpdate)(float step) = nullptr;
  void (*fxDisplay)(const Camera* camera, bool farMode) = nullptr;
  void (*renderShips)(const Camera* camera) = nullptr;
  void (*renderBattleScars)(const Camera* camera) = nullptr;
  void (*renderBattleScarsHS)(const Camera* camera) = nullptr;
  void (*avoidanceDebugRender)() = nullptr;
  /// Whether the sensors view is on (null: off).
  bool (*sensorsEnabled)() = nullptr;
  void (*sensorsDrawOutlines)(float dt) = nullptr;
  /// Whether the main interface shows way points (null: yes).
  bool (*waypointsVisible)() = nullptr;
  void (*drawNavLights)(const Camera* camera, float simDt, const Selection& objects) = nullptr;
  void (*drawEngineTrails)(const Camera* camera, float simDt) = nullptr;
  /// Draws each way-point path in the universe's list with width and colour.
  void (*renderAIPaths)(float width, const vector4& colour) = nullptr;
  void (*renderLevelVolumes)() = nullptr;
  /// Draws one weapon fire or way point with the matrix given.
  void (*weaponFireRender)(Sob* fire, matrix4& m) = nullptr;
  void (*waypointRender)(Sob* waypoint, matrix4& m) = nullptr;
  /// The ambient colour a nebula or dust cloud imposes on its pass; false for none.
  bool (*nebulaAmbientOverride)(vector4& colour) = nullptr;
  bool (*dustCloudAmbientOverride)(vector4& colour) = nullptr;
  /// Recomputes the joint transforms of an object drawn this frame (null: its joint
  /// hierarchy's own update).
  void (*updateJointTxfm)(Sob* sob) = nullptr;
  /// Draws one object of a pass through proxy (null: the mesh layer's drawing).
  void (*renderObject)(Sob* sob, const Camera* camera, MeshRenderProxy& proxy) = nullptr;
};
void gameRenderSetHooks(const SceneFrameHooks& hooks);
const SceneFrameHooks& gameRenderHooks();

/// The frame's set-up and the frame itself (see the file comment).
void gameRender3DSetup(const Camera* camera);
void gameRender3D(const Camera* camera);

/// The render frame counter: advanced once by each set-up; passes stamp what they draw.
unsigned int gameRenderGetCounter();
/// Back to the state at load: counter 0, no effects time.
void gameRenderResetFrame();

/// The passes; each draws the viewer's render list of its kind, in list order unless said.
void renderBackground(const Camera* camera, float dt);
void renderResourcesType(const Camera* camera, SobType type);
void renderMissiles(const Camera* camera);
void renderPebbles(const Camera* camera);
void renderWeaponFire(const Camera* camera);
/// Dust clouds and clouds together, farthest first.
void renderDustClouds(const Camera* camera);
void renderNebula(const Camera* camera, const Selection& list);
void renderWaypoints(const Camera* camera);

/// The colour of AI paths.
extern vector4 grTwkAIPathColour;
