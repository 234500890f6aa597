/*
 * Implements the stream's stored name and mode, the text writers and the owning handles. BSPrintf
 * formats into a stack buffer and passes it to BSWriteText, which alone expands line ends and
 * stops at the first short write.
 */
#include "core/streams/bytestream.h"

#include <cstdarg>
#include <cstring>

void ByteStream::SetStreamName(const char* name) {
  // Copying the stored name onto itself would give memcpy overlapping ranges.
  if (name == m_name) return;
  if (!name) {
    m_name[0] = '\0';
    return;
  }
  std::size_t length = strnlen(name, MAX_NAME_LENGTH);
  std::memcpy(m_name, name, length);
  m_name[length] = '\0';
}

void ByteStream::SetStreamMode(StreamMode mode) { m_mode = mode; }

bool BSPrintf(ByteStream& stream, const char* format, ...) {
  if (!(stream.GetStreamMode() & SM_Write)) return false;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return BSWriteText(stream, text, false);
}

namespace {

bool writeAll(ByteStream& stream, const char* bytes, unsigned long count) {
  // An empty stretch, as before a leading line feed, succeeds without a Write call.
  if (count == 0) return true;
  return stream.Write(bytes, count) == count;
}

}  // namespace

bool BSWriteText(ByteStream& stream, const char* text, bool newline) {
  if (!(stream.GetStreamMode() & SM_Write)) return false;
  static const char crlf[2] = {'\r', '\n'};
  if (text) {
    const char* start = text;
    // Each pass writes the stretch before a line feed, then CR LF: "a\nb" goes out as "a", CR LF,
    // and "b" after the loop.
    while (const char* lf = std::strchr(start, '\n')) {
      if (!writeAll(stream, start, static_cast<unsigned long>(lf - start))) return false;
      if (!writeAll(stream, crlf, 2)) return false;
      start = lf + 1;
    }
    if (!writeAll(stream, start, std::strlen(start))) return false;
  }
  if (newline && !writeAll(stream, crlf, 2)) return false;
  return true;
}

ByteStreamProxy& ByteStreamProxy::operator=(ByteStreamProxy&& other) noexcept {
  if (this != &other) {
    reset(other.m_stream);
    // Cleared so that only one handle deletes the stream.
    other.m_stream = nullptr;
  }
  return *this;
}

void ByteStreamProxy::reset() { reset(nullptr); }

void ByteStreamProxy::reset(ByteStream* stream) {
  ByteStream* old = m_stream;
  // The handle already holds the new stream when the old one's destructor runs.
  m_stream = stream;
  delete old;
}

FileObj::~FileObj() { reset(); }

void FileObj::reset(std::FILE* file) {
  if (m_file) std::fclose(m_file);
  m_file = file;
}
