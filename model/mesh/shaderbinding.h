#pragma once
// Shader bindings: what the meshes ask of the renderer's render states (compound state blocks).
// A `ShaderBlock` is a named render state of up to 32 passes with typed variables; a
// `ShaderBinding` ties one block to one object with the object's own variable values and its
// own mask of switched-on passes. Blocks are found by name through a finder that the
// state-block manager registers (setShaderBlockFinder); without one every lookup answers null.
//
// Variable values are raw bytes of the type's size (bool 1, float 4, int 4, vector 16,
// colour 16, texture a pointer, matrix 64). Variable names are matched without regard to case
// and keyed by shaderVariableKey. Nothing here reports; lookups that fail answer -1, null or
// false. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Texture;

/// Types of state variables.
enum ShaderVarType : int32_t {
  SV_Bool = 0,
  SV_Float = 1,
  SV_Int = 2,
  SV_Vector = 3,
  SV_Colour = 4,
  SV_Texture = 5,
  SV_Matrix = 6,
};

/// Bytes of a value of the type (0 for an unknown type).
std::size_t shaderVarSize(ShaderVarType type);

/// The process-wide key of a variable name; names differing only in letter case share a key.
/// Keys start at 1 and are never 0.
uint32_t shaderVariableKey(const std::string& name);

/// One object's values of a block's variables.
class ShaderVariables {
 public:
  struct Var {
    uint32_t key = 0;
    ShaderVarType type = SV_Int;
    std::string name;
    alignas(8) uint8_t value[64] = {};
  };

  /// Appends a variable (zero value) unless one of the same key exists; its index.
  int addVariable(const std::string& name, ShaderVarType type);
  /// Index of the variable of that key or name, or -1.
  int findVariable(uint32_t key) const;
  int findVariable(const std::string& name) const { return findVariable(shaderVariableKey(name)); }
  /// Copies the type's size from data (size bytes there; missing bytes read as 0) into the
  /// variable at index; false for an index out of range.
  bool setVariableData(int index, const void* data, std::size_t size);
  /// The same by name; false when no variable has that name.
  bool setVariable(const std::string& name, const void* data, std::size_t size);
  /// Stores a texture in a texture variable; false for another type or index.
  bool setTexture(int index, Texture* texture);
  /// The texture of a texture variable, or null.
  Texture* getTexture(int index) const;

  std::size_t count() const { return m_vars.size(); }
  const Var& at(std::size_t index) const { return m_vars[index]; }

 private:
  std::vector<Var> m_vars;
};

/// A render state of one or more passes.
class ShaderBlock {
 public:
  virtual ~ShaderBlock() = default;
  virtual const std::string& getName() const = 0;
  /// Number of passes (at most 32 are drawn).
  virtual int getNumBlocks() const = 0;
  /// The pass's name as written in the state file ("light", "shadowSM", ...).
  virtual const std::string& getPassName(int pass) const = 0;
  /// Applies the values of vars (null: none) to the commands of this pass, then executes
  /// the pass's state commands.
  virtual void executePass(int pass, const ShaderVariables* vars) = 0;
  /// Executes the pass's inverse, which puts back what the pass changed.
  virtual void executeInverse(int pass) = 0;
  /// The block's variables with their default values, in the block's order.
  virtual const ShaderVariables& getVariables() const = 0;
  /// The names of the variables every model must give a value ("static" in the state file).
  virtual const std::vector<std::string>& getStaticVariables() const = 0;
  /// The passes switched on for a new binding.
  virtual uint32_t getDefaultMask() const { return 0xFFFFFFFFu; }
};

/// The finder of blocks by name; null for a name that has no block.
using ShaderBlockFinder = ShaderBlock* (*)(const char* name);
/// Registers the finder (null: none).
void setShaderBlockFinder(ShaderBlockFinder finder);
/// The block of that name through the registered finder, or null.
ShaderBlock* findShaderBlock(const char* name);
/// The block that replaces every other while set (null: none); not owned.
void setOverrideShaderBlock(ShaderBlock* block);
ShaderBlock* getOverrideShaderBlock();

/// One object's binding to a block: the block (null: none, nothing drawn), the object's own
/// variable values and its pass mask.
class ShaderBinding {
 public:
  /// A binding with the block's variables and default mask (empty for a null block).
  explicit ShaderBinding(ShaderBlock* block);

  ShaderBlock* block = nullptr;
  ShaderVariables variables;
  uint32_t mask = 0;
};
