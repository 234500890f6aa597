/*
 * Checks circle outlines that hide each other where they overlap. Circles, or spheres cut by a
 * level plane, are added first; computeIntersections then sorts them by x and takes from each
 * outline the angles lying inside another circle, and render draws what is left as line strips.
 * Angles are radians in the xz plane, with 0 along +x and a quarter turn along +z, while y is the
 * height. Most tests measure the remaining segments directly; the last puts a recording table in
 * place of the global one and reads the vertices drawn.
 */
#include "game/view/arcarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/rndtable.h"
#include "support/render/rndrecorder.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float degrees(float d) { return d * kPi / 180.0f; }

// Whether the arc's outline shows at the angle: the last segment containing it decides, as
// the splits append the pieces that stay.
bool shows(const ArcArray::Arc& arc, float angle) {
  // One visible segment holding the angle is enough. Both ends belong to a segment, so an angle
  // exactly on a cut still shows if the piece beside it is visible; pieces without length are
  // passed over.
  bool visible = false;
  for (const ArcArray::ArcSegment& g : arc.segments)
    if (g.start <= angle && angle <= g.end && g.end > g.start) visible = visible || g.visible;
  return visible;
}

// The sum is in radians, so an untouched circle gives 2 pi. Overlapping visible segments would be
// counted twice.
float visibleLength(const ArcArray::Arc& arc) {
  float sum = 0.0f;
  for (const ArcArray::ArcSegment& g : arc.segments)
    if (g.visible && g.end > g.start) sum += g.end - g.start;
  return sum;
}

const vector4 kWhite{1, 1, 1, 1};

TEST(ArcArrayTest, OverlappingCirclesEachLoseThePartInsideTheOther) {
  ArcArray arcs;
  // Added in reverse x order: the sort brings the left circle first.
  arcs.addCircle({1, 0, 0}, 1.0f, kWhite);
  arcs.addCircle({0, 0, 0}, 1.0f, kWhite);
  arcs.computeIntersections();
  ASSERT_EQ(arcs.arcs().size(), 2u);
  const ArcArray::Arc& left = arcs.arcs()[0];
  const ArcArray::Arc& right = arcs.arcs()[1];
  EXPECT_EQ(left.centre.x, 0.0f);
  // Each hides -60 to +60 degrees around the direction of the other centre.
  struct Case {
    // The angles stay 5 degrees away from the cuts at 60, 120, 240 and 300, so rounding cannot
    // decide a case. 0 and 359 test both sides of the left circle's gap, which runs through angle
    // 0.
    float angle;
    bool leftShows, rightShows;
  } const cases[] = {{0, false, true},     {55, false, true},  {65, true, true},  {90, true, true},
                     {115, true, true},    {125, true, false}, {180, true, false}, {235, true, false},
                     {245, true, true},    {295, true, true},  {305, false, true}, {359, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(shows(left, degrees(c.angle)), c.leftShows) << c.angle;
    EXPECT_EQ(shows(right, degrees(c.angle)), c.rightShows) << c.angle;
  }
  // With radius 1 and centres 1 apart the half angle is acos(0.5), 60 degrees. Each circle loses
  // 120 degrees and keeps 240, which is 4 pi / 3.
  EXPECT_NEAR(visibleLength(left), 4.0f * kPi / 3.0f, 1e-4f);
  EXPECT_NEAR(visibleLength(right), 4.0f * kPi / 3.0f, 1e-4f);
}

TEST(ArcArrayTest, InnerConcentricAndTouchingCircles) {
  // Concentric circles both stay whole although one lies inside the other. At a distance of 1.9995
  // the outlines do cross, and cutting them would cost each about 0.045 radians, far more than the
  // 1e-5 allowed, so this case fails unless near contact counts as touching.
  struct Case {
    const char* what;
    vector3 centreB;
    float radiusA, radiusB;
    float visibleA, visibleB;
  } const cases[] = {
      {"inside the larger", {0.5f, 0, 0}, 3.0f, 1.0f, 2 * kPi, 0.0f},
      {"larger second", {0.5f, 0, 0}, 1.0f, 3.0f, 0.0f, 2 * kPi},
      {"concentric", {0, 0, 0}, 1.0f, 2.0f, 2 * kPi, 2 * kPi},
      {"touching", {2, 0, 0}, 1.0f, 1.0f, 2 * kPi, 2 * kPi},
      {"touching within the tolerance", {1.9995f, 0, 0}, 1.0f, 1.0f, 2 * kPi, 2 * kPi},
  };
  for (const Case& c : cases) {
    ArcArray arcs;
    arcs.addCircle({0, 0, 0}, c.radiusA, kWhite);
    arcs.addCircle(c.centreB, c.radiusB, kWhite);
    arcs.computeIntersections();
    // After the sort index 0 is still the first circle, since no second centre lies further left.
    // For the concentric pair the order does not matter, as both expect the same length.
    EXPECT_NEAR(visibleLength(arcs.arcs()[0]), c.visibleA, 1e-5f) << c.what;
    EXPECT_NEAR(visibleLength(arcs.arcs()[1]), c.visibleB, 1e-5f) << c.what;
  }
}

TEST(ArcArrayTest, RemovingAnIntervalSplitsWrapsAndHides) {
  ArcArray::Arc arc;
  arc.segments.push_back({0.0f, 2 * kPi, true});
  arc.removeSegment(1.0f, 2.0f);  // split
  ASSERT_EQ(arc.segments.size(), 2u);
  EXPECT_EQ(arc.segments[0].end, 1.0f);
  EXPECT_EQ(arc.segments[1].start, 2.0f);
  EXPECT_FALSE(shows(arc, 1.5f));
  // A start greater than the end means the interval passes through 0: 6.0 to 2 pi and 0 to 0.5
  // both go. With the earlier cut, 0.5 to 1 and 2 to 6 remain.
  arc.removeSegment(6.0f, 0.5f);  // wraps through 0
  EXPECT_FALSE(shows(arc, 0.25f));
  EXPECT_FALSE(shows(arc, 6.2f));
  EXPECT_TRUE(shows(arc, 0.75f));
  EXPECT_TRUE(shows(arc, 5.5f));
  arc.removeSegment(0.0f, 2 * kPi);
  // The length is tested and not the number of segments, because a hidden segment may stay in the
  // list with its flag off.
  EXPECT_EQ(visibleLength(arc), 0.0f);
}

TEST(ArcArrayTest, SpheresAddTheCircleWhereTheyMeetThePlane) {
  // The circle's radius is sqrt(r * r - d * d), with d the distance from centre to plane. For a
  // centre at 12, a plane at 11 and radius 2 that is sqrt(4 - 1). At a distance of 5 the same
  // sphere misses the plane and adds nothing.
  struct Case {
    vector3 centre;
    float radius, height;
    bool added;
    float circleRadius;
  } const cases[] = {
      {{0, 5, 0}, 2.0f, 0.0f, false, 0.0f},   {{0, -5, 0}, 2.0f, 0.0f, false, 0.0f},
      {{3, 0, 4}, 3.0f, 0.0f, true, 3.0f},    {{0, 1, 0}, 2.0f, 0.0f, true, std::sqrt(3.0f)},
      {{0, -1, 0}, 2.0f, 0.0f, true, std::sqrt(3.0f)}, {{0, 12, 0}, 2.0f, 11.0f, true, std::sqrt(3.0f)},
  };
  for (const Case& c : cases) {
    ArcArray arcs;
    arcs.addSphere(c.centre, c.radius, kWhite, c.height);
    ASSERT_EQ(arcs.arcs().size(), c.added ? 1u : 0u) << c.centre.y;
    if (!c.added) continue;
    const ArcArray::Arc& arc = arcs.arcs()[0];
    EXPECT_NEAR(arc.radius, c.circleRadius, 1e-5f);
    EXPECT_EQ(arc.centre.y, c.height);
    EXPECT_EQ(arc.centre.x, c.centre.x);
    EXPECT_EQ(arc.centre.z, c.centre.z);
  }
}

struct Strip {
  unsigned type, mask;
  std::vector<FatVertex> vertices;
};
// Kept outside the test so that the drawing function can fill it without a capture.
std::vector<Strip> s_strips;

TEST(ArcArrayTest, SegmentsDrawAsStripsFromTheirStartToTheirEnd) {
  rndTable table;
  RndRecorder recorder{table};
  table.renderPrimitive = [](PrimitiveType type, int count, const FatVertex* v, unsigned mask) {
    // The vertices are copied because the pointer is only lent for the call.
    s_strips.push_back({type, mask, std::vector<FatVertex>(v, v + count)});
  };
  const rndTable saved = gl;
  gl = table;
  s_strips.clear();
  ArcArray arcs;
  const vector4 colour{0.25f, 0.5f, 0.75f, 1.0f};
  arcs.addCircle({10, 2, -3}, 4.0f, colour);
  arcs.addCircle({100, 0, 0}, 1.0f, colour);
  arcs.computeIntersections();
  arcs.renderArcSegment({0, 0, 0}, 2.0f, colour, kPi / 2, kPi);
  ArcArray hidden;
  hidden.addCircle({0, 0, 0}, 1.0f, colour);
  hidden.addCircle({0.2f, 0, 0}, 3.0f, colour);
  hidden.computeIntersections();
  hidden.render();  // only the larger circle draws
  arcs.render();
  // The global table is put back before the first check, as a failing ASSERT leaves the test at
  // once.
  gl = saved;

  // The strips come in drawing order: the quarter, the larger of the hidden pair, then the circles
  // at x = 10 and x = 100.
  ASSERT_EQ(s_strips.size(), 4u);
  // A whole circle: its start point, 64 table points and its end point.
  const Strip& whole = s_strips[2];
  EXPECT_EQ(whole.type, unsigned(lineStrip));
  EXPECT_EQ(whole.mask, 5u);
  ASSERT_EQ(whole.vertices.size(), 66u);
  for (const FatVertex& v : whole.vertices) {
    EXPECT_NEAR(std::hypot(v.position[0] - 10.0f, v.position[2] + 3.0f), 4.0f, 1e-4f);
    EXPECT_EQ(v.position[1], 2.0f);
    EXPECT_EQ(v.position[3], 1.0f);
    EXPECT_EQ(v.colour[2], 0.75f);
  }
  // Angle 0 lies at 10 + 4 = 14. The last vertex returns there, which closes the outline, since a
  // line strip does not close itself.
  EXPECT_NEAR(whole.vertices.front().position[0], 14.0f, 1e-5f);
  EXPECT_NEAR(whole.vertices.back().position[0], 14.0f, 1e-4f);
  EXPECT_NEAR(whole.vertices.back().position[2], -3.0f, 1e-4f);
  // A quarter: exact ends, table points between.
  const Strip& quarter = s_strips[0];
  // A quarter spans 16 of the 64 table steps, so 15 points lie strictly between its ends. With the
  // two ends that makes 17; 18 leaves room for a table point that falls on an end.
  ASSERT_GE(quarter.vertices.size(), 17u);
  EXPECT_LE(quarter.vertices.size(), 18u);
  EXPECT_NEAR(quarter.vertices.front().position[2], 2.0f, 1e-5f);
  EXPECT_NEAR(quarter.vertices.back().position[0], -2.0f, 1e-5f);
  EXPECT_NEAR(std::hypot(s_strips[1].vertices[5].position[0] - 0.2f, s_strips[1].vertices[5].position[2]), 3.0f, 1e-4f);
}

}  // namespace
