#include "game/squadrons/pathfind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "game/ships/shipcontroller.h"
#include "game/ships/upcalls.h"
#include "game/world/physics/rigidbody.h"
#include "tests/game/world/test_sob.h"

namespace {

// A world-axis box; as an obstacle (no traveller, no motion) its half sizes grow by a fifth.
Collision::OBB Box(const vector3& centre, const vector3& half) { return Collision::OBB(centre - half, centre + half); }

void ExpectNear(const vector3& expected, const vector3& actual) {
  EXPECT_NEAR(expected.x, actual.x, 1e-4f);
  EXPECT_NEAR(expected.y, actual.y, 1e-4f);
  EXPECT_NEAR(expected.z, actual.z, 1e-4f);
}

bool Blocked(const PathFinder& finder, const vector3& a, const vector3& b) {
  for (std::size_t i = 0; i < finder.getObstacleCount(); ++i) {
    const PathFinderObstacleOBB& o = finder.getObstacle(i);
    if (o.isPointInsideOrOnEdge(a) || o.isPointInsideOrOnEdge(b) || o.isHitBySegment(a, b)) return true;
  }
  return false;
}

TEST(PathFinderTest, ObstacleGrowsByTravellerMotionExtraAndAFifth) {
  PathFinder finder(1.0f, false);
  // A box turned 90 degrees about y: its axis 0 is world z, axis 2 is world -x.
  Collision::OBB box;
  box.center = vector3(100, 0, 0);
  box.axis[0] = vector3(0, 0, 1);
  box.axis[1] = vector3(0, 1, 0);
  box.axis[2] = vector3(-1, 0, 0);
  box.extents = vector3(10, 20, 30);
  finder.addObject(box, vector3(1, 2, 3), vector3(8, 0, 0), 0.5f);
  const PathFinderObstacleOBB& o = finder.getObstacle(0);
  EXPECT_FLOAT_EQ(0.5f + 3.0f + 0.0f + 12.0f, o.getExtents()[0]);
  EXPECT_FLOAT_EQ(0.5f + 2.0f + 0.0f + 24.0f, o.getExtents()[1]);
  EXPECT_FLOAT_EQ(0.5f + 1.0f + 4.0f + 36.0f, o.getExtents()[2]);
  ExpectNear(vector3(104, 0, 0), o.getCentre());
}

TEST(PathFinderTest, NoObstacleGivesStartAndGoal) {
  PathFinder finder(1.0f, true);
  PathRoute route = {vector3(9, 9, 9)};
  bool inside = false;
  EXPECT_FALSE(finder.findPath(vector3(1, 2, 3), vector3(4, 5, 6), route, &inside));
  ASSERT_EQ(2u, route.size());
  EXPECT_EQ(vector3(1, 2, 3), route[0]);
  EXPECT_EQ(vector3(4, 5, 6), route[1]);
  EXPECT_FALSE(inside);
}

TEST(PathFinderTest, EndsInsideBoxesMoveToTheNearestFacePlusMargin) {
  PathFinder finder(1.0f, false);
  finder.addObject(Box(vector3(0, 0, 0), vector3(10, 10, 10)), {}, {}, 0.0f);  // half 12
  PathRoute route;
  EXPECT_TRUE(finder.findPath(vector3(0, 0, 100), vector3(0, 0, 11), route));
  ASSERT_EQ(2u, route.size());
  ExpectNear(vector3(0, 0, 13), route[1]);

  // A second box holding the moved goal moves it again, over its own nearest face.
  finder.addObject(Box(vector3(5, 0, 13), vector3(5, 5, 5)), {}, {}, 0.0f);  // half 6
  bool inside = true;
  EXPECT_TRUE(finder.findPath(vector3(-100, 0, 13), vector3(0, 0, 11), route, &inside));
  ASSERT_FALSE(route.empty());
  ExpectNear(vector3(-2, 0, 13), route.back());
  EXPECT_TRUE(inside);  // untouched: the start lay in no box

  // A start inside a box is kept, followed by its moved copy, and reported.
  inside = false;
  EXPECT_TRUE(finder.findPath(vector3(0, 11, 0), vector3(0, 100, 0), route, &inside));
  ASSERT_EQ(3u, route.size());
  EXPECT_EQ(vector3(0, 11, 0), route[0]);
  ExpectNear(vector3(0, 13, 0), route[1]);
  EXPECT_TRUE(inside);
}

TEST(PathFinderTest, SegmentHits) {
  PathFinder finder(1.0f, false);
  finder.addObject(Box(vector3(0, 0, 0), vector3(10, 10, 10)), {}, {}, 0.0f);  // half 12
  const PathFinderObstacleOBB& o = finder.getObstacle(0);
  struct Case {
    const char* what;
    vector3 a, b;
    bool hit;
    float distance;
  };
  const Case cases[] = {
      {"straight through", {-100, 0, 0}, {100, 0, 0}, true, 88},
      {"grazing a face's edge", {12, -50, 0}, {12, 50, 0}, true, 38},
      {"passing just outside", {12.01f, -50, 0}, {12.01f, 50, 0}, false, 0},
      {"starting inside", {0, 0, 0}, {100, 0, 0}, false, 0},
      {"ending before the box", {-100, 0, 0}, {-50, 0, 0}, false, 0},
      {"ending on the face", {-100, 0, 0}, {-12, 0, 0}, true, 88},
      {"running away", {50, 0, 0}, {100, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    float distance = -1.0f;
    EXPECT_EQ(c.hit, o.isHitBySegment(c.a, c.b, &distance)) << c.what;
    if (c.hit) {
      EXPECT_NEAR(c.distance, distance, 1e-4f) << c.what;
    }
  }
}

TEST(PathFinderTest, CrossingThroughOppositeFacesGoesOverTheShortestSideFace) {
  PathFinder finder(1.0f, false);
  finder.addObject(Box(vector3(0, 0, 0), vector3(10, 5, 10)), {}, {}, 0.0f);  // half 12, 6, 12
  PathRoute route;
  // Entered through the -axis-0 face, left through the +axis-0 face, a little below the middle:
  // the -axis-1 face is the shortest way over.
  EXPECT_TRUE(finder.findPath(vector3(-100, -1, 0), vector3(100, -1, 0), route));
  ASSERT_EQ(5u, route.size());
  const float m = 1.0f / std::sqrt(2.0f);
  ExpectNear(vector3(-100, -1, 0), route[0]);
  ExpectNear(vector3(-12, -1, 0), route[1]);
  ExpectNear(vector3(-12 - m, -6 - m, 0), route[2]);
  ExpectNear(vector3(12 + m, -6 - m, 0), route[3]);
  ExpectNear(vector3(100, -1, 0), route[4]);
  for (std::size_t i = 1; i + 1 < route.size(); ++i) EXPECT_FALSE(finder.getObstacle(0).isHitBySegment(route[i], route[i + 1])) << i;

  // Optimised, the entry point is skipped: the start sees the first corner.
  PathFinder optimised(1.0f, true);
  optimised.addObject(Box(vector3(0, 0, 0), vector3(10, 5, 10)), {}, {}, 0.0f);
  EXPECT_TRUE(optimised.findPath(vector3(-100, -1, 0), vector3(100, -1, 0), route));
  ASSERT_EQ(4u, route.size());
  ExpectNear(vector3(-12 - m, -6 - m, 0), route[1]);
}

TEST(PathFinderTest, CrossingAdjacentFacesGoesRoundTheirEdge) {
  PathFinder finder(1.0f, false);
  finder.addObject(Box(vector3(0, 0, 0), vector3(10, 10, 10)), {}, {}, 0.0f);  // half 12
  PathRoute route;
  // In through -axis 0, out through +axis 2: one corner on their shared edge (x = -12, z = 12).
  EXPECT_TRUE(finder.findPath(vector3(-30, 0, -10), vector3(10, 0, 30), route));
  ASSERT_EQ(4u, route.size());
  ExpectNear(vector3(-12, 0, 8), route[1]);
  const float m = 1.0f / std::sqrt(2.0f);
  ExpectNear(vector3(-12 - m, 0, 12 + m), route[2]);
}

TEST(PathFinderTest, OptimisedRoutesKeepNoSkippablePoint) {
  PathFinder finder(2.0f, true);
  const vector3 centres[] = {{0, 0, 0}, {60, 10, 0}, {120, -10, 5}, {180, 0, -5}, {60, 40, 30}};
  for (const vector3& c : centres) finder.addObject(Box(c, vector3(15, 15, 15)), {}, {}, 0.0f);
  PathRoute route;
  const vector3 start(-100, 1, 2), goal(300, -2, 1);
  EXPECT_TRUE(finder.findPath(start, goal, route));
  ASSERT_GE(route.size(), 3u);
  EXPECT_EQ(start, route.front());
  EXPECT_EQ(goal, route.back());
  for (std::size_t i = 0; i < route.size(); ++i) {
    for (std::size_t j = i + 2; j < route.size(); ++j) EXPECT_TRUE(Blocked(finder, route[i], route[j])) << i << "-" << j;
  }
}

TEST(PathFinderTest, ShipAvoidance) {
  PathFinder finder(1.0f, true);
  vector3 next(7, 7, 7);
  EXPECT_FALSE(finder.findPathForShipAvoidance(vector3(0, 0, 0), vector3(50, 0, 0), next));
  EXPECT_EQ(vector3(50, 0, 0), next);

  finder.addObject(Box(vector3(100, 0, 0), vector3(10, 10, 10)), {}, {}, 0.0f);  // half 12
  next = vector3(7, 7, 7);
  EXPECT_FALSE(finder.findPathForShipAvoidance(vector3(0, 0, 0), vector3(50, 0, 0), next));
  EXPECT_EQ(vector3(7, 7, 7), next);

  EXPECT_TRUE(finder.findPathForShipAvoidance(vector3(0, 1, 0), vector3(200, 1, 0), next));
  EXPECT_FALSE(finder.getObstacle(0).isPointInsideOrOnEdge(next));
  EXPECT_FALSE(finder.getObstacle(0).isHitBySegment(vector3(0, 1, 0), next));
  EXPECT_NEAR(-12.0f - 1.0f / std::sqrt(2.0f) + 100.0f, next.x, 1e-4f);

  // From inside the box: the first point is outside, past the moved start.
  EXPECT_TRUE(finder.findPathForShipAvoidance(vector3(111, 0, 0), vector3(300, 0, 0), next));
  ExpectNear(vector3(300, 0, 0), next);
}

TEST(PathFinderTest, AnExhaustedPoolBuildsNoObstacle) {
  const int32_t before = PathFinderObstacleOBB::LiveCount();
  {
    PathFinder finder(1.0f, true);
    finder.addObject(Box(vector3(0, 0, 0), vector3(10, 10, 10)), {}, {}, 0.0f);
    PathFinderObstacleOBB::FailAllocationsForTest(true);
    finder.addObject(Box(vector3(50, 0, 0), vector3(10, 10, 10)), {}, {}, 0.0f);
    PathFinderObstacleOBB::FailAllocationsForTest(false);
    EXPECT_EQ(1u, finder.getObstacleCount());
    EXPECT_EQ(before + 1, PathFinderObstacleOBB::LiveCount());
    PathRoute route;
    EXPECT_FALSE(finder.findPath(vector3(30, 0, 0), vector3(70, 0, 0), route));  // the missing box is no obstacle
    EXPECT_EQ(2u, route.size());
  }
  EXPECT_EQ(before, PathFinderObstacleOBB::LiveCount());
}

TEST(PathFinderTest, ThePoolGrowsByBlocks) {
  PathFinder finder(1.0f, false);
  const int32_t before = PathFinderObstacleOBB::LiveCount();
  for (int i = 0; i < 1200; ++i) finder.addObject(Box(vector3(float(i) * 30, 0, 0), vector3(1, 1, 1)), {}, {}, 0.0f);
  EXPECT_EQ(1200u, finder.getObstacleCount());
  EXPECT_EQ(before + 1200, PathFinderObstacleOBB::LiveCount());
  finder.clearObjects();
  EXPECT_EQ(0u, finder.getObstacleCount());
  EXPECT_EQ(before, PathFinderObstacleOBB::LiveCount());
}

}  // namespace

// ---- a ship planning its detours through the path finder ---------------------------------------

// A rock whose world box is a cube of the given half size.
class Rock : public vr2test::TestSob {
 public:
  Rock(const vector3& at, float half) : TestSob(SobType::Asteroid, at) {
    m_worldOBB = Box(at, vector3(half, half, half));
  }
};

class ShipPlanningTest : public vr2test::SobIDGame {
 protected:
  void TearDown() override {
    setShipsUpCalls({});
    vr2test::SobIDGame::TearDown();
  }
  // Flies a ship from the origin to (0, 0, 2000) past a group of three rocks that straddles
  // the straight line, registering the rocks near it every step as the avoidance pass does.
  // The smallest clearance between the ship and a rock's box (negative inside), and whether
  // the ship arrived.
  std::pair<float, bool> FlyPastTheRocks() {
    const float half = 40.0f;
    std::vector<std::unique_ptr<Rock>> rocks;
    for (float x : {-60.0f, 0.0f, 60.0f}) rocks.push_back(std::make_unique<Rock>(vector3(x, 0, 1000), half));
    ShipController controller;
    RigidBody body("ship", true);
    body.addController(&controller);
    controller.m_mainEngineMaxSpeed = 100.0f;
    controller.m_mainEngineAccel = 50.0f;
    controller.m_mainEngineBrake = 50.0f;
    controller.m_thrusterMaxSpeed = 30.0f;
    controller.m_thrusterAccel = controller.m_thrusterBrake = 30.0f;
    controller.m_thrusterUsage = 0.5f;
    controller.m_rotationMaxSpeed = 2.0f;
    controller.m_rotationAccel = controller.m_rotationBrake = 4.0f;
    controller.m_avoidExtent = vector3(10, 5, 10);
    controller.recalcMaxStopDistance();
    DynamicPoint goal;
    goal.UseVector(vector3(0, 0, 2000));
    controller.setGoal(goal);
    float clearance = 1e9f;
    for (int step = 0; step < 600; ++step) {
      const vector3 at = body.getCurrentState().position;
      for (const auto& rock : rocks) {
        const vector3 local = at - rock->getPosition();
        const float outside = std::max({std::fabs(local.x), std::fabs(local.y), std::fabs(local.z)}) - half;
        clearance = std::min(clearance, outside);
        if ((at - rock->getPosition()).length() < 600.0f) controller.avoid(rock.get());
      }
      body.simulateTimeStep(0.1f);
    }
    body.removeController(&controller);
    const bool arrived = (body.getCurrentState().position - goal.getPosition()).length() < 20.0f;
    return {clearance, arrived};
  }
};

TEST_F(ShipPlanningTest, AShipPlanningThroughThePathFinderGoesRoundARockGroup) {
  ShipsUpCalls ships;
  PathFinder::fillUpCalls(ships);
  setShipsUpCalls(ships);
  const auto [clearance, arrived] = FlyPastTheRocks();
  EXPECT_GT(clearance, 10.0f);  // more than the ship's own half size
  EXPECT_TRUE(arrived);
  // Without a planner the same flight goes straight through the middle rock.
  setShipsUpCalls({});
  EXPECT_LT(FlyPastTheRocks().first, 0.0f);
}
