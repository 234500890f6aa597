#pragma once
// The ship pass of the scene frame: every ship of the viewer's ship render list, once per
// frame. Opaque ships that need nothing special (no shadow, no clip plane, the three standard
// lights) go to the mesh batcher; the others, and every ship that is transparent or partly so,
// are drawn directly after their group's batch, transparent ships farthest first. It reports
// the nearest drawn ship for the battle music and leaves the render state as it found it.
// Shadows, hyperspace windows and the launch clip plane are not built: no ship has a shadow or
// a clip plane yet. The ship lists live from frame to frame, so once they have grown a frame
// allocates nothing. Main thread only.

#include <vector>

class Camera;
class Selection;
class Ship;
struct SceneFrameUpCalls;

/// Splits a render list into opaque ships (mesh alpha exactly 1 and a mesh with the matte alpha
/// shader; list order) and the others (farthest first); ships flagged outside the view are in
/// neither. Both outputs are emptied first.
void GetSortedShipList(const Selection& list, std::vector<Ship*>& opaque, std::vector<Ship*>& transparent);

/// The pass (see the file comment); nothing without ships.
void renderShips(const Camera* camera);
/// The battle scars of the ships in hyperspace, each drawn alone in sorted order after its
/// scar effects are removed (the caller switches the scars' clip plane on around it); nothing
/// without ships.
void renderHyperspaceBattleScars(const Camera* camera);

/// The frame's statistics, reset by each pass.
extern int g_numShipsProcessedBatch;
extern int g_numShipsProcessedDirect;
extern int g_numShipShadows;

/// The scene frame's ship pass.
void shipPassFillSceneUpCalls(SceneFrameUpCalls& scene);
