#pragma once
// A battlefield for the computer player's military view: three players (1 allied with 2),
// ship types with combat values and sensor ranges, and awake squadrons placed where a test
// wants them. The computer player's record is a bare one for player 0.

#include <gtest/gtest.h>

#include <string>

#include "game/ai/cpublob.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace aitest {

class MilitaryTest : public squadtest::SquadronTest {
 protected:
  size_t worldPlayers() const override { return 3; }

  void SetUp() override {
    SquadronTest::SetUp();
    const std::string formations =
        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n";
    // Radius 4000 sensors; a fighter worth 10 with 2 neutral, an interceptor with anti-fighter 4.
    DefineShip("Fighter", "s.SquadronSize = 5\ns.buildCost = 100\ns.visualRange = 4000\ns.prmSensorRange = 1000\n"
                          "s.fighterValue = 10\ns.neutralValue = 2\n" + formations);
    DefineShip("Interceptor", "s.SquadronSize = 1\ns.buildCost = 50\ns.visualRange = 4000\ns.antiFighterValue = 4\n" +
                                  formations);
    DefineShip("Picket", "s.SquadronSize = 1\ns.visualRange = 2000\ns.frigateValue = 3\n" + formations);
    DefineShip("Cruiser", "s.SquadronSize = 1\ns.visualRange = 1000\ns.prmSensorRange = 8000\ns.frigateValue = 30\n" +
                              formations);
    PlayerAt(0)->setAllies(1u << 0);
    PlayerAt(1)->setAllies(1u << 1 | 1u << 2);
    PlayerAt(2)->setAllies(1u << 1 | 1u << 2);
    common.m_player = PlayerAt(0);
  }

  /// An awake squadron of count ships (0: the type's size) for player, its ships with sensors,
  /// all of them at at.
  static Squadron* Wing(const char* type, int player, const vector3& at, uint32_t count = 1) {
    Squadron* squadron = NewSquadron(type, player, count);
    EXPECT_NE(squadron, nullptr);
    squadron->rouse();
    for (Sob* sob : squadron->getShips()) {
      Ship* ship = sob->getShipPtr();
      ship->setAbilityActive(AB_Sensors, true);
      ship->setPosition(at);
      ship->changedPosition();
    }
    if (Formation* formation = squadron->getMainFormation()) formation->setPosition(at);
    return squadron;
  }

  CpuCommon common;
};

}  // namespace aitest
