/*
 * Holds the program's single table of calls, replaced whole when set.
 */
#include "game/ai/upcalls.h"

namespace {
AiUpCalls s_calls;
}  // namespace

void setAiUpCalls(const AiUpCalls& calls) { s_calls = calls; }
const AiUpCalls& aiUpCalls() { return s_calls; }
