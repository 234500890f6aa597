/*
 * Byte access for variable-length fields, plus the slower cases behind the inline View and Room.
 * The text and block operations get their bytes through those two, which check the bounds and
 * advance the position in one step. A null pointer from either means failure, so callers test only
 * for that.
 */
#include "core/byteio.h"

// ---------------------------------------------------------------------------------------------
// ByteReader

bool ByteReader::Seek(std::size_t pos) {
  if (m_failed || pos > m_size) return Fail();
  m_position = pos;
  return true;
}

ByteReader ByteReader::Slice(std::size_t offset, std::size_t length) const {
  // The length is compared with what follows offset, since offset + length could wrap round. With
  // 10 bytes, offset 8 and length 5, 5 > 2 fails.
  if (m_failed || offset > m_size || length > m_size - offset) {
    ByteReader empty;
    empty.m_failed = true;
    return empty;
  }
  return ByteReader(m_data + offset, length);
}

const uint8_t* ByteReader::ViewElse(std::size_t count) {
  if (m_failed || count > Remaining()) return Fail(), nullptr;
  // An empty view of an empty reader still needs a non-null answer.
  static const uint8_t nothing = 0;
  const uint8_t* p = m_data ? m_data + m_position : &nothing;
  m_position += count;
  return p;
}

bool ByteReader::String32LE(std::string& out, std::size_t maxLength) {
  const std::size_t start = m_position;
  const uint32_t length = U32LE();
  if (m_failed) return false;
  // The length comes from outside: it is checked before anything is sized by it.
  if (length > maxLength || length > Remaining()) {
    // The length field is already consumed here. With 6 bytes left and a length of 5, only 2
    // remain after it, so the position goes back by 4.
    m_position = start;
    return Fail();
  }
  const uint8_t* p = View(length);
  out.assign(reinterpret_cast<const char*>(p), length);
  return true;
}

bool ByteReader::FixedText(std::string& out, std::size_t fieldSize) {
  const std::size_t start = m_position;
  const uint8_t* p = View(fieldSize);
  if (p == nullptr) return false;
  const void* zero = fieldSize == 0 ? nullptr : std::memchr(p, 0, fieldSize);
  if (zero == nullptr) {
    m_position = start;
    return Fail();
  }
  // The position stays past the whole field: "ab", a zero and one more byte in a 4-byte field give
  // "ab" and advance 4.
  out.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(zero) - p);
  return true;
}

// ---------------------------------------------------------------------------------------------
// ByteWriter

std::vector<uint8_t> ByteWriter::Take() {
  std::vector<uint8_t> out = std::move(m_own);
  m_own.clear();
  // A fixed writer's size is the bound of the caller's buffer, so it must survive. The failed flag
  // is kept for both kinds.
  if (m_fixed == nullptr) m_size = 0;
  m_position = 0;
  return out;
}

bool ByteWriter::Seek(std::size_t pos) {
  if (m_failed || pos > m_size) {
    m_failed = true;
    return false;
  }
  m_position = pos;
  return true;
}

uint8_t* ByteWriter::RoomElse(std::size_t count) {
  if (m_failed) return nullptr;
  // Writing nothing always fits, also where there is no buffer yet.
  static uint8_t nothing = 0;
  if (count == 0) return &nothing;
  if (m_fixed != nullptr) {
    if (count > m_size - m_position) {
      m_failed = true;
      return nullptr;
    }
  } else if (count > m_own.size() - m_position) {
    if (count > m_own.max_size() - m_position) {
      m_failed = true;
      return nullptr;
    }
    // Only the part past the end is added: 4 bytes at position 6 of 8 give 10. Resizing may move
    // the storage, so the pointer is taken afterwards.
    m_own.resize(m_position + count);
    m_size = m_own.size();
  }
  uint8_t* p = (m_fixed != nullptr ? m_fixed : m_own.data()) + m_position;
  m_position += count;
  return p;
}

bool ByteWriter::Bytes(const void* src, std::size_t count) {
  uint8_t* p = Room(count);
  if (p == nullptr) return false;
  if (count != 0) std::memcpy(p, src, count);
  return true;
}

bool ByteWriter::Zeros(std::size_t count) {
  uint8_t* p = Room(count);
  if (p == nullptr) return false;
  if (count != 0) std::memset(p, 0, count);
  return true;
}

bool ByteWriter::String32LE(const std::string& text) {
  if (text.size() > UINT32_MAX) {
    m_failed = true;
    return false;
  }
  return U32LE(static_cast<uint32_t>(text.size())) && Bytes(text.data(), text.size());
}

bool ByteWriter::FixedText(const std::string& text, std::size_t fieldSize) {
  // Equality fails too: a 4-byte field takes at most 3 characters.
  if (text.size() >= fieldSize) {
    m_failed = true;
    return false;
  }
  return Bytes(text.data(), text.size()) && Zeros(fieldSize - text.size());
}
