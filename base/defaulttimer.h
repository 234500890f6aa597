#pragma once
// DefaultTimer: the frame time of the game's named timers, the last step they counted, in
// seconds. The timers live in a higher layer, which installs the source of that step.

#include "base/tktimer.h"

class DefaultTimer : public TimerProxy {
 public:
  /// The source's last step times 0.001; 0 without a source.
  float GetDelta() const override;
  /// Installs the source of the last step in milliseconds (null: none).
  static void setStepSource(float (*milliseconds)());
};
