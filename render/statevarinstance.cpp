/*
 * Holds an object's variable values as raw bytes and finds them by a linear search over hashed-out
 * keys. Names are turned into keys by the state block manager, then the by-name, by-key and
 * by-position setters end in a memcpy into an entry whose type fixes the byte count. Writing a
 * texture also refreshes the texture checksum, except through storeVariableData, whose caller must
 * do that itself. Instances come from and return to one pool shared by the class.
 */
#include "render/statevarinstance.h"

#include <cstring>

#include "core/crc.h"
#include "core/debug.h"
#include "core/fixedalloc.h"
#include "render/stateblockmanager.h"
#include "render/texture.h"

namespace {

// Built on first use, so an allocation made during static initialisation elsewhere still finds a
// constructed pool.
FixedSizeObjAllocator<StateVariableInstance, 1000>& pool() {
  static FixedSizeObjAllocator<StateVariableInstance, 1000> s_pool;
  return s_pool;
}

// The manager must exist before variables are added: without one all names map to key 0, and a
// second name would count as already present.
uint32_t keyOf(const char* name) {
  StateBlockManager* manager = StateBlockManager::i();
  return manager != nullptr ? manager->getVariableKey(name) : 0;
}

}  // namespace

// Bytes of a value beyond its type's size stay zero from the member initialisers. A texture entry
// copies the pointer alone and takes no reference.
StateVariableInstance::StateVariableInstance(const StateVariableInstance& other)
    : m_count(other.m_count), m_textureCRC(other.m_textureCRC), m_overflow(other.m_overflow) {
  for (uint32_t i = 0; i < m_count; ++i) {
    const Var& from = other.m_vars[i];
    m_vars[i].key = from.key;
    m_vars[i].type = from.type;
    m_vars[i].index = from.index;
    std::memcpy(m_vars[i].value, from.value, stateVarSize[from.type]);
  }
}

bool StateVariableInstance::addVariable(const char* name, StateVarType type) {
  const uint32_t key = keyOf(name);
  // Tested before the capacity, so a name already present succeeds even in a full store. The entry
  // keeps its first type, whatever type is passed now.
  if (findVariable(key) >= 0) return true;
  if (m_count >= kMaxVars) {
    dbTracef("State variables: '%s' is refused, an object holds at most %u variables", name, kMaxVars);
    m_overflow = true;
    return false;
  }
  Var& var = m_vars[m_count];
  var.key = key;
  var.type = type;
  var.index = m_count;
  ++m_count;
  return true;
}

int StateVariableInstance::findVariable(const char* name) const { return findVariable(keyOf(name)); }

int StateVariableInstance::findVariable(uint32_t key) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_vars[i].key == key) return static_cast<int>(i);
  return -1;
}

// The type is not checked here: data must supply as many bytes as the entry's type needs, 64 for a
// matrix.
bool StateVariableInstance::setVariable(const char* name, const void* data) {
  const int i = findVariable(name);
  if (i < 0) return false;
  return setVariableData(static_cast<uint32_t>(i), data);
}

bool StateVariableInstance::setVariable(uint32_t key, const vector4& value) {
  const int i = findVariable(key);
  if (i < 0) return false;
  Var& var = m_vars[i];
  if (var.type != eStateVarVector && var.type != eStateVarColour) return false;
  // Spelled out by component so that the stored bytes are x, y, z, w however vector4 is laid out.
  const float v[4] = {value.x, value.y, value.z, value.w};
  std::memcpy(var.value, v, sizeof v);
  return true;
}

bool StateVariableInstance::setVariable(uint32_t key, const Texture* texture) {
  const int i = findVariable(key);
  if (i < 0 || m_vars[i].type != eStateVarTexture) return false;
  // Copies the pointer itself, not the texture. Null may be stored and counts as name 0 in the
  // checksum.
  std::memcpy(m_vars[i].value, &texture, sizeof texture);
  updateTextureCRC();
  return true;
}

bool StateVariableInstance::setVariableData(uint32_t index, const void* data) {
  if (!storeVariableData(index, data)) return false;
  if (m_vars[index].type == eStateVarTexture) updateTextureCRC();
  return true;
}

bool StateVariableInstance::storeVariableData(uint32_t index, const void* data) {
  if (index >= m_count) return false;
  Var& var = m_vars[index];
  std::memcpy(var.value, data, stateVarSize[var.type]);
  return true;
}

bool StateVariableInstance::getVariable(uint32_t key, const Texture*& out) const {
  const int i = findVariable(key);
  if (i < 0 || m_vars[i].type != eStateVarTexture) return false;
  std::memcpy(&out, m_vars[i].value, sizeof out);
  return true;
}

void StateVariableInstance::updateTextureCRC() {
  // Over each texture's object name rather than its address, so that the value is the same
  // on every run.
  CRC crc;
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_vars[i].type != eStateVarTexture) continue;
    // Calls into the texture follow, so an entry must hold a real texture or null by now.
    const Texture* texture;
    std::memcpy(&texture, m_vars[i].value, sizeof texture);
    const uint32_t handle = texture != nullptr ? static_cast<uint32_t>(texture->getName()) : 0;
    // Low byte first on any machine: name 258 gives 2, 1, 0, 0.
    const unsigned char bytes[4] = {static_cast<unsigned char>(handle), static_cast<unsigned char>(handle >> 8),
                                    static_cast<unsigned char>(handle >> 16), static_cast<unsigned char>(handle >> 24)};
    crc.AddValues(bytes, 4);
  }
  m_textureCRC = crc.GetCRC();
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor. The pool's slots fit exactly this class, hence the size check.
void* StateVariableInstance::operator new(std::size_t size) noexcept {
  dbAssert(size == sizeof(StateVariableInstance));
  return pool().Allocate();
}

void StateVariableInstance::operator delete(void* pointer, std::size_t) { pool().Deallocate(pointer); }

int32_t StateVariableInstance::poolLiveCount() { return pool().GetLiveCount(); }
std::size_t StateVariableInstance::poolBlockCount() { return pool().GetBlockCount(); }
