#include "lua/luaconfig_libs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/debug.h"
#include "core/filepath.h"
#include "lauxlib.h"
#include "lua.h"
#include "lua/luaconfig.h"
#include "lua/upcalls.h"
#include "lualib.h"

namespace LuaConfigLibs {
namespace {

// ---- files of scripts: aliased names only, through the file-path service ---------------------

// A script names files by aliased paths of known aliases: real paths, "|commands" and names
// that would take the fallback for a table without aliases never reach the disk.
bool isGameName(lua_State* L, const char* name) {
  if (FilePath::ContainsAlias(name)) return true;
  dbTracef("LUA '%s' -- no file '%s' in the game's folders", LuaConfig::GetConfigName(L), name);
  errno = ENOENT;
  return false;
}

// An open file of a script: a C library stream over a stream of the file-path service, so that
// the io library reads and writes what the aliases' sources serve, and nothing else.
struct ScriptFile {
  ByteStreamProxy stream;
  bool append;  // every write goes to the end

  static ssize_t Read(void* cookie, char* buffer, size_t size) {
    return ssize_t(static_cast<ScriptFile*>(cookie)->stream->Read(buffer, size));
  }
  static ssize_t Write(void* cookie, const char* data, size_t size) {
    ByteStream& stream = *static_cast<ScriptFile*>(cookie)->stream;
    if (static_cast<ScriptFile*>(cookie)->append) stream.SetPos(stream.GetLen());
    const unsigned long written = stream.Write(data, size);
    return written == 0 && size > 0 ? -1 : ssize_t(written);
  }
  static int Seek(void* cookie, off64_t* offset, int whence) {
    ByteStream& stream = *static_cast<ScriptFile*>(cookie)->stream;
    const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off64_t(stream.GetPos()) : off64_t(stream.GetLen());
    const off64_t target = base + *offset;
    if (target < 0 || target > off64_t(UINT32_MAX) || !stream.SetPos(static_cast<unsigned long>(target))) {
      errno = EINVAL;
      return -1;
    }
    *offset = target;
    return 0;
  }
  static int Close(void* cookie) {
    delete static_cast<ScriptFile*>(cookie);
    return 0;
  }
};

// Opens name with an fopen mode: "r" reads, "w" makes or empties, "a" writes at the end of a
// new or existing file; "+" adds the other direction.
FILE* openForScript(lua_State* L, const char* name, const char* mode) {
  if (!isGameName(L, name)) return nullptr;
  const bool update = std::strchr(mode, '+') != nullptr;
  const bool append = mode[0] == 'a';
  ByteStreamProxy stream;
  if (mode[0] == 'r') {
    stream = FilePath::OpenStream(name, update ? SM_ReadWrite : SM_Read);
  } else if (mode[0] == 'w' || append) {
    // Making or emptying needs the write mode; reading it back, or keeping what a file held,
    // the update mode.
    const bool keep = append && FilePath::GetFileType(name, SM_Write) == FILEPATH_TYPE_FILE;
    if (!keep) stream = FilePath::OpenStream(name, SM_Write);
    if (keep || (stream && update)) {
      stream.reset();
      stream = FilePath::OpenStream(name, SM_ReadWrite);
    }
  } else {
    errno = EINVAL;
    return nullptr;
  }
  if (!stream) {
    errno = ENOENT;
    return nullptr;
  }
  const StreamMode opened = stream->GetStreamMode();
  auto* file = new ScriptFile{std::move(stream), append};
  if (append) file->stream->SetPos(file->stream->GetLen());
  FILE* f = fopencookie(file, opened == SM_Read ? "r" : opened == SM_Write ? "w" : "r+",
                        {ScriptFile::Read, ScriptFile::Write, ScriptFile::Seek, ScriptFile::Close});
  if (f == nullptr) delete file;
  return f;
}

int removeForScript(lua_State* L, const char* name) {
  if (!isGameName(L, name)) return -1;
  // The empty path names an alias's own folder, which a script never removes.
  if (FilePath::GetFileType(name, SM_Write) == FILEPATH_TYPE_NONE) {
    errno = ENOENT;
    return -1;
  }
  if (FilePath::RemoveFile(name)) return 0;
  errno = EACCES;
  return -1;
}

// The real path of a name that a writable folder source serves; false when there is none.
bool realPathForScript(lua_State* L, const char* name, char* real) {
  if (!isGameName(L, name)) return false;
  if (std::strlen(name) >= size_t(FILEPATH_SIZE)) return false;
  std::strcpy(real, name);
  if (FilePath::ConvertFromAlias(real, SM_Write)) return true;
  errno = ENOENT;
  return false;
}

int renameForScript(lua_State* L, const char* from, const char* to) {
  char realFrom[FILEPATH_SIZE], realTo[FILEPATH_SIZE];
  if (!realPathForScript(L, from, realFrom) || !realPathForScript(L, to, realTo)) return -1;
  // Both names are checked to stay inside their folders; rename moves a link itself.
  return std::rename(realFrom, realTo);
}

// Temporary files of scripts live in the folder of files the game may throw away.
constexpr const char* kTempAlias = "cache";

int tmpnameForScript(lua_State* L, char* out, size_t size) {
  static unsigned s_serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[FILEPATH_SIZE];
    std::snprintf(name, sizeof name, "%s:lua_%ld_%u.tmp", kTempAlias, long(getpid()), ++s_serial);
    if (std::strlen(name) >= size || !isGameName(L, name)) return -1;
    if (FilePath::GetFileType(name, SM_Write) != FILEPATH_TYPE_NONE) continue;
    if (!FilePath::OpenStream(name, SM_Write)) return -1;
    std::strcpy(out, name);
    return 0;
  }
  return -1;
}

const lua_HostFiles kScriptFiles = {openForScript, removeForScript, renameForScript, tmpnameForScript};

void useScriptFiles() { setHostFiles(&kScriptFiles); }

// The interpreter's output and alerts go through the up-calls, whatever fills them later.
void forwardPrint(const char* text) { luaUpCalls().print(text); }
void forwardAlert(const char* text) { luaUpCalls().alert(text); }
void useTextUpCalls() {
  setOutputCallback(&forwardPrint);
  setAlertCallback(&forwardAlert);
}

}  // namespace

void OpenMinimalBase(lua_State* L) {
  useTextUpCalls();
  lua_minbaselibopen(L);
}

void OpenBase(lua_State* L) {
  useScriptFiles();
  useTextUpCalls();
  lua_hostbaselibopen(L);
}

void OpenMinimalIo(lua_State* L) { lua_miniolibopen(L); }

void OpenIo(lua_State* L) {
  useScriptFiles();
  lua_hostiolibopen(L);
}

void OpenString(lua_State* L) { lua_strlibopen(L); }
void OpenMath(lua_State* L) { lua_mathlibopen(L); }
void OpenDebug(lua_State* L) { lua_dblibopen(L); }

int Print(const char* text) {
  const LuaUpCalls& calls = luaUpCalls();
  if (!calls.print.filled()) return 0;
  calls.print(text);
  return 1;
}

}  // namespace LuaConfigLibs
