#pragma once
// MD5 digests (RFC 1321): archives, their tables of contents, rule sets, levels and
// downloaded content are identified by the 16-byte digest of their bytes.
//
// A short read while hashing a stream or file is bad input (a truncated or damaged
// file), not a broken invariant: the hash fails with the trace "File read error".

#include <cstdint>

class ByteStream;

/// One MD5 computation in progress; a new object is ready for its first message.
class MD5 {
 public:
  /// Size of a digest in bytes (the state words A, B, C, D, each least significant byte first).
  static constexpr int DIGEST_SIZE = 16;

  MD5() { ResetStream(); }

  /// Returns to the initial state of an empty message.
  void ResetStream();
  /// Appends len bytes to the message; data may be null only when len is 0.
  void AddValues(const void* data, unsigned long len);
  /// Finishes the message into digest (16 bytes) and resets, ready for the next message.
  void GetMD5Hash(uint8_t* digest);

  /// Hashes exactly GetLen() bytes read from the stream's current position into digest.
  /// False (digest all zeros, trace "File read error") when a read comes back short.
  static bool GetStreamMD5Hash(ByteStream& stream, uint8_t* digest);
  /// Hashes the whole file named by the aliased path into digest. False with a zero
  /// digest when the file does not open (no report) or cannot be read to its end.
  static bool GetFileMD5Hash(const char* aliasedPath, uint8_t* digest);

 private:
  void Transform(const uint8_t* block);

  uint32_t m_state[4];
  uint32_t m_count[2];  // message length in bits, low word first
  uint8_t m_buffer[64];
};

/// A digest as a value: rule sets and levels are named by it. All zeros is the empty hash.
class MD5Hash {
 public:
  /// The empty hash.
  MD5Hash() = default;
  /// The 16 digest bytes at digest.
  explicit MD5Hash(const uint8_t* digest);
  /// The 16 digest bytes.
  const uint8_t* GetValue() const { return m_value; }
  /// Whether every byte is 0.
  bool IsEmpty() const;
  bool operator==(const MD5Hash& other) const;

 private:
  uint8_t m_value[MD5::DIGEST_SIZE] = {};
};
