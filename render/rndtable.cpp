/*
 * Expands the slot list into assignments that fill a table and, in the same pass, record each
 * operation's name and address for lookup by address.
 */
#include "render/rndtable.h"

#include <cstring>

#include "render/rglcaps.h"
#include "render/rglerror.h"
#include "render/rglstate.h"

rndTable gl;

namespace {
std::vector<NameReference> slotNames;

template <class F>
void* address(F* function) {
  return reinterpret_cast<void*>(function);
}
}  // namespace

bool setupFunctionTable(rndTable* table) {
  if (table == nullptr) return false;
  std::memset(static_cast<void*>(table), 0, sizeof *table);
  // Without this a second fill would append every name again.
  slotNames.clear();
// The recorded name is the slot's, not the operation's: the address of rlgBindVBO gives bindVBO.
#define VR2_RND_FILL(index, name, op, ret, params, args, state) \
  table->name = &op;                                            \
  slotNames.push_back(NameReference{#name, address(&op)});
#define VR2_RND_SKIP(index)
  VR2_RND_SLOTS(VR2_RND_FILL, VR2_RND_SKIP)
#undef VR2_RND_FILL
#undef VR2_RND_SKIP
  return true;
}

const char* rglGetFunctionName(long addr) {
  for (const NameReference& entry : slotNames)
    if (reinterpret_cast<long>(entry.function) == addr) return entry.name.c_str();
  return nullptr;
}

const std::vector<NameReference>& rglSlotNames() { return slotNames; }
