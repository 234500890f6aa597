#include "lua/luabinding.h"

#include <cstdio>
#include <vector>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"

namespace LuaBinding {

namespace {

// The name kept for a released slot's error message.
constexpr size_t kKeptNameSize = 64;

// The table of live bindings that the closures' upvalues point into. A key is the slot index in
// its low 32 bits and the slot's serial in its high 32 bits; a released slot takes a new serial,
// so a key kept by a script after the release no longer matches.
struct LiveSlot {
  ObjInternalBase* binding = nullptr;
  lua_State* state = nullptr;
  uint32_t serial = 0;
  uint32_t nextFree = 0;
  char name[kKeptNameSize] = {};
};

struct LiveTable {
  std::vector<LiveSlot> slots;
  uint32_t firstFree = UINT32_MAX;
};

static_assert(sizeof(void*) >= sizeof(uint64_t), "a key travels as an upvalue's address");

// Never destroyed: handles of static library objects may still be released at exit.
LiveTable& Live() {
  static LiveTable* table = new LiveTable;
  return *table;
}

uint64_t AddLive(ObjInternalBase* binding, lua_State* L) {
  LiveTable& live = Live();
  uint32_t index;
  if (live.firstFree != UINT32_MAX) {
    index = live.firstFree;
    live.firstFree = live.slots[index].nextFree;
  } else {
    dbAssert(live.slots.size() < UINT32_MAX);
    index = static_cast<uint32_t>(live.slots.size());
    live.slots.emplace_back();
  }
  LiveSlot& slot = live.slots[index];
  slot.binding = binding;
  slot.state = L;
  ++slot.serial;
  // Serial 0 is never handed out, so no key is 0, the value of a userdata without an address.
  if (slot.serial == 0) slot.serial = 1;
  std::snprintf(slot.name, sizeof slot.name, "%s", binding->GetFunctionName());
  return (static_cast<uint64_t>(slot.serial) << 32) | index;
}

// The live slot of key, or null for a released or forged key.
LiveSlot* FindLive(uint64_t key) {
  LiveTable& live = Live();
  const uint32_t index = static_cast<uint32_t>(key);
  const uint32_t serial = static_cast<uint32_t>(key >> 32);
  if (index >= live.slots.size()) return nullptr;
  LiveSlot& slot = live.slots[index];
  return slot.serial == serial ? &slot : nullptr;
}

// The name a released key was bound under, while its slot has not been reused; else "?".
const char* ReleasedName(uint64_t key) {
  LiveTable& live = Live();
  const uint32_t index = static_cast<uint32_t>(key);
  const uint32_t serial = static_cast<uint32_t>(key >> 32);
  if (index >= live.slots.size()) return "?";
  const LiveSlot& slot = live.slots[index];
  return slot.binding == nullptr && slot.serial == serial + 1 ? slot.name : "?";
}

void RemoveLive(uint64_t key) {
  LiveSlot* slot = FindLive(key);
  if (slot == nullptr || slot->binding == nullptr) return;
  LiveTable& live = Live();
  slot->binding = nullptr;
  slot->state = nullptr;
  // A new serial now, so that the released key fails even before the slot is reused.
  ++slot->serial;
  if (slot->serial == 0) slot->serial = 1;
  slot->nextFree = live.firstFree;
  live.firstFree = static_cast<uint32_t>(slot - live.slots.data());
}

}  // namespace

// ---- ObjInternalBase --------------------------------------------------------------------------------

ObjInternalBase::ObjInternalBase(LuaConfig* config, const char* name, const char* usage)
    : m_name(name), m_usage(usage), m_config(config) {}

ObjInternalBase::~ObjInternalBase() = default;

void ObjInternalBase::CheckArgs(lua_State* L, unsigned long count) {
  if (static_cast<unsigned long>(lua_gettop(L)) == count) return;
  LuaRaiseError(L, "[%.200s]: invalid number of arguments\n", m_name);
}

void ObjInternalBase::UsageError(lua_State* L, int argument, const char* expected) {
  LuaRaiseError(L, "[%.200s]: argument %d must be a %s\n%.200s", m_name, argument, expected,
                m_usage != nullptr ? m_usage : "");
}

// ---- Obj ---------------------------------------------------------------------------------------------

Obj::Obj(ObjInternalBase* binding) : m_binding(binding) {
  dbAssert(binding != nullptr);
  LuaConfig* config = binding->m_config;
  binding->m_liveHandle = AddLive(binding, config->GetState());
  void* const upvalue = reinterpret_cast<void*>(static_cast<uintptr_t>(binding->m_liveHandle));
  config->RegisterCFunc(binding->m_name, Dispatcher, 1, &upvalue);
}

Obj::Obj(const Obj& other) : m_binding(other.m_binding) {
  if (m_binding != nullptr) ++m_binding->m_refCount;
}

Obj& Obj::operator=(const Obj& other) {
  if (m_binding == other.m_binding) return *this;
  Reset();
  m_binding = other.m_binding;
  if (m_binding != nullptr) ++m_binding->m_refCount;
  return *this;
}

Obj& Obj::operator=(Obj&& other) noexcept {
  if (this == &other) return *this;
  if (m_binding == other.m_binding) {
    other.Reset();
    return *this;
  }
  Reset();
  m_binding = other.m_binding;
  other.m_binding = nullptr;
  return *this;
}

void Obj::Reset() {
  ObjInternalBase* binding = m_binding;
  if (binding == nullptr) return;
  m_binding = nullptr;
  if (--binding->m_refCount > 0) return;
  // A binding whose state has closed is only freed; the state is gone.
  if (binding->m_config != nullptr) {
    // Out of the live table first: from here on a kept closure fails instead of dispatching.
    RemoveLive(binding->m_liveHandle);
    binding->m_config->ClearFunction(binding->m_name);
  }
  delete binding;
}

void CloseBindings(LuaConfig* config) {
  for (LiveSlot& slot : Live().slots) {
    if (slot.binding == nullptr || slot.binding->m_config != config) continue;
    ObjInternalBase* binding = slot.binding;
    RemoveLive(binding->m_liveHandle);
    binding->m_config = nullptr;
  }
}

int Obj::Dispatcher(lua_State* L) {
  // The one upvalue sits above the script's arguments; take it off so Dispatch sees only them.
  const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1)));
  lua_settop(L, -2);
  const LiveSlot* slot = FindLive(key);
  if (slot == nullptr || slot->binding == nullptr || slot->state != L) {
    LuaRaiseError(L, "[%s]: called after its binding was released\n", ReleasedName(key));
  }
  return slot->binding->Dispatch(L);
}

}  // namespace LuaBinding

// ---- call objects ------------------------------------------------------------------------------------

lua_State* LuaBinding::GetCallState(LuaConfig* config) { return config->GetState(); }

