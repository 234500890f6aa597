// The broad phase keeps its lists as packed arrays and finds places and query starts by searching
// them; these tables check, over long random histories, that every list order, every query result
// and every sweep is exactly what walking linked lists from their heads gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/world/collision/span.h"
#include "support/lcg_random.h"

namespace {

using Collision::AABB;
using Collision::Internal::Span;

// Exposes the walk with a callback, so that a test can change the span during a query.
class OpenSpan : public Span {
 public:
  using Span::QueryEach;
};

// The list orders kept by walking, as the broad phase did before it had trees: insertion in front
// of the first proxy whose minimum is not smaller; a re-sort back past greater minima, then on past
// smaller ones.
class WalkedOrder {
 public:
  explicit WalkedOrder(int axis) : m_axis(axis) {}
  void Insert(int id, const std::vector<AABB>& boxes) {
    const float key = Min(boxes[id]);
    std::size_t at = 0;
    while (at < m_order.size() && Min(boxes[m_order[at]]) < key) ++at;
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(at), id);
  }
  void Update(int id, const std::vector<AABB>& boxes) {
    std::size_t i = Find(id);
    const float key = Min(boxes[id]);
    const bool prevOk = i == 0 || key >= Min(boxes[m_order[i - 1]]);
    const bool nextOk = i + 1 == m_order.size() || key <= Min(boxes[m_order[i + 1]]);
    if (prevOk && nextOk) return;
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
    std::ptrdiff_t after = static_cast<std::ptrdiff_t>(i) - 1;
    while (after >= 0 && Min(boxes[m_order[after]]) > key) --after;
    for (std::size_t p = static_cast<std::size_t>(after + 1); p < m_order.size() && Min(boxes[m_order[p]]) < key; ++p) {
      after = static_cast<std::ptrdiff_t>(p);
    }
    m_order.insert(m_order.begin() + after + 1, id);
  }
  void Remove(int id) { m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(Find(id))); }
  const std::vector<int>& Order() const { return m_order; }

 private:
  float Min(const AABB& box) const { return m_axis == 0 ? box.min.x : box.min.z; }
  std::size_t Find(int id) const {
    std::size_t i = 0;
    while (m_order[i] != id) ++i;
    return i;
  }
  int m_axis;
  std::vector<int> m_order;
};

int Tag(const void* user) { return static_cast<int>(reinterpret_cast<intptr_t>(user)); }
int Tag(const Span::Proxy* p) { return Tag(p->user); }

// The span's sweep gives the walk's pairs in its order and leaves the counters the walk expects.
void ExpectSweep(const Span& span, const std::vector<std::pair<int, int>>& expected, int32_t sweptX, int32_t sweptZ,
                 const std::string& name, int step) {
  std::vector<std::pair<void*, void*>> pairs;
  span.DetectCollisions(pairs);
  std::vector<std::pair<int, int>> got;
  for (const auto& [b, a] : pairs) got.emplace_back(Tag(b), Tag(a));
  ASSERT_EQ(got, expected) << name << " sweep at step " << step;
  ASSERT_EQ(span.testsX(), sweptX) << name << " step " << step;
  ASSERT_EQ(span.testsZ(), sweptZ) << name << " step " << step;
}
void* User(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

std::vector<int> ListX(const Span& span) {
  std::vector<int> order;
  for (auto* p = span.headX(); p; p = p->nextX()) order.push_back(Tag(p));
  return order;
}
std::vector<int> ListZ(const Span& span) {
  std::vector<int> order;
  for (auto* p = span.headZ(); p; p = p->nextZ()) order.push_back(Tag(p));
  return order;
}

// The query as a walk of the X list from its head: the reference every query must equal.
template <typename Shape>
std::vector<int> HeadWalk(const Span& span, const Shape& shape, uint32_t mask, float lo, float hi) {
  std::vector<int> found;
  for (auto* p = span.headX(); p && p->bounds.min.x <= hi; p = p->nextX()) {
    if (p->bounds.max.x < lo) continue;
    if (Collision::Intersect(*p, shape, mask)) found.push_back(Tag(p));
  }
  return found;
}

// The sweep along one axis as a walk of that list: each proxy against those after it whose minimum
// does not pass its maximum, the later first.
std::vector<std::pair<int, int>> SweepWalk(const std::vector<int>& order, int axis, const std::vector<AABB>& boxes,
                                           const std::vector<std::unique_ptr<Span::Proxy>>& proxies, int32_t& tests) {
  std::vector<std::pair<int, int>> pairs;
  tests = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const AABB& a = boxes[order[i]];
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const AABB& b = boxes[order[j]];
      if (axis == 0 ? b.min.x > a.max.x : b.min.z > a.max.z) break;
      ++tests;
      if (Collision::Intersect(*proxies[order[j]], *proxies[order[i]])) pairs.emplace_back(order[j], order[i]);
    }
  }
  return pairs;
}

std::vector<int> Tags(const std::vector<void*>& users) {
  std::vector<int> tags;
  for (void* u : users) tags.push_back(Tag(u));
  return tags;
}

using Random = vr2test::LcgRandom;

struct Case {
  std::string name;
  uint32_t seed;
  int proxies;
  // A minimum on either axis.
  float (*minimum)(Random&);
  // An extent on either axis.
  float (*extent)(Random&);
  // When not 0, the steps of one wave: the span grows in its first half and dies away in its second,
  // so that the lists' blocks fill and split, then empty and join, while queries walk them.
  int wave = 0;
};

float Spread(Random& r) { return r.Unit() * 2000.0f - 1000.0f; }
float OnAFewValues(Random& r) {
  // Many exact ties, and neighbours one step apart.
  const float base = static_cast<float>(r.Below(6)) * 0.5f;
  switch (r.Below(3)) {
    case 0: return base;
    case 1: return std::nextafter(base, 10.0f);
    default: return std::nextafter(base, -10.0f);
  }
}
float ShipSized(Random& r) { return 5.0f + r.Unit() * 10.0f; }
float TinyAndHuge(Random& r) {
  switch (r.Below(10)) {
    case 0: return 0.0f;
    case 1: return 1e-7f * r.Unit();
    case 2: return 1e5f * r.Unit();
    case 3: return r.Below(4) == 0 ? 1e13f : 3000.0f;
    default: return 0.01f + r.Unit() * 20.0f;
  }
}
float Equal(Random&) { return 1.0f; }
// Two runs of equal minima, each far longer than a re-sort steps over before it searches.
float OnTwoValues(Random& r) { return r.Below(2) ? 0.0f : 1.0f; }

// A segment of the awkward kinds near a proxy's box: along each axis, any way, of no length, starting
// on a face or a corner, not a number on one coordinate, and huge or infinite. Drawn from its own
// generator, so that the histories stay what they were without them.
Collision::Segment AwkwardSegment(Random& r, const vector3& at, const AABB& near, float length) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const float l = (r.Unit() - 0.5f) * 2.0f * length;
  const vector3 inside{near.min.x + (near.max.x - near.min.x) * r.Unit(), near.min.y + (near.max.y - near.min.y) * r.Unit(),
                       near.min.z + (near.max.z - near.min.z) * r.Unit()};
  switch (r.Below(12)) {
    case 0: return {at, {l, 0.0f, 0.0f}};
    case 1: return {{inside.x, at.y, inside.z}, {0.0f, l, 0.0f}};  // along Y through the box's column
    case 2: return {at, {0.0f, 0.0f, l}};
    case 3: return {inside, {l, (r.Unit() - 0.5f) * length, -l}};
    case 4: return {near.min, {}};  // a point on a corner
    case 5: return {inside, {}};
    case 6: return {{inside.x, near.max.y, inside.z}, {0.0f, length, 0.0f}};  // from the top face away
    case 7: return {near.max, {length, length, length}};                      // from a corner away
    case 8: return {{inside.x, kNan, inside.z}, {l, 1.0f, l}};
    case 9: return {inside, {l, 0.0f, r.Below(2) ? kNan : l}};
    case 10: return {at, {r.Below(2) ? 1e30f : l, r.Below(2) ? -1e30f : 0.0f, 1e30f}};
    default: return {{inside.x, inside.y, near.min.z - 1.0f}, {0.0f, 0.0f, std::numeric_limits<float>::infinity()}};
  }
}

// What a query's callback does to the span while the query walks on.
enum class During {
  kNothing,
  // Removes the proxy two places further on.
  kRemovals,
  // Creates proxies (the lists grow past what they held), removes proxies before and after the one
  // given, and moves that proxy or another.
  kChanges,
};

// Boxes of one case, moved, created and removed at random while queries and sweeps run among the
// changes.
// Segment queries go through the grid over any number of proxies; grid adds how many it answered.
void RunHistory(const Case& c, During during, uint64_t* grid = nullptr) {
  Random r(c.seed);
  OpenSpan span;
  span.SetSegmentGridFrom(0);
  std::vector<AABB> boxes;
  std::vector<std::unique_ptr<Span::Proxy>> proxies;
  WalkedOrder orderX(0), orderZ(1);
  auto makeBox = [&] {
    const float x = c.minimum(r), z = c.minimum(r), y = Spread(r);
    return AABB({x, y, z}, {x + c.extent(r), y + ShipSized(r), z + c.extent(r)});
  };
  auto create = [&] {
    const int id = static_cast<int>(boxes.size());
    boxes.push_back(makeBox());
    proxies.push_back(span.CreateProxy(boxes[id], User(id)));
    proxies[id]->categoryBits = 1u << r.Below(3);
    orderX.Insert(id, boxes);
    orderZ.Insert(id, boxes);
  };
  auto remove = [&](int id) {
    proxies[id].reset();
    orderX.Remove(id);
    orderZ.Remove(id);
  };
  auto live = [&] {
    for (;;) {
      const int id = r.Below(static_cast<int>(proxies.size()));
      if (proxies[id]) return id;
    }
  };
  Random shapes(c.seed * 7u + 1u);
  for (int i = 0; i < c.proxies; ++i) create();
  int alive = c.proxies;
  int32_t sweptX = 0, sweptZ = 0;
  for (int step = 0; step < 4000; ++step) {
    int op = r.Below(10);
    if (c.wave != 0 && (op == 5 || op == 6 || op == 7)) {
      const bool growing = step % c.wave < c.wave / 2;
      op = growing ? (op == 7 ? 7 : 5) : 6;
    }
    if (op < 5 && alive > 0) {
      const int id = live();
      AABB& box = boxes[id];
      if (r.Below(4) == 0) {
        box = makeBox();  // a jump across the lists
      } else {
        const float dx = (r.Unit() - 0.5f) * 4.0f, dz = (r.Unit() - 0.5f) * 4.0f;
        box.min.x += dx, box.max.x += dx, box.min.z += dz, box.max.z += dz;
        if (r.Below(3) == 0) box.min.x = c.minimum(r), box.max.x = box.min.x + c.extent(r);
      }
      proxies[id]->Update(box);
      orderX.Update(id, boxes);
      orderZ.Update(id, boxes);
    } else if (op == 5) {
      create();
      ++alive;
    } else if (op == 6 && alive > 1) {
      remove(live());
      --alive;
    } else {
      const uint32_t mask = r.Below(5) == 0 ? 0u : (r.Below(2) ? ~0u : 1u << r.Below(3));
      const vector3 at{c.minimum(r), Spread(r), c.minimum(r)};
      const float radius = r.Below(8) == 0 ? 0.0f : c.extent(r) * 2.0f;
      const Collision::Sphere sphere(at, radius);
      const vector3 d{(r.Unit() - 0.5f) * c.extent(r) * 4.0f, 0.0f, (r.Unit() - 0.5f) * 30.0f};
      const Collision::Segment segment(at, d);
      const float end = at.x + d.x;
      const auto sphereWalk = HeadWalk(span, sphere, mask, at.x - radius, at.x + radius);
      const auto segmentWalk = HeadWalk(span, segment, mask, std::min(at.x, end), std::max(at.x, end));
      if (during == During::kNothing) {
        std::vector<void*> found;
        span.Query(sphere, mask, found);
        ASSERT_EQ(Tags(found), sphereWalk) << c.name << " sphere at step " << step;
        found.clear();
        span.Query(segment, mask, found);
        ASSERT_EQ(Tags(found), segmentWalk) << c.name << " segment at step " << step;
        int near = shapes.Below(static_cast<int>(proxies.size()));
        while (!proxies[near]) near = (near + 1) % static_cast<int>(proxies.size());
        const Collision::Segment awkward = AwkwardSegment(shapes, at, boxes[near], c.extent(shapes) * 4.0f + 1.0f);
        // The X range as the query takes it: an end that is not a number ends it or starts it at the head.
        const float ox = awkward.origin.x, ex = ox + awkward.direction.x;
        const auto awkwardWalk = HeadWalk(span, awkward, mask, ox < ex ? ox : ex, ox < ex ? ex : ox);
        found.clear();
        span.Query(awkward, mask, found);
        ASSERT_EQ(Tags(found), awkwardWalk) << c.name << " awkward segment at step " << step;
        if (step % 20 == 0) {
          // The counters choose the axis as the span does: Z when X needed more tests last time.
          const bool alongZ = sweptX > sweptZ;
          int32_t tests = 0;
          const auto expected = SweepWalk(alongZ ? orderZ.Order() : orderX.Order(), alongZ ? 1 : 0, boxes, proxies, tests);
          if (alongZ) {
            sweptZ = tests;
            --sweptX;
          } else {
            sweptX = tests;
            --sweptZ;
          }
          ASSERT_NO_FATAL_FAILURE(ExpectSweep(span, expected, sweptX, sweptZ, c.name, step));
        }
      } else if (during == During::kChanges && alive > 2) {
        // Each proxy the query gives must be the next one the walk reaches in the lists as they now
        // stand: the first after the one given before that lies in range and passes the test.
        const float lo = at.x - radius, hi = at.x + radius;
        auto expectedFrom = [&](std::size_t from) {
          const std::vector<int>& list = orderX.Order();
          for (std::size_t i = from; i < list.size() && boxes[list[i]].min.x <= hi; ++i) {
            if (boxes[list[i]].max.x >= lo && Collision::Intersect(*proxies[list[i]], sphere, mask)) return list[i];
          }
          return -1;
        };
        auto after = [&](int id) {
          const std::vector<int>& list = orderX.Order();
          return static_cast<std::size_t>(std::find(list.begin(), list.end(), id) - list.begin()) + 1;
        };
        int last = -1, given = 0;
        span.QueryEach(sphere, mask, [&](Span::Proxy* p) {
          const int id = Tag(p);
          ASSERT_EQ(id, expectedFrom(last < 0 ? 0 : after(last))) << c.name << " changes at step " << step;
          last = id;
          // A proxy moved back is met again: a budget keeps the walk finite.
          if (++given > 12) return;
          switch (r.Below(5)) {
            case 0:  // several new proxies, enough to outgrow the lists' storage now and then
              for (int k = r.Below(4); k >= 0; --k, ++alive) create();
              break;
            case 1:
            case 2: {  // one before or after the proxy given
              if (alive <= 3) break;
              int other = live();
              if (other != id) {
                remove(other);
                --alive;
              }
              break;
            }
            default: {  // the proxy given or another one moves, maybe far
              const int moved = r.Below(2) ? id : live();
              boxes[moved] = makeBox();
              proxies[moved]->Update(boxes[moved]);
              orderX.Update(moved, boxes);
              orderZ.Update(moved, boxes);
            }
          }
        });
        ASSERT_EQ(expectedFrom(last < 0 ? 0 : after(last)), -1) << c.name << " changes ended early at step " << step;
      } else if (during == During::kRemovals && alive > 2) {
        // Each result removes the proxy two places further on, if there is one. The reference walks
        // a copy of the X order from its head with the same removals.
        std::vector<int> list = orderX.Order(), expected;
        const float lo = at.x - radius, hi = at.x + radius;
        for (std::size_t i = 0; i < list.size() && boxes[list[i]].min.x <= hi; ++i) {
          if (boxes[list[i]].max.x < lo || !Collision::Intersect(*proxies[list[i]], sphere, mask)) continue;
          expected.push_back(list[i]);
          if (i + 2 < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i + 2));
        }
        std::vector<int> found;
        span.QueryEach(sphere, mask, [&](Span::Proxy* p) {
          found.push_back(Tag(p));
          if (p->nextX() && p->nextX()->nextX()) {
            remove(Tag(p->nextX()->nextX()));
            --alive;
          }
        });
        ASSERT_EQ(found, expected) << c.name << " removals at step " << step;
      }
    }
    ASSERT_EQ(ListX(span), orderX.Order()) << c.name << " X list at step " << step;
    ASSERT_EQ(ListZ(span), orderZ.Order()) << c.name << " Z list at step " << step;
  }
  if (grid != nullptr) *grid += span.gridQueries();
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"spread ship-sized boxes", 11, 300, Spread, ShipSized},
      {"many near-equal minima", 23, 200, OnAFewValues, ShipSized},
      {"all minima equal", 29, 60, [](Random&) { return 2.0f; }, Equal},
      {"tiny, huge and empty boxes", 37, 300, Spread, TinyAndHuge},
      {"near-equal minima of very different sizes", 41, 200, OnAFewValues, TinyAndHuge},
      {"two long runs of equal minima", 43, 300, OnTwoValues, ShipSized},
      {"a fleet that grows and dies away", 47, 200, Spread, ShipSized, 1400},
      {"long runs of equal minima that grow and die away", 53, 200, OnTwoValues, ShipSized, 1400},
  };
  return cases;
}

TEST(SpanOrderTest, ListsAndQueriesEqualTheWalksFromTheHead) {
  // The second segment query of each step finds the lists unchanged: most of those go through
  // the grid.
  uint64_t grid = 0;
  for (const Case& c : Cases()) RunHistory(c, During::kNothing, &grid);
  EXPECT_GT(grid, 2000u);
}

TEST(SpanOrderTest, RemovalsDuringAQueryWalkOnLikeTheWalkFromTheHead) {
  for (const Case& c : Cases()) RunHistory(c, During::kRemovals);
}

TEST(SpanOrderTest, ChangesDuringAQueryWalkOnLikeTheWalkFromTheHead) {
  for (const Case& c : Cases()) RunHistory(c, During::kChanges);
}

// Segment queries among boxes whose bounds off the minima are infinite, not numbers or inside out,
// all on a few values so that segment ends fall on faces and corners: the box tests turn down only
// what the walk's test turns down.
TEST(SpanOrderTest, SegmentQueriesAmongOddBoundsEqualTheWalk) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  Random r(61);
  Span span;
  span.SetSegmentGridFrom(0);
  std::vector<AABB> boxes;
  std::vector<std::unique_ptr<Span::Proxy>> proxies;
  auto onGrid = [&r] { return static_cast<float>(r.Below(5)) * 2.0f; };
  for (int id = 0; id < 150; ++id) {
    const float x = onGrid(), y = onGrid(), z = onGrid();
    AABB box({x, y, z}, {x + onGrid(), y + onGrid(), z + onGrid()});
    // Any bound but the listed minima: not a number, infinite either way, or past the other end.
    float* odd[] = {&box.max.x, &box.min.y, &box.max.y, &box.max.z};
    if (r.Below(3) == 0) {
      const float values[] = {kNan, kInf, -kInf, -3.0f};
      *odd[r.Below(4)] = values[r.Below(4)];
    }
    boxes.push_back(box);
    proxies.push_back(span.CreateProxy(box, User(id)));
    proxies.back()->categoryBits = 1u << r.Below(2);
  }
  for (int q = 0; q < 3000; ++q) {
    const AABB& near = boxes[r.Below(static_cast<int>(boxes.size()))];
    const vector3 at{onGrid(), onGrid(), onGrid()};
    const Collision::Segment segment =
        r.Below(2) ? AwkwardSegment(r, at, near, 8.0f) : Collision::Segment(at, {onGrid() - 4.0f, onGrid() - 4.0f, onGrid() - 4.0f});
    const uint32_t mask = r.Below(4) == 0 ? 1u : ~0u;
    const float ox = segment.origin.x, ex = ox + segment.direction.x;
    std::vector<void*> found;
    span.Query(segment, mask, found);
    ASSERT_EQ(Tags(found), HeadWalk(span, segment, mask, ox < ex ? ox : ex, ox < ex ? ex : ox)) << "query " << q;
  }
  // Queries of the unchanged lists after the first: those not crossing much of the grid use it.
  EXPECT_GT(span.gridQueries(), 500u);
}

// Boxes all on one minimum across, where a grid cannot be made, and boxes spread across, where a
// proxy that leaves is only marked in the grid: proxies leave between the queries, which must
// still equal the walk.
TEST(SpanOrderTest, SegmentQueriesAroundProxiesLeavingEqualTheWalk) {
  for (const bool spread : {false, true}) {
    Random r(spread ? 67 : 65);
    Span span;
    span.SetSegmentGridFrom(0);
    std::vector<std::unique_ptr<Span::Proxy>> proxies;
    for (int id = 0; id < 600; ++id) {
      const float x = r.Unit() * 1000.0f;
      const float y = spread ? r.Unit() * 1000.0f : 5.0f;
      const float z = spread ? r.Unit() * 1000.0f : -5.0f;
      proxies.push_back(span.CreateProxy(AABB({x, y, z}, {x + 10.0f, y + 10.0f, z + 10.0f}), User(id)));
    }
    for (int q = 0; q < 400; ++q) {
      if (q % 3 == 2) {
        // A proxy leaves, sometimes the one just found.
        std::unique_ptr<Span::Proxy>& leaving = proxies[static_cast<std::size_t>(r.Below(static_cast<int>(proxies.size())))];
        leaving.reset();
      }
      const vector3 at{r.Unit() * 1000.0f, spread ? r.Unit() * 1000.0f : 8.0f, spread ? r.Unit() * 1000.0f : -2.0f};
      const Collision::Segment segment(at, {(r.Unit() - 0.5f) * 200.0f, (r.Unit() - 0.5f) * 40.0f, (r.Unit() - 0.5f) * 40.0f});
      const float ox = segment.origin.x, ex = ox + segment.direction.x;
      const auto walk = HeadWalk(span, segment, ~0u, ox < ex ? ox : ex, ox < ex ? ex : ox);
      std::vector<void*> found;
      span.Query(segment, ~0u, found);
      ASSERT_EQ(Tags(found), walk) << (spread ? "spread" : "flat") << " query " << q;
    }
    if (spread) {
      EXPECT_GT(span.gridQueries(), 300u);
    } else {
      EXPECT_EQ(span.gridQueries(), 0u);
    }
  }
}

// Minima for moves made in batches between reads: few values (ties), both zeros, infinities.
float TiedSignedOrInfinite(Random& r) {
  const float inf = std::numeric_limits<float>::infinity();
  switch (r.Below(8)) {
    case 0: return r.Below(2) ? 0.0f : -0.0f;
    case 1: return r.Below(2) ? inf : -inf;
    case 2: return Spread(r) * 1e30f;
    default: return OnAFewValues(r);
  }
}

// Many moves between two reads of the lists, of few proxies or of all of them several times over,
// small steps of a fleet flying together, jumps, and moves back to where a proxy was: the lists
// read after each batch must be what the walk leaves after each move.
TEST(SpanOrderTest, MovesBetweenReadsLeaveTheOrderOfTheWalkAfterEachMove) {
  struct BatchCase {
    const char* name;
    uint32_t seed;
    int proxies;
    float (*minimum)(Random&);
  };
  for (const BatchCase& c : {BatchCase{"spread", 3, 200, Spread}, BatchCase{"near-equal", 7, 150, OnAFewValues},
                             BatchCase{"two values", 13, 120, OnTwoValues},
                             BatchCase{"zeros and infinities", 17, 150, TiedSignedOrInfinite}}) {
    Random r(c.seed);
    Span span;
    std::vector<AABB> boxes;
    std::vector<std::unique_ptr<Span::Proxy>> proxies;
    WalkedOrder orderX(0), orderZ(1);
    auto create = [&] {
      const int id = static_cast<int>(boxes.size());
      const float x = c.minimum(r), z = c.minimum(r);
      boxes.push_back(AABB({x, 0.0f, z}, {x + ShipSized(r), 1.0f, z + ShipSized(r)}));
      proxies.push_back(span.CreateProxy(boxes[id], User(id)));
      orderX.Insert(id, boxes);
      orderZ.Insert(id, boxes);
    };
    for (int i = 0; i < c.proxies; ++i) create();
    int merged = 0;
    for (int batch = 0; batch < 300; ++batch) {
      const int live = static_cast<int>(proxies.size());
      const int size = r.Below(4) == 0 ? 1 + r.Below(8) : 1 + r.Below(3 * c.proxies);
      merged += size * 16 >= c.proxies;
      // A fleet's step: the same small move for a run of proxies, or minima drawn anew.
      const float dx = (r.Unit() - 0.5f) * 2.0f, dz = r.Below(3) == 0 ? 0.0f : (r.Unit() - 0.5f) * 2.0f;
      for (int k = 0; k < size; ++k) {
        const int id = r.Below(live);
        if (!proxies[id]) continue;
        AABB& box = boxes[id];
        const AABB before = box;
        switch (r.Below(6)) {
          case 0: box.min.x = c.minimum(r), box.min.z = c.minimum(r); break;
          case 1: box.min.x = c.minimum(r); break;
          case 2: box.max.y += 1.0f; break;  // minima kept
          default: box.min.x += dx, box.min.z += dz;
        }
        box.max.x = std::max(box.max.x, box.min.x), box.max.z = std::max(box.max.z, box.min.z);
        proxies[id]->Update(box);
        orderX.Update(id, boxes);
        orderZ.Update(id, boxes);
        if (r.Below(5) == 0) {  // and straight back
          box = before;
          proxies[id]->Update(box);
          orderX.Update(id, boxes);
          orderZ.Update(id, boxes);
        }
      }
      ASSERT_EQ(ListX(span), orderX.Order()) << c.name << " X list after batch " << batch;
      ASSERT_EQ(ListZ(span), orderZ.Order()) << c.name << " Z list after batch " << batch;
      for (auto* p = span.headX(); p; p = p->nextX()) {
        ASSERT_EQ(p->bounds.min.x, boxes[Tag(p)].min.x);
        ASSERT_EQ(p->bounds.max.y, boxes[Tag(p)].max.y);
      }
      if (r.Below(4) == 0) {  // a removal and an insertion between batches
        const int id = r.Below(live);
        if (proxies[id]) {
          proxies[id].reset();
          orderX.Remove(id);
          orderZ.Remove(id);
        }
        create();
      }
    }
    EXPECT_GT(merged, 100) << c.name;
  }
}

// Fleets as walls across X, queried by segments of every kind (shots, lines of fire between the
// walls, along a wall, points, awkward ones, across the few boxes long along X far from their
// minima) among moves of a whole fleet, jumps, creations and removals, and in runs of queries with
// no change between them: each query gives the walk's result in the walk's order.
TEST(SpanOrderTest, SegmentQueriesAmongWallsEqualTheWalk) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  struct WallCase {
    const char* name;
    uint32_t seed;
    int proxies;
    float (*minimum)(Random&);
    float (*across)(Random&);
    float (*extent)(Random&);
    // One box in this many has a bound across infinite, not a number or past its other end.
    int odd;
  };
  // Two walls facing each other along X.
  const auto walls = [](Random& r) { return (r.Below(2) ? -60.0f : 40.0f) + r.Unit() * 20.0f; };
  const auto acrossAFew = [](Random& r) { return OnAFewValues(r) * 40.0f; };
  const WallCase cases[] = {
      {"two walls of ship-sized boxes", 71, 1500, walls, Spread, ShipSized, 0},
      {"near-equal minima on every axis", 73, 600, OnAFewValues, acrossAFew, ShipSized, 0},
      {"tiny, huge and empty boxes", 79, 1000, walls, Spread, TinyAndHuge, 0},
      {"odd bounds across", 83, 800, walls, Spread, ShipSized, 6},
      {"flat walls", 89, 700, walls, Spread, [](Random& r) { return r.Below(2) ? 0.0f : ShipSized(r); }, 0},
      // Larger ships among the many, a few times their size.
      {"crowded ships and cruisers", 97, 1200, walls, [](Random& r) { return Spread(r) * 0.2f; },
       [](Random& r) { return r.Below(10) ? ShipSized(r) : 40.0f + r.Unit() * 60.0f; }, 0},
  };
  for (const WallCase& c : cases) {
    Random r(c.seed);
    Span span;
    span.SetSegmentGridFrom(0);
    std::vector<AABB> boxes;
    std::vector<std::unique_ptr<Span::Proxy>> proxies;
    std::vector<int> live;
    auto makeBox = [&] {
      const float x = c.minimum(r), y = c.across(r), z = c.across(r);
      AABB box({x, y, z}, {x + c.extent(r), y + c.extent(r), z + c.extent(r)});
      // Now and then one of the few boxes long along X that a query checks one by one.
      if (r.Below(200) == 0) box.max.x = x + 16.0f * std::exp2(r.Unit() * 7.0f);
      if (c.odd != 0 && r.Below(c.odd) == 0) {
        // Not a number as a minimum of Z would leave the lists unsorted for the rest of the history
        // (every query then walks from the head, tested apart): not on that bound.
        float* across[] = {&box.min.y, &box.max.y, &box.max.z, &box.min.z};
        const float values[] = {kInf, -kInf, -1000.0f, kNan};
        const int which = r.Below(4);
        *across[which] = values[r.Below(which == 3 ? 3 : 4)];
      }
      return box;
    };
    auto create = [&] {
      const int id = static_cast<int>(boxes.size());
      boxes.push_back(makeBox());
      proxies.push_back(span.CreateProxy(boxes[id], User(id)));
      proxies[id]->categoryBits = 1u << r.Below(3);
      live.push_back(id);
    };
    auto anyLive = [&] { return live[static_cast<std::size_t>(r.Below(static_cast<int>(live.size())))]; };
    for (int i = 0; i < c.proxies; ++i) create();
    std::vector<int> longer;
    for (int step = 0; step < 1500; ++step) {
      switch (r.Below(8)) {
        case 0: {  // a fleet's step: every box moves a little, a few jump
          for (const int id : live) {
            AABB& box = boxes[id];
            const float dx = (r.Unit() - 0.5f) * 2.0f, dy = (r.Unit() - 0.5f) * 2.0f;
            box.min.x += dx, box.max.x += dx, box.min.y += dy, box.max.y += dy;
            if (r.Below(50) == 0) box = makeBox();
            proxies[id]->Update(box);
          }
          break;
        }
        case 1: {  // one box moves, maybe far
          const int id = anyLive();
          boxes[id] = makeBox();
          proxies[id]->Update(boxes[id]);
          break;
        }
        case 2: create(); break;
        case 3: {
          if (live.size() < 2) break;
          const std::size_t k = static_cast<std::size_t>(r.Below(static_cast<int>(live.size())));
          proxies[live[k]].reset();
          live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
        default: {  // a run of queries with no change between them
          for (int q = r.Below(6); q >= 0; --q) {
            const AABB& near = boxes[anyLive()];
            const AABB& far = boxes[anyLive()];
            const vector3 at{near.min.x, near.min.y, near.min.z};
            Collision::Segment segment;
            // One of the boxes longer along X than any ship-sized one, and a point inside it far along.
            longer.clear();
            for (const int id : live) {
              if (boxes[id].max.x - boxes[id].min.x > 16.0f) longer.push_back(id);
            }
            const AABB& longest = longer.empty() ? near : boxes[longer[static_cast<std::size_t>(r.Below(static_cast<int>(longer.size())))]];
            const vector3 along{longest.min.x + (longest.max.x - longest.min.x) * r.Unit(),
                                (longest.min.y + longest.max.y) * 0.5f, (longest.min.z + longest.max.z) * 0.5f};
            switch (r.Below(7)) {
              case 6:  // across a long box far from its minimum
                segment = {along, {(r.Unit() - 0.5f) * 4.0f, (r.Unit() - 0.5f) * 40.0f, (r.Unit() - 0.5f) * 40.0f}};
                break;
              case 0:  // a shot's step
                segment = {at, {(r.Unit() - 0.5f) * 60.0f, (r.Unit() - 0.5f) * 60.0f, (r.Unit() - 0.5f) * 60.0f}};
                break;
              case 1:  // a line of fire to another box, maybe in the other wall
                segment = {at, vector3{far.max.x, far.max.y, far.max.z} - at};
                break;
              case 2:  // along the wall
                segment = {at, {0.0f, (r.Unit() - 0.5f) * 4000.0f, (r.Unit() - 0.5f) * 400.0f}};
                break;
              case 3: segment = {at, {}}; break;
              default: segment = AwkwardSegment(r, at, near, c.extent(r) * 4.0f + 1.0f);
            }
            const uint32_t mask = r.Below(5) == 0 ? 1u << r.Below(3) : ~0u;
            const float ox = segment.origin.x, ex = ox + segment.direction.x;
            const auto walk = HeadWalk(span, segment, mask, ox < ex ? ox : ex, ox < ex ? ex : ox);
            std::vector<void*> found;
            span.Query(segment, mask, found);
            ASSERT_EQ(Tags(found), walk) << c.name << " step " << step;
          }
        }
      }
    }
    // The queries of a run after its first mostly go through the grid.
    EXPECT_GT(span.gridQueries(), 500u) << c.name;
  }
}

TEST(SpanOrderTest, AMinimumThatIsNotANumberKeepsTheListsAsTheWalkLeavesThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Random r(5);
  Span span;
  std::vector<AABB> boxes;
  std::vector<std::unique_ptr<Span::Proxy>> proxies;
  WalkedOrder orderX(0), orderZ(1);
  for (int id = 0; id < 40; ++id) {
    const float x = Spread(r), z = Spread(r);
    boxes.push_back(AABB({x, 0, z}, {x + 10, 1, z + 10}));
    proxies.push_back(span.CreateProxy(boxes[id], User(id)));
    orderX.Insert(id, boxes);
    orderZ.Insert(id, boxes);
  }
  for (int step = 0; step < 600; ++step) {
    const int id = r.Below(40);
    const float x = step % 50 == 7 ? nan : Spread(r), z = step % 70 == 3 ? nan : Spread(r);
    boxes[id] = AABB({x, 0, z}, {x + 10, 1, z + 10});
    proxies[id]->Update(boxes[id]);
    orderX.Update(id, boxes);
    orderZ.Update(id, boxes);
    ASSERT_EQ(ListX(span), orderX.Order()) << "step " << step;
    ASSERT_EQ(ListZ(span), orderZ.Order()) << "step " << step;
    const Collision::Sphere sphere({Spread(r), 0.5f, Spread(r)}, 300.0f);
    std::vector<void*> found;
    span.Query(sphere, ~0u, found);
    ASSERT_EQ(Tags(found), HeadWalk(span, sphere, ~0u, sphere.center.x - 300.0f, sphere.center.x + 300.0f));
  }
}

}  // namespace

// Sweeps of crowds whose boxes meet about half their neighbours along the swept axis, so that every
// run of four later places meets in every pattern, with groups and categories, bounds across that
// are not numbers, and (in some cases) minima that are not numbers, leaving lists the sweep cannot
// search: each sweep's pairs, their order and the counters must be the walk's.
TEST(SpanOrderTest, SweepsOfHalfMeetingCrowdsEqualTheWalk) {
  struct SweepCase {
    const char* name;
    uint32_t seed;
    int proxies;
    // Every this many moves a minimum is not a number for a while (0: never).
    int unordered;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const SweepCase& c : {SweepCase{"a small crowd", 71, 40, 0}, SweepCase{"a crowd of one block and more", 73, 90, 0},
                             SweepCase{"a few boxes", 79, 5, 0}, SweepCase{"a crowd with unordered minima", 83, 50, 9}}) {
    Random r(c.seed);
    Span span;
    std::vector<AABB> boxes;
    std::vector<std::unique_ptr<Span::Proxy>> proxies;
    WalkedOrder orderX(0), orderZ(1);
    auto makeBox = [&](int move) {
      const float x = OnAFewValues(r) * 10.0f, z = r.Unit() * 40.0f, y = r.Unit() * 20.0f;
      AABB box({x, y, z}, {x + (r.Below(8) == 0 ? 0.0f : 10.0f + r.Unit() * 30.0f), y + ShipSized(r), z + 10.0f + r.Unit() * 30.0f});
      if (r.Below(40) == 0) (r.Below(2) ? box.min.y : box.max.z) = nan;
      if (c.unordered != 0 && move % c.unordered == 0) (r.Below(2) ? box.min.x : box.min.z) = nan;
      return box;
    };
    for (int id = 0; id < c.proxies; ++id) {
      boxes.push_back(makeBox(1));
      proxies.push_back(span.CreateProxy(boxes[id], User(id)));
      proxies[id]->groupId = r.Below(4);
      proxies[id]->categoryBits = 1u << r.Below(3);
      proxies[id]->maskBits = r.Below(3) == 0 ? 1u << r.Below(3) : ~0u;
      orderX.Insert(id, boxes);
      orderZ.Insert(id, boxes);
    }
    int32_t sweptX = 0, sweptZ = 0;
    std::size_t pairsSeen = 0;
    for (int step = 0; step < 400; ++step) {
      for (int k = r.Below(4); k >= 0; --k) {
        const int id = r.Below(c.proxies);
        boxes[id] = makeBox(step * 4 + k);
        proxies[id]->Update(boxes[id]);
        orderX.Update(id, boxes);
        orderZ.Update(id, boxes);
      }
      const bool alongZ = sweptX > sweptZ;
      int32_t tests = 0;
      const auto expected = SweepWalk(alongZ ? orderZ.Order() : orderX.Order(), alongZ ? 1 : 0, boxes, proxies, tests);
      (alongZ ? sweptZ : sweptX) = tests;
      --(alongZ ? sweptX : sweptZ);
      ASSERT_NO_FATAL_FAILURE(ExpectSweep(span, expected, sweptX, sweptZ, c.name, step));
      pairsSeen += expected.size();
    }
    EXPECT_GT(pairsSeen, static_cast<std::size_t>(c.proxies) * 40) << c.name;
  }
}

// Spans of very different sizes sweep in turn, and now and then within another's sweep (from the
// hand-over of its pairs): each sweep's pairs, order and counters stay the walk's, whatever the
// sweeps before it or around it left behind. The crowds take the banded, the copied and the
// plain ways.
TEST(SpanOrderTest, SpansSweepingInTurnAndWithinEachOtherEqualTheWalk) {
  struct Crowd {
    const char* name;
    int proxies;
    // Boxes along X this long at most: long ones make walls that every sweep tests many times.
    float length;
    // How far the boxes spread along Y (along Z at most 60 but for these): walls along both
    // listed axes spread far along Y take the banded sweep.
    float across;
  };
  struct Tracked {
    const Crowd* crowd;
    Span span;
    std::vector<AABB> boxes;
    std::vector<std::unique_ptr<Span::Proxy>> proxies;
    WalkedOrder orderX{0}, orderZ{1};
    int32_t sweptX = 0, sweptZ = 0;
    // The walk's pairs of the next sweep, and the counters it leaves.
    std::vector<std::pair<int, int>> Expected() {
      const bool alongZ = sweptX > sweptZ;
      int32_t tests = 0;
      auto expected = SweepWalk(alongZ ? orderZ.Order() : orderX.Order(), alongZ ? 1 : 0, boxes, proxies, tests);
      (alongZ ? sweptZ : sweptX) = tests;
      --(alongZ ? sweptX : sweptZ);
      return expected;
    }
  };
  const Crowd crowds[] = {{"a wall of long boxes spread across", 260, 600.0f, 3000.0f},
                          {"a few boxes", 3, 30.0f, 60.0f},
                          {"a crowd of ship-sized boxes", 120, 15.0f, 60.0f},
                          {"an empty span", 0, 1.0f, 60.0f},
                          {"a wall of long boxes", 200, 600.0f, 60.0f},
                          {"a crowd of one block and more", 90, 40.0f, 60.0f}};
  Random r(97);
  auto makeBox = [&](const Crowd& c) {
    const bool spread = c.across > 60.0f;
    const float x = r.Unit() * 400.0f, z = r.Unit() * (spread ? 400.0f : 60.0f), y = r.Unit() * c.across;
    return AABB({x, y, z}, {x + r.Unit() * c.length, y + ShipSized(r), z + (spread ? r.Unit() * c.length : 5.0f + r.Unit() * 20.0f)});
  };
  std::vector<std::unique_ptr<Tracked>> spans;
  for (const Crowd& c : crowds) {
    auto t = std::make_unique<Tracked>();
    t->crowd = &c;
    for (int id = 0; id < c.proxies; ++id) {
      t->boxes.push_back(makeBox(c));
      t->proxies.push_back(t->span.CreateProxy(t->boxes[id], User(id)));
      t->proxies[id]->categoryBits = 1u << r.Below(2);
      t->proxies[id]->maskBits = r.Below(4) == 0 ? 1u : ~0u;
      t->orderX.Insert(id, t->boxes);
      t->orderZ.Insert(id, t->boxes);
    }
    spans.push_back(std::move(t));
  }
  std::size_t pairsSeen = 0;
  int nestedSweeps = 0;
  for (int step = 0; step < 120; ++step) {
    for (auto& t : spans) {
      for (int k = t->crowd->proxies == 0 ? -1 : r.Below(6); k >= 0; --k) {
        const int id = r.Below(t->crowd->proxies);
        t->boxes[id] = makeBox(*t->crowd);
        t->proxies[id]->Update(t->boxes[id]);
        t->orderX.Update(id, t->boxes);
        t->orderZ.Update(id, t->boxes);
      }
    }
    // Every third step the first span to sweep hands its pairs over one at a time, and at its
    // first pair every other span sweeps.
    const std::size_t outer = static_cast<std::size_t>(step) % spans.size();
    const bool nest = step % 3 == 0;
    for (std::size_t n = 0; n < spans.size(); ++n) {
      Tracked& t = *spans[(outer + n) % spans.size()];
      if (n > 0 && nest) break;
      const auto expected = t.Expected();
      std::vector<std::pair<int, int>> got;
      bool nested = false;
      t.span.DetectCollisionsInBlocks<1>([&](const std::pair<void*, void*>* pairs, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) got.emplace_back(Tag(pairs[k].first), Tag(pairs[k].second));
        if (!nest || nested) return;
        nested = true;
        for (std::size_t m = 1; m < spans.size(); ++m) {
          Tracked& inner = *spans[(outer + m) % spans.size()];
          const auto innerExpected = inner.Expected();
          ASSERT_NO_FATAL_FAILURE(ExpectSweep(inner.span, innerExpected, inner.sweptX, inner.sweptZ,
                                              std::string(inner.crowd->name) + " within a sweep", step));
          ++nestedSweeps;
        }
      });
      ASSERT_EQ(got, expected) << t.crowd->name << " sweep at step " << step;
      ASSERT_EQ(t.span.testsX(), t.sweptX) << t.crowd->name << " step " << step;
      ASSERT_EQ(t.span.testsZ(), t.sweptZ) << t.crowd->name << " step " << step;
      // A sweep that met nothing handed nothing over, and the others sweep in turn after it.
      if (nest && !nested) {
        for (std::size_t m = 1; m < spans.size(); ++m) {
          Tracked& next = *spans[(outer + m) % spans.size()];
          const auto nextExpected = next.Expected();
          ASSERT_NO_FATAL_FAILURE(ExpectSweep(next.span, nextExpected, next.sweptX, next.sweptZ, next.crowd->name, step));
        }
      }
      pairsSeen += expected.size();
    }
  }
  EXPECT_GT(pairsSeen, 10000u);
  EXPECT_GE(nestedSweeps, 10 * static_cast<int>(spans.size() - 1));
}

// A box that grew and still counted among shorter ones would start a query past it. A crowd of one
// extent class makes that class bound the queries' start, and a few more boxes than a query checks
// one by one, whose maxima stay at the query's lower bound, run together through lengths of the
// classes around theirs, a class at a time and several at once.
TEST(SpanOrderTest, QueriesFindBoxesWhoseLengthsRunThroughTheClassesAroundACrowds) {
  // Lengths in the crowd's class bound: one class up and back, one down and back, two and three
  // down, far up and down, and steps from class to class.
  const double lengths[] = {0.75, 1.5, 0.75, 0.4, 0.75, 0.4, 1.5, 0.75, 0.4, 0.2, 0.75, 0.1, 3.0, 0.06,
                            1.2,  0.6, 0.3,  0.6, 1.2,  2.4, 4.8, 2.4,  1.2, 0.6, 0.3,  1.2, 0.15};
  constexpr int kCrowd = 16;
  constexpr int kRunning = 10;
  Random r(67);
  for (const int k : {-18, -3, 0, 7, 20, 38}) {
    const double bound = std::ldexp(1.0, k);
    for (const double at : {0.0, -2.5, 1000.25, 5.0}) {
      const auto lo = static_cast<float>(at * bound);
      OpenSpan span;
      std::vector<std::unique_ptr<Span::Proxy>> proxies;
      // The crowd: boxes of the class below the bound, around lo, none reaching it.
      for (int i = 0; i < kCrowd; ++i) {
        const auto max = static_cast<float>(static_cast<double>(lo) - bound * (0.1 + 2.0 * r.Unit()));
        const auto min = static_cast<float>(static_cast<double>(max) - bound * (0.55 + 0.4 * r.Unit()));
        proxies.push_back(span.CreateProxy(AABB({min, -1.0f, -1.0f}, {max, 1.0f, 1.0f}), User(i)));
      }
      std::vector<int> running;
      auto boxOf = [&](double length) {
        const auto min = static_cast<float>(static_cast<double>(lo) - bound * length * (1.0 - 0.05 * r.Unit()));
        return AABB({min, -1.0f, -1.0f}, {lo, 1.0f, 1.0f});
      };
      for (int i = 0; i < kRunning; ++i) {
        proxies.push_back(span.CreateProxy(boxOf(lengths[0]), User(kCrowd + i)));
        running.push_back(kCrowd + i);
      }
      for (const double length : lengths) {
        for (int i = 0; i < kRunning; ++i) proxies[kCrowd + i]->Update(boxOf(length));
        const Collision::Sphere point({lo, 0.0f, 0.0f}, 0.0f);
        std::vector<void*> found;
        span.Query(point, ~0u, found);
        const auto expected = HeadWalk(span, point, ~0u, lo, lo);
        ASSERT_EQ(Tags(found), expected) << "bound 2^" << k << " lo " << lo << " length " << length;
        std::vector<int> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, running) << "bound 2^" << k << " lo " << lo << " length " << length;
      }
    }
  }
}

// A query starts its walk at its lower bound less the bound of the extent class that stops being
// checked box by box. Boxes whose extent lies one step below that bound and whose maximum lies at
// or just past the query's lower bound are the ones a start too far on would drop, at every
// magnitude of the bound against the position (where the difference rounds).
TEST(SpanOrderTest, QueriesFindBoxesJustShorterThanTheirClassBoundEndingAtTheLowerBound) {
  Random r(61);
  const float los[] = {0.0f, 1e-30f, -3.5f, 1000.25f, 7e6f, -2e9f, 1e11f};
  const int exponents[] = {-20, -5, 0, 3, 10, 20, 30, 40};
  int tried = 0;
  for (const float lo : los) {
    for (const int k : exponents) {
      const double bound = std::ldexp(1.0, k);
      OpenSpan span;
      std::vector<std::unique_ptr<Span::Proxy>> proxies;
      int reaching = 0;
      auto add = [&](float min, float max) {
        proxies.push_back(span.CreateProxy(AABB({min, -1.0f, -1.0f}, {max, 1.0f, 1.0f}), User(static_cast<int>(proxies.size()))));
      };
      // The longest float extent below the bound, from a maximum at or a step past lo.
      auto longest = [bound](float max) {
        auto m = static_cast<float>(static_cast<double>(max) - bound);
        while (static_cast<double>(max) - static_cast<double>(m) >= bound) m = std::nextafter(m, max);
        return m;
      };
      bool inClass = true;
      for (int i = 0; i < 12; ++i) {
        float max = lo;
        for (int s = r.Below(3); s > 0; --s) max = std::nextafter(max, std::numeric_limits<float>::infinity());
        float min = longest(max);
        if (r.Below(3) == 0) min = std::nextafter(min, max);
        const double extent = static_cast<double>(max) - static_cast<double>(min);
        // Far from zero the floats cannot hold a short extent: the pair is not of this class.
        if (!(extent >= bound / 2)) inClass = false;
        add(min, max);
        ++reaching;
      }
      if (!inClass) continue;
      ++tried;
      // Boxes of the same class that end just short of lo, shorter ones all around, and a few longer
      // ones, checked one by one, reaching lo or not.
      for (int i = 0; i < 10; ++i) {
        const float max = std::nextafter(lo, -std::numeric_limits<float>::infinity());
        add(longest(max), max);
      }
      for (int i = 0; i < 40; ++i) {
        const auto at = static_cast<float>(static_cast<double>(lo) + (r.Unit() - 0.5) * 4.0 * bound);
        const auto max = static_cast<float>(static_cast<double>(at) + bound / 8 * r.Unit());
        add(at, max);
        reaching += at <= lo && max >= lo;
      }
      for (int i = 0; i < 3; ++i) {
        const auto min = static_cast<float>(static_cast<double>(lo) - bound * 40.0 * (1.0 + r.Unit()));
        const auto max = static_cast<float>(static_cast<double>(min) + bound * 40.0 * (r.Below(2) ? 2.5 : 0.5));
        add(min, max);
        reaching += min <= lo && max >= lo;
      }
      const Collision::Sphere point({lo, 0.0f, 0.0f}, 0.0f);
      const Collision::Segment across({lo, 0.0f, -0.5f}, {0.0f, 0.0f, 1.0f});
      std::vector<void*> found;
      span.Query(point, ~0u, found);
      const auto expected = HeadWalk(span, point, ~0u, lo, lo);
      ASSERT_EQ(Tags(found), expected) << "lo " << lo << " bound 2^" << k;
      ASSERT_EQ(static_cast<int>(expected.size()), reaching) << "lo " << lo << " bound 2^" << k;
      found.clear();
      span.Query(across, ~0u, found);
      ASSERT_EQ(Tags(found), HeadWalk(span, across, ~0u, lo, lo)) << "lo " << lo << " bound 2^" << k;
    }
  }
  EXPECT_GT(tried, 30);
}
