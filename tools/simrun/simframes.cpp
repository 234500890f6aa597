#include "simframes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/streams/diskfilestream.h"
#include "fx/fxinstall.h"
#include "fx/fxmanager.h"
#include "fx/lodfx.h"
#include "game/hud/mainui.h"
#include "game/shipfx/shipfxinstall.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/view/scenesetup.h"
#include "game/view/camera.h"
#include "game/view/camera/camerainstall.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/view/lighting.h"
#include "game/view/meshproxy.h"
#include "game/view/navlights/navlightmanager.h"
#include "game/view/viewer.h"
#include "game/view/visuals/simvis.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "game/view/passes/shippass.h"
#include "model/mesh/light.h"
#include "platform/entry.h"
#include "render/image.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "siminput.h"
#include "simmatch.h"

namespace {

// Looks straight down (−y) from height above centre, north (−z) up the picture.
class TopCamera : public Camera {
 public:
  void place(const vector3& centre, float height) {
    const vector3 eye(centre.x, centre.y + height, centre.z);
    // Columns: right (+x), up (−z), backwards (+y); translation −eye in those axes.
    m_viewMatrix = matrix4::ident;
    float* v = m_viewMatrix.m;
    v[0] = 1, v[4] = 0, v[8] = 0;
    v[1] = 0, v[5] = 0, v[9] = -1;
    v[2] = 0, v[6] = 1, v[10] = 0;
    v[12] = -eye.x;
    v[13] = eye.z;
    v[14] = -eye.y;
    m_orientMatrix = m_viewMatrix;
    m_orientMatrix.m[12] = m_orientMatrix.m[13] = m_orientMatrix.m[14] = 0;
    update();
    // The viewer culls the objects against the camera's frustum.
    createFrustum(m_frustum);
  }
};

TopCamera s_camera;
// The close camera's ship and its height above it (no ship: the fixed camera).
std::function<const Sob*()> s_followed;
float s_followHeight = 0.0f;
std::string s_folder;
bool s_open = false;
std::vector<unsigned char> s_pixels;

DirectMeshRender s_direct;
BatchMeshRender s_batch;
bool s_ownLights = false;
bool s_interface = false;

// simrun loads no level backdrop, whose lights would light the scene: an ambient light and a
// key and a fill light from above stand in for them.
void addStandardLights() {
  if (LightManager::i() == nullptr) s_ownLights = LightManager::startup();
  LightManager* lights = LightManager::i();
  if (lights == nullptr || lights->getNumLights() != 0) return;
  auto add = [lights](const char* name, Light::Type type, const vector3& direction, const vector4& colour) {
    auto light = std::make_unique<Light>();
    // The manager lights only what a handle names.
    LightHandle handle;
    handle.assignNewHandle(light.get());
    light->name = name;
    light->type = type;
    light->position = direction;
    (type == Light::Ambient ? light->ambient : light->diffuse) = colour;
    lights->addLight(std::move(light));
  };
  add("ambient", Light::Ambient, vector3(0, 0, 0), vector4(0.25f, 0.25f, 0.25f, 1.0f));
  add("key", Light::Directional, vector3(0.6f, 0.8f, 0.0f), vector4(0.9f, 0.9f, 0.85f, 1.0f));
  add("fill", Light::Directional, vector3(-0.6f, 0.0f, 0.8f), vector4(0.35f, 0.35f, 0.45f, 1.0f));
}

}  // namespace

bool SimFrames::open(const std::string& folder, const std::vector<ScenarioFleet>& fleets) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "simrun: -frames needs an X display\n");
    return false;
  }
  // Only the X server draws pictures; SDL would otherwise fall back to a driver without OpenGL.
  setenv("SDL_VIDEODRIVER", "x11", 0);
  // A window of the game's start size (800 × 600, or "w" and "h" of the command line).
  gameRendererCommandLineSetup();
  g_fullscreen = false;
  const unsigned int instance = 1, extra = 0;
  if (!gameRendererLoad(0) || !gameRendererOpenWindow(instance, "simrun", extra) || !gameRendererAttachToWindow() ||
      !gameRendererStartup()) {
    std::fprintf(stderr, "simrun: the game window cannot be opened for -frames\n");
    close();
    return false;
  }
  s_open = true;
  s_folder = folder;
  StateBlockManager::i()->attachGL(&gl);
  // The ship passes' own states (the shadows' among them) are found by name, as the game's
  // renderer start finds them.
  gameRenderFindNamedBlocks();
  // The ships' shader variables (their team colours above all) are found by key: without the
  // keys every hull is drawn in a colour of nothing, which the alpha test drops.
  if (!ShaderVariablesStartup()) {
    std::fprintf(stderr, "simrun: the ships' shader variables cannot be set up for -frames\n");
    close();
    return false;
  }

  // Above the centre of the start positions, high enough that a 70° view holds every fleet with
  // room for their formations around them.
  vector3 centre(0, 0, 0);
  for (const ScenarioFleet& f : fleets) centre += vector3(f.position[0], f.position[1], f.position[2]);
  if (!fleets.empty()) centre *= 1.0f / static_cast<float>(fleets.size());
  float reach = 0;
  for (const ScenarioFleet& f : fleets)
    reach = std::fmax(reach, std::hypot(f.position[0] - centre.x, f.position[2] - centre.z));
  const float margin = 2000.0f;
  s_camera.setAspectRatio(static_cast<float>(g_windowWidth) / static_cast<float>(g_windowHeight));
  s_camera.place(centre, (reach + margin) / std::tan(35.0f * 3.14159265f / 180.0f));

  viewerModulesInstall();
  addStandardLights();
  // Billboards (nebulae, dust clouds, clouds) face the camera they are drawn with.
  WorldUpCalls world = worldUpCalls();
  cameraFillViewUpCalls(world);
  setWorldUpCalls(world);
  SceneFrameUpCalls scene;
  scene.directProxy = [] { return static_cast<MeshRenderProxy*>(&s_direct); };
  scene.batchProxy = [] { return static_cast<MeshRenderProxy*>(&s_batch); };
  visualsFillSceneUpCalls(scene);
  shipPassFillSceneUpCalls(scene);
  // With -shadows the profile's shadow count goes to the graphics options and the ships cast
  // as many shadows as those allow, as in the game; without it they cast none, and the ships
  // are drawn as before shadows were: the other drawn runs' pictures stay what they were.
  if (SimMatch::shadowCount() >= 0) {
    shipPassInstall();
    ViewUpCalls view = viewUpCalls();
    shipPassFillViewUpCalls(view);
    setViewUpCalls(view);
  }
  // The ships' navigation lights blink and are drawn, as in the game.
  navLightsFillSceneUpCalls(scene);
  // Effects that scenarios or tests create are advanced and drawn with the scene; none feeds
  // the simulation.
  FXManager::Initialize();
  // Drawn as at the game's highest light detail: every light effect gets its scene light.
  FXManager::Instance()->SetMaxLightPriority(1);
  LodFX::Startup();
  CullFX::Startup();
  fxFillSceneUpCalls(scene);
  shipfxFillSceneUpCalls(scene);
  setSceneFrameUpCalls(scene);
  RenderModelUpCalls renderModels;
  shipfxFillRenderModelUpCalls(renderModels);
  setRenderModelUpCalls(renderModels);
  // Weapons, deaths and ships show their effects and play their sounds, as in the game.
  shipfxInstall();
  return true;
}

void SimFrames::follow(std::function<const Sob*()> ship, float distance) {
  s_followed = std::move(ship);
  s_followHeight = distance;
}

void SimFrames::useInterface() {
  s_interface = true;
  SceneFrameUpCalls scene = sceneFrameUpCalls();
  mainUIFillSceneUpCalls(scene);
  setSceneFrameUpCalls(scene);
}

bool SimFrames::draw(uint32_t frame, bool write) {
  if (s_interface) {
    SimInput::apply(frame);
    viewSetCamera(SimInput::camera());
    startRenderFrame();
    MainUI::i()->drawMainScreen();
  } else {
    if (const Sob* ship = s_followed ? s_followed() : nullptr) s_camera.place(ship->getPosition(), s_followHeight);
    // The viewer starts with the camera command's camera, which simrun has none of.
    viewSetCamera(&s_camera);
    // One frame is drawn per step: the render clock (what model animations and their damage
    // effects run on) reaches the step's end, as the game's own frame loop moves it in the
    // interface's render.
    Interpolator::nextRenderFrame(Interpolator::m_deltaTime);
    startRenderFrame();
    gameRendererStart3D(&s_camera);
    gameRender3DSetup(&s_camera);
    // The frame takes no time (so that the visuals' fades stand), but the objects moved a
    // step: their attached effects are placed on them as drawn now.
    if (SimVis::i() != nullptr && universe != nullptr) SimVis::i()->placeEffects(*universe, s_camera);
    gameRender3D(&s_camera);
    gameRendererEnd3D();
  }
  const int width = static_cast<int>(g_windowWidth), height = static_cast<int>(g_windowHeight);
  if (write) {
    s_pixels.resize(size_t(width) * height * 4);
    gl.getPixels(0, 0, width, height, rgbaPixels, 8, s_pixels.data());
  }
  endRenderFrame();
  if (!write) return true;

  char name[32];
  std::snprintf(name, sizeof name, "frame%05u.tga", frame);
  const std::string path = s_folder + "/" + name;
  DiskFileStream file;
  if (!file.Open(path.c_str(), SM_Write) || !imageWriteTarga(file, width, height, s_pixels.data())) {
    std::fprintf(stderr, "simrun: %s cannot be written\n", path.c_str());
    return false;
  }
  return true;
}

void SimFrames::close() {
  s_interface = false;
  s_followed = nullptr;
  // The effects the match's events made, for checks that the drawn match shows its fights.
  if (const FXManager* fx = FXManager::Instance()) {
    std::vector<std::pair<std::string, uint32_t>> counts;
    fx->TypeMadeCounts(counts);
    std::string made;
    for (const auto& [name, count] : counts) made += " " + name + " " + std::to_string(count);
    if (!made.empty()) std::fprintf(stderr, "simrun: effects made:%s\n", made.c_str());
  }
  CullFX::Shutdown();
  LodFX::Shutdown();
  FXManager::Shutdown();
  if (s_ownLights) LightManager::shutdown();
  s_ownLights = false;
  if (s_open) gameRendererShutdown();
  s_open = false;
  gameRendererDetachFromWindow();
  gameRendererCloseWindow();
  gameRendererClose();
}
