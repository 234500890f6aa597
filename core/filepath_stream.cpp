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
  m_pending = NO_PENDING;
  SetStreamName("");
  SetStreamMode(SM_Closed);
  return true;
}

unsigned long FileStream::ReadLine(char* buffer, unsigned long size) {
  if (size == 0 || buffer == nullptr) return 0;
  buffer[0] = '\0';
  if (!m_stream) return 0;
  unsigned long stored = 0;
  while (stored < size - 1) {
    const int byte = NextByte();
    if (byte < 0 || byte == '\n') break;
    if (byte == '\r') {
      // CR LF is one line end. After a lone CR the byte read to tell is the first of the next
      // line: it is kept for the next read, because stepping back would make a stream that
      // cannot seek backwards (an expanding archive entry) start again from its beginning.
      const int next = NextByte();
      if (next >= 0 && next != '\n') m_pending = next;
      break;
    }
    buffer[stored++] = static_cast<char>(byte);
  }
  buffer[stored] = '\0';
  return stored;
}

int FileStream::NextByte() {
  if (m_pending != NO_PENDING) {
    const int byte = m_pending;
    m_pending = NO_PENDING;
    return byte;
  }
  if (m_stream->GetPos() >= m_stream->GetLen()) return -1;
  unsigned char byte;
  return m_stream->Read(&byte, 1) == 1 ? byte : -1;
}

unsigned long FileStream::Read(void* dst, unsigned long len) {
  if (len == 0 || !m_stream) return 0;
  if (m_pending == NO_PENDING) return m_stream->Read(dst, len);
  auto* out = static_cast<unsigned char*>(dst);
  out[0] = static_cast<unsigned char>(m_pending);
  m_pending = NO_PENDING;
  return 1 + (len > 1 ? m_stream->Read(out + 1, len - 1) : 0);
}

unsigned long FileStream::Write(const void* src, unsigned long len) {
  if (len == 0 || !m_stream) return 0;
  // A byte kept by ReadLine was read ahead: the write belongs where that byte is.
  if (m_pending != NO_PENDING) {
    if (!m_stream->SetPos(GetPos())) return 0;
    m_pending = NO_PENDING;
  }
  return m_stream->Write(src, len);
}

void FileStream::Flush() {
  if (m_stream) m_stream->Flush();
}

bool FileStream::SetPos(unsigned long pos) {
  if (!m_stream) return false;
  if (m_pending != NO_PENDING && pos == GetPos()) return true;
  if (!m_stream->SetPos(pos)) return false;
  m_pending = NO_PENDING;
  return true;
}

unsigned long FileStream::GetPos() {
  if (!m_stream) return 0;
  return m_stream->GetPos() - (m_pending != NO_PENDING ? 1 : 0);
}

unsigned long FileStream::GetLen() { return m_stream ? m_stream->GetLen() : 0; }
