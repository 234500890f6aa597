// The io library: file handles, _INPUT/_OUTPUT and the published read and write formats, and
// the system functions (clock, date, execute, exit, getenv, remove, rename, setlocale,
// tmpname, debug) with the default _ERRORMESSAGE; and the program's minimal and full forms.
//
// The program's full form reaches files only through the host's hooks (setHostFiles): it runs
// no commands, and nothing in it reads the process's standard input or waits for it.
//
// A file handle is a userdata block holding the FILE, tagged as open or as closed. Every copy
// of a handle in the scripts is the same block, so closing it through one copy closes them
// all, and the collector closes a file exactly once. The functions that use handles share a
// control block as their upvalue; each function is a separate static so that a smaller form
// of the library can register a subset.

#include <clocale>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "lauxlib.h"
#include "lua.h"
#include "lua/interp/lib_debug.h"
#include "lua/interp/lib_support.h"
#include "lualib.h"

namespace lua4 {
namespace {

using lib::optInt;

enum class Kind : uint8_t {
  kFile,
  kPipe,      // opened by readfrom/writeto with "|command"
  kStandard,  // stdin, stdout or stderr: never closed
  kNoInput,   // the program's standard input, which is always at its end; closed with the state
};

struct FileBox {
  FILE* file;  // null once closed
  Kind kind;
};

struct IoControl {
  int ioTag;          // open handles
  int closedTag;      // closed handles
  int standardRef[3]; // the handles of the standard input, output and error
  bool host;          // the program's form: names go to the host's hooks
};

lua_HostFiles s_hostFiles{};

enum Direction { kInput = 0, kOutput = 1 };
constexpr const char* kCurrentNames[2] = {"_INPUT", "_OUTPUT"};

/// The control block, which C closures of the library receive as their last argument;
/// removes it so that the arguments are the script's alone.
IoControl* takeControl(lua_State* L) {
  auto* ctrl = static_cast<IoControl*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return ctrl;
}

bool isStandard(const FileBox* box) { return box->kind == Kind::kStandard || box->kind == Kind::kNoInput; }

/// The open handle at index, null for a value that is no handle; a closed handle is an error.
FileBox* toHandle(lua_State* L, const IoControl* ctrl, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  const int tag = lua_tag(L, index);
  if (tag == ctrl->ioTag) return static_cast<FileBox*>(lua_touserdata(L, index));
  if (tag == ctrl->closedTag) lua_error(L, "cannot access a closed file");
  return nullptr;
}

FileBox* checkHandle(lua_State* L, const IoControl* ctrl, int arg) {
  FileBox* box = toHandle(L, ctrl, arg);
  luaL_arg_check(L, box != nullptr, arg, "invalid file handle");
  return box;
}

/// Pushes a new open handle on f.
void pushNewHandle(lua_State* L, const IoControl* ctrl, FILE* f, Kind kind) {
  const int top = lua_gettop(L);
  auto* box = static_cast<FileBox*>(lua_newuserdata(L, sizeof(FileBox)));
  box->file = f;
  box->kind = kind;
  lua_pushvalue(L, -1);
  lua_settag(L, ctrl->ioTag);
  lua_settop(L, top + 1);
}

/// Pushes the value of _INPUT or _OUTPUT, read without tag methods, and returns its handle.
FileBox* pushCurrent(lua_State* L, const IoControl* ctrl, Direction dir) {
  lua_getglobals(L);
  lua_pushstring(L, kCurrentNames[dir]);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  FileBox* box = toHandle(L, ctrl, -1);
  if (box == nullptr) luaL_verror(L, "global variable `%.10s' is not a file handle", kCurrentNames[dir]);
  return box;
}

void setCurrent(lua_State* L, Direction dir, int handleIndex) {
  lua_pushvalue(L, handleIndex);
  lua_setglobal(L, kCurrentNames[dir]);
}

/// Closes the handle at index (the standard streams stay open); false when the close failed.
bool closeHandle(lua_State* L, const IoControl* ctrl, int index) {
  auto* box = static_cast<FileBox*>(lua_touserdata(L, index));
  if (isStandard(box)) return true;
  FILE* f = box->file;
  const bool wasPipe = box->kind == Kind::kPipe;
  box->file = nullptr;
  const int top = lua_gettop(L);
  lua_pushvalue(L, index);
  lua_settag(L, ctrl->closedTag);
  lua_settop(L, top);
  return (wasPipe ? pclose(f) : std::fclose(f)) == 0;
}

/// The published result of an operation: a userdata (true) on success, else nil, the
/// system's message and its error number.
int pushResult(lua_State* L, bool ok) {
  if (ok) {
    lua_pushuserdata(L, nullptr);
    return 1;
  }
  const int err = errno;
  lua_pushnil(L);
  lua_pushstring(L, std::strerror(err));
  lua_pushnumber(L, err);
  return 3;
}

// ---- opening and closing ------------------------------------------------------------------------

/// Opens the file a script names with an fopen mode: the program's form asks the host, the
/// published one opens the name itself. Null with errno set on failure.
FILE* openNamed(lua_State* L, const IoControl* ctrl, const char* name, const char* mode) {
  if (!ctrl->host) return std::fopen(name, mode);
  return lib::hostOpen(L, name, mode);
}

int ioOpenfile(lua_State* L) {
  const IoControl* ctrl = takeControl(L);
  FILE* f = openNamed(L, ctrl, luaL_check_string(L, 1), luaL_check_string(L, 2));
  if (f == nullptr) return pushResult(L, false);
  pushNewHandle(L, ctrl, f, Kind::kFile);
  return 1;
}

int ioClosefile(lua_State* L) {
  const IoControl* ctrl = takeControl(L);
  checkHandle(L, ctrl, 1);
  return pushResult(L, closeHandle(L, ctrl, 1));
}

/// Makes the handle on top of the stack (or the failure when f is null) the current input or
/// output, and returns it.
int setCurrentResult(lua_State* L, const IoControl* ctrl, Direction dir, FILE* f, Kind kind) {
  if (f == nullptr) return pushResult(L, false);
  pushNewHandle(L, ctrl, f, kind);
  setCurrent(L, dir, -1);
  return 1;
}

int redirect(lua_State* L, Direction dir, const char* mode) {
  const IoControl* ctrl = takeControl(L);
  if (lua_isnull(L, 1)) {
    // No argument: close the current file and go back to the standard stream.
    pushCurrent(L, ctrl, dir);
    closeHandle(L, ctrl, -1);
    lua_getref(L, ctrl->standardRef[dir]);
    setCurrent(L, dir, -1);
    return 1;
  }
  if (lua_type(L, 1) == LUA_TUSERDATA && lua_tag(L, 1) == ctrl->ioTag) {
    // An open handle (an old form, kept by the published library).
    setCurrent(L, dir, 1);
    lua_pushvalue(L, 1);
    return 1;
  }
  const char* name = luaL_check_string(L, 1);
  if (name[0] == '|' && !ctrl->host) return setCurrentResult(L, ctrl, dir, popen(name + 1, mode), Kind::kPipe);
  return setCurrentResult(L, ctrl, dir, openNamed(L, ctrl, name, mode), Kind::kFile);
}

int ioReadfrom(lua_State* L) { return redirect(L, kInput, "r"); }

int ioWriteto(lua_State* L) { return redirect(L, kOutput, "w"); }

int ioAppendto(lua_State* L) {
  const IoControl* ctrl = takeControl(L);
  return setCurrentResult(L, ctrl, kOutput, openNamed(L, ctrl, luaL_check_string(L, 1), "a"), Kind::kFile);
}

int ioCollect(lua_State* L) {
  takeControl(L);
  auto* box = static_cast<FileBox*>(lua_touserdata(L, 1));
  if (box != nullptr && box->file != nullptr && box->kind != Kind::kStandard) {
    if (box->kind == Kind::kPipe)
      pclose(box->file);
    else
      std::fclose(box->file);
    box->file = nullptr;
  }
  return 0;
}

// ---- reading ----------------------------------------------------------------------------------------

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool ioIsDigit(int c) { return c >= '0' && c <= '9'; }

/// Reads a numeral as "%lf" would, in the "C" locale: white space, a sign, digits with an
/// optional point and exponent. On failure what was consumed stays consumed.
bool readNumber(lua_State* L, FILE* f) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int c;
  do c = std::getc(f);
  while (isSpace(c));
  if (c == '-' || c == '+') {
    if (c == '-') luaL_putchar(&b, c);
    c = std::getc(f);
  }
  int digits = 0;
  for (; ioIsDigit(c); c = std::getc(f), digits++) luaL_putchar(&b, c);
  if (c == '.') {
    luaL_putchar(&b, c);
    for (c = std::getc(f); ioIsDigit(c); c = std::getc(f), digits++) luaL_putchar(&b, c);
  }
  bool ok = digits > 0;
  if (ok && (c == 'e' || c == 'E')) {
    luaL_putchar(&b, c);
    c = std::getc(f);
    if (c == '-' || c == '+') {
      luaL_putchar(&b, c);
      c = std::getc(f);
    }
    int expDigits = 0;
    for (; ioIsDigit(c); c = std::getc(f), expDigits++) luaL_putchar(&b, c);
    ok = expDigits > 0;
  }
  std::ungetc(c, f);
  luaL_pushresult(&b);
  double d = 0;
  if (ok) {
    const char* text = lua_tostring(L, -1);
    const char* end = text + lua_strlen(L, -1);
    ok = std::from_chars(text, end, d).ec == std::errc();
  }
  lua_pop(L, 1);
  if (ok) lua_pushnumber(L, d);
  return ok;
}

/// Reads up to the end of the line, which is consumed but not kept; fails only at the end of
/// the file with nothing read.
bool readLine(lua_State* L, FILE* f) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  bool any = false;
  int c;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    luaL_putchar(&b, c);
  }
  luaL_pushresult(&b);
  return any;
}

bool readWord(lua_State* L, FILE* f) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int c;
  do c = std::getc(f);
  while (isSpace(c));
  while (c != EOF && !isSpace(c)) {
    luaL_putchar(&b, c);
    c = std::getc(f);
  }
  std::ungetc(c, f);
  luaL_pushresult(&b);
  return lua_strlen(L, -1) > 0;
}

/// Reads up to n bytes (fewer at the end of the file). The buffer grows with what is read,
/// never with the count a script asks for.
bool readChars(lua_State* L, FILE* f, size_t n) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  size_t total = 0;
  while (total < n) {
    char* p = luaL_prepbuffer(&b);
    const size_t want = n - total < LUAL_BUFFERSIZE ? n - total : LUAL_BUFFERSIZE;
    const size_t got = std::fread(p, 1, want, f);
    luaL_addsize(&b, got);
    total += got;
    if (got < want) break;
  }
  luaL_pushresult(&b);
  return total > 0 || n == 0;
}

void readAll(lua_State* L, FILE* f) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (;;) {
    char* p = luaL_prepbuffer(&b);
    const size_t got = std::fread(p, 1, LUAL_BUFFERSIZE, f);
    luaL_addsize(&b, got);
    if (got < LUAL_BUFFERSIZE) break;
  }
  luaL_pushresult(&b);
}

int ioRead(lua_State* L) {
  const IoControl* ctrl = takeControl(L);
  int first = 1;
  FileBox* box = toHandle(L, ctrl, 1);
  if (box != nullptr) {
    first = 2;
  } else {
    box = pushCurrent(L, ctrl, kInput);
    lua_pop(L, 1);  // the handle stays reachable through _INPUT
  }
  FILE* f = box->file;
  int last = lua_gettop(L);
  if (first > last) {
    lua_pushstring(L, "*l");  // the default format
    last = first = lua_gettop(L);
  } else {
    luaL_checkstack(L, last - first + 1 + LUA_MINSTACK, "too many arguments");
  }
  int results = 0;
  for (int n = first; n <= last; n++, results++) {
    bool ok;
    if (lua_isnumber(L, n)) {
      const double count = lua_tonumber(L, n);
      ok = readChars(L, f, count > 0 ? lib::toInteger<size_t>(count) : 0);
    } else {
      const char* format = luaL_check_string(L, n);
      if (format[0] != '*') lua_error(L, "read patterns are deprecated");
      switch (format[1]) {
        case 'n':
          ok = readNumber(L, f);
          if (!ok) return results;  // nothing was pushed
          continue;
        case 'l':
          ok = readLine(L, f);
          break;
        case 'a':
          readAll(L, f);
          ok = true;  // at the end of the file it reads ""
          break;
        case 'w':
          ok = readWord(L, f);
          break;
        default:
          luaL_argerror(L, n, "invalid format");
          ok = false;
      }
    }
    if (!ok) {
      lua_pop(L, 1);
      break;
    }
  }
  return results;
}

// ---- writing and positioning --------------------------------------------------------------------

int ioWrite(lua_State* L) {
  const IoControl* ctrl = takeControl(L);
  int arg = 1;
  FileBox* box = toHandle(L, ctrl, 1);
  if (box != nullptr) {
    arg = 2;
  } else {
    box = pushCurrent(L, ctrl, kOutput);
    lua_pop(L, 1);
  }
  FILE* f = box->file;
  const int last = lua_gettop(L);
  bool ok = true;
  for (; arg <= last; arg++) {
    if (lua_type(L, arg) == LUA_TNUMBER) {
      char text[64];
      const int n = lib::formatC(text, sizeof text, "%.16g", lua_tonumber(L, arg));
      ok = ok && std::fwrite(text, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    } else {
      size_t len;
      const char* s = luaL_check_lstr(L, arg, &len);
      ok = ok && std::fwrite(s, 1, len, f) == len;
    }
  }
  pushResult(L, ok);
  return 1;  // the published write gives no message on failure
}

int ioSeek(lua_State* L) {
  static const int kModes[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  static const char* const kModeNames[] = {"set", "cur", "end", nullptr};
  const IoControl* ctrl = takeControl(L);
  FILE* f = checkHandle(L, ctrl, 1)->file;
  const int mode = luaL_findstring(luaL_opt_string(L, 2, "cur"), kModeNames);
  const long offset = lib::optLong(L, 3, 0);
  luaL_arg_check(L, mode != -1, 2, "invalid mode");
  if (std::fseek(f, offset, kModes[mode]) != 0) return pushResult(L, false);
  lua_pushnumber(L, static_cast<double>(std::ftell(f)));
  return 1;
}

int ioFlush(lua_State* L) {
  const IoControl* ctrl = takeControl(L);
  FileBox* box = toHandle(L, ctrl, 1);
  luaL_arg_check(L, box != nullptr || lua_isnull(L, 1), 1, "invalid file handle");
  // No argument flushes every output stream.
  return pushResult(L, std::fflush(box != nullptr ? box->file : nullptr) == 0);
}

// ---- system functions ------------------------------------------------------------------------------

int ioExecute(lua_State* L) {
  lua_pushnumber(L, std::system(luaL_check_string(L, 1)));
  return 1;
}

int ioRemove(lua_State* L) { return pushResult(L, std::remove(luaL_check_string(L, 1)) == 0); }

int ioRename(lua_State* L) {
  return pushResult(L, std::rename(luaL_check_string(L, 1), luaL_check_string(L, 2)) == 0);
}

int ioTmpname(lua_State* L) {
  // The name is taken by creating the file, so that no other process can claim it between
  // the call and the script's use of it.
  char name[] = P_tmpdir "/lua_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) {
    lua_pushnil(L);
    return 1;
  }
  close(fd);
  lua_pushstring(L, name);
  return 1;
}

int ioGetenv(lua_State* L) {
  const char* value = std::getenv(luaL_check_string(L, 1));
  if (value != nullptr)
    lua_pushstring(L, value);
  else
    lua_pushnil(L);
  return 1;
}

int ioClock(lua_State* L) {
  lua_pushnumber(L, static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
  return 1;
}

int ioDate(lua_State* L) {
  const char* format = luaL_opt_string(L, 1, "%c");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[256];
  if (std::strftime(text, sizeof text, format, &local) == 0) lua_error(L, "invalid `date' format");
  lua_pushstring(L, text);
  return 1;
}

int ioSetlocale(lua_State* L) {
  static const int kCategories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
  static const char* const kCategoryNames[] = {"all", "collate", "ctype", "monetary", "numeric", "time", nullptr};
  const int category = luaL_findstring(luaL_opt_string(L, 2, "all"), kCategoryNames);
  luaL_arg_check(L, category != -1, 2, "invalid option");
  // Without a name it only asks for the current one.
  const char* result = std::setlocale(kCategories[category], luaL_opt_string(L, 1, nullptr));
  if (result != nullptr)
    lua_pushstring(L, result);
  else
    lua_pushnil(L);
  return 1;
}

int ioExit(lua_State* L) {
  std::exit(optInt(L, 1, EXIT_SUCCESS));
  return 0;
}

// The program's form: files by name only through the host's hooks.

int hostRemove(lua_State* L) {
  const char* name = luaL_check_string(L, 1);
  errno = EACCES;
  return pushResult(L, s_hostFiles.remove != nullptr && s_hostFiles.remove(L, name) == 0);
}

int hostRename(lua_State* L) {
  const char* from = luaL_check_string(L, 1);
  const char* to = luaL_check_string(L, 2);
  errno = EACCES;
  return pushResult(L, s_hostFiles.rename != nullptr && s_hostFiles.rename(L, from, to) == 0);
}

int hostTmpname(lua_State* L) {
  char name[1024];
  if (s_hostFiles.tmpname != nullptr && s_hostFiles.tmpname(L, name, sizeof name) == 0)
    lua_pushstring(L, name);
  else
    lua_pushnil(L);
  return 1;
}

/// The programmer's console has no terminal in the program: "debug" returns at once.
int hostDebug(lua_State*) { return 0; }

/// A console for the programmer: runs lines from the standard input until "cont".
int ioDebug(lua_State* L) {
  for (;;) {
    char line[250];
    std::fputs("lua_debug> ", stderr);
    if (std::fgets(line, sizeof line, stdin) == nullptr || std::strcmp(line, "cont\n") == 0) return 0;
    lua_dostring(L, line);
    lua_settop(L, 0);
  }
}

const luaL_reg kIoLib[] = {
    {LUA_ERRORMESSAGE, lib::errorMessage},
    {"clock", ioClock},
    {"date", ioDate},
    {"debug", ioDebug},
    {"execute", ioExecute},
    {"exit", ioExit},
    {"getenv", ioGetenv},
    {"remove", ioRemove},
    {"rename", ioRename},
    {"setlocale", ioSetlocale},
    {"tmpname", ioTmpname},
};

// The program's form: scripts from data and mods neither run shell commands nor end the
// program nor change its locale nor read the terminal.
const luaL_reg kHostIoLib[] = {
    {LUA_ERRORMESSAGE, lib::hostErrorMessage},
    {"clock", ioClock},
    {"date", ioDate},
    {"debug", hostDebug},
    {"getenv", ioGetenv},
    {"remove", hostRemove},
    {"rename", hostRename},
    {"tmpname", hostTmpname},
};

// These receive the control block as their upvalue.
const luaL_reg kIoHandleLib[] = {
    {"appendto", ioAppendto},
    {"closefile", ioClosefile},
    {"flush", ioFlush},
    {"openfile", ioOpenfile},
    {"read", ioRead},
    {"readfrom", ioReadfrom},
    {"seek", ioSeek},
    {"write", ioWrite},
    {"writeto", ioWriteto},
};

/// A stream that is always at its end: the program's standard input.
FILE* openNoInput() {
  cookie_io_functions_t functions{};
  functions.read = [](void*, char*, size_t) -> ssize_t { return 0; };
  return fopencookie(nullptr, "r", functions);
}

void openHandleFunctions(lua_State* L, bool host) {
  FILE* const input = host ? openNoInput() : stdin;
  if (input == nullptr) lua_error(L, "not enough memory");
  auto* ctrl = static_cast<IoControl*>(lua_newuserdata(L, sizeof(IoControl)));
  ctrl->ioTag = lua_newtag(L);
  ctrl->closedTag = lua_newtag(L);
  ctrl->host = host;
  for (const luaL_reg& reg : kIoHandleLib) {
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, reg.func, 1);
    lua_setglobal(L, reg.name);
  }
  FILE* const standard[3] = {input, stdout, stderr};
  for (int i = 0; i < 3; i++) {
    pushNewHandle(L, ctrl, standard[i], i == 0 && host ? Kind::kNoInput : Kind::kStandard);
    ctrl->standardRef[i] = lua_ref(L, 1);
  }
  static const char* const kStandardNames[3] = {"_STDIN", "_STDOUT", "_STDERR"};
  lua_getref(L, ctrl->standardRef[0]);
  lua_setglobal(L, kCurrentNames[kInput]);
  lua_getref(L, ctrl->standardRef[1]);
  lua_setglobal(L, kCurrentNames[kOutput]);
  for (int i = 0; i < 3; i++) {
    lua_getref(L, ctrl->standardRef[i]);
    lua_setglobal(L, kStandardNames[i]);
  }
  lua_pushcclosure(L, ioCollect, 1);  // takes the control block
  lua_settagmethod(L, ctrl->ioTag, "gc");
}

}  // namespace

FILE* lib::hostOpen(lua_State* L, const char* name, const char* mode) {
  if (s_hostFiles.open == nullptr) {
    errno = EACCES;
    return nullptr;
  }
  return s_hostFiles.open(L, name, mode);
}

}  // namespace lua4

extern "C" void lua_iolibopen(lua_State* L) {
  luaL_openl(L, lua4::kIoLib);
  lua4::openHandleFunctions(L, false);
}

extern "C" void lua_miniolibopen(lua_State* L) {
  lua_pushcfunction(L, lua4::lib::hostErrorMessage);
  lua_setglobal(L, LUA_ERRORMESSAGE);
}

extern "C" void lua_hostiolibopen(lua_State* L) {
  luaL_openl(L, lua4::kHostIoLib);
  lua4::openHandleFunctions(L, true);
}

extern "C" void setHostFiles(const lua_HostFiles* files) { lua4::s_hostFiles = files ? *files : lua_HostFiles{}; }
