#pragma once
// The region tree's calls into the screens above it: the screen manager updates its screens
// after each walk of the tree and draws them after the regions. An unfilled slot answers
// nothing and traces once (core/upcall.h); the screens fill it when they start. Main thread
// only, from the tasks "RegUpdate" and "RegDraw".

#include "core/upcall.h"

struct RegionUpCalls {
  /// The screen manager's frame update, with the frame's time in seconds.
  UpCall<void(float elapsed)> screenManagerUpdate{"RegionUpCalls.screenManagerUpdate"};
  /// The screen manager's drawing, after the regions (not while drawing is off).
  UpCall<void()> screenManagerDraw{"RegionUpCalls.screenManagerDraw"};
};
void setRegionUpCalls(const RegionUpCalls& calls);
const RegionUpCalls& regionUpCalls();
