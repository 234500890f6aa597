#pragma once
// CounterValue: what a set of squadrons is worth in combat, as seven signed values read from
// each ship type's definition ("fighterValue" ... "antiFrigateValue"), summed component by
// component. Every comparison of forces the computer player makes goes through the military
// total and the effective strength of one value against another. A squadron counts once,
// whatever its number of ships, and only while it has ships and is awake. Main thread only.

#include <cstdint>

class PlayerSquadronList;
class Selection;
class Squadron;
class ShipStaticBase;

struct CounterValue {
  int32_t fighterValue = 0;
  int32_t corvetteValue = 0;
  int32_t frigateValue = 0;
  int32_t neutralValue = 0;
  int32_t antiFighterValue = 0;
  int32_t antiCorvetteValue = 0;
  int32_t antiFrigateValue = 0;

  void Clear() { *this = CounterValue{}; }
  /// Adds the seven values of a ship type.
  void AddType(const ShipStaticBase& type);
  CounterValue& operator+=(const CounterValue& other);
  bool operator==(const CounterValue& other) const = default;
};

/// Fighter + corvette + frigate + neutral.
int32_t MilitaryTotal(const CounterValue& value);
/// A.neutral plus what each of A's fighter, corvette and frigate values has beyond B's matching
/// anti value.
int32_t EffectiveStrength(const CounterValue& a, const CounterValue& b);
/// The effective strength of a against b minus that of b against a.
int32_t StrengthBalance(const CounterValue& a, const CounterValue& b);

/// Adds squadron's values to value when it has a ship and is awake.
void CalcSquadronValue(const Squadron* squadron, CounterValue& value);
/// CalcSquadronValue for every squadron of list.
void CalcSquadronListValue(const PlayerSquadronList& list, CounterValue& value);
/// CalcSquadronValue for every squadron of list that excluded does not hold.
void CounterValueSubSet(const PlayerSquadronList& list, const PlayerSquadronList& excluded, CounterValue& value);
/// Adds the value of each squadron whose first ship is in selection, once per squadron.
void CalcSelectionListValue(const Selection& selection, CounterValue& value);
