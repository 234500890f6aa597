#pragma once
// Clipping of ships that pass through a hyperspace window or into and out of a carrier's hull.
// The part of a ship beyond its window, or inside the carrier, is cut away with the user clip
// plane 0; each window's cross-section of its ship is drawn as a glowing plane, textured from
// an off-screen image of the cross-section when the card and the player's options allow it,
// else as the ship's back faces in white through the plane. Clip planes are set per ship
// before it is drawn and left on for the caller, which switches them off after each group.
// Without a hyperspace texture the windows take the back-face form. Main thread only.

#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/view/hyperspaceeffectsettings.h"

class Camera;
class DockPathStatic;
class MeshRenderProxy;
class Ship;


/// One window plane waiting to be drawn from the hyperspace texture.
struct HyperspaceEffectBatched {
  matrix4 transform;
  vector2 size;
  float distance = 0.0f;
  unsigned tile = 0;
};

/// Sets the clip plane of a ship whose window is alive (reverse: the other side); whether the
/// ship is hyperspacing, also when "noHSClip" leaves the plane unset.
bool enableHyperspaceClipPlane(Ship* ship, bool reverse);
/// Sets the clip plane of a ship flying the dock path into, or the launch path out of, its
/// carrier; whether a plane was set.
bool enableLaunchingClipPlane(Ship* ship);
/// Whether enableLaunchingClipPlane would set a plane for the ship.
bool hasLaunchingClipPlane(Ship* ship);
/// The two path points the dock (docking) or launch clip plane runs through: i the marked
/// point, j its neighbour towards the hull's outside; false when the path gives no plane.
bool dockClipPoints(const DockPathStatic& path, bool docking, int& i, int& j);

/// Sizes and places the windows of the hyperspacing ships of group and appends them to out.
void addHyperspacingShipsToVector(const std::vector<Ship*>& group, std::vector<Ship*>& out);
/// Draws the windows of the hyperspacing ships.
void drawHyperspaceClip(const Camera* camera, const std::vector<Ship*>& ships);
/// Draws one ship's window in phase 1 or 2, adding textured windows to batch.
void DrawOnHyperspacePlane(const Camera* camera, Ship* ship, MeshRenderProxy& proxy,
                           std::vector<HyperspaceEffectBatched>& batch, int phase);
/// The battle scars of the hyperspacing ships, under their clip planes.
void renderBattleScarsHS(const Camera* camera);
