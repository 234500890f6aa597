/*
 * Holds the one table of query slots, copied in whole.
 */
#include "game/players/statfacts.h"

namespace {
StatFacts s_facts;
}  // namespace

void setStatFacts(const StatFacts& facts) { s_facts = facts; }
const StatFacts& statFacts() { return s_facts; }
