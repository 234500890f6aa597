#include "core/math/interp.h"

void LinearInterp::SetTarget(float newTarget, float time) {
  if (time == 0.0f) {
    current = newTarget;
    target = newTarget;
    return;
  }
  target = newTarget;
  if (target != current) rate = (target - current) / time;
}

void LinearInterp::Update(float dt) {
  if (current == target) return;
  const float next = current + rate * dt;
  if (rate > 0.0f) {
    current = next >= target ? target : next;
  } else if (rate < 0.0f) {
    current = next <= target ? target : next;
  } else {
    // A rate of 0 would otherwise strand a value above its target forever.
    current = target;
  }
}
