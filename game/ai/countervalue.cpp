/*
 * Adds up the combat values of ship types over squadrons, lists and selections, and weighs one
 * total against another. The list and selection walkers hand squadrons to CalcSquadronValue, which
 * decides whether one counts and adds its type's numbers through AddType. Results accumulate in
 * the caller's CounterValue, so a fresh total needs a cleared one.
 */
#include "game/ai/countervalue.h"

#include <algorithm>

#include "game/defs/defstatics.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/selection.h"

void CounterValue::AddType(const ShipStaticBase& type) {
  *this += CounterValue{type.m_fighterValue,     type.m_corvetteValue,     type.m_frigateValue,
                        type.m_neutralValue,     type.m_antiFighterValue,  type.m_antiCorvetteValue,
                        type.m_antiFrigateValue};
}

CounterValue& CounterValue::operator+=(const CounterValue& o) {
  fighterValue += o.fighterValue;
  corvetteValue += o.corvetteValue;
  frigateValue += o.frigateValue;
  neutralValue += o.neutralValue;
  antiFighterValue += o.antiFighterValue;
  antiCorvetteValue += o.antiCorvetteValue;
  antiFrigateValue += o.antiFrigateValue;
  return *this;
}

int32_t MilitaryTotal(const CounterValue& v) { return v.fighterValue + v.corvetteValue + v.frigateValue + v.neutralValue; }

int32_t EffectiveStrength(const CounterValue& a, const CounterValue& b) {
  // The clamp at 0 keeps surplus anti strength in one class from lowering another. With a at
  // fighter 10, frigate 4, neutral 1 and b at antiFighter 15, antiFrigate 1, this gives 1 + 0 + 0
  // + 3 = 4.
  return a.neutralValue + std::max(0, a.fighterValue - b.antiFighterValue) +
         std::max(0, a.corvetteValue - b.antiCorvetteValue) + std::max(0, a.frigateValue - b.antiFrigateValue);
}

int32_t StrengthBalance(const CounterValue& a, const CounterValue& b) {
  // Swapping a and b flips the sign, and two equal values give 0.
  return EffectiveStrength(a, b) - EffectiveStrength(b, a);
}

void CalcSquadronValue(const Squadron* squadron, CounterValue& value) {
  if (squadron == nullptr || squadron->isSleeping()) return;
  const Ship* ship = squadron->getFirstShip();
  if (ship == nullptr || ship->getStatic() == nullptr) return;
  value.AddType(*ship->getStatic());
}

void CalcSquadronListValue(const PlayerSquadronList& list, CounterValue& value) {
  for (uint32_t i = 0; i < list.size(); ++i) CalcSquadronValue(list.at(i), value);
}

void CounterValueSubSet(const PlayerSquadronList& list, const PlayerSquadronList& excluded, CounterValue& value) {
  for (uint32_t i = 0; i < list.size(); ++i)
    if (!excluded.contains(list.at(i))) CalcSquadronValue(list.at(i), value);
}

void CalcSelectionListValue(const Selection& selection, CounterValue& value) {
  for (Sob* sob : selection) {
    Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
    const Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    // A selection lists ships, so testing for the first one keeps a squadron with five selected
    // members from being added five times.
    if (squadron != nullptr && squadron->getFirstShip() == ship) CalcSquadronValue(squadron, value);
  }
}
