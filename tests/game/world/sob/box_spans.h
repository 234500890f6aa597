#pragma once
// A box-shaped ship static and the two spans objects join, for tests and benchmarks of
// bounds and proxies without a world: the static's sphere of radius 50 holds a 20 x 20 x 80
// box round the origin.

#include <string>

#include "game/world/collision/span.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "tests/game/world/static_creators.h"

namespace vr2test {

/// The creator of box statics for vr2test::setStaticCreate (of any kind; reuse is kept).
inline SobStatic* BoxStatic(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobStatic(name, SobType::Ship);
  s->m_bounds = Collision::Sphere(vector3(0, 0, 0), 50);
  s->m_localBox = Collision::OBB(vector3(-10, -10, -40), vector3(10, 10, 40));
  return s;
}

/// The collision and avoidance spans objects made while it lives join, in place of a
/// running world's.
class BoxSpans {
 public:
  BoxSpans() { Sob::setSpansForTests(&collision, &avoidance); }
  ~BoxSpans() { Sob::setSpansForTests(nullptr, nullptr); }
  BoxSpans(const BoxSpans&) = delete;
  BoxSpans& operator=(const BoxSpans&) = delete;

  Collision::Span<Sob> collision;
  Collision::Span<Sob> avoidance;
};

}  // namespace vr2test
