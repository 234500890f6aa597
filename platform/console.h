#pragma once
// The debug console: up to eight plug-in windows that show the program's report text and
// take typed lines for the application's Lua state. A plug-in is a shared library loaded
// through the shared-library service; it answers "getLibraryID" with DBG_CONSOLE_LIBRARY_ID
// and fills a DbgConsoleTable in "setupFunctionTable". This platform loads no library, so no
// console opens and every operation ends where no console is open.
//
// Main thread only. Nothing here is fatal: a console that cannot be added is refused.

#include <cstdint>

class NamedInterface;

/// Most consoles open at once.
inline constexpr int DBG_MAX_CONSOLES = 8;
/// The identity every console plug-in answers.
inline constexpr uint32_t DBG_CONSOLE_LIBRARY_ID = 0xF00DBA11;

/// Called by a console with its index and a line the developer typed.
using DbgInputCallback = void (*)(int index, const char* line);
/// Called by a console with its index and the text of a character typed.
using DbgCharInputCallback = void (*)(int index, const char* text);
/// Called by a console with its index when it closes.
using DbgShutdownCallback = void (*)(int index);
/// Receives each typed line; the result is the receiver's own.
using DbgLineInput = bool (*)(const char* line);

/// A console plug-in's ten entry points, in the order its "setupFunctionTable" fills them;
/// an entry may be null. The second and third are not used by the program.
struct DbgConsoleTable {
  void (*write)(const char* prefix, const char* text);
  void (*unused2)();
  void (*unused3)();
  void (*keywordAdd)(const char* keyword);
  void (*keywordRmv)(const char* keyword);
  void (*setInputCallback)(int index, DbgInputCallback callback);
  void (*setCharInputCallback)(int index, DbgCharInputCallback callback);
  void (*setShutdownCallback)(int index, DbgShutdownCallback callback);
  void (*keypress)(char key);
  void (*activate)();
};

/// Takes the services "SharedLibrary" and "SysDialog" from registry (both must be there).
void dbgSetupNamedInterface(NamedInterface* registry);
/// Makes name (kept, not copied) the default console name and adds a console by it.
void dbgConsoleEnable(const char* name);
/// Loads the console plug-in name; false when eight are open, no registry was set up or the
/// plug-in does not load. The first console, when the option "debug" is given, is activated
/// and receives the report text from then on.
bool dbgAddConsole(const char* name);
/// The console key: with no console open, adds one by the default name ("DCWindow" when none
/// was enabled); with one open, passes it the key (translated to its character) and shows it.
void dbgConsoleKeypress(unsigned int key);
/// Passes a keyword to the first console's keyword list, when it has one.
void dbgKeywordAdd(const char* keyword);
/// Removes a keyword from the first console's keyword list, when it has one.
void dbgKeywordRmv(const char* keyword);
/// Sets the receiver of typed lines; null removes it.
void dbgConsoleInputSet(DbgLineInput callback);
/// A console's typed line: passed to the receiver when there is one.
void dbgInputCallback(int index, const char* line);
/// A console's typed character: ignored.
void dbgCharInputCallback(int index, const char* text);
/// A console closed: the last console takes its place and the count drops by one. An index
/// of no open console is ignored.
void dbgShutdownCallback(int index);
/// Stores the flag; nothing reads it.
void dbgEnableInt3(bool enable);
/// The number of open consoles.
int dbgConsoleCount();
/// Whether a console has been activated.
bool dbgConsoleIsActivated();

/// The report output handler of the consoles. The first piece may start with a source
/// position ending in ":!": that part (cut to 1,023 characters with the rest of the piece) is
/// written as the prefix of every piece, and the first piece from after the marker. A line
/// feed follows when the last piece has none.
void consoleWriteArray(const char** pieces, unsigned long count, unsigned long flags);
/// The file output handler; writes nothing on this platform.
void consoleWriteFile(const char** pieces, unsigned long count, unsigned long flags);
