#pragma once
// Small drawing steps the ship pass, the shadow pass and the hyperspace clipping share: one
// ship drawn through the mesh batcher, the user clip plane 0 and the state-block override.
// Main thread only.

#include "game/ships/ship.h"
#include "model/mesh/meshbatcher.h"
#include "render/rendertexture.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"

class Camera;
class CompoundStateBlock;
class MeshRenderProxy;
struct Plane3;

namespace passdraw {

inline constexpr int kAllPasses = 3;

inline void startBatch() {
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batcher->StartBatch();
}
inline void renderBatch(const Camera* camera) {
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batcher->Render(*camera);
}

/// One batch holding only the ship (render style 1), drawn at once.
inline void drawShip(Ship& ship, const Camera* camera, MeshRenderProxy& proxy, bool hyperspacing, int pass) {
  startBatch();
  ship.renderSection(camera, Ship::RenderMesh, proxy, hyperspacing, pass);
  renderBatch(camera);
}

/// The same with block overriding every state while the ship is drawn.
inline void drawShipOverridden(Ship& ship, const Camera* camera, MeshRenderProxy& proxy, bool hyperspacing, int pass,
                               CompoundStateBlock* block) {
  StateBlockManager* blocks = StateBlockManager::i();
  if (blocks != nullptr) blocks->setOverrideBlock(block);
  drawShip(ship, camera, proxy, hyperspacing, pass);
  if (blocks != nullptr) blocks->clearOverrideBlock();
}

/// Sets the user clip plane 0 and switches it off and on, so the back end takes the plane.
void setClipPlane0(const Plane3& plane);
/// Switches the user clip plane 0 on and then off.
inline void pulseClipPlane0() {
  gl.setCap(clipPlane0Cap, true);
  gl.setCap(clipPlane0Cap, false);
}

/// Makes texture the render target, keeping the window's viewport in viewport: the back end
/// sets the viewport to the buffer's when it switches.
inline void applyTarget(RenderTexture& texture, int viewport[4]) {
  gl.getViewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
  texture.Apply();
}
/// Releases texture as the render target and gives the window its viewport back.
inline void unapplyTarget(RenderTexture& texture, const int viewport[4]) {
  texture.Unapply();
  gl.setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace passdraw
