// The lay-mines command's point makers (the box grid, the sphere patterns and their sharing
// among lists), its wait without points and the points its mines give back.

#include "game/commands/layminescommand.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/squadrons/upcalls.h"
#include "tests/game/world/test_sob.h"

namespace {

using Lists = std::vector<std::vector<vector3>>;

// Checks the static point makers by handing them a Lists to fill and comparing the points, their
// order and their split among lists, then drives real commands through their public calls. The
// sphere makers read shared patterns, so initialiseSpheres comes before them and shutdownSpheres
// after. The command tests run on a fixture that sets the squadrons' up-calls, through which a
// command learns whether an object leaving its selection was a mine and where it lay.
TEST(LayMinesPoints, ABoxIsWalkedInSerpentineOrderAndSharedFirstListsFirst) {
  Lists lists;
  // The half extents 150, 0 and 50 with 100 units between neighbours give x = 850, 950, 1050 and
  // 1150, y = 0 and z = -50 and 50: 8 points, split 3 + 3 + 2.
  LayMinesCommand::getPointsFromCuboidFor(matrix3::ident, {1000.0f, 0.0f, 0.0f}, {150.0f, 0.0f, 50.0f}, 3, lists);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].size(), 3u);
  EXPECT_EQ(lists[1].size(), 3u);
  EXPECT_EQ(lists[2].size(), 2u);
  // 4 × 1 × 2 points: z runs back after every row.
  const std::vector<vector3> walk = {{850, 0, -50}, {850, 0, 50},  {950, 0, 50},  {950, 0, -50},
                                     {1050, 0, -50}, {1050, 0, 50}, {1150, 0, 50}, {1150, 0, -50}};
  // Joining the lists in order shows that each one holds a consecutive stretch of the walk.
  std::vector<vector3> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  EXPECT_EQ(all, walk);
}

TEST(LayMinesPoints, YRunsBackAfterEveryColumnAndTheBoxTurnsWithItsRows) {
  Lists lists;
  LayMinesCommand::getPointsFromCuboidFor(matrix3::ident, vector3::zero, {50.0f, 50.0f, 50.0f}, 1, lists);
  ASSERT_EQ(lists.size(), 1u);
  // Neighbours in the walk differ in one coordinate by 100: z flips within a row, y steps between
  // rows, and the second x column starts at y = 50 where the first ended.
  const std::vector<vector3> walk = {{-50, -50, -50}, {-50, -50, 50}, {-50, 50, 50}, {-50, 50, -50},
                                     {50, 50, -50},   {50, 50, 50},   {50, -50, 50}, {50, -50, -50}};
  EXPECT_EQ(lists[0], walk);
  // A box turned a quarter about up: its first axis is world z.
  matrix3 turned;
  turned.PutVector3InRow(0, {0, 0, 1});
  turned.PutVector3InRow(1, {0, 1, 0});
  turned.PutVector3InRow(2, {-1, 0, 0});
  Lists rotated;
  LayMinesCommand::getPointsFromCuboidFor(turned, vector3::zero, {0.0f, 0.0f, 100.0f}, 1, rotated);
  ASSERT_EQ(rotated.size(), 1u);
  // An extent of 100 gives the positions -100, 0 and 100, while a zero extent adds just the
  // centre.
  EXPECT_EQ(rotated[0], (std::vector<vector3>{{0, 0, -100}, {0, 0, 0}, {0, 0, 100}}));
}

TEST(LayMinesPoints, NoListsMakeNoListsAndFewPointsMakeFewerLists) {
  struct Case {
    uint32_t lists;
    std::vector<size_t> sizes;
  };
  // The box has two points, at x = -50 and 50. Asked for three lists it makes two, since a list
  // without a point is left out.
  for (const Case& c : {Case{0, {}}, Case{1, {2}}, Case{2, {1, 1}}, Case{3, {1, 1}}}) {
    SCOPED_TRACE(c.lists);
    Lists lists;
    LayMinesCommand::getPointsFromCuboidFor(matrix3::ident, vector3::zero, {50.0f, 0.0f, 0.0f}, c.lists, lists);
    std::vector<size_t> sizes;
    for (const auto& list : lists) sizes.push_back(list.size());
    EXPECT_EQ(sizes, c.sizes);
    Lists sphere;
    LayMinesCommand::initialiseSpheres();
    LayMinesCommand::getPointsFromSphereFor(vector3::zero, 100.0f, 1.0f, c.lists, sphere);
    // The smallest pattern has six points, enough to give each of up to three lists a share, so
    // here the count asked for is the count made.
    EXPECT_EQ(sphere.size(), c.lists == 0 ? 0u : c.lists);
    LayMinesCommand::shutdownSpheres();
  }
}

TEST(LayMinesPoints, SpherePatternsGrowByRingsAndTheSizePicksThePattern) {
  ASSERT_TRUE(LayMinesCommand::initialiseSpheres());
  EXPECT_EQ(LayMinesCommand::spherePattern(0).size(), 6u);
  EXPECT_EQ(LayMinesCommand::spherePattern(1).size(), 12u);
  EXPECT_EQ(LayMinesCommand::spherePattern(0).front(), vector3(0, 0, 1));
  EXPECT_EQ(LayMinesCommand::spherePattern(19).back(), vector3(0, 0, -1));
  for (const vector3& q : LayMinesCommand::spherePattern(7)) EXPECT_NEAR(q.length(), 1.0f, 1e-5f);
  struct Case {
    float radius, factor;
    uint32_t pattern;
  };
  // Radius times factor picks the pattern in steps of 1000: 500 gives 0, 1500 gives 1, and 25000
  // would give 25 but is held at 19.
  for (const Case& c : {Case{500.0f, 1.0f, 0}, Case{1000.0f, 1.5f, 1}, Case{5000.0f, 5.0f, 19},
                        Case{2500.0f, 10.0f, 19}}) {  // 25: the last pattern
    SCOPED_TRACE(c.radius * c.factor);
    Lists lists;
    LayMinesCommand::getPointsFromSphereFor({10.0f, 0.0f, 0.0f}, c.radius, c.factor, 1, lists);
    const auto& pattern = LayMinesCommand::spherePattern(c.pattern);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].size(), pattern.size());
    // The factor affects the choice of pattern but not the distance: with radius 500 the first
    // point is (10, 0, 500).
    EXPECT_EQ(lists[0][0], vector3(10.0f, 0.0f, 0.0f) + pattern[0] * c.radius);
  }
  ASSERT_TRUE(LayMinesCommand::shutdownSpheres());
  EXPECT_TRUE(LayMinesCommand::spherePattern(0).empty());
}

// Missiles are told apart and their dropping points read through the squadrons' up-call.
bool LaunchPointOf(const Sob* sob, vector3* point) {
  // False leaves the point untouched and tells the command that there is nothing to give back.
  if (sob->getSobType() != SobType::Missile) return false;
  *point = sob->getPosition();
  return true;
}

class LayMinesCommandTest : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    vr2test::SobIDGame::SetUp();
    SquadronsUpCalls calls;
    calls.missileLaunchPosition = &LaunchPointOf;
    setSquadronsUpCalls(calls);
  }
  void TearDown() override {
    setSquadronsUpCalls({});
    vr2test::SobIDGame::TearDown();
  }
};

TEST_F(LayMinesCommandTest, AMineThatLeavesGivesItsPointBackAndOtherObjectsNothing) {
  LayMinesCommand command(nullptr, {{1, 2, 3}}, Command::CO_Player);
  auto* mine = new vr2test::TestSob(SobType::Missile, {7, 8, 9});
  auto* ship = new vr2test::TestSob(SobType::Ship, {4, 5, 6});
  // The command reacts to erasures from its own selection, so the test has to change that very
  // object and not a copy.
  Selection& dropped = const_cast<Selection&>(command.getDroppedMines());
  dropped.push_back(mine);
  dropped.push_back(ship);
  dropped.erase(dropped.begin() + 1);
  EXPECT_EQ(command.getPoints(), (std::vector<vector3>{{1, 2, 3}}));
  dropped.erase(dropped.begin());
  EXPECT_EQ(command.getPoints(), (std::vector<vector3>{{1, 2, 3}, {7, 8, 9}}));
  delete ship;
  delete mine;
  // The returned point went to the end of the list, so the destination is still the first point.
  EXPECT_EQ(command.getDestinationDtrm(), vector3(1, 2, 3));
}

TEST_F(LayMinesCommandTest, WithoutPointsItWaitsThreeSecondsBeforeLookingAgain) {
  LayMinesCommand command(nullptr, {}, Command::CO_Player);
  EXPECT_TRUE(command.update(0.1f));
  EXPECT_EQ(command.getTime(), 3.0f);
  int steps = 0;
  // The time already stands at 3 here, so the body must run before the condition is tested. The
  // step limit ends the loop if the wait is not renewed.
  do {
    EXPECT_TRUE(command.update(0.1f));
    ++steps;
  } while (command.getTime() < 3.0f && steps < 100);
  // The wait ran down in about thirty steps, then the command looked again and waits anew.
  EXPECT_GE(steps, 30);
  // 3 / 0.1 is 30 steps; the rounding of repeated subtraction may cost one more.
  EXPECT_LE(steps, 31);
  EXPECT_EQ(command.getState(), LayMinesCommand::ChoosePoint);
}

}  // namespace
