#pragma once
// Running CRC-32 (ISO 3309 / ITU-T V.42, the polynomial of zlib, gzip and PNG): save
// streams, the synchronisation tokens of tuning data and team colours, and texture
// identities use it.

#include <cstdint>

#include "core/streams/bytestream.h"

/// A CRC-32 over every byte added so far, with the count of those bytes; both 0 when new.
class CRC {
 public:
  /// Continues the CRC over len more bytes; data may be null only when len is 0.
  void AddValues(const void* data, unsigned long len);
  /// CRC-32 of all bytes added, in order, as if added in one call (0 for none).
  uint32_t GetCRC() const { return m_crc; }
  /// Number of bytes added (modulo 2^32).
  uint32_t GetCount() const { return m_count; }

 private:
  uint32_t m_crc = 0;
  uint32_t m_count = 0;
};

/// A write-only stream that feeds every byte written to it into a CRC it does not own.
class CRCStream : public ByteStream {
 public:
  /// Feeds crc, which must outlive the stream; opened for writing with a count of 0.
  explicit CRCStream(CRC* crc);

  unsigned long Read(void* dst, unsigned long len) override { return 0; }
  /// Adds the bytes to the accumulator; returns len.
  unsigned long Write(const void* src, unsigned long len) override;
  void Flush() override {}
  /// Always false: the bytes are gone once added.
  bool SetPos(unsigned long pos) override { return false; }
  /// The number of bytes written.
  unsigned long GetPos() override { return m_count; }
  /// The number of bytes written.
  unsigned long GetLen() override { return m_count; }
  /// Does nothing: the stream only writes.
  void SetStreamMode(StreamMode mode) override {}

 private:
  CRC* m_crc;
  uint32_t m_count = 0;
};
