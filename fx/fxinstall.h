#pragma once
// Puts the effects manager where the application calls it: the start-up row "FX" (initialise,
// the alternate field of view, the point distances, shut down) and the game renderer's
// "FXManager::ObjectDestroyAll" when a game's scene closes. The composition root calls it once.

/// Installs the named calls; false when the application declares one of them no longer.
bool fxInstall();
