/*
 * Exercises a span that keeps box proxies in two lists sorted by minimum, one along X and one
 * along Z, and reports overlapping pairs by sweeping one of them. Each test creates proxies whose
 * user pointers address entries of a shared tag array, then reads back list order, pairs, query
 * hits or test counters. CreateProxy hands ownership to the caller and destroying a proxy takes it
 * out of the lists, so the tests hold even proxies they never touch again.
 */
#include "game/world/collision/span.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Collision::AABB;
using Collision::Internal::Span;

// Height is fixed at 0 to 1, so boxes made here always overlap along Y and only X and Z decide.
AABB Box(float x0, float z0, float x1, float z1) { return AABB({x0, 0.0f, z0}, {x1, 1.0f, z1}); }

int tags[8] = {0, 1, 2, 3, 4, 5, 6, 7};

std::vector<int> OrderX(const Span& span) {
  std::vector<int> order;
  for (auto* p = span.headX(); p; p = p->nextX()) order.push_back(*static_cast<int*>(p->user));
  return order;
}

// A sweep changes the span's counters even through a const reference, so the number of calls
// matters to tests that read them.
std::vector<std::pair<void*, void*>> Pairs(const Span& span) {
  std::vector<std::pair<void*, void*>> pairs;
  span.DetectCollisions(pairs);
  return pairs;
}

TEST(SpanTest, EmptyAndSingleSpansGiveNothing) {
  Span span;
  std::vector<void*> found;
  EXPECT_TRUE(Pairs(span).empty());
  span.Query(Collision::Sphere({}, 100.0f), ~0u, found);
  EXPECT_TRUE(found.empty());
  auto only = span.CreateProxy(Box(0, 0, 1, 1), &tags[0]);
  EXPECT_TRUE(Pairs(span).empty());
}

TEST(SpanTest, CategoriesMasksAndGroupsDecidePairs) {
  struct Side {
    uint32_t category, mask;
    int32_t group;
  };
  struct Case {
    Side a, b;
    bool pair;
  };
  const Side ship{0x01, 0x27, 0}, missile{0x02, 0x49, 0}, subsystem{0x08, 0x02, 0}, nebula{0x20, 0x01, 1},
      dust{0x10, 0x01, 1}, field{0x40, 0x02, 1};
  // Ship and subsystem fail on bits: 0x27 & 0x08 and 0x02 & 0x01 are both 0. Missile and subsystem
  // pass: 0x49 & 0x08 and 0x02 & 0x02 are both nonzero. The last two cases differ only in group:
  // sharing group 7 blocks the pair, while sharing group 0 does not.
  for (const Case& c : {Case{ship, subsystem, false}, Case{missile, subsystem, true}, Case{subsystem, missile, true},
                        Case{ship, nebula, true}, Case{nebula, dust, false}, Case{missile, field, true},
                        Case{{~0u, ~0u, 7}, {~0u, ~0u, 7}, false}, Case{{~0u, ~0u, 0}, {~0u, ~0u, 0}, true}}) {
    Span span;
    auto a = span.CreateProxy(Box(0, 0, 1, 1), &tags[0]);
    auto b = span.CreateProxy(Box(1, 1, 2, 2), &tags[1]);  // touching at a corner edge
    a->categoryBits = c.a.category, a->maskBits = c.a.mask, a->groupId = c.a.group;
    b->categoryBits = c.b.category, b->maskBits = c.b.mask, b->groupId = c.b.group;
    EXPECT_EQ(Pairs(span).size(), c.pair ? 1u : 0u) << c.a.category << " " << c.b.category;
  }
}

TEST(SpanTest, OverlapOnTheSweptAxisAloneIsNoPair) {
  Span span;
  auto a = span.CreateProxy(Box(0, 0, 1, 1), &tags[0]);
  auto b = span.CreateProxy(Box(0.5f, 5, 2, 6), &tags[1]);
  // Meets the first box along both X and Z, so only the Y test can reject it.
  auto c = span.CreateProxy(AABB({0.5f, 3.0f, 0.0f}, {2.0f, 4.0f, 1.0f}), &tags[2]);
  EXPECT_TRUE(Pairs(span).empty());
  // Stretching the minimum Z from 5 to 1 makes the box touch the first one's maximum of 1, and
  // touching counts as overlap.
  b->Update(Box(0.5f, 1, 2, 6));
  const auto pairs = Pairs(span);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0], (std::make_pair<void*, void*>(&tags[1], &tags[0])));  // later proxy first
}

// The box test against its plain short-circuit form, bound by bound: apart, touching, inside,
// and a not-a-number bound (which never separates) on each side of each axis.
TEST(SpanTest, BoxTestAnswersAsThePlainForm) {
  auto plain = [](const AABB& p, const AABB& q) {
    return !(p.min.x > q.max.x || q.min.x > p.max.x) && !(p.min.y > q.max.y || q.min.y > p.max.y) &&
           !(p.min.z > q.max.z || q.min.z > p.max.z);
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const AABB base({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  const float values[] = {-2.0f, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, nan};
  int overlapping = 0;
  for (int bound = 0; bound < 6; ++bound) {
    for (float v : values) {
      AABB other({0.25f, 0.25f, 0.25f}, {0.75f, 0.75f, 0.75f});
      // Bounds 0 to 2 pick the minimum's x, y, z and 3 to 5 the maximum's, which relies on the
      // three floats lying in that order.
      float* field = bound < 3 ? &other.min.x + bound : &other.max.x + (bound - 3);
      *field = v;
      for (const auto& [p, q] : {std::make_pair(base, other), std::make_pair(other, base)}) {
        EXPECT_EQ(Collision::Internal::Overlap(p, q), plain(p, q)) << "bound " << bound << " value " << v;
        overlapping += plain(p, q) ? 1 : 0;
      }
    }
  }
  // Both answers must occur among the 84 comparisons, or the agreement above would prove little.
  EXPECT_GT(overlapping, 0);
  EXPECT_LT(overlapping, 6 * 7 * 2);
}

TEST(SpanTest, InsertionAndResortingPlaceAmongEqualMinima) {
  Span span;
  std::vector<std::unique_ptr<Span::Proxy>> proxies;
  for (int i = 0; i < 4; ++i) proxies.push_back(span.CreateProxy(Box(float(i), 0, float(i) + 1, 1), &tags[i]));
  auto equal = span.CreateProxy(Box(2, 0, 3, 1), &tags[4]);
  EXPECT_EQ(OrderX(span), (std::vector<int>{0, 1, 4, 2, 3}));  // newest first among equals

  // A growing minimum stops in front of the first equal one, so 0 lands before 4; below, a
  // shrinking minimum stops behind the last equal one, so 3 lands after 1.
  proxies[0]->Update(Box(2, 0, 3, 1));  // grows past its successors
  EXPECT_EQ(OrderX(span), (std::vector<int>{1, 0, 4, 2, 3}));
  proxies[3]->Update(Box(1, 0, 2, 1));  // shrinks past its predecessors
  EXPECT_EQ(OrderX(span), (std::vector<int>{1, 3, 0, 4, 2}));
  proxies[1]->Update(Box(9, 0, 10, 1));
  EXPECT_EQ(OrderX(span), (std::vector<int>{3, 0, 4, 2, 1}));

  proxies[3].reset();  // the head leaves: its successor leads
  EXPECT_EQ(OrderX(span), (std::vector<int>{0, 4, 2, 1}));
  int inZ = 0;
  for (auto* p = span.headZ(); p; p = p->nextZ()) ++inZ;
  EXPECT_EQ(inZ, 4);
}

TEST(SpanTest, SweepAxisFollowsTheCounters) {
  Span span;
  std::vector<std::unique_ptr<Span::Proxy>> proxies;
  // Five boxes spread along Z but overlapping along X: ten X candidates, no Z candidates.
  for (int i = 0; i < 5; ++i) proxies.push_back(span.CreateProxy(Box(0, float(3 * i), 1, float(3 * i) + 1), &tags[i]));
  // Both counters start equal, and a tie sweeps X. The swept axis stores its candidate count, here
  // 5 * 4 / 2 = 10, and the other counter drops by one, from 0 to -1.
  Pairs(span);
  EXPECT_EQ(span.testsX(), 10);
  EXPECT_EQ(span.testsZ(), -1);
  // Three boxes join that overlap each other along Z: the Z sweep counts three.
  for (int i = 5; i < 8; ++i) proxies.push_back(span.CreateProxy(Box(float(5 * i), 20, float(5 * i) + 1, 21), &tags[i]));
  Pairs(span);
  EXPECT_EQ(span.testsZ(), 3);
  EXPECT_EQ(span.testsX(), 9);
  // The axis with the lower counter is swept, so X loses one per sweep until it equals Z at 3, and
  // the tie then goes to X.
  for (int expectX = 8; expectX >= 3; --expectX) {
    Pairs(span);  // Z again while X stays above 3
    EXPECT_EQ(span.testsX(), expectX);
    EXPECT_EQ(span.testsZ(), 3);
  }
  Pairs(span);  // X is measured again
  EXPECT_EQ(span.testsX(), 10);
  EXPECT_EQ(span.testsZ(), 2);
}

TEST(SpanTest, QueriesUseMasksAndAppend) {
  Span span;
  auto a = span.CreateProxy(Box(0, 0, 1, 1), &tags[0]);
  auto b = span.CreateProxy(Box(10, 0, 11, 1), &tags[1]);
  a->categoryBits = 0x01;
  b->categoryBits = 0x10;
  std::vector<void*> found{&tags[7]};
  span.Query(Collision::Sphere({0.5f, 0.5f, 0.5f}, 20.0f), 0, found);
  EXPECT_EQ(found.size(), 1u);
  // The sphere reaches both boxes, so the mask alone leaves out the first; the entry already in
  // the list must survive.
  span.Query(Collision::Sphere({0.5f, 0.5f, 0.5f}, 20.0f), 0x10, found);
  EXPECT_EQ(found, (std::vector<void*>{&tags[7], &tags[1]}));
  found.clear();
  // The segment starts beyond the second box, yet the first is listed first: hits are not ordered
  // along the segment.
  span.Query(Collision::Segment({12.0f, 0.5f, 0.5f}, {-12.0f, 0.0f, 0.0f}), ~0u, found);
  EXPECT_EQ(found, (std::vector<void*>{&tags[0], &tags[1]}));
}

TEST(SpanTest, TypedSpanDeliversObjects) {
  Collision::Span<int> span;
  auto a = span.CreateProxy(Box(0, 0, 1, 1), &tags[2]);
  auto b = span.CreateProxy(Box(0, 0, 1, 1), &tags[3]);
  std::vector<std::pair<int*, int*>> pairs;
  span.DetectCollisions(pairs);
  ASSERT_EQ(pairs.size(), 1u);
  // Summing 2 and 3 checks that both objects arrive without fixing their order within the pair.
  EXPECT_EQ(*pairs[0].first + *pairs[0].second, 5);
}

}  // namespace
