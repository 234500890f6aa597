/*
 * Keeps the texture, sizes and vertex batch that the navigation lights share, and draws the lights
 * of objects rendered in the current frame. drawAll sets the render state and visits the objects,
 * renderNavLights takes each lit light into eye space and makes it either two quads in the batch
 * or one point for DotManager, and flush submits the quads. Brightness comes from the NavLights
 * objects, which are advanced either over the registered list or one object at a time through the
 * view up-calls. The scene up-calls test exists first, so they never create the manager.
 */
#include "game/view/navlights/navlightmanager.h"

#include <cstring>

#include "app/appsystems.h"
#include "core/debug.h"
#include "core/iff.h"
#include "game/ships/ship.h"
#include "game/view/camera.h"
#include "game/view/dotmanager.h"
#include "game/view/drawstate.h"
#include "game/view/fog.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/view/navlights/navlights.h"
#include "game/view/upcalls.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace {

std::unique_ptr<NavLightManager> s_navLightManager;

constexpr const char* kConfigFile = "data:scripts/navlights.lua";
// A texture name of this many characters or more is not taken.
constexpr size_t kLongestTextureName = 255;

// The cast is unchecked: it relies on the mesh's lights being NavLights objects, which is what
// makeNavLights below hands out.
NavLights* navLightsOf(Sob* sob) {
  SobWithMesh* mesh = sob != nullptr ? sob->getSobMeshPtr() : nullptr;
  return mesh != nullptr ? static_cast<NavLights*>(mesh->getNavLights()) : nullptr;
}

}  // namespace

NavLightManager* NavLightManager::i() {
  // Creation loads the script and the texture, so a call after navLightShutdown would build a
  // fresh manager; callers that must not do so ask exists first.
  if (!s_navLightManager) s_navLightManager = std::make_unique<NavLightManager>();
  return s_navLightManager.get();
}

bool NavLightManager::exists() { return s_navLightManager != nullptr; }

NavLightManager::NavLightManager()
    : m_config(std::make_unique<LuaConfig>("navlights")), m_styles(std::make_unique<NavLightStyleManager>(m_config.get())) {
  // Must run before the lookup, since it supplies the texture name. Without a texture the manager
  // still works, but drawAll returns at once.
  scriptLoad();
  if (!m_textureName.empty()) {
    if (TextureRegistry* registry = TextureRegistry::instance())
      m_texture = registry->find(m_textureName.c_str(), true, true, false, "def");
  }
  m_batch = std::make_unique<FatVertex[]>(kBatchVertices);
}

// The row's shut-down releases the texture while the texture registry still exists.
NavLightManager::~NavLightManager() = default;

void NavLightManager::shutdown() {
  m_objects.clear();
  // Clearing the pointer after the release keeps a second call from releasing twice, and makes
  // drawAll return early from then on.
  if (m_texture != nullptr) m_texture->release();
  m_texture = nullptr;
  m_batch.reset();
  // With the count at zero, flush returns before it would read the freed batch.
  m_pending = 0;
}

bool NavLightManager::scriptLoad() {
  if (!m_config->LoadFile(kConfigFile)) return false;
  std::string name;
  if (m_config->GetString("lightTextureName", name)) {
    // The \"data:\" prefix is not counted: a name of 254 characters is taken, one of 255 is not.
    if (name.size() >= kLongestTextureName)
      dbTracef("%s: lightTextureName has %zu characters, more than %zu; not taken", kConfigFile, name.size(),
               kLongestTextureName - 1);
    else
      m_textureName = "data:" + name;
  }
  m_config->GetFloat("lightPointSize", m_pointSize);
  m_config->GetFloat("lightNormalSnapSize", m_normalSnap);
  m_config->GetFloat("lightUFOSnapSize", m_ufoSnap);
  return true;
}

void NavLightManager::addSobWithMesh(SobWithMesh* sob) {
  if (sob != nullptr) m_objects.push_back(sob);
}

void NavLightManager::updateNavLights(float elapsed) {
  for (uint32_t i = 0; i < m_objects.size(); ++i) {
    // Looked up anew on each update, so an object without lights is simply passed over.
    if (NavLights* lights = navLightsOf(m_objects[i])) lights->update(elapsed, false);
  }
}

bool NavLightManager::enable(bool on) {
  // The former state is returned so that a caller can switch the lights off for a while and put
  // back what it found.
  const bool was = m_enabled;
  m_enabled = on;
  return was;
}

void NavLightManager::drawAll(const Camera* camera, float elapsed, const Selection& objects) {
  if (!m_enabled || objects.empty() || m_texture == nullptr || !m_batch) return;
  // Compared below with the frame stamp of each mesh, so this pass must come after the objects
  // themselves are drawn; one not drawn this frame shows no lights.
  const uint32_t frame = gameRenderGetCounter();
  static const BooleanCap kCaps[] = {depthbufferCap, cullCap, gouraudCap, blendCap, pointsmoothCap, texture0Cap, allCaps};
  CapRecord caps;
  caps.ensure(kCaps);
  // The glows still leave no depth behind, so they cannot hide anything drawn after them.
  gl.setDepthWrite(false);
  const float pointSize = gl.getPointSize();
  gl.setPointSize(m_pointSize);
  {
    // Additive: colour times alpha is added to the picture. The order among the lights therefore
    // does not matter, and alpha acts as brightness.
    const BlendFactors blend(srcalphaBlend, oneBlend);
    FogManager* fog = FogManager::i();
    // The former state is kept for the end of the pass; each change needs applyFog after it to
    // reach the renderer.
    const bool fogWas = fog->setFogActive(false);
    fog->applyFog(&gl);
    gl.setMatrixMode(modelviewMatrix);
    // The vertices are already in eye space when batched, so the model-view matrix must be the
    // identity or the view would be applied twice.
    gl.setMatrix(matrix4());
    m_texture->bind(0);
    for (uint32_t i = 0; i < objects.size(); ++i) {
      Sob* sob = objects[i];
      SobWithMesh* mesh = sob != nullptr ? sob->getSobMeshPtr() : nullptr;
      if (mesh == nullptr || mesh->getLastRenderFrame() != frame) continue;
      // Only ships can lose their lights this way; other objects with a mesh pass the test.
      if (const Ship* ship = sob->getShipPtr(); ship != nullptr && !ship->isCurrentlyAble(AB_Lights)) continue;
      renderNavLights(camera, static_cast<const NavLights*>(mesh->getNavLights()), elapsed);
    }
    // Quads and points must go out here, while the texture, the blending and the identity matrix
    // are still in force; the camera's view comes back only afterwards.
    flush();
    if (DotManager* dots = DotManager::i()) dots->flushPointBatch();
    if (camera != nullptr) gl.setMatrix(camera->getViewMatrix());
    fog->setFogActive(fogWas);
    fog->applyFog(&gl);
  }
  gl.setPointSize(pointSize);
  gl.setDepthWrite(true);
  caps.restore();
}

void NavLightManager::renderNavLights(const Camera* camera, const NavLights* lights, float) {
  if (camera == nullptr || lights == nullptr) return;
  SobWithMesh* owner = lights->owner();
  const NavLightStatic* list = navLightStaticOf(*owner);
  if (list == nullptr || list->lights.empty()) return;
  // Vectors multiply from the left, so the object's transform applies first and the view second.
  const matrix4 toEye = owner->getRenderTransform() * camera->getViewMatrix();
  const float width = static_cast<float>(gameRendererGetWidth());
  // Dividing by the display width lets smaller lights keep their quads on a wider display: a
  // setting of 4 gives 0.004 at 1000 pixels and 0.002 at 2000. A width of 0 skips the division.
  const float snap = width > 0.0f ? m_normalSnap / width : m_normalSnap;
  const std::vector<const JointAnimStack*>& stacks = lights->jointStacks();
  // Lights and joint stacks are matched by index, and the loop ends with the shorter list.
  for (size_t i = 0; i < list->lights.size() && i < stacks.size(); ++i) {
    const NavLightStatic::NavLight& light = list->lights[i];
    vector3 joint;
    if (!light.visible || !owner->getInterpolatedJointPosition(stacks[i], joint)) continue;
    const float status = lights->getLightStatus(light.style, light.phase, light.frequency);
    // The status becomes the alpha, and at zero the additive blend would add nothing.
    if (status == 0.0f) continue;
    const vector4 eye = vector4(joint.x, joint.y, joint.z, 1.0f) * toEye;
    const vector4 colour(light.colour.x, light.colour.y, light.colour.z, status);
    const float size = light.size;
    // A light at or below the threshold becomes a single point of fixed size, so it stays visible
    // at a distance where its quad would shrink away.
    if (cameraScreenSpaceSizeFromCameraSpace(camera, eye, size) > snap) {
      batchLight(eye, colour, size);
      // A white quad of half the size over the coloured one gives the light a bright core; it
      // fades with the same status.
      batchLight(eye, vector4(1.0f, 1.0f, 1.0f, status), size * 0.5f);
    } else if (DotManager* dots = DotManager::i()) {
      dots->batchPoint(eye, colour, m_pointSize, srcalphaBlend, oneBlend);
    }
  }
}

void NavLightManager::batchLight(const vector4& eye, const vector4& colour, float size) {
  if (!m_batch) return;
  // Checked before writing, because a light adds four vertices at once; kFlushAt must leave room
  // for them in the batch.
  if (m_pending >= kFlushAt) flush();
  // Corners lie half a size from the centre: size 2 spans x - 1 to x + 1. The offsets are made in
  // eye space, so the quad faces the view without any rotation.
  const float q = size * 0.5f;
  static const float kCorners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    FatVertex& v = m_batch[m_pending++];
    v.position[0] = eye.x + kCorners[k][0] * q;
    v.position[1] = eye.y + kCorners[k][1] * q;
    v.position[2] = eye.z;
    v.position[3] = 1.0f;
    v.colour[0] = colour.x;
    v.colour[1] = colour.y;
    v.colour[2] = colour.z;
    v.colour[3] = colour.w;
    v.uv[0][0] = kUV[k][0];
    v.uv[0][1] = kUV[k][1];
  }
}

void NavLightManager::flush() {
  if (m_pending == 0) return;
  static const BooleanCap kCaps[] = {depthbufferCap, cullCap, texture0Cap, blendCap, allCaps};
  CapRecord caps;
  caps.ensure(kCaps);
  gl.renderPrimitive(quadList, static_cast<int>(m_pending), m_batch.get(), vcPosition3 | vcColour | vcUV0);
  // The batch memory is reused from its start by the next light.
  m_pending = 0;
  caps.restore();
}

// ---- rows and installation ----------------------------------------------------------------------

bool navLightStartup() { return NavLightManager::i() != nullptr; }

bool navLightShutdown() {
  // The destructor does not release the texture, so shutdown has to come before the reset.
  if (s_navLightManager) s_navLightManager->shutdown();
  s_navLightManager.reset();
  return true;
}

void navLightsInstall() {
  AppSystemInstall<bool()>(CallName::navLightStartup, navLightStartup);
  AppSystemInstall<bool()>(CallName::navLightShutdown, navLightShutdown);
}

void navLightsFillWorldUpCalls(WorldUpCalls& world) {
  world.navLightChunk = [](IFFChunk* chunk, SobStatic::Model& model, std::string* error) {
    // The chunk kind picks the parser: IFF_NRML goes to the new format, any other kind to the old
    // one. The error text is copied only after a parse error.
    const int result = chunk->kind == IFF_NRML ? handle_NavLight_Chunk_New(nullptr, chunk, &model, nullptr)
                                               : handle_NavLight_Chunk_Old(nullptr, chunk, &model, nullptr);
    if (result == IFF_PARSE_ERROR && error != nullptr) *error = navLightChunkError();
    return result;
  };
  world.makeNavLights = [](SobWithMesh* sob) -> SobNavLights* {
    const NavLightStatic* list = sob != nullptr ? navLightStaticOf(*sob) : nullptr;
    // Objects without lights get null, which navLightsOf passes on and its callers test for.
    // Otherwise the caller receives a newly allocated object.
    return list != nullptr && !list->lights.empty() ? new NavLights(sob) : nullptr;
  };
}

void navLightsFillViewUpCalls(ViewUpCalls& view) {
  // The lighting options switch the point lights by level of detail.
  view.enableNavPointLight = NavLights::EnablePointLight;
  view.navLightsUpdate = [](Sob* sob, float elapsed) {
    // Passes true where the manager's own loop passes false.
    if (NavLights* lights = navLightsOf(sob)) lights->update(elapsed, true);
  };
  view.navLightsSetPower = [](Sob* sob, float power) {
    if (NavLights* lights = navLightsOf(sob)) lights->setPower(power);
  };
}

void navLightsFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.updateNavLights = [](float elapsed) {
    if (NavLightManager::exists()) NavLightManager::i()->updateNavLights(elapsed);
  };
  scene.drawNavLights = [](const Camera* camera, float elapsed, const Selection& objects) {
    if (NavLightManager::exists()) NavLightManager::i()->drawAll(camera, elapsed, objects);
  };
}
