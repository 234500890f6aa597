/*
 * Starts and releases the scene's shared render resources, holds the level's background and the
 * drawing switches, and connects them to the scene frame. The application start-up creates the
 * managers that the per-game functions and the frame hooks then use. Setters write globals, and
 * the frame gets a copy of the scene switches through the hook that gameRenderFillSceneUpCalls
 * installs. A background lives until the next load, a loader change or the game's shutdown.
 */
#include "game/view/scenesetup.h"

#include <memory>

#include "app/appobj.h"
#include "app/appsystems.h"
#include "core/framestats.h"
#include "core/math/scalar.h"
#include "game/ships/dustcloud.h"
#include "game/view/debug/renderdebug.h"
#include "game/view/debug/renderinfo.h"
#include "game/ships/nebula.h"
#include "game/view/fog.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/view/lighting.h"
#include "game/view/meshproxy.h"
#include "model/mesh/light.h"
#include "model/mesh/mesh.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"

// Borrowed from s_inventory, which owns the object; set and nulled together with it.
CoreInventory* g_pInventory = nullptr;
Material* g_pDefaultMaterial = nullptr;
Background* g_pBackground = nullptr;

// These blocks stay null until gameRenderFindNamedBlocks runs, which overwrites all of them on
// each call.
CompoundStateBlock* g_mouseOverShader = nullptr;
CompoundStateBlock* g_shadowSMShader = nullptr;
CompoundStateBlock* g_shadowHyperspaceShaderA = nullptr;
CompoundStateBlock* g_shadowHyperspaceShaderB = nullptr;
CompoundStateBlock* g_hyperspacePlaneTexturedShader = nullptr;
CompoundStateBlock* g_hyperspacePlaneStencilShader = nullptr;
CompoundStateBlock* g_shadowSelfShaderDepth = nullptr;
CompoundStateBlock* g_shadowSelfShaderLight = nullptr;
CompoundStateBlock* g_shadowSelfShaderLightAlpha = nullptr;
CompoundStateBlock* g_shadowSelfShaderLightAdditive = nullptr;
CompoundStateBlock* g_shadowSelfShaderBase = nullptr;
CompoundStateBlock* g_backfacingWhite = nullptr;
CompoundStateBlock* g_emptyShader = nullptr;
CompoundStateBlock* g_clipDepthFill = nullptr;

bool g_renderShips = true;
bool g_renderEffects = true;
int g_grUseLighting = 1;
float g_grGlareIntensity = 0.35f;
bool g_bDisplayBackground = true;
bool g_bRenderAIPaths = false;
bool g_bRenderRurVolumes = false;
bool g_bShowShipDebug = false;
bool g_bWireframeMode = true;
bool g_bShowWeaponDebug = false;
bool g_bShowResourceDebug = false;
bool g_bShowPathTolerance = false;
bool g_bShowUnitCaps = true;

namespace {

// Effects and lens flares live above this layer.
namespace Call {
AppSystem<bool()> cullFXStartup{CallName::CullFX_Startup, true};
AppSystem<bool()> cullFXShutdown{CallName::CullFX_Shutdown, true};
AppSystem<bool()> lensFlareStartup{CallName::LensFlareManager_Startup, true};
AppSystem<bool()> lensFlareShutdown{CallName::LensFlareManager_Shutdown, true};
AppSystem<void(int)> destroyAllEffects{CallName::FXManager_ObjectDestroyAll};
}  // namespace Call

// Holds the address of the global rather than its value, so that one loop can write through it:
// the row named "empty" sets g_emptyShader.
struct NamedBlock {
  CompoundStateBlock** global;
  const char* name;
};
const NamedBlock kNamedBlocks[] = {
    {&g_mouseOverShader, "mouseover"},
    {&g_shadowSMShader, "shadowSM"},
    {&g_shadowHyperspaceShaderA, "shadowHyperspaceA"},
    {&g_shadowHyperspaceShaderB, "shadowHyperspaceB"},
    {&g_hyperspacePlaneTexturedShader, "hyperspacePlaneTextured"},
    {&g_hyperspacePlaneStencilShader, "hyperspacePlaneStencil"},
    {&g_shadowSelfShaderDepth, "shadowDepth"},
    {&g_shadowSelfShaderLight, "shadowLight"},
    {&g_shadowSelfShaderLightAlpha, "shadowLightAlpha"},
    {&g_shadowSelfShaderLightAdditive, "shadowLightAdditive"},
    {&g_shadowSelfShaderBase, "shadowBase"},
    {&g_backfacingWhite, "backfacingWhite"},
    {&g_emptyShader, "empty"},
    {&g_clipDepthFill, "depthFill"},
};

// Its function pointers are null until a loader is registered; the game's shutdown leaves it
// registered.
BackgroundLoader s_backgroundLoader;
std::unique_ptr<CoreInventory> s_inventory;

// The pointer is nulled whether or not there is a destroy function, so a second call does nothing.
void destroyBackground() {
  if (g_pBackground != nullptr && s_backgroundLoader.destroy != nullptr) s_backgroundLoader.destroy(g_pBackground);
  g_pBackground = nullptr;
}

}  // namespace

// Misses are written as null, so a repeated call leaves no pointer from an earlier lookup behind.
void gameRenderFindNamedBlocks() {
  for (const NamedBlock& block : kNamedBlocks)
    *block.global = StateBlockManager::i() != nullptr ? StateBlockManager::i()->findCompoundStateBlock(block.name) : nullptr;
}

bool gameRenderStartupApp() {
  s_inventory = std::make_unique<CoreInventory>();
  g_pInventory = s_inventory.get();
  bool ok = StateBlockManager::startup();
  if (ok) StateBlockManager::i()->attachGL(&gl);
  // The call stands left of && so that it runs even when an earlier step failed; the later steps
  // follow the same pattern.
  ok = ShaderVariablesStartup() && ok;
  gameRenderFindNamedBlocks();
  g_pDefaultMaterial = Material::create();
  // A missing material or monitor does not fail the start-up: neither touches ok.
  if (g_pDefaultMaterial != nullptr) {
    g_pDefaultMaterial->setAmbient({0.0f, 0.0f, 0.0f, 1.0f});
    g_pDefaultMaterial->setDiffuse({1.0f, 1.0f, 1.0f, 1.0f});
    g_pDefaultMaterial->setSpecular({0.0f, 0.0f, 0.0f, 1.0f});
    g_pDefaultMaterial->setGouraud(false);
    g_pInventory->add(g_pDefaultMaterial);
  }
  if (AppObj* app = AppObj::Instance()) {
    if (StatMonitor* monitor = app->GetStatMonRender()) {
      monitor->setChannelActive(0, true);
      monitor->setChannelName(0, "fps");
      monitor->setChannelMin(0, 0.0f);
      monitor->setChannelMax(0, 100.0f);
    }
  }
  ok = LightManager::startup() && ok;
  ok = fogManagerStartup() && ok;
  ok = Call::cullFXStartup() && ok;
  return ok;
}

bool gameRenderShutdownApp() {
  // The default material was added to this inventory, so its pointer is dropped along with it.
  s_inventory.reset();
  g_pInventory = nullptr;
  g_pDefaultMaterial = nullptr;
  StateBlockManager::shutdown();
  // The lights are reset while the manager still exists; the test covers a manager that is absent.
  if (LightManager* lights = LightManager::i()) lights->resetLights();
  LightManager::shutdown();
  fogManagerShutdown();
  Call::cullFXShutdown();
  return true;
}

bool gameRenderStartupGame() {
  gameRendererViewportChanged();
  // The answer is not used: this start-up reports true whatever the lens flares return.
  Call::lensFlareStartup();
  return true;
}

bool gameRenderShutdownGame() {
  // Effects go first, while the lights and lens flares are still up.
  Call::destroyAllEffects(0);
  if (LightManager* lights = LightManager::i()) lights->resetLights();
  Call::lensFlareShutdown();
  destroyBackground();
  return true;
}

void gameRenderSetBackgroundLoader(const BackgroundLoader& loader) {
  // The scene's background was made by the loader being replaced: only it can release it.
  destroyBackground();
  s_backgroundLoader = loader;
}

bool gameRenderLoadBackground(const char* name) {
  // The old background goes first, so a failed load leaves none rather than the previous one.
  // Without a create function the result is false.
  destroyBackground();
  if (s_backgroundLoader.create != nullptr) g_pBackground = s_backgroundLoader.create(name);
  return g_pBackground != nullptr;
}

Background* gameRenderGetBackground() { return g_pBackground; }

void RenderShips(bool on) { g_renderShips = on; }
void RenderEffects(bool on) { g_renderEffects = on; }
// Values outside the range move to the nearest bound: 5 becomes 2 and -1 becomes 0.
void setUseLighting(int mode) { g_grUseLighting = clamp(mode, 0, 2); }
void setGlareIntensity(float intensity) { g_grGlareIntensity = clamp(intensity, 0.0f, 1.0f); }
void gameRenderShowBackground(bool on) { g_bDisplayBackground = on; }
void gameRenderShowAIPaths(unsigned int on) { g_bRenderAIPaths = on != 0; }
void gameRenderShowLevelVolumes(bool on) { g_bRenderRurVolumes = on; }
void gameRenderShowShipDebug(bool on) { g_bShowShipDebug = on; }

void gameRenderSetWireframeMode(bool on) {
  g_bWireframeMode = on;
  gl.setPolyFill(on ? 2304u : 2305u);
}

void gameRenderShowWeaponDebug(bool on) { g_bShowWeaponDebug = on; }
void gameRenderShowResourceDebug(bool on) { g_bShowResourceDebug = on; }
void gameRenderShowPathTolerance(bool on) { g_bShowPathTolerance = on; }
void gameRenderShowUnitCaps(bool on) { g_bShowUnitCaps = on; }

void gameRenderFillSceneUpCalls(SceneFrameUpCalls& hooks) {
  hooks.switches = [] {
    // One object is refilled and returned each time, so the pointer stays valid but its contents
    // change at the next call. After setGlareIntensity(0.8), the frame sees 0.8 once it calls this
    // hook again. The wireframe, unit-cap and ship, weapon, resource and path-tolerance debug
    // switches are not copied here.
    static SceneFrameSwitches current;
    current.renderShips = g_renderShips;
    current.renderEffects = g_renderEffects;
    current.useLighting = g_grUseLighting;
    current.glareIntensity = g_grGlareIntensity;
    current.displayBackground = g_bDisplayBackground;
    current.renderAIPaths = g_bRenderAIPaths;
    current.renderLevelVolumes = g_bRenderRurVolumes;
    return static_cast<const SceneFrameSwitches*>(&current);
  };
  // Needs a running fog manager: it is used without a null test, here and in applyFog.
  hooks.updateFog = [](float dt) { FogManager::i()->updateFog(dt); };
  hooks.renderLevelVolumes = renderLevelVolumes;
  hooks.renderTiming = [](bool start) { getRenderMS(start); };
  // The nebula and dust-cloud passes light their objects by the level's ambient colours.
  hooks.nebulaAmbientOverride = &Nebula::GetAmbientOverride;
  hooks.dustCloudAmbientOverride = &DustCloud::GetAmbientOverride;
  hooks.applyFog = [](bool on) {
    // The flag is set first, so that the new state is in place when fog is applied to gl.
    FogManager::i()->setFogActive(on);
    FogManager::i()->applyFog(&gl);
  };
  hooks.lightSetViewTransform = lightSetViewTransform;
  hooks.lightBegin = lightBegin;
  hooks.lightEnd = lightEnd;
  // One proxy is made at the first call and shared by later ones. The cast makes the lambda return
  // the base pointer type.
  hooks.directProxy = [] {
    static DirectMeshRender direct;
    return static_cast<MeshRenderProxy*>(&direct);
  };
  hooks.batchProxy = [] {
    static BatchMeshRender batch;
    return static_cast<MeshRenderProxy*>(&batch);
  };
}
