/*
 * Formats each report once into a fixed buffer, then hands the finished text on as plain lines.
 * The variadic functions differ mainly in their guard and in the route they choose: fatalReport,
 * warningReport or traceReport, which all reach the handlers through dbPrintInternal. Fatal and
 * warning reports may also echo to the console, depending on the global flags below. A fatal
 * report reads its position from g_dbFilename and g_dbLineNum, so these must be set before the
 * call.
 */
#include "core/debug.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/tkconsole.h"

const char* g_dbFilename = "";
int32_t g_dbLineNum = 0;
uint32_t g_warningID = 0;
bool g_useTracef = false;
bool g_silentErrors = false;

namespace {

// A null slot is free. Removal leaves a gap that the next registration fills, so a handler added
// later can run before older ones.
dbOutputHandler s_dbStringOutputCB[DB_MAX_OUTPUT_HANDLERS] = {};

constexpr int LOGIN_NAME_SIZE = 255;
// The development team's login names; their warnings tagged ARTS or DESG reach their consoles.
const char s_artsLogins[8][LOGIN_NAME_SIZE] = {"artist", "artlead", "modeller", "animator",
                                                "texture", "fxartist", "uiartist", "concept"};
const char s_designLogins[5][LOGIN_NAME_SIZE] = {"designer", "leveldesign", "missions", "balance",
                                                 "leaddesign"};

// Taking the array by reference keeps sizeof at 1024, so at most 1023 characters and the
// terminator are written.
void formatReport(char (&buffer)[DB_REPORT_SIZE], const char* format, va_list args) {
  std::vsnprintf(buffer, sizeof buffer, format, args);
  dbTrimTrailing(buffer);
}

bool loginEquals(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a);
    int cb = static_cast<unsigned char>(*b);
    if (ca < 0x80) ca = std::tolower(ca);
    if (cb < 0x80) cb = std::tolower(cb);
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

[[noreturn]] void fatalReport(const char* message) {
  char module[DB_REPORT_SIZE];
  const char* file = g_dbFilename ? g_dbFilename : "";
  // dbModuleName needs strlen(path) + 1 bytes, so a path of 1024 characters or more is replaced by
  // an empty one.
  if (std::strlen(file) >= sizeof module) file = "";
  dbModuleName(module, file);
  if (char* dot = std::strchr(module, '.')) *dot = '\0';
  char position[DB_REPORT_SIZE + 16];
  std::snprintf(position, sizeof position, "%s/%d%s", module, static_cast<int>(g_dbLineNum), ":!");

  dbTraceObj trace;
  const char* lines[4 + dbTraceObj::MAX_FRAMES] = {message, "-- FATAL EXIT --", position,
                                                   "--stack trace--"};
  unsigned long count = 4;
  for (uint32_t i = 0; i < trace.count; ++i) {
    char text[256];
    if (dbConvertAddress(trace.addresses[i], text, sizeof text)) {
      // The buffer text is reused on each pass while lines is printed after the loop, so each
      // frame needs its own copy. A null block leaves the frame out.
      trace.texts[i] = static_cast<char*>(dbMalloc(std::strlen(text) + 1));
      if (trace.texts[i]) {
        std::strcpy(trace.texts[i], text);
        trace.converted = true;
        lines[count++] = trace.texts[i];
      }
    }
  }
  dbPrintInternal(lines, count);
  if (!g_silentErrors) tkPrintf("%s", message);
  std::fflush(nullptr);
  std::exit(DB_FATAL_EXIT_STATUS);
}

void warningReport(unsigned long id, const char* message) {
  // A warning tagged for artists or designers is echoed only to the user whose g_warningID equals
  // the tag: with g_warningID 0, id 1 is still echoed but DB_WARNING_ID_ARTS is not. The handlers
  // get the line in either case.
  bool privateTag = id == DB_WARNING_ID_ARTS || id == DB_WARNING_ID_DESG;
  if (!g_useTracef && !g_silentErrors && (id == g_warningID || !privateTag)) tkPrintf("%s", message);
  const char* lines[1] = {message};
  dbPrintInternal(lines, 1);
}

void traceReport(const char* message) {
  const char* lines[1] = {message};
  dbPrintInternal(lines, 1);
}

}  // namespace

void dbFatalfAux(const char* format, ...) {
  char message[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  formatReport(message, format, args);
  va_end(args);
  fatalReport(message);
}

void dbFatalfAuxExpr(bool expr, const char* format, ...) {
  if (expr) return;
  char message[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  formatReport(message, format, args);
  va_end(args);
  fatalReport(message);
}

void dbWarningfAux(unsigned long id, const char* format, ...) {
  char message[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  formatReport(message, format, args);
  va_end(args);
  warningReport(id, message);
}

void dbWarningfAuxExpr(bool expr, unsigned long id, const char* format, ...) {
  if (expr) return;
  char message[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  formatReport(message, format, args);
  va_end(args);
  warningReport(id, message);
}

void dbTracefAux(const char* format, ...) {
  char message[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  formatReport(message, format, args);
  va_end(args);
  traceReport(message);
}

void dbTracefAuxExpr(bool expr, const char* format, ...) {
  if (expr) return;
  char message[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  formatReport(message, format, args);
  va_end(args);
  traceReport(message);
}

void dbTracefAuxNS(const char* format, ...) {
  char message[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  formatReport(message, format, args);
  va_end(args);
  traceReport(message);
}

void dbPrintInternal(const char** lines, unsigned long count) {
  for (dbOutputHandler handler : s_dbStringOutputCB) {
    if (handler) handler(lines, count, 0);
  }
}

// Duplicates are not refused: a handler added twice is called twice per report and needs two
// removals.
bool dbOutputHandlerAdd(dbOutputHandler handler) {
  for (dbOutputHandler& slot : s_dbStringOutputCB) {
    if (!slot) {
      slot = handler;
      return true;
    }
  }
  return false;
}

bool dbOutputHandlerRmv(dbOutputHandler handler) {
  for (dbOutputHandler& slot : s_dbStringOutputCB) {
    if (slot == handler) {
      slot = nullptr;
      return true;
    }
  }
  return false;
}

void dbSilentErrors(bool silent) { g_silentErrors = silent; }

void dbSetWarningToTracefAux(bool toTrace) { g_useTracef = toTrace; }

void dbSetWarningID() {
  const char* user = std::getenv("USERNAME");
  if (!user) return;
  for (const auto& login : s_artsLogins) {
    if (login[0] && loginEquals(user, login)) g_warningID = DB_WARNING_ID_ARTS;
  }
  // Artist names win: the designer list is searched only while the id is still 0, so an id left by
  // an earlier call stops the search here too.
  if (g_warningID != 0) return;
  for (const auto& login : s_designLogins) {
    if (login[0] && loginEquals(user, login)) g_warningID = DB_WARNING_ID_DESG;
  }
}

void dbTrimTrailing(char* text) {
  size_t length = std::strlen(text);
  // Stopping at i > 1 keeps the first character, so a text of three blanks becomes one blank,
  // while "done \r\n" becomes "done".
  for (size_t i = length; i > 1; --i) {
    char c = text[i - 1];
    if (c != ' ' && c != '\n' && c != '\r') break;
    text[i - 1] = '\0';
  }
}

// The directory is dropped at the last backslash and the extension is cut to two characters:
// src\Foo.CPP gives foo.cp.
void dbModuleName(char* dst, const char* path) {
  const char* start = std::strrchr(path, '\\');
  start = start ? start + 1 : path;
  const char* end = path + std::strlen(path);  // one past the last character copied
  if (const char* dot = std::strrchr(path, '.')) {
    // The second character after the last dot is the last one copied.
    const char* last = dot + 2;
    if (last < end) end = last + 1;
  }
  // A dot in a directory name can put end before start; without the clamp n would wrap to a huge
  // size.
  if (end < start) end = start;
  size_t n = static_cast<size_t>(end - start);
  std::memcpy(dst, start, n);
  dst[n] = '\0';
  for (char* c = dst; *c; ++c) {
    unsigned char u = static_cast<unsigned char>(*c);
    if (u < 0x80) *c = static_cast<char>(std::tolower(u));
  }
}

bool dbConvertAddress(long address, char* dst, unsigned long size) {
  if (size > 0) dst[0] = '\0';
  if (address == 0) return false;
  if (dbAddrLRUConvertAddress(address, dst, size)) return true;
  // The stub lookup returns true without writing these, so they start empty and line starts at 0,
  // which selects the shorter form below.
  char symbol[2048] = "";
  char file[2048] = "";
  char modulePath[2048] = "";
  int line = 0;
  if (!dbSymLoadDll() || !dbSymGetSymFromAddr(address, symbol, file, modulePath, &line)) return false;
  char module[2048];
  dbModuleName(module, modulePath);
  if (file[0] && line != 0) {
    std::snprintf(dst, size, "0x%08lX: %-35s Ln %4d (%s)", static_cast<unsigned long>(address), file, line,
                  symbol);
  } else {
    std::snprintf(dst, size, "0x%08lX: %-35s         (%s)", static_cast<unsigned long>(address), symbol,
                  module);
  }
  dbAddrLRUAddAddress(address, dst);
  return true;
}

bool dbIsDebuggerPresent() { return true; }

void dbTraceObj::Release() {
  // Only converted texts are owned here. Clearing the flag and the pointers keeps a second call,
  // such as the destructor's, from freeing them twice.
  if (converted) {
    for (char*& text : texts) {
      dbFree(text);
      text = nullptr;
    }
  }
  count = 0;
  converted = false;
  for (int32_t& a : addresses) a = 0;
  for (char*& text : texts) text = nullptr;
}

bool dbSymLoadDll() { return true; }
bool dbSymGetSymFromAddr(long, char*, char*, char*, int*) { return true; }
bool dbAddrLRUConvertAddress(long, char*, unsigned long) { return false; }
void dbAddrLRUAddAddress(long, const char*) {}
void* dbMalloc(unsigned long) { return nullptr; }
void dbFree(void*) {}
