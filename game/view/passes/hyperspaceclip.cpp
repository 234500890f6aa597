/*
 * Draws ships that are part way through a hyperspace window, and sets the clip planes that cut a
 * hull at such a window or at a dock or launch path. addHyperspacingShipsToVector collects the
 * ships and stores the transform that enableHyperspaceClipPlane later reads. drawHyperspaceClip
 * then visits the ships twice: the first phase renders hull cross-sections into tiles of one
 * shared texture, the second draws the plain windows on the screen, and flushWindows finally draws
 * the textured planes. The pending windows, the saved viewport and clip plane 0 are shared state,
 * so the order of these steps matters.
 */
#include "game/view/passes/hyperspaceclip.h"

#include <algorithm>

#include "app/appcalls.h"
#include "base/cmdline.h"
#include "core/debug.h"
#include "game/commands/dockcommand.h"
#include "game/commands/launchcommand.h"
#include "game/ships/dockpath.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera.h"
#include "game/view/frustum.h"
#include "game/view/passes/passdraw.h"
#include "game/view/passes/shippass.h"
#include "game/view/scenesetup.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/sobstatic.h"
#include "model/mesh/gfxoptions.h"
#include "render/hyperspace.h"
#include "render/rendertexture.h"

namespace {

constexpr uint32_t kClearAll = 1 | 2 | 4;

std::vector<HyperspaceEffectBatched> s_windows;
std::vector<Ship*> s_scarOpaque;
std::vector<Ship*> s_scarTransparent;
// The window's viewport while the hyperspace texture is the target.
int s_clipWindowViewport[4] = {};

// Null means that the ship has no ship visual or that its window effect has ended; callers then
// skip the ship.
ShipVis* liveWindow(Ship& ship) {
  auto* vis = dynamic_cast<ShipVis*>(ship.getSobVis());
  return vis != nullptr && !vis->isHyperspaceFXDead() ? vis : nullptr;
}

RenderTexture* hyperspaceTexture() {
  RenderTextureManager* m = RenderTextureManager::i();
  return m != nullptr ? m->get(RenderTextureManager::eHyperspace) : nullptr;
}

// Falls back to 4, which gives 16 tiles. The same number must be used for filling the texture and
// for drawing from it, or windows would show the wrong tile.
unsigned tilesPerSide() {
  const gfxOptionsManager* options = gfxOptionsManager::instance();
  return options != nullptr && options->getHyperspaceTiles() > 0 ? options->getHyperspaceTiles() : 4u;
}

// The extra scale the object is drawn with.
float drawScale(const Ship& ship) { return 1.0f + ship.getCurrentNlips(); }

vector3 halfExtents(const Ship& ship) {
  const SobStatic* s = ship.Sob::getStatic();
  return s != nullptr ? s->m_localBox.extents : vector3(0.0f, 0.0f, 0.0f);
}

// The window plane's transform and half size on the ship.
void windowPlane(Ship& ship, const ShipVis& vis, matrix4& transform, vector2& size) {
  // The offset is in the ship's own axes, so it is rotated before being added to the position. For
  // the size, a half extent of 10 with an nlips value of 0.5 and a clipSize of 1.2 gives 10 * 1.5
  // * 1.2 = 18.
  const matrix3& orientation = ship.getInterpolData().getInterpolCoordSys();
  vector3 offset;
  vis.getHyperspaceFXOffset(offset);
  transform = matrix4(orientation, ship.getInterpolData().getInterpolPosition() + offset * orientation);
  const vector3 extents = halfExtents(ship) * (drawScale(ship) * hyperspaceEffectSettings().clipSize);
  size = vector2(extents.x, extents.y);
}

// The dock or launch path a ship of the squadron is flying through the carrier's hull, with
// the way it flies; null for none.
DockPath* clippingPath(Ship& ship, bool& docking) {
  // docking is written only for a dock or launch command, so the caller initialises it.
  Squadron* squadron = ship.getSquadron();
  Command* command = squadron != nullptr ? squadron->getActiveCommand() : nullptr;
  if (command == nullptr) return nullptr;
  if (command->getCommandType() == COMMAND_Dock) {
    auto* dock = static_cast<DockCommand*>(command);
    docking = true;
    // In the other dock states the command yields no path, and so no plane.
    return dock->getDockState() == DockCommand::DockingFormations ? dock->getDockPath() : nullptr;
  }
  if (command->getCommandType() == COMMAND_Launch) {
    docking = false;
    return static_cast<LaunchCommand*>(command)->getDockPath();
  }
  return nullptr;
}

bool launchingPlane(Ship* ship, Plane3& plane) {
  bool docking = false;
  const DockPath* path = clippingPath(*ship, docking);
  const DockPathStatic* info = path != nullptr ? path->getStaticInfo() : nullptr;
  Ship* carrier = path != nullptr ? path->getOwner() : nullptr;
  int i = 0, j = 0;
  if (info == nullptr || carrier == nullptr || !dockClipPoints(*info, docking, i, j)) return false;
  const vector3& at = info->m_points[static_cast<std::size_t>(i)]->position;
  const vector3 normal = info->m_points[static_cast<std::size_t>(j)]->position - at;
  // The plane is built through the origin with d = 0, since the matrix below carries that origin
  // to the marked point on the carrier. Its normal points from the marked point to its neighbour
  // and is not normalised.
  plane = Plane3{normal.x, normal.y, normal.z, 0.0f};
  plane *= matrix4(carrier->getInterpolData().getInterpolCoordSys(), carrier->getPositionOfBSPosition(at));
  return true;
}

void flushWindows(std::vector<HyperspaceEffectBatched>& batch, bool release) {
  RenderTexture* texture = hyperspaceTexture();
  if (texture == nullptr) {
    batch.clear();
    return;
  }
  // The texture cannot be sampled while it is still the render target. Pass release as true if it
  // is, and false if the caller has already given the target back.
  if (release) passdraw::unapplyTarget(*texture, s_clipWindowViewport);
  texture->Bind(ePBufferColour);
  float factor = 0.0f, units = 0.0f;
  gl.getPolygonOffset(&factor, &units);
  // The negative offset pulls the planes towards the viewer so that they win the depth test
  // against coplanar surfaces; the previous values are put back after the loop.
  gl.setPolygonOffset(-1.1f, 0.0f);
  // Farthest first, so that nearer windows are drawn over farther ones. Each entry carries its own
  // tile number, so sorting does not break the link to its picture.
  std::sort(batch.begin(), batch.end(), [](const HyperspaceEffectBatched& a, const HyperspaceEffectBatched& b) {
    return a.distance > b.distance;
  });
  const unsigned n = tilesPerSide();
  for (const HyperspaceEffectBatched& window : batch)
    drawHyperspacePlane(&gl, g_hyperspacePlaneTexturedShader, window.size, window.transform, 1, 1, window.tile, n);
  gl.setPolygonOffset(factor, units);
  texture->Unbind(ePBufferColour);
  batch.clear();
}

// Whether the high-quality window applies to the ship; without a hyperspace texture the back
// faces stand in (traced once).
bool highQualityWindow(const Ship& ship) {
  const gfxOptionsManager* options = gfxOptionsManager::instance();
  if (viewUpCalls().autoLOD(&ship, ship.getDistanceToCamera(), 0u) != 0 ||
      (options != nullptr && options->isReducedHyperspace()) || !AppCall::RndHighQualityHS())
    return false;
  if (hyperspaceTexture() == nullptr) {
    static bool s_traced = false;
    if (!s_traced) dbTracefAux("Hyperspace windows are drawn plain: the card gave no hyperspace texture");
    s_traced = true;
    return false;
  }
  return true;
}

}  // namespace

namespace passdraw {

// Leaves the clip plane switched on; the drawing functions here call pulseClipPlane0 when they are
// done with it.
void setClipPlane0(const Plane3& plane) {
  float equation[4] = {plane.x, plane.y, plane.z, plane.d};
  gl.clipPlane(static_cast<ClipPlane>(0x3000), equation);
  gl.setCap(clipPlane0Cap, false);
  gl.setCap(clipPlane0Cap, true);
}

}  // namespace passdraw

bool enableHyperspaceClipPlane(Ship* ship, bool reverse) {
  // The squadron is required because its entering state picks the side below.
  ShipVis* vis = ship != nullptr && ship->getSquadron() != nullptr ? liveWindow(*ship) : nullptr;
  if (vis == nullptr) return false;
  matrix4 transform;
  vector3 offset;
  vis->getHyperspaceFXTransform(transform);
  vis->getHyperspaceFXOffset(offset);
  // The sign chooses which half of the hull survives. With an identity transform, a ship that is
  // not entering and offset.z = 20, the plane is z - 20, which keeps z above 20; reverse gives 20
  // - z and keeps the other half.
  float s = ship->getSquadron()->isHyperspaceEntering() ? -1.0f : 1.0f;
  if (reverse) s = -s;
  Plane3 plane{0.0f, 0.0f, s, 0.0f};
  plane *= transform;
  // The stored transform lacks the window's offset, so the plane is shifted here. Only z counts,
  // as sliding a plane along itself changes nothing.
  plane.d -= s * offset.z;
  // The switch leaves the hull uncut but the result is still true, so callers draw the ship all
  // the same.
  if (!CmdLine::Exist("noHSClip")) passdraw::setClipPlane0(plane);
  return true;
}

bool dockClipPoints(const DockPathStatic& path, bool docking, int& i, int& j) {
  const auto count = static_cast<int>(path.m_points.size());
  if (path.m_latch || count < 2) return false;
  // With the marked point at 3, docking picks neighbour 2 and launching picks 4. Both indices are
  // written before the range check, so they may be used only when the result is true.
  i = path.m_markedPoint;
  j = docking ? i - 1 : i + 1;
  return i >= 0 && j >= 0 && i < count && j < count;
}

// Works out the whole plane just to learn whether one exists; no render state changes.
bool hasLaunchingClipPlane(Ship* ship) {
  Plane3 plane;
  return ship != nullptr && launchingPlane(ship, plane);
}

bool enableLaunchingClipPlane(Ship* ship) {
  Plane3 plane;
  if (ship == nullptr || !launchingPlane(ship, plane)) return false;
  passdraw::setClipPlane0(plane);
  return true;
}

// Appends to out without clearing it, so several groups can be gathered in one list.
void addHyperspacingShipsToVector(const std::vector<Ship*>& group, std::vector<Ship*>& out) {
  const HyperspaceEffectSettings& settings = hyperspaceEffectSettings();
  for (Ship* ship : group) {
    if (!ship->isVisHyperspacing()) continue;
    ShipVis* vis = liveWindow(*ship);
    if (vis == nullptr) continue;
    const vector3 extents = halfExtents(*ship) * drawScale(*ship);
    vis->setHyperspaceFXSize(extents.x * settings.effectSize, extents.y * settings.effectSize,
                             extents.z * settings.effectLead);
    vis->setHyperspaceFXTransform(
        matrix4(ship->getInterpolData().getInterpolCoordSys(), ship->getInterpolData().getInterpolPosition()));
    out.push_back(ship);
  }
}

// Called once per phase for each ship: high-quality windows do their work in phase 1 and plain
// ones in phase 2, when the screen is the target again.
void DrawOnHyperspacePlane(const Camera* camera, Ship* ship, MeshRenderProxy& proxy,
                           std::vector<HyperspaceEffectBatched>& batch, int phase) {
  ShipVis* vis = ship->checkMeshInView(nullptr) == SobWithMesh::DrawMesh ? liveWindow(*ship) : nullptr;
  if (vis == nullptr) return;
  HyperspaceEffectBatched window;
  windowPlane(*ship, *vis, window.transform, window.size);
  if (!highQualityWindow(*ship)) {
    if (phase != 2) return;
    enableHyperspaceClipPlane(ship, false);
    passdraw::drawShipOverridden(*ship, camera, proxy, true, passdraw::kAllPasses, g_backfacingWhite);
    passdraw::pulseClipPlane0();
    return;
  }
  const float clipSize = hyperspaceEffectSettings().clipSize;
  // Dividing by clipSize gives back the drawn half extents of the hull. If clipSize is 0 this is 0
  // / 0, and the negated comparisons below reject the resulting NaN as well.
  const float ex = window.size.x / clipSize, ey = window.size.y / clipSize;
  // A ship or window without extent has no cross-section to draw.
  if (phase != 1 || !(ex > 0.0f) || !(ey > 0.0f)) return;
  RenderTexture* texture = hyperspaceTexture();
  const unsigned n = tilesPerSide();
  const auto t = static_cast<unsigned>(batch.size());
  // An empty batch means that the texture is not yet the target, either at the start or after a
  // full batch was flushed, so it is taken and cleared once for all its tiles.
  if (t == 0) {
    passdraw::applyTarget(*texture, s_clipWindowViewport);
    gl.setClearColour(vector4(0.0f, 0.0f, 0.0f, 0.0f));
    gl.clearBuffers(kClearAll);
    gl.setClearColour(vector4(0.0f, 0.0f, 0.0f, 1.0f));
    for (BooleanCap cap : {registerCombinerCap, depthbufferCap, cullCap, gouraudCap, blendCap, fogCap}) gl.setCap(cap, false);
  }
  const RenderTextureManager* textures = RenderTextureManager::i();
  const int side = static_cast<int>(textures->getHyperspaceSize() / n);
  int viewport[4];
  gl.getViewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
  // Tiles run row by row: with a 1024 texture and n = 4 a side is 256, and tile 6 lands in column
  // 2, row 1, at (512, 256).
  gl.setViewport(static_cast<int>(t % n) * side, static_cast<int>(t / n) * side, side, side);
  gl.setMatrixMode(projectionMatrix);
  gl.pushMatrix();
  gl.setIdentity();
  // The orthographic box has the hull's own half extents, so the ship fills its tile at any
  // distance from the camera.
  gl.multOrthographic(-ex, ex, -ey, ey, camera->getNearClip(), camera->getFarClip());
  gl.setMatrixMode(modelviewMatrix);
  gl.pushMatrix();
  gl.setIdentity();
  const matrix3& orientation = ship->getInterpolData().getInterpolCoordSys();
  const vector3& at = ship->getInterpolData().getInterpolPosition();
  const SobStatic* s = ship->Sob::getStatic();
  const float radius = s != nullptr ? s->m_bounds.radius : 0.0f;
  // Looks back at the ship along its own z axis from outside its bounds: a radius of 100 and an
  // nlips value of 0 put the eye 300 away.
  gl.multLookAt(at + orientation.GetRow(2) * (1.5f * (2.0f + ship->getCurrentNlips()) * radius), at, orientation.GetRow(1));
  gl.setCap(cullCap, true);
  gl.setCap(cullCap, false);
  // Both halves of the hull are drawn, one on each side of the same plane and each with its own
  // shader; the reversed half comes first.
  enableHyperspaceClipPlane(ship, true);
  gl.setCap(stencilCap, false);
  gl.setCap(depthbufferCap, false);
  gl.setStencilFunc(alwaysFunc, 0, 0);
  passdraw::drawShipOverridden(*ship, camera, proxy, true, passdraw::kAllPasses, g_shadowHyperspaceShaderA);
  enableHyperspaceClipPlane(ship, false);
  passdraw::drawShipOverridden(*ship, camera, proxy, true, passdraw::kAllPasses, g_shadowHyperspaceShaderB);
  passdraw::pulseClipPlane0();
  gl.setMatrixMode(projectionMatrix);
  gl.popMatrix();
  gl.setMatrixMode(modelviewMatrix);
  gl.popMatrix();
  gl.setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  window.distance = ship->getDistanceToCamera();
  window.tile = t;
  batch.push_back(window);
  // The texture is full, after 16 ships when n is 4, so its windows are drawn now to free the
  // tiles. renderBatch has to run while the texture is still the target, which flushWindows then
  // releases.
  if (batch.size() == static_cast<std::size_t>(n) * n) {
    passdraw::renderBatch(camera);
    passdraw::pulseClipPlane0();
    flushWindows(batch, true);
    passdraw::startBatch();
  }
}

void drawHyperspaceClip(const Camera* camera, const std::vector<Ship*>& ships) {
  if (!ships.empty()) {
    if (CmdLine::Exist("noHSRender")) {
      if (RenderTexture* texture = hyperspaceTexture()) {
        passdraw::applyTarget(*texture, s_clipWindowViewport);
        passdraw::unapplyTarget(*texture, s_clipWindowViewport);
      }
      return;
    }
    gl.setCap(lightingCap, false);
  }
  MeshRenderProxy* proxy = sceneFrameUpCalls().batchProxy();
  s_windows.clear();
  if (camera != nullptr && proxy != nullptr)
    for (Ship* ship : ships) DrawOnHyperspacePlane(camera, ship, *proxy, s_windows, 1);
  passdraw::pulseClipPlane0();
  RenderTexture* texture = hyperspaceTexture();
  // An empty list needs no release: either no tile was drawn or the last full batch has already
  // given the target back.
  if (!s_windows.empty() && texture != nullptr) passdraw::unapplyTarget(*texture, s_clipWindowViewport);
  if (camera != nullptr && proxy != nullptr)
    for (Ship* ship : ships) DrawOnHyperspacePlane(camera, ship, *proxy, s_windows, 2);
  if (!s_windows.empty()) flushWindows(s_windows, false);
  // Undoes the zero stencil mask that the tile drawing sets.
  gl.setStencilFunc(alwaysFunc, 0, 0xFFFFFFFFu);
}

void renderBattleScarsHS(const Camera* camera) {
  const SceneFrameUpCalls& scene = sceneFrameUpCalls();
  scene.battleScarsClipPlane0(true);
  if (g_pViewer != nullptr) {
    GetSortedShipList(g_pViewer->getRenderListType(SobType::Ship), s_scarOpaque, s_scarTransparent);
    // Scars are cut by the same unreversed plane as the plain windows' hulls; a ship without a
    // live window gets no plane and is skipped here.
    for (const std::vector<Ship*>* group : {&s_scarOpaque, &s_scarTransparent})
      for (Ship* ship : *group)
        if (enableHyperspaceClipPlane(ship, false)) scene.renderBattleScarsDirect(ship, camera);
  }
  passdraw::pulseClipPlane0();
  scene.battleScarsClipPlane0(false);
}
