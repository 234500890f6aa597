#include "game/ships/shipupgrades.h"

#include "game/defs/familylistmgr.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "game/players/upcalls.h"
#include "game/ships/multipliers.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"

void shipGetListOfAllUpgrades(const Ship& ship, std::vector<const ResearchData*>& list) {
  const Player* owner = ship.getPlayerOwner();
  const ResearchManager* research = owner != nullptr ? owner->getResearchManager() : nullptr;
  if (research == nullptr) return;
  for (const auto& item : research->getDoneResearch())
    if (item->doWeUpgradeThisShip(&ship)) list.push_back(item.get());
}

void shipUpgradesFillUpCalls(PlayersUpCalls& players, ShipsUpCalls& ships) {
  players.multiplierTypeFromString = [](const std::string& name) -> int32_t {
    return getMultiplierTypeFromString(name.c_str());
  };
  players.displayFamilyIndex = [](const std::string& name) -> int32_t {
    FamilyListMgr* lists = FamilyListMgr::instance();
    return lists != nullptr && !name.empty() ? lists->displayFamily().FindFamilyIndex(name.c_str()) : -1;
  };
  players.setBaseFactor = [](Sob* object, int32_t type, float value) {
    Ship* ship = object->getShipPtr();
    if (ship != nullptr && type >= 0 && type < NUMBER_MultiplierTypes)
      ship->getMultipliers().setBaseMultiplier(static_cast<MultiplierType>(type), value);
  };
  players.setAbilityActive = [](Sob* object, int32_t ability, bool on) {
    if (Ship* ship = object->getShipPtr()) ship->setAbilityActive(static_cast<AbilityType>(ability), on);
  };
  players.upgradeHealth = [](Sob* object, float factor) {
    if (Ship* ship = object->getShipPtr()) ship->upgradeHealth(factor);
  };
  ships.applyUpgrades = [](Ship& ship, Player* owner) {
    if (owner != nullptr) owner->getResearchManager()->ApplyAllUpgradesToShip(&ship);
  };
}
