/*
 * Generates the stack code of one function, folding a new instruction into the previous one where
 * a shorter form exists. Variable reads wait in an ExpDesc until their value is needed, and
 * conditions stay as lists of unpatched jumps, linked through their own offset fields, until a
 * target is known. New instructions go through emit, which keeps the stack level and the line
 * table in step with the code. A position must be marked with label before jumps lead to it, since
 * that stops folding across it. After finish the prototype is gone and nothing more may be
 * emitted.
 */
#include "lua/interp/codegen.h"

#include <cstdlib>

#include "lua.h"
#include "lua/interp/front_opinfo.h"

namespace lua4 {
namespace {

void setOpCode(Instruction& i, OpCode o) { i = (i & ~Instruction((1u << SIZE_OP) - 1)) | Instruction(o); }

// The signed operand is stored with MAXARG_S added, so that negative offsets fit an unsigned
// field. The opcode bits stay as they are.
void setArgS(Instruction& i, int s) {
  i = (i & Instruction((1u << SIZE_OP) - 1)) | (static_cast<Instruction>(s + MAXARG_S) << POS_U);
}

OpCode invertJump(OpCode o) {
  switch (o) {
    case OP_JMPNE: return OP_JMPEQ;
    case OP_JMPEQ: return OP_JMPNE;
    case OP_JMPLT: return OP_JMPGE;
    case OP_JMPLE: return OP_JMPGT;
    case OP_JMPGT: return OP_JMPLE;
    case OP_JMPGE: return OP_JMPLT;
    case OP_JMPT: return OP_JMPF;
    case OP_JMPF: return OP_JMPT;
    case OP_JMPONT: return OP_JMPONF;
    case OP_JMPONF: return OP_JMPONT;
    default: return o;
  }
}

}  // namespace

FuncState::FuncState(Lexer& lexer, FuncState* parent, const Str& source)
    : lexer_(lexer), parent_(parent), proto_(new FuncProto) {
  proto_->source = source;
}

// The locals still active are closed after OP_END, so their endpc equals the code size.
std::unique_ptr<FuncProto> FuncState::finish() {
  emit(OP_END);
  label();
  removeLocals(active_);
  proto_->code.shrink_to_fit();
  proto_->lineinfo.shrink_to_fit();
  proto_->kstr.shrink_to_fit();
  proto_->knum.shrink_to_fit();
  proto_->kproto.shrink_to_fit();
  proto_->locvars.shrink_to_fit();
  return std::move(proto_);
}

// ---- emission --------------------------------------------------------------------------

void FuncState::deltaStack(int delta) {
  // level_ follows the depth the running code will have. Its peak becomes maxstacksize, which
  // call() uses to check for room before it enters the function.
  level_ += delta;
  if (level_ > proto_->maxstacksize) {
    if (level_ > MAX_STACK) lexer_.error("function or expression too complex");
    proto_->maxstacksize = level_;
  }
}

// A positive n drops n values and a negative one adds nils: -2 emits OP_PUSHNIL 2. Zero emits
// nothing.
void FuncState::adjustStack(int n) {
  if (n > 0)
    emit(OP_POP, n);
  else if (n < 0)
    emit(OP_PUSHNIL, -n);
}

int FuncState::label() {
  lastTarget_ = pc();
  return lastTarget_;
}

Instruction* FuncState::mergeable() {
  // An instruction that begins a jump target must stay as it is; so must the one before it.
  if (pc() > lastTarget_) return &proto_->code.back();
  return nullptr;
}

// Returns the index of the instruction that now does the work, or NO_JUMP when none was needed.
// When folding, delta is still that of the new instruction, because the previous one's effect is
// already counted: OP_PUSHINT adds 1 and OP_ADD takes 1, which together is the zero effect of
// OP_ADDI.
int FuncState::emit(OpCode o, int a, int b) {
  Instruction* prev = mergeable();
  const OpCode prevOp = prev ? getOpCode(*prev) : OP_END;
  const OpInfo& info = kOpInfo[o];
  int delta = info.push - info.pop;
  Instruction replacement = 0;
  bool replace = false;
  // Code and lineinfo must stay the same length, so both lose their last entry. The -1 takes back
  // the single constant pushed; the jump's own delta is never applied, as emit returns right
  // after.
  auto dropPrevious = [&] {
    proto_->code.pop_back();
    proto_->lineinfo.pop_back();
    deltaStack(-1);
  };
  switch (o) {
    case OP_CLOSURE:
      delta = 1 - b;
      break;
    case OP_SETTABLE:
      delta = -b;
      break;
    case OP_SETLIST:
      if (b == 0) return NO_JUMP;
      delta = -b;
      break;
    case OP_SETMAP:
      if (a == 0) return NO_JUMP;
      delta = -2 * a;
      break;
    case OP_RETURN:
      if (prevOp == OP_CALL && getArgB(*prev) == MULT_RET) {  // return f(...): a tail call
        replacement = createAB(OP_TAILCALL, getArgA(*prev), a);
        replace = true;
      }
      break;
    case OP_PUSHNIL:
      if (a == 0) return NO_JUMP;
      delta = a;
      if (prevOp == OP_PUSHNIL) {
        replacement = createU(OP_PUSHNIL, getArgU(*prev) + a);
        replace = true;
      }
      break;
    case OP_POP:
      if (a == 0) return NO_JUMP;
      delta = -a;
      // The B operand is the number of values popped, so a following pop can join it: SETTABLE 3 3
      // and POP 1 become SETTABLE 3 4.
      if (prevOp == OP_SETTABLE && getArgB(*prev) + a <= MAXARG_B) {
        replacement = createAB(OP_SETTABLE, getArgA(*prev), getArgB(*prev) + a);
        replace = true;
      }
      break;
    case OP_JMPNE:  // x ~= nil
      if (prev && *prev == createU(OP_PUSHNIL, 1)) {
        replacement = createS(OP_JMPT, NO_JUMP);
        replace = true;
      }
      break;
    case OP_JMPEQ:  // x == nil
      if (prev && *prev == createU(OP_PUSHNIL, 1)) {
        replacement = createOp(OP_NOT);
        // OP_NOT leaves the level alone, so only the nil's counted push is taken back. The
        // comparison now ends in a value instead of a jump, and toStack has no nil or 1 to add for
        // it.
        delta = -1;
        replace = true;
      }
      break;
    case OP_JMPT:
    case OP_JMPONT:
      if (prevOp == OP_NOT) {
        replacement = createS(OP_JMPF, NO_JUMP);
        replace = true;
      } else if (prevOp == OP_PUSHINT && o == OP_JMPT) {  // JMPONT must keep the number
        replacement = createS(OP_JMP, NO_JUMP);
        replace = true;
      } else if (prev && *prev == createU(OP_PUSHNIL, 1)) {  // never jumps
        dropPrevious();
        return NO_JUMP;
      }
      break;
    case OP_JMPF:
    case OP_JMPONF:
      if (prevOp == OP_NOT) {
        replacement = createS(OP_JMPT, NO_JUMP);
        replace = true;
      } else if (prevOp == OP_PUSHINT) {  // `while 1 do': never jumps
        dropPrevious();
        return NO_JUMP;
      } else if (prev && *prev == createU(OP_PUSHNIL, 1)) {  // `repeat ... until nil'
        replacement = createS(OP_JMP, NO_JUMP);
        replace = true;
      }
      break;
    case OP_GETTABLE:
      if (prevOp == OP_PUSHSTRING) {  // t.x
        replacement = createU(OP_GETDOTTED, getArgU(*prev));
        replace = true;
      } else if (prevOp == OP_GETLOCAL) {  // t[i]
        replacement = createU(OP_GETINDEXED, getArgU(*prev));
        replace = true;
      }
      break;
    case OP_ADD:
      if (prevOp == OP_PUSHINT) {
        replacement = createS(OP_ADDI, getArgS(*prev));
        replace = true;
      }
      break;
    case OP_SUB:
      if (prevOp == OP_PUSHINT) {
        // Subtraction becomes an addition of the negated number: x - 5 is OP_ADDI -5.
        replacement = createS(OP_ADDI, -getArgS(*prev));
        replace = true;
      }
      break;
    case OP_CONCAT:
      delta = 1 - a;
      // The previous instruction is a concatenation only when it made the right operand: with a, b
      // and c on the stack, CONCAT 2 twice becomes one CONCAT 3.
      if (prevOp == OP_CONCAT) {  // a..b..c
        replacement = createU(OP_CONCAT, getArgU(*prev) + 1);
        replace = true;
      }
      break;
    case OP_MINUS:
      if (prevOp == OP_PUSHINT) {
        replacement = createS(OP_PUSHINT, -getArgS(*prev));
        replace = true;
      } else if (prevOp == OP_PUSHNUM) {
        replacement = createU(OP_PUSHNEGNUM, getArgU(*prev));
        replace = true;
      }
      break;
    default:
      break;
  }
  deltaStack(delta);
  if (replace) {
    *prev = replacement;
    return pc() - 1;
  }
  Instruction i = 0;
  switch (info.mode) {
    case ArgMode::None: i = createOp(o); break;
    case ArgMode::U: i = createU(o, a); break;
    case ArgMode::S: i = createS(o, a); break;
    case ArgMode::AB: i = createAB(o, a, b); break;
  }
  if (pc() == INT32_MAX - 1) lexer_.error("code size overflow");
  // Lines only grow within a function, as the published line encoding can only say that.
  if (lexer_.lastLine() > lineSoFar_) lineSoFar_ = lexer_.lastLine();
  proto_->code.push_back(i);
  proto_->lineinfo.push_back(lineSoFar_);
  return pc() - 1;
}

// ---- jumps -----------------------------------------------------------------------------

void FuncState::fixJump(int pc, int dest) {
  // Offsets count from the instruction after the jump: a jump at 10 to 15 stores 4. Storing
  // NO_JUMP marks the end of a jump list.
  Instruction& jmp = proto_->code[pc];
  if (dest == NO_JUMP) {
    setArgS(jmp, NO_JUMP);
    return;
  }
  int offset = dest - (pc + 1);
  if (std::abs(offset) > MAXARG_S) lexer_.error("control structure too long");
  setArgS(jmp, offset);
}

// The reverse of fixJump. For a jump not yet patched, the result is the next jump of its list.
int FuncState::jumpTarget(int pc) const {
  int offset = getArgS(proto_->code[pc]);
  return offset == NO_JUMP ? NO_JUMP : pc + 1 + offset;
}

int FuncState::jump() { return emit(OP_JMP, NO_JUMP); }

// Walks to the last jump of list and links other behind it; list itself changes only when it was
// empty. Joining 7 with 12 stores offset 4 in the jump at 7.
void FuncState::concat(int& list, int other) {
  if (other == NO_JUMP) return;
  if (list == NO_JUMP) {
    list = other;
    return;
  }
  int last = list;
  for (int next = jumpTarget(last); next != NO_JUMP; next = jumpTarget(last)) last = next;
  fixJump(last, other);
}

void FuncState::patchListAux(int list, int target, OpCode special, int specialTarget) {
  while (list != NO_JUMP) {
    // The link must be read first, because fixJump overwrites it with the final offset.
    int next = jumpTarget(list);
    Instruction& i = proto_->code[list];
    OpCode o = getOpCode(i);
    if (o == special) {
      fixJump(list, specialTarget);
    } else {
      fixJump(list, target);
      if (o == OP_JMPONT)
        setOpCode(i, OP_JMPT);  // this target wants no value
      else if (o == OP_JMPONF)
        setOpCode(i, OP_JMPF);
    }
    list = next;
  }
}

// OP_END is no jump, so nothing in the list matches it and the last argument is unused.
void FuncState::patchList(int list, int target) { patchListAux(list, target, OP_END, 0); }

// True if some jump in the list arrives without leaving a value, so that toStack has to supply nil
// or 1.
bool FuncState::needsValue(int list, OpCode valueJump) const {
  for (; list != NO_JUMP; list = jumpTarget(list)) {
    if (getOpCode(proto_->code[list]) != valueJump) return true;
  }
  return false;
}

bool FuncState::lastIsOpenCall() {
  Instruction* prev = mergeable();
  return prev && getOpCode(*prev) == OP_CALL && getArgB(*prev) == MULT_RET;
}

void FuncState::setCallReturns(int n) {
  // An open call has added nothing to the level for its results, so n is added once their number
  // is fixed. A call already fixed no longer matches and is left alone.
  if (lastIsOpenCall()) {
    Instruction& call = proto_->code.back();
    call = createAB(OP_CALL, getArgA(call), n);
    deltaStack(n);
  }
}

// ---- constants -------------------------------------------------------------------------

int FuncState::stringConstant(std::string_view s) {
  auto found = strings_.find(s);
  if (found != strings_.end()) return found->second;
  int index = static_cast<int>(proto_->kstr.size());
  if (index >= MAXARG_U) lexer_.error("constant table overflow");
  proto_->kstr.emplace_back(s);
  strings_.emplace(Str(s), index);
  return index;
}

int FuncState::numberConstant(Number n) {
  int count = static_cast<int>(proto_->knum.size());
  // Only the latest LOOKBACK_NUMBERS constants are searched, which bounds the time; an older equal
  // number is simply stored again. NaN equals nothing and gets a new entry each time.
  int limit = count < LOOKBACK_NUMBERS ? 0 : count - LOOKBACK_NUMBERS;
  for (int i = count - 1; i >= limit; --i) {
    if (proto_->knum[i] == n) return i;
  }
  if (count >= MAXARG_U) lexer_.error("constant table overflow");
  proto_->knum.push_back(n);
  return count;
}

void FuncState::pushString(std::string_view s) { emit(OP_PUSHSTRING, stringConstant(s)); }

void FuncState::pushNumber(Number n) {
  // The range is tested before the cast, which is undefined for a double outside int. So 7 goes
  // into the instruction itself, while 2.5 and NaN go to the constant table.
  if (n >= 0 && n <= MAXARG_S && static_cast<Number>(static_cast<int>(n)) == n)
    emit(OP_PUSHINT, static_cast<int>(n));
  else
    emit(OP_PUSHNUM, numberConstant(n));
}

// ---- expressions -----------------------------------------------------------------------

bool FuncState::discharge(ExpDesc& e) {
  // Emits the pending read of a variable; for an indexed one, table and key are already on the
  // stack. False means that the code was already there, possibly with jumps still open.
  switch (e.kind) {
    case ExpDesc::Local: emit(OP_GETLOCAL, e.info); break;
    case ExpDesc::Global: emit(OP_GETGLOBAL, e.info); break;
    case ExpDesc::Indexed: emit(OP_GETTABLE); break;
    case ExpDesc::Value: return false;
  }
  e.kind = ExpDesc::Value;
  e.onTrue = e.onFalse = NO_JUMP;
  return true;
}

void FuncState::discharge1(ExpDesc& e) {
  discharge(e);
  if (e.onTrue == NO_JUMP && e.onFalse == NO_JUMP) setCallReturns(1);
}

void FuncState::toStack(ExpDesc& e, bool onlyOne) {
  // A variable just read has no open jumps, so nothing is left to settle.
  if (discharge(e)) return;
  // A comparison leaves its jump (taken when true) as the last instruction, nothing on the stack.
  const bool endsInJump = pc() > 0 && isJump(getOpCode(proto_->code.back()));
  if (!endsInJump && e.onFalse == NO_JUMP && e.onTrue == NO_JUMP) {
    if (onlyOne) setCallReturns(1);
    return;
  }
  int nilPos = NO_JUMP;  // pushes nil for the jumps taken when false without a value
  int onePos = NO_JUMP;  // pushes 1 for those taken when true without a value
  if (endsInJump || needsValue(e.onFalse, OP_JMPONF) || needsValue(e.onTrue, OP_JMPONT)) {
    int skip = NO_JUMP;
    if (endsInJump) {
      // The comparison's own jump joins those taken when true, so it is patched to onePos with
      // them; falling through reaches nilPos.
      concat(e.onTrue, pc() - 1);
    } else {
      label();
      skip = emit(OP_JMP, NO_JUMP);
      adjustStack(1);  // dead, but keeps the level a straight walk computes
    }
    label();
    // Pushes nil and skips the next instruction. For `a < b' the code is JMPLT to onePos,
    // PUSHNILJMP, PUSHINT 1.
    nilPos = emit(OP_PUSHNILJMP);
    label();
    onePos = emit(OP_PUSHINT, 1);
    patchList(skip, label());
  }
  // Jumps that carry their value land here. In x + (a or 1), this label keeps OP_ADD from folding
  // with PUSHINT 1, which would leave the path that keeps a without its addition.
  int final = label();
  patchListAux(e.onFalse, nilPos, OP_JMPONF, final);
  patchListAux(e.onTrue, onePos, OP_JMPONT, final);
  e.onFalse = e.onTrue = NO_JUMP;
}

// Afterwards the code falls through on the wanted outcome, and the jumps for the other one wait in
// exitList. Comparisons jump when true, so going on if true inverts them: `a < b' becomes OP_JMPGE
// in onFalse.
void FuncState::testAndGo(ExpDesc& e, bool invert, OpCode jumpOp) {
  int& goList = invert ? e.onTrue : e.onFalse;
  int& exitList = invert ? e.onFalse : e.onTrue;
  discharge1(e);
  int jumpPos = pc() - 1;
  if (jumpPos < 0 || !isJump(getOpCode(proto_->code[jumpPos]))) {
    // For a constant condition such as `while 1', emit may return NO_JUMP, and concat then adds
    // nothing.
    jumpPos = emit(jumpOp, NO_JUMP);
  } else if (invert) {
    Instruction& last = proto_->code[jumpPos];
    setOpCode(last, invertJump(getOpCode(last)));
  }
  concat(exitList, jumpPos);
  patchList(goList, label());
  goList = NO_JUMP;
}

void FuncState::goIfTrue(ExpDesc& e, bool keepValue) { testAndGo(e, true, keepValue ? OP_JMPONF : OP_JMPF); }

void FuncState::goIfFalse(ExpDesc& e, bool keepValue) { testAndGo(e, false, keepValue ? OP_JMPONT : OP_JMPT); }

void FuncState::prefix(UnOp op, ExpDesc& e) {
  if (op == UnOp::Minus) {
    toStack(e, true);
    emit(OP_MINUS);
    return;
  }
  discharge1(e);
  if (pc() > 0 && isJump(getOpCode(proto_->code.back()))) {
    Instruction& last = proto_->code.back();
    setOpCode(last, invertJump(getOpCode(last)));
  } else {
    emit(OP_NOT);
  }
  // What made the operand true now makes the result false. A JMPONT that lands in onFalse no
  // longer matches JMPONF there, so toStack sends it to the nil and turns it into a plain JMPT.
  std::swap(e.onTrue, e.onFalse);
}

void FuncState::infix(BinOp op, ExpDesc& e) {
  // Runs before the right operand is compiled: `and' and `or' must place their test first, and the
  // other operators need the left value below the right one. The tests keep the value, since it
  // may be the result.
  switch (op) {
    case BinOp::And: goIfTrue(e, true); break;
    case BinOp::Or: goIfFalse(e, true); break;
    default: toStack(e, true); break;
  }
}

void FuncState::posfix(BinOp op, ExpDesc& e1, ExpDesc& e2) {
  switch (op) {
    case BinOp::And:
      discharge1(e2);
      // goIfTrue has already patched and emptied e1.onTrue, so no jump is lost by overwriting it.
      // The same holds for onFalse under `or'.
      e1.onTrue = e2.onTrue;
      concat(e1.onFalse, e2.onFalse);
      return;
    case BinOp::Or:
      discharge1(e2);
      e1.onFalse = e2.onFalse;
      concat(e1.onTrue, e2.onTrue);
      return;
    default:
      break;
  }
  toStack(e2, true);
  switch (op) {
    case BinOp::Add: emit(OP_ADD); break;
    case BinOp::Sub: emit(OP_SUB); break;
    case BinOp::Mul: emit(OP_MULT); break;
    case BinOp::Div: emit(OP_DIV); break;
    case BinOp::Pow: emit(OP_POW); break;
    case BinOp::Concat: emit(OP_CONCAT, 2); break;
    // A comparison emits only a jump taken when true and leaves nothing on the stack; toStack or
    // testAndGo settles it later.
    case BinOp::Ne: emit(OP_JMPNE, NO_JUMP); break;
    case BinOp::Eq: emit(OP_JMPEQ, NO_JUMP); break;
    case BinOp::Lt: emit(OP_JMPLT, NO_JUMP); break;
    case BinOp::Le: emit(OP_JMPLE, NO_JUMP); break;
    case BinOp::Gt: emit(OP_JMPGT, NO_JUMP); break;
    case BinOp::Ge: emit(OP_JMPGE, NO_JUMP); break;
    default: break;
  }
}

void FuncState::storeVar(const ExpDesc& var) {
  switch (var.kind) {
    case ExpDesc::Local: emit(OP_SETLOCAL, var.info); break;
    case ExpDesc::Global: emit(OP_SETGLOBAL, var.info); break;
    case ExpDesc::Indexed: emit(OP_SETTABLE, 3, 3); break;  // table at top-3; pops all three
    case ExpDesc::Value: break;
  }
}

// ---- variables -------------------------------------------------------------------------

void FuncState::newLocal(std::string_view name, int n) {
  // n counts the locals declared before this one but not yet active: with active_ 2 and n 1 the
  // slot is 3 and the limit is checked for 4. Until activateLocals runs, findLocal does not see
  // the name, so `local x = x' reads the outer x.
  lexer_.checkLimit(active_ + n + 1, MAX_LOCALS, "local variables");
  LocVar var;
  var.name = Str(name);
  proto_->locvars.push_back(std::move(var));
  size_t slot = static_cast<size_t>(active_ + n);
  if (slots_.size() <= slot) slots_.resize(slot + 1);
  slots_[slot] = static_cast<int>(proto_->locvars.size()) - 1;
}

void FuncState::activateLocals(int count) {
  while (count-- > 0) proto_->locvars[slots_[active_++]].startpc = pc();
}

// Only the slot is freed for reuse; the locvars entry stays, with endpc just past the variable's
// last instruction.
void FuncState::removeLocals(int count) {
  while (count-- > 0) proto_->locvars[slots_[--active_]].endpc = pc();
}

int FuncState::findLocal(std::string_view name) const {
  // Searching from the newest slot down lets an inner local hide an outer one of the same name.
  for (int i = active_ - 1; i >= 0; --i) {
    if (proto_->locvars[slots_[i]].name == name) return i;
  }
  return -1;
}

int FuncState::upvalueIndex(const ExpDesc& var) {
  // A variable used several times shares one upvalue, matched by kind and info; a new one is added
  // at the end, so indices given out earlier stay valid.
  for (size_t i = 0; i < upvalues_.size(); ++i) {
    if (upvalues_[i].kind == var.kind && upvalues_[i].info == var.info) return static_cast<int>(i);
  }
  lexer_.checkLimit(static_cast<int>(upvalues_.size()) + 1, MAX_UPVALUES, "upvalues");
  upvalues_.push_back(var);
  return static_cast<int>(upvalues_.size()) - 1;
}

}  // namespace lua4
