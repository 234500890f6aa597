#pragma once
// The scene's occlusion test of lens flares: a flare's point of the view is hidden when the
// camera's ray through it meets a ship drawn in this frame.

#include "fx/lensflare.h"

class LensFlareCollision final : public LensFlareManager::CollisionInterface {
 public:
  /// True when the segment from the camera along its ray through point (0..1 of the view),
  /// as long as the far clip distance, meets the joints of a ship of the viewer's ship list
  /// that stands in front of the camera and whose selection circle strictly holds the point.
  /// False without a viewer or camera.
  bool CheckOcclusion(const Camera* camera, const vector2& point) const override;
};
