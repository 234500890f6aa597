/*
 * Turns Lua source text into a function prototype in one pass: a recursive-descent parser that
 * builds no syntax tree and emits instructions as it reads tokens. An ExpDesc describes a value
 * that may still have to be fetched, so the same parsed variable can end up read or assigned. The
 * instructions go to the FuncState in fs_, the innermost function being compiled, which body()
 * swaps for a child and back. The emitting code must keep the FuncState's stack level equal to the
 * real stack at run time, because locals, calls and breaks are addressed by it. Syntax errors go
 * through the lexer, and the code after such a call relies on it not returning.
 */
#include "lua/interp/parser.h"

#include <cstdio>

#include "lua.h"

namespace lua4 {

// Counts nested syntactic levels: the parser recurses once per level.
struct LevelGuard {
  // statement() and subexpr() each hold a guard while they run, so nested blocks and nested
  // expressions draw on one shared count.
  explicit LevelGuard(Parser& parser) : parser_(parser) {
    parser_.lexer_.checkLimit(++parser_.levels_, MAX_SYNTAX_LEVELS, "syntax levels");
  }
  ~LevelGuard() { --parser_.levels_; }
  // A copy would lower the count a second time for a single increment.
  LevelGuard(const LevelGuard&) = delete;
  LevelGuard& operator=(const LevelGuard&) = delete;

 private:
  Parser& parser_;
};

namespace {

// Higher than the left priority of every binary operator but `^' (9): `-x^2' is -(x^2), while
// `-x*y' is (-x)*y.
constexpr int UNARY_PRIORITY = 7;

// subexpr() takes an operator only if its left priority exceeds the current limit, then parses the
// operand with the right priority as the new limit. In `a..b..c' the second `..' has 4 > 3 and
// joins b first; in `a+b+c' 5 > 5 fails, so a+b is closed first.
struct Priority {
  int left;
  int right;
};

// Indexed by BinOp. `and' and `or' share the lowest level; `..' and `^' associate to the right.
constexpr Priority kPriority[] = {
    {5, 5}, {5, 5}, {6, 6}, {6, 6}, {9, 8}, {4, 3},  // + - * / ^ ..
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2},  // ~= == < <= > >=
    {1, 1}, {1, 1},                                  // and or
};

UnOp unaryOperator(int token) {
  switch (token) {
    case TK_NOT: return UnOp::Not;
    case '-': return UnOp::Minus;
    default: return UnOp::None;
  }
}

// The result indexes kPriority, which has no entry for None, so None must be ruled out before the
// lookup.
BinOp binaryOperator(int token) {
  switch (token) {
    case '+': return BinOp::Add;
    case '-': return BinOp::Sub;
    case '*': return BinOp::Mul;
    case '/': return BinOp::Div;
    case '^': return BinOp::Pow;
    case TK_CONCAT: return BinOp::Concat;
    case TK_NE: return BinOp::Ne;
    case TK_EQ: return BinOp::Eq;
    case '<': return BinOp::Lt;
    case TK_LE: return BinOp::Le;
    case '>': return BinOp::Gt;
    case TK_GE: return BinOp::Ge;
    case TK_AND: return BinOp::And;
    case TK_OR: return BinOp::Or;
    default: return BinOp::None;
  }
}

// The token is only looked at, not consumed: the caller decides which terminator fits. The end of
// the text counts too, so an unclosed block stops there and fails in the caller's check.
bool blockFollows(int token) {
  switch (token) {
    case TK_ELSE:
    case TK_ELSEIF:
    case TK_END:
    case TK_UNTIL:
    case TK_EOS:
      return true;
    default:
      return false;
  }
}

// A kind below 256 is the character itself. The caller's buffer must hold 16 bytes, and longer
// names are cut to fit.
void tokenText(int kind, char* out) {
  if (kind < 256) {
    out[0] = static_cast<char>(kind);
    out[1] = '\0';
  } else {
    std::snprintf(out, 16, "%s", Lexer::kindText(kind));
  }
}

}  // namespace

Parser::Parser(const char* text, size_t size, const char* chunkName)
    : lexer_(text, size, chunkName), source_(chunkName ? chunkName : "?") {}

std::unique_ptr<FuncProto> Parser::mainChunk() {
  FuncState main(lexer_, nullptr, source_);
  fs_ = &main;
  next();
  chunk();
  // chunk() also stops at a stray `end', `else', `elseif' or `until', none of which may close the
  // main chunk.
  if (token() != TK_EOS) lexer_.error("<eof> expected");
  return main.finish();
}

// ---- helpers ---------------------------------------------------------------------------

bool Parser::optional(int kind) {
  if (token() != kind) return false;
  next();
  return true;
}

void Parser::errorExpected(int kind) {
  char text[16];
  tokenText(kind, text);
  char message[64];
  std::snprintf(message, sizeof(message), "`%.20s' expected", text);
  lexer_.error(message);
}

void Parser::check(int kind) {
  if (token() != kind) errorExpected(kind);
  next();
}

void Parser::checkMatch(int what, int who, int line) {
  if (token() != what) {
    if (line == lexer_.line()) errorExpected(what);
    char whatText[16];
    char whoText[16];
    tokenText(what, whatText);
    tokenText(who, whoText);
    char message[100];
    std::snprintf(message, sizeof(message), "`%.20s' expected (to close `%.20s' at line %d)", whatText, whoText,
                  line);
    lexer_.error(message);
  }
  next();
}

Str Parser::checkName() {
  if (token() != TK_NAME) lexer_.error("<name> expected");
  // Taken before next(), which replaces the current token.
  Str name = lexer_.current().value;
  next();
  return name;
}

// The scope object belongs to the caller's stack frame and is linked in front of the enclosing
// loop's, so every enterLoop() needs its leaveLoop() before that frame ends. The level is the one
// before the loop pushes anything of its own; break pops back to it.
void Parser::enterLoop(FuncState::BreakScope& scope) {
  scope.level = fs_->level();
  scope.breaks = NO_JUMP;
  scope.outer = fs_->breakScope;
  fs_->breakScope = &scope;
}

// Call it once all the loop's code is emitted, since the breaks are sent to the current end of the
// code.
void Parser::leaveLoop(FuncState::BreakScope& scope) {
  fs_->breakScope = scope.outer;
  fs_->patchList(scope.breaks, fs_->label());
}

// ---- statements ------------------------------------------------------------------------

void Parser::chunk() {
  bool last = false;
  while (!last && !blockFollows(token())) {
    last = statement();  // return and break end a block
    // One `;' at most per statement: a second would be taken as the start of a statement and fail
    // in checkName().
    optional(';');
  }
}

// Returns true when the statement must be the last of its block. The line is saved first so that
// checkMatch() can name where the construct was opened.
bool Parser::statement() {
  LevelGuard guard(*this);
  int line = lexer_.line();
  switch (token()) {
    case TK_IF: ifStatement(line); return false;
    case TK_WHILE: whileStatement(line); return false;
    case TK_DO:
      next();
      block();
      checkMatch(TK_END, TK_DO, line);
      return false;
    case TK_FOR: forStatement(line); return false;
    case TK_REPEAT: repeatStatement(line); return false;
    case TK_FUNCTION: functionStatement(line); return false;
    case TK_LOCAL: localStatement(); return false;
    case TK_RETURN: returnStatement(); return true;
    case TK_BREAK: breakStatement(); return true;
    default: expressionStatement(); return false;
  }
}

void Parser::block() {
  int before = fs_->activeLocals();
  chunk();
  int added = fs_->activeLocals() - before;
  // A positive count pops values and a negative one pushes nils. Locals live on the stack, so the
  // block pops those it declared: two for `do local a, b = 1, 2 end'.
  fs_->adjustStack(added);
  fs_->removeLocals(added);
}

// Execution falls through when the condition holds; the jumps taken when it fails are gathered in
// v.onFalse, which the caller must patch.
void Parser::condition(ExpDesc& v) {
  expr(v);
  fs_->goIfTrue(v, false);
}

void Parser::ifStatement(int line) {
  ExpDesc v;
  int escapes = NO_JUMP;
  next();
  condition(v);
  check(TK_THEN);
  block();
  while (token() == TK_ELSEIF) {
    // The jump out of the finished branch must come before the label is taken. Otherwise a failed
    // condition would land on that jump and skip the next branch.
    fs_->concat(escapes, fs_->jump());
    fs_->patchList(v.onFalse, fs_->label());
    next();
    condition(v);
    check(TK_THEN);
    block();
  }
  if (token() == TK_ELSE) {
    fs_->concat(escapes, fs_->jump());
    fs_->patchList(v.onFalse, fs_->label());
    next();
    block();
  } else {
    // Without an `else', the last failed condition leads straight to the end of the statement.
    fs_->concat(escapes, v.onFalse);
  }
  fs_->patchList(escapes, fs_->label());
  checkMatch(TK_END, TK_IF, line);
}

void Parser::whileStatement(int line) {
  int start = fs_->label();
  FuncState::BreakScope scope;
  enterLoop(scope);
  next();
  ExpDesc v;
  condition(v);
  check(TK_DO);
  block();
  // The jump back goes to the condition, not the body, so it is tested on each round. It is
  // emitted before v.onFalse is patched, so a failed condition lands behind it.
  fs_->patchList(fs_->jump(), start);
  fs_->patchList(v.onFalse, fs_->label());
  checkMatch(TK_END, TK_WHILE, line);
  leaveLoop(scope);
}

void Parser::repeatStatement(int line) {
  int start = fs_->label();
  FuncState::BreakScope scope;
  enterLoop(scope);
  next();
  block();
  // block() has already dropped the body's locals, so the condition after `until' cannot see them.
  checkMatch(TK_UNTIL, TK_REPEAT, line);
  ExpDesc v;
  condition(v);
  fs_->patchList(v.onFalse, start);
  leaveLoop(scope);
}

void Parser::forStatement(int line) {
  FuncState::BreakScope scope;
  // Entered before the loop's three control values are pushed, so a break removes them as well.
  enterLoop(scope);
  next();
  Str name = checkName();
  switch (token()) {
    case '=': forNumeric(name); break;
    case ',': forList(name); break;
    default: lexer_.error("`=' or `,' expected");
  }
  checkMatch(TK_END, TK_FOR, line);
  leaveLoop(scope);
}

void Parser::forNumeric(const Str& name) {
  check('=');
  exp1();  // initial value
  check(',');
  exp1();  // limit
  if (optional(','))
    exp1();  // step
  else
    fs_->emit(OP_PUSHINT, 1);
  // Named only after the expressions are parsed, so in `for i = i, 10' the second i is an outer
  // one. The parentheses in the other two names keep source code from ever referring to them.
  fs_->newLocal(name, 0);
  fs_->newLocal("(limit)", 1);
  fs_->newLocal("(step)", 2);
  forBody(3, OP_FORPREP, OP_FORLOOP);
}

void Parser::forList(const Str& indexName) {
  check(',');
  Str valueName = checkName();
  // `in' is not a reserved word in this version of the language.
  if (token() != TK_NAME || lexer_.current().value != "in") lexer_.error("`in' expected");
  next();
  exp1();  // the table
  // Only the table is on the stack so far; OP_LFORPREP pushes the key and value that fill the
  // other two slots.
  fs_->newLocal("(table)", 0);
  fs_->newLocal(indexName, 1);
  fs_->newLocal(valueName, 2);
  forBody(3, OP_LFORPREP, OP_LFORLOOP);
}

void Parser::forBody(int count, OpCode prep, OpCode loop) {
  // The target is unknown until the loop's end has been emitted, so NO_JUMP holds its place until
  // the patch below.
  int prepPos = fs_->emit(prep, NO_JUMP);
  int bodyStart = fs_->label();
  check(TK_DO);
  fs_->activateLocals(count);
  block();
  fs_->patchList(fs_->emit(loop, NO_JUMP), bodyStart);
  fs_->patchList(prepPos, fs_->label());
  // Unlike block(), nothing is popped here: the loop instructions drop the three control values
  // themselves when the loop ends.
  fs_->removeLocals(count);
}

bool Parser::functionName(ExpDesc& v) {
  // NAME {`.' NAME} [`:' NAME]
  singleVariable(checkName(), fs_, v);
  while (token() == '.') {
    next();
    // Fetches what has been named so far, leaving one value as the table for the next key. In
    // `a.b.c' this turns the pending a.b into a value before "c" is pushed.
    fs_->toStack(v, true);
    fs_->pushString(checkName());
    v.kind = ExpDesc::Indexed;
  }
  if (token() != ':') return false;
  next();
  fs_->toStack(v, true);
  fs_->pushString(checkName());
  v.kind = ExpDesc::Indexed;
  // The `:' form asks body() for the hidden `self' parameter.
  return true;
}

void Parser::functionStatement(int line) {
  next();
  ExpDesc v;
  bool needSelf = functionName(v);
  body(needSelf, line);
  // The closure is now on top, above the table and key that functionName() may have pushed.
  fs_->storeVar(v);
}

void Parser::localStatement() {
  int vars = 0;
  do {
    next();  // `local' or `,'
    fs_->newLocal(checkName(), vars++);
  } while (token() == ',');
  int exps = optional('=') ? expressionList() : 0;
  adjustAssign(vars, exps);
  // Activated only after the values are parsed, so `local x = x' reads the outer x. The adjusted
  // values already lie in the new locals' slots.
  fs_->activateLocals(vars);
}

void Parser::returnStatement() {
  next();
  if (!blockFollows(token()) && token() != ';') expressionList();
  // The count of active locals is also the index of the first slot above them, where the returned
  // values start.
  fs_->emit(OP_RETURN, fs_->activeLocals());
  fs_->resetLevel(fs_->activeLocals());
}

void Parser::breakStatement() {
  FuncState::BreakScope* scope = fs_->breakScope;
  if (scope == nullptr) lexer_.error("no loop to break");
  next();
  int current = fs_->level();
  // For a numeric loop entered at level 2 with one local in its body, the level is 6 here and four
  // values are popped.
  fs_->adjustStack(current - scope->level);
  fs_->concat(scope->breaks, fs_->jump());
  fs_->adjustStack(scope->level - current);  // dead, but keeps the level a straight walk computes
}

void Parser::expressionStatement() {
  ExpDesc v;
  variableOrCall(v);
  if (v.kind == ExpDesc::Value) {
    // A value already on the stack can be a statement only if a call produced it; its results are
    // then all dropped.
    if (!fs_->lastIsOpenCall()) lexer_.error("syntax error");
    fs_->setCallReturns(0);
  } else {
    int left = assignment(v, 1);
    fs_->adjustStack(left);
  }
}

// Recurses once per target, count being the target's position from 1. The innermost call reads `='
// and the values, and the stores happen on the way back, last target first. Returns how many table
// and key slots are left for the caller to pop.
int Parser::assignment(ExpDesc& v, int count) {
  lexer_.checkLimit(count, MAX_VARS_LEFT, "variables in a multiple assignment");
  int left = 0;  // values left on the stack below the ones still to store
  if (token() == ',') {
    next();
    ExpDesc nv;
    variableOrCall(nv);
    if (nv.kind == ExpDesc::Value) lexer_.error("syntax error");
    left = assignment(nv, count + 1);
  } else {
    check('=');
    adjustAssign(count, expressionList());
  }
  // For `a[i], b[j] = 1, 2' the stack is a i b j 1 2. The inner call stores 2 with A = 0+2+2 = 4,
  // which reaches b; the outer one stores 1 with A = 2+1+2 = 5, which reaches a. Four slots
  // remain.
  if (v.kind != ExpDesc::Indexed) {
    fs_->storeVar(v);
  } else {
    // Table and key lie below the values and the other targets' tables and keys.
    fs_->emit(OP_SETTABLE, left + count + 2, 1);
    left += 2;
  }
  return left;
}

void Parser::adjustAssign(int vars, int exps) {
  int diff = exps - vars;
  // An open call can supply the missing values itself: `a, b, c = 1, f()' gives diff = -1, then
  // -2, so f is asked for two results. With no expressions the last instruction belongs to earlier
  // code and must not be touched.
  if (exps > 0 && fs_->lastIsOpenCall()) {
    --diff;  // the call itself
    if (diff <= 0) {
      fs_->setCallReturns(-diff);
      diff = 0;
    } else {
      fs_->setCallReturns(0);
    }
  }
  fs_->adjustStack(diff);
}

// ---- functions -------------------------------------------------------------------------

void Parser::body(bool needSelf, int line) {
  FuncState child(lexer_, fs_, source_);
  child.proto().lineDefined = line;
  fs_ = &child;
  check('(');
  // Activated before the declared parameters, so `self' takes slot 0.
  if (needSelf) {
    child.newLocal("self", 0);
    child.activateLocals(1);
  }
  parameters();
  check(')');
  chunk();
  checkMatch(TK_END, TK_FUNCTION, line);
  std::unique_ptr<FuncProto> proto = child.finish();
  // Back to the enclosing function: the upvalues are pushed by its code, in index order, right
  // below the OP_CLOSURE that collects them.
  fs_ = child.parent();
  for (int i = 0; i < child.upvalueCount(); ++i) {
    ExpDesc e = child.upvalue(i);
    fs_->toStack(e, true);
  }
  Vec<std::unique_ptr<FuncProto>>& kproto = fs_->proto().kproto;
  // The prototype's index has to fit the A argument of OP_CLOSURE.
  if (static_cast<int>(kproto.size()) >= MAXARG_A) lexer_.error("constant table overflow");
  kproto.push_back(std::move(proto));
  fs_->emit(OP_CLOSURE, static_cast<int>(kproto.size()) - 1, child.upvalueCount());
}

void Parser::parameters() {
  int count = 0;
  bool dots = false;
  if (token() != ')') {
    do {
      switch (token()) {
        case TK_DOTS:
          next();
          dots = true;
          break;
        case TK_NAME:
          fs_->newLocal(checkName(), count++);
          break;
        default:
          lexer_.error("<name> or `...' expected");
      }
    } while (!dots && optional(','));
  }
  // Must precede the reads of activeLocals() below, which would otherwise miss the parameters just
  // named.
  fs_->activateLocals(count);
  lexer_.checkLimit(fs_->activeLocals(), MAX_PARAMS, "parameters");
  fs_->proto().numparams = fs_->activeLocals();  // `self' included
  fs_->proto().is_vararg = dots;
  if (dots) {
    // Added after numparams is set, so it is not counted: `function f(a, ...)' has one parameter
    // but two locals.
    fs_->newLocal("arg", 0);
    fs_->activateLocals(1);
  }
  // No instruction of this function pushes its parameters, so the level is raised here to cover
  // them.
  fs_->deltaStack(fs_->activeLocals());
}

// ---- expressions -----------------------------------------------------------------------

int Parser::expressionList() {
  // Counts expressions, not values: a final open call counts as one, which adjustAssign() allows
  // for.
  int count = 1;
  ExpDesc v;
  expr(v);
  while (token() == ',') {
    fs_->toStack(v, true);
    next();
    v = ExpDesc();
    expr(v);
    ++count;
  }
  fs_->toStack(v, false);  // the last one keeps all the values of a call
  return count;
}

void Parser::exp1() {
  ExpDesc v;
  expr(v);
  fs_->toStack(v, true);
}

// The limit -1 lies below every left priority, so any operator is accepted.
void Parser::expr(ExpDesc& v) { subexpr(v, -1); }

// Reads operators that bind tighter than limit and returns the first one it leaves, for the
// caller's loop to go on with. In `a + b * c' the operand after `+' is parsed with limit 5; `*'
// has 6, so b * c is grouped before the addition.
BinOp Parser::subexpr(ExpDesc& v, int limit) {
  LevelGuard guard(*this);
  UnOp unary = unaryOperator(token());
  if (unary != UnOp::None) {
    next();
    subexpr(v, UNARY_PRIORITY);
    fs_->prefix(unary, v);
  } else {
    simpleExpression(v);
  }
  BinOp op = binaryOperator(token());
  while (op != BinOp::None && kPriority[static_cast<int>(op)].left > limit) {
    next();
    // Called before the right operand is parsed, so whatever it emits runs ahead of that operand.
    fs_->infix(op, v);
    ExpDesc v2;
    BinOp nextOp = subexpr(v2, kPriority[static_cast<int>(op)].right);
    fs_->posfix(op, v, v2);
    op = nextOp;
  }
  return op;
}

void Parser::simpleExpression(ExpDesc& v) {
  switch (token()) {
    case TK_NUMBER: {
      Number n = lexer_.current().number;
      next();
      fs_->pushNumber(n);
      break;
    }
    case TK_STRING:
      fs_->pushString(lexer_.current().value);
      next();
      break;
    case TK_NIL:
      // Pushes a single nil.
      fs_->adjustStack(-1);
      next();
      break;
    case '{':
      constructor();
      break;
    case TK_FUNCTION:
      next();
      body(false, lexer_.line());
      break;
    case '(':
      next();
      expr(v);
      check(')');
      // Returns with v as the inner expression left it; the cases that break have pushed their
      // value and need v reset below.
      return;
    case TK_NAME:
    case '%':
      variableOrCall(v);
      return;
    default:
      lexer_.error("<expression> expected");
  }
  v = ExpDesc();
}

// fs need not be the current function: pushUpvalue() resolves names in the enclosing one, and a
// global's name then goes into that function's constants.
void Parser::singleVariable(const Str& name, FuncState* fs, ExpDesc& v) {
  int slot = fs->findLocal(name);
  if (slot >= 0) {
    v.kind = ExpDesc::Local;
    v.info = slot;
    return;
  }
  // A local of an enclosing function is reachable only as an upvalue (%name).
  for (FuncState* outer = fs->parent(); outer != nullptr; outer = outer->parent()) {
    if (outer->findLocal(name) >= 0) lexer_.errorNaming("cannot access a variable in outer scope", name.c_str());
  }
  v.kind = ExpDesc::Global;
  v.info = fs->stringConstant(name);
}

void Parser::pushUpvalue(const Str& name) {
  if (fs_->parent() == nullptr) lexer_.errorNaming("cannot access upvalue in main", name.c_str());
  if (fs_->findLocal(name) >= 0) lexer_.errorNaming("cannot access an upvalue in current scope", name.c_str());
  ExpDesc v;
  // Resolved only in the directly enclosing function. A local from further out is an error there,
  // so it must be passed down one function at a time.
  singleVariable(name, fs_->parent(), v);
  fs_->emit(OP_PUSHUPVALUE, fs_->upvalueIndex(v));
}

void Parser::variableOrCall(ExpDesc& v) {
  if (optional('%')) {
    pushUpvalue(checkName());
    // The upvalue is already pushed, so it counts as a plain value, and an assignment to `%x' is
    // refused as a syntax error.
    v = ExpDesc();
  } else {
    singleVariable(checkName(), fs_, v);
  }
  suffixes(v);
}

// Each suffix first brings what precedes it onto the stack. A final index stays unfetched as
// Indexed, so the caller can still either read it or store to it.
void Parser::suffixes(ExpDesc& v) {
  for (;;) {
    switch (token()) {
      case '.':
        next();
        fs_->toStack(v, true);
        fs_->pushString(checkName());
        v.kind = ExpDesc::Indexed;
        break;
      case '[':
        next();
        fs_->toStack(v, true);
        v.kind = ExpDesc::Indexed;
        exp1();
        check(']');
        break;
      case ':': {
        next();
        Str name = checkName();
        fs_->toStack(v, true);
        // Replaces the receiver with the method and puts the receiver above it as the first
        // argument, hence the 1 passed on.
        fs_->emit(OP_PUSHSELF, fs_->stringConstant(name));
        callArguments(1);
        v = ExpDesc();
        break;
      }
      case '(':
      case TK_STRING:
      case '{':
        fs_->toStack(v, true);
        callArguments(0);
        v = ExpDesc();
        break;
      default:
        return;
    }
  }
}

void Parser::callArguments(int selfArg) {
  // With level 5 and a plain call the function is in slot 4; for a method call the receiver is on
  // top and the function in slot 3.
  int function = fs_->level() - selfArg - 1;  // where the function lies on the stack
  switch (token()) {
    case '(': {
      int line = lexer_.line();
      next();
      if (token() != ')') expressionList();
      checkMatch(')', '(', line);
      break;
    }
    case '{':
      constructor();
      break;
    case TK_STRING:
      fs_->pushString(lexer_.current().value);
      next();
      break;
    default:
      lexer_.error("function arguments expected");
  }
  fs_->resetLevel(function);  // the call removes the function and its arguments
  // Emitted open, keeping every result; the code that uses the call later narrows it, for instance
  // through setCallReturns().
  fs_->emit(OP_CALL, function, MULT_RET);
}

// ---- table constructors ----------------------------------------------------------------

void Parser::constructor() {
  int line = lexer_.line();
  int createPos = fs_->emit(OP_CREATETABLE, 0);
  check('{');
  ConstructorPart first = constructorPart();
  int count = first.count;
  if (optional(';')) {
    ConstructorPart second = constructorPart();
    // Two lists or two record parts are refused. An empty part has its terminator as kind, so
    // `{1;}' and `{;}' pass, while `{;;}' fails.
    if (first.kind == second.kind) lexer_.error("invalid constructor syntax");
    count += second.count;
  }
  checkMatch('}', '{', line);
  lexer_.checkLimit(count, MAXARG_U, "elements in a table constructor");
  fs_->proto().code[createPos] = createU(OP_CREATETABLE, count);  // sizes the new table
}

Parser::ConstructorPart Parser::constructorPart() {
  switch (token()) {
    case ';':
    case '}':
      return {0, token()};
    case TK_NAME:
      // A name may start either form: `{x}' is a list item and `{x = 1}' a record field, so one
      // more token is needed to tell.
      lexer_.peek();
      if (lexer_.lookahead().kind != '=') return {listFields(), 0};
      return {recordFields(), 1};
    case '[':
      return {recordFields(), 1};
    default:
      return {listFields(), 0};
  }
}

int Parser::listFields() {
  int count = 1;
  exp1();
  while (token() == ',') {
    next();
    // A comma may end the list without another item after it.
    if (token() == ';' || token() == '}') break;
    exp1();
    ++count;
    lexer_.checkLimit(count / LFIELDS_PER_FLUSH, MAXARG_A, "`item groups' in a list initializer");
    if (count % LFIELDS_PER_FLUSH == 0) fs_->emit(OP_SETLIST, count / LFIELDS_PER_FLUSH - 1, LFIELDS_PER_FLUSH);
  }
  // Stores the remainder. 130 items are flushed at 64 and 128 with groups 0 and 1, and the last
  // two go out here with group 2, to indices 129 and 130. After an exact multiple of 64 this
  // stores nothing.
  fs_->emit(OP_SETLIST, count / LFIELDS_PER_FLUSH, count % LFIELDS_PER_FLUSH);
  return count;
}

int Parser::recordFields() {
  int count = 1;
  recordField();
  while (token() == ',') {
    next();
    if (token() == ';' || token() == '}') break;
    recordField();
    ++count;
    // Flushing in groups bounds the stack used: 40 pairs go out as 32 here and 8 below. No group
    // number is needed, as every pair carries its key.
    if (count % RFIELDS_PER_FLUSH == 0) fs_->emit(OP_SETMAP, RFIELDS_PER_FLUSH);
  }
  fs_->emit(OP_SETMAP, count % RFIELDS_PER_FLUSH);
  return count;
}

void Parser::recordField() {
  switch (token()) {
    case TK_NAME:
      // The name itself is the key, as a string; no variable is read.
      fs_->pushString(checkName());
      break;
    case '[':
      next();
      exp1();
      check(']');
      break;
    default:
      lexer_.error("<name> or `[' expected");
  }
  check('=');
  exp1();
}

}  // namespace lua4

namespace lua4 {

std::unique_ptr<FuncProto> compile(const char* text, size_t size, const char* chunkName) {
  Parser parser(text, size, chunkName);
  return parser.mainChunk();
}

}  // namespace lua4
