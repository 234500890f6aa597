/*
 * Carries out the cloak, defense-field, sensor-ping and kamikaze orders. Installing registers one
 * handler per order type; each handler resolves the order's squadrons through orderedSquadrons and
 * then acts on their ships, their payment or their attack command. The casts from Order are
 * unchecked, so a handler must stay registered under the type it casts to.
 */
#include "game/session/abilityorders.h"

#include "game/commands/attackcommand.h"
#include "game/session/order.h"
#include "game/session/squadronorders.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/sensorpingmanager.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"

namespace {

// Gives every ship of the order's squadrons to give.
template <class Give>
void eachShip(const SquadronListOrderBase& order, Give give) {
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  for (Squadron* squadron : squadrons)
    for (Sob* sob : squadron->getShips())
      if (Ship* ship = sob->getShipPtr()) give(*ship);
}

void ExecuteCloak(const Order& o) {
  const auto& order = static_cast<const CloakOrder&>(o);
  eachShip(order, [&](Ship& ship) {
    CloakManager* cloak = CloakManager::of(&ship);
    if (cloak == nullptr) return;
    if (order.m_on)
      cloak->activateCloaking();
    else
      cloak->shutDownCloaking();
  });
}

void ExecuteDefenseField(const Order& o) {
  const auto& order = static_cast<const DefenseFieldOrder&>(o);
  eachShip(order, [&](Ship& ship) {
    DefenseFieldManager* field = DefenseFieldManager::of(&ship);
    if (field == nullptr) return;
    if (order.m_on)
      field->activateField();
    else
      field->shutDownField();
  });
}

void PingSquadron(Squadron& squadron) {
  const Ship* lead = squadron.getFirstShip();
  Player* owner = lead != nullptr ? lead->getPlayerOwner() : nullptr;
  if (owner == nullptr) return;
  const Player::RU cost = Player::RU::fromFloat(lead->getSensorPingCost());
  // Having exactly the cost is enough; the comparison is made in fixed point, as is the later
  // payment.
  if (owner->getNumResourceUnitsFixedPoint() < cost) return;
  // Finishes before any ping starts, so one unable ship stops the whole squadron with nothing
  // pinged or spent.
  for (Sob* sob : squadron.getShips()) {
    const Ship* ship = sob->getShipPtr();
    if (ship == nullptr || !ship->isCurrentlyAble(AB_SensorPing)) return;
  }
  bool pinged = false;
  for (Sob* sob : squadron.getShips()) {
    SensorPingManager* ping = SensorPingManager::of(sob->getShipPtr());
    if (ping != nullptr && ping->onPing()) pinged = true;
  }
  // Paid once however many ships pinged: at a cost of 50, three pinging ships cost 50 together. If
  // no onPing succeeds, nothing is paid.
  if (pinged) owner->decreaseResourceUnits(cost);
}

void ExecuteSensorPing(const Order& o) {
  const auto& order = static_cast<const SensorPingOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  for (Squadron* squadron : squadrons) PingSquadron(*squadron);
}

// Squadrons without an attack command are left alone.
void ExecuteKamikaze(const Order& o) {
  SquadronList squadrons;
  orderedSquadrons(static_cast<const KamikazeOrder&>(o), squadrons);
  for (Squadron* squadron : squadrons) {
    // A dynamic_cast of null gives null, so this one test covers both a missing command and one of
    // another class.
    if (auto* attack = dynamic_cast<AttackCommand*>(squadron->tryToGetCommand(COMMAND_Attack))) attack->kamikaze();
  }
}

}  // namespace

void abilityOrdersInstall() {
  SetOrderHandler(OT_Cloak, &ExecuteCloak);
  SetOrderHandler(OT_DefenseField, &ExecuteDefenseField);
  SetOrderHandler(OT_SensorPing, &ExecuteSensorPing);
  SetOrderHandler(OT_Kamikaze, &ExecuteKamikaze);
}

void abilityOrdersUninstall() {
  // Keep this list in step with abilityOrdersInstall, or a handler stays registered after
  // uninstalling.
  for (OrderType type : {OT_Cloak, OT_DefenseField, OT_SensorPing, OT_Kamikaze}) SetOrderHandler(type, nullptr);
}
