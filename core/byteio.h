#pragma once
// ByteReader and ByteWriter: the one way this program turns bytes of a file, an archive or a
// packet into numbers and back. Every field is read or written with its byte order named
// (LE least significant byte first, BE most significant first), whatever the host's order.
//
// Both are bounded: every read and write is checked against the end of the bytes. A read or
// write that does not fit fails softly: it returns 0 (or false, or an empty result), leaves the
// position where it was and sets the failed flag, which stays set; every later read or write
// then fails too, so a whole record can be read and checked once with Ok(). Nothing here
// reports or ends the program: the caller names the file or sender in its own message.
//
// Neither owns the caller's bytes; a reader may be copied freely (copies are independent).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ByteReader {
 public:
  /// An empty reader (every read fails).
  ByteReader() = default;
  /// Reads the size bytes at data, which must stay valid while the reader is used; null data
  /// with size 0 is an empty reader.
  ByteReader(const void* data, std::size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

  /// Total number of bytes.
  std::size_t Size() const { return m_size; }
  /// Bytes read so far: the offset of the next byte.
  std::size_t Position() const { return m_position; }
  /// Bytes from the position to the end ("bytes left").
  std::size_t Remaining() const { return m_size - m_position; }
  /// True while no read, skip or seek has failed.
  bool Ok() const { return !m_failed; }

  /// Moves to offset pos from the start (the end itself is allowed); fails past the end.
  bool Seek(std::size_t pos);
  /// Moves forward count bytes; fails when fewer remain.
  bool Skip(std::size_t count) {
    if (m_failed || count > Remaining()) return Fail();
    m_position += count;
    return true;
  }
  /// The Remaining() bytes from the position on, in place (valid as long as the caller's bytes).
  const uint8_t* Here() const { return m_data != nullptr ? m_data + m_position : m_data; }
  /// An independent reader over length bytes at offset of this one (position 0); an empty,
  /// failed reader when they do not lie inside. This reader does not move.
  ByteReader Slice(std::size_t offset, std::size_t length) const;

  uint8_t U8();
  int8_t I8() { return static_cast<int8_t>(U8()); }
  uint16_t U16LE() { return Get<uint16_t, false>(); }
  uint32_t U32LE() { return Get<uint32_t, false>(); }
  uint64_t U64LE() { return Get<uint64_t, false>(); }
  int16_t I16LE() { return static_cast<int16_t>(U16LE()); }
  int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
  int64_t I64LE() { return static_cast<int64_t>(U64LE()); }
  uint16_t U16BE() { return Get<uint16_t, true>(); }
  uint32_t U32BE() { return Get<uint32_t, true>(); }
  uint64_t U64BE() { return Get<uint64_t, true>(); }
  int16_t I16BE() { return static_cast<int16_t>(U16BE()); }
  int32_t I32BE() { return static_cast<int32_t>(U32BE()); }
  int64_t I64BE() { return static_cast<int64_t>(U64BE()); }
  /// IEEE 754 single and double precision, bit for bit (0 on failure).
  float F32LE() { return std::bit_cast<float>(U32LE()); }
  double F64LE() { return std::bit_cast<double>(U64LE()); }
  float F32BE() { return std::bit_cast<float>(U32BE()); }
  double F64BE() { return std::bit_cast<double>(U64BE()); }

  /// count 32-bit little-endian numbers into out, checked once as a whole (for blocks and
  /// arrays on hot paths); fails (out untouched) when fewer bytes remain.
  bool U32LEArray(uint32_t* out, std::size_t count);
  /// Copies the next count bytes into dst; fails (dst untouched) when fewer remain.
  bool Bytes(void* dst, std::size_t count);
  /// The next count bytes in place (valid as long as the caller's bytes), moving past them;
  /// null when fewer remain or the reader has failed (never for count 0 otherwise).
  const uint8_t* View(std::size_t count);
  /// A 32-bit little-endian length, then that many bytes, into out. Fails (out unchanged, the
  /// position back before the length) when the length exceeds maxLength or what remains.
  bool String32LE(std::string& out, std::size_t maxLength = SIZE_MAX);
  /// A text field of exactly fieldSize bytes holding a zero-terminated text, into out (the text
  /// before the first zero). Fails when the field does not fit or holds no zero byte.
  bool FixedText(std::string& out, std::size_t fieldSize);

 private:
  // View for the cases other than some bytes that remain.
  const uint8_t* ViewElse(std::size_t count);
  template <class T, bool BigEndian>
  T Get();
  bool Fail() {
    m_failed = true;
    return false;
  }

  const uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_position = 0;
  bool m_failed = false;
};

class ByteWriter {
 public:
  /// Writes into a buffer of its own that grows as bytes are written past its end.
  ByteWriter() = default;
  /// Writes into the caller's size bytes at data (not owned, never grown): writes past the end
  /// fail. Useful for filling a fixed header or patching a field in place.
  ByteWriter(void* data, std::size_t size) : m_fixed(static_cast<uint8_t*>(data)), m_size(size) {}

  /// The end of the bytes: the fixed buffer's size, or the furthest byte written so far.
  std::size_t Size() const { return m_size; }
  /// Offset of the next byte written.
  std::size_t Position() const { return m_position; }
  /// True while no write or seek has failed.
  bool Ok() const { return !m_failed; }
  /// The bytes of a growing writer (empty for a fixed one).
  const std::vector<uint8_t>& Buffer() const { return m_own; }
  /// Hands over the bytes of a growing writer, leaving it empty at position 0.
  std::vector<uint8_t> Take();

  /// Moves to offset pos (up to Size()); later writes overwrite, then extend a growing writer.
  bool Seek(std::size_t pos);

  bool U8(uint8_t v) { return Put<uint8_t, false>(v); }
  bool I8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
  bool U16LE(uint16_t v) { return Put<uint16_t, false>(v); }
  bool U32LE(uint32_t v) { return Put<uint32_t, false>(v); }
  bool U64LE(uint64_t v) { return Put<uint64_t, false>(v); }
  bool I16LE(int16_t v) { return U16LE(static_cast<uint16_t>(v)); }
  bool I32LE(int32_t v) { return U32LE(static_cast<uint32_t>(v)); }
  bool I64LE(int64_t v) { return U64LE(static_cast<uint64_t>(v)); }
  bool U16BE(uint16_t v) { return Put<uint16_t, true>(v); }
  bool U32BE(uint32_t v) { return Put<uint32_t, true>(v); }
  bool U64BE(uint64_t v) { return Put<uint64_t, true>(v); }
  bool I16BE(int16_t v) { return U16BE(static_cast<uint16_t>(v)); }
  bool I32BE(int32_t v) { return U32BE(static_cast<uint32_t>(v)); }
  bool I64BE(int64_t v) { return U64BE(static_cast<uint64_t>(v)); }
  bool F32LE(float v) { return U32LE(std::bit_cast<uint32_t>(v)); }
  bool F64LE(double v) { return U64LE(std::bit_cast<uint64_t>(v)); }
  bool F32BE(float v) { return U32BE(std::bit_cast<uint32_t>(v)); }
  bool F64BE(double v) { return U64BE(std::bit_cast<uint64_t>(v)); }

  /// Writes count numbers from values as 32-bit little-endian, checked once as a whole.
  bool U32LEArray(const uint32_t* values, std::size_t count);
  /// Writes count bytes from src (src may be null only when count is 0).
  bool Bytes(const void* src, std::size_t count);
  /// Writes count zero bytes.
  bool Zeros(std::size_t count);
  /// A 32-bit little-endian length, then the bytes of text; fails for texts of 4 GiB or more.
  bool String32LE(const std::string& text);
  /// text, then zero bytes up to fieldSize bytes in all; fails when text does not leave room
  /// for at least one terminating zero.
  bool FixedText(const std::string& text, std::size_t fieldSize);

 private:
  template <class T, bool BigEndian>
  bool Put(T v);
  // Where count bytes go at the position (growing the own buffer), or null when they do not fit.
  uint8_t* Room(std::size_t count);
  // Room for the cases other than some bytes that fit a fixed buffer.
  uint8_t* RoomElse(std::size_t count);

  uint8_t* m_fixed = nullptr;
  std::vector<uint8_t> m_own;
  std::size_t m_size = 0;
  std::size_t m_position = 0;
  bool m_failed = false;
};

// ---------------------------------------------------------------------------------------------
// Inline definitions: the fixed-size reads and writes sit on hot paths (hashing, decoding).

template <class T, bool BigEndian>
inline T ByteReader::Get() {
  if (m_failed || sizeof(T) > m_size - m_position) return Fail(), T(0);
  const uint8_t* p = m_data + m_position;
  m_position += sizeof(T);
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    const std::size_t shift = 8 * (BigEndian ? sizeof(T) - 1 - i : i);
    v = static_cast<T>(v | (static_cast<T>(p[i]) << shift));
  }
  return v;
}

inline uint8_t ByteReader::U8() { return Get<uint8_t, false>(); }

// A load reads its numbers and records a few bytes at a time.
inline const uint8_t* ByteReader::View(std::size_t count) {
  if (m_failed || count == 0 || count > Remaining()) return ViewElse(count);
  const uint8_t* p = m_data + m_position;
  m_position += count;
  return p;
}

inline bool ByteReader::Bytes(void* dst, std::size_t count) {
  const uint8_t* p = View(count);
  if (p == nullptr) return false;
  if (count != 0) std::memcpy(dst, p, count);
  return true;
}

inline bool ByteReader::U32LEArray(uint32_t* out, std::size_t count) {
  if (m_failed || count > Remaining() / 4) return Fail();
  const uint8_t* p = m_data + m_position;
  m_position += 4 * count;
  for (std::size_t i = 0; i < count; ++i, p += 4)
    out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  return true;
}

inline bool ByteWriter::U32LEArray(const uint32_t* values, std::size_t count) {
  uint8_t* p = count > SIZE_MAX / 4 ? nullptr : Room(4 * count);
  if (p == nullptr) return m_failed = true, false;
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    p[0] = uint8_t(values[i]);
    p[1] = uint8_t(values[i] >> 8);
    p[2] = uint8_t(values[i] >> 16);
    p[3] = uint8_t(values[i] >> 24);
  }
  return true;
}

// A fixed buffer's fields (a record, a header) are written a few bytes at a time.
inline uint8_t* ByteWriter::Room(std::size_t count) {
  if (m_fixed == nullptr || m_failed || count == 0 || count > m_size - m_position) return RoomElse(count);
  uint8_t* p = m_fixed + m_position;
  m_position += count;
  return p;
}

template <class T, bool BigEndian>
inline bool ByteWriter::Put(T v) {
  uint8_t* p = Room(sizeof(T));
  if (p == nullptr) return false;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    const std::size_t shift = 8 * (BigEndian ? sizeof(T) - 1 - i : i);
    p[i] = static_cast<uint8_t>(v >> shift);
  }
  return true;
}
