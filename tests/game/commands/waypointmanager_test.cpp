// The way points' paths: the manager's editing (new, add, edit, end, cancel, delete), its hit
// test of the mouse ray with the route and direction it remembers, the named paths, the
// closest approach of two segments, and the drawing of paths and the arrow.

#include "game/commands/waypoints/waypointmanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/commands/waypoints/waypoint.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/upcalls.h"
#include "render/fatvertex.h"
#include "tests/game/commands/squadroncommand_fixture.h"
#include "tests/support/render/rndrecorder.h"

namespace squadtest {
namespace {

TEST(IntersectionOfTwo3DLines, ParallelCrossingAndSkewSegments) {
  const vector3 untouched(7, 7, 7);
  {
    SCOPED_TRACE("parallel: 0, nothing written");
    float t1 = -1, t2 = -1;
    vector3 a = untouched, b = untouched;
    EXPECT_EQ(intersectionOfTwo3DLines({0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}, &t1, &t2, &a, &b), 0.0f);
    EXPECT_EQ(t1, -1.0f);
    EXPECT_EQ(t2, -1.0f);
    EXPECT_EQ(a, untouched);
    EXPECT_EQ(b, untouched);
  }
  const struct {
    const char* name;
    vector3 p0, p1, q0, q1;
    float distance, t1, t2;
    vector3 a, b;
  } cases[] = {
      {"crossing at their middles", {-10, 0, 0}, {10, 0, 0}, {0, -10, 0}, {0, 10, 0}, 0, 0.5f, 0.5f, {0, 0, 0}, {0, 0, 0}},
      {"skew, above each other", {-10, 0, 0}, {10, 0, 0}, {0, 4, -10}, {0, 4, 10}, 4, 0.5f, 0.5f, {0, 0, 0}, {0, 4, 0}},
      // The lines meet past the end of P only: its fraction clamps to 1, Q's stays where the
      // lines meet.
      {"each fraction clamped on its own", {0, 0, 0}, {10, 0, 0}, {20, 3, -10}, {20, 3, 10}, std::sqrt(109.0f), 1.0f,
       0.5f, {10, 0, 0}, {20, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float t1 = 0, t2 = 0;
    vector3 a, b;
    EXPECT_NEAR(intersectionOfTwo3DLines(c.p0, c.p1, c.q0, c.q1, &t1, &t2, &a, &b), c.distance, 1e-4f);
    EXPECT_NEAR(t1, c.t1, 1e-6f);
    EXPECT_NEAR(t2, c.t2, 1e-6f);
    EXPECT_NEAR((a - c.a).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((b - c.b).length(), 0.0f, 1e-4f);
  }
}

class WaypointManagerTest : public SquadronCommandTest {
 protected:
  void TearDown() override {
    delete manager;
    manager = nullptr;
    SquadronCommandTest::TearDown();
  }
  // A path of the points, drawn with the manager.
  WaypointPath* Drawn(const std::vector<vector3>& points) {
    manager->newPath();
    for (const vector3& p : points) manager->addPoint(p);
    WaypointPath* path = manager->getEditingPath();
    manager->endPath();
    return path;
  }
  static std::vector<vector3> Positions(const WaypointPath* path) {
    std::vector<vector3> out;
    for (uint32_t i = 0; i < path->size(); ++i) out.push_back(path->at(i)->getPosition());
    return out;
  }

  WaypointManager* manager = new WaypointManager();
};

TEST_F(WaypointManagerTest, EndKeepsAPathWithPointsAndCancelDeletesIt) {
  manager->newPath();
  manager->addPoint({0, 0, 0});
  WaypointPath* kept = manager->getEditingPath();
  manager->endPath();
  EXPECT_EQ(manager->getEditingPath(), nullptr);
  ASSERT_EQ(manager->getPaths().size(), 1u);
  EXPECT_EQ(manager->getPaths().front(), kept);

  manager->newPath();
  manager->endPath();  // an empty path vanishes
  EXPECT_EQ(manager->getPaths().size(), 1u);

  manager->newPath();
  manager->addPoint({100, 0, 0});
  EXPECT_EQ(manager->getCurrentSelection().size(), 1u);
  manager->cancelPath();
  EXPECT_EQ(manager->getEditingPath(), nullptr);
  EXPECT_EQ(manager->getPaths().size(), 1u);
  // Its way point went with it, out of the world and the selection.
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Waypoint).size(), 1u);
  EXPECT_TRUE(manager->getCurrentSelection().empty());
}

// A click before any path starts one; each new point is appended, or inserted at the front
// when editing point 0, or just after the point edited (so points added one after another
// appear in reverse order after it).
TEST_F(WaypointManagerTest, AddingPointsWhileEditingInsertsThem) {
  manager->addPoint({0, 0, 0});
  ASSERT_NE(manager->getEditingPath(), nullptr);
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) manager->addPoint({x, 0, 0});
  WaypointPath* path = manager->getEditingPath();
  EXPECT_EQ(path->currentIndex, 5);
  manager->endPath();

  manager->editPath(path->at(3));
  EXPECT_EQ(path->currentIndex, 3);
  manager->addPoint({10, 0, 0});
  manager->addPoint({11, 0, 0});
  EXPECT_EQ(Positions(path), (std::vector<vector3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {11, 0, 0}, {10, 0, 0}, {4, 0, 0}}));

  manager->editPath(path->at(0));
  manager->addPoint({20, 0, 0});
  manager->addPoint({21, 0, 0});
  EXPECT_EQ(path->at(0)->getPosition(), vector3(21, 0, 0));
  EXPECT_EQ(path->at(1)->getPosition(), vector3(20, 0, 0));
  EXPECT_EQ(path->at(2)->pPath, path);

  // Editing another path drops an empty editing path; anything but a way point is ignored.
  manager->newPath();
  manager->editPath(path->at(4));
  EXPECT_EQ(manager->getPaths().size(), 1u);
  manager->editPath(nullptr);
  EXPECT_EQ(manager->getEditingPath(), path);
}

TEST_F(WaypointManagerTest, DeletingEveryPointDeletesThePath) {
  WaypointPath* a = Drawn({{0, 0, 0}, {1000, 0, 0}});
  Drawn({{0, 0, 5000}, {1000, 0, 5000}});
  manager->deletePoints(manager->getSobs());
  EXPECT_TRUE(manager->getPaths().empty());
  EXPECT_EQ(universe->getAwakeSobsOfType(SobType::Waypoint).size(), 0u);
  (void)a;

  WaypointPath* b = Drawn({{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}});
  Selection one(UntrackedMask);
  one.push_back(b->at(1));
  manager->movePoints(one, {0, 50, 0});
  EXPECT_EQ(b->at(1)->getPosition(), vector3(1000, 50, 0));
  manager->deletePoints(one);
  EXPECT_EQ(Positions(b), (std::vector<vector3>{{0, 0, 0}, {2000, 0, 0}}));
}

// A straight path along x at y = 0; rays come down from y = 1000 onto it.
TEST_F(WaypointManagerTest, TheHitTestFindsTheJoinPointTheRouteAndTheDirection) {
  Drawn({{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}, {3000, 0, 0}});
  const vector3 down(0, -1, 0);
  vector3 join;
  EXPECT_FALSE(manager->isPointNearPath2D({1500, 1000, 5000}, down, &join));
  EXPECT_TRUE(manager->getPath().empty());
  EXPECT_EQ(manager->getRememberSign(), 1.0f);

  ASSERT_TRUE(manager->isPointNearPath2D({1500, 1000, 0}, down, &join));
  EXPECT_EQ(join, vector3(1500, 0, 0));
  EXPECT_EQ(manager->getPath(), (std::vector<vector3>{{1500, 0, 0}, {1000, 0, 0}, {2000, 0, 0}, {3000, 0, 0}}));
  EXPECT_EQ(manager->getArrowDirection(), vector3(1, 0, 0));

  // Less than 0.01 of the segment back keeps the direction; more turns it.
  ASSERT_TRUE(manager->isPointNearPath2D({1495, 1000, 0}, down, &join));
  EXPECT_EQ(manager->getRememberSign(), 1.0f);
  ASSERT_TRUE(manager->isPointNearPath2D({1400, 1000, 0}, down, &join));
  EXPECT_EQ(manager->getRememberSign(), -1.0f);
  EXPECT_EQ(manager->getArrowDirection(), vector3(-1, 0, 0));
  EXPECT_EQ(manager->getPath(), (std::vector<vector3>{{1400, 0, 0}, {2000, 0, 0}, {1000, 0, 0}, {0, 0, 0}}));

  std::vector<vector3> points;
  int32_t first = -1;
  bool forward = true;
  ASSERT_TRUE(manager->getPath(&points, &join, &first, &forward));
  EXPECT_EQ(points.size(), 4u);
  EXPECT_EQ(join, vector3(1400, 0, 0));
  EXPECT_EQ(first, 2);
  EXPECT_FALSE(forward);
}

TEST_F(WaypointManagerTest, NamedPathsAreFoundByTheirExactName) {
  PathList list;
  auto* path = new WaypointPath("Patrol");
  path->append(SobFactory::instance()->createWayPoint({0, 0, 0}));
  path->append(SobFactory::instance()->createWayPoint({100, 0, 0}));
  list.addPath(path);
  EXPECT_EQ(list.getPathByName("Patrol"), path);
  EXPECT_EQ(list.getPathByName("patrol"), nullptr);
  EXPECT_EQ(list.getPathByName("Patrol "), nullptr);
  path->getPathPoints();
  EXPECT_EQ(path->findClosestPointIndex({90, 0, 0}), 1);
  EXPECT_EQ(path->findClosestPointIndex({50, 0, 0}), 0);  // the first of equals
}

// The vertices of the drawing calls, by primitive.
struct Drawn3D {
  unsigned primitive;
  std::vector<vector3> points;
};
std::vector<Drawn3D> g_drawn;
uint32_t g_overlayFlags = 0;

class WaypointDrawingTest : public WaypointManagerTest {
 protected:
  void SetUp() override {
    WaypointManagerTest::SetUp();
    g_drawn.clear();
    recorder = std::make_unique<RndRecorder>(gl);
    gl.renderPrimitive = [](PrimitiveType type, int count, const FatVertex* v, unsigned) {
      Drawn3D d{type, {}};
      for (int i = 0; i < count; ++i) d.points.emplace_back(v[i].position[0], v[i].position[1], v[i].position[2]);
      g_drawn.push_back(d);
    };
    SquadronsUpCalls squadrons = squadronsUpCalls();
    squadrons.tacticalOverlayFlags = [] { return g_overlayFlags; };
    setSquadronsUpCalls(squadrons);
  }
  void TearDown() override {
    recorder.reset();
    WaypointManagerTest::TearDown();
  }
  std::unique_ptr<RndRecorder> recorder;
};

TEST_F(WaypointDrawingTest, OnlyTheEditingPathIsDrawnUnlessTheOverlayShowsThemAll) {
  Drawn({{0, 0, 0}, {1000, 0, 0}});
  manager->newPath();
  manager->addPoint({0, 0, 500});
  manager->addPoint({1000, 0, 500});
  for (uint32_t flags : {0u, 2u}) {
    SCOPED_TRACE(flags);
    g_overlayFlags = flags;
    g_drawn.clear();
    manager->drawPaths(0.0f);
    ASSERT_EQ(g_drawn.size(), flags == 2 ? 2u : 1u);
    EXPECT_EQ(g_drawn.back().primitive, static_cast<unsigned>(lineStrip));
    EXPECT_EQ(g_drawn.back().points, (std::vector<vector3>{{0, 0, 500}, {1000, 0, 500}}));
  }
}

TEST_F(WaypointDrawingTest, TheArrowIsAFiveSidedConeAlongTheDragDirection) {
  Drawn({{0, 0, 0}, {1000, 0, 0}});
  vector3 join;
  ASSERT_TRUE(manager->isPointNearPath2D({500, 1000, 0}, {0, -1, 0}, &join));
  manager->drawArrow({0, 5000, 0}, {0, -1, 0});
  ASSERT_EQ(g_drawn.size(), 2u);
  const Drawn3D& fan = g_drawn[0];
  ASSERT_EQ(fan.primitive, static_cast<unsigned>(triangleFan));
  ASSERT_EQ(fan.points.size(), 7u);  // the tip, five corners and the first again
  EXPECT_NEAR((fan.points[0] - vector3(1100, 0, 0)).length(), 0.0f, 1e-2f);
  for (size_t k = 1; k < fan.points.size(); ++k) {
    const vector3 corner = fan.points[k] - join;
    EXPECT_NEAR(corner.x, 0.0f, 1e-2f);  // the base lies across the direction
    EXPECT_NEAR(corner.length(), 200.0f, 1e-2f);
  }
  EXPECT_EQ(g_drawn[1].primitive, static_cast<unsigned>(lineLoop));
  EXPECT_EQ(g_drawn[1].points.size(), 5u);
}

}  // namespace
}  // namespace squadtest
