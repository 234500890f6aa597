/*
 * Expands the slot list twice: into one zero-answering function per slot, then into the
 * assignments that install them.
 */
#include "render/rndheadless.h"

#include <cstring>

namespace {

#define VR2_RND_HEADLESS(index, name, op, ret, params, args, state) \
  ret headless_##name params { return rndZero<ret>(); }
#define VR2_RND_NONE(index)
VR2_RND_SLOTS(VR2_RND_HEADLESS, VR2_RND_NONE)
#undef VR2_RND_HEADLESS

}  // namespace

void setupHeadlessTable(rndTable& table) {
  // Slots 73 and 212 get no assignment below, so this keeps them null.
  std::memset(static_cast<void*>(&table), 0, sizeof table);
#define VR2_RND_INSTALL(index, name, op, ret, params, args, state) table.name = &headless_##name;
  VR2_RND_SLOTS(VR2_RND_INSTALL, VR2_RND_NONE)
#undef VR2_RND_INSTALL
}
