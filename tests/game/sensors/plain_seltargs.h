#pragma once
// Selection targets placed by hand: every object's target is a plain circle (the world's target
// maker gives one, its computation leaves it as placed) on a square screen, for the tests and
// benchmarks of picking; and a fixed scatter of positions, the same every run.

#include <cstdint>

#include "game/sensors/selector.h"
#include "game/sensors/seltarg.h"
#include "game/view/camera.h"
#include "game/world/sob/sob.h"
#include "game/world/upcalls.h"

namespace vr2test {

/// Installs the plain circles into the world's slots (keeping its other slots) and a square
/// screen; selTargSetAspectForTests(0) and the world's own slots undo it.
inline void usePlainSelTargs() {
  WorldUpCalls world = worldUpCalls();
  world.makeSelTarg = [](Sob*) { return OwnedSelTarg{new SelTarg, [](SelTarg* t) { delete t; }}; };
  world.computeSelTarg = [](Sob*, SelTarg*, const Camera*) {};
  setWorldUpCalls(world);
  selTargSetAspectForTests(1.0f);
}

/// Gives sob a circle at (x, y) of radius r, at depth and camera distance distance.
inline SelTarg* placeCircle(Sob* sob, float x, float y, float r, float distance) {
  const Camera camera;
  sob->computeSelTarg(&camera);
  SelTarg* t = sob->getSelTarg();
  if (t == nullptr) return nullptr;
  t->x = x, t->y = y, t->radius = r, t->depth = distance;
  sob->setDistanceToCamera(distance);
  return t;
}

/// The next number of a fixed scatter in [0, 1).
inline float scatterNext(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>(state >> 8) / 16777216.0f;
}

/// The selector's mouse-over at the next scattered point, with neutral priorities; the size of
/// the mouse-over it chose.
inline uint32_t pickAtScattered(Selector& selector, const Selection& visible, uint32_t& scatter) {
  static const Selector::PriorityModifiers s_priorities;
  static const Selector::MixModifiers s_mix;
  const float x = scatterNext(scatter);
  const float y = scatterNext(scatter);
  selector.findMouseOverCandidates(visible, x, y);
  selector.chooseBestMouseOver(s_priorities, s_mix);
  return selector.getMouseOver().size();
}

}  // namespace vr2test
