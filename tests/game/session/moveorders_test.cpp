// Move orders: their headings, the destinations and approach points of group moves.

#include "game/session/moveorders.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/session/order.h"
#include "game/session/squadronorders.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// Lone ships without a model (their slot is exactly the order's point) and three-ship deltas.
class MoveOrders : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    const std::string formations =
        "\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'";
    DefineShip("Scout", "s.SquadronSize = 1" + formations);
    DefineShip("Wing", "s.SquadronSize = 3\ns.formationSpacing = 40" + formations);
    ASSERT_NE(Type("Scout"), nullptr);
    ASSERT_NE(Type("Wing"), nullptr);
    moveOrdersInstall();
    squadronOrdersInstall();
  }
  void TearDown() override {
    squadronOrdersUninstall();
    moveOrdersUninstall();
    SquadronTest::TearDown();
  }

  // A squadron whose main formation stands at p.
  static Squadron* At(const char* type, const vector3& p, int player = 0) {
    Squadron* squadron = NewSquadron(type, player);
    squadron->ReformFormation(squadron->getFirstShip());
    const vector3 shift = p - squadron->getMainFormation()->getPosition();
    for (Sob* ship : squadron->getShips()) ship->setPosition(ship->getPosition() + shift);
    squadron->getMainFormation()->setPosition(p);
    return squadron;
  }
};

TEST_F(MoveOrders, ASquadronFartherThan1000FromItsSlotApproachesItAlongItsAxis) {
  struct Case {
    float distance;
    bool approach;
  };
  for (const Case& c : {Case{999.0f, false}, Case{1000.0f, false}, Case{1000.5f, true}}) {
    SquadronList list;
    list.push_back(At("Scout", vector3::zero));
    std::vector<SquadInfo> out;
    GenerateSquadDestinations(list, vector3::zero, vector3(0, 0, c.distance), vector3(0, 0, 1), out,
                              DestinationFormation::SpacingCentred);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].squadron, list[0]);
    EXPECT_EQ(out[0].start, vector3::zero);
    EXPECT_EQ(out[0].destination, vector3(0, 0, c.distance));
    EXPECT_EQ(out[0].hasSubDestination, c.approach) << c.distance;
    if (c.approach) {
      EXPECT_EQ(out[0].subDestination, vector3(0, 0, 1000.0f));
    }
  }
}

TEST_F(MoveOrders, TheSquadronsOfOneGroupApproachAlongTheGroupsAxis) {
  // Two wings side by side (one group) sent far off at an angle: each approach point lies on the
  // line through its own slot parallel to the group's axis, not on its own line of travel.
  SquadronList list;
  list.push_back(At("Wing", vector3(-150, 0, 0)));
  list.push_back(At("Wing", vector3(150, 0, 0)));
  const vector3 to(3000, 0, 4000);
  std::vector<SquadInfo> out;
  GenerateSquadDestinations(list, vector3::zero, to, vector3(0.6f, 0, 0.8f), out, DestinationFormation::SpacingCentred);
  ASSERT_EQ(out.size(), 2u);
  vector3 axis = (out[0].start + out[1].start) - (out[0].destination + out[1].destination);
  axis.Normalize();
  for (const SquadInfo& info : out) {
    ASSERT_TRUE(info.hasSubDestination);
    vector3 approach = info.subDestination - info.destination;
    const float along = approach.length();
    approach.Normalize();
    EXPECT_NEAR(cross(approach, axis).length(), 0.0f, 1e-5f);
    EXPECT_GT(dot(approach, axis), 0.0f);
    // The squadron's own line of travel is not the group's axis.
    vector3 own = info.start - info.destination;
    own.Normalize();
    EXPECT_GT(cross(own, axis).length(), 1e-3f);
    EXPECT_GT(along, 3000.0f);
  }
}

TEST_F(MoveOrders, AMoveOrdersHeadingIsFlatAndStraightUpFacesZ) {
  Squadron* squadron = At("Scout", vector3::zero);
  struct Case {
    vector3 destination;
    vector3 heading;
  };
  for (const Case& c : {Case{vector3(300, 200, 400), vector3(0.6f, 0, 0.8f)}, Case{vector3(0, 500, 0), vector3(0, 0, 1)},
                        Case{vector3::zero, vector3(0, 0, 1)}}) {
    MoveOrder order(0, {squadron->getID()}, c.destination, vector3::zero, false);
    vector3 heading;
    std::vector<SquadInfo> out;
    order.GenerateDestinations(heading, out);
    EXPECT_FLOAT_EQ(heading.x, c.heading.x);
    EXPECT_EQ(heading.y, 0.0f);
    EXPECT_FLOAT_EQ(heading.z, c.heading.z);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].destination, c.destination);
  }
}

TEST_F(MoveOrders, AnOrderLeavesOutSquadronsOfOtherPlayers) {
  Squadron* mine = At("Scout", vector3::zero, 0);
  Squadron* theirs = At("Scout", vector3(0, 0, 5000), 1);
  MoveOrder order(0, {theirs->getID(), mine->getID()}, vector3(1000, 0, 0), vector3::zero, false);
  vector3 heading;
  std::vector<SquadInfo> out;
  order.GenerateDestinations(heading, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].squadron, mine);
}

}  // namespace
}  // namespace squadtest
