#pragma once
// A camera placed by hand at an eye, looking along a direction with the world's up roughly
// above (straight down or up: -z above), its projection and frustum built at once.

#include <cmath>

#include "game/view/camera.h"

namespace vr2test {

class LookingCamera : public Camera {
 public:
  LookingCamera(const vector3& eye, vector3 forward) {
    forward.Normalize();
    const vector3 hint = std::fabs(forward.y) > 0.99f ? vector3{0.0f, 0.0f, -1.0f} : vector3{0.0f, 1.0f, 0.0f};
    vector3 right = cross(forward, hint);
    right.Normalize();
    const vector3 up = cross(right, forward);
    // Columns right, up and -forward, so the camera's own vectors read back as given.
    const vector3 columns[3] = {right, up, -forward};
    for (int c = 0; c < 3; ++c) {
      m_viewMatrix.m[c] = columns[c].x;
      m_viewMatrix.m[4 + c] = columns[c].y;
      m_viewMatrix.m[8 + c] = columns[c].z;
      m_viewMatrix.m[12 + c] = -dot(columns[c], eye);
    }
    update();
  }
};

}  // namespace vr2test
