/*
 * Passes reads and writes through Plat::File to one handle and keeps the position by adding up the
 * counts they return. A handle arrives either through Open, which reuses the object, or through
 * the two TryOpen functions, which pass a freshly opened one to Adopt. Both routes record handle,
 * ownership, position, name and mode together, and Reset clears the same five. The recorded mode
 * then decides whether Read and Write do anything.
 */
#include "core/streams/diskfilestream.h"

#include "core/platfile.h"

namespace {

// The file open mode of a stream mode; false for a mode that opens nothing.
bool fileModeOf(StreamMode mode, Plat::File::FileOpenMode& fileMode) {
  switch (mode) {
    case SM_Read: fileMode = Plat::File::FOM_Read; return true;
    case SM_Write: fileMode = Plat::File::FOM_Write; return true;
    case SM_ReadWrite: fileMode = Plat::File::FOM_ReadWrite; return true;
    default: return false;
  }
}

std::FILE* openFile(const char* realPath, StreamMode mode) {
  Plat::File::FileOpenMode fileMode;
  // fileMode stays unset for a mode that opens nothing, so it must not be used after a false
  // result.
  if (!fileModeOf(mode, fileMode)) return nullptr;
  return Plat::File::FileOpen(realPath, fileMode);
}

}  // namespace

DiskFileStream::~DiskFileStream() { CloseOwned(); }

void DiskFileStream::CloseOwned() {
  // The close has to come before Reset, which drops the pointer.
  if (m_owning && m_file) Plat::File::FileClose(m_file);
  Reset();
}

bool DiskFileStream::Open(const char* realPath, StreamMode mode) {
  // Done before the new open, so a failed open leaves the stream closed and not still on its
  // former file.
  CloseOwned();
  std::FILE* file = openFile(realPath, mode);
  if (!file) return false;
  m_file = file;
  m_owning = true;
  m_position = static_cast<uint32_t>(Plat::File::FileGetPos(file));
  SetStreamName(realPath);
  SetStreamMode(mode);
  return true;
}

DiskFileStream* DiskFileStream::TryOpen(const char* realPath, StreamMode mode) {
  return Adopt(openFile(realPath, mode), realPath, mode);
}

DiskFileStream* DiskFileStream::TryOpenBeneath(int folderFd, const char* path, const char* realPath,
                                               StreamMode mode) {
  Plat::File::FileOpenMode fileMode;
  if (!fileModeOf(mode, fileMode)) return nullptr;
  return Adopt(Plat::File::FileOpenBeneath(folderFd, path, fileMode), realPath, mode);
}

DiskFileStream* DiskFileStream::Adopt(std::FILE* file, const char* realPath, StreamMode mode) {
  // Tested before the allocation, so a failed open creates no object and errno reaches the caller
  // as the open left it.
  if (!file) return nullptr;
  auto* stream = new DiskFileStream;
  stream->m_file = file;
  stream->m_owning = true;
  stream->m_position = static_cast<uint32_t>(Plat::File::FileGetPos(file));
  stream->SetStreamName(realPath);
  stream->SetStreamMode(mode);
  return stream;
}

void DiskFileStream::Reset() {
  SetStreamMode(SM_Closed);
  SetStreamName("");
  m_file = nullptr;
  m_position = 0;
  m_owning = false;
}

unsigned long DiskFileStream::Read(void* dst, unsigned long len) {
  if (!m_file || !(GetStreamMode() & SM_Read) || len == 0) return 0;
  unsigned long count = Plat::File::FileRead(m_file, dst, len);
  // Moves by what was read, not by what was asked: a request for 100 bytes with 40 left moves the
  // position by 40.
  m_position += static_cast<uint32_t>(count);
  return count;
}

unsigned long DiskFileStream::Write(const void* src, unsigned long len) {
  if (!m_file || !(GetStreamMode() & SM_Write) || len == 0) return 0;
  unsigned long count = Plat::File::FileWrite(m_file, src, len);
  m_position += static_cast<uint32_t>(count);
  return count;
}

void DiskFileStream::Flush() {}

bool DiskFileStream::SetPos(unsigned long pos) {
  if (!m_file) return false;
  if (pos == m_position) return true;
  // The limit keeps the cast below from wrapping, which would record 4294967296 as 0. It is tested
  // before the seek, so a position refused for its size leaves the handle where it was.
  if (pos > UINT32_MAX || !Plat::File::FileSetPos(m_file, pos)) return false;
  m_position = static_cast<uint32_t>(pos);
  return true;
}

unsigned long DiskFileStream::GetPos() { return m_file ? m_position : 0; }

unsigned long DiskFileStream::GetLen() { return m_file ? Plat::File::FileGetLen(m_file) : 0; }
