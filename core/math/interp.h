#pragma once
// A scalar that moves towards its target at a fixed rate and never overshoots it.

struct LinearInterp {
  float current = 0.0f;  ///< read directly by the owner
  float target = 0.0f;
  float rate = 0.0f;     ///< units per second

  /// Starts a move to newTarget taking time seconds; time exactly 0 jumps there at once. The rate
  /// is left as it was when newTarget equals the current value.
  void SetTarget(float newTarget, float time);
  /// Advances by dt seconds, landing on the target rather than passing it (a rate of 0 or of
  /// the wrong sign lands at once).
  void Update(float dt);
};
