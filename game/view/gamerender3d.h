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
// scene's fog, lights and switches) is reached through SceneFrameUpCalls; an unfilled slot
// does nothing (or answers the neutral value its comment gives).
//
// Drawing reads interpolated values and never writes simulation state. Main thread only;
// nothing here fails.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/upcall.h"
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

/// What the frame asks of the parts around it and of parts not built yet (core/upcall.h): an
/// unfilled slot answers its neutral value, or the frame's own fallback where its comment
/// names one.
struct SceneFrameUpCalls {
  // The scene's own services.
  /// The frame's elapsed time in seconds (unfilled: the scheduler's frame time).
  UpCall<float()> frameTime{"SceneFrameUpCalls.frameTime", 0.0f};
  /// The switches; unfilled: the values at start.
  UpCall<const SceneFrameSwitches*()> switches{"SceneFrameUpCalls.switches", nullptr};
  UpCall<void(float dt)> updateFog{"SceneFrameUpCalls.updateFog"};
  /// Switches fog on or off and hands it to the back end.
  UpCall<void(bool on)> applyFog{"SceneFrameUpCalls.applyFog"};
  UpCall<void(const matrix4& view)> lightSetViewTransform{"SceneFrameUpCalls.lightSetViewTransform"};
  UpCall<void()> lightBegin{"SceneFrameUpCalls.lightBegin"};
  UpCall<void()> lightEnd{"SceneFrameUpCalls.lightEnd"};
  /// Switches on the lights of kindMask near position; the number switched on (unfilled: the
  /// light manager's choice, 0 without one).
  UpCall<unsigned(uint32_t kindMask, unsigned maxLights, unsigned maxPointLights, const vector3& position)> executeLights{"SceneFrameUpCalls.executeLights", 0u};
  /// The render proxies: drawn at once, and handed to the mesh batcher.
  UpCall<MeshRenderProxy*()> directProxy{"SceneFrameUpCalls.directProxy", nullptr};
  UpCall<MeshRenderProxy*()> batchProxy{"SceneFrameUpCalls.batchProxy", nullptr};
  /// Starts (true) or stops the frame's render timing.
  UpCall<void(bool start)> renderTiming{"SceneFrameUpCalls.renderTiming"};

  // The per-frame work of the set-up.
  UpCall<void(float dt)> renderInterpolation{"SceneFrameUpCalls.renderInterpolation"};
  UpCall<void(float dt)> cameraCommand{"SceneFrameUpCalls.cameraCommand"};
  /// Clears every squadron's screen rectangle, in squadron id order.
  UpCall<void()> clearSquadronRectangles{"SceneFrameUpCalls.clearSquadronRectangles"};
  UpCall<void(float dt)> mainUIRenderTimeUpdate{"SceneFrameUpCalls.mainUIRenderTimeUpdate"};
  /// The object visuals' update with the render time and the simulation-scaled step.
  UpCall<void(const Camera* camera, float renderTime, float simDt)> simVisUpdate{"SceneFrameUpCalls.simVisUpdate"};
  /// Draws the background and stars with the orientation-only model-view matrix in force;
  /// unfilled: there is no background.
  UpCall<void(const Camera* camera, const vector3& up, const vector3& right, const vector3& normal, float dt)> renderBackground{"SceneFrameUpCalls.renderBackground"};

  // What other parts draw or drive during the passes.
  UpCall<void(float simDt)> updateNavLights{"SceneFrameUpCalls.updateNavLights"};
  UpCall<void(float step)> fxUpdate{"SceneFrameUpCalls.fxUpdate"};
  UpCall<void(const Camera* camera, bool farMode)> fxDisplay{"SceneFrameUpCalls.fxDisplay"};
  UpCall<void(const Camera* camera)> renderShips{"SceneFrameUpCalls.renderShips"};
  UpCall<void(const Camera* camera)> renderBattleScars{"SceneFrameUpCalls.renderBattleScars"};
  UpCall<void(const Camera* camera)> renderBattleScarsHS{"SceneFrameUpCalls.renderBattleScarsHS"};
  UpCall<void()> avoidanceDebugRender{"SceneFrameUpCalls.avoidanceDebugRender"};
  /// Whether the sensors view is on (unfilled: off).
  UpCall<bool()> sensorsEnabled{"SceneFrameUpCalls.sensorsEnabled", false};
  UpCall<void(float dt)> sensorsDrawOutlines{"SceneFrameUpCalls.sensorsDrawOutlines"};
  /// Whether the main interface shows way points (unfilled: yes).
  UpCall<bool()> waypointsVisible{"SceneFrameUpCalls.waypointsVisible"};
  UpCall<void(const Camera* camera, float simDt, const Selection& objects)> drawNavLights{"SceneFrameUpCalls.drawNavLights"};
  UpCall<void(const Camera* camera, float simDt)> drawEngineTrails{"SceneFrameUpCalls.drawEngineTrails"};
  /// Draws each way-point path in the universe's list with width and colour.
  UpCall<void(float width, const vector4& colour)> renderAIPaths{"SceneFrameUpCalls.renderAIPaths"};
  UpCall<void()> renderLevelVolumes{"SceneFrameUpCalls.renderLevelVolumes"};
  /// Draws one weapon fire or way point with the matrix given.
  UpCall<void(Sob* fire, matrix4& m)> weaponFireRender{"SceneFrameUpCalls.weaponFireRender"};
  UpCall<void(Sob* waypoint, matrix4& m)> waypointRender{"SceneFrameUpCalls.waypointRender"};
  /// The ambient colour a nebula or dust cloud imposes on its pass; false for none.
  UpCall<bool(vector4& colour)> nebulaAmbientOverride{"SceneFrameUpCalls.nebulaAmbientOverride", false};
  UpCall<bool(vector4& colour)> dustCloudAmbientOverride{"SceneFrameUpCalls.dustCloudAmbientOverride", false};
  /// Recomputes the joint transforms of an object drawn this frame (unfilled: its joint
  /// hierarchy's own update).
  UpCall<void(Sob* sob)> updateJointTxfm{"SceneFrameUpCalls.updateJointTxfm"};
  /// Draws one object of a pass through proxy (unfilled: the mesh layer's drawing).
  UpCall<void(Sob* sob, const Camera* camera, MeshRenderProxy& proxy)> renderObject{"SceneFrameUpCalls.renderObject"};
};
void setSceneFrameUpCalls(const SceneFrameUpCalls& calls);
const SceneFrameUpCalls& sceneFrameUpCalls();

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
