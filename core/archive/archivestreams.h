#pragma once
// The read-only streams over archive entries: ArchiveStoreStream for stored entries,
// ArchiveCompressStream for entries expanded while they are read, and a memory stream for
// entries expanded at once. Each holds one pooled file handle from creation to destruction
// and shares ownership of its archive's data.
//
// A corrupt or truncated compressed entry fails the read (0) that meets the fault, with a
// trace, and every read after it: it never hands out bytes that the end-of-stream check of
// zlib has not vouched for as the last read's content. Writing or flushing is fatal.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/archive/archive.h"
#include "core/streams/bytestream.h"

class CompressionStream;

/// A stored entry read straight from the archive file.
class ArchiveStoreStream : public ByteStream {
 public:
  /// A stream on file of owner; null, with a trace, when no handle can be had.
  static std::unique_ptr<ArchiveStoreStream> Create(std::shared_ptr<Archive::Data> owner,
                                                    const Archive::FileProxy& file);
  /// Returns the handle to the pool.
  ~ArchiveStoreStream() override;

  /// Up to len bytes, stopping at the entry's end.
  unsigned long Read(void* dst, unsigned long len) override;
  /// Fatal: archive streams are read-only.
  unsigned long Write(const void* src, unsigned long len) override;
  /// Fatal: archive streams are read-only.
  void Flush() override;
  /// False past the entry's end; false with a trace when the archive file refuses the seek,
  /// after which the stream fails every read and seek.
  bool SetPos(unsigned long pos) override;
  unsigned long GetPos() override;
  /// The stored size.
  unsigned long GetLen() override;

 private:
  ArchiveStoreStream(std::shared_ptr<Archive::Data> owner, const Archive::FileProxy& file, std::FILE* handle);

  std::shared_ptr<Archive::Data> m_owner;
  Archive::FileProxy m_file;
  std::FILE* m_handle;
  uint32_t m_position = 0;
  bool m_failed = false;
};

/// A zlib entry expanded in chunks of stored bytes as it is read; a backward seek expands again
/// from the first byte.
class ArchiveCompressStream : public ByteStream {
 public:
  /// Stored bytes of the first chunk after a start: a short read or a seek near the start
  /// reads little.
  static constexpr uint32_t FIRST_CHUNK_SIZE = 4096;
  /// Most stored bytes read per chunk: each chunk is twice the last up to this, so that long
  /// reads expand into the caller's buffer in large steps (each expansion call ends with a copy
  /// of its output into zlib's window, and small inputs make that copy the whole output).
  static constexpr uint32_t CHUNK_SIZE = 64 * 1024;
  /// Expanded bytes dropped per read while skipping forward.
  static constexpr uint32_t SKIP_SIZE = 2048;

  /// A stream on file of owner; null, with a trace, when no handle can be had.
  static std::unique_ptr<ArchiveCompressStream> Create(std::shared_ptr<Archive::Data> owner,
                                                       const Archive::FileProxy& file);
  /// Returns the handle to the pool.
  ~ArchiveCompressStream() override;

  /// Up to len expanded bytes, stopping at the real size; 0 with a trace when the entry proves
  /// corrupt, truncated or of another length than its real size (and on every read after).
  unsigned long Read(void* dst, unsigned long len) override;
  /// Fatal: archive streams are read-only.
  unsigned long Write(const void* src, unsigned long len) override;
  /// Fatal: archive streams are read-only.
  void Flush() override;
  /// False past the real size or when the entry fails on the way; true at once when pos is the
  /// position.
  bool SetPos(unsigned long pos) override;
  unsigned long GetPos() override;
  /// The real size.
  unsigned long GetLen() override;
  /// True once the entry has proved corrupt, truncated or of another length than its real size
  /// (a read at the real size checks that the zlib stream ends there, also for real size 0).
  bool IsFailed() const { return m_failed; }

 private:
  ArchiveCompressStream(std::shared_ptr<Archive::Data> owner, const Archive::FileProxy& file, std::FILE* handle);
  bool Restart();
  uint32_t ReadChunk();
  bool FinishCheck();
  void Fail(const char* why);

  std::shared_ptr<Archive::Data> m_owner;
  Archive::FileProxy m_file;
  std::FILE* m_handle;
  uint32_t m_position = 0;
  std::unique_ptr<uint8_t[]> m_input;
  uint32_t m_chunkSize = FIRST_CHUNK_SIZE;
  uint32_t m_chunkLen = 0;
  uint32_t m_consumed = 0;
  std::unique_ptr<CompressionStream> m_expander;
  bool m_failed = false;
  bool m_endChecked = false;
};

/// Expands a zlib entry whole into a read-only memory stream that owns the bytes; null, with a
/// trace, when it is larger than ARCHIVE_MAX_MEMORY_ENTRY, corrupt, truncated or not exactly
/// its real size.
std::unique_ptr<ByteStream> ArchiveExpandIntoMemory(std::shared_ptr<Archive::Data> owner,
                                                    const Archive::FileProxy& file);

/// Opens the right stream for the entry's storage kind; null as the streams above.
std::unique_ptr<ByteStream> ArchiveOpenEntry(std::shared_ptr<Archive::Data> owner, const Archive::FileProxy& file);
