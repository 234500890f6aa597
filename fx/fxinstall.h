#pragma once
// Puts the effects manager where the program calls it: the start-up row "FX" (initialise,
// the alternate field of view, the point distances, shut down), the wind the start-up reads
// from the tuning, the game renderer's "FXManager::ObjectDestroyAll" when a game's scene
// closes, and the scene frame's effect passes. The composition root calls them once.

#include <string>

struct SceneFrameUpCalls;

/// Installs the named calls; false when the application declares one of them no longer.
bool fxInstall();

/// Fills the scene frame's effect passes: the frame's step advances the manager by the frame's
/// game time, and the display sets the far mode and draws the effects with the camera's
/// frustum. Both do nothing while no manager runs. With the command-line option "fxInfo" each
/// display traces the statistics line.
void fxFillSceneUpCalls(SceneFrameUpCalls& scene);

/// The effects' statistics line with the renderer's own culling counters: "  cullPass(%g),
/// cullFail(%g), objectCount(%d), renderCount(%d), distCull(%d), shaderApply(%d)"; the
/// manager's counters are 0 while none runs.
std::string grdInfo_FX(float cullPass, float cullFail);
