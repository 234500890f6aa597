#pragma once
// Debug reports: the one channel for fatal errors, warnings and trace lines.
//
// Every report is formatted into a 1024-byte buffer (longer text is cut), trimmed of
// trailing blanks and line ends, and handed as an array of lines to each registered
// output handler (at most ten). Fatal reports also echo to the console and end the
// process with DB_FATAL_EXIT_STATUS. Bad input is never fatal: readers trace and fail;
// a fatal report means a broken internal invariant.

#include <cstdint>

/// Exit status of a fatal report (never 0: a fatal error is not a success).
inline constexpr int DB_FATAL_EXIT_STATUS = 3;

/// Size of the report buffer; a report line holds at most DB_REPORT_SIZE - 1 characters.
inline constexpr int DB_REPORT_SIZE = 1024;

/// Number of output handler slots.
inline constexpr int DB_MAX_OUTPUT_HANDLERS = 10;

/// An output handler: lines without line ends, their count, and a reserved 0.
using dbOutputHandler = void (*)(const char** lines, unsigned long count, unsigned long reserved);

/// Source position of the next fatal report; the dbFatalf macros set both.
extern const char* g_dbFilename;
extern int32_t g_dbLineNum;

/// Warning id of the current user (0 until dbSetWarningID finds the login name).
extern uint32_t g_warningID;
/// When true, warnings are not echoed to the console (they still reach the handlers).
extern bool g_useTracef;
/// When true, neither fatal errors nor warnings are echoed to the console.
extern bool g_silentErrors;

/// Warning ids with a meaning here: shown on the console only of a user holding them.
inline constexpr uint32_t DB_WARNING_ID_ARTS = 0x41525453;
inline constexpr uint32_t DB_WARNING_ID_DESG = 0x44455347;

/// Fatal report of the formatted text at g_dbFilename/g_dbLineNum; never returns.
[[noreturn]] void dbFatalfAux(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// When expr is false, reports the formatted text as a fatal error (the text is not re-read as a format).
void dbFatalfAuxExpr(bool expr, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Warning report with a warning id (1 for ordinary warnings).
void dbWarningfAux(unsigned long id, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// When expr is false, reports the formatted text as a warning with the id.
void dbWarningfAuxExpr(bool expr, unsigned long id, const char* format, ...) __attribute__((format(printf, 3, 4)));
/// Trace report: reaches the handlers only, never the console.
void dbTracefAux(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// When expr is false, reports the formatted text as a trace.
void dbTracefAuxExpr(bool expr, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Trace report used by the debug console for its own lines.
void dbTracefAuxNS(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Passes lines to every registered handler, lowest slot first.
void dbPrintInternal(const char** lines, unsigned long count);
/// Stores the handler in the first empty slot; returns false when all ten are taken.
bool dbOutputHandlerAdd(dbOutputHandler handler);
/// Empties the first slot holding the handler; returns false when it is not registered.
bool dbOutputHandlerRmv(dbOutputHandler handler);

void dbSilentErrors(bool silent);
void dbSetWarningToTracefAux(bool toTrace);
/// Derives g_warningID from the environment variable "USERNAME".
void dbSetWarningID();

/// Removes trailing blanks, line feeds and carriage returns in place; never the first character.
void dbTrimTrailing(char* text);
/// Writes the lower-cased file part of a backslash-separated path into dst
/// (up to the second character after the last dot). dst must hold strlen(path) + 1 bytes.
void dbModuleName(char* dst, const char* path);
/// Formats a code address as a stack-trace line into dst (size bytes); false when unknown.
bool dbConvertAddress(long address, char* dst, unsigned long size);
bool dbIsDebuggerPresent();

/// Stack-trace record of a fatal report. This platform captures no frames.
struct dbTraceObj {
  static constexpr int MAX_FRAMES = 32;
  uint32_t count = 0;
  int32_t addresses[MAX_FRAMES] = {};
  bool converted = false;
  char* texts[MAX_FRAMES] = {};

  dbTraceObj() = default;
  dbTraceObj(const dbTraceObj&) = delete;
  dbTraceObj& operator=(const dbTraceObj&) = delete;
  ~dbTraceObj() { Release(); }
  void Release();
};

// Platform hooks behind the stack trace; stubs on this platform.
bool dbSymLoadDll();
bool dbSymGetSymFromAddr(long address, char* symbol, char* file, char* module, int* line);
bool dbAddrLRUConvertAddress(long address, char* dst, unsigned long size);
void dbAddrLRUAddAddress(long address, const char* text);
void* dbMalloc(unsigned long size);
void dbFree(void* block);

/// Debug log of the content-download exchange; writes nothing.
inline void DBGLOG(...) {}

// Call-site macros: record the source position, then report.
#define dbFatalf(...) (g_dbFilename = __FILE_NAME__, g_dbLineNum = __LINE__, dbFatalfAux(__VA_ARGS__))
#define dbFatalfExpr(expr, ...) \
  (g_dbFilename = __FILE_NAME__, g_dbLineNum = __LINE__, dbFatalfAuxExpr((expr), __VA_ARGS__))
#define dbWarningf(id, ...) dbWarningfAux((id), __VA_ARGS__)
#define dbWarningfExpr(expr, id, ...) dbWarningfAuxExpr((expr), (id), __VA_ARGS__)
#define dbTracef(...) dbTracefAux(__VA_ARGS__)
#define dbTracefExpr(expr, ...) dbTracefAuxExpr((expr), __VA_ARGS__)
/// Checks an internal invariant in every build; a failure is fatal.
#define dbAssert(expr) ((expr) ? (void)0 : (void)dbFatalf("Assertion failed: %s", #expr))
