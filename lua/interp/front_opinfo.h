#pragma once
// What the front end knows of each instruction: its name in listings, the form of its
// arguments and its fixed stack effect.

#include <algorithm>
#include <cstdint>

#include "lua/interp/opcodes.h"

namespace lua4 {

enum class ArgMode : uint8_t { None, U, S, AB };

/// push and pop are -1 where the effect depends on the arguments.
struct OpInfo {
  const char* name;
  ArgMode mode;
  int8_t push;
  int8_t pop;
};

inline constexpr OpInfo kOpInfo[NUM_OPCODES] = {
    {"END", ArgMode::None, 0, 0},         {"RETURN", ArgMode::U, 0, 0},       {"CALL", ArgMode::AB, 0, 0},
    {"TAILCALL", ArgMode::AB, 0, 0},      {"PUSHNIL", ArgMode::U, -1, -1},    {"POP", ArgMode::U, -1, -1},
    {"PUSHINT", ArgMode::S, 1, 0},        {"PUSHSTRING", ArgMode::U, 1, 0},   {"PUSHNUM", ArgMode::U, 1, 0},
    {"PUSHNEGNUM", ArgMode::U, 1, 0},     {"PUSHUPVALUE", ArgMode::U, 1, 0},  {"GETLOCAL", ArgMode::U, 1, 0},
    {"GETGLOBAL", ArgMode::U, 1, 0},      {"GETTABLE", ArgMode::None, 1, 2},  {"GETDOTTED", ArgMode::U, 1, 1},
    {"GETINDEXED", ArgMode::U, 1, 1},     {"PUSHSELF", ArgMode::U, 2, 1},     {"CREATETABLE", ArgMode::U, 1, 0},
    {"SETLOCAL", ArgMode::U, 0, 1},       {"SETGLOBAL", ArgMode::U, 0, 1},    {"SETTABLE", ArgMode::AB, -1, -1},
    {"SETLIST", ArgMode::AB, -1, -1},     {"SETMAP", ArgMode::U, -1, -1},     {"ADD", ArgMode::None, 1, 2},
    {"ADDI", ArgMode::S, 1, 1},           {"SUB", ArgMode::None, 1, 2},       {"MULT", ArgMode::None, 1, 2},
    {"DIV", ArgMode::None, 1, 2},         {"POW", ArgMode::None, 1, 2},       {"CONCAT", ArgMode::U, -1, -1},
    {"MINUS", ArgMode::None, 1, 1},       {"NOT", ArgMode::None, 1, 1},       {"JMPNE", ArgMode::S, 0, 2},
    {"JMPEQ", ArgMode::S, 0, 2},          {"JMPLT", ArgMode::S, 0, 2},        {"JMPLE", ArgMode::S, 0, 2},
    {"JMPGT", ArgMode::S, 0, 2},          {"JMPGE", ArgMode::S, 0, 2},        {"JMPT", ArgMode::S, 0, 1},
    {"JMPF", ArgMode::S, 0, 1},           {"JMPONT", ArgMode::S, 0, 1},       {"JMPONF", ArgMode::S, 0, 1},
    {"JMP", ArgMode::S, 0, 0},            {"PUSHNILJMP", ArgMode::None, 0, 0}, {"FORPREP", ArgMode::S, 0, 0},
    {"FORLOOP", ArgMode::S, 0, 3},        {"LFORPREP", ArgMode::S, 2, 0},     {"LFORLOOP", ArgMode::S, 0, 3},
    {"CLOSURE", ArgMode::AB, -1, -1},
};

/// What an instruction of a known opcode does to the stack on the way to the next one in
/// code order, as the compiler counts it: it needs `need` values there, takes `pop` of them
/// and leaves `push` new ones. OP_PUSHNILJMP counts nothing, as its nil stands for the value
/// of the instruction it skips. The ends of a function and the calls, whose effect depends on
/// the level, are left to the caller.
struct StackEffect {
  int need;
  int pop;
  int push;
};

inline constexpr StackEffect stackEffect(Instruction i) {
  const OpCode o = getOpCode(i);
  switch (o) {
    case OP_PUSHNIL: return {0, 0, getArgU(i)};
    case OP_POP: return {getArgU(i), getArgU(i), 0};
    case OP_SETTABLE: return {std::max(getArgA(i), getArgB(i)), getArgB(i), 0};  // the table lies a below the top
    case OP_SETLIST: return {getArgB(i) + 1, getArgB(i), 0};
    case OP_SETMAP: return {2 * getArgU(i) + 1, 2 * getArgU(i), 0};
    case OP_CONCAT: return {getArgU(i), getArgU(i), 1};
    case OP_CLOSURE: return {getArgB(i), getArgB(i), 1};
    case OP_FORPREP: return {3, 0, 0};  // index, limit and step stay for the loop
    case OP_LFORPREP: return {1, 0, 2};
    default: return {kOpInfo[o].pop, kOpInfo[o].pop, kOpInfo[o].push};
  }
}

}  // namespace lua4
