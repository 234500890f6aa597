/*
 * Computes MD5 digests over bytes that arrive in pieces of arbitrary size. AddValues counts the
 * message bits and cuts the input into 64-byte blocks, holding an incomplete block in m_buffer,
 * and Transform folds each full block into the four state words. GetMD5Hash feeds the padding and
 * length through the same AddValues path, writes out the state and resets, so one object can hash
 * several messages in turn. The stream and file helpers drive a local MD5 object and zero the
 * digest when they fail. MD5Hash holds a finished digest as a comparable value.
 */
#include "core/md5.h"

#include <cstring>

#include "core/byteio.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/streams/bytestream.h"

namespace {

// Valid for n from 1 to 31, since n = 0 would shift by the full 32 bits, which is undefined; the
// steps pass 4 to 23. For example, 0x80000001 rotated by 4 gives 0x00000018.
constexpr uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// A bitwise choice: where a bit of x is 1 the result takes y's bit, otherwise z's.
constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
// The same kind of choice with z as selector: x's bit where z is 1, y's where it is 0.
constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// One step: a = b + ((a + f(b, c, d) + word + sine) <<< shift).
template <uint32_t (*f)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t wordPlusSine, int shift) {
  // The sums wrap modulo 2^32, as the algorithm requires. Only a changes; callers rotate the
  // argument order instead of moving the four values about.
  a = b + RotateLeft(a + f(b, c, d) + wordPlusSine, shift);
}

// T[i] = floor(2^32 * abs(sin(i + 1))), written out so that no library sine is involved.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

void MD5::ResetStream() {
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
  // A zero count is what empties the buffer, because AddValues derives its write offset from the
  // count.
  m_count[0] = m_count[1] = 0;
  std::memset(m_buffer, 0, sizeof m_buffer);
}

void MD5::Transform(const uint8_t* block) {
  uint32_t x[16];
  ByteReader(block, 64).U32LEArray(x, 16);

  // The rounds work on copies because the old state is needed again for the additions at the end.
  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  // The 64 steps written out: a loop choosing the round per step is a third slower.
  Step<F>(a, b, c, d, x[0] + kSine[0], 7);
  Step<F>(d, a, b, c, x[1] + kSine[1], 12);
  Step<F>(c, d, a, b, x[2] + kSine[2], 17);
  Step<F>(b, c, d, a, x[3] + kSine[3], 22);
  Step<F>(a, b, c, d, x[4] + kSine[4], 7);
  Step<F>(d, a, b, c, x[5] + kSine[5], 12);
  Step<F>(c, d, a, b, x[6] + kSine[6], 17);
  Step<F>(b, c, d, a, x[7] + kSine[7], 22);
  Step<F>(a, b, c, d, x[8] + kSine[8], 7);
  Step<F>(d, a, b, c, x[9] + kSine[9], 12);
  Step<F>(c, d, a, b, x[10] + kSine[10], 17);
  Step<F>(b, c, d, a, x[11] + kSine[11], 22);
  Step<F>(a, b, c, d, x[12] + kSine[12], 7);
  Step<F>(d, a, b, c, x[13] + kSine[13], 12);
  Step<F>(c, d, a, b, x[14] + kSine[14], 17);
  Step<F>(b, c, d, a, x[15] + kSine[15], 22);
  // The second round takes word (5i + 1) mod 16 at step i: i = 17 gives 86 mod 16 = 6.
  Step<G>(a, b, c, d, x[1] + kSine[16], 5);
  Step<G>(d, a, b, c, x[6] + kSine[17], 9);
  Step<G>(c, d, a, b, x[11] + kSine[18], 14);
  Step<G>(b, c, d, a, x[0] + kSine[19], 20);
  Step<G>(a, b, c, d, x[5] + kSine[20], 5);
  Step<G>(d, a, b, c, x[10] + kSine[21], 9);
  Step<G>(c, d, a, b, x[15] + kSine[22], 14);
  Step<G>(b, c, d, a, x[4] + kSine[23], 20);
  Step<G>(a, b, c, d, x[9] + kSine[24], 5);
  Step<G>(d, a, b, c, x[14] + kSine[25], 9);
  Step<G>(c, d, a, b, x[3] + kSine[26], 14);
  Step<G>(b, c, d, a, x[8] + kSine[27], 20);
  Step<G>(a, b, c, d, x[13] + kSine[28], 5);
  Step<G>(d, a, b, c, x[2] + kSine[29], 9);
  Step<G>(c, d, a, b, x[7] + kSine[30], 14);
  Step<G>(b, c, d, a, x[12] + kSine[31], 20);
  // The third round takes word (3i + 5) mod 16: i = 33 gives 104 mod 16 = 8.
  Step<H>(a, b, c, d, x[5] + kSine[32], 4);
  Step<H>(d, a, b, c, x[8] + kSine[33], 11);
  Step<H>(c, d, a, b, x[11] + kSine[34], 16);
  Step<H>(b, c, d, a, x[14] + kSine[35], 23);
  Step<H>(a, b, c, d, x[1] + kSine[36], 4);
  Step<H>(d, a, b, c, x[4] + kSine[37], 11);
  Step<H>(c, d, a, b, x[7] + kSine[38], 16);
  Step<H>(b, c, d, a, x[10] + kSine[39], 23);
  Step<H>(a, b, c, d, x[13] + kSine[40], 4);
  Step<H>(d, a, b, c, x[0] + kSine[41], 11);
  Step<H>(c, d, a, b, x[3] + kSine[42], 16);
  Step<H>(b, c, d, a, x[6] + kSine[43], 23);
  Step<H>(a, b, c, d, x[9] + kSine[44], 4);
  Step<H>(d, a, b, c, x[12] + kSine[45], 11);
  Step<H>(c, d, a, b, x[15] + kSine[46], 16);
  Step<H>(b, c, d, a, x[2] + kSine[47], 23);
  // The fourth round takes word 7i mod 16: i = 49 gives 343 mod 16 = 7.
  Step<I>(a, b, c, d, x[0] + kSine[48], 6);
  Step<I>(d, a, b, c, x[7] + kSine[49], 10);
  Step<I>(c, d, a, b, x[14] + kSine[50], 15);
  Step<I>(b, c, d, a, x[5] + kSine[51], 21);
  Step<I>(a, b, c, d, x[12] + kSine[52], 6);
  Step<I>(d, a, b, c, x[3] + kSine[53], 10);
  Step<I>(c, d, a, b, x[10] + kSine[54], 15);
  Step<I>(b, c, d, a, x[1] + kSine[55], 21);
  Step<I>(a, b, c, d, x[8] + kSine[56], 6);
  Step<I>(d, a, b, c, x[15] + kSine[57], 10);
  Step<I>(c, d, a, b, x[6] + kSine[58], 15);
  Step<I>(b, c, d, a, x[13] + kSine[59], 21);
  Step<I>(a, b, c, d, x[4] + kSine[60], 6);
  Step<I>(d, a, b, c, x[11] + kSine[61], 10);
  Step<I>(c, d, a, b, x[2] + kSine[62], 15);
  Step<I>(b, c, d, a, x[9] + kSine[63], 21);
  // Adding to the previous state, rather than replacing it, chains this block to all earlier ones,
  // so blocks must arrive in message order.
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

void MD5::AddValues(const void* data, unsigned long len) {
  if (len == 0) return;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // Bytes already waiting in m_buffer, 0 to 63: the bit count divided by 8, modulo 64. It must be
  // read before the count is advanced.
  unsigned index = (m_count[0] >> 3) & 0x3F;

  // The bit count is 64 bits wide, kept as two words; carry from the low word by hand.
  const uint64_t bits = uint64_t(len) << 3;
  const uint32_t low = m_count[0];
  m_count[0] += uint32_t(bits);
  // A sum smaller than the old low word means it wrapped: 0xFFFFFFF8 plus 8 bits gives 0, so 1 is
  // carried.
  m_count[1] += uint32_t(bits >> 32) + (m_count[0] < low ? 1 : 0);
  m_count[1] += uint32_t(uint64_t(len) >> 61);

  const unsigned fill = 64 - index;
  unsigned long i = 0;
  // With 60 bytes waiting and len = 100, 4 bytes complete the buffered block, one block is hashed
  // straight from the input at offset 4, and the 32 bytes from offset 68 are kept.
  if (len >= fill) {
    std::memcpy(m_buffer + index, in, fill);
    Transform(m_buffer);
    for (i = fill; i + 63 < len; i += 64) Transform(in + i);
    index = 0;
  }
  std::memcpy(m_buffer + index, in + i, len - i);
}

void MD5::GetMD5Hash(uint8_t* digest) {
  uint8_t length[8];
  // The length is saved before padding, since the AddValues calls below advance m_count too.
  ByteWriter(length, sizeof length).U32LEArray(m_count, 2);

  // Pad to 56 bytes modulo 64: one 0x80 byte, then zeros, then the bit length.
  static const uint8_t padding[64] = {0x80};
  const unsigned index = (m_count[0] >> 3) & 0x3F;
  // At least one byte is always added, for the 0x80 marker: index 55 pads 1 byte, while index 56
  // has no room left for the length and pads 64, the whole array.
  const unsigned padLen = index < 56 ? 56 - index : 120 - index;
  AddValues(padding, padLen);
  // These 8 bytes end exactly on a block boundary, so the last block is transformed here and
  // m_state is final.
  AddValues(length, 8);

  ByteWriter(digest, DIGEST_SIZE).U32LEArray(m_state, 4);
  ResetStream();
}

bool MD5::GetStreamMD5Hash(ByteStream& stream, uint8_t* digest) {
  MD5 md5;
  uint8_t piece[1024];
  for (unsigned long left = stream.GetLen(); left > 0;) {
    const unsigned long want = left < sizeof piece ? left : sizeof piece;
    // A stream that ends early is a damaged or truncated file: its load fails, the game goes on.
    if (stream.Read(piece, want) != want) {
      dbTracef("File read error '%s'", stream.GetStreamName());
      // Clears the digest so that a failed hash reads as the empty MD5Hash, not as leftover bytes.
      std::memset(digest, 0, DIGEST_SIZE);
      return false;
    }
    md5.AddValues(piece, want);
    left -= want;
  }
  md5.GetMD5Hash(digest);
  return true;
}

bool MD5::GetFileMD5Hash(const char* aliasedPath, uint8_t* digest) {
  ByteStreamProxy stream = FilePath::OpenStream(aliasedPath, SM_Read);
  if (!stream) {
    std::memset(digest, 0, DIGEST_SIZE);
    return false;
  }
  return GetStreamMD5Hash(*stream, digest);
}

MD5Hash::MD5Hash(const uint8_t* digest) { std::memcpy(m_value, digest, sizeof(m_value)); }

bool MD5Hash::IsEmpty() const {
  for (uint8_t byte : m_value) {
    if (byte != 0) return false;
  }
  return true;
}

bool MD5Hash::operator==(const MD5Hash& other) const { return std::memcmp(m_value, other.m_value, sizeof(m_value)) == 0; }
