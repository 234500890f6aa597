#pragma once
// Ship self-shadows. Before the ship pass draws its groups, each shadowed ship's depth image
// as seen from the key light (and, with two shadows, from the fill light) is drawn into a tile
// of the one shared shadow texture; tiles follow the ship's size on screen, so many small
// ships share one render target and one clear. When the texture is full, and at the end, the
// batch is flushed: every ship of it is drawn lit by its light with its tile projected onto
// it. Without a shadow texture (the card cannot make one) or the shadow depth state, shadows
// stay off. The lists live
// from frame to frame and are emptied, not freed. Main thread only.

#include <cstdint>
#include <vector>

#include "core/math/matrix.h"

class Camera;
class Ship;

/// One ship's shadow for one light, in the batch.
struct ShadowedShipBatched {
  Ship* ship = nullptr;
  /// The model-view matrix the depth image was drawn with.
  matrix4 lightView;
  /// LightManager::KEY or LightManager::FILL.
  uint32_t light = 0;
  /// The tile's side as a fraction of the texture's width, and its corner in texels.
  float size = 1.0f;
  float x = 0.0f, y = 0.0f;
};

/// Tile size relative to the ship's radius on screen in pixels.
extern float g_shadowQuality;
/// Polygon offset factor and units of the depth image.
extern float g_shadowOffset;
extern float g_shadowBias;

/// All shadow passes of the frame for the two ship groups; nothing without shadows or camera.
void drawShadowedShips(const Camera* camera, const std::vector<Ship*>& opaque, const std::vector<Ship*>& transparent);
/// Appends the ships of group whose shadow mode is not 0.
void addShadowedShipsToVector(const Camera* camera, const std::vector<Ship*>& group, std::vector<Ship*>& out);
/// Orders shadowed ships: larger on screen first among ships with a selection target, farther
/// first among ships without one, ships with a target before ships without.
void sortShadowedShips(std::vector<Ship*>& ships);
/// Draws one ship's depth image for light into the batch, flushing a full batch first.
void DrawShipLit(const Camera* camera, Ship* ship, uint32_t light, std::vector<ShadowedShipBatched>& batch);
/// Chooses record's tile in a width × height texture for a ship of screenRadius (a fraction
/// of windowWidth pixels; negative: the ship has no selection target); whether it fits beside
/// the batch. A ship too large for a tile, or any ship with noBatch, takes the whole texture.
bool fitInShadowMap(float width, float height, float screenRadius, float windowWidth, bool noBatch,
                    const std::vector<ShadowedShipBatched>& batch, ShadowedShipBatched& record);
/// Draws every record lit by its light with its tile projected; empties the batch.
void FlushShadowBatch(const Camera* camera, std::vector<ShadowedShipBatched>& batch);

/// The number of shadows the ships cast: the graphics options' count, 0 without a shadow
/// texture or without the state "shadowDepth" (traced once).
int shadowPassShadowCount();
