// Destinations of squadrons ordered to one point (rows, walls, families, spacing) and the
// clustering of squadrons into groups.

#include "game/commands/destinationformation.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/commands/groupifysquadrons.h"
#include "game/defs/familylistmgr.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

constexpr float kSpacing = 40.0f;
constexpr float kPadding = 200.0f;

// Three-ship deltas (slots 0, (-1, 0, -1), (1, 0, -1) at spacing 40) and lone ships, in two
// auto-formation families: "Low" (numParam 1) and "High" (numParam 5).
class DestinationTest : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    FamilyListMgr::shutdown();
    m_dir.write("scripts/FamilyList.lua",
                "autoFormationFamily = { { name = \"Low\", numParam = 1 }, { name = \"High\", numParam = 5 } }\n");
    ASSERT_EQ(FamilyListMgr::instance()->autoFormationFamily().GetCount(), 2);
    const std::string formations =
        "\ns.formationSpacing = 40\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
        "s.passiveFormation = 'delta'";
    DefineShip("Delta", "s.SquadronSize = 3" + formations);
    DefineShip("Heavy", "s.SquadronSize = 3\ns.AutoFormationFamily = 'High'" + formations);
    DefineShip("Light", "s.SquadronSize = 3\ns.AutoFormationFamily = 'Low'" + formations);
    for (const char* type : {"Delta", "Heavy", "Light"}) ASSERT_NE(Type(type), nullptr) << type;
  }
  void TearDown() override {
    SquadronTest::TearDown();
    FamilyListMgr::shutdown();
  }

  // A squadron of the type formed up at p, appended to the list.
  Squadron* At(const char* type, const vector3& p) {
    Squadron* squadron = NewSquadron(type);
    for (Sob* ship : squadron->getShips()) ship->setPosition(ship->getPosition() + p);
    squadron->ReformFormation(squadron->getFirstShip());
    m_list.push_back(squadron);
    return squadron;
  }
  std::vector<DestinationFormation::SquadronPosition> Generate(
      const vector3& point, DestinationFormation::Spacing spacing = DestinationFormation::SpacingCentred,
      const vector3& heading = vector3(0, 0, 1)) {
    std::vector<DestinationFormation::SquadronPosition> out;
    DestinationFormation::Generate(m_list, point, heading, vector3(0, 1, 0), out, spacing);
    return out;
  }

  SquadronList m_list;
};

// The squadrons per row, wall by wall (walls by their offset along +z, rows by their height),
// for destinations around the origin facing +z.
std::vector<std::vector<int>> Shape(const std::vector<DestinationFormation::SquadronPosition>& out) {
  std::map<float, std::map<float, int>> walls;
  for (const auto& p : out) ++walls[p.position.z][p.position.y];
  std::vector<std::vector<int>> shape;
  for (const auto& [z, rows] : walls) {
    shape.emplace_back();
    for (const auto& [y, count] : rows) shape.back().push_back(count);
  }
  return shape;
}

TEST_F(DestinationTest, SquadronsOfOneFamilyFillRowsOfFiveAndWallsOfThreeRows) {
  struct Case {
    int squadrons;
    std::vector<std::vector<int>> shape;
  };
  const Case cases[] = {
      {1, {{1}}},
      {5, {{5}}},
      {6, {{5, 1}}},
      {15, {{5, 5, 5}}},
      {16, {{5, 5, 5}, {1}}},
  };
  for (const Case& c : cases) {
    m_list.clear();
    for (int i = 0; i < c.squadrons; ++i) At("Delta", vector3(static_cast<float>(i) * 300.0f, 0, 0));
    const auto out = Generate(vector3::zero);
    EXPECT_EQ(out.size(), static_cast<size_t>(c.squadrons));
    EXPECT_EQ(Shape(out), c.shape) << c.squadrons << " squadrons";
  }
}

TEST_F(DestinationTest, TheSpacingPlacesALoneSquadronCentredBehindOrAtThePoint) {
  // The delta reaches 40 behind its lead and nowhere ahead, so its wall is 40 deep and flat.
  Squadron* squadron = At("Delta", vector3(0, 0, -3000));
  const vector3 point(100, 50, 1000);
  struct Case {
    int32_t spacing;
    float offset;
  };
  for (const Case& c : {Case{0, kSpacing / 2}, Case{1, 0.0f}, Case{2, kSpacing}}) {
    const auto out = Generate(point, static_cast<DestinationFormation::Spacing>(c.spacing));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].squadron, squadron);
    EXPECT_EQ(out[0].position, point + vector3(0, 0, c.offset)) << "spacing " << c.spacing;
  }
}

TEST_F(DestinationTest, ARowKeepsTheSquadronsSideToSideOrder) {
  // Facing +x the row runs along right = up x heading = -z: the squadron lying farther toward
  // +z takes the first slot, whatever the list order.
  Squadron* north = At("Delta", vector3(0, 0, 800));
  Squadron* south = At("Delta", vector3(0, 0, -800));
  const auto out = Generate(vector3(5000, 0, 0), DestinationFormation::SpacingCentred, vector3(1, 0, 0));
  ASSERT_EQ(out.size(), 2u);
  const float halfSlot = (3.0f * kSpacing + kPadding) / 2.0f;
  EXPECT_EQ(out[0].squadron, north);
  EXPECT_EQ(out[1].squadron, south);
  EXPECT_FLOAT_EQ(out[0].position.z, halfSlot);
  EXPECT_FLOAT_EQ(out[1].position.z, -halfSlot);
  EXPECT_FLOAT_EQ(out[0].position.x, out[1].position.x);
}

TEST_F(DestinationTest, FamiliesNeverShareAWallAndTheHigherNumParamStandsFirst) {
  Squadron* light = At("Light", vector3(0, 0, 0));
  Squadron* heavy = At("Heavy", vector3(300, 0, 0));
  Squadron* plain = At("Delta", vector3(600, 0, 0));
  const auto out = Generate(vector3::zero, static_cast<DestinationFormation::Spacing>(2));
  ASSERT_EQ(out.size(), 3u);
  // Each wall is 40 deep: offsets back, then back + (depth + padding) per wall before it.
  const float step = kSpacing + kPadding;
  EXPECT_EQ(out[0].squadron, heavy);
  EXPECT_EQ(out[1].squadron, light);
  EXPECT_EQ(out[2].squadron, plain);
  EXPECT_FLOAT_EQ(out[0].position.z, kSpacing);
  EXPECT_FLOAT_EQ(out[1].position.z, kSpacing + step);
  EXPECT_FLOAT_EQ(out[2].position.z, kSpacing + 2 * step);
  for (const auto& p : out) EXPECT_EQ(p.position.x, 0.0f);
}

TEST_F(DestinationTest, ASquadronWithoutShipsGetsNoDestination) {
  At("Delta", vector3::zero);
  // No player has index 7: the squadron gets no ships.
  Squadron* empty = NewSquadron("Delta", 7);
  ASSERT_EQ(empty->getShipCount(), 0u);
  m_list.push_back(empty);
  const auto out = Generate(vector3::zero);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].squadron, empty);
}

TEST_F(DestinationTest, SquadronsWhoseBlobsOverlapFormOneGroupKeyedFromTheOrdersPoint) {
  Squadron* first = At("Delta", vector3::zero);
  const float reach = 2.5f * first->getMainFormation()->getFormationWidth();
  ASSERT_GT(reach, 0.0f);
  std::vector<std::vector<Squadron*>> groups;

  // Overlapping: one group, and the emptied entry stays.
  Squadron* near = At("Delta", vector3(1.9f * reach, 0, 0));
  GroupifySquadrons::GenerateGroups(vector3::zero, m_list, groups);
  EXPECT_EQ(groups, (std::vector<std::vector<Squadron*>>{{first, near}, {}}));

  // Apart: a group each, the one nearer the order's point first whatever the list order.
  m_list.clear();
  Squadron* far = At("Delta", vector3(10.0f * reach, 0, 0));
  m_list.push_back(first);
  GroupifySquadrons::GenerateGroups(vector3(12.0f * reach, 0, 0), m_list, groups);
  EXPECT_EQ(groups, (std::vector<std::vector<Squadron*>>{{far}, {first}}));
}

}  // namespace
}  // namespace squadtest
