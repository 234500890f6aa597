#pragma once
// A camera at the origin looking down -z whose frustum follows each update, counting them.

#include "game/view/camera.h"

namespace vr2test {

class TestCamera : public Camera {
 public:
  TestCamera() { update(); }
  void update() override {
    Camera::update();
    createFrustum(m_frustum);
    ++updates;
  }
  int updates = 0;
};

}  // namespace vr2test
