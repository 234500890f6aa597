/*
 * Draws the shadowed ships in two steps per light: first the ship's depth as the light sees it,
 * into a tile of the shadow texture, then the ship itself, lit by that light with the tile
 * projected onto it. DrawShipLit does the first step and appends a record of the tile and the
 * light's matrix; FlushShadowBatch does the second for all records and empties the batch. The
 * shadow texture stays the render target from a batch's first tile to its flush, so a batch once
 * begun must be flushed. Both steps must derive the same light frustum from the ship's radius, or
 * shadow and ship would not line up.
 */
#include "game/view/passes/shadowpass.h"

#include <algorithm>
#include <cmath>

#include "base/cmdline.h"
#include "core/debug.h"
#include "game/ships/ship.h"
#include "game/view/camera.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/view/passes/hyperspaceclip.h"
#include "game/view/passes/passdraw.h"
#include "game/view/passes/shippass.h"
#include "game/view/scenesetup.h"
#include "game/view/upcalls.h"
#include "game/world/sob/sobstatic.h"
#include "model/mesh/gfxoptions.h"
#include "model/mesh/light.h"
#include "model/mesh/mesh.h"
#include "render/rendertexture.h"

float g_shadowQuality = 1.5f;
float g_shadowOffset = 2.0f;
float g_shadowBias = 0.0f;

namespace {

// The soft-shadow sample offsets, fragment-program parameters 7 to 14.
constexpr unsigned kFirstOffsetParameter = 7;
const vector4 kSampleOffsets[8] = {
    {-0.708608f, -0.888832f, -2.403328f, 0.4608f},   {0.791552f, -2.091008f, -1.630208f, 1.92512f},
    {-1.236992f, -1.226752f, -0.4352f, -0.93696f},   {-0.0512f, 0.10752f, -0.771072f, 1.760256f},
    {-1.89952f, -0.004096f, 1.16736f, -1.241088f},   {0.700416f, 0.279552f, 0.181248f, 0.662528f},
    {-1.482752f, 2.14528f, 0.830464f, 0.431104f},    {0.555008f, 1.526784f, 0.549888f, 2.423808f},
};
// Stands in the mesh's currentList just for the lit drawing in FlushShadowBatch; the ship pass
// puts 1 there when it draws the remaining lights of a shadowed ship.
constexpr unsigned kLitShaderList = 2;
// The unit the light's depth texture is compared on: the lit states keep unit 0 for the skin
// with the mesh's own coordinates and generate the shadow's coordinates on this one.
constexpr unsigned kShadowUnit = 1;
constexpr uint32_t kDepthAndStencil = 2 | 4;

std::vector<Ship*> s_shadowed;
// The records point at ships they do not own, so the batch must not outlive the frame; the last
// flush of drawShadowedShips empties it.
std::vector<ShadowedShipBatched> s_batch;
// The window's viewport while the shadow texture is the target.
int s_windowViewport[4] = {};

RenderTexture* shadowTexture() {
  RenderTextureManager* m = RenderTextureManager::i();
  return m != nullptr ? m->get(RenderTextureManager::eShadow) : nullptr;
}

// The texture is square, which is why one fraction, record.size, gives both the width and the
// height of a tile.
void textureSize(float& width, float& height) {
  const RenderTextureManager* m = RenderTextureManager::i();
  width = height = m != nullptr ? static_cast<float>(m->getShadowSize()) : 2048.0f;
}

// The radius the shadow's frustum is built around: the bounds scaled as the object is drawn.
float shadowRadius(const Ship& ship) {
  // With a bounding radius of 100 and a current nlips of 0.5 the result is 150.
  const SobStatic* s = ship.Sob::getStatic();
  const float radius = s != nullptr ? s->m_bounds.radius : 0.0f;
  return radius * (1.0f + ship.getCurrentNlips());
}

// Must be called while the window is the target, since the viewport saved here is the one the
// flush gives back. It clears the whole texture, so it may only run when no tile is waiting to be
// used.
void beginShadowTarget(RenderTexture& texture) {
  passdraw::applyTarget(texture, s_windowViewport);
  gl.clearBuffers(kDepthAndStencil);
}

// The direction towards the light, from the light manager's choice for that light alone.
vector3 lightDirection(uint32_t light) {
  // The light's position is read as a direction from the origin. Without a light manager, without
  // exactly one light found, or with a position of length 0, the z axis is used, so the result has
  // length 1 in each case.
  vector3 direction(0.0f, 0.0f, 1.0f);
  LightManager* lights = LightManager::i();
  LightHandle handle;
  if (lights != nullptr && lights->getLights(light, &handle, 1, vector3(0.0f, 0.0f, 0.0f)) == 1)
    if (const Light* l = handle.getLightPtr(); l != nullptr && l->position.length() > 0.0f) direction = l->position;
  direction.Normalize();
  return direction;
}

}  // namespace

int shadowPassShadowCount() {
  gfxOptionsManager* options = gfxOptionsManager::instance();
  const int count = options != nullptr ? static_cast<int>(options->getNumShadows()) : 0;
  // Tested before the texture and the state, so a player who has switched shadows off gets no
  // trace about a missing one.
  if (count == 0) return 0;
  // Without the texture, or without the depth state the shadowed meshes are drawn with, a
  // shadowed ship would be drawn with shader lists that draw nothing of it.
  const char* missing = shadowTexture() == nullptr            ? "the card gave no shadow texture"
                        : g_shadowSelfShaderDepth == nullptr ? "the state \"shadowDepth\" is not loaded"
                                                              : nullptr;
  if (missing != nullptr) {
    static bool s_traced = false;
    if (!s_traced) dbTracefAux("Ship shadows are off: %s", missing);
    s_traced = true;
    return 0;
  }
  return count;
}

// Appends without emptying out, so drawShadowedShips can gather both groups into one list.
void addShadowedShipsToVector(const Camera* camera, const std::vector<Ship*>& group, std::vector<Ship*>& out) {
  for (Ship* ship : group)
    if (ship->shouldDrawShadow(camera) != 0) out.push_back(ship);
}

// Large ships come first because fitInShadowMap looks for room only beside and below the last
// tile. Ships without a selection target come last: each takes the whole texture and so forces a
// flush of whatever is waiting.
void sortShadowedShips(std::vector<Ship*>& ships) {
  std::sort(ships.begin(), ships.end(), [](const Ship* a, const Ship* b) {
    const bool targetA = a->getSelTarg() != nullptr, targetB = b->getSelTarg() != nullptr;
    if (targetA != targetB) return targetA;
    if (targetA) return a->getSelectionTargetRadius() > b->getSelectionTargetRadius();
    return a->getDistanceToCamera() > b->getDistanceToCamera();
  });
}

bool fitInShadowMap(float width, float height, float screenRadius, float windowWidth, bool noBatch,
                    const std::vector<ShadowedShipBatched>& batch, ShadowedShipBatched& record) {
  // The whole texture fits only when nothing else is in it. The record is filled in even when the
  // answer is false, so the caller can flush and then use it without asking again.
  const auto whole = [&] {
    record.size = 1.0f;
    record.x = record.y = 0.0f;
    return batch.empty();
  };
  if (screenRadius < 0.0f || noBatch) return whole();
  const float e = g_shadowQuality * screenRadius * windowWidth;
  // Written as a negated comparison so that a NaN is caught along with 0, before the division by
  // e.
  if (!(e > 0.0f)) return whole();
  // The tile's side is the texture's width divided by a whole number, rounded so that the tile is
  // never smaller than e. With quality 1.5, a radius of 0.1 and a window of 1600 pixels, e is 240;
  // 2048 / 240 gives k = 8, a size of 0.125 and a side of 256 texels.
  const float k = std::trunc(width / e);
  if (!(k > 1.0f)) return whole();
  record.size = 1.0f / k;
  const float t = width / k;
  record.x = record.y = 0.0f;
  if (batch.empty()) return true;
  const ShadowedShipBatched& last = batch.back();
  const float s = last.size * width;
  // Tiles that fill a row exactly must not be pushed out by rounding: the texture is half a
  // texel wider for the tests (the viewport takes whole texels anyway).
  const float w = width + 0.5f, h = height + 0.5f;
  // With sides of 256 in 2048 texels, a last tile at x = 1536 leaves room for one more at 1792,
  // ending exactly at 2048; after that the row is full.
  if (last.x + s + t <= w) {
    record.x = last.x + s;
    record.y = last.y;
    return true;
  }
  for (float y = last.y + s; y + t <= h; y += t) {
    for (float x = 0.0f; x + t <= w; x += t) {
      const bool taken = std::any_of(batch.begin(), batch.end(), [&](const ShadowedShipBatched& r) {
        const float side = r.size * width;
        return side >= y - r.y && side >= x - r.x;
      });
      if (!taken) {
        record.x = x;
        record.y = y;
        return true;
      }
    }
  }
  // The size found above is kept, so after the flush the record is valid as the first tile, in the
  // corner of the cleared texture.
  record.x = record.y = 0.0f;
  return false;
}

void DrawShipLit(const Camera* camera, Ship* ship, uint32_t light, std::vector<ShadowedShipBatched>& batch) {
  RenderTexture* texture = shadowTexture();
  MeshRenderProxy* proxy = sceneFrameUpCalls().batchProxy();
  if (texture == nullptr || proxy == nullptr || ship->shouldDrawShadow(camera) == 0) return;
  // An empty batch means the window is still the target. Once a tile is in, the texture is already
  // applied, and clearing it again would wipe the waiting tiles.
  if (batch.empty()) beginShadowTarget(*texture);
  float width, height;
  textureSize(width, height);
  ShadowedShipBatched record;
  record.ship = ship;
  record.light = light;
  const float radius = ship->getSelTarg() != nullptr ? ship->getSelectionTargetRadius() : -1.0f;
  // With an empty batch the answer is always true, so the flush below has records to draw and
  // releases the target before it is applied again.
  if (!fitInShadowMap(width, height, radius, static_cast<float>(gameRendererGetWidth()), CmdLine::Exist("noShadowBatch"),
                      batch, record)) {
    FlushShadowBatch(camera, batch);
    beginShadowTarget(*texture);
  }
  int viewport[4];
  gl.getViewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
  gl.setViewport(static_cast<int>(record.x), static_cast<int>(record.y), static_cast<int>(record.size * width),
                 static_cast<int>(record.size * height));
  // The eye stands 1.5 radii from the ship, whose sphere then reaches from 0.5 to 2.5 radii,
  // within the near and far planes. For r = 100 that is 50 to 250 between planes at 50 and 300.
  const float r = shadowRadius(*ship);
  gl.setMatrixMode(projectionMatrix);
  gl.pushMatrix();
  gl.setIdentity();
  gl.multPerspective(camera->getVerticalFOV(), camera->getAspectRatio(), 0.5f * r, 3.0f * r);
  gl.setMatrixMode(modelviewMatrix);
  gl.pushMatrix();
  gl.setIdentity();
  const vector3& at = ship->getInterpolData().getInterpolPosition();
  gl.multLookAt(at + lightDirection(light) * (1.5f * r), at, vector3(0.0f, 1.0f, 0.0f));
  // Must be read before the matrix is popped below; the flush projects the tile with it.
  gl.getMatrix(record.lightView);

  const vector4 colour = gl.getVertexColour();
  float factor = 0.0f, units = 0.0f;
  gl.getPolygonOffset(&factor, &units);
  gl.setPolygonOffset(g_shadowOffset, g_shadowBias);
  // The depth image takes the faces turned away from the light, which keeps lit faces from
  // shadowing themselves. Culling is set to back faces afterwards, not to a saved mode.
  gl.setCullMode(frontCull);
  passdraw::drawShipOverridden(*ship, camera, *proxy, false, passdraw::kAllPasses, g_shadowSelfShaderDepth);
  gl.setVertexColour(colour);
  gl.setPolygonOffset(factor, units);
  gl.setCullMode(backCull);
  gl.setMatrixMode(projectionMatrix);
  gl.popMatrix();
  gl.setMatrixMode(modelviewMatrix);
  gl.popMatrix();
  gl.setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  batch.push_back(record);
  // Counts shadows, not ships: with two shadows a ship adds 2.
  ++g_numShipShadows;
}

void FlushShadowBatch(const Camera* camera, std::vector<ShadowedShipBatched>& batch) {
  RenderTexture* texture = shadowTexture();
  MeshRenderProxy* proxy = sceneFrameUpCalls().batchProxy();
  if (batch.empty()) return;
  if (texture == nullptr || proxy == nullptr) {
    batch.clear();
    return;
  }
  // The texture must be released before it is read, and the lit ships belong in the window.
  passdraw::unapplyTarget(*texture, s_windowViewport);
  float width, height;
  textureSize(width, height);
  const bool programs = gl.canUse(fragmentProgramCap, false);
  for (const ShadowedShipBatched& record : batch) {
    Ship& ship = *record.ship;
    gl.setTextureUnit(kShadowUnit);
    gl.setMatrixMode(textureMatrix);
    gl.pushMatrix();
    // Maps coordinates from 0 to 1 onto the tile: the scale applies first, then the shift. A tile
    // of 256 texels at x = 512 in 2048 covers 0.25 to 0.375.
    gl.multTranslate(record.x / width, record.y / height, 0.0f);
    gl.multScale(record.size, record.size, 1.0f);
    gl.setMatrixMode(modelviewMatrix);
    if (programs) {
      // Spreads the samples in proportion to the tile: at 2048 texels the factor is 0.05 for the
      // whole texture and 0.00625 for a tile of size 0.125.
      const float s = width > 0.0f ? record.size * 102.4f / width : record.size;
      for (unsigned i = 0; i < 8; ++i)
        gl.setProgramLocalVar(eFragmentProgram, kFirstOffsetParameter + i, kSampleOffsets[i] * s);
    }
    gl.setMatrix(camera->getViewMatrix());
    const float r = shadowRadius(ship);
    // Field of view, aspect ratio, 0.5 r and 3 r repeat the projection in DrawShipLit and must be
    // changed together with it.
    texture->StartShadow(record.lightView, camera->getVerticalFOV(), camera->getAspectRatio(), 0.5f * r, 3.0f * r, kShadowUnit);
    const bool hyperspacing = enableHyperspaceClipPlane(&ship, false);
    const bool clipped = hyperspacing || enableLaunchingClipPlane(&ship);
    gameRenderExecuteLights(record.light, 1, 0, vector3(0.0f, 0.0f, 0.0f));
    MeshInstance* mesh = ship.getMeshInstance();
    const uint32_t list = mesh != nullptr ? mesh->currentList : 0;
    if (mesh != nullptr) mesh->currentList = kLitShaderList;
    // The ship's own drawing prepares its shaders for this pass (its shadow mode says so).
    passdraw::drawShip(ship, camera, *proxy, hyperspacing, passdraw::kAllPasses);
    if (mesh != nullptr) mesh->currentList = list;
    // The texture matrix stack belongs to the active unit, so the unit is chosen again before the
    // pop in case drawing the ship changed it.
    gl.setTextureUnit(kShadowUnit);
    gl.setMatrixMode(textureMatrix);
    gl.popMatrix();
    gl.setMatrixMode(modelviewMatrix);
    texture->EndShadow();
    gl.setTextureUnit(0);
    if (clipped) passdraw::pulseClipPlane0();
  }
  batch.clear();
}

void drawShadowedShips(const Camera* camera, const std::vector<Ship*>& opaque, const std::vector<Ship*>& transparent) {
  const int shadows = viewUpCalls().shadowCount();
  if (shadows == 0 || camera == nullptr) return;
  s_shadowed.clear();
  addShadowedShipsToVector(camera, opaque, s_shadowed);
  addShadowedShipsToVector(camera, transparent, s_shadowed);
  sortShadowedShips(s_shadowed);
  s_batch.clear();
  // Key and fill tiles of a ship follow each other and have the same size, so the order by size
  // holds for the tiles too.
  for (Ship* ship : s_shadowed) {
    DrawShipLit(camera, ship, LightManager::KEY, s_batch);
    if (shadows > 1) DrawShipLit(camera, ship, LightManager::FILL, s_batch);
  }
  // Also gives the window back as the target; without it the ship pass would go on drawing into
  // the shadow texture.
  FlushShadowBatch(camera, s_batch);
}
