#pragma once
// Carriers that build fighters over a squadron test: the family list, unit caps, holds and build
// queues installed, the types "Fighter" (three to a squadron, 100 RU in 1 second, unit-capped)
// and "Carrier" (builds fighters, holds them), and player 0 with 1000 RU and the build table
// offering the fighter.

#include <gtest/gtest.h>

#include <memory>

#include "app/appcalls.h"
#include "game/defs/familylistmgr.h"
#include "game/players/buildqueue.h"
#include "game/players/buildrules.h"
#include "game/players/upcalls.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronhold.h"
#include "game/world/universe.h"

namespace squadtest {

/// Base is a squadron test (or one built on it).
template <class Base>
class FighterCarriers : public Base {
 protected:
  /// Call from SetUp after Base::SetUp; fighterCap is the unit cap of the fighters' family.
  void SetUpCarriers(int fighterCap) {
    FamilyListMgr::shutdown();
    this->m_dir.write("scripts/FamilyList.lua",
                      "attackFamily = { { name = \"Fighter\" }, }\n"
                      "buildFamily = { { name = \"Fighter_Build\" }, { name = \"Carrier_Build\" }, }\n"
                      "unitcapsFamily = { { name = \"Fighter\" }, }\n");
    AppCall::UnitCapsFamilyIndex.install(
        [](const char* name) { return static_cast<int>(FamilyListMgr::instance()->unitcapsFamily().FindFamilyIndex(name)); });
    AppCall::RaceGetRaceCount.install([] { return 1; });
    ASSERT_TRUE(universe->getUnitCaps().UnitCapsFamily("Fighter", fighterCap));
    ASSERT_TRUE(ShipHold::install());
    ShipsUpCalls calls = shipsUpCalls();
    squadronHoldFillUpCalls(calls);
    setShipsUpCalls(calls);
    ShipBuildQueue::install();
    PlayersUpCalls players = playersUpCalls();
    ShipBuildQueue::fillUpCalls(players);
    setPlayersUpCalls(players);
    this->DefineShip("Fighter", "s.SquadronSize = 3\ns.buildCost = 100\ns.buildTime = 1\ns.BuildFamily = 'Fighter_Build'\n"
                                "s.UnitCapsFamily = 'Fighter'\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                                "s.passiveFormation = 'delta'");
    this->DefineShip("Carrier", "s.BuildFamily = 'Carrier_Build'\ns.aggressiveFormation = 'delta'\n"
                                "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
    ShipStatic* carrier = this->Type("Carrier");
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(this->Type("Fighter"), nullptr);
    auto queue = std::make_unique<BuildQueueStatic>();
    ASSERT_TRUE(queue->addBuildableFamily("Fighter_Build"));
    carrier->m_config.buildQueueStatic = std::move(queue);
    carrier->m_config.initialAbilities[AB_Builder] = true;
    carrier->m_config.initialAbilities[AB_Scuttle] = true;
    carrier->m_config.setShipHoldStatic(std::make_unique<ShipHoldStatic>());
    this->m_dir.write("build.lua", "build = { { Type = 0, ThingToBuild = 'Fighter', DisplayedName = 'Fighter' } }\n");
    ASSERT_TRUE(this->PlayerAt(0)->getBuildManager()->LoadScripts("data:build.lua"));
    this->PlayerAt(0)->setNumResourceUnits(BuildQueue::RU::fromInt(1000));
  }
  void TearDownCarriers() {
    ShipBuildQueue::uninstall();
    ShipHold::uninstall();
  }
  /// A new awake carrier of player; null when it cannot be made.
  static Ship* NewCarrier(int player) {
    Squadron* squadron = Base::NewSquadron("Carrier", player, 1);
    if (squadron == nullptr) return nullptr;
    squadron->rouse();
    return squadron->getFirstShip();
  }
};

}  // namespace squadtest
