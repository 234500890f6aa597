#pragma once
// How the program reaches the overlays: the start-up row "TacticalOverlay", the game module rows
// "ATI" and "OrderFeedBackManager", the profile's fade calls, and the slots of the lower layers
// the overlays fill. Called once by the program's composition root.

struct SceneFrameUpCalls;
struct ShipsUpCalls;
struct SquadronsUpCalls;

/// Installs the named entries and calls, and the overlays' camera and mouse sources.
void overlayInstall();
/// The scene frame clears the squadrons' screen rectangles each frame.
void overlayFillSceneUpCalls(SceneFrameUpCalls& scene);
/// The squadrons' overlay; the holds' overlay settings, selected test and rally-point drawing.
void overlayFillSquadronsUpCalls(SquadronsUpCalls& squadrons);
void overlayFillShipsUpCalls(ShipsUpCalls& ships);
