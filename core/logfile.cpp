/*
 * Writes text logs through a stdio stream wrapped as a ByteStream. Create closes the current log,
 * composes a dated name and tries it and its numbered variants until one can be created; the
 * resulting stream is kept in m_stream. printf and puts then append one line each and flush, and
 * do nothing visible while m_stream is empty.
 */
#include "core/logfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/filepath.h"
#include "core/platfile.h"
#include "base/tkstring.h"
#include "base/tksystime.h"

namespace {

// The stream of a log: a file this process created, written from start to end.
class LogStream : public ByteStream {
 public:
  explicit LogStream(std::FILE* file) : m_file(file) { SetStreamMode(SM_Write); }
  ~LogStream() override { std::fclose(m_file); }

  unsigned long Read(void*, unsigned long) override { return 0; }
  unsigned long Write(const void* src, unsigned long len) override {
    if (!src || len == 0) return 0;
    unsigned long put = static_cast<unsigned long>(std::fwrite(src, 1, len, m_file));
    // Advances by what fwrite accepted, so after a short write the position still counts the bytes
    // taken; GetLen relies on this, as the end and the position are the same.
    m_position += put;
    return put;
  }
  // Lines reach the file at once, so a log survives a crash of the program.
  void Flush() override { std::fflush(m_file); }
  // Only a seek to the current position succeeds, since output is strictly sequential.
  bool SetPos(unsigned long pos) override { return pos == m_position; }
  unsigned long GetPos() override { return m_position; }
  unsigned long GetLen() override { return m_position; }

 private:
  std::FILE* m_file;
  unsigned long m_position = 0;
};

// Creates the file of an aliased name only when no file or folder of that name exists.
ByteStream* createExclusive(const char* aliasedPath) {
  char real[FILEPATH_SIZE];
  if (std::strlen(aliasedPath) >= sizeof(real)) return nullptr;
  std::strcpy(real, aliasedPath);
  if (!FilePath::ConvertFromAlias(real, SM_Write)) return nullptr;
  convertPathSeparator(real, '/', '\\');
  // O_EXCL with O_CREAT makes the existence test and the creation one atomic step, so two
  // processes racing for a name cannot both get it.
  int fd = ::open(real, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  // Without a stream the new empty file is removed again, or it would keep the name occupied.
  if (!file) {
    ::close(fd);
    ::unlink(real);
    return nullptr;
  }
  auto* stream = new LogStream(file);
  stream->SetStreamName(aliasedPath);
  return stream;
}

}  // namespace

void LogFile::MakeFilename(char* out, const char* baseName, const char* extension) {
  if (!out) return;
  out[0] = '\0';
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char dated[FILEPATH_SIZE];
  int length = std::snprintf(dated, sizeof(dated), "%s.%04d-%02d-%02d.%02d-%02d-%02d", baseName ? baseName : "",
                             now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  // snprintf returns the length it needed, so a cut name is detected here; out stays empty, which
  // Create takes as failure.
  if (length < 0 || static_cast<size_t>(length) >= sizeof(dated)) return;
  strlwr(dated);
  std::string name = Plat::File::ConvertToFilename(dated);
  FilePath::MakePath(out, "log", "", name.c_str(), extension ? extension : "");
}

bool LogFile::Create(const char* baseName, const char* extension) {
  if (!baseName || baseName[0] == '\0' || !extension) return false;
  m_stream.reset();

  char dated[FILEPATH_SIZE];
  MakeFilename(dated, baseName, extension);
  if (dated[0] == '\0') return false;
  char alias[FILEPATH_SIZE], folder[FILEPATH_SIZE], name[FILEPATH_SIZE], ext[FILEPATH_SIZE];
  const bool split = FilePath::SplitPath(dated, alias, folder, name, ext);

  for (int j = 0; j < 10; ++j) {
    char candidate[FILEPATH_SIZE];
    if (j == 0) {
      std::strcpy(candidate, dated);
    } else {
      // Variants are built from the split parts, so without them only the dated name is tried.
      if (!split) break;
      int length = std::snprintf(candidate, sizeof(candidate), "%s%s%s.%d%s", alias, folder, name, j, ext);
      if (length < 0 || static_cast<size_t>(length) >= sizeof(candidate)) continue;
    }
    // Any failure to open, not just a taken name, moves on to the next candidate.
    if (ByteStream* stream = createExclusive(candidate)) {
      m_stream.reset(stream);
      return true;
    }
  }
  return false;
}

void LogFile::printf(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  // Formatting happens even when the log is closed, so m_line changes either way; a 3000-character
  // result keeps its first 2047.
  std::vsnprintf(m_line, sizeof(m_line), format, args);
  va_end(args);
  if (!m_stream) return;
  BSWriteText(*m_stream, m_line, true);
  m_stream->Flush();
}

void LogFile::puts(const char* text) {
  if (!m_stream || !text) return;
  // The text bypasses m_line, so it is not cut to LINE_SIZE.
  BSWriteText(*m_stream, text, true);
  m_stream->Flush();
}
