#pragma once
// DiskFileStream: a ByteStream over one C library file handle of a real path.

#include <cstdint>
#include <cstdio>

#include "core/streams/bytestream.h"

class DiskFileStream : public ByteStream {
 public:
  /// A closed stream: no handle, position 0, not owning.
  DiskFileStream() = default;
  /// Closes an owned handle.
  ~DiskFileStream() override;

  /// Closes what the stream held, then opens realPath: SM_Read an existing file, SM_Write a new
  /// or truncated one, SM_ReadWrite an existing file for update. False (stream closed) otherwise.
  bool Open(const char* realPath, StreamMode mode);
  /// A new stream open on realPath as Open would open it, owned by the caller; null on failure.
  static DiskFileStream* TryOpen(const char* realPath, StreamMode mode);
  /// A new stream open on path beneath the folder open as folderFd (Plat::File::FileOpenBeneath),
  /// named realPath, owned by the caller; null with errno EXDEV when the path leads outside the
  /// folder, null on any other failure.
  static DiskFileStream* TryOpenBeneath(int folderFd, const char* path, const char* realPath, StreamMode mode);
  /// Closed state with the empty name; forgets the handle without closing it.
  void Reset();

  unsigned long Read(void* dst, unsigned long len) override;
  unsigned long Write(const void* src, unsigned long len) override;
  /// Does nothing: written data reaches the file when the handle is closed.
  void Flush() override;
  /// False without a handle or when the seek fails (position unchanged).
  bool SetPos(unsigned long pos) override;
  /// The position the stream keeps itself (no system call); 0 without a handle.
  unsigned long GetPos() override;
  /// The file's length, measured on every call; 0 without a handle.
  unsigned long GetLen() override;

 private:
  void CloseOwned();
  // A new stream owning file (already open in mode) named realPath; null for a null file.
  static DiskFileStream* Adopt(std::FILE* file, const char* realPath, StreamMode mode);

  std::FILE* m_file = nullptr;
  uint32_t m_position = 0;
  bool m_owning = false;
};
