#pragma once
// The parser of the Lua 4.0 front end. Its entry point is lua4::compile (funcproto.h);
// nothing else here is for other parts of the interpreter.

#include "lua/interp/codegen.h"
#include "lua/interp/lexer.h"

namespace lua4 {

/// Recursive-descent parser of one chunk, driving FuncState for the code.
class Parser {
 public:
  Parser(const char* text, size_t size, const char* chunkName);
  /// Compiles the whole chunk; throws Error{LUA_ERRSYNTAX} with the published message.
  std::unique_ptr<FuncProto> mainChunk();

 private:
  struct ConstructorPart {
    int count;
    int kind;  // 0 list, 1 record, or the token of an empty part
  };

  void chunk();
  bool statement();
  void block();
  void ifStatement(int line);
  void whileStatement(int line);
  void repeatStatement(int line);
  void forStatement(int line);
  void forNumeric(const Str& name);
  void forList(const Str& indexName);
  void forBody(int count, OpCode prep, OpCode loop);
  void functionStatement(int line);
  bool functionName(ExpDesc& v);
  void localStatement();
  void returnStatement();
  void breakStatement();
  void expressionStatement();
  int assignment(ExpDesc& v, int count);
  void adjustAssign(int vars, int exps);

  void body(bool needSelf, int line);
  void parameters();
  int expressionList();
  void exp1();
  void expr(ExpDesc& v);
  BinOp subexpr(ExpDesc& v, int limit);
  void simpleExpression(ExpDesc& v);
  void variableOrCall(ExpDesc& v);
  void suffixes(ExpDesc& v);
  void callArguments(int selfArg);
  void constructor();
  ConstructorPart constructorPart();
  int listFields();
  int recordFields();
  void recordField();
  void condition(ExpDesc& v);
  void singleVariable(const Str& name, FuncState* fs, ExpDesc& v);
  void pushUpvalue(const Str& name);

  void enterLoop(FuncState::BreakScope& scope);
  void leaveLoop(FuncState::BreakScope& scope);

  int token() const { return lexer_.current().kind; }
  void next() { lexer_.next(); }
  bool optional(int kind);
  void check(int kind);
  void checkMatch(int what, int who, int line);
  Str checkName();
  [[noreturn]] void errorExpected(int kind);

  Lexer lexer_;
  Str source_;
  FuncState* fs_ = nullptr;
  int levels_ = 0;
  friend struct LevelGuard;
};

}  // namespace lua4
