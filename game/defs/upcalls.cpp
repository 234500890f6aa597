/*
 * Keeps the definition loader's single table of up-calls; setDefsUpCalls replaces it whole, so
 * changing one slot means passing the others again.
 */
#include "game/defs/upcalls.h"

namespace {
DefsUpCalls s_calls;
}  // namespace

std::string maneuverNotFoundMessage(const char* name) {
  return std::string("The FlightManeuver ") + (name != nullptr ? name : "") +
         " was not found. Make sure the name you typed matches the name in the flightmaneuver script!";
}

void setDefsUpCalls(const DefsUpCalls& calls) { s_calls = calls; }
const DefsUpCalls& defsUpCalls() { return s_calls; }
