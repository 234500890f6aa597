#pragma once
// The instruction set of the published Lua 4.0 virtual machine, which precompiled chunks carry.
//
// An instruction is 32 bits: the opcode in the low 6 bits, then either one unsigned
// argument U (26 bits; S is U in excess-MAXARG_S form for signed values and jump offsets),
// or two arguments: B (9 bits, from bit 6) and A (17 bits, from bit 15).
// Jump offsets are relative to the instruction after the jump.

#include <cstdint>

#include "lua/interp/funcproto.h"

namespace lua4 {

inline constexpr int SIZE_INSTRUCTION = 32;
inline constexpr int SIZE_OP = 6;
inline constexpr int SIZE_B = 9;
inline constexpr int SIZE_U = SIZE_INSTRUCTION - SIZE_OP;
inline constexpr int POS_U = SIZE_OP;
inline constexpr int POS_B = SIZE_OP;
inline constexpr int SIZE_A = SIZE_INSTRUCTION - (SIZE_OP + SIZE_B);
inline constexpr int POS_A = SIZE_OP + SIZE_B;

inline constexpr int MAXARG_U = (1 << SIZE_U) - 1;
inline constexpr int MAXARG_S = MAXARG_U >> 1;
inline constexpr int MAXARG_A = (1 << SIZE_A) - 1;
inline constexpr int MAXARG_B = (1 << SIZE_B) - 1;

/// B of OP_CALL asking for every result.
inline constexpr int MULT_RET = 255;
/// Array items stored by one OP_SETLIST, and pairs by one OP_SETMAP.
inline constexpr int LFIELDS_PER_FLUSH = 64;
inline constexpr int RFIELDS_PER_FLUSH = LFIELDS_PER_FLUSH / 2;

// In the published order: the opcode numbers are part of the precompiled chunk format.
enum OpCode : int {
  OP_END,          // -      return with no results
  OP_RETURN,       // U      return the values from local u to the top
  OP_CALL,         // A B    call the function at a with the values above it; keep b results (MULT_RET: all)
  OP_TAILCALL,     // A B    call the function at a and return the values from local b to the top
  OP_PUSHNIL,      // U      push u nils
  OP_POP,          // U      pop u values
  OP_PUSHINT,      // S      push the number s
  OP_PUSHSTRING,   // U      push kstr[u]
  OP_PUSHNUM,      // U      push knum[u]
  OP_PUSHNEGNUM,   // U      push -knum[u]
  OP_PUSHUPVALUE,  // U      push upvalue u of the running closure
  OP_GETLOCAL,     // U      push local u
  OP_GETGLOBAL,    // U      push the global named kstr[u]
  OP_GETTABLE,     // -      i t -> t[i]
  OP_GETDOTTED,    // U      t -> t[kstr[u]]
  OP_GETINDEXED,   // U      t -> t[local u]
  OP_PUSHSELF,     // U      t -> t[kstr[u]] t   (the method below, the receiver on top)
  OP_CREATETABLE,  // U      push a new table sized for u array items
  OP_SETLOCAL,     // U      x -> ; local u = x
  OP_SETGLOBAL,    // U      x -> ; global kstr[u] = x
  OP_SETTABLE,     // A B    t at top-a, its key at top-a+1, the value at top-1: t[k] = v, then pop b values
  OP_SETLIST,      // A B    v_1..v_b above t -> t; t[i + a*LFIELDS_PER_FLUSH] = v_i, stored from the last to the first
  OP_SETMAP,       // U      k_1 v_1 .. k_u v_u above t -> t; t[k_i] = v_i, stored from the last pair to the first
  OP_ADD,          // -      y x -> x+y
  OP_ADDI,         // S      x -> x+s
  OP_SUB,          // -      y x -> x-y
  OP_MULT,         // -      y x -> x*y
  OP_DIV,          // -      y x -> x/y
  OP_POW,          // -      y x -> x^y
  OP_CONCAT,       // U      v_u..v_1 -> v_1..v_u
  OP_MINUS,        // -      x -> -x
  OP_NOT,          // -      x -> (x == nil) and 1 or nil
  OP_JMPNE,        // S      y x -> ; jump when x ~= y
  OP_JMPEQ,        // S      y x -> ; jump when x == y
  OP_JMPLT,        // S      y x -> ; jump when x < y
  OP_JMPLE,        // S      y x -> ; jump when x <= y
  OP_JMPGT,        // S      y x -> ; jump when x > y
  OP_JMPGE,        // S      y x -> ; jump when x >= y
  OP_JMPT,         // S      x -> ; jump when x ~= nil
  OP_JMPF,         // S      x -> ; jump when x == nil
  OP_JMPONT,       // S      x -> x when jumping (x ~= nil), else popped
  OP_JMPONF,       // S      x -> x when jumping (x == nil), else popped
  OP_JMP,          // S      jump
  OP_PUSHNILJMP,   // -      push nil and skip the next instruction
  OP_FORPREP,      // S      numeric for (index, limit, step on top): check them; when the loop is empty pop them and jump past the loop
  OP_FORLOOP,      // S      index += step; jump back to the body while in range, else pop the three
  OP_LFORPREP,     // S      generic for (table on top): push the first key and value, or pop the table and jump past the loop
  OP_LFORLOOP,     // S      table key value on top: next key and value and jump back, or pop the three
  OP_CLOSURE,      // A B    v_b..v_1 -> closure of kproto[a] with upvalues v_1..v_b
  NUM_OPCODES
};

inline constexpr OpCode getOpCode(Instruction i) { return static_cast<OpCode>(i & ((1u << SIZE_OP) - 1)); }
inline constexpr int getArgU(Instruction i) { return static_cast<int>(i >> POS_U); }
inline constexpr int getArgS(Instruction i) { return static_cast<int>(i >> POS_U) - MAXARG_S; }
inline constexpr int getArgA(Instruction i) { return static_cast<int>(i >> POS_A); }
inline constexpr int getArgB(Instruction i) { return static_cast<int>((i >> POS_B) & ((1u << SIZE_B) - 1)); }

/// True for the instructions whose U argument indexes the string constants.
inline constexpr bool hasStringConstant(OpCode o) {
  return o == OP_PUSHSTRING || o == OP_GETGLOBAL || o == OP_SETGLOBAL || o == OP_GETDOTTED || o == OP_PUSHSELF;
}
/// True for the instructions whose U argument indexes the number constants.
inline constexpr bool hasNumberConstant(OpCode o) { return o == OP_PUSHNUM || o == OP_PUSHNEGNUM; }
/// True for the instructions whose S argument is a jump offset.
inline constexpr bool hasJumpOffset(OpCode o) { return o >= OP_JMPNE && o <= OP_LFORLOOP && o != OP_PUSHNILJMP; }

inline constexpr Instruction createOp(OpCode o) { return static_cast<Instruction>(o); }
inline constexpr Instruction createU(OpCode o, int u) {
  return static_cast<Instruction>(o) | (static_cast<Instruction>(u) << POS_U);
}
inline constexpr Instruction createS(OpCode o, int s) { return createU(o, s + MAXARG_S); }
inline constexpr Instruction createAB(OpCode o, int a, int b) {
  return static_cast<Instruction>(o) | (static_cast<Instruction>(a) << POS_A) | (static_cast<Instruction>(b) << POS_B);
}

}  // namespace lua4
