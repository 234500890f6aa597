/*
 * Writes new content to a temporary file and puts it in place with a rename. The constructor
 * creates the file, Write and Flush note failures in m_failed, and Commit renames only if none was
 * noted. A non-null m_file means the outcome is still open; Commit and Abandon both clear it, so
 * the destructor's Abandon does nothing after either.
 */
#include "core/streams/replacementfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/platfile.h"
#include "base/tkstring.h"

namespace {

// A rename is only durable once the folder that holds the name is synced too.
void syncFolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already happened, so a failure here does not change the result of Commit.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReplacementFile::ReplacementFile(const char* realPath) {
  if (realPath == nullptr || realPath[0] == '\0') return;
  m_target = realPath;
  convertPathSeparator(m_target.data(), '/', '\\');
  // mkostemp replaces the six X characters in place, so pattern holds the real name afterwards.
  std::string pattern = m_target + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return;
  ::fchmod(fd, 0644);
  m_file = ::fdopen(fd, "wb");
  if (m_file == nullptr) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return;
  }
  m_temporary = std::move(pattern);
  SetStreamName(realPath);
  SetStreamMode(SM_Write);
}

ReplacementFile::~ReplacementFile() { Abandon(); }

bool ReplacementFile::Commit() {
  if (m_file == nullptr) return false;
  // fflush must come first: fsync only covers bytes that have left the C library's buffer.
  bool ok = !m_failed && std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
  // fclose stands on the left so that it runs even when an earlier step failed.
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  ok = ok && std::rename(m_temporary.c_str(), m_target.c_str()) == 0;
  if (ok) {
    syncFolderOf(m_target);
  } else {
    ::unlink(m_temporary.c_str());
  }
  m_temporary.clear();
  SetStreamMode(SM_Closed);
  return ok;
}

void ReplacementFile::Abandon() {
  if (m_file == nullptr) return;
  std::fclose(m_file);
  m_file = nullptr;
  ::unlink(m_temporary.c_str());
  m_temporary.clear();
  SetStreamMode(SM_Closed);
}

unsigned long ReplacementFile::Read(void*, unsigned long) { return 0; }

unsigned long ReplacementFile::Write(const void* src, unsigned long len) {
  if (len == 0) return 0;
  const unsigned long written = m_file ? Plat::File::FileWrite(m_file, src, len) : 0;
  // The mark is never cleared, so a later write that succeeds cannot make incomplete content fit
  // to commit.
  if (written != len) m_failed = true;
  return written;
}

void ReplacementFile::Flush() {
  if (m_file != nullptr && std::fflush(m_file) != 0) m_failed = true;
}

bool ReplacementFile::SetPos(unsigned long pos) { return Plat::File::FileSetPos(m_file, pos); }

unsigned long ReplacementFile::GetPos() { return Plat::File::FileGetPos(m_file); }

unsigned long ReplacementFile::GetLen() { return Plat::File::FileGetLen(m_file); }
