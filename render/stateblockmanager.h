#pragma once
// StateBlockManager: the singleton through which the program obtains render states by name.
// Once the rendering table is attached it decides which shader folders the card can use,
// finds the ".st" file for a name in them, parses it, builds an inverse pass for every pass
// and caches the result by path. It also hands out the keys of variable names (case
// ignored), holds the override block that answers for every other block while it is set,
// and resets the texture variables of every loaded state.
//
// A file that is missing, lacks the block or fails to parse answers null (the parse failure
// traced) and is parsed again on the next request. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/stateblock.h"

struct rndTable;

class StateBlockManager {
 public:
  /// Makes the singleton and reads the symbol definitions of the block "symbol"; false only
  /// when the singleton cannot be made.
  static bool startup();
  /// Empties the symbol table and the cache and destroys the singleton; true.
  static bool shutdown();
  /// The singleton, or null outside startup and shutdown.
  static StateBlockManager* i() { return s_instance; }

  /// Keeps table and lists the usable shader folders (traced).
  void attachGL(rndTable* table);
  rndTable* getGL() const;
  /// The usable shader folders, best first.
  const std::vector<std::string>& getDirectories() const;

  /// The compound block of name from the file for name (or path when given), loaded and
  /// cached on first use; null when the file holds no such block.
  CompoundStateBlock* findCompoundStateBlock(const char* name, const char* path = nullptr);
  /// The simple block of name from path, or from "data:shaders\<name>.st"; never cached.
  std::shared_ptr<StateCommandBlock> loadStateBlock(const char* name, const char* path = nullptr);
  /// The key of a variable name, case ignored (the name is added when new).
  uint32_t getVariableKey(const char* name);

  void setOverrideBlock(CompoundStateBlock* block) { m_override = block; }
  void clearOverrideBlock() { m_override = nullptr; }
  CompoundStateBlock* getOverrideBlock() const { return m_override; }

  /// Points the texture variables of every cached block at the white texture.
  void resetVariables();
  bool singlePassShadows() const { return false; }

  /// The inverse of pass: neutral values for its state changes, unit selections in reverse.
  std::shared_ptr<StateCommandBlock> createInverseBlock(const StateCommandBlock& pass) const;

  ~StateBlockManager();
  StateBlockManager(const StateBlockManager&) = delete;
  StateBlockManager& operator=(const StateBlockManager&) = delete;

 private:
  StateBlockManager();
  std::string buildFilename(const char* name, const char* path) const;

  struct Data;
  std::unique_ptr<Data> m_data;
  CompoundStateBlock* m_override = nullptr;
  static StateBlockManager* s_instance;
};

/// The game module's reset of state variables: resets every cached block; true.
bool stateBlockResetVariables();
