#pragma once
// Render states at run time. A StateCommand is one stored call of a rendering-table
// operation with its packed arguments; a StateCommandBlock is one pass, a list of commands;
// a CompoundStateBlock is a render state of up to 32 passes with their inverse passes.
// Variables know every argument slot bound to them, so setting a variable writes straight
// into the commands that use it; objects keep their own values in a StateVariableInstance
// and push them in before drawing.
//
// Blocks are built by the parser (render/stateparser.h) and the manager
// (render/stateblockmanager.h). Refusals (a 33rd pass, a variable index beyond the block's
// variables) are traced and change nothing. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/rgltypes.h"
#include "render/stateparser.h"
#include "render/statevarinstance.h"

struct rndTable;

/// Argument layouts of commands (see executeCommand).
enum StateFuncID : uint32_t {
  eSF_Int = 0,
  eSF_VertexProgram = 1,
  eSF_FragmentProgram = 2,
  eSF_Compare = 3,
  eSF_IntInt = 4,
  eSF_IntTexgen = 5,
  eSF_Filter = 6,
  eSF_IntIntInt = 7,
  eSF_ProgramVar = 8,
  eSF_StencilFunc = 9,
  eSF_StencilOp = 10,
  eSF_Wrap = 11,
  eSF_Int4 = 12,
  eSF_Int6 = 13,
  eSF_CombinerOutput = 14,
  eSF_IntBool = 15,
  eSF_IntColour = 16,
  eSF_IntIntFloat = 17,
  eSF_IntFloatv = 18,
  eSF_IntIntFloatv = 19,
  eSF_Colour = 20,
  eSF_Bool = 21,
  eSF_Bool4 = 22,
  eSF_Float = 23,
  eSF_FloatFloat = 24,
  eSF_Texture = 25,
  eSF_TexgenPlane = 26,
  eSF_Matrix = 27,
  eSF_TextureUnit = 28,
  eSF_Count = 29
};

/// A stored operation; executeCommand calls it through the signature of its layout.
using StateFunc = void (*)();

/// The signature of each layout's operation.
template <StateFuncID Id> struct StateFuncSig;
#define VR2_STATE_SIG(id, ...) \
  template <> struct StateFuncSig<id> { using type = __VA_ARGS__; };
VR2_STATE_SIG(eSF_Int, void (*)(unsigned int))
VR2_STATE_SIG(eSF_VertexProgram, void (*)(unsigned int))
VR2_STATE_SIG(eSF_FragmentProgram, void (*)(unsigned int))
VR2_STATE_SIG(eSF_Compare, void (*)(ComparisonFunc))
VR2_STATE_SIG(eSF_IntInt, void (*)(unsigned int, unsigned int))
VR2_STATE_SIG(eSF_IntTexgen, void (*)(unsigned int, TexgenMode))
VR2_STATE_SIG(eSF_Filter, void (*)(TextureFilter, TextureFilter))
VR2_STATE_SIG(eSF_IntIntInt, void (*)(unsigned int, unsigned int, unsigned int))
VR2_STATE_SIG(eSF_ProgramVar, void (*)(eProgramType, unsigned int, vector4 const&))
VR2_STATE_SIG(eSF_StencilFunc, void (*)(ComparisonFunc, unsigned int, unsigned int))
VR2_STATE_SIG(eSF_StencilOp, void (*)(StencilOp, StencilOp, StencilOp))
VR2_STATE_SIG(eSF_Wrap, void (*)(TextureWrap, TextureWrap, TextureWrap))
VR2_STATE_SIG(eSF_Int4, void (*)(unsigned int, unsigned int, unsigned int, unsigned int))
VR2_STATE_SIG(eSF_Int6, void (*)(unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int))
VR2_STATE_SIG(eSF_CombinerOutput, void (*)(unsigned int, unsigned int, unsigned int, unsigned int, unsigned int,
                                           unsigned int, unsigned int, bool, bool, bool))
VR2_STATE_SIG(eSF_IntBool, bool (*)(unsigned int, bool))
VR2_STATE_SIG(eSF_IntColour, void (*)(unsigned int, vector4 const&))
VR2_STATE_SIG(eSF_IntIntFloat, void (*)(unsigned int, unsigned int, float))
VR2_STATE_SIG(eSF_IntFloatv, void (*)(unsigned int, float const*))
VR2_STATE_SIG(eSF_IntIntFloatv, void (*)(unsigned int, unsigned int, float const*))
VR2_STATE_SIG(eSF_Colour, void (*)(vector4 const&))
VR2_STATE_SIG(eSF_Bool, void (*)(bool))
VR2_STATE_SIG(eSF_Bool4, void (*)(bool, bool, bool, bool))
VR2_STATE_SIG(eSF_Float, void (*)(float))
VR2_STATE_SIG(eSF_FloatFloat, void (*)(float, float))
VR2_STATE_SIG(eSF_Texture, void (*)(unsigned long))
VR2_STATE_SIG(eSF_TexgenPlane, void (*)(unsigned int, bool, vector4 const&))
VR2_STATE_SIG(eSF_Matrix, void (*)(matrix4 const&))
VR2_STATE_SIG(eSF_TextureUnit, void (*)(int, unsigned long))
#undef VR2_STATE_SIG

/// op stored for layout Id; the signature must be the layout's.
template <StateFuncID Id>
StateFunc toStateFunc(typename StateFuncSig<Id>::type op) {
  return reinterpret_cast<StateFunc>(op);
}

class StateCommandBlock;

/// One state change.
struct StateCommand {
  static constexpr int kArgBytes = 64;

  /// An empty command, filled field by field (inverse passes).
  StateCommand() = default;
  /// Packs the parameters' values in order and records in each parameter the slot that
  /// received it. Parameters that do not fit the 64 bytes are a broken invariant (fatal).
  StateCommand(StateCommandBlock* block, StateFuncID id, StateFunc function,
               std::vector<StateParserVariable>& params);

  StateCommandBlock* block = nullptr;
  StateFuncID id = eSF_Count;
  StateFunc function = nullptr;
  alignas(16) unsigned char args[kArgBytes] = {};
};

/// Executes the command's call through table (texture layouts bind the texture; nothing for
/// a null texture, a null operation or an id above 28).
void executeCommand(rndTable* table, const StateCommand* command);

/// A named variable and the argument slots bound to it.
struct StateVariable {
  struct CommandData {
    StateCommand* command = nullptr;
    unsigned char* address = nullptr;
  };
  StateVarType type = eStateVarBool;
  std::string name;
  uint32_t key = 0;
  std::vector<CommandData> bindings;

  /// Copies the type's size of data into every bound slot.
  void write(const void* data) const;
};

/// One pass.
class StateCommandBlock {
 public:
  /// Decides per command whether execute runs it.
  class ExecuteFilter {
   public:
    virtual ~ExecuteFilter() = default;
    virtual bool TestCommand(const StateCommand& command) const = 0;
  };

  explicit StateCommandBlock(rndTable* table) : m_table(table) {}
  ~StateCommandBlock();
  StateCommandBlock(const StateCommandBlock&) = delete;
  StateCommandBlock& operator=(const StateCommandBlock&) = delete;

  /// Appends a command made from params and binds its variable parameters to the block's
  /// variable of the same name (case ignored), made with the parameter's type when new;
  /// empties params.
  void addCommand(StateFuncID id, StateFunc function, std::vector<StateParserVariable>& params);
  /// Appends a finished command (inverse passes); the block owns it.
  void appendCommand(std::unique_ptr<StateCommand> command);
  /// Appends a variable with no bindings, even when one of that name exists.
  void addVariable(const char* name, StateVarType type);
  /// Executes every command in order (with a filter, those it accepts).
  void execute(const ExecuteFilter* filter = nullptr) const;
  /// Points every non-null texture slot of texture variables at the generated white texture.
  void resetVariables();

  void setName(const char* name);
  const std::string& getName() const { return m_name; }
  uint32_t getKey() const { return m_key; }
  rndTable* getTable() const { return m_table; }
  const std::vector<std::unique_ptr<StateCommand>>& getCommands() const { return m_commands; }
  std::vector<std::unique_ptr<StateCommand>>& commands() { return m_commands; }
  const std::vector<std::unique_ptr<StateVariable>>& getVariables() const { return m_variables; }
  /// The variable of that name (case ignored), or null.
  StateVariable* findVariable(const char* name) const;

 private:
  rndTable* m_table;
  std::vector<std::unique_ptr<StateCommand>> m_commands;
  std::vector<std::unique_ptr<StateVariable>> m_variables;
  std::string m_name;
  uint32_t m_key = 0;
};


/// A render state of up to 32 passes.
class CompoundStateBlock {
 public:
  static constexpr uint32_t kMaxPasses = 32;

  /// Decides per instance entry and per bound command what executeVariables runs.
  class ExecuteVarFilter {
   public:
    virtual ~ExecuteVarFilter() = default;
    virtual bool TestVariable(const StateVariableInstance::Var& var) const = 0;
    virtual bool TestCommand(const StateCommand& command) const = 0;
  };

  explicit CompoundStateBlock(rndTable* table) : m_table(table) {}
  ~CompoundStateBlock();
  CompoundStateBlock(const CompoundStateBlock&) = delete;
  CompoundStateBlock& operator=(const CompoundStateBlock&) = delete;

  /// Appends pass (its bit of the active mask set when active) and merges its variables by
  /// name, case ignored. False, traced, nothing changed, when 32 passes exist.
  bool appendStateBlock(std::shared_ptr<StateCommandBlock> pass, bool active);
  /// Appends the inverse of the next pass.
  void appendInverseBlock(std::shared_ptr<StateCommandBlock> inverse) { m_invBlocks.push_back(std::move(inverse)); }
  /// Index of the variable of that name (case ignored), or -1.
  int findVariableIndex(const char* name) const;
  /// Copies the variable's value size of data into its slots; false for an index without a
  /// variable.
  bool setVariable(int index, const void* data);
  /// Copies every entry's value into its variable's slots; false, traced, at the first entry
  /// whose index is beyond the variables (the entries before it are set).
  bool setVariables(const StateVariableInstance& instance);
  /// Sets each entry (those the filter accepts) and executes its bound commands (those the
  /// filter accepts) at once.
  void executeVariables(const StateVariableInstance& instance, const ExecuteVarFilter* filter = nullptr);
  /// The same without executing: the values wait in the slots for their passes to run them, in
  /// order, after the texture unit each pass selects before them.
  void writeVariables(const StateVariableInstance& instance, const ExecuteVarFilter* filter = nullptr);

  /// Passes, their count and the inverses; the manager's override block answers for every
  /// other block while it is set. Null for an index out of range.
  uint32_t getNumBlocks() const;
  std::shared_ptr<StateCommandBlock> getBlock(uint32_t i) const;
  std::shared_ptr<StateCommandBlock> getInvBlock(uint32_t i) const;
  /// The pass list of this block itself.
  const std::vector<std::shared_ptr<StateCommandBlock>>& ownBlocks() const { return m_blocks; }

  uint32_t getActiveMask() const { return m_activeMask; }
  const std::vector<std::unique_ptr<StateVariable>>& getVariables() const { return m_variables; }

  void setStaticVariables(std::vector<std::string> names) { m_staticVariables = std::move(names); }
  /// The i-th static variable name ("" out of range).
  const char* getStaticVariable(uint32_t i) const;
  /// True and its position when a static variable of that name exists (case ignored); else
  /// false with index the number of names.
  bool findStaticVariable(const char* name, uint32_t& index) const;

  void setName(const char* name);
  const std::string& getName() const { return m_name; }
  uint32_t getKey() const { return m_key; }
  rndTable* getTable() const { return m_table; }

 private:
  const CompoundStateBlock* answering() const;
  void applyVariables(const StateVariableInstance& instance, const ExecuteVarFilter* filter, bool execute);

  rndTable* m_table;
  std::string m_name;
  uint32_t m_key = 0;
  std::vector<std::shared_ptr<StateCommandBlock>> m_blocks;
  std::vector<std::shared_ptr<StateCommandBlock>> m_invBlocks;
  uint32_t m_activeMask = 0xFFFFFFFFu;
  std::vector<std::unique_ptr<StateVariable>> m_variables;
  std::vector<std::string> m_staticVariables;
};

/// One object's binding to a compound block: its own variable values and active mask.
class CompoundStateBlockInstance {
 public:
  /// A store holding block's variables in block order, and the block's mask; no store (traced)
  /// when the block has more variables than a store holds.
  explicit CompoundStateBlockInstance(CompoundStateBlock* block);
  CompoundStateBlockInstance(const CompoundStateBlockInstance& other);
  CompoundStateBlockInstance& operator=(const CompoundStateBlockInstance&) = delete;
  ~CompoundStateBlockInstance();

  CompoundStateBlock* getBlock() const { return m_block; }
  /// The store; null when it could not be made.
  StateVariableInstance* getVariables() const { return m_vars; }
  uint32_t getActiveMask() const { return m_activeMask; }
  void setActiveMask(uint32_t mask) { m_activeMask = mask; }

 private:
  CompoundStateBlock* m_block;
  StateVariableInstance* m_vars = nullptr;
  uint32_t m_activeMask = 0;
};
