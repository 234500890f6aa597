#pragma once
// The code generator of the Lua 4.0 front end: the state of one function being compiled,
// expression descriptors, jump lists and the emission of instructions with the published
// stack accounting and small rewrites of the last instruction.
//
// The compile-time stack level follows every instruction as a straight walk through the
// code would (dead adjustments after unconditional jumps included), because the runtime's
// debug analysis walks the code that way to name the variables in error messages.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "lua/interp/funcproto.h"
#include "lua/interp/lexer.h"
#include "lua/interp/opcodes.h"

namespace lua4 {

// Published limits of a function.
inline constexpr int MAX_STACK = 256;
inline constexpr int MAX_LOCALS = 200;
inline constexpr int MAX_UPVALUES = 32;
inline constexpr int MAX_VARS_LEFT = 100;
inline constexpr int MAX_PARAMS = 100;
/// Number constants are shared with an equal one among the last few only.
inline constexpr int LOOKBACK_NUMBERS = 20;

/// The end of a jump list, stored in a jump's own offset (a jump to itself).
inline constexpr int NO_JUMP = -1;

/// What an expression is while it is being compiled.
struct ExpDesc {
  enum Kind {
    Global,   // info: kstr index of the name
    Local,    // info: stack slot
    Indexed,  // table and key are on the stack
    Value     // on the stack (or, when the last instruction is a jump, in that jump)
  };
  Kind kind = Value;
  int info = 0;
  int onTrue = NO_JUMP;   // jumps taken when the expression is true
  int onFalse = NO_JUMP;  // jumps taken when it is false
};

enum class BinOp { Add, Sub, Mul, Div, Pow, Concat, Ne, Eq, Lt, Le, Gt, Ge, And, Or, None };
enum class UnOp { Minus, Not, None };

/// One function being compiled; functions nest through parent.
class FuncState {
 public:
  FuncState(Lexer& lexer, FuncState* parent, const Str& source);
  FuncState(const FuncState&) = delete;
  FuncState& operator=(const FuncState&) = delete;

  /// Ends the function with OP_END and hands over its prototype.
  std::unique_ptr<FuncProto> finish();

  Lexer& lexer() { return lexer_; }
  FuncState* parent() { return parent_; }
  FuncProto& proto() { return *proto_; }
  int pc() const { return static_cast<int>(proto_->code.size()); }
  int level() const { return level_; }
  /// Sets the stack level where an instruction has already left it (return, call).
  void resetLevel(int level) { level_ = level; }

  // ---- emission ----
  /// Emits o with its arguments (U/S in a, or A and B), folding it into the last
  /// instruction where published; returns the position that holds it, or NO_JUMP when
  /// nothing was emitted.
  int emit(OpCode o, int a = 0, int b = 0);
  /// Changes the stack level by delta, raising the maximum and checking the limit.
  void deltaStack(int delta);
  /// Pops n values (n > 0) or pushes -n nils.
  void adjustStack(int n);
  /// Marks the current position as a jump target and returns it.
  int label();

  // ---- jumps ----
  /// Emits an unconditional jump with no target yet; returns its position.
  int jump();
  /// Appends the jump list other to list.
  void concat(int& list, int other);
  /// Makes every jump in list go to target, dropping the values JMPONT/JMPONF would keep.
  void patchList(int list, int target);
  /// True when the last instruction is a call that keeps all its results.
  bool lastIsOpenCall();
  /// Gives an open call (the last instruction) n results.
  void setCallReturns(int n);

  // ---- constants ----
  /// Index of s in kstr, added once per function.
  int stringConstant(std::string_view s);
  /// Index of n in knum, shared with an equal one among the last LOOKBACK_NUMBERS.
  int numberConstant(Number n);
  /// Pushes a string constant.
  void pushString(std::string_view s);
  /// Pushes a number: small integers inline (OP_PUSHINT), others as constants.
  void pushNumber(Number n);

  // ---- expressions ----
  /// Leaves e's value on the stack (one value of a call when onlyOne, else all of them open).
  void toStack(ExpDesc& e, bool onlyOne);
  /// Falls through when e is true; jumps (in e.onFalse) when false, keeping e's value if asked.
  void goIfTrue(ExpDesc& e, bool keepValue);
  /// Falls through when e is false; jumps (in e.onTrue) when true, keeping e's value if asked.
  void goIfFalse(ExpDesc& e, bool keepValue);
  /// Applies a unary operator to e.
  void prefix(UnOp op, ExpDesc& e);
  /// Prepares e1 as the left operand of op, before the right one is read.
  void infix(BinOp op, ExpDesc& e);
  /// Combines e1 op e2 into e1.
  void posfix(BinOp op, ExpDesc& e1, ExpDesc& e2);
  /// Pops the value on top into var (a table target pops its table and key too).
  void storeVar(const ExpDesc& var);

  // ---- variables ----
  /// Declares local n (0-based) past the active ones; active once activateLocals runs.
  void newLocal(std::string_view name, int n);
  /// Makes the next count declared locals active from the current position.
  void activateLocals(int count);
  /// Ends the innermost count locals at the current position.
  void removeLocals(int count);
  int activeLocals() const { return active_; }
  /// Slot of the active local called name, innermost first, or -1.
  int findLocal(std::string_view name) const;
  /// Index of the upvalue for a variable of the parent (Local or Global descriptor).
  int upvalueIndex(const ExpDesc& var);
  int upvalueCount() const { return static_cast<int>(upvalues_.size()); }
  const ExpDesc& upvalue(int i) const { return upvalues_[i]; }

  // ---- loops ----
  /// The innermost loop: its stack level at entry and the breaks that leave it.
  struct BreakScope {
    int level;
    int breaks = NO_JUMP;
    BreakScope* outer;
  };
  BreakScope* breakScope = nullptr;

 private:
  bool discharge(ExpDesc& e);
  void discharge1(ExpDesc& e);
  void testAndGo(ExpDesc& e, bool invert, OpCode jumpOp);
  Instruction* mergeable();
  void fixJump(int pc, int dest);
  int jumpTarget(int pc) const;
  void patchListAux(int list, int target, OpCode special, int specialTarget);
  bool needsValue(int list, OpCode valueJump) const;

  Lexer& lexer_;
  FuncState* parent_;
  std::unique_ptr<FuncProto> proto_;
  int level_ = 0;
  int lastTarget_ = 0;
  int lineSoFar_ = 0;
  Vec<int> slots_;  // locvars index of each local by slot (active ones, then declared ones)
  int active_ = 0;
  Vec<ExpDesc> upvalues_;
  struct StrHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<Str, int, StrHash, std::equal_to<>, HookAllocator<std::pair<const Str, int>>> strings_;
};

/// True for the instructions that jump (conditionally or not).
inline bool isJump(OpCode o) { return o >= OP_JMPNE && o <= OP_JMP; }

}  // namespace lua4
