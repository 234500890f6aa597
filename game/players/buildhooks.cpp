/*
 * Holds one shared copy of the build hooks, null until setBuildHooks replaces it.
 */
#include "game/players/buildhooks.h"

namespace {
BuildHooks s_hooks;
}

void setBuildHooks(const BuildHooks& hooks) { s_hooks = hooks; }
const BuildHooks& buildHooks() { return s_hooks; }
