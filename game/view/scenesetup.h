#pragma once
// What the game scene's frame needs beside the frame itself: the application-wide start-up of
// the scene's render resources (state blocks by name, the default material, the frame-rate
// channel, lights, fog), the start-up for one game (lens flares, the background), the level's
// background, and the switches scripts and debugging use to change what the frame draws.
//
// The start-up pairs are rows of the application's and the game's module tables. Effects and
// lens flares live above this layer and are reached through named application entries; the
// background is made through the loader registered with gameRenderSetBackgroundLoader (none:
// a level keeps no background). Main thread only; a start-up that fails answers false after
// every step has run.

class Background;
struct SceneFrameUpCalls;
class CompoundStateBlock;
class CoreInventory;
class Material;

extern CoreInventory* g_pInventory;
extern Material* g_pDefaultMaterial;
extern Background* g_pBackground;

/// Compound state blocks found by name at start-up ("mouseover", "shadowSM", …); each null when
/// the manager has none of that name.
extern CompoundStateBlock* g_mouseOverShader;
extern CompoundStateBlock* g_shadowSMShader;
extern CompoundStateBlock* g_shadowHyperspaceShaderA;
extern CompoundStateBlock* g_shadowHyperspaceShaderB;
extern CompoundStateBlock* g_hyperspacePlaneTexturedShader;
extern CompoundStateBlock* g_hyperspacePlaneStencilShader;
extern CompoundStateBlock* g_shadowSelfShaderDepth;
extern CompoundStateBlock* g_shadowSelfShaderLight;
extern CompoundStateBlock* g_shadowSelfShaderLightAlpha;
extern CompoundStateBlock* g_shadowSelfShaderLightAdditive;
extern CompoundStateBlock* g_shadowSelfShaderBase;
extern CompoundStateBlock* g_backfacingWhite;
extern CompoundStateBlock* g_emptyShader;
extern CompoundStateBlock* g_clipDepthFill;

/// The switches of the scene (values at start in brackets).
extern bool g_renderShips;           // true: ships, their navigation lights and trails
extern bool g_renderEffects;         // true: the effect display
extern int g_grUseLighting;          // 1; 0 to 2, 2 enables the lighting hooks
extern float g_grGlareIntensity;     // 0.35; 0 to 1
extern bool g_bDisplayBackground;    // true
extern bool g_bRenderAIPaths;        // false
extern bool g_bRenderRurVolumes;     // false: the level volumes
extern bool g_bShowShipDebug;        // false
extern bool g_bWireframeMode;        // true
extern bool g_bShowWeaponDebug;      // false
extern bool g_bShowResourceDebug;    // false
extern bool g_bShowPathTolerance;    // false
extern bool g_bShowUnitCaps;         // true

/// The inventory, the state-block manager and the shader variables, the named blocks, the
/// default material, the frame-rate channel, lights and fog, in that order; false (after
/// every step) when the manager, the shader variables, the lights or the fog did not start.
bool gameRenderStartupApp();
/// Points the named state blocks (g_shadowSelfShaderDepth and the others) at the state block
/// manager's blocks of their names (null where it has none, or without the manager).
void gameRenderFindNamedBlocks();
/// Releases what gameRenderStartupApp made; true.
bool gameRenderShutdownApp();
/// Refreshes the viewport state and starts the lens flares; true.
bool gameRenderStartupGame();
/// Destroys every effect, resets the lights, stops the lens flares and destroys the
/// background; true.
bool gameRenderShutdownGame();

/// Makes and destroys the level's background; until the background exists none is made.
struct BackgroundLoader {
  Background* (*create)(const char* name) = nullptr;
  void (*destroy)(Background* background) = nullptr;
};
/// Releases the current background through the loader that made it, then keeps loader.
void gameRenderSetBackgroundLoader(const BackgroundLoader& loader);
/// Destroys the current background and makes the one of that name; false (no background)
/// when it cannot be made or its file fails to load.
bool gameRenderLoadBackground(const char* name);
Background* gameRenderGetBackground();

/// Switch setters: the script functions and debug keys call these.
void RenderShips(bool on);
void RenderEffects(bool on);
/// Limits to 0 .. 2.
void setUseLighting(int mode);
/// Limits to 0 .. 1.
void setGlareIntensity(float intensity);
void gameRenderShowBackground(bool on);
/// On for any non-zero value.
void gameRenderShowAIPaths(unsigned int on);
void gameRenderShowLevelVolumes(bool on);
void gameRenderShowShipDebug(bool on);
/// Also draws polygons as lines (on) or filled (off).
void gameRenderSetWireframeMode(bool on);
void gameRenderShowWeaponDebug(bool on);
void gameRenderShowResourceDebug(bool on);
void gameRenderShowPathTolerance(bool on);
void gameRenderShowUnitCaps(bool on);

/// Fills the scene frame's slots of this layer's services: the switches above, fog, the
/// lighting hooks and the two mesh render proxies (other slots are left as they are).
void gameRenderFillSceneUpCalls(SceneFrameUpCalls& calls);
