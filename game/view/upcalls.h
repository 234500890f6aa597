#pragma once
// The game view's calls into higher layers and into parts not built yet: what the viewer asks
// of the fog-of-war switch, the visuals, subsystems, engine trails, weapon fire, way points
// and the local player; the light option's effects and navigation lights; the scene frame's
// passes and services; and the effects system's instances and lens flares. An unfilled slot
// answers its neutral value and traces once (core/upcall.h); the program's composition root
// (vr2, simrun) fills them. Main thread only; nothing here fails.
//
// Effects: until an effect manager fills EffectsUpCalls, a created effect is the invalid
// handle and everything else does nothing, so what plays effects stays idle.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/upcall.h"

class BattleScarOwner;
class Camera;
class EffectContainerBase;
class MeshRenderProxy;
class Player;
class RenderModelInstance;
class Selection;
class Sob;
class SobVis;
class SobWithMesh;
struct SceneFrameSwitches;

/// What the viewer and the light option ask of the layers above them.
struct ViewUpCalls {
  // ---- the viewer ---------------------------------------------------------------------------
  /// Whether fog of war hides objects; unfilled: it does.
  UpCall<bool()> fogOfWarEnabled{"ViewUpCalls.fogOfWarEnabled", true};
  /// Whether the object's type may be shown at visibility level 1; unfilled: no.
  UpCall<bool(const Sob* sob)> visibleAtLevel1{"ViewUpCalls.visibleAtLevel1", false};
  /// The alpha of the object's mesh visual; unfilled: 1, as for an object without a visual.
  UpCall<float(SobWithMesh* mesh)> meshAlpha{"ViewUpCalls.meshAlpha", 1.0f};
  /// The object's selection target of this frame: normalised screen centre x and y, screen
  /// radius and depth in front of the camera (negative behind); unfilled or without a
  /// target: false.
  UpCall<bool(const Sob* sob, vector4& circle)> selectionCircle{"ViewUpCalls.selectionCircle", false};
  /// The ship a subsystem hangs on; unfilled: none.
  UpCall<Sob*(Sob* subsystem)> subsystemShip{"ViewUpCalls.subsystemShip", nullptr};
  /// Advances the object's engine trails to time by dt.
  UpCall<void(Sob* sob, float time, float dt)> updateEngineTrails{"ViewUpCalls.updateEngineTrails"};
  /// Computes a weapon fire's on-screen size factor.
  UpCall<void(Sob* weaponFire, const Camera& camera)> computeNlips{"ViewUpCalls.computeNlips"};
  /// The way points; unfilled: none.
  UpCall<const Selection*()> waypoints{"ViewUpCalls.waypoints", nullptr};
  /// The local player at start-up; unfilled: none (player index 0).
  UpCall<Player*()> localPlayer{"ViewUpCalls.localPlayer", nullptr};

  // ---- the light option ---------------------------------------------------------------------
  /// The navigation lights' point-light switch.
  UpCall<void(bool on)> enableNavPointLight{"ViewUpCalls.enableNavPointLight"};
  /// The effects' highest light priority.
  UpCall<void(int priority)> setMaxLightPriority{"ViewUpCalls.setMaxLightPriority"};

  // ---- the sensors view ---------------------------------------------------------------------
  /// Whether the sensors view is on; unfilled: off.
  UpCall<bool()> sensorsEnabled{"ViewUpCalls.sensorsEnabled", false};
  /// The blink alpha of selected objects in the sensors view; unfilled: 1.
  UpCall<float()> sensorsBlinkAlpha{"ViewUpCalls.sensorsBlinkAlpha", 1.0f};

  // ---- what the ships' drawing reads of parts above the view or not built yet ---------------
  /// The sensors view's dot colour and size of a relation (0 own, 1 allied, 2 enemy) or of a
  /// missile (3); false (out unchanged: the compiled defaults) when unfilled.
  UpCall<bool(int relation, vector4* colour, float* size)> dotSettings{"ViewUpCalls.dotSettings", false};
  /// The highlight's maximum alpha in the sensors view; unfilled: 0, no highlight.
  UpCall<float()> highlightMaxAlpha{"ViewUpCalls.highlightMaxAlpha", 0.0f};
  /// Whether player a counts b as an ally; unfilled: no (only the owner is friendly).
  UpCall<bool(int a, int b)> isAllied{"ViewUpCalls.isAllied", false};
  /// The engine trails' current thrust strength of a ship; unfilled: 0.
  UpCall<float(const Sob* ship)> engineThrust{"ViewUpCalls.engineThrust", 0.0f};
  /// The automatic level of detail at a camera distance; unfilled: level 0.
  UpCall<unsigned(const Sob* sob, float distance, unsigned previous)> autoLOD{"ViewUpCalls.autoLOD", 0u};
  /// The two render alphas of the level of detail; unfilled: both stay 1.
  UpCall<void(const Sob* sob, float* first, float* second)> renderAlphas{"ViewUpCalls.renderAlphas"};
  /// The graphics options' number of shadows; unfilled: 0.
  UpCall<int()> shadowCount{"ViewUpCalls.shadowCount", 0};
  /// The shadow manager's colour; unfilled: black.
  UpCall<vector4()> shadowColour{"ViewUpCalls.shadowColour", vector4(0.0f, 0.0f, 0.0f, 0.0f)};
  /// A ship's navigation lights: advanced by elapsed seconds, and their power; unfilled: none.
  UpCall<void(Sob* ship, float elapsed)> navLightsUpdate{"ViewUpCalls.navLightsUpdate"};
  UpCall<void(Sob* ship, float power)> navLightsSetPower{"ViewUpCalls.navLightsSetPower"};
  /// New battle scars of a render-model visual's object (restored: its save follows), owned by
  /// the caller; unfilled: none, and the object takes no scars.
  UpCall<BattleScarOwner*(const Sob* sob, bool restored)> makeBattleScars{"ViewUpCalls.makeBattleScars", nullptr};

  // ---- sound: patches, channels and positional emitters -------------------------------------
  /// The patch at a path; unfilled: none (-1).
  UpCall<int(const char* path)> loadPatch{"ViewUpCalls.loadPatch", -1};
  UpCall<void(int patch)> releasePatch{"ViewUpCalls.releasePatch"};
  UpCall<bool(int patch)> patchIsSpeech{"ViewUpCalls.patchIsSpeech", false};
  /// Plays a speech patch at its own priority.
  UpCall<void(int patch)> speechPlay{"ViewUpCalls.speechPlay"};
  /// Plays the patch at a position (persistent: kept when it ends); the channel, -1 for none.
  UpCall<long(int patch, const vector3& position, bool persistent)> playPatch{"ViewUpCalls.playPatch", -1L};
  UpCall<bool(long channel)> channelIsLooping{"ViewUpCalls.channelIsLooping", false};
  UpCall<void(long channel, float fade)> stopPatch{"ViewUpCalls.stopPatch"};
  /// Moves a playing channel; false when it has ended.
  UpCall<bool(long channel, const vector3& position)> setPatchPosition{"ViewUpCalls.setPatchPosition", false};
  /// The nearest drawn ship's distance and whether it fights, for the battle music.
  UpCall<void(float distance, bool fighting)> setNearestEntity{"ViewUpCalls.setNearestEntity"};
  /// A positional emitter of the patch; -1 for none.
  UpCall<int(int patch, const vector3& position)> addEmitter{"ViewUpCalls.addEmitter", -1};
  UpCall<bool(int emitter)> emitterIsValid{"ViewUpCalls.emitterIsValid", false};
  UpCall<void(int emitter, const vector3& position)> emitterSetPosition{"ViewUpCalls.emitterSetPosition"};
  UpCall<void(int emitter, bool mute)> emitterMute{"ViewUpCalls.emitterMute"};
  UpCall<void(int emitter, bool fade)> removeEmitter{"ViewUpCalls.removeEmitter"};
};
void setViewUpCalls(const ViewUpCalls& calls);
const ViewUpCalls& viewUpCalls();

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
  /// Tells the battle-scar manager whether the user clip plane 0 is in use while scars are drawn.
  UpCall<void(bool inUse)> battleScarsClipPlane0{"SceneFrameUpCalls.battleScarsClipPlane0"};
  /// Removes the effects of a hyperspacing ship's battle scars and draws its scars directly,
  /// under the clip plane its window set.
  UpCall<void(Sob* ship, const Camera* camera)> renderBattleScarsDirect{"SceneFrameUpCalls.renderBattleScarsDirect"};
  UpCall<void()> avoidanceDebugRender{"SceneFrameUpCalls.avoidanceDebugRender"};
  /// Whether the sensors view is on (unfilled: off).
  UpCall<bool()> sensorsEnabled{"SceneFrameUpCalls.sensorsEnabled", false};
  UpCall<void(float dt)> sensorsDrawOutlines{"SceneFrameUpCalls.sensorsDrawOutlines"};
  /// Whether the ship is among the local player's selected objects (unfilled: no).
  UpCall<bool(const Sob* ship)> shipSelected{"SceneFrameUpCalls.shipSelected", false};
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

/// An effect instance of the effect manager; kInvalidEffect names none.
using EffectHandle = uint32_t;
inline constexpr EffectHandle kInvalidEffect = 0;

struct EffectsUpCalls {
  /// A new instance of the effect type, with no dynamics and the creation argument; unfilled
  /// or for an unknown type: kInvalidEffect.
  UpCall<EffectHandle(const char* type, int argument)> objectCreate{"EffectsUpCalls.objectCreate", kInvalidEffect};
  /// The same, started in far mode.
  UpCall<EffectHandle(const char* type, int argument)> objectCreateFarMode{"EffectsUpCalls.objectCreateFarMode",
                                                                           kInvalidEffect};
  /// Lets the instance finish by itself.
  UpCall<void(EffectHandle effect)> objectStop{"EffectsUpCalls.objectStop"};
  UpCall<void(EffectHandle effect, float scale)> objectSetScale{"EffectsUpCalls.objectSetScale"};
  UpCall<void(EffectHandle effect, const matrix4& transform)> objectSetTransform{"EffectsUpCalls.objectSetTransform"};
  UpCall<void(EffectHandle effect)> objectForceDynamicsUpdate{"EffectsUpCalls.objectForceDynamicsUpdate"};
  /// Ends the instance at once.
  UpCall<void(EffectHandle effect)> objectDestroy{"EffectsUpCalls.objectDestroy"};
  UpCall<void(EffectHandle effect, bool visible)> objectSetVisible{"EffectsUpCalls.objectSetVisible"};
  /// Whether the instance has ended; unfilled: yes, so that nothing waits on it.
  UpCall<bool(EffectHandle effect)> objectIsDead{"EffectsUpCalls.objectIsDead", true};
  /// Advances the instance once.
  UpCall<void(EffectHandle effect)> objectForceUpdate{"EffectsUpCalls.objectForceUpdate"};
  /// The instance's current colour; false (colour unchanged) when it has none.
  UpCall<bool(EffectHandle effect, vector4& colour)> objectGetColour{"EffectsUpCalls.objectGetColour", false};
  UpCall<void(EffectHandle effect, float length)> objectSetLength{"EffectsUpCalls.objectSetLength"};
  UpCall<void(EffectHandle effect, float height)> objectSetHeight{"EffectsUpCalls.objectSetHeight"};
  UpCall<void(EffectHandle effect, const vector3& offset)> objectSetOffset{"EffectsUpCalls.objectSetOffset"};
  UpCall<void(EffectHandle effect, const vector3& velocity)> objectSetVelocity{"EffectsUpCalls.objectSetVelocity"};
  /// The instance's transform and offset; false (out unchanged) without an instance.
  UpCall<bool(EffectHandle effect, matrix4& out)> objectGetTransform{"EffectsUpCalls.objectGetTransform", false};
  UpCall<bool(EffectHandle effect, vector3& out)> objectGetOffset{"EffectsUpCalls.objectGetOffset", false};
  /// Whether an effect manager runs; unfilled: none, so the visuals start no effect.
  UpCall<bool()> managerRunning{"EffectsUpCalls.managerRunning", false};
  /// The effect type to play in place of type at a position (level of detail); unfilled or
  /// dropped at that distance: null.
  UpCall<const char*(const char* type, const vector3& position)> lodGetFX{"EffectsUpCalls.lodGetFX", nullptr};
  /// A new container of the effects attached to the visual's object, owned by the caller
  /// (instance: the render-model instance for marker attachments, null without one); unfilled:
  /// none, and the visual keeps no attached effects.
  UpCall<EffectContainerBase*(SobVis* visual, const Sob* sob, RenderModelInstance* instance)> makeContainer{
      "EffectsUpCalls.makeContainer", nullptr};
  /// Adds a lens flare of the type at the position (at infinite distance when infinite).
  UpCall<void(const char* type, const vector3& position, bool infinite)> lensFlareCreate{
      "EffectsUpCalls.lensFlareCreate"};
};
void setEffectsUpCalls(const EffectsUpCalls& calls);
const EffectsUpCalls& effectsUpCalls();

/// What the render statistics text reads of counters kept above the view; an unfilled slot
/// leaves its section with only its title.
struct RenderInfoUpCalls {
  /// The engine-trail pool's used and free counts; unfilled: false.
  UpCall<bool(uint32_t& used, uint32_t& free)> engineTrailPoolStats{"RenderInfoUpCalls.engineTrailPoolStats", false};
  /// The number of the interface renderer's statistics records; unfilled: 0.
  UpCall<int()> uiStatCount{"RenderInfoUpCalls.uiStatCount", 0};
  /// Record index's name, count and time in ms; false (outputs unchanged) past the last.
  UpCall<bool(int index, const char*& name, int& count, float& ms)> uiStat{"RenderInfoUpCalls.uiStat", false};
  /// The curve evaluator's four counters (evaluations, lengths, derivatives, arc-length
  /// iterations); unfilled: false.
  UpCall<bool(float stats[4])> curveStats{"RenderInfoUpCalls.curveStats", false};
  /// The spawn culling's pass and fail counts and the effect manager's object, render,
  /// distance-culled and shader-apply counts; unfilled: false.
  UpCall<bool(float cull[2], int counts[4])> effectStats{"RenderInfoUpCalls.effectStats", false};
};
void setRenderInfoUpCalls(const RenderInfoUpCalls& calls);
const RenderInfoUpCalls& renderInfoUpCalls();
