#include "game/squadrons/formationpathfind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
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
  void place(const vector3& position, const vector3& velocity) {
    m_position = position;
    m_velocity = velocity;
    changedPosition();
  }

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

// The scan addShips was written as first: every awake ship in list order, the priority read
// from each ship's own type. The obstacles it leaves in the shared planner are the reference.
std::vector<vector3> ScannedObstacles(int32_t priority, const Sob* ignore1, const Sob* ignore2, const vector3& half,
                                      float radius, const vector3& from, const vector3& to,
                                      const FormationPathTraveller& traveller) {
  PathFinder& finder = FormationPathFinder::pathFinder();
  finder.clearObjects();
  for (Sob* sob : universe->getAwakeSobsOfType(SobType::Ship)) {
    if (sob == ignore1 || sob == ignore2) continue;
    const Family* family = sob->getStatic() ? sob->getStatic()->GetAvoidanceFamily() : nullptr;
    if ((family ? family->numParam : 0) < priority) continue;
    if (sob == traveller.carrierSobToNotAvoid || sob == traveller.inactiveCommandSobToNotAvoid) continue;
    const vector3& velocity = sob->getVelocity();
    const Collision::OBB& box = sob->getWorldOBB();
    if ((box.center - from).length() - box.extents.length() - radius - velocity.length() < (to - from).length())
      finder.addObject(box, half, velocity, 0.0f);
  }
  std::vector<vector3> centres;
  for (std::size_t i = 0; i < finder.getObstacleCount(); ++i) centres.push_back(finder.getObstacle(i).getCentre());
  finder.clearObjects();
  return centres;
}

std::vector<vector3> AddedObstacles(int32_t priority, const Sob* ignore1, const Sob* ignore2, const vector3& half,
                                    float radius, const vector3& from, const vector3& to,
                                    const FormationPathTraveller& traveller) {
  PathFinder& finder = FormationPathFinder::pathFinder();
  finder.clearObjects();
  FormationPathFinder::addShips(priority, ignore1, ignore2, half, radius, from, to, &traveller);
  std::vector<vector3> centres;
  for (std::size_t i = 0; i < finder.getObstacleCount(); ++i) centres.push_back(finder.getObstacle(i).getCentre());
  finder.clearObjects();
  return centres;
}

// Fleets that change between the queries (ships made, destroyed, made again where destroyed
// ones were, moved) and queries of every priority: addShips, which reads the ships' types from
// a copy it keeps of the list, adds what the scan adds in the same order.
TEST_F(FormationPathFinderTest, ShipsAddedAreTheScansAsTheFleetChanges) {
  Sob::staticFor(SobType::Ship, "Scout");  // no avoidance family: priority 0
  const char* types[] = {"Fighter", "Capital", "Scout"};
  struct Round {
    int made;       // ships made before the queries
    int destroyed;  // ships destroyed first, from random places of the list
    int moved;      // ships placed anew
    // The ship last in the list destroyed first and one of another type made: the list then
    // holds as many ships, and the new one most likely where the old one was in memory too.
    bool replacedLast = false;
    // Every sleeping ship woken, then as many awake ones (and at least this many) put to sleep.
    int slept = 0;
  };
  const Round rounds[] = {{0, 0, 0},   {40, 0, 0}, {0, 0, 10},      {5, 5, 0},       {0, 12, 0},
                          {30, 30, 5}, {1, 1, 0},  {0, 0, 0, true}, {0, 0, 0},       {0, 0, 0, true},
                          {0, 0, 0, false, 6},     {0, 0, 0, false, 0}, {0, 0, 0, false, 1}, {200, 0, 50}};
  std::mt19937 random(66);
  auto uniform = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto point = [&uniform](float reach) {
    return vector3(uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach));
  };
  auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const int32_t priorities[] = {-1, 0, 1, 2, 5, 6};
  int withObstacles = 0;
  for (std::size_t r = 0; r < std::size(rounds); ++r) {
    const Round& round = rounds[r];
    if (round.replacedLast && !things.empty()) {
      const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
      const Sob* last = ships[ships.size() - 1];
      const std::string type = last->getStatic()->getName();
      std::erase_if(things, [last](const std::unique_ptr<Thing>& thing) { return thing.get() == last; });
      Add(SobType::Ship, type == "Capital" ? "Fighter" : "Capital", point(300.0f));
    }
    if (round.slept > 0) {
      int woken = 0;
      for (const Selection& sleeping = universe->getSleepingSobsOfType(SobType::Ship); !sleeping.empty(); ++woken)
        universe->rouseSob(sleeping[0]);
      const Selection& awake = universe->getAwakeSobsOfType(SobType::Ship);
      for (int i = 0; i < std::max(woken, round.slept) && !awake.empty(); ++i)
        universe->anesthetizeSob(awake[static_cast<uint32_t>(pick(awake.size()))]);
    }
    for (int i = 0; i < round.destroyed && !things.empty(); ++i)
      things.erase(things.begin() + static_cast<std::ptrdiff_t>(pick(things.size())));
    for (int i = 0; i < round.made; ++i) Add(SobType::Ship, types[pick(std::size(types))], point(800.0f), point(50.0f));
    for (int i = 0; i < round.moved && !things.empty(); ++i)
      things[pick(things.size())]->place(point(800.0f), point(50.0f));
    for (int q = 0; q < 12; ++q) {
      const int32_t priority = priorities[pick(std::size(priorities))];
      const Sob* ignore = things.empty() ? nullptr : things[pick(things.size())].get();
      FormationPathTraveller traveller;
      if (!things.empty() && q % 3 == 0) traveller.carrierSobToNotAvoid = things[pick(things.size())].get();
      if (!things.empty() && q % 4 == 0) traveller.inactiveCommandSobToNotAvoid = things[pick(things.size())].get();
      const vector3 from = point(600.0f), to = point(600.0f);
      const float radius = uniform(0.0f, 100.0f);
      const vector3 half(radius, radius / 2, radius);
      const auto expected = ScannedObstacles(priority, ignore, nullptr, half, radius, from, to, traveller);
      const auto added = AddedObstacles(priority, ignore, nullptr, half, radius, from, to, traveller);
      ASSERT_EQ(expected.size(), added.size()) << "round " << r << " query " << q;
      for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(expected[i].x, added[i].x) << "round " << r << " query " << q << " obstacle " << i;
        EXPECT_EQ(expected[i].y, added[i].y) << "round " << r << " query " << q << " obstacle " << i;
        EXPECT_EQ(expected[i].z, added[i].z) << "round " << r << " query " << q << " obstacle " << i;
      }
      withObstacles += added.empty() ? 0 : 1;
    }
  }
  // The cases are worth their while: many queries find some ships, and some find none.
  EXPECT_GT(withObstacles, 30);
  EXPECT_LT(withObstacles, static_cast<int>(12 * std::size(rounds)));
}

}  // namespace
