#include "game/ships/upcalls.h"

namespace {
ShipsUpCalls s_calls;
}  // namespace

void setShipsUpCalls(const ShipsUpCalls& calls) { s_calls = calls; }
const ShipsUpCalls& shipsUpCalls() { return s_calls; }
