#include "game/squadrons/formationpathfind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/defs/familylistmgr.h"
#include "game/world/itweak.h"
#include "support/temp_dir.h"
#include "tests/game/world/universe_test.h"
#include "game/world/upcalls.h"

namespace {

// Blobs of plain spheres, for the grouping alone.
struct Ball {
  Collision::Sphere sphere;
};
struct BallGetFunc {
  Collision::Sphere operator()(const Ball* ball) const { return ball->sphere; }
};

std::vector<std::vector<Ball*>> Groups(std::vector<Ball>& balls) {
  Blobber<Ball, BallGetFunc> blobber;
  for (Ball& b : balls) blobber.add(&b);
  std::vector<std::vector<Ball*>> groups;
  blobber.GenerateGroups(groups);
  return groups;
}

TEST(BlobberTest, SpheresEnlargedTenfoldGroupWhenTheyOverlap) {
  struct Case {
    const char* what;
    std::vector<vector3> centres;  // every sphere of radius 10
    std::vector<std::size_t> sizes;  // group sizes in group order; 0 for an emptied group
  };
  const Case cases[] = {
      {"150 apart", {{0, 0, 0}, {150, 0, 0}}, {2, 0}},
      {"250 apart", {{0, 0, 0}, {250, 0, 0}}, {1, 1}},
      {"exactly touching is apart", {{0, 0, 0}, {0, 200, 0}}, {1, 1}},
      // A chain merges through its middle; keys sort the list before grouping.
      {"a chain", {{300, 0, 0}, {0, 0, 0}, {150, 0, 0}}, {3, 0, 0}},
      {"two pairs", {{0, 0, 0}, {0, 0, 190}, {5000, 0, 0}, {5000, 0, 190}}, {2, 0, 2, 0}},
  };
  for (const Case& c : cases) {
    std::vector<Ball> balls;
    for (const vector3& centre : c.centres) balls.push_back({Collision::Sphere(centre, 10.0f)});
    const auto groups = Groups(balls);
    ASSERT_EQ(c.sizes.size(), groups.size()) << c.what;
    for (std::size_t g = 0; g < groups.size(); ++g) EXPECT_EQ(c.sizes[g], groups[g].size()) << c.what << " group " << g;
  }
}

// A world object of a named type with a box of half size 10 and a sphere of radius 10.
class Thing : public Sob {
 public:
  Thing(SobType type, const char* name, const vector3& position, const vector3& velocity = {})
      : Sob(type, name), m_position(position), m_velocity(velocity) {
    changedPosition();
  }
  const vector3& getPosition() const override { return m_position; }
  const vector3& getVelocity() const override { return m_velocity; }
  const matrix3& getCoordSys() const override {
    static const matrix3 identity;
    return identity;
  }
  const char* saveToken() override { return "Ship"; }

 private:
  vector3 m_position;
  vector3 m_velocity;
};

const Family* AvoidanceFamilyAt(int32_t list, int32_t index) {
  return list == SobStatic::AvoidanceFamilies ? FamilyListMgr::instance()->avoidanceFamily().GetFamily(index) : nullptr;
}

class FormationPathFinderTest : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    FilePath::RemoveAllAliases();
    m_dir.write("scripts/tuning.lua", "Avoidance = { extraAvoidanceDistance = 5 }\n");
    ASSERT_TRUE(FilePath::AddAlias("data", "test", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
    ASSERT_TRUE(ITweak::initialize());
    FamilyList& families = FamilyListMgr::instance()->avoidanceFamily();
    families.AddFamily("Fighter").numParam = 1;
    families.AddFamily("SmallRock").numParam = 2;
    families.AddFamily("Capital").numParam = 5;
    WorldUpCalls world = worldUpCalls();
    world.familyAt = &AvoidanceFamilyAt;
    setWorldUpCalls(world);
    FormationPathFinder::s_avoidanceBoxPriority = 0;
    Family("Fighter", SobType::Ship, "Fighter");
    Family("Capital", SobType::Ship, "Capital");
    Family("Rock", SobType::Asteroid, "SmallRock");
  }
  void TearDown() override {
    things.clear();
    AvoidanceBoxes::shutdown();
    WorldUpCalls world = worldUpCalls();
    world.familyAt = nullptr;
    setWorldUpCalls(world);
    FamilyListMgr::shutdown();
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
    UniverseGame::TearDown();
  }
  static void Family(const char* type, SobType kind, const char* family) {
    Sob::staticFor(kind, type)->m_avoidanceFamily = FamilyListMgr::instance()->avoidanceFamily().FindFamilyIndex(family);
  }
  Thing* Add(SobType kind, const char* type, const vector3& position, const vector3& velocity = {}) {
    things.push_back(std::make_unique<Thing>(kind, type, position, velocity));
    universe->addAwakeSob(things.back().get());
    return things.back().get();
  }
  static int32_t Index(const char* family) { return FamilyListMgr::instance()->avoidanceFamily().FindFamilyIndex(family); }
  PathRoute Plan(const Sob* lead, const vector3& from, const vector3& to) {
    FormationPathTraveller traveller;
    traveller.leadShip = lead;
    PathRoute route;
    FormationPathFinder::findPath(20, 10, Index("Fighter"), from, to, route, traveller);
    return route;
  }

  vr2test::TempDir m_dir;
  std::vector<std::unique_ptr<Thing>> things;
};

TEST_F(FormationPathFinderTest, AsteroidFieldsBecomeOneBoxPerGroup) {
  Add(SobType::Asteroid, "Rock", vector3(0, 0, 0));
  Add(SobType::Asteroid, "Rock", vector3(150, 20, 0));
  Add(SobType::Asteroid, "Rock", vector3(1000, 0, 0));
  ASSERT_TRUE(AvoidanceBoxes::startup());
  const auto& boxes = AvoidanceBoxes::instance().getBoxes();
  ASSERT_EQ(2u, boxes.size());
  // The pair grows by the larger of the first one's sphere radius and the other's box
  // half-diagonal; the single rock by its sphere radius.
  const float g = std::sqrt(300.0f);
  EXPECT_NEAR(-g, boxes[0].center.x - boxes[0].extents.x, 1e-3f);
  EXPECT_NEAR(150 + g, boxes[0].center.x + boxes[0].extents.x, 1e-3f);
  EXPECT_NEAR(20 + g, boxes[0].center.y + boxes[0].extents.y, 1e-3f);
  EXPECT_NEAR(990.0f, boxes[1].center.x - boxes[1].extents.x, 1e-3f);
  EXPECT_NEAR(10.0f, boxes[1].extents.z, 1e-3f);
}

TEST_F(FormationPathFinderTest, SmallCraftWeaveBetweenRocksLargeShipsGoRoundFields) {
  Add(SobType::Asteroid, "Rock", vector3(500, 0, 0));
  const Sob* fighter = Add(SobType::Ship, "Fighter", vector3(0, 0, -400));
  const Sob* capital = Add(SobType::Ship, "Capital", vector3(0, 0, 400));
  const vector3 from(0, 0, 0), to(1000, 0, 0);

  EXPECT_GT(Plan(fighter, from, to).size(), 2u);
  EXPECT_EQ(2u, FormationPathFinder::s_avoidanceBoxPriority);
  // A capital ship ignores the single rock, and goes round the box of its field.
  EXPECT_EQ(2u, Plan(capital, from, to).size());
  AvoidanceBoxes::instance().AddAvoidanceBox(Collision::OBB(vector3(480, -20, -20), vector3(520, 20, 20)));
  const PathRoute route = Plan(capital, from, to);
  ASSERT_GT(route.size(), 2u);
  // The margin is the tuning's extra avoidance distance.
  const float half = 1.2f * 20 + 20 + 5;
  bool clear = true;
  for (const vector3& p : route) clear = clear && (std::fabs(p.x - 500) >= half || std::fabs(p.z) >= half || std::fabs(p.y) >= 1.2f * 20 + 10);
  EXPECT_TRUE(clear);
  EXPECT_EQ(0u, FormationPathFinder::pathFinder().getObstacleCount());

  // Without a lead ship the route is left as it was.
  PathRoute untouched = {vector3(1, 2, 3)};
  FormationPathFinder::findPath(20, 10, Index("Fighter"), from, to, untouched, FormationPathTraveller{});
  FormationPathFinder::findPath(20, 10, Index("Fighter"), from, to, untouched, static_cast<const Formation*>(nullptr));
  ASSERT_EQ(1u, untouched.size());
}

TEST_F(FormationPathFinderTest, ShipsCountOnlyNearTheTripAndAtOrAbovePriority) {
  const int32_t kRockPriority = 2;
  const Sob* carrierExcluded = Add(SobType::Ship, "Capital", vector3(50, 0, 0));
  const Sob* suspendedExcluded = Add(SobType::Ship, "Capital", vector3(55, 0, 0));
  const Sob* ignored = Add(SobType::Ship, "Capital", vector3(60, 0, 0));
  Add(SobType::Ship, "Fighter", vector3(70, 0, 0));                 // below the priority
  // Distance - box half-diagonal (17.3) - traveller radius (30) - speed against the trip (100).
  Add(SobType::Ship, "Capital", vector3(140, 0, 0));                      // 92.7: near
  Add(SobType::Ship, "Capital", vector3(150, 0, 0));                      // 102.7: too far
  Add(SobType::Ship, "Capital", vector3(0, 0, 200));                      // 152.7: too far
  Add(SobType::Ship, "Capital", vector3(0, 0, 200), vector3(0, 0, -60));  // 92.7 with its motion
  FormationPathTraveller traveller;
  traveller.carrierSobToNotAvoid = carrierExcluded;
  traveller.inactiveCommandSobToNotAvoid = suspendedExcluded;
  FormationPathFinder::addShips(kRockPriority, ignored, nullptr, vector3(20, 10, 20), 30.0f, vector3(0, 0, 0),
                                vector3(100, 0, 0), &traveller);
  PathFinder& finder = FormationPathFinder::pathFinder();
  ASSERT_EQ(2u, finder.getObstacleCount());
  EXPECT_FLOAT_EQ(140.0f, finder.getObstacle(0).getCentre().x);
  EXPECT_FLOAT_EQ(170.0f, finder.getObstacle(1).getCentre().z);  // moved by half its motion
  finder.clearObjects();

  // Without the traveller's checks the carrier's and the suspended command's excluded ships
  // are obstacles again.
  FormationPathFinder::addAsteroids(kRockPriority, nullptr, nullptr, vector3(20, 10, 20), 30.0f, vector3(0, 0, 0),
                                    vector3(100, 0, 0));
  EXPECT_EQ(0u, finder.getObstacleCount());
  FormationPathFinder::addShips(kRockPriority, ignored, nullptr, vector3(20, 10, 20), 30.0f, vector3(0, 0, 0),
                                vector3(100, 0, 0), nullptr);
  EXPECT_EQ(4u, finder.getObstacleCount());
  finder.clearObjects();
}

}  // namespace
