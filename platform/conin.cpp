/*
 * Bridges the debug console and Lua: while coninInputCB is registered, the console passes it the
 * typed lines, coninPreprocess turns each into Lua text, and the global state runs that text.
 */
#include "platform/conin.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "platform/console.h"
#include "platform/platinterface.h"

bool coninStartup() {
  dbgConsoleInputSet(coninInputCB);
  return true;
}

bool coninShutdown() {
  dbgConsoleInputSet(nullptr);
  if (NamedInterface* registry = NamedInterface::i()) registry->interfaceUnregister("conin");
  return true;
}

bool coninInputCB(const char* line) {
  const std::string text = coninPreprocess(line);
  if (!LuaGetGlobalState()) {
    dbTracef("Console line dropped, no script state: %s", text.c_str());
    return true;
  }
  LuaScopedGuard guard;
  LuaGetGlobalState()->RunString(text.c_str(), false);
  return true;
}

std::string coninPreprocess(const char* line) {
  if (!line) return {};
  std::size_t end = std::strlen(line);
  while (end > 0 && std::strchr(" \t\n\r", line[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  const std::string text(line + begin, end - begin);
  if (text.empty()) return text;
  const std::string rest = text.substr(1);
  // The rest is not trimmed again, so "= x" becomes "print( x)", blank included.
  switch (text[0]) {
    case '+': return rest + "(1)";
    case '-': return rest + "(0)";
    case '=': return "print(" + rest + ")";
    case '?': return "help(\"" + rest + "\")";
    default: break;
  }
  // The lambda takes unsigned char because std::isalnum is undefined for the negative values a
  // signed char gives for bytes above 127.
  const bool bareName = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
  return bareName ? text + "()" : text;
}
