/*
 * Serves reads and writes from one block of memory and keeps the position from passing its
 * capacity. Open or Attach sets buffer, capacity, ownership and mode, and both refuse while a
 * buffer is held. Write enlarges a buffer made by Open through Grow. Later moves of the position
 * go through Reach, which also records the furthest point for GetLen.
 */
#include "core/streams/ramstream.h"

#include <cstring>
#include <new>

namespace {

constexpr uint64_t MAX_CAPACITY = UINT32_MAX;

}  // namespace

RamStream::~RamStream() {
  if (m_owning) delete[] m_buffer;
}

bool RamStream::Open(unsigned long size) {
  if (m_buffer || size > MAX_CAPACITY) return false;
  // Zero-filled, so that a read in read-and-write mode never sees stale memory.
  m_buffer = new (std::nothrow) uint8_t[size ? size : 1]();
  if (!m_buffer) return false;
  // For size 0 one byte is allocated but the capacity stays 0: the buffer is non-null, so Write
  // accepts the stream and grows it at the first byte.
  m_capacity = static_cast<uint32_t>(size);
  m_owning = true;
  m_growable = true;
  m_position = 0;
  m_highWater = 0;
  // Named with its class because the override here ignores the mode.
  ByteStream::SetStreamMode(SM_ReadWrite);
  return true;
}

bool RamStream::Attach(void* buffer, unsigned long length, bool owns, StreamMode mode) {
  if (m_buffer) return false;
  if ((!buffer && length != 0) || length > MAX_CAPACITY) return false;
  m_buffer = static_cast<uint8_t*>(buffer);
  m_capacity = static_cast<uint32_t>(length);
  m_owning = owns;
  m_growable = false;
  m_position = 0;
  m_highWater = 0;
  ByteStream::SetStreamMode(mode);
  return true;
}

void RamStream::SetStreamMode(StreamMode) {}

// Seeking counts as reaching: after Open(100), SetPos(50) makes GetLen return 50 with nothing
// written. Moving back never lowers the mark.
void RamStream::Reach(uint32_t position) {
  m_position = position;
  if (m_highWater < position) m_highWater = position;
}

unsigned long RamStream::Read(void* dst, unsigned long len) {
  StreamMode mode = GetStreamMode();
  if (mode != SM_Read && mode != SM_ReadWrite) return 0;
  if (!m_buffer || !dst) return 0;
  uint64_t left = m_capacity - m_position;
  if (len > left) len = static_cast<unsigned long>(left);
  if (len == 0) return 0;
  std::memcpy(dst, m_buffer + m_position, len);
  Reach(static_cast<uint32_t>(m_position + len));
  return len;
}

bool RamStream::Grow(uint64_t needed) {
  uint64_t capacity = 16;
  while (capacity < needed) capacity *= 2;
  // The doubling runs in 64 bits: a need of 3000000000 reaches 4294967296, which is cut to
  // 4294967295 and still suffices, because Write refuses larger ends before calling.
  if (capacity > MAX_CAPACITY) capacity = MAX_CAPACITY;
  auto* grown = new (std::nothrow) uint8_t[capacity]();
  // Nothing has changed yet, so the stream stays usable with its old buffer.
  if (!grown) return false;
  // Only the bytes before the position survive: the write that made the stream grow covers the
  // rest of the old buffer.
  if (m_buffer) std::memcpy(grown, m_buffer, m_position);
  if (m_owning) delete[] m_buffer;
  m_buffer = grown;
  m_capacity = static_cast<uint32_t>(capacity);
  m_owning = true;
  return true;
}

unsigned long RamStream::Write(const void* src, unsigned long len) {
  StreamMode mode = GetStreamMode();
  if (mode != SM_Write && mode != SM_ReadWrite) return 0;
  if (!m_buffer || !src || len == 0) return 0;
  uint64_t end = uint64_t{m_position} + len;
  if (end > m_capacity) {
    // A refused write leaves the position alone: 10 bytes at position 95 of an attached 100-byte
    // buffer give 0, not 5.
    if (!m_growable || end > MAX_CAPACITY || !Grow(end)) return 0;
  }
  std::memcpy(m_buffer + m_position, src, len);
  Reach(static_cast<uint32_t>(end));
  return len;
}

void RamStream::Flush() {}

bool RamStream::SetPos(unsigned long pos) {
  if (pos > m_capacity) return false;
  Reach(static_cast<uint32_t>(pos));
  return true;
}

unsigned long RamStream::GetPos() { return m_position; }

unsigned long RamStream::GetLen() {
  switch (GetStreamMode()) {
    case SM_Read: return m_capacity;
    case SM_Write: return m_position;
    case SM_ReadWrite: return m_highWater;
    default: return 0;
  }
}
