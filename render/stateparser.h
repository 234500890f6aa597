#pragma once
// The state-block language: the reader of ".st" render-state files. A file declares
// symbolic constants ("#define"), static variable names and blocks; a simple block is one
// pass of state commands, a compound block names passes of the same file. The parser builds
// the blocks of render/stateblock.h for the one block a caller seeks.
//
// Files come from the data tree and mods: a token outside the grammar, an undefined symbol or
// state block, a variable where a literal number is needed or a token longer than 8191
// characters fails that file's parse with a message naming the file and line, and no block
// is made. Characters that begin no token are echoed to standard output and skipped. The
// symbol table is process-wide and outlives each parse. Main thread only; not reentrant.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"

class Texture;
class StateCommandBlock;
class CompoundStateBlock;

/// Types of state variables.
enum StateVarType : int32_t {
  eStateVarBool = 0,
  eStateVarFloat = 1,
  eStateVarInt = 2,
  eStateVarVector = 3,
  eStateVarColour = 4,
  eStateVarTexture = 5,
  eStateVarMatrix = 6,
  eStateVarCount = 7
};

/// Bytes of a value of each type; a texture value is a pointer at its full width.
inline constexpr uint32_t stateVarSize[eStateVarCount] = {1, 4, 4, 16, 16, sizeof(Texture*), 64};

/// One parameter of a command as the parser read it.
struct StateParserVariable {
  /// The variable's text with its dollar sign, or empty for a literal.
  std::string name;
  /// A variable's StateVarType, or a symbol's or hex literal's value.
  int32_t longValue = -1;
  float floatValue = -1.0f;
  uint8_t boolValue = 0;
  vector4 colour;
  vector4 vector;
  float matrix[16] = {};
  Texture* texture = nullptr;
  /// Where the command made from this parameter keeps its value.
  unsigned char* binding = nullptr;

  bool isVariable() const { return !name.empty(); }
};

/// What a parse looks for: the block named blockName (exact), a compound block when compound
/// is true, else a simple block. An empty name with compound takes any compound block.
struct StateParseSearch {
  std::string blockName;
  bool compound = false;
};

/// What a parse found: at most one of the two, and the failure message when it failed.
struct StateParseResult {
  std::shared_ptr<StateCommandBlock> block;
  std::unique_ptr<CompoundStateBlock> compound;
  std::string error;

  StateParseResult();
  ~StateParseResult();
  StateParseResult(StateParseResult&&) noexcept;
  StateParseResult& operator=(StateParseResult&&) noexcept;
};

/// Reads the aliased file and parses it for search. A file that cannot be opened parses as
/// empty text (true, nothing found). False on a parse failure: result holds only the message,
/// which is also traced.
bool parseStateFile(const char* path, const StateParseSearch& search, StateParseResult& result);
/// Parses text of length bytes as the file name (for messages) the same way.
bool parseStateText(const char* name, const char* text, std::size_t length, const StateParseSearch& search,
                    StateParseResult& result);

/// One symbol of the table.
struct StateSymbol {
  std::string name;
  uint32_t value = 0;
};

/// The symbol of exactly that name, or null.
StateSymbol* stateSymbolLookup(const char* name);
/// The symbol of that name, a new one of value 0 appended when there is none.
StateSymbol* stateSymbolLookupCreate(const char* name);
/// Empties the symbol table.
void stateParserShutdown();

/// The static variable names of the file being parsed, sorted.
void staticVariableCreate(const char* name);
const std::vector<std::string>& staticVariableGet();
