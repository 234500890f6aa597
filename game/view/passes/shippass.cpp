/*
 * Draws the viewer's ships in two groups, opaque before transparent, after their shadow passes
 * have run. For each group renderShips collects the simple ships in the shared mesh batch and
 * queues the others in s_direct; the batch is drawn first, then drawDirect draws each queued ship
 * with its own lights, clip plane and shader list. Because the batch is drawn after the loop over
 * its ships, state set for one ship inside that loop cannot reach it, and the common state is set
 * again just before. The install and fill functions at the end connect the pass to its callers.
 */
#include "game/view/passes/shippass.h"

#include <algorithm>
#include <cfloat>

#include "app/appcalls.h"
#include "game/ships/ship.h"
#include "game/view/dotmanager.h"
#include "game/view/gamerender3d.h"
#include "game/view/passes/hyperspaceclip.h"
#include "game/view/passes/passdraw.h"
#include "game/view/passes/shadowpass.h"
#include "game/view/scenesetup.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/selection.h"
#include "model/mesh/gfxoptions.h"
#include "model/mesh/mesh.h"
#include "model/mesh/meshbatcher.h"
#include "render/partialrenderstate.h"
#include "render/rndtable.h"

int g_numShipsProcessedBatch = 0;
int g_numShipsProcessedDirect = 0;
int g_numShipShadows = 0;

namespace {

// Light selections: key 1, fill 2, ambient 4, point lights 8.
constexpr uint32_t kAllLights = 15;
// Key, fill and ambient: 1 + 2 + 4.
constexpr uint32_t kStandardLights = 7;
constexpr unsigned kMaxLights = 9;
constexpr unsigned kMaxPointLights = 6;
using passdraw::kAllPasses;
using passdraw::renderBatch;
using passdraw::startBatch;

// The lists live for the program's run and are emptied, not freed, at each use.
std::vector<Ship*> s_opaque;
std::vector<Ship*> s_transparent;
std::vector<Ship*> s_direct;
std::vector<Ship*> s_hyperspacing;

uint32_t lightMask(int shadow) {
  // A shadowed ship leaves out the lights its shadow pass draws.
  if (shadow == 0) return kAllLights;
  // Two shadow passes have drawn key and fill, leaving 8 + 4 = 12; a single one has drawn just the
  // key light, leaving 8 + 4 + 2 = 14.
  return viewUpCalls().shadowCount() == 2 ? 12u : 14u;
}

// Expects the group's batch to have been drawn already, since it starts a new one for each
// drawing. Lights and clip plane are set once and serve all passes of the ship; the plane is
// switched off at the end so that the next ship is not cut by it.
void drawDirect(Ship& ship, const Camera* camera) {
  MeshRenderProxy* batch = sceneFrameUpCalls().batchProxy();
  MeshRenderProxy* proxy = ship.needsDirectRendering() ? sceneFrameUpCalls().directProxy() : batch;
  if (proxy == nullptr) return;
  const int shadow = ship.shouldDrawShadow(camera);
  const vector3& at = ship.getInterpolData().getInterpolPosition();
  gameRenderExecuteLights(lightMask(shadow), kMaxLights, kMaxPointLights, at);
  const bool hyperspacing = enableHyperspaceClipPlane(&ship, false);
  // The launch plane is tried only for a ship that is not hyperspacing, as both use clip plane 0.
  const bool clipped = hyperspacing || enableLaunchingClipPlane(&ship);
  // A renderer that emulates clip planes cuts by depth: the ship's depth goes in first and only
  // the surface at that depth is drawn.
  const bool fillDepth = clipped && gl.isEmulated(clipPlane0Cap);
  const int passes[2] = {1, 2};
  const bool partly = ship.isPartiallyTransparent();
  // A partly transparent ship is drawn with selector 1 and then 2, any other once with 3, which
  // covers both. The depth fill is repeated for each selector, so it matches the surfaces drawn
  // next.
  for (int i = 0; i < (partly ? 2 : 1); ++i) {
    const int selector = partly ? passes[i] : kAllPasses;
    ComparisonFunc depthFunc = lessEqualFunc;
    if (fillDepth) {
      passdraw::drawShipOverridden(ship, camera, *proxy, false, selector, g_clipDepthFill);
      // Read after the fill and put back below, so the equal test holds for this one drawing only.
      depthFunc = gl.getDepthFunc();
      gl.setDepthFunc(equalFunc);
    }
    if (shadow != 2) {  // mode 2: the single shadow pass drew it completely
      MeshInstance* mesh = ship.getMeshInstance();
      const uint32_t list = mesh != nullptr ? mesh->currentList : 0;
      // Selects the list for the lights left over by the shadow pass. The mesh keeps the value
      // between frames, so the old one is put back after drawing.
      if (shadow == 1 && mesh != nullptr) mesh->currentList = 1;
      passdraw::drawShip(ship, camera, *proxy, hyperspacing, selector);
      if (mesh != nullptr) mesh->currentList = list;
    }
    if (fillDepth) gl.setDepthFunc(depthFunc);
  }
  if (clipped) passdraw::pulseClipPlane0();
}

}  // namespace

void GetSortedShipList(const Selection& list, std::vector<Ship*>& opaque, std::vector<Ship*>& transparent) {
  opaque.clear();
  transparent.clear();
  opaque.reserve(list.size());
  transparent.reserve(list.size());
  for (Sob* sob : list) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr || sob->isLocalFlagSet(Sob::LocalOutsideView)) continue;
    const MeshInstance* instance = ship->getMeshInstance();
    const Mesh* mesh = instance != nullptr ? instance->getMesh() : nullptr;
    // A ship without a mesh instance or a mesh counts as not solid and goes to the transparent
    // list; it is not dropped.
    const bool solid = viewUpCalls().meshAlpha(ship) == 1.0f && mesh != nullptr && mesh->hasAlphaShader();
    (solid ? opaque : transparent).push_back(ship);
  }
  std::sort(transparent.begin(), transparent.end(),
            [](const Ship* a, const Ship* b) { return a->getDistanceToCamera() > b->getDistanceToCamera(); });
}

void renderShips(const Camera* camera) {
  if (g_pViewer == nullptr || camera == nullptr) return;
  const Selection& ships = g_pViewer->getRenderListType(SobType::Ship);
  if (ships.empty()) {
    viewUpCalls().setNearestEntity(FLT_MAX, false);
    return;
  }
  PartialRenderState state;
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batcher->ClearStats();
  GetSortedShipList(ships, s_opaque, s_transparent);
  // The calls below append, so the list is emptied once for both groups.
  s_hyperspacing.clear();
  addHyperspacingShipsToVector(s_opaque, s_hyperspacing);
  addHyperspacingShipsToVector(s_transparent, s_hyperspacing);
  // Must come before the shadow passes, which count into g_numShipShadows.
  g_numShipsProcessedBatch = g_numShipsProcessedDirect = g_numShipShadows = 0;
  drawShadowedShips(camera, s_opaque, s_transparent);

  float nearest = FLT_MAX;
  bool fighting = false;
  MeshRenderProxy* batch = sceneFrameUpCalls().batchProxy();
  for (const std::vector<Ship*>* group : {&s_opaque, &s_transparent}) {
    s_direct.clear();
    startBatch();
    for (Ship* ship : *group) {
      // The nearest ship is sought over both groups, and the fighting flag is that ship's alone: a
      // fight at distance 500 is not reported when an idle ship is at 300.
      if (ship->getDistanceToCamera() < nearest) {
        nearest = ship->getDistanceToCamera();
        fighting = ship->isAttacking() || ship->isBeingAttacked();
      }
      state.restoreState();
      const int shadow = ship->shouldDrawShadow(camera);
      const bool transparent = ship->isPartiallyTransparent();
      const bool special = ship->isVisHyperspacing() || hasLaunchingClipPlane(ship);
      // The lights are selected here mainly for their number, which decides the path. A point
      // light in reach makes it more than 3, and the batch, drawn under one common set of lights,
      // could not show it.
      const unsigned lights = gameRenderExecuteLights(lightMask(shadow), kMaxLights, kMaxPointLights,
                                                      ship->getInterpolData().getInterpolPosition());
      // Only opaque ships share the batch: the transparent group is drawn back to front.
      if (shadow == 0 && lights == 3 && !special && !transparent && !ship->needsDirectRendering() && batch != nullptr &&
          group == &s_opaque) {
        ship->renderSection(camera, Ship::RenderMesh, *batch, false, kAllPasses);
        ++g_numShipsProcessedBatch;
      } else {
        s_direct.push_back(ship);
        ++g_numShipsProcessedDirect;
      }
    }
    // The loop has left the last ship's lights in force; these lines set what the whole batch is
    // drawn with.
    gl.setCap(clipPlane0Cap, false);
    gl.setStencilOp(keepOp, keepOp, keepOp);
    gameRenderExecuteLights(kStandardLights, 3, 0, vector3(0.0f, 0.0f, 0.0f));
    // Goes over the whole group, so ships waiting in s_direct have their dots drawn here too.
    if (batch != nullptr)
      for (Ship* ship : *group) ship->renderSection(camera, Ship::RenderDots, *batch, ship->isVisHyperspacing(), kAllPasses);
    if (DotManager* dots = DotManager::i()) dots->flushPointBatch();
    renderBatch(camera);
    // The queue keeps the group's order, so transparent ships are still drawn farthest first.
    for (Ship* ship : s_direct) drawDirect(*ship, camera);
    // Puts back what drawing single ships may have changed, before the next group's batch or the
    // windows are drawn.
    gl.setColourWrite(true, true, true, true);
    gl.setCap(clipPlane0Cap, false);
    gl.setStencilOp(keepOp, keepOp, keepOp);
  }
  // A frame without ships reports the largest distance, so the music knows space is empty.
  viewUpCalls().setNearestEntity(nearest, fighting);
  drawHyperspaceClip(camera, s_hyperspacing);
  state.restoreState();
}

void shipPassFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.renderShips = renderShips;
  scene.renderBattleScarsHS = renderBattleScarsHS;
}

void shipPassFillViewUpCalls(ViewUpCalls& view) { view.shadowCount = shadowPassShadowCount; }

void shipPassInstall() {
  // The options manager is looked up at each call, so installing needs none yet, and a call made
  // without one does nothing. A negative count is stored as 0, as the conversion to unsigned would
  // turn -1 into a huge number.
  AppCall::GraphicsSetNumShadows.install([](int count) {
    if (gfxOptionsManager* options = gfxOptionsManager::instance())
      options->setNumShadows(count > 0 ? static_cast<unsigned>(count) : 0u);
  });
  AppCall::GraphicsSetReducedHyperspace.install([](bool reduced) {
    if (gfxOptionsManager* options = gfxOptionsManager::instance()) options->setReducedHyperspace(reduced);
  });
}
