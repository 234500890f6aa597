#pragma once
// What the cloak and the defense field share: a usage budget spent per world step while the
// ability is on and regained while it is off, and the on/off state kept as the ship's
// animation states 15 (on) and 16 (off). Main thread only, inside the world step.

class Ship;

namespace AbilityBudget {

/// Regains recovery of the budget (usage falls, not below 0).
void recover(float& usage, float recovery);
/// Spends step on the budget of size max; warning tells whether 0.8 × max lay strictly between
/// the usage before and after; true when the usage now exceeds max (it is then set to max).
bool spend(float& usage, float step, float max, bool* warning);
/// usage ÷ max; 0 for a budget of size 0 or less.
float share(float usage, float max);

/// Whether the ship's animation state 15 is on.
bool isOn(const Ship* ship);
/// Sets animation state 15.
void switchOn(Ship& ship);
/// Sets animation state 16 and clears state 15 as well, so that the ability reads off even
/// where the type's animation data does not pair the two states.
void switchOff(Ship& ship);

}  // namespace AbilityBudget
