/*
 * Does the budget arithmetic on values the caller owns and keeps the on/off state in the ship's
 * MadState, so nothing is stored here. A ship without a MadState reads as off and ignores
 * switching.
 */
#include "game/ships/abilitybudget.h"

#include "game/ships/ship.h"
#include "game/world/sob/madstate.h"

namespace AbilityBudget {

void recover(float& usage, float recovery) {
  usage -= recovery;
  if (usage < 0.0f) usage = 0.0f;
}

bool spend(float& usage, float step, float max, bool* warning) {
  const float threshold = 0.8f * max;
  *warning = usage < threshold && threshold < usage + step;
  usage += step;
  // Using up the budget exactly is still allowed: with max 10, 9 + 1 answers false, 9 + 2 is cut
  // to 10 and answers true.
  if (!(usage > max)) return false;
  usage = max;
  return true;
}

float share(float usage, float max) { return max > 0.0f ? usage / max : 0.0f; }

bool isOn(const Ship* ship) {
  const MadState* state = ship != nullptr ? ship->getMadState() : nullptr;
  return state != nullptr && state->getState(MADS_DefenseFieldActivate);
}

void switchOn(Ship& ship) {
  if (MadState* state = ship.getMadState()) state->setState(MADS_DefenseFieldActivate);
}

void switchOff(Ship& ship) {
  MadState* state = ship.getMadState();
  if (state == nullptr) return;
  state->setState(MADS_DefenseFieldDeActivate);
  state->setFlag(MADS_DefenseFieldActivate, false);
}

}  // namespace AbilityBudget
