#include "core/filepath_stream.h"

bool FileStream::Open(const char* aliasedPath, StreamMode mode) {
  Close();
  m_stream = FilePath::OpenStream(aliasedPath, mode);
  if (!m_stream) return false;
  SetStreamName(aliasedPath);
  SetStreamMode(mode);
  return true;
}

bool FileStream::Close() {
  m_stream.reset();
  SetStreamName("");
  SetStreamMode(SM_Closed);
  return true;
}

unsigned long FileStream::Read(void* dst, unsigned long len) {
  return (len != 0 && m_stream) ? m_stream->Read(dst, len) : 0;
}

unsigned long FileStream::Write(const void* src, unsigned long len) {
  return (len != 0 && m_stream) ? m_stream->Write(src, len) : 0;
}

void FileStream::Flush() {
  if (m_stream) m_stream->Flush();
}

bool FileStream::SetPos(unsigned long pos) { return m_stream && m_stream->SetPos(pos); }

unsigned long FileStream::GetPos() { return m_stream ? m_stream->GetPos() : 0; }

unsigned long FileStream::GetLen() { return m_stream ? m_stream->GetLen() : 0; }

unsigned long FileStream::ReadLine(char* buffer, unsigned long size) {
  if (size == 0 || buffer == nullptr) return 0;
  buffer[0] = '\0';
  if (!m_stream) return 0;
  ByteStream& in = *m_stream;
  const unsigned long len = in.GetLen();
  unsigned long stored = 0;
  while (stored < size - 1) {
    if (in.GetPos() >= len) break;
    char byte;
    if (in.Read(&byte, 1) != 1) break;
    if (byte == '\n') break;
    if (byte == '\r') {
      // CR LF is one line end; after a lone CR the next byte starts the next line, so
      // it is stepped back over rather than lost.
      const unsigned long next = in.GetPos();
      if (next < len && in.Read(&byte, 1) == 1 && byte != '\n') in.SetPos(next);
      break;
    }
    buffer[stored++] = byte;
  }
  buffer[stored] = '\0';
  return stored;
}
