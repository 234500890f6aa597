#pragma once
// rndTable: the one table of named rendering operations through which the program reaches
// the OpenGL back end. It holds 242 slots in a fixed order (render/rndtable_slots.h); two
// are empty and stay null. The program keeps one instance, `gl`, filled once when the
// renderer is loaded and handed to the render core.
//
// Main thread only: the table is filled before any slot is called and not changed after.

#include <string>
#include <vector>

#include "render/rgltypes.h"
#include "render/rndtable_slots.h"

/// The table: one function pointer per slot, in slot order; no state of its own.
struct rndTable {
#define VR2_RND_MEMBER(index, name, op, ret, params, args, state) ret(*name) params;
#define VR2_RND_EMPTY_MEMBER(index) void (*empty##index)();
  VR2_RND_SLOTS(VR2_RND_MEMBER, VR2_RND_EMPTY_MEMBER)
#undef VR2_RND_MEMBER
#undef VR2_RND_EMPTY_MEMBER
};

/// Number of slots, the empty ones included.
inline constexpr int kRndTableSlots = 242;
static_assert(sizeof(rndTable) == kRndTableSlots * sizeof(void (*)()));

/// One entry of the slot-name registry.
struct NameReference {
  std::string name;
  void* function = nullptr;
};

/// The program's table.
extern rndTable gl;

/// Fills every slot but the two empty ones and rebuilds the slot-name registry; false and
/// nothing changed for a null table.
bool setupFunctionTable(rndTable* table);

/// The name of the first slot whose operation has this address, or null (slot
/// getFunctionName). The text lives until the next fill.
const char* rglGetFunctionName(long address);

/// The slot-name registry, in fill order (for diagnostics and tests).
const std::vector<NameReference>& rglSlotNames();

// Every operation of the table, declared once from the slot list.
#define VR2_RND_DECLARE(index, name, op, ret, params, args, state) ret op params;
#define VR2_RND_NOTHING(index)
VR2_RND_SLOTS(VR2_RND_DECLARE, VR2_RND_NOTHING)
#undef VR2_RND_DECLARE
#undef VR2_RND_NOTHING
