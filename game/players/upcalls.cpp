/*
 * Keeps one shared call table, which the setter overwrites whole.
 */
#include "game/players/upcalls.h"

namespace {
PlayersUpCalls s_calls;
}  // namespace

void setPlayersUpCalls(const PlayersUpCalls& calls) { s_calls = calls; }
const PlayersUpCalls& playersUpCalls() { return s_calls; }
