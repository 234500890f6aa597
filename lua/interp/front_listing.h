#pragma once
// Readable listings of compiled code, for the chunk tool and for tests.

#include "lua/interp/funcproto.h"

namespace lua4 {

/// One instruction as "NAME args" (e.g. "GETGLOBAL 0", "CALL 0 255", "JMP -3").
Str instructionText(Instruction i);

/// Lists a prototype and the functions nested in it: a heading per function, then one line
/// per instruction with its position, line and a note on constants and jump targets.
Str listCode(const FuncProto& proto);

}  // namespace lua4
