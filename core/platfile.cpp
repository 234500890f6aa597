/*
 * Converts path strings to host form and passes them to C library and POSIX calls, reducing each
 * failure to null, 0 or false. Both open functions settle the mode text first and the path second,
 * so a refused mode or path touches no file. The handle functions keep no state of their own: the
 * position lives in the FILE, which the caller owns until FileClose.
 */
#include "core/platfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "base/tkfile.h"
#include "base/tkstring.h"
#include "base/tkthread.h"

namespace Plat {

namespace {

// The C library's mode text of mode; null for a mode that opens nothing.
const char* modeTextOf(File::FileOpenMode mode) {
  switch (mode) {
    case File::FOM_Read: return "r";
    case File::FOM_ReadWrite: return "r+";
    case File::FOM_Write: return "w";
    default: return nullptr;
  }
}

}  // namespace

std::FILE* File::FileOpen(const char* path, FileOpenMode mode) {
  if (!path || !*path) return nullptr;
  const char* modeText = modeTextOf(mode);
  if (!modeText) return nullptr;
  // Room for MAX_OPEN_PATH characters plus the terminator.
  char buffer[MAX_OPEN_PATH + 1];
  if (!tkHostPath(path, buffer, sizeof buffer)) return nullptr;
  return std::fopen(buffer, modeText);
}

std::FILE* File::FileOpenBeneath(int folderFd, const char* path, FileOpenMode mode) {
  if (!path || !*path) return nullptr;
  const char* modeText = modeTextOf(mode);
  if (!modeText) return nullptr;
  char buffer[MAX_OPEN_PATH + 1];
  if (!tkHostPath(path, buffer, sizeof buffer)) return nullptr;
  // The flags fopen gives each mode text.
  const int flags = mode == FOM_Read ? O_RDONLY : mode == FOM_ReadWrite ? O_RDWR : O_WRONLY | O_CREAT | O_TRUNC;
  const int fd = tkOpenBeneath(folderFd, buffer, flags, 0666);
  if (fd < 0) return nullptr;
  // The stream takes over fd only on success, so a failed fdopen leaves it to be closed here. The
  // mode text does not truncate at this point; for FOM_Write, O_TRUNC has already done that.
  std::FILE* file = ::fdopen(fd, modeText);
  if (!file) ::close(fd);
  return file;
}

int File::FileClose(std::FILE* file) { return file ? std::fclose(file) : 0; }

unsigned long File::FileRead(std::FILE* file, void* buffer, unsigned long len) {
  if (!file || !buffer || len == 0) return 0;
  return std::fread(buffer, 1, len, file);
}

unsigned long File::FileWrite(std::FILE* file, const void* data, unsigned long len) {
  if (!file || !data || len == 0) return 0;
  return std::fwrite(data, 1, len, file);
}

unsigned long File::FileGetLen(std::FILE* file) {
  if (!file) return 0;
  // Saved first because measuring moves the position to the end; with no position to return to,
  // the length is given as 0 before anything moves.
  off_t here = ftello(file);
  if (here < 0) return 0;
  off_t length = 0;
  if (fseeko(file, 0, SEEK_END) == 0) length = ftello(file);
  fseeko(file, here, SEEK_SET);
  return length < 0 ? 0 : static_cast<unsigned long>(length);
}

bool File::FileSetPos(std::FILE* file, unsigned long pos) {
  if (!file) return false;
  // A larger value would turn negative in the signed off_t.
  if (pos > static_cast<unsigned long>(INT64_MAX)) return false;
  return fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0;
}

unsigned long File::FileGetPos(std::FILE* file) {
  if (!file) return 0;
  off_t here = ftello(file);
  return here < 0 ? 0 : static_cast<unsigned long>(here);
}

uint32_t File::GetFileAttr(const char* path) {
  if (!path) return 0;
  char buffer[MAX_ATTR_PATH + 1];
  if (!tkHostPath(path, buffer, sizeof buffer)) return 0;
  struct stat status;
  if (stat(buffer, &status) != 0) return 0;
  uint32_t attr = S_ISDIR(status.st_mode) ? ATTR_FOLDER : ATTR_FILE;
  attr |= (status.st_mode & (S_IRUSR | S_IWUSR)) ? (ATTR_READABLE | ATTR_WRITABLE) : ATTR_READABLE;
  return attr;
}

bool File::FreeBytes(const char* path, uint64_t& bytes) {
  if (!path) return false;
  char buffer[MAX_ATTR_PATH + 1];
  if (!tkHostPath(path, buffer, sizeof buffer)) return false;
  struct statvfs volume;
  if (statvfs(buffer, &volume) != 0) return false;
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4096000. Both factors are
  // widened first so the product is taken in 64 bits.
  bytes = uint64_t(volume.f_bavail) * uint64_t(volume.f_frsize);
  return true;
}

std::string File::ConvertToFilename(const char* text) {
  if (!text) return {};
  std::string name(text, strnlen(text, 1023));
  for (char& c : name) {
    // strchr would also match a terminator, but strnlen stopped before any, so only the listed
    // characters are replaced: "a:b" becomes "a-b".
    if (std::strchr("\\/:?*<>|", c)) c = '-';
  }
  return name;
}

const char* File::GetPathCWD() {
  static const char s_cwd[2048] = {};
  return s_cwd;
}

CriticalSection::CriticalSection() : m_section(std::make_unique<TKCriticalSection>()) {}

// Defined here, where TKCriticalSection is complete, because unique_ptr must be able to delete it.
CriticalSection::~CriticalSection() = default;

int CriticalSection::Enter() { return m_section->Enter(TK_TIMEOUT_FOREVER); }

int CriticalSection::Leave() { return m_section->Leave(); }

}  // namespace Plat
