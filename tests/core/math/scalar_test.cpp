#include "core/math/color.h"
#include "core/math/interp.h"
#include "core/math/rect.h"
#include "core/math/scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

TEST(MathScalar, FastInvSqrt) {
  EXPECT_NEAR(fastInvSqrt(4.0f), 0.5, 0.001);
  EXPECT_NEAR(fastInvSqrt(1.0f), 1.0, 0.00001);
  // Two Newton steps from the bit-level guess: a few parts per million over the whole range.
  for (float x : {1e-30f, 1e-3f, 0.3f, 2.0f, 3.0f, 10.0f, 12345.0f, 1e20f, 3e38f}) {
    const double want = 1.0 / std::sqrt(double(x));
    EXPECT_NEAR(fastInvSqrt(x) / want, 1.0, 5e-6) << x;
  }
}

TEST(MathScalar, FastInvSqrtOfNegativeBitsIsDefined) {
  // The sign bit makes the integer guess wrap; that must stay defined behaviour (the sanitizer
  // build fails here otherwise). The values themselves mean nothing.
  for (float x : {-0.0f, -1.0f, -std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::quiet_NaN()}) {
    (void)fastInvSqrt(x);
  }
  SUCCEED();
}

TEST(MathScalar, SafeACosClampsItsArgument) {
  const double pi = std::numbers::pi;
  struct Case {
    float x;
    double want;
  };
  const Case cases[] = {{2.0f, 0.0},  {1.0f, 0.0},        {-1.0f, pi}, {-5.0f, pi},
                        {0.0f, pi / 2}, {0.5f, pi / 3}, {-0.5f, 2 * pi / 3}};
  for (const Case& c : cases) EXPECT_NEAR(safeACos(c.x), c.want, 1e-6) << c.x;
}

TEST(MathScalar, Clamp) {
  struct Case {
    float v, lo, hi, want;
  };
  const Case cases[] = {
      {5, 0, 1, 1}, {-5, 0, 1, 0}, {0.5f, 0, 1, 0.5f}, {0, 0, 1, 0}, {1, 0, 1, 1},
      // lo above hi: below lo gives lo, anything else hi.
      {-1, 2, 1, 2}, {1.5f, 2, 1, 2}, {2, 2, 1, 1}, {5, 2, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clamp(c.v, c.lo, c.hi), c.want) << c.v << " in [" << c.lo << ", " << c.hi << "]";
  }
  const unsigned char lo = 10, hi = 100;
  EXPECT_EQ(clamp<unsigned char>(200, lo, hi), 100);
  EXPECT_EQ(clamp<unsigned char>(3, lo, hi), 10);
  EXPECT_EQ(clamp<unsigned char>(50, lo, hi), 50);
}

TEST(MathRect, CollidesWhenOverlappingOrTouching) {
  const Rect_i a(0, 0, 10, 10);
  struct Case {
    Rect_i b;
    bool collides;
  };
  const Case cases[] = {
      {{10, 0, 5, 5}, true},    // shared edge
      {{11, 0, 5, 5}, false},
      {{0, 10, 5, 5}, true},
      {{0, 11, 5, 5}, false},
      {{-5, -5, 5, 5}, true},   // shared corner
      {{-6, -5, 5, 5}, false},
      {{2, 2, 3, 3}, true},     // inside
      {{-10, -10, 40, 40}, true},  // around
      {{3, -20, 2, 50}, true},  // crossing
      {{5, 5, INT32_MAX, INT32_MAX}, true},  // far edges beyond the 32-bit range
      {{INT32_MIN, 0, 5, 5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.Collides(c.b), c.collides) << c.b.x << "," << c.b.y;
    EXPECT_EQ(c.b.Collides(a), c.collides) << c.b.x << "," << c.b.y;
  }
}

TEST(MathRect, IntersectionRunsFromTheInnerEdgesOfBoth) {
  const Rect_i a(0, 0, 10, 10);
  struct Case {
    Rect_i b, expected;
  };
  const Case cases[] = {
      {{5, 5, 10, 10}, {5, 5, 5, 5}},
      {{2, 3, 4, 5}, {2, 3, 4, 5}},       // inside
      {{-5, -5, 30, 30}, {0, 0, 10, 10}},  // around
      {{10, 0, 5, 5}, {10, 0, 0, 5}},      // a shared edge: empty
      {{5, 5, INT32_MAX, INT32_MAX}, {5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.Intersection(c.b), c.expected) << c.b.x << "," << c.b.y;
    EXPECT_EQ(c.b.Intersection(a), c.expected) << c.b.x << "," << c.b.y;
  }
  const Rect_i huge(0, 0, INT32_MAX, INT32_MAX);
  EXPECT_EQ(huge.Intersection(Rect_i(5, 5, INT32_MAX, INT32_MAX)), Rect_i(5, 5, INT32_MAX - 5, INT32_MAX - 5));
}

TEST(MathColor, BytesInRgbaOrder) {
  const Color_4b c(1, 2, 3, 4);
  static_assert(sizeof(Color_4b) == 4);
  unsigned char bytes[4];
  std::memcpy(bytes, &c, 4);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 4);
}

TEST(MathInterp, MovesAtItsRateAndNeverOvershoots) {
  LinearInterp li;
  li.current = 0;
  li.target = 1;
  li.rate = 0.5f;
  const float rising[] = {0.5f, 1.0f, 1.0f};
  for (float want : rising) {
    li.Update(1);
    EXPECT_EQ(li.current, want);
  }

  li.SetTarget(-1, 4);  // 2 units in 4 s
  EXPECT_EQ(li.rate, -0.5f);
  EXPECT_EQ(li.current, 1.0f);
  const float falling[] = {0.0f, -1.0f, -1.0f};
  for (float want : falling) {
    li.Update(2);
    EXPECT_EQ(li.current, want);
  }
}

TEST(MathInterp, SetTargetEdgeCases) {
  LinearInterp li;
  li.current = 3;
  li.target = 3;
  li.rate = 0.25f;

  li.SetTarget(8, 0);  // zero time jumps at once
  EXPECT_EQ(li.current, 8.0f);
  EXPECT_EQ(li.target, 8.0f);

  li.SetTarget(8, 5);  // already there: the rate is kept
  EXPECT_EQ(li.rate, 0.25f);

  // A rate of 0 or of the wrong sign lands on the target at the first update, whichever side
  // the target is on.
  struct Case {
    float rate, target;
  };
  const Case cases[] = {{0, 4}, {0, -4}, {2, -4}, {-2, 4}};
  for (const Case& c : cases) {
    li.current = 0;
    li.target = c.target;
    li.rate = c.rate;
    li.Update(0.1f);
    EXPECT_EQ(li.current, c.target) << c.rate << " to " << c.target;
  }
}

}  // namespace
