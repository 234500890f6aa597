#include "game/view/passes/shippass.h"

#include <algorithm>
#include <cfloat>

#include "game/ships/ship.h"
#include "game/view/dotmanager.h"
#include "game/view/gamerender3d.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/selection.h"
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
constexpr uint32_t kStandardLights = 7;
constexpr unsigned kMaxLights = 9;
constexpr unsigned kMaxPointLights = 6;
constexpr int kAllPasses = 3;

// The lists live for the program's run and are emptied, not freed, at each use.
std::vector<Ship*> s_opaque;
std::vector<Ship*> s_transparent;
std::vector<Ship*> s_direct;

uint32_t lightMask(int shadow) {
  // A shadowed ship leaves out the lights its shadow pass draws.
  if (shadow == 0) return kAllLights;
  return viewUpCalls().shadowCount() == 2 ? 12u : 14u;
}

void startBatch() {
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batcher->StartBatch();
}
void renderBatch(const Camera* camera) {
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batcher->Render(*camera);
}

void drawDirect(Ship& ship, const Camera* camera) {
  MeshRenderProxy* batch = sceneFrameUpCalls().batchProxy();
  MeshRenderProxy* proxy = ship.needsDirectRendering() ? sceneFrameUpCalls().directProxy() : batch;
  if (proxy == nullptr) return;
  const int shadow = ship.shouldDrawShadow(camera);
  const vector3& at = ship.getInterpolData().getInterpolPosition();
  gameRenderExecuteLights(lightMask(shadow), kMaxLights, kMaxPointLights, at);
  // Hyperspace and launch clip planes are not built: no plane is ever set.
  const bool hyperspacing = false;
  const int passes[2] = {1, 2};
  const bool partly = ship.isPartiallyTransparent();
  for (int i = 0; i < (partly ? 2 : 1); ++i) {
    const int selector = partly ? passes[i] : kAllPasses;
    if (shadow == 2) continue;  // the single shadow pass drew it completely
    MeshInstance* mesh = ship.getMeshInstance();
    const uint32_t list = mesh != nullptr ? mesh->currentList : 0;
    if (shadow == 1 && mesh != nullptr) mesh->currentList = 1;
    startBatch();
    ship.renderSection(camera, Ship::RenderMesh, *proxy, hyperspacing, selector);
    renderBatch(camera);
    if (mesh != nullptr) mesh->currentList = list;
  }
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
  g_numShipsProcessedBatch = g_numShipsProcessedDirect = g_numShipShadows = 0;

  float nearest = FLT_MAX;
  bool fighting = false;
  MeshRenderProxy* batch = sceneFrameUpCalls().batchProxy();
  for (const std::vector<Ship*>* group : {&s_opaque, &s_transparent}) {
    s_direct.clear();
    startBatch();
    for (Ship* ship : *group) {
      if (ship->getDistanceToCamera() < nearest) {
        nearest = ship->getDistanceToCamera();
        fighting = ship->isAttacking() || ship->isBeingAttacked();
      }
      state.restoreState();
      const int shadow = ship->shouldDrawShadow(camera);
      const bool transparent = ship->isPartiallyTransparent();
      const bool special = ship->isVisHyperspacing();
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
    gl.setCap(clipPlane0Cap, false);
    gl.setStencilOp(keepOp, keepOp, keepOp);
    gameRenderExecuteLights(kStandardLights, 3, 0, vector3(0.0f, 0.0f, 0.0f));
    if (batch != nullptr)
      for (Ship* ship : *group) ship->renderSection(camera, Ship::RenderDots, *batch, ship->isVisHyperspacing(), kAllPasses);
    if (DotManager* dots = DotManager::i()) dots->flushPointBatch();
    renderBatch(camera);
    for (Ship* ship : s_direct) drawDirect(*ship, camera);
    gl.setColourWrite(true, true, true, true);
    gl.setCap(clipPlane0Cap, false);
    gl.setStencilOp(keepOp, keepOp, keepOp);
  }
  // A frame without ships reports the largest distance, so the music knows space is empty.
  viewUpCalls().setNearestEntity(nearest, fighting);
  state.restoreState();
}

void renderHyperspaceBattleScars(const Camera* camera) {
  if (camera == nullptr || g_pViewer == nullptr) return;
  GetSortedShipList(g_pViewer->getRenderListType(SobType::Ship), s_opaque, s_transparent);
  for (const std::vector<Ship*>* group : {&s_opaque, &s_transparent})
    for (Ship* ship : *group) {
      if (!ship->isVisHyperspacing()) continue;
      auto* visual = dynamic_cast<RenderModelVis*>(ship->getSobVis());
      BattleScarOwner* scars = visual != nullptr ? visual->getRenderModelScars() : nullptr;
      if (scars == nullptr) continue;
      scars->removeBattleScarFX();
      scars->directRender(*camera);
    }
}

void shipPassFillSceneUpCalls(SceneFrameUpCalls& scene) { scene.renderShips = renderShips; }
