#pragma once
// The ship pass of the scene frame: every ship of the viewer's ship render list, once per
// frame. Opaque ships that need nothing special (no shadow, no clip plane, the three standard
// lights) go to the mesh batcher; the others, and every ship that is transparent or partly so,
// are drawn directly after their group's batch, transparent ships farthest first. It reports
// the nearest drawn ship for the battle music and leaves the render state as it found it.
// Shadowed ships have their shadow passes drawn first (shadowpass.h); ships passing through a
// hyperspace window or a carrier's hull are clipped and drawn directly, and the windows are
// drawn after both groups (hyperspaceclip.h). The ship lists live from frame to frame, so once
// they have grown a frame allocates nothing. Main thread only.

#include <vector>

class Camera;
class Selection;
class Ship;
struct SceneFrameUpCalls;
struct ViewUpCalls;

/// Splits a render list into opaque ships (mesh alpha exactly 1 and a mesh with the matte alpha
/// shader; list order) and the others (farthest first); ships flagged outside the view are in
/// neither. Both outputs are emptied first.
void GetSortedShipList(const Selection& list, std::vector<Ship*>& opaque, std::vector<Ship*>& transparent);

/// The pass (see the file comment); nothing without ships.
void renderShips(const Camera* camera);

/// The frame's statistics, reset by each pass.
extern int g_numShipsProcessedBatch;
extern int g_numShipsProcessedDirect;
extern int g_numShipShadows;

/// The scene frame's ship pass and the battle scars of hyperspacing ships (the other scars are
/// the battle-scar manager's own pass).
void shipPassFillSceneUpCalls(SceneFrameUpCalls& scene);
/// The shadow count the ships' drawing asks for: the graphics options' (shadowPassShadowCount).
void shipPassFillViewUpCalls(ViewUpCalls& view);
/// The application entries of the graphics options the passes read: the number of shadows and
/// the player's reduced hyperspace effect.
void shipPassInstall();
