#pragma once
// StateVariableInstance: one object's own values for the variables of a compound render
// state (a team colour, a badge texture, a fade factor), copied into the shared block's
// commands before the object is drawn. A fixed array of 24 entries, allocated from a pool of
// fixed-size objects; it keeps a checksum of its textures by which drawing code groups
// objects that use the same textures. Keys come from the state block manager and ignore the
// case of names. A 25th distinct variable is refused with a trace. Main thread only.

#include <cstddef>
#include <cstdint>

#include "render/stateparser.h"

class StateVariableInstance {
 public:
  static constexpr uint32_t kMaxVars = 24;
  static constexpr uint32_t kValueBytes = 64;

  struct Var {
    uint32_t key = 0;
    StateVarType type = eStateVarBool;
    /// Position of the variable in the compound block's list.
    uint32_t index = 0;
    alignas(16) unsigned char value[kValueBytes] = {};
  };

  StateVariableInstance() = default;
  /// Copies the used entries (each value at its type's size) and the checksum.
  StateVariableInstance(const StateVariableInstance& other);
  StateVariableInstance& operator=(const StateVariableInstance&) = delete;

  /// Appends {key of name, type, index = its position} unless that key is present; false,
  /// traced, when all 24 entries are used by other keys.
  bool addVariable(const char* name, StateVarType type);
  /// Position of the entry of name's or key's key, or -1.
  int findVariable(const char* name) const;
  int findVariable(uint32_t key) const;
  /// Copies the type's size from data into the entry of name; false when absent.
  bool setVariable(const char* name, const void* data);
  /// Only for a Vector or Colour entry; false when absent or of another type.
  bool setVariable(uint32_t key, const vector4& value);
  /// Only for a Texture entry; false when absent or of another type.
  bool setVariable(uint32_t key, const Texture* texture);
  /// By position; false when index is not below the count.
  bool setVariableData(uint32_t index, const void* data);
  /// As setVariableData, without recomputing the texture checksum: while a model loads, its
  /// texture entries hold the model's texture numbers, which are no textures yet. The owner
  /// calls updateTextureCRC once every texture entry holds a texture.
  bool storeVariableData(uint32_t index, const void* data);
  /// True and the texture when a Texture entry of key exists; out unchanged otherwise.
  bool getVariable(uint32_t key, const Texture*& out) const;
  /// Recomputes the texture checksum.
  void updateTextureCRC();
  /// Entries stay until the store is destroyed.
  void clear() {}

  uint32_t getCount() const { return m_count; }
  const Var& getVar(uint32_t i) const { return m_vars[i]; }
  uint32_t getTextureCRC() const { return m_textureCRC; }
  /// True when a 25th variable was refused: the store cannot bind its block.
  bool overflowed() const { return m_overflow; }

  /// From the pool (a new block of 1000 when all are used); null when no block can be had.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer, std::size_t size);
  /// Stores in use and blocks of the pool.
  static int32_t poolLiveCount();
  static std::size_t poolBlockCount();

 private:
  Var m_vars[kMaxVars];
  uint32_t m_count = 0;
  uint32_t m_textureCRC = 0;
  bool m_overflow = false;
};
