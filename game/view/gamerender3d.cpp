/*
 * Draws the 3-D scene of one frame in two calls. gameRender3DSetup comes first: it brings the
 * interpolated places, the camera, the viewer and the joints up to date, draws the background and
 * loads the view matrix, fog and lights. gameRender3D then draws the solid objects, switches fog
 * off and goes on to weapon fire, clouds, effects and overlays. The objects come from the viewer's
 * render lists by type, and work of other systems goes through the scene frame up-calls, some of
 * which have a fallback here. The passes share the table's lights, capabilities and matrices, so
 * their order matters.
 */
#include "game/view/gamerender3d.h"

#include <algorithm>
#include <vector>

#include "app/task.h"
#include "game/ships/cloud.h"
#include "game/view/camera.h"
#include "game/view/dotmanager.h"
#include "game/view/drawstate.h"
#include "game/view/viewer.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universeinterp.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "model/mesh/light.h"
#include "model/mesh/mesh.h"
#include "model/mesh/meshbatcher.h"
#include "render/partialrenderstate.h"
#include "render/rndtable.h"

vector4 grTwkAIPathColour(1.0f, 1.0f, 0.0f, 1.0f);

namespace {

// Raised once by each gameRender3DSetup and stamped on the weapon fire and way points drawn, so it
// tells in which frame they were last drawn.
unsigned int g_renderFrameCounter = 0;
// The interpolated simulation time at the last gameRender3D, from which the next effect step is
// measured.
float s_lastUpdate = 0.0f;
const vector3 kOrigin(0.0f, 0.0f, 0.0f);
// The one simulation step; effects advance with the interpolated simulation time.
constexpr float kUniverseUpdatePeriod = 0.1f;

const SceneFrameSwitches& switches() {
  static const SceneFrameSwitches s_defaults;
  // An up-call that is not filled, or that answers null, gives the defaults, so callers always get
  // a valid reference.
  const SceneFrameSwitches* s = sceneFrameUpCalls().switches.filled() ? sceneFrameUpCalls().switches() : nullptr;
  return s != nullptr ? *s : s_defaults;
}

float frameTime() { return sceneFrameUpCalls().frameTime.filled() ? sceneFrameUpCalls().frameTime() : taskDeltaTimeElapsed(); }

// 0 while the render interpolation is paused; what slows, speeds up or stops with the game.
float simulationScale() {
  // A time distortion of 2 with a real-time distortion of 0.5 gives 1. The pause zeroes the whole
  // product.
  return (Interpolator::m_bPaused ? 0.0f : Interpolator::m_timeDistortion) * Interpolator::m_realTimeDistortion;
}

void checkpoint(const char* label, unsigned int mode) {
  if (gl.checkDefaultState != nullptr) gl.checkDefaultState(label, static_cast<DefaultOpenGLState>(mode));
}

// Answers how many lights were set, 0 without a light manager. renderMissiles chooses its way of
// drawing by this count.
unsigned executeLights(uint32_t kindMask, unsigned maxLights, unsigned maxPointLights, const vector3& position) {
  if (sceneFrameUpCalls().executeLights.filled()) return sceneFrameUpCalls().executeLights(kindMask, maxLights, maxPointLights, position);
  LightManager* lights = LightManager::i();
  return lights != nullptr ? lights->executeLights(&gl, kindMask, maxLights, maxPointLights, position) : 0;
}

Selection* renderList(SobType type) { return g_pViewer != nullptr ? &g_pViewer->getRenderListType(type) : nullptr; }

// The up-call comes first, then the object's own mesh, then the environment renderer for objects
// without one. A null proxy draws nothing.
void drawObject(Sob* sob, const Camera* camera, MeshRenderProxy* proxy) {
  if (proxy == nullptr) return;
  if (sceneFrameUpCalls().renderObject.filled()) sceneFrameUpCalls().renderObject(sob, camera, *proxy);
  else if (SobWithMesh* mesh = sob->getSobMeshPtr()) mesh->render(camera, *proxy);
  else RenderEnvironmentObject(sob, camera, *proxy);
}

void updateJointTxfm(Sob* sob) {
  if (sceneFrameUpCalls().updateJointTxfm.filled()) {
    sceneFrameUpCalls().updateJointTxfm(sob);
  } else if (SobWithMesh* mesh = sob->getSobMeshPtr()) {
    if (HierarchyDynamic* joints = mesh->getHierarchy()) joints->updateJointTxfm(false);
  }
}

void startBatch() {
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batcher->StartBatch();
}
void renderBatch(const Camera* camera) {
  // Dereferences camera, so each pass that batches tests it for null before it starts.
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batcher->Render(*camera);
}

// Draws the members of list batched with the scene ambient colour the override gives.
void renderAmbientBatch(const Camera* camera, const std::vector<Sob*>& list, const UpCall<bool(vector4&)>& ambientOverride,
                        bool (*accept)(const Sob*)) {
  vector4 ambient;
  // The ambient colour is saved before the override and put back only after renderBatch, so the
  // batch is drawn under the override. When the override answers false, the scene's own colour
  // stays in force.
  gl.getSceneAmbient(ambient);
  vector4 override;
  if (ambientOverride(override)) gl.setSceneAmbient(override);
  startBatch();
  for (Sob* sob : list)
    if (accept(sob)) drawObject(sob, camera, sceneFrameUpCalls().batchProxy());
  renderBatch(camera);
  gl.setSceneAmbient(ambient);
}

// Reused from frame to frame, so a pass allocates nothing once it has seen its largest list.
std::vector<Sob*>& scratch() {
  static std::vector<Sob*> s_list;
  // There is one list for all callers, and each call empties it. A pass must be done with its
  // members before another asks for the list.
  s_list.clear();
  return s_list;
}

}  // namespace


unsigned int gameRenderGetCounter() { return g_renderFrameCounter; }

unsigned gameRenderExecuteLights(uint32_t kindMask, unsigned maxLights, unsigned maxPointLights, const vector3& position) {
  return executeLights(kindMask, maxLights, maxPointLights, position);
}

void gameRenderResetFrame() {
  g_renderFrameCounter = 0;
  s_lastUpdate = 0.0f;
}

void gameRender3DSetup(const Camera* camera) {
  const SceneFrameSwitches& sw = switches();
  // Raised before anything is drawn, so the objects of this frame carry the new number.
  ++g_renderFrameCounter;
  sceneFrameUpCalls().updateFog(frameTime());
  // The drawn places follow the simulation: without this every object stays where it was made.
  if (UniverseInterp* interp = UniverseInterp::Instance()) interp->taskFunction(frameTime());
  sceneFrameUpCalls().cameraCommand(frameTime());
  if (g_pCameraDistanceTask != nullptr) g_pCameraDistanceTask->taskFunction(frameTime());
  sceneFrameUpCalls().clearSquadronRectangles();
  // Runs before the joint loop below, which walks the viewer's lists, and after the interpolator
  // and the camera commands.
  if (g_pViewer != nullptr) g_pViewer->taskFunction(frameTime());
  sceneFrameUpCalls().mainUIRenderTimeUpdate(frameTime());
  if (g_pViewer != nullptr) {
    for (SobType type : {SobType::Ship, SobType::SubSystem, SobType::Missile})
      for (Sob* sob : g_pViewer->getRenderListType(type))
        if (!sob->isLocalFlagSet(Sob::LocalOutsideView)) updateJointTxfm(sob);
  }
  // The second argument is the time to show, the third the time passed: a frame of 0.016 s at
  // scale 2 passes 0.032, and a paused game passes 0.
  sceneFrameUpCalls().simVisUpdate(camera, Interpolator::m_oldTime + Interpolator::m_renderTime,
                         frameTime() * simulationScale());
  Material::setStats(0);
  gl.setDepthWrite(true);
  renderBackground(camera, frameTime());
  // Must follow renderBackground, which leaves a matrix with the camera's orientation alone.
  // Without this reload the scene would be drawn as if the camera stood at the origin.
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();
  if (camera != nullptr) gl.multMatrix(camera->getViewMatrix());
  if (sw.useLighting == 2 && camera != nullptr) sceneFrameUpCalls().lightSetViewTransform(camera->getViewMatrix());
  static const BooleanCap kNone[] = {allCaps};
  gl.ensureCaps(kNone, nullptr);
  sceneFrameUpCalls().applyFog(true);
  if (sw.useLighting == 2) sceneFrameUpCalls().lightBegin();
  Material::clearModifiers();
}

void gameRender3D(const Camera* camera) {
  const SceneFrameSwitches& sw = switches();
  const float scale = simulationScale();
  sceneFrameUpCalls().renderTiming(true);
  checkpoint("starting 3d", 2);

  static const BooleanCap kDepth[] = {depthbufferCap, allCaps};
  // The records a, b and c nest: c is restored first, then b, then a, so each puts back the state
  // it found.
  CapRecord a;
  a.ensure(kDepth);
  checkpoint("start", 1);

  sceneFrameUpCalls().updateNavLights(frameTime() * scale);
  // A time that went back (a new step already passed) or a paused game gives no update, but
  // the time is still kept.
  const float now = Interpolator::m_totalTime + kUniverseUpdatePeriod * Interpolator::m_simulationFraction;
  const float step = (now - s_lastUpdate) * scale;
  s_lastUpdate = now;
  if (step > 0.0f) sceneFrameUpCalls().fxUpdate(step);
  checkpoint("post effects", 1);

  static const BooleanCap kSolid[] = {lightingCap, depthbufferCap, rescaleNormalCap, allCaps};
  CapRecord b;
  b.ensure(kSolid);
  sceneFrameUpCalls().renderShips(camera);
  checkpoint("ships", 0);
  {
    // The block ends the life of state before the missiles are drawn.
    const PartialRenderState state;
    renderResourcesType(camera, SobType::Asteroid);
    renderResourcesType(camera, SobType::Salvage);
  }
  checkpoint("resources", 0);
  renderMissiles(camera);
  // renderMissiles sets the lights anew for each missile, so the scene lights must be put back
  // before the pebbles are drawn.
  executeLights(7, 3, 0, kOrigin);
  renderPebbles(camera);
  checkpoint("pebbles", 0);
  executeLights(0, 0, 0, kOrigin);
  DotManager::i()->flushPointBatch();
  sceneFrameUpCalls().avoidanceDebugRender();
  checkpoint("solid sobs", 0);
  // The lights were set with limits of 0 for the point batch; the battle scars need the scene
  // lights again.
  executeLights(7, 3, 0, kOrigin);
  sceneFrameUpCalls().renderBattleScars(camera);
  checkpoint("battle scar", 0);
  sceneFrameUpCalls().renderBattleScarsHS(camera);
  checkpoint("battle scar HS", 0);

  // The solid passes are over: what follows, from weapon fire to glare, is drawn after fog has
  // been switched off.
  sceneFrameUpCalls().applyFog(false);
  Material::clearModifiers();
  // Asked once and kept, so that weapon fire, the effects and the engine trails agree within a
  // frame. With the sensors on, weapon fire and trails are left out.
  const bool sensors = sceneFrameUpCalls().sensorsEnabled();
  if (!sensors) {
    renderWeaponFire(camera);
    checkpoint("weapon fire", 0);
  }

  static const BooleanCap kLit[] = {lightingCap, depthbufferCap, allCaps};
  CapRecord c;
  c.ensure(kLit);
  renderDustClouds(camera);
  if (Selection* nebulae = renderList(SobType::Nebula)) renderNebula(camera, *nebulae);
  DotManager::i()->flushPointBatch();
  c.restore();
  checkpoint("dust clouds", 0);

  if (sw.renderEffects && sceneFrameUpCalls().fxDisplay.filled()) {
    const PartialRenderState state;
    sceneFrameUpCalls().fxDisplay(camera, sensors);
  }
  checkpoint("camera effects", 0);
  b.restore();
  executeLights(0, 0, 0, kOrigin);
  if (sw.useLighting == 2) sceneFrameUpCalls().lightEnd();

  // An up-call that is not filled counts as visible.
  if (!sceneFrameUpCalls().waypointsVisible.filled() || sceneFrameUpCalls().waypointsVisible()) renderWaypoints(camera);
  checkpoint("way points", 1);
  sceneFrameUpCalls().sensorsDrawOutlines(frameTime());
  // In this function the switch governs only the nav lights and engine trails; the ship pass above
  // is called either way.
  if (sw.renderShips) {
    if (g_pViewer != nullptr) {
      sceneFrameUpCalls().drawNavLights(camera, frameTime() * scale, g_pViewer->getRenderListType(SobType::Ship));
      sceneFrameUpCalls().drawNavLights(camera, frameTime() * scale, g_pViewer->getRenderListType(SobType::SubSystem));
    }
    checkpoint("navlights", 1);
    if (!sensors) {
      sceneFrameUpCalls().drawEngineTrails(camera, frameTime() * scale);
      checkpoint("engine trails", 1);
    }
  }
  gl.renderGlare(sw.glareIntensity);
  checkpoint("glare", 1);
  if (sw.renderAIPaths) {
    sceneFrameUpCalls().renderAIPaths(1.0f, grTwkAIPathColour);
    checkpoint("ai paths", 1);
  }
  if (sw.renderLevelVolumes) sceneFrameUpCalls().renderLevelVolumes();
  a.restore();
  checkpoint("done 3d", 2);
  sceneFrameUpCalls().renderTiming(false);
}

void renderBackground(const Camera* camera, float dt) {
  // The camera is needed for the matrix and the axes below. On this early exit the matrix is
  // untouched, which is harmless as the setup reloads it in both cases.
  if (!switches().displayBackground || !sceneFrameUpCalls().renderBackground.filled() || camera == nullptr) return;
  // The orientation alone: the background stays at infinity.
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();
  gl.multMatrix(camera->getOrientationMatrix());
  vector3 up, right, normal;
  camera->getUpVector(up);
  camera->getRightVector(right);
  camera->getNormalVector(normal);
  sceneFrameUpCalls().renderBackground(camera, up, right, normal, dt);
}

void renderResourcesType(const Camera* camera, SobType type) {
  Selection* list = renderList(type);
  if (list == nullptr) return;
  for (Sob* sob : *list) {
    // The object's own type decides, not the list it was found in. These objects go through the
    // direct proxy, one by one, without a batch.
    const SobType own = sob->getSobType();
    if (own == SobType::Asteroid || own == SobType::Salvage) drawObject(sob, camera, sceneFrameUpCalls().directProxy());
  }
}

void renderMissiles(const Camera* camera) {
  Selection* list = renderList(SobType::Missile);
  if (list == nullptr || list->empty() || camera == nullptr) return;
  const PartialRenderState state;
  startBatch();
  for (Sob* sob : *list) {
    // A missile lit by point lights (more than the three standing lights) is drawn at once
    // with its own lights.
    const unsigned lights = executeLights(15, 9, 6, sob->getPosition());
    // Only a count of exactly 3 goes into the batch: 5 lights are drawn directly, and so are 2.
    drawObject(sob, camera, lights == 3 ? sceneFrameUpCalls().batchProxy() : sceneFrameUpCalls().directProxy());
  }
  renderBatch(camera);
}

void renderPebbles(const Camera* camera) {
  static const bool s_pebbles = true;
  Selection* list = renderList(SobType::Pebble);
  if (list == nullptr || list->empty() || !s_pebbles || camera == nullptr) return;
  const PartialRenderState state;
  startBatch();
  for (Sob* sob : *list) drawObject(sob, camera, sceneFrameUpCalls().batchProxy());
  renderBatch(camera);
}

void renderNebula(const Camera* camera, const Selection& list) {
  if (list.empty() || camera == nullptr) return;
  const PartialRenderState state;
  std::vector<Sob*>& members = scratch();
  // Copied because renderAmbientBatch takes a vector; the same routine serves the sorted dust
  // clouds.
  members.assign(list.begin(), list.end());
  renderAmbientBatch(camera, members, sceneFrameUpCalls().nebulaAmbientOverride, [](const Sob*) { return true; });
}

void renderDustClouds(const Camera* camera) {
  Selection* dust = renderList(SobType::DustCloud);
  Selection* clouds = renderList(SobType::Cloud);
  if (dust == nullptr || clouds == nullptr || (dust->empty() && clouds->empty()) || camera == nullptr) return;
  const PartialRenderState state;
  std::vector<Sob*>& order = scratch();
  order.assign(dust->begin(), dust->end());
  order.insert(order.end(), clouds->begin(), clouds->end());
  // Both kinds are sorted together, farthest first, so that nearer clouds blend over those behind
  // them: distances 10, 50, 30 are drawn as 50, 30, 10. The sort is stable, so at equal distance
  // dust stays before clouds.
  std::stable_sort(order.begin(), order.end(),
                   [](const Sob* a, const Sob* b) { return a->getDistanceToCamera() > b->getDistanceToCamera(); });
  executeLights(7, 9, 0, kOrigin);
  renderAmbientBatch(camera, order, sceneFrameUpCalls().dustCloudAmbientOverride, [](const Sob* sob) {
    return sob->getSobType() == SobType::DustCloud || sob->getSobType() == SobType::Cloud;
  });
}

void renderWeaponFire(const Camera* camera) {
  Selection* list = renderList(SobType::WeaponFire);
  if (list == nullptr || list->empty() || camera == nullptr) return;
  if (LightManager* lights = LightManager::i()) {
    const int active = static_cast<int>(lights->findActiveLights(kOrigin, 1.0e8f).size());
    // Switches off the slots past the active lights: with 3 active, slots 3 to 7 go off; with 8 or
    // more the loop does nothing.
    for (int n = active; n <= 7; ++n) gl.setLight(n, false);
  }
  const BlendFactors blend(srcalphaBlend, invsrcalphaBlend);
  // setCap answers the earlier setting, which is put back after the loop.
  const bool blendWas = gl.setCap(blendCap, true);
  const bool lightingWas = gl.setCap(lightingCap, false);
  for (Sob* sob : *list) {
    // Skipped before pushMatrix, so the matrix stack stays balanced.
    if (sob == nullptr || (sob->getDeterministicFlags() & 0x8u) != 0) continue;
    sob->setLastRenderFrame(g_renderFrameCounter);
    gl.pushMatrix();
    const matrix4 m(sob->getCoordSys(), sob->getPosition());
    gl.multMatrix(m);
    // The object's matrix comes first, then the view, as the table's own stack has it after
    // multMatrix on the view matrix loaded by the setup. The fire renderer receives this product
    // directly.
    matrix4 eye = m * camera->getViewMatrix();
    sceneFrameUpCalls().weaponFireRender(sob, eye);
    gl.popMatrix();
  }
  gl.setCap(blendCap, blendWas);
  gl.setCap(lightingCap, lightingWas);
}

void renderWaypoints(const Camera* camera) {
  Selection* list = renderList(SobType::Waypoint);
  // The camera is not tested, as nothing here reads it.
  if (list == nullptr || list->empty()) return;
  static const BooleanCap kCaps[] = {depthbufferCap, linesmoothCap, blendCap, allCaps};
  CapRecord record;
  record.ensure(kCaps);
  {
    // The inner block ends the life of blend before the capabilities are restored, so the two are
    // undone in reverse order.
    const BlendFactors blend(srcalphaBlend, invsrcalphaBlend);
    gl.setLight(-1, false);
    for (Sob* sob : *list) {
      sob->setLastRenderFrame(g_renderFrameCounter);
      // Way points do not read the matrix.
      matrix4 unused;
      sceneFrameUpCalls().waypointRender(sob, unused);
    }
  }
  record.restore();
}
