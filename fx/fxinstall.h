#pragma once
// Puts the effects manager where the program calls it: the start-up row "FX" (initialise,
// the alternate field of view, the point distances, shut down), the rows of the effect level of
// detail and spawn culling (fx/lodfx.h), the wind the start-up reads
// from the tuning, the game renderer's "FXManager::ObjectDestroyAll" when a game's scene
// closes, the lens-flare manager's "LensFlareManager::Startup" and "LensFlareManager::Shutdown"
// around a game's scene, and the scene frame's effect passes.
// The composition root calls them once.

#include <string>

class Camera;
struct EffectsUpCalls;
struct SceneFrameUpCalls;
struct ViewUpCalls;

/// Installs the named calls; false when the application declares one of them no longer.
bool fxInstall();

/// Fills the scene frame's effect passes: the frame's step advances the manager by the frame's
/// game time, and the display sets the far mode and draws the effects with the camera's
/// frustum. Both do nothing while no manager runs. With the command-line option "fxInfo" each
/// display traces the statistics line.
void fxFillSceneUpCalls(SceneFrameUpCalls& scene);

/// Fills the view's effect calls with the manager's operations, the view's effect handles
/// being the manager's handle words (FXManager::HandleToWord). While no manager runs every
/// call does nothing: creation answers the invalid handle and every handle reads as dead.
/// The background's lens flares go to the lens-flare manager (nothing while none runs). Visuals
/// get their attached-effect containers (fx/effectcontainer.h), and the level of detail is
/// LodFX's (fx/lodfx.h; the name itself while LodFX is down).
void fxFillEffectsUpCalls(EffectsUpCalls& effects);

/// Fills the player's light option: its maximum light priority goes to the effects manager.
void fxFillViewUpCalls(ViewUpCalls& view);

/// The main screen's lens flares: the colour multiplier of the frame, and the drawing of every
/// flare in the 2-D phase with the camera's view and projection at the render time. Both do
/// nothing while no lens-flare manager runs.
void fxLensFlareSetColourMultiplier(float multiplier);
void fxLensFlareRender(const Camera* camera, float time);

/// The effects' statistics line with the renderer's own culling counters: "  cullPass(%g),
/// cullFail(%g), objectCount(%d), renderCount(%d), distCull(%d), shaderApply(%d)"; the
/// manager's counters are 0 while none runs.
std::string grdInfo_FX(float cullPass, float cullFail);
