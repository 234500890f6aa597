/*
 * Turns a compiled prototype into text by walking its instructions in order and then its nested
 * functions, depth first. Each word is decoded through the opcode table, and a note is added where
 * its operand refers to a constant or a jump target. All pieces are appended to one string passed
 * down the recursion.
 */
#include "lua/interp/front_listing.h"

#include <cstdio>

#include "lua/interp/front_opinfo.h"

namespace lua4 {
namespace {

void append(Str& out, const char* format, auto... args) {
  char buffer[160];
  // Each piece is cut at 159 characters, so long text needs a precision in its format.
  std::snprintf(buffer, sizeof(buffer), format, args...);
  out += buffer;
}

void listFunction(const FuncProto& p, Str& out) {
  char where[60];
  chunkId(where, p.source.c_str(), sizeof(where));
  append(out, "function <%s:%d> (%d instructions, %d params%s, %d slots, %d constants, %d functions)\n", where,
         p.lineDefined, static_cast<int>(p.code.size()), p.numparams, p.is_vararg ? " and ..." : "", p.maxstacksize,
         static_cast<int>(p.kstr.size() + p.knum.size()), static_cast<int>(p.kproto.size()));
  for (size_t pc = 0; pc < p.code.size(); ++pc) {
    Instruction i = p.code[pc];
    // Line information may be empty, in which case 0 is shown.
    int line = pc < p.lineinfo.size() ? p.lineinfo[pc] : 0;
    append(out, "%6d [%d]\t%-24s", static_cast<int>(pc), line, instructionText(i).c_str());
    OpCode o = getOpCode(i);
    const auto u = static_cast<size_t>(getArgU(i));
    // An index outside its constant table just gets no note. Jump offsets count from the next
    // instruction: JMP -3 at position 5 is shown as "to 3".
    if (hasStringConstant(o) && u < p.kstr.size())
      append(out, "; \"%.40s\"", p.kstr[u].c_str());
    else if (hasNumberConstant(o) && u < p.knum.size())
      append(out, "; %s%.16g", o == OP_PUSHNEGNUM ? "-" : "", p.knum[u]);
    else if (hasJumpOffset(o))
      append(out, "; to %d", static_cast<int>(pc) + 1 + getArgS(i));
    out += '\n';
  }
  for (const auto& child : p.kproto) {
    if (child) listFunction(*child, out);
  }
}

}  // namespace

Str instructionText(Instruction i) {
  OpCode o = getOpCode(i);
  Str out;
  // This must come before the table lookup, which has entries for known opcodes only.
  if (o >= NUM_OPCODES) {
    append(out, "OP%d", static_cast<int>(o));
    return out;
  }
  const OpInfo& info = kOpInfo[o];
  switch (info.mode) {
    case ArgMode::None: append(out, "%s", info.name); break;
    case ArgMode::U: append(out, "%s %d", info.name, getArgU(i)); break;
    case ArgMode::S: append(out, "%s %d", info.name, getArgS(i)); break;
    case ArgMode::AB: append(out, "%s %d %d", info.name, getArgA(i), getArgB(i)); break;
  }
  return out;
}

Str listCode(const FuncProto& proto) {
  Str out;
  listFunction(proto, out);
  return out;
}

}  // namespace lua4
