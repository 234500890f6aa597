#pragma once
// A game of squadrons that takes orders: the squadrons' test game with the move, idle,
// move-to-object and attack commands installed and the squadron orders' handlers registered.
// "Scout" is a lone ship without a model (its slot in a group move is exactly its point),
// "Wing" three ships in a delta 40 apart; both can move and attack.

#include <gtest/gtest.h>

#include <string>

#include "game/commands/attackcommand.h"
#include "game/commands/formationmovecommand.h"
#include "game/commands/idlecommand.h"
#include "game/commands/movecommand.h"
#include "game/commands/movetosobcommand.h"
#include "game/session/moveorders.h"
#include "game/session/squadronorders.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {

template <class Base>
class OrdersFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    const std::string common =
        "\naddAbility(s, 'MoveCommand', 1, 0)\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
        "s.passiveFormation = 'delta'\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 300\ns.goalReachEpsilon = 40";
    this->DefineShip("Scout", "s.SquadronSize = 1" + common);
    this->DefineShip("Wing", "s.SquadronSize = 3\ns.formationSpacing = 40" + common);
    for (const char* type : {"Scout", "Wing"}) ASSERT_NE(this->Type(type), nullptr) << type;
    SquadronTest::s_shipsCanAttack = true;
    ASSERT_TRUE(FormationMoveCommand::install());
    ASSERT_TRUE(IdleCommand::install());
    Squadron::setIdleMakerForTests(nullptr);
    ASSERT_TRUE(MoveCommand::install());
    ASSERT_TRUE(MoveToSobCommand::install());
    ASSERT_TRUE(AttackCommand::install());
    moveOrdersInstall();
    squadronOrdersInstall();
    ASSERT_TRUE(StrikeGroup::install());
    WorldUpCalls world = worldUpCalls();
    SquadronsUpCalls squadrons = squadronsUpCalls();
    StrikeGroup::fillUpCalls(world, squadrons);
    setWorldUpCalls(world);
    setSquadronsUpCalls(squadrons);
  }
  void TearDown() override {
    squadronOrdersUninstall();
    moveOrdersUninstall();
    for (const char* name : {"FormationMoveCommand", "MoveCommand", "MoveToSobCommand", "AttackCommand", "StrikeGroup",
                             "StrikeGroupFormationNode"})
      SaveObjectRegistryInstall(name, nullptr);
    Base::TearDown();
  }

  /// A squadron of the player whose main formation stands at p.
  static Squadron* At(const char* type, const vector3& p, int player = 0) {
    Squadron* squadron = SquadronTest::NewSquadron(type, player);
    squadron->ReformFormation(squadron->getFirstShip());
    const vector3 shift = p - squadron->getMainFormation()->getPosition();
    for (Sob* ship : squadron->getShips()) ship->setPosition(ship->getPosition() + shift);
    squadron->getMainFormation()->setPosition(p);
    return squadron;
  }

  /// A strike group of the world without a slot tree (its members keep no stations), made on
  /// first use; squadrons pointed at it without joining are not its members.
  StrikeGroup* Group() {
    if (m_group == nullptr) m_group = NewGroup({});
    return m_group;
  }
  /// A new strike group without a slot tree of the squadrons, in the world.
  static StrikeGroup* NewGroup(const std::vector<Squadron*>& members) {
    auto* group = new StrikeGroup(nullptr, "Marker");
    universe->addStrikeGroup(group);
    for (Squadron* member : members) group->addSquadron(member);
    return group;
  }

 private:
  StrikeGroup* m_group = nullptr;
};

using OrdersTest = OrdersFixture<SquadronTest>;

}  // namespace squadtest
