// The pair sweep reads the proxies' categories, masks, groups and users from copies it takes as it
// begins; these tables check, over random histories of awkward boxes whose categories, masks and
// groups change between sweeps without a box update, that it gives exactly the pairs, the order and
// the test counts of walking the swept list through the proxies themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/world/collision/span.h"
#include "support/lcg_random.h"

namespace sweeptest {
namespace {

using Collision::AABB;
using Collision::Internal::Span;

int Tag(const void* user) { return static_cast<int>(reinterpret_cast<intptr_t>(user)); }
void* User(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

// The walk of the swept list as the span's neighbours give it: each proxy against the later ones up
// to the first whose minimum passes its maximum, the later first.
std::vector<std::pair<int, int>> Walk(const Span& span, bool alongZ, int32_t& tests) {
  std::vector<const Span::Proxy*> order;
  for (const Span::Proxy* p = alongZ ? span.headZ() : span.headX(); p; p = alongZ ? p->nextZ() : p->nextX()) {
    order.push_back(p);
  }
  std::vector<std::pair<int, int>> pairs;
  tests = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const AABB& a = order[i]->bounds;
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const AABB& b = order[j]->bounds;
      if (alongZ ? b.min.z > a.max.z : b.min.x > a.max.x) break;
      ++tests;
      if (Collision::Intersect(*order[j], *order[i])) pairs.emplace_back(Tag(order[j]->user), Tag(order[i]->user));
    }
  }
  return pairs;
}

// The pairs of a sweep handed over in blocks of Pairs, joined; false when a block but the last is
// short, or the last empty. Each block is spoilt once read, as a consumer may.
template <std::size_t Pairs>
bool SweepInBlocks(const Span& span, std::vector<std::pair<int, int>>& got) {
  bool whole = true;
  bool ended = false;
  span.DetectCollisionsInBlocks<Pairs>([&](std::pair<void*, void*>* pairs, std::size_t count) {
    whole = whole && !ended && count > 0 && count <= Pairs;
    ended = count < Pairs;
    for (std::size_t k = 0; k < count; ++k) {
      got.emplace_back(Tag(pairs[k].first), Tag(pairs[k].second));
      pairs[k] = {User(-2), User(-2)};
    }
  });
  return whole;
}

// The ways to take a sweep's pairs: appended to a list, or in blocks of one, three, 64 or the
// span's own number.
constexpr int kWays = 5;

// One sweep of the span against the walk: pairs, order and both counters.
void ExpectSweepAsWalk(Span& span, const std::string& where, int way = 0) {
  const bool alongZ = span.testsX() > span.testsZ();
  int32_t tests = 0;
  const auto expected = Walk(span, alongZ, tests);
  const int32_t x = alongZ ? span.testsX() - 1 : tests, z = alongZ ? tests : span.testsZ() - 1;
  std::vector<std::pair<int, int>> got;
  if (way % kWays == 0) {
    std::vector<std::pair<void*, void*>> found;
    found.emplace_back(User(-1), User(-1));  // the sweep appends
    span.DetectCollisions(found);
    ASSERT_EQ(Tag(found[0].first), -1) << where;
    for (std::size_t k = 1; k < found.size(); ++k) got.emplace_back(Tag(found[k].first), Tag(found[k].second));
  } else {
    bool whole = false;
    switch (way % kWays) {
      case 1: whole = SweepInBlocks<1>(span, got); break;
      case 2: whole = SweepInBlocks<3>(span, got); break;
      case 3: whole = SweepInBlocks<64>(span, got); break;
      default: whole = SweepInBlocks<Span::kPairsPerBlock>(span, got); break;
    }
    ASSERT_TRUE(whole) << where << " in blocks, way " << way % kWays;
  }
  ASSERT_EQ(got, expected) << where << (alongZ ? " along Z" : " along X");
  ASSERT_EQ(span.testsX(), x) << where;
  ASSERT_EQ(span.testsZ(), z) << where;
}

using Random = vr2test::LcgRandom;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A coordinate and an extent on one axis.
using Coordinate = float (*)(Random&);
using Extent = float (*)(Random&);

float Wide(Random& r) { return r.Unit() * 2000.0f - 1000.0f; }
float Narrow(Random& r) { return r.Unit() * 40.0f; }
float Ship(Random& r) { return 5.0f + r.Unit() * 10.0f; }
// Few values: many equal minima, neighbours one step apart, both zeros, touching faces.
float Stepped(Random& r) {
  const float base = static_cast<float>(r.Below(8)) * 4.0f;
  switch (r.Below(4)) {
    case 0: return std::nextafter(base, 1e9f);
    case 1: return std::nextafter(base, -1e9f);
    case 2: return base == 0.0f ? -0.0f : base;
    default: return base;
  }
}
float SteppedExtent(Random& r) { return static_cast<float>(r.Below(3)) * 4.0f; }
float Mixed(Random& r) {
  switch (r.Below(12)) {
    case 0: return 0.0f;
    case 1: return 1e-7f * r.Unit();
    case 2: return 1e5f * r.Unit();
    case 3: return r.Below(3) == 0 ? 1e13f : 3000.0f;
    case 4: return -3.0f * r.Unit();  // minimum above maximum
    default: return 0.01f + r.Unit() * 20.0f;
  }
}

struct Case {
  std::string name;
  uint32_t seed;
  int proxies;
  Coordinate x, y, z;
  Extent ex, ey, ez;
  // One in this many boxes gets a bound that is infinite or not a number (never a minimum along X
  // or Z unless `nanMinima`); 0 for none.
  int odd = 0;
  bool nanMinima = false;
  // Counters set so that every sweep runs along X.
  bool alongX = false;
};

AABB MakeBox(const Case& c, Random& r) {
  const float x = c.x(r), y = c.y(r), z = c.z(r);
  AABB box({x, y, z}, {x + c.ex(r), y + c.ey(r), z + c.ez(r)});
  if (c.odd != 0 && r.Below(c.odd) == 0) {
    float* bounds[] = {&box.min.y, &box.max.y, &box.max.x, &box.max.z, &box.min.x, &box.min.z};
    const int which = r.Below(c.nanMinima ? 6 : 4);
    *bounds[which] = which >= 4 || r.Below(2) ? kNaN : (which == 0 ? -kInf : kInf);
  }
  return box;
}

// The game's spans go over cells only past a hundred tests per proxy, which crowds of a few
// hundred boxes seldom reach: the tests' spans go over cells sooner, so that the walk's answers
// are checked against the cells' wherever the boxes crowd. At this threshold the crowded cases
// go over cells in every sweep, and the cases that seldom crowd still walk.
constexpr int64_t kTestCellTestsPerProxy = 8;

void RunHistory(const Case& c) {
  Random r(c.seed);
  Span span;
  span.SetCellTestsPerProxy(kTestCellTestsPerProxy);
  std::vector<std::unique_ptr<Span::Proxy>> proxies;
  std::vector<int> live;
  // Ships, missiles, subsystems and fields of a few groups, or anything.
  auto assign = [&](Span::Proxy& p) {
    static const uint32_t kCategories[] = {0x01, 0x02, 0x08, 0x40, 0xFFFFFFFFu};
    static const uint32_t kMasks[] = {0x27, 0x49, 0x02, 0x02, 0xFFFFFFFFu};
    const int kind = r.Below(5);
    p.categoryBits = kCategories[kind];
    p.maskBits = kMasks[kind];
    p.groupId = r.Below(3) == 0 ? 1 + r.Below(3) : 0;
  };
  auto create = [&] {
    const int id = static_cast<int>(proxies.size());
    proxies.push_back(span.CreateProxy(MakeBox(c, r), User(id)));
    assign(*proxies.back());
    live.push_back(id);
  };
  for (int i = 0; i < c.proxies; ++i) create();
  if (c.alongX) span.SetTests(0, 1 << 30);
  const std::string& where = c.name;
  ASSERT_NO_FATAL_FAILURE(ExpectSweepAsWalk(span, where + " at the start"));
  for (int step = 0; step < 120; ++step) {
    // Between sweeps: moves (small drifts and jumps), creations and removals.
    for (int k = r.Below(30); k > 0 && !live.empty(); --k) {
      const int op = r.Below(10);
      const std::size_t at = static_cast<std::size_t>(r.Below(static_cast<int>(live.size())));
      Span::Proxy& p = *proxies[live[at]];
      if (op == 9) {
        // Categories, mask and group rewritten without a box update, as a ship's squadron changes.
        assign(p);
      } else if (op < 6) {
        AABB box = p.bounds;
        if (op == 0 || std::isnan(box.min.x) || std::isnan(box.min.z)) {
          box = MakeBox(c, r);
        } else {
          const float dx = (r.Unit() - 0.5f) * 4.0f, dz = (r.Unit() - 0.5f) * 4.0f;
          box.min.x += dx, box.max.x += dx, box.min.z += dz, box.max.z += dz;
        }
        p.Update(box);
      } else if (op < 8) {
        create();
      } else if (op == 8 && live.size() > 1) {
        proxies[live[at]].reset();
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSweepAsWalk(span, where + " step " + std::to_string(step), step));
  }
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Fleets as walls across X and Y: long runs overlapping along X, parted along Y.
      {"walls across X and Y", 3, 400, Wide, Wide, Narrow, Ship, Ship, Ship},
      {"ship-sized boxes in a cube", 5, 300, Wide, Wide, Wide, Ship, Ship, Ship},
      {"few values: equal minima, both zeros, touching faces", 7, 250, Stepped, Stepped, Stepped, SteppedExtent,
       SteppedExtent, SteppedExtent},
      {"boxes of very different sizes, some inside out", 11, 300, Wide, Wide, Wide, Mixed, Mixed, Mixed},
      {"equal minima of very different sizes", 13, 250, Stepped, Stepped, Stepped, Mixed, Mixed, Mixed},
      {"infinite and not-a-number bounds off the minima", 17, 300, Wide, Wide, Narrow, Ship, Mixed, Ship, 8},
      {"minima that are not numbers now and then", 19, 200, Wide, Wide, Narrow, Ship, Ship, Ship, 40, true},
      {"everything in one place", 23, 120, Narrow, Narrow, Narrow, Ship, Ship, Ship},
      {"a flat sheet", 29, 300, Wide, [](Random&) { return 0.0f; }, Wide, Ship, [](Random&) { return 0.0f; }, Ship},
  };
  return cases;
}

TEST(SweepTest, SweepsGiveTheWalksPairsOrderAndCounts) {
  for (const Case& c : Cases()) {
    RunHistory(c);
    if (HasFatalFailure()) return;
  }
}

// Crowds along both listed axes, spread across (the sweep then tests each box only against the
// boxes near it across): boxes that straddle two or more bands, huge, flat and inside-out ones,
// equal and touching bounds, bounds across that are infinite or not a number, and a crowd along X
// spread along Z.
TEST(SweepTest, CrowdedSweepsGiveTheWalksPairsOrderAndCounts) {
  auto flat = [](Random&) { return 0.0f; };
  auto tall = [](Random& r) { return r.Below(10) == 0 ? 100.0f * r.Unit() : 5.0f; };
  // Now and then a huge, flat, tiny or inside-out height among ship-sized ones.
  auto varied = [](Random& r) {
    switch (r.Below(50)) {
      case 0: return 1e13f;
      case 1: return 3000.0f;
      case 2: case 3: return 0.0f;
      case 4: return 1e-7f * r.Unit();
      case 5: case 6: return -3.0f * r.Unit();
      default: return 0.01f + r.Unit() * 20.0f;
    }
  };
  const std::vector<Case> cases = {
      {"a crowd spread along Y", 37, 400, Narrow, Wide, Narrow, Ship, Ship, Ship},
      {"a crowd along Y with boxes of very different heights", 41, 400, Narrow, Wide, Narrow, Ship, varied, Ship},
      {"a crowd along Y, some boxes straddling many bands", 43, 300, Narrow, Wide, Narrow, Ship, tall, Ship},
      {"a crowd along Y with bounds that are infinite or not numbers", 47, 300, Narrow, Wide, Narrow, Ship, Ship, Ship, 6},
      {"a crowd along Y of few values", 53, 300, Narrow, Stepped, Narrow, Ship, SteppedExtent, Ship},
      {"a crowd of flat boxes along Y", 59, 300, Narrow, Wide, Narrow, Ship, flat, Ship},
      {"a crowd along X spread along Z", 61, 400, Narrow, Narrow, Wide, Ship, Ship, Ship, 0, false, true},
      {"a crowd along X spread along Z, very different depths", 67, 300, Narrow, Narrow, Wide, Ship, Ship, varied, 0,
       false, true},
  };
  for (const Case& c : cases) {
    RunHistory(c);
    if (HasFatalFailure()) return;
  }
}

// Crowds along the swept axis spread over both axes across it, so that the sweep tests each box
// only against the boxes of the cells of a grid it touches: fleets as two walls across X and Y
// with long capsules along Z, apart and passing through each other; crowds along X and along Z;
// boxes of very different sizes, inside-out ones, flat ones, few values across and along, and
// bounds across that are infinite or not a number.
TEST(SweepTest, SweepsOverCellsGiveTheWalksPairsOrderAndCounts) {
  auto flat = [](Random&) { return 0.0f; };
  // Capsules of fighters: wide compared with their spacing along X and Y, long along Z.
  auto capsule = [](Random& r) { return 120.0f + r.Unit() * 80.0f; };
  auto longZ = [](Random& r) { return 300.0f + r.Unit() * 100.0f; };
  auto apart = [](Random& r) { return (r.Below(2) == 0 ? 0.0f : 1500.0f) + r.Unit() * 40.0f; };
  auto passing = [](Random& r) { return (r.Below(2) == 0 ? 0.0f : 250.0f) + r.Unit() * 40.0f; };
  auto across = [](Random& r) { return r.Unit() * 60.0f; };
  auto along = [](Random& r) { return r.Unit() * 120.0f; };
  // Across a few cells: boxes often meet across, so the test along the swept axis decides.
  auto near = [](Random& r) { return r.Unit() * 200.0f; };
  // Now and then a huge, flat, tiny or inside-out extent among ship-sized ones.
  auto varied = [](Random& r) {
    switch (r.Below(50)) {
      case 0: return 1e13f;
      case 1: return 300.0f;
      case 2: case 3: return 0.0f;
      case 4: return 1e-7f * r.Unit();
      case 5: case 6: return -3.0f * r.Unit();
      default: return 0.01f + r.Unit() * 20.0f;
    }
  };
  const std::vector<Case> cases = {
      {"two walls across X and Y, apart along Z", 71, 400, Wide, Wide, apart, capsule, capsule, longZ},
      {"two walls across X and Y passing through each other", 73, 400, Wide, Wide, passing, capsule, capsule, longZ},
      {"a crowd along X spread along Y and Z", 79, 400, Narrow, Wide, Wide, Ship, Ship, Ship, 0, false, true},
      {"a crowd along Z spread along Y and a little along X", 83, 400, across, Wide, along, Ship, Ship, Ship},
      {"a crowd along X of very different sizes across", 89, 400, Narrow, Wide, Wide, Ship, varied, varied, 0, false, true},
      {"a crowd along X with bounds across infinite or not numbers", 97, 300, Narrow, Wide, Wide, Ship, Ship, Ship, 6,
       false, true},
      {"a crowd along X of few values across", 101, 300, Narrow, Stepped, Stepped, Ship, SteppedExtent, SteppedExtent, 0,
       false, true},
      {"near-equal minima along X spread along Y and Z", 103, 300, Stepped, Wide, Wide, SteppedExtent, Ship, Ship, 0,
       false, true},
      {"a crowd along X, flat along Z", 107, 300, Narrow, Wide, Wide, Ship, Ship, flat, 0, false, true},
      {"a crowd along X, flat along Y and Z", 109, 300, Narrow, Wide, Wide, Ship, flat, flat, 0, false, true},
      {"a crowd along X, some boxes inside out or huge along it", 113, 300, Narrow, near, near, varied, Ship, Ship, 0, false,
       true},
  };
  for (const Case& c : cases) {
    RunHistory(c);
    if (HasFatalFailure()) return;
  }
}

// A box whose top is not a number meets every box reaching up to its bottom, however far above:
// a crowd along X and Z spread along Y, with one such box at the bottom or one whose bottom is
// infinite, sweep after sweep.
TEST(SweepTest, ACrowdWithABoundAcrossThatIsNotANumberOrInfinite) {
  for (const auto& [bottom, top] : {std::pair{0.0f, kNaN}, std::pair{-kInf, 0.0f}, std::pair{kNaN, 0.0f}}) {
    Span span;
    span.SetCellTestsPerProxy(kTestCellTestsPerProxy);
    std::vector<std::unique_ptr<Span::Proxy>> proxies;
    for (int i = 0; i < 200; ++i) {
      const float x = static_cast<float>(i % 7), y = static_cast<float>(i) * 10.0f;
      proxies.push_back(span.CreateProxy(AABB({x, y, 0}, {x + 10, y + 5, 10}), User(i)));
    }
    proxies.push_back(span.CreateProxy(AABB({3, bottom, 0}, {13, top, 10}), User(200)));
    for (int sweep = 0; sweep < 3; ++sweep) ASSERT_NO_FATAL_FAILURE(ExpectSweepAsWalk(span, std::to_string(top)));
  }
}

TEST(SweepTest, EmptyAndTinySpans) {
  for (int count = 0; count <= 3; ++count) {
    Span span;
    std::vector<std::unique_ptr<Span::Proxy>> proxies;
    for (int i = 0; i < count; ++i) {
      proxies.push_back(span.CreateProxy(AABB({0, 0, 0}, {1, 1, 1}), User(i)));
    }
    for (int way = 0; way < kWays; ++way) ASSERT_NO_FATAL_FAILURE(ExpectSweepAsWalk(span, std::to_string(count), way));
  }
}

// Counters set from a save decide the first axis, as they do for the walk.
TEST(SweepTest, LoadedCountersChooseTheAxis) {
  Random r(31);
  const Case& c = Cases()[0];
  for (const auto& [x, z] : {std::pair{0, 0}, std::pair{5, 4}, std::pair{4, 5}, std::pair{-7, 1000000}}) {
    Span span;
    span.SetCellTestsPerProxy(kTestCellTestsPerProxy);
    std::vector<std::unique_ptr<Span::Proxy>> proxies;
    for (int i = 0; i < 200; ++i) proxies.push_back(span.CreateProxy(MakeBox(c, r), User(i)));
    span.SetTests(x, z);
    for (int sweep = 0; sweep < 4; ++sweep) ASSERT_NO_FATAL_FAILURE(ExpectSweepAsWalk(span, std::to_string(x)));
  }
}

// The run test of each width against the plain test of each place, over runs of every length
// from none to past two widths, from starts of each alignment: bounds drawn from a few values so
// that many touch, some not a number (which never separates) or infinite. For an upright run the
// maxima lie at or past the box's minimum, as in the sorted lists the sweep hands it.
TEST(SweepTest, RunTestsOfBothWidthsFindWhatThePlainTestFinds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {-2.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, nan, inf, -inf};
  constexpr std::size_t kLength = 64;
  vr2test::Lcg64Random r(0x5eed);
  int met = 0;
  int tried = 0;
  for (const bool upright : {false, true}) {
    for (int round = 0; round < 200; ++round) {
      std::vector<float> column[5];
      for (auto& c : column) {
        for (std::size_t k = 0; k < kLength; ++k) c.push_back(values[r.below(std::size(values))]);
      }
      const Collision::Internal::SweepRunBox box{values[r.below(std::size(values))], values[r.below(7)],
                                                 values[r.below(std::size(values))], values[r.below(7)],
                                                 values[r.below(std::size(values))]};
      if (upright) {
        for (float& m : column[0]) m = std::isnan(box.low) ? m : (m >= box.low ? m : box.low);
      }
      const Collision::Internal::SweepRunColumns columns{column[0].data(), column[1].data(), column[2].data(),
                                                         column[3].data(), column[4].data()};
      const std::size_t from = r.below(8);
      const std::size_t end = from + r.below(static_cast<uint32_t>(kLength - 4 - from));
      std::vector<uint32_t> plain;
      for (std::size_t j = from; j < end; ++j) {
        if (!(box.low > column[0][j]) && !(column[1][j] > box.highAcross) && !(box.lowAcross > column[2][j]) &&
            !(column[3][j] > box.highAlso) && !(box.lowAlso > column[4][j])) {
          plain.push_back(static_cast<uint32_t>(j));
        }
      }
      for (const int width : {4, 8}) {
        const Collision::Internal::SweepRunMeets meets = Collision::Internal::SweepRunTestOfWidth(upright, width);
        if (!meets) continue;
        std::vector<uint32_t> found(end - from + 4, 0xDEADu);
        found.resize(meets(columns, box, from, end, found.data()));
        EXPECT_EQ(found, plain) << "width " << width << (upright ? " upright" : "") << " round " << round;
        ++tried;
      }
      met += static_cast<int>(plain.size());
    }
  }
  EXPECT_GT(met, 200);
  // Both widths where the processor has eight lanes, as the sweep's choice of build says.
  EXPECT_EQ(tried, HasEightLanes() ? 800 : 400);
}

}  // namespace
}  // namespace sweeptest
