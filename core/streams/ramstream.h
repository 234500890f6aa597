#pragma once
// RamStream: a ByteStream over a memory buffer, either its own growing buffer (Open) or a
// caller's buffer of a given length (Attach).
//
// Every read and write is bounded by the buffer's length; bytes never written read as 0.

#include <cstdint>

#include "core/streams/bytestream.h"

class RamStream : public ByteStream {
 public:
  /// A stream without a buffer.
  RamStream() = default;
  /// Releases the buffer when the stream owns it.
  ~RamStream() override;

  /// Makes an owned, growing, zero-filled buffer of size bytes in SM_ReadWrite; false when the
  /// stream already holds a buffer or the memory cannot be had.
  bool Open(unsigned long size);
  /// Serves the caller's buffer of length bytes (length 0: an empty buffer) in mode, not growing;
  /// when owns is set the stream releases it with delete[]. False when the stream already holds a
  /// buffer, when buffer is null with a non-zero length, or when length exceeds 32 bits.
  bool Attach(void* buffer, unsigned long length, bool owns, StreamMode mode);
  /// Does nothing: the mode is fixed by Open or Attach.
  void SetStreamMode(StreamMode mode) override;
  /// The buffer (null before Open or Attach); it moves when the stream grows.
  uint8_t* GetBuffer() const { return m_buffer; }
  /// Size of the buffer in bytes.
  unsigned long GetCapacity() const { return m_capacity; }

  /// In SM_Read or SM_ReadWrite: up to len bytes, stopping at the end of the buffer.
  unsigned long Read(void* dst, unsigned long len) override;
  /// In SM_Write or SM_ReadWrite: all len bytes or none; a growing stream grows to the smallest
  /// power of two of at least 16 that holds them, others refuse writes past the buffer's end.
  unsigned long Write(const void* src, unsigned long len) override;
  void Flush() override;
  /// False past the end of the buffer; the end itself is allowed.
  bool SetPos(unsigned long pos) override;
  unsigned long GetPos() override;
  /// SM_Read: the buffer's size; SM_Write: the position; SM_ReadWrite: the furthest position reached.
  unsigned long GetLen() override;

 private:
  bool Grow(uint64_t needed);
  void Reach(uint32_t position);

  uint8_t* m_buffer = nullptr;
  uint32_t m_capacity = 0;
  bool m_owning = false;
  bool m_growable = false;
  uint32_t m_position = 0;
  uint32_t m_highWater = 0;
};
