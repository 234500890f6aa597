/*
 * Keeps the open console plug-ins in a dense array of function tables and routes traffic both
 * ways. Report text and keys go out through the tables; typed lines come back through
 * dbgInputCallback to the one receiver set by dbgConsoleInputSet. dbgSetupNamedInterface has to
 * run first, because dbgAddConsole refuses while there is no library service. Entries may be null,
 * so each is tested before it is called.
 */
#include "platform/console.h"

#include <cstring>

#include "core/debug.h"
#include "base/cmdline.h"
#include "platform/platinterface.h"

namespace {

NamedInterface* s_registry = nullptr;
SharedLibraryInterface* s_library = nullptr;
SysDialogInterface* s_dialog = nullptr;

// Slots 0 to s_consoleCount - 1 are the open consoles; s_handles runs parallel to it, so both
// change together.
DbgConsoleTable s_tables[DBG_MAX_CONSOLES];
SharedLibraryHandle s_handles[DBG_MAX_CONSOLES];
int s_consoleCount = 0;
bool dbgConsoleActivated = false;
bool s_reportHandlerAdded = false;
const char* s_defaultName = nullptr;
DbgLineInput s_lineInput = nullptr;
bool dbgInt3Enabled = false;

struct KeyChar {
  unsigned int key;
  char character;
};

// Keys whose code is not the character the console should see.
constexpr KeyChar s_keyTable[] = {
    {9, '\t'}, {192, '`'}, {109, '-'}, {107, '+'}, {106, '*'}, {111, '/'}, {191, '/'}, {110, '.'}, {220, '\\'}, {0, 0},
};

char translateKey(unsigned int key) {
  // The entry with key 0 ends the table. Key 192 is found and gives '`'; key 65 is not listed and
  // passes through as 'A'.
  for (const KeyChar* entry = s_keyTable; entry->key != 0; ++entry) {
    if (entry->key == key) return entry->character;
  }
  return static_cast<char>(key);
}

}  // namespace

void dbgSetupNamedInterface(NamedInterface* registry) {
  s_registry = registry;
  s_library = static_cast<SharedLibraryInterface*>(registry->interfaceGet("SharedLibrary"));
  s_dialog = static_cast<SysDialogInterface*>(registry->interfaceGet("SysDialog"));
}

void dbgConsoleEnable(const char* name) {
  s_defaultName = name;
  dbgAddConsole(name);
}

bool dbgAddConsole(const char* name) {
  if (s_consoleCount == DBG_MAX_CONSOLES || !s_library) return false;
  const int index = s_consoleCount;
  DbgConsoleTable& table = s_tables[index];
  // Cleared before loading, so that an entry the plug-in leaves unset reads as null instead of a
  // pointer from an earlier console in this slot.
  table = {};
  SharedLibraryHandle library = s_library->loadAndSetupSharedLibrary(name, &table, DBG_CONSOLE_LIBRARY_ID);
  if (!library) {
    table = {};
    return false;
  }
  s_handles[index] = library;
  if (table.setInputCallback) table.setInputCallback(index, dbgInputCallback);
  if (table.setCharInputCallback) table.setCharInputCallback(index, dbgCharInputCallback);
  if (table.setShutdownCallback) table.setShutdownCallback(index, dbgShutdownCallback);
  if (CmdLine::Exist("debug") && index == 0) {
    dbgConsoleActivated = true;
    // Once only: a console reopened later must not see every report twice.
    if (!s_reportHandlerAdded) s_reportHandlerAdded = dbOutputHandlerAdd(consoleWriteArray);
    if (table.activate) table.activate();
  }
  // Counted last: a failed load leaves the count alone, and reports made during the activation
  // above do not reach this console yet.
  ++s_consoleCount;
  return true;
}

void dbgConsoleKeypress(unsigned int key) {
  if (s_consoleCount == 0) dbgAddConsole(s_defaultName ? s_defaultName : "DCWindow");
  if (s_consoleCount == 0) return;
  dbgConsoleActivated = true;
  const char character = translateKey(key);
  // Just one console gets the key, the first with a keypress entry. A console opened by this very
  // key press receives it too.
  for (int k = 0; k < s_consoleCount; ++k) {
    if (s_tables[k].keypress) {
      s_tables[k].keypress(character);
      break;
    }
  }
  if (s_tables[0].activate) s_tables[0].activate();
  dbTracefAuxNS("Console added for activation");
}

void dbgKeywordAdd(const char* keyword) {
  if (s_consoleCount > 0 && s_tables[0].keywordAdd) s_tables[0].keywordAdd(keyword);
}

void dbgKeywordRmv(const char* keyword) {
  if (s_consoleCount > 0 && s_tables[0].keywordRmv) s_tables[0].keywordRmv(keyword);
}

void dbgConsoleInputSet(DbgLineInput callback) { s_lineInput = callback; }

void dbgInputCallback(int, const char* line) {
  if (s_lineInput) s_lineInput(line);
}

void dbgCharInputCallback(int, const char*) {}

void dbgShutdownCallback(int index) {
  if (index < 0 || index >= s_consoleCount) return;
  // Filling the hole from the end keeps the open slots contiguous: with three open, closing 0
  // moves slot 2 into 0 and clears slot 2.
  const int last = s_consoleCount - 1;
  if (index != last) {
    s_tables[index] = s_tables[last];
    s_handles[index] = s_handles[last];
  }
  s_tables[last] = {};
  s_handles[last] = nullptr;
  --s_consoleCount;
}

void dbgEnableInt3(bool enable) { dbgInt3Enabled = enable; }
int dbgConsoleCount() { return s_consoleCount; }
bool dbgConsoleIsActivated() { return dbgConsoleActivated; }

void consoleWriteArray(const char** pieces, unsigned long count, unsigned long) {
  if (!pieces || count == 0 || s_consoleCount == 0) return;
  char buffer[DB_REPORT_SIZE];
  const char* first = pieces[0] ? pieces[0] : "";
  // Works on a copy because the marker is overwritten below. strncpy adds no terminator when the
  // text fills the space, hence the explicit one.
  std::strncpy(buffer, first, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  const char* prefix = "";
  const char* firstText = buffer;
  // "a.cpp(12):!Hello" splits into prefix "a.cpp(12)" and text "Hello"; without a marker the
  // prefix stays empty.
  if (char* marker = std::strstr(buffer, ":!")) {
    *marker = '\0';
    prefix = buffer;
    firstText = marker + 2;
  }
  // A single piece is judged by its copied text, so one whose final line feed was cut off by the
  // buffer still gets one.
  const char* lastPiece = count == 1 ? firstText : pieces[count - 1];
  if (!lastPiece) lastPiece = "";
  const std::size_t lastLength = std::strlen(lastPiece);
  const bool needsLineFeed = lastLength == 0 || lastPiece[lastLength - 1] != '\n';
  for (int c = 0; c < s_consoleCount; ++c) {
    auto write = s_tables[c].write;
    if (!write) continue;
    write(prefix, firstText);
    for (unsigned long k = 1; k < count; ++k) write(prefix, pieces[k] ? pieces[k] : "");
    if (needsLineFeed) write(prefix, "\n");
  }
}

void consoleWriteFile(const char**, unsigned long, unsigned long) {}
