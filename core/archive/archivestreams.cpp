/*
 * Serves the bytes of archive entries as read-only streams, in one of three ways picked by the
 * entry's storage kind: straight from the file, expanded chunk by chunk during reads, or expanded
 * whole into memory. The two file-backed streams take a handle in Create and give it back in their
 * destructor. Neither seeks before its first read, so both rely on OpenHandle returning a handle
 * placed at the entry's first byte. A fault sets a failed flag that later reads and seeks test
 * first, so a broken stream does not recover.
 */
#include "core/archive/archivestreams.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/archive/archive_data.h"
#include "core/debug.h"
#include "core/platfile.h"
#include "core/streams/compression.h"
#include "core/streams/ramstream.h"

namespace {

void TraceEntry(const Archive::Data& owner, const Archive::FileProxy& file, const char* why) {
  dbTracef("Archive -- '%s': entry '%s' %s", owner.filename.c_str(), file.GetFileName(), why);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ArchiveStoreStream

std::unique_ptr<ArchiveStoreStream> ArchiveStoreStream::Create(std::shared_ptr<Archive::Data> owner,
                                                               const Archive::FileProxy& file) {
  std::FILE* handle = file.OpenHandle();
  if (handle == nullptr) {
    dbTracef("Unable to open file: %s", file.GetFileName());
    return nullptr;
  }
  return std::unique_ptr<ArchiveStoreStream>(new ArchiveStoreStream(std::move(owner), file, handle));
}

ArchiveStoreStream::ArchiveStoreStream(std::shared_ptr<Archive::Data> owner, const Archive::FileProxy& file,
                                       std::FILE* handle)
    : m_owner(std::move(owner)), m_file(file), m_handle(handle) {
  SetStreamName("ArchiveStoreStream");
  SetStreamMode(SM_Read);
}

ArchiveStoreStream::~ArchiveStoreStream() { m_file.CloseHandle(m_handle); }

unsigned long ArchiveStoreStream::Read(void* dst, unsigned long len) {
  const uint32_t size = m_file.GetRawFileSize();
  // The position test comes before the subtraction below, which would wrap around if the position
  // were past the size.
  if (m_failed || dst == nullptr || len == 0 || m_position >= size) return 0;
  // Stops at the entry's end, since the file may go on with other data: at position 950 of 1000, a
  // request for 100 bytes reads 50.
  const unsigned long count = std::min<unsigned long>(len, size - m_position);
  const unsigned long got = Plat::File::FileRead(m_handle, dst, count);
  m_position += uint32_t(got);
  return got;
}

unsigned long ArchiveStoreStream::Write(const void*, unsigned long) {
  dbFatalf("Write() can not be called on an ArchiveStream, for file '%s'", m_file.GetFileName());
}

void ArchiveStoreStream::Flush() {
  dbFatalf("Flush() can not be called on an ArchiveStream, for file '%s'", m_file.GetFileName());
}

bool ArchiveStoreStream::SetPos(unsigned long pos) {
  if (m_failed || pos > m_file.GetFileSize()) return false;
  // The archive file is outside input (it may have changed or gone since it was opened): a
  // seek it refuses fails this stream, and the handle's place is unknown after it.
  if (!Plat::File::FileSetPos(m_handle, static_cast<unsigned long>(m_file.CalcArchiveSeekPos(uint32_t(pos))))) {
    TraceEntry(*m_owner, m_file, "cannot be sought: SetPos() failed to set file position.");
    m_failed = true;
    return false;
  }
  // Changed only after the file has moved, so that m_position and the handle's place stay in step.
  m_position = uint32_t(pos);
  return true;
}

unsigned long ArchiveStoreStream::GetPos() { return m_position; }

unsigned long ArchiveStoreStream::GetLen() { return m_file.GetRawFileSize(); }

// ---------------------------------------------------------------------------------------------
// ArchiveCompressStream

std::unique_ptr<ArchiveCompressStream> ArchiveCompressStream::Create(std::shared_ptr<Archive::Data> owner,
                                                                     const Archive::FileProxy& file) {
  std::FILE* handle = file.OpenHandle();
  if (handle == nullptr) {
    dbTracef("Unable to open file: %s", file.GetFileName());
    return nullptr;
  }
  return std::unique_ptr<ArchiveCompressStream>(new ArchiveCompressStream(std::move(owner), file, handle));
}

// The input buffer fits the entry, from 1 byte up to CHUNK_SIZE: 300 stored bytes get a 300-byte
// buffer, a megabyte gets 64 KB. ReadChunk cannot overrun it, as it asks for no more than the
// bytes left and no more than CHUNK_SIZE.
ArchiveCompressStream::ArchiveCompressStream(std::shared_ptr<Archive::Data> owner, const Archive::FileProxy& file,
                                             std::FILE* handle)
    : m_owner(std::move(owner)),
      m_file(file),
      m_handle(handle),
      m_input(new uint8_t[std::clamp<uint32_t>(file.GetRawFileSize(), 1, CHUNK_SIZE)]) {
  SetStreamName("ArchiveCompressStream");
  SetStreamMode(SM_Read);
  m_expander = std::make_unique<CompressionStream>(CompressionStream::eExpand);
  // Needs the expander made above, which it hands the input. A short or failed read is not
  // reported here; it shows in the first Read.
  ReadChunk();
}

ArchiveCompressStream::~ArchiveCompressStream() {
  m_expander.reset();
  m_file.CloseHandle(m_handle);
}

// Refills m_input and hands it to the expander, so it may run only when the expander has used up
// the previous chunk. Chunk sizes go 4096, 8192 and so on up to 65536. An entry of 10000 stored
// bytes is read as 4096 and then 5904, and the second chunk is marked as the last. A result of 0
// means no more stored bytes can be had.
uint32_t ArchiveCompressStream::ReadChunk() {
  const uint32_t want = std::min<uint32_t>(m_chunkSize, m_file.GetRawFileSize() - m_consumed);
  m_chunkSize = std::min<uint32_t>(2 * m_chunkSize, CHUNK_SIZE);
  const uint32_t got = want == 0 ? 0 : uint32_t(Plat::File::FileRead(m_handle, m_input.get(), want));
  m_consumed += got;
  m_chunkLen = got;
  // The last chunk is marked so that a stream cut short fails instead of waiting for more.
  m_expander->SetExpandInput(m_input.get(), got, m_consumed == m_file.GetRawFileSize());
  return got;
}

void ArchiveCompressStream::Fail(const char* why) {
  // Just the first reason is traced; later calls leave the trace alone.
  if (!m_failed) TraceEntry(*m_owner, m_file, why);
  m_failed = true;
}

// At the real size the zlib stream must end there too: only its end checks the data's
// checksum, and a longer stream means the entry's sizes are wrong.
bool ArchiveCompressStream::FinishCheck() {
  // Set before the work, so that further reads at the end do not run the check again.
  m_endChecked = true;
  for (;;) {
    if (m_expander->IsEnd()) return true;
    uint8_t extra;
    // Asking for one byte too many makes the expander go on past the last output to the stream's
    // end mark and checksum. A byte that does come out proves the entry longer than its real size.
    if (m_expander->ReadExpanded(&extra, 1) > 0) return Fail("expands beyond its real size"), false;
    if (m_expander->IsFailed()) return Fail("is corrupt"), false;
    if (m_expander->IsEnd()) return true;
    if (ReadChunk() == 0) return Fail("is truncated"), false;
  }
}

unsigned long ArchiveCompressStream::Read(void* dst, unsigned long len) {
  const uint32_t size = m_file.GetFileSize();
  if (m_failed || dst == nullptr || len == 0) return 0;
  if (m_position >= size) {
    // An entry of real size 0 reaches its end without a read that delivers: check it here.
    if (!m_endChecked) FinishCheck();
    return 0;
  }
  const uint32_t count = uint32_t(std::min<unsigned long>(len, size - m_position));
  uint8_t* out = static_cast<uint8_t*>(dst);
  uint32_t delivered = 0;
  while (delivered < count) {
    const unsigned long got = m_expander->ReadExpanded(out + delivered, count - delivered);
    if (got > 0) {
      delivered += uint32_t(got);
      continue;
    }
    // A fault is looked for before the end, and both before more input is fetched. On these exits
    // m_position does not move, even if earlier rounds put bytes into dst.
    if (m_expander->IsFailed()) return Fail("is corrupt"), 0;
    if (m_expander->IsEnd()) return Fail("ends before its real size"), 0;
    // Nothing came out and no fault: the expander has used up its input.
    if (ReadChunk() == 0) return Fail("is truncated"), 0;
  }
  m_position += delivered;
  // The read that reaches the real size is reported only after the end check. At position 900 of
  // 1000, a request for 500 delivers 100 and then runs the check; if that fails the caller gets 0,
  // although dst was written.
  if (m_position == size && !FinishCheck()) return 0;
  return delivered;
}

unsigned long ArchiveCompressStream::Write(const void*, unsigned long) {
  dbFatalf("Write() can not be called on an ArchiveStream, for file '%s'", m_file.GetFileName());
}

void ArchiveCompressStream::Flush() {
  dbFatalf("Flush() can not be called on an ArchiveStream, for file '%s'", m_file.GetFileName());
}

// Expansion cannot run backwards, so going back means a new expander and all counters at the
// start. The file must be sought before ReadChunk, which reads from wherever the handle stands.
bool ArchiveCompressStream::Restart() {
  m_expander = std::make_unique<CompressionStream>(CompressionStream::eExpand);
  m_consumed = 0;
  m_position = 0;
  m_endChecked = false;
  m_chunkSize = FIRST_CHUNK_SIZE;
  // The stream keeps its handle: seeking it back costs less than a round trip through the pool.
  if (!Plat::File::FileSetPos(m_handle, static_cast<unsigned long>(m_file.CalcArchiveSeekPos(0))))
    return Fail("cannot be sought"), false;
  ReadChunk();
  return true;
}

bool ArchiveCompressStream::SetPos(unsigned long pos) {
  if (pos > m_file.GetFileSize() || m_failed) return false;
  if (pos < m_position && !Restart()) return false;
  uint8_t skip[SKIP_SIZE];
  // Skipping is reading into a scratch buffer. From 5000, a seek to 3000 restarts and drops 2048
  // and then 952 bytes. A seek to the real size also triggers the end check there, so a corrupt
  // entry makes it fail.
  while (m_position < pos) {
    const unsigned long step = std::min<unsigned long>(SKIP_SIZE, pos - m_position);
    if (Read(skip, step) == 0) return false;
  }
  return true;
}

unsigned long ArchiveCompressStream::GetPos() { return m_position; }

unsigned long ArchiveCompressStream::GetLen() { return m_file.GetFileSize(); }

// ---------------------------------------------------------------------------------------------

std::unique_ptr<ByteStream> ArchiveExpandIntoMemory(std::shared_ptr<Archive::Data> owner,
                                                    const Archive::FileProxy& file) {
  const uint32_t realSize = file.GetFileSize();
  const uint32_t storedSize = file.GetRawFileSize();
  // Tested before any allocation, because the size comes from the archive and sets how much memory
  // is asked for.
  if (realSize > ARCHIVE_MAX_MEMORY_ENTRY) return TraceEntry(*owner, file, "is too large to expand into memory"), nullptr;
  std::vector<uint8_t> stored;
  {
    // The inner scope gives the file handle back before the expansion starts.
    std::unique_ptr<ArchiveStoreStream> raw = ArchiveStoreStream::Create(owner, file);
    if (!raw) return nullptr;
    stored.resize(storedSize);
    if (raw->Read(stored.data(), storedSize) != storedSize) return TraceEntry(*owner, file, "is truncated"), nullptr;
  }
  // Real size 0 still gets one byte, and nothrow turns a failed allocation into a traced null
  // instead of an exception.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[realSize == 0 ? 1 : realSize]);
  if (!buffer) return TraceEntry(*owner, file, "cannot be given memory"), nullptr;
  CompressionStream expander(CompressionStream::eExpand);
  expander.SetExpandInput(stored.data(), storedSize, true);
  uint32_t got = 0;
  while (got < realSize) {
    const unsigned long n = expander.ReadExpanded(buffer.get() + got, realSize - got);
    // The expander already has its whole input, so 0 bytes means the end or a fault; the tests
    // below tell them apart.
    if (n == 0) break;
    got += uint32_t(n);
  }
  if (got < realSize) return TraceEntry(*owner, file, expander.IsFailed() ? "is corrupt" : "ends before its real size"), nullptr;
  // The loop can stop at the real size before the checksum has been read, so one more byte is
  // asked for. For real size 0 the loop never runs, and this is the first expansion.
  if (!expander.IsEnd()) {
    uint8_t extra;
    if (expander.ReadExpanded(&extra, 1) > 0) return TraceEntry(*owner, file, "expands beyond its real size"), nullptr;
    if (!expander.IsEnd()) return TraceEntry(*owner, file, "is corrupt or truncated"), nullptr;
  }
  auto stream = std::make_unique<RamStream>();
  stream->Attach(buffer.release(), realSize, true, SM_Read);
  return stream;
}

std::unique_ptr<ByteStream> ArchiveOpenEntry(std::shared_ptr<Archive::Data> owner, const Archive::FileProxy& file) {
  switch (file.GetStorageKind()) {
    case ASK_Stored:
      return ArchiveStoreStream::Create(std::move(owner), file);
    case ASK_Streamed:
      return ArchiveCompressStream::Create(std::move(owner), file);
    default:
      return ArchiveExpandIntoMemory(std::move(owner), file);
  }
}
