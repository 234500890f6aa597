#include "app/savegame/savestream.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/streams/replacementfile.h"
#include "base/tkstring.h"

namespace {

// The bytes a token's reader passes over: a load asks of every byte before and in every key.
constexpr std::array<bool, 256> kSeparators = [] {
  std::array<bool, 256> separators{};
  for (const uint8_t byte : {uint8_t{' '}, uint8_t{','}, uint8_t{'\n'}, uint8_t{'\r'}, uint8_t{0}}) separators[byte] = true;
  return separators;
}();

bool isSeparator(uint8_t byte) { return kSeparators[byte]; }

// Whether the length bytes at bytes are those of text: keys are short, and compared here in
// words instead of through a call, the last word overlapping the one before it.
bool sameBytes(const uint8_t* bytes, const char* text, std::size_t length) {
  const auto word8 = [](const void* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
  };
  const auto word4 = [](const void* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
  };
  if (length >= 8) {
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
      if (word8(bytes + i) != word8(text + i)) return false;
    }
    return word8(bytes + length - 8) == word8(text + length - 8);
  }
  if (length >= 4) return word4(bytes) == word4(text) && word4(bytes + length - 4) == word4(text + length - 4);
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

constexpr char kHex[] = "0123456789ABCDEF";

// Resolves an aliased path for mode into real (FILEPATH_SIZE bytes), with slashes.
bool resolve(const char* path, StreamMode mode, char* real) {
  if (path == nullptr || std::strlen(path) >= FILEPATH_SIZE) return false;
  std::strcpy(real, path);
  if (!FilePath::ConvertFromAlias(real, mode)) return false;
  convertPathSeparator(real, '/', '\\');
  return true;
}

// A little-endian 32-bit number of a gzip header or trailer.
uint32_t littleEndian32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// A file this many times smaller than its trailer says is taken for a damaged one: its
// trailer buys no buffer (saves pack about 17 to 1).
constexpr std::size_t kMostHintedRatio = 64;

// The size a gzip file says it unpacks to (its last four bytes), or 0 for a plain file or one
// that cannot be read. Only a first guess for the buffer: the trailer holds the size modulo
// 2^32 of the last member alone, and a damaged file may hold anything there.
std::size_t gzipSizeHint(const char* real) {
  std::FILE* file = std::fopen(real, "rb");
  if (file == nullptr) return 0;
  uint8_t magic[2] = {0, 0};
  uint8_t trailer[4] = {0, 0, 0, 0};
  const bool gzip = std::fread(magic, 1, 2, file) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
  const bool read = gzip && std::fseek(file, -4, SEEK_END) == 0 && std::fread(trailer, 1, 4, file) == 4;
  const long packed = read ? std::ftell(file) : 0;
  std::fclose(file);
  if (!read || packed <= 0) return 0;
  const std::size_t hint = littleEndian32(trailer);
  return hint / kMostHintedRatio <= static_cast<std::size_t>(packed) ? hint : 0;
}

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Asks the system to back the whole 2 MiB stretches of a large buffer about to be filled with
// large pages: its first touch then costs a fault per 2 MiB instead of one per 4 KiB, which on
// a virtual machine cost a 17 MB save image as much as its inflation. Only advice: nothing
// changes when it is refused.
void adviseLargePages(void* data, std::size_t size) {
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + size) & ~uintptr_t{kLargePage - 1};
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Runs work(i) for every i below count, on this thread and on as many others as there are
// cores (or as can be started), and waits for them all.
template <class Work>
void sideBySide(std::size_t count, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t i = 1; i < std::min(count, cores); ++i) {
    try {
      helpers.emplace_back(take);
    } catch (const std::system_error&) {
      break;  // the rest is done here
    }
  }
  take();
  for (std::thread& helper : helpers) helper.join();
}

// A save's gzip members name their own length, in an extra field of their header: "VR", four
// bytes, the member's bytes from its header's first to its trailer's last, little-endian. A
// load then finds every member without inflating the ones before it and inflates them side by
// side. Any gzip reader passes over the field.
constexpr uint8_t kGzipFlagExtra = 0x04;
constexpr std::size_t kMemberHeader = 20;  // gzip's ten bytes, the extra field's length, the field
constexpr std::size_t kMemberTrailer = 8;  // the CRC-32 and the size modulo 2^32

void putLittleEndian32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

struct NamedMember {
  std::size_t at = 0;      // in the file
  std::size_t length = 0;  // in the file, header and trailer included
  std::size_t out = 0;     // where its bytes go
  std::size_t size = 0;    // its bytes, as its trailer gives them
};

// The members of packed when every one names its length and they fill it exactly, their bytes
// together no more than cap; empty otherwise (a file of another writer, or a damaged one).
std::vector<NamedMember> namedMembers(const std::vector<uint8_t>& packed, std::size_t cap) {
  std::vector<NamedMember> members;
  std::size_t out = 0;
  for (std::size_t at = 0; at < packed.size();) {
    const uint8_t* header = packed.data() + at;
    if (packed.size() - at < kMemberHeader + kMemberTrailer) return {};
    const bool named = header[0] == 0x1F && header[1] == 0x8B && header[2] == 8 && header[3] == kGzipFlagExtra &&
                       header[10] == 8 && header[11] == 0 && header[12] == 'V' && header[13] == 'R' &&
                       header[14] == 4 && header[15] == 0;
    if (!named) return {};
    const std::size_t length = littleEndian32(header + 16);
    if (length < kMemberHeader + kMemberTrailer || length > packed.size() - at) return {};
    const std::size_t size = littleEndian32(header + length - 4);
    if (size > cap - out) return {};
    members.push_back({at, length, out, size});
    at += length;
    out += size;
  }
  return members;
}

// Inflates each member of packed into out at its place, side by side; false when one does not
// inflate to exactly its size from exactly its bytes, or its CRC differs.
bool inflateMembers(const std::vector<uint8_t>& packed, const std::vector<NamedMember>& members, uint8_t* out) {
  std::atomic<bool> whole{true};
  sideBySide(members.size(), [&](std::size_t i) {
    if (!whole.load(std::memory_order_relaxed)) return;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    const NamedMember& member = members[i];
    const uint8_t* deflated = packed.data() + member.at + kMemberHeader;
    const std::size_t deflatedBytes = member.length - kMemberHeader - kMemberTrailer;
    std::size_t in = 0;
    std::size_t made = 0;
    const bool inflated = inflater != nullptr &&
                          libdeflate_deflate_decompress_ex(inflater.get(), deflated, deflatedBytes, out + member.out,
                                                           member.size, &in, &made) == LIBDEFLATE_SUCCESS &&
                          in == deflatedBytes && made == member.size &&
                          libdeflate_crc32(0, out + member.out, member.size) == littleEndian32(deflated + deflatedBytes);
    if (!inflated) whole.store(false, std::memory_order_relaxed);
  });
  return whole.load();
}

// A gzip file of whole members and nothing after them, inflated by libdeflate (about a third
// of zlib's time on a large save) into a buffer of the size its trailer gives, grown when a
// member needs more: room(n) gives the buffer's first n bytes, what was put there kept, or null
// when it cannot. Its size in *size; false for anything else (a plain file, a damaged or cut
// one, one past the cap): zlib's reader then reads it as it always did, and its bytes or its
// failure are the file's.
template <class Room>
bool inflateWhole(const char* real, Room room, std::size_t* size) {
  constexpr std::size_t kCap = SaveStream::MAX_FILE_BYTES;
  std::vector<uint8_t> packed;
  {
    std::FILE* file = std::fopen(real, "rb");
    if (file == nullptr) return false;
    const bool sized = std::fseek(file, 0, SEEK_END) == 0;
    const long length = sized ? std::ftell(file) : -1;
    bool read = length > 18 && static_cast<std::size_t>(length) <= kCap && std::fseek(file, 0, SEEK_SET) == 0;
    if (read) {
      packed.resize(static_cast<std::size_t>(length));
      read = std::fread(packed.data(), 1, packed.size(), file) == packed.size();
    }
    std::fclose(file);
    if (!read || packed[0] != 0x1F || packed[1] != 0x8B) return false;
  }
  // A file of several members that name their lengths is inflated side by side, into a buffer
  // of exactly its size.
  const std::vector<NamedMember> members = namedMembers(packed, kCap);
  if (members.size() > 1) {
    const std::size_t whole = members.back().out + members.back().size;
    uint8_t* out = room(whole);
    if (out == nullptr || !inflateMembers(packed, members, out)) return false;
    *size = whole;
    return true;
  }
  const std::size_t tail = packed.size() - 4;
  const std::size_t hint = littleEndian32(packed.data() + tail);
  std::size_t more = hint / kMostHintedRatio <= packed.size() ? std::max<std::size_t>(hint, 1) : packed.size() * 4;
  const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (inflater == nullptr) return false;
  std::size_t used = 0;
  std::size_t taken = 0;
  while (taken < packed.size()) {
    if (more > kCap - used) more = kCap - used;
    if (more == 0) return false;
    uint8_t* out = room(used + more);
    if (out == nullptr) return false;
    std::size_t in = 0;
    std::size_t made = 0;
    const libdeflate_result result = libdeflate_gzip_decompress_ex(inflater.get(), packed.data() + taken, packed.size() - taken,
                                                                   out + used, more, &in, &made);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
      if (more == kCap - used) return false;
      more *= 2;
      continue;
    }
    if (result != LIBDEFLATE_SUCCESS) return false;
    taken += in;
    used += made;
    // The trailer gave the last member's size only: the members left are guessed from the
    // ratio so far, so that each is inflated once.
    const std::size_t left = packed.size() - taken;
    const auto guess = static_cast<std::size_t>(static_cast<double>(left) * (static_cast<double>(used) / static_cast<double>(taken)) * 1.25);
    more = std::max<std::size_t>({more - made, guess, std::size_t{1} << 16});
  }
  *size = used;
  return true;
}

// The whole file, gunzipped by zlib (a plain file reads as it is); false when it cannot be read
// or grows past the cap. zlib inflates straight into the buffer, which doubles as it fills. The
// buffer starts at the size the trailer gives and a byte more, so that a whole save is read
// without growing: every growth touches fresh pages and copies what was read, which cost a
// 17 MB image as much as its inflation.
bool readGzipFile(const char* real, std::vector<uint8_t>& out) {
  out.clear();
  const std::size_t hint = gzipSizeHint(real);
  gzFile file = gzopen(real, "rb");
  if (file == nullptr) return false;
  constexpr std::size_t kCap = SaveStream::MAX_FILE_BYTES;
  std::size_t size = 0;
  const std::size_t first = std::clamp(hint + 1, std::size_t{1} << 16, kCap + 1);
  out.reserve(first);
  adviseLargePages(out.data(), out.capacity());
  out.resize(first);
  bool ok = true;
  for (;;) {
    // One byte past the cap shows a file that is too long.
    if (size == out.size()) out.resize(std::min(2 * out.size(), kCap + 1));
    const int got = gzread(file, out.data() + size, static_cast<unsigned>(std::min<std::size_t>(out.size() - size, 1u << 30)));
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
    if (size > kCap) {
      ok = false;
      break;
    }
  }
  out.resize(ok ? size : 0);
  // A truncated or damaged stream ends the reads early without a negative count.
  int error = Z_OK;
  gzerror(file, &error);
  ok = ok && (error == Z_OK || error == Z_STREAM_END);
  gzclose(file);
  return ok;
}

// On the image of a 1,000-a-side battle (35 MB, a loaded machine) libdeflate's level 1 makes
// 3.10 MB in 86 ms, its level 4 2.72 MB in 143 ms and its level 6 2.57 MB (as small as zlib's
// default level) in 168 ms; zlib's level 9 took 1,270 ms for 8 % less than that. A save is
// waited for and a file a fifth larger costs nothing that matters: level 1. Any gzip reader
// reads the file.
constexpr int kSaveCompressionLevel = 1;

// A large image is packed in parts of about this size, each a gzip member of its own (a gzip
// reader reads the members one after the other as one file), side by side on the cores there
// are: the save then waits about as long as a part takes on each core, and a load inflates them
// side by side too. How an image is cut depends on its size alone, so a save makes the same
// file on every machine. Parts of 1 MiB make the 1,000-a-side battle's file 2.7 % larger than
// parts of 8 MiB did (3.20 MB against 3.11 MB: each member starts without the bytes before it),
// and pack and inflate it in a fraction of the time on a machine of many cores.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
constexpr std::size_t kMostParts = 64;

struct PackedPart {
  std::unique_ptr<uint8_t[]> bytes;
  std::size_t size = 0;  // 0 when it could not be packed
};

// size bytes at data as one gzip member that names its length.
PackedPart packPart(const uint8_t* data, std::size_t size) {
  PackedPart part;
  const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
      libdeflate_alloc_compressor(kSaveCompressionLevel), libdeflate_free_compressor);
  if (compressor == nullptr) return part;
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size);
  // Left uninitialised: only the pages the compressor writes are touched.
  part.bytes = std::make_unique_for_overwrite<uint8_t[]>(kMemberHeader + bound + kMemberTrailer);
  uint8_t* member = part.bytes.get();
  const std::size_t deflated = libdeflate_deflate_compress(compressor.get(), data, size, member + kMemberHeader, bound);
  const std::size_t length = kMemberHeader + deflated + kMemberTrailer;
  if (deflated == 0 || length > UINT32_MAX) return part;
  // No name, no time; the fastest packing, on an unknown system.
  const uint8_t header[16] = {0x1F, 0x8B, 8, kGzipFlagExtra, 0, 0, 0, 0, 4, 0xFF, 8, 0, 'V', 'R', 4, 0};
  std::memcpy(member, header, sizeof(header));
  putLittleEndian32(member + 16, static_cast<uint32_t>(length));
  putLittleEndian32(member + kMemberHeader + deflated, libdeflate_crc32(0, data, size));
  putLittleEndian32(member + kMemberHeader + deflated + 4, static_cast<uint32_t>(size));
  part.size = length;
  return part;
}

// The gzip file of size bytes at data into the stream; false when a part cannot be packed or
// the write fails.
bool writeGzip(ByteStream& stream, const uint8_t* data, std::size_t size) {
  const std::size_t parts = std::clamp<std::size_t>(size / kPartBytes, 1, kMostParts);
  const std::size_t each = size / parts;
  std::vector<PackedPart> packed(parts);
  sideBySide(parts, [&](std::size_t i) { packed[i] = packPart(data + i * each, i + 1 == parts ? size - i * each : each); });
  for (const PackedPart& part : packed) {
    if (part.size == 0 || stream.Write(part.bytes.get(), part.size) != part.size) return false;
  }
  return true;
}

}  // namespace

int getNibbleHex(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

SaveStream::SaveStream(const char* path, StreamMode, SaveStreamType type, SaveStreamWriteMode writeMode)
    : m_type(type), m_writeMode(writeMode) {
  if (type != SST_ReadFile) return;
  m_path = path != nullptr ? path : "";
  char real[FILEPATH_SIZE];
  if (!resolve(path, SM_Read, real)) {
    m_reader = ByteReader(m_input.data(), m_input.size());
    return;
  }
  // A gzip save is inflated into an image's reservation: after a save, the pages that image
  // wrote are taken again, where a fresh buffer would have every page of the file zeroed first
  // by the system and then by the buffer itself.
  std::size_t size = 0;
  if (inflateWhole(real, [this](std::size_t bytes) { return m_image.room(bytes); }, &size)) {
    m_inputInImage = true;
    m_reader = ByteReader(m_image.data(), size);
    return;
  }
  if (!readGzipFile(real, m_input)) {
    dbTracef("SaveStream: '%s' could not be read whole", m_path.c_str());
    m_input.clear();
  }
  m_reader = ByteReader(m_input.data(), m_input.size());
}

SaveStream::SaveStream(std::vector<uint8_t> bytes, SaveStreamWriteMode writeMode, const char* name)
    : m_type(SST_ReadFile), m_writeMode(writeMode), m_path(name != nullptr ? name : ""), m_input(std::move(bytes)) {
  m_reader = ByteReader(m_input.data(), m_input.size());
}

bool SaveStream::fail(const char* format, ...) {
  if (m_failed) return false;
  char text[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  m_failed = true;
  m_failure = text;
  dbTracef("SaveGameData: '%s': %s", m_path.c_str(), text);
  return false;
}

bool SaveStream::canHold(uint64_t count, unsigned valueBytes, unsigned rawBytes) const {
  const uint64_t each = (text() ? 2ull : 1ull) * valueBytes + rawBytes;
  return each == 0 || count <= m_reader.Remaining() / each;
}

void SaveStream::emitElse(const void* data, std::size_t size) {
  switch (m_type) {
    case SST_Memory:
      m_image.write(data, size);
      m_flatStale = true;
      break;
    case SST_CRC:
      m_crc.AddValues(data, size);
      m_crcBytes += static_cast<uint32_t>(size);
      break;
    case SST_MemoryCRC:
      m_image.write(data, size);
      m_flatStale = true;
      m_crc.AddValues(data, size);
      break;
    case SST_ReadFile:
      break;
  }
}

bool SaveStream::readByte(uint8_t& byte) {
  if (m_failed || m_reader.Remaining() == 0) return false;
  byte = m_reader.U8();
  return true;
}

// A load reads every key of every chunk: the run is scanned in place and passed over at once.
bool SaveStream::getNextToken(char* buffer, unsigned capacity) {
  if (m_failed) return false;
  const std::size_t left = m_reader.Remaining();
  const uint8_t* const run = m_reader.View(0);
  if (run == nullptr) return false;
  unsigned kept = 0;
  for (std::size_t i = 0; i < left; ++i) {
    const uint8_t byte = run[i];
    if (isSeparator(byte)) continue;
    if (byte == ':') {
      m_reader.Skip(i + 1);
      if (kept == 0) return fail("\nFound token Delimiter where one not expected!");
      buffer[kept] = '\0';
      return true;
    }
    if (kept == capacity) {
      // The byte past a full buffer is lost; the rest of the run is the next token.
      m_reader.Skip(i + 1);
      buffer[kept] = '\0';
      return true;
    }
    buffer[kept++] = static_cast<char>(byte);
  }
  m_reader.Skip(left);
  return false;
}

bool SaveStream::plainToken(const char* name) {
  std::size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    const auto byte = static_cast<uint8_t>(name[length]);
    if (length == TOKEN_CAPACITY || isSeparator(byte) || byte == ':') return false;
  }
  return length > 0;
}

bool SaveStream::takeToken(const char* name) { return plainToken(name) && takeKey(name, std::strlen(name)); }

// A load's chunks name their keys in the order their tables give, each written whole: the next
// key is compared in place instead of gathered byte by byte.
bool SaveStream::takeKey(const char* name, std::size_t length) {
  if (m_failed || !m_reader.Ok()) return false;
  const std::size_t left = m_reader.Remaining();
  const uint8_t* const run = m_reader.Here();
  std::size_t at = 0;
  while (at < left && isSeparator(run[at])) ++at;
  if (left - at <= length || !sameBytes(run + at, name, length) || run[at + length] != ':') return false;
  m_reader.Skip(at + length + 1);
  return true;
}

void SaveStream::writeNumber(uint32_t value, unsigned bytes) {
  if (text()) {
    char digits[8];
    for (unsigned i = 0; i < 2 * bytes; ++i) digits[i] = kHex[(value >> (4 * (2 * bytes - 1 - i))) & 0xF];
    emit(digits, 2 * bytes);
    return;
  }
  const uint32_t first = value << (8 * (4 - bytes));
  const uint8_t raw[4] = {uint8_t(first >> 24), uint8_t(first >> 16), uint8_t(first >> 8), uint8_t(first)};
  emit(raw, bytes);
}

bool SaveStream::readFilteredBytes(char* out, unsigned count) {
  uint8_t byte = 0;
  do {
    if (!readByte(byte)) return fail("\nInvalid nibble value!!!");
  } while (isSeparator(byte));
  out[0] = static_cast<char>(byte);
  if (count > 1 && !m_reader.Bytes(out + 1, count - 1)) return fail("\nInvalid nibble value!!!");
  return true;
}

bool SaveStream::readNumber(uint32_t& value, unsigned bytes) {
  if (m_failed) return false;
  if (!text()) {
    // In place: a load reads millions of numbers, most of them of four bytes.
    const uint8_t* raw = m_reader.View(bytes);
    if (raw == nullptr) return fail("the stream ends inside a number");
    if (bytes == 4) {
      value = uint32_t{raw[0]} << 24 | uint32_t{raw[1]} << 16 | uint32_t{raw[2]} << 8 | uint32_t{raw[3]};
      return true;
    }
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v = (v << 8) | raw[i];
    value = v;
    return true;
  }
  char digits[8];
  if (!readFilteredBytes(digits, 2 * bytes)) return false;
  uint32_t v = 0;
  for (unsigned i = 0; i < 2 * bytes; ++i) {
    const int nibble = getNibbleHex(digits[i]);
    if (nibble < 0) return fail("\nInvalid nibble value!!!");
    v = (v << 4) | static_cast<uint32_t>(nibble);
  }
  value = v;
  return true;
}

void SaveStream::Write(unsigned int value) { writeNumber(value, 4); }
void SaveStream::Write(unsigned char value) { writeNumber(value, 1); }
void SaveStream::Write(float value) { writeNumber(std::bit_cast<uint32_t>(value), 4); }
void SaveStream::Write(const vector3& value) {
  Write(value.x);
  Write(value.y);
  Write(value.z);
}
void SaveStream::Write(const vector4& value) {
  Write(value.x);
  Write(value.y);
  Write(value.z);
  Write(value.w);
}

bool SaveStream::Read(unsigned int& value) {
  uint32_t v = 0;
  if (!readNumber(v, 4)) return false;
  value = v;
  return true;
}

bool SaveStream::Read(unsigned char& value) {
  uint32_t v = 0;
  if (!readNumber(v, 1)) return false;
  value = static_cast<unsigned char>(v);
  return true;
}

bool SaveStream::Read(float& value) {
  uint32_t v = 0;
  if (!readNumber(v, 4)) return false;
  value = std::bit_cast<float>(v);
  return true;
}

bool SaveStream::Read(vector3& value) {
  vector3 v;
  if (!Read(v.x) || !Read(v.y) || !Read(v.z)) return false;
  value = v;
  return true;
}

bool SaveStream::Read(vector4& value) {
  vector4 v;
  if (!Read(v.x) || !Read(v.y) || !Read(v.z) || !Read(v.w)) return false;
  value = v;
  return true;
}

// A large selection is saved and loaded as one run of numbers: the per-number route through the
// stream's checks cost a battle's save and load more than the numbers themselves.
void SaveStream::writeNumbers(const uint32_t* values, std::size_t count) {
  if (text()) {
    for (std::size_t i = 0; i < count; ++i) writeNumber(values[i], 4);
    return;
  }
  constexpr std::size_t kRun = 256;
  uint8_t run[4 * kRun];
  for (std::size_t from = 0; from < count; from += kRun) {
    const std::size_t n = std::min(kRun, count - from);
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Two numbers at a time, as the reader takes them.
      for (; i + 2 <= n; i += 2) {
        uint64_t pair;
        std::memcpy(&pair, values + from + i, 8);
        pair = __builtin_bswap64(std::rotr(pair, 32));
        std::memcpy(run + 4 * i, &pair, 8);
      }
    }
    for (; i < n; ++i) {
      const uint32_t v = values[from + i];
      run[4 * i] = static_cast<uint8_t>(v >> 24);
      run[4 * i + 1] = static_cast<uint8_t>(v >> 16);
      run[4 * i + 2] = static_cast<uint8_t>(v >> 8);
      run[4 * i + 3] = static_cast<uint8_t>(v);
    }
    emit(run, 4 * n);
  }
}

std::size_t SaveStream::readNumbers(uint32_t* values, std::size_t count) {
  if (!m_failed && !text() && count <= m_reader.Remaining() / 4) {
    const uint8_t* p = m_reader.View(4 * count);
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Two numbers at a time: the eight bytes reversed hold both, each in its own half.
      for (; i + 2 <= count; i += 2, p += 8) {
        uint64_t pair;
        std::memcpy(&pair, p, 8);
        pair = std::rotr(__builtin_bswap64(pair), 32);
        std::memcpy(values + i, &pair, 8);
      }
    }
    for (; i < count; ++i, p += 4)
      values[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
    return count;
  }
  std::size_t read = 0;
  while (read < count && Read(values[read])) ++read;
  return read;
}

bool SaveStream::writeEntry(const void* record, unsigned size) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  if (!text()) {
    emit(bytes, size);
    return true;
  }
  char pair[2];
  for (unsigned i = size; i-- > 0;) {
    pair[0] = kHex[bytes[i] >> 4];
    pair[1] = kHex[bytes[i] & 0xF];
    emit(pair, 2);
  }
  return true;
}

const uint8_t* SaveStream::takeEntries(unsigned size, uint32_t count) {
  if (m_failed) return nullptr;
  if (text()) return fail("records of a text stream are read one by one"), nullptr;
  const uint64_t bytes = uint64_t{size} * count;
  const uint8_t* run = bytes <= m_reader.Remaining() ? m_reader.View(static_cast<std::size_t>(bytes)) : nullptr;
  if (run == nullptr && bytes != 0) fail("the stream ends inside a record of %u bytes", size);
  return run;
}

bool SaveStream::readEntry(void* record, unsigned size) {
  if (m_failed) return false;
  auto* bytes = static_cast<uint8_t*>(record);
  if (!text()) return m_reader.Bytes(bytes, size) || fail("the stream ends inside a record of %u bytes", size);
  if (size == 0) return true;
  if (!canHold(size, 1)) return fail("the stream ends inside a record of %u bytes", size);
  std::vector<char> digits(2 * static_cast<std::size_t>(size));
  if (!readFilteredBytes(digits.data(), 2 * size)) return false;
  std::vector<uint8_t> decoded(size);
  for (unsigned i = 0; i < size; ++i) {
    const int high = getNibbleHex(digits[2 * i]);
    const int low = getNibbleHex(digits[2 * i + 1]);
    if (high < 0 || low < 0) return fail("\nInvalid nibble value!!!");
    decoded[size - 1 - i] = static_cast<uint8_t>(high << 4 | low);
  }
  std::memcpy(bytes, decoded.data(), size);
  return true;
}

void SaveStream::Write(const char* text) {
  if (text == nullptr) text = "";
  std::size_t length = std::strlen(text);
  if (length >= STRING_BUFFER) {
    // The string is shown by its start: the whole would fill the report.
    dbTracef("%.100s : string is too long, truncated to %d", text, int(STRING_BUFFER));
    length = STRING_BUFFER - 1;
  }
  emit(text, length);
  emit("", 1);
}

void SaveStream::Write(const wchar_t* text) {
  if (text == nullptr) text = L"";
  std::size_t length = std::wcslen(text);
  if (length >= STRING_BUFFER) {
    std::string narrow;
    for (const wchar_t* c = text; *c != 0; ++c) narrow += static_cast<char>(*c);
    dbTracef("%.100s : string is too long, truncated to %d", narrow.c_str(), int(STRING_BUFFER));
    length = STRING_BUFFER - 1;
  }
  std::vector<uint8_t> units(2 * (length + 1));
  ByteWriter out(units.data(), units.size());
  // Characters beyond the 16-bit plane keep their low 16 bits.
  for (std::size_t i = 0; i < length; ++i) out.U16BE(static_cast<uint16_t>(text[i]));
  out.U16BE(0);
  emit(units.data(), units.size());
}

bool SaveStream::Read(char* buffer) {
  if (m_failed) return false;
  const std::size_t start = m_reader.Position();
  for (unsigned i = 0; i < STRING_BUFFER; ++i) {
    uint8_t byte = 0;
    if (!readByte(byte)) return fail("the stream ends inside a string");
    buffer[i] = static_cast<char>(byte);
    if (byte == 0) return true;
  }
  buffer[STRING_BUFFER - 1] = '\0';
  return fail("a string at byte %zu is longer than %u characters", start, STRING_BUFFER - 1);
}

bool SaveStream::Read(std::string* text) {
  char buffer[STRING_BUFFER];
  if (!Read(buffer)) return false;
  *text = buffer;
  return true;
}

bool SaveStream::Read(wchar_t* buffer) {
  if (m_failed) return false;
  const std::size_t start = m_reader.Position();
  for (unsigned i = 0; i < STRING_BUFFER; ++i) {
    if (m_reader.Remaining() < 2) return fail("the stream ends inside a wide string");
    const uint16_t unit = m_reader.U16BE();
    buffer[i] = static_cast<wchar_t>(unit);
    if (unit == 0) return true;
  }
  buffer[STRING_BUFFER - 1] = L'\0';
  return fail("a wide string at byte %zu is longer than %u characters", start, STRING_BUFFER - 1);
}

bool SaveStream::Read(std::wstring* text) {
  wchar_t buffer[STRING_BUFFER];
  if (!Read(buffer)) return false;
  *text = buffer;
  return true;
}

uint32_t SaveStream::getCRC() const {
  switch (m_type) {
    case SST_Memory: {
      CRC crc;
      if (m_image.size() > 0) crc.AddValues(m_image.data(), m_image.size());
      return crc.GetCRC();
    }
    case SST_CRC:
    case SST_MemoryCRC:
      return m_crc.GetCRC();
    case SST_ReadFile:
      break;
  }
  return 0;
}

unsigned SaveStream::getCursorPos() const {
  switch (m_type) {
    case SST_ReadFile:
      return static_cast<unsigned>(m_reader.Position());
    case SST_CRC:
      return m_crcBytes;
    default:
      return static_cast<unsigned>(m_image.position());
  }
}

void SaveStream::setCursorPos(unsigned position) {
  if (m_type == SST_ReadFile) {
    m_reader.Seek(position);
  } else if (m_type != SST_CRC) {
    m_image.seek(position);
  }
}

std::span<const uint8_t> SaveStream::input() const {
  if (m_inputInImage) return {m_image.data(), m_reader.Size()};
  return {m_input.data(), m_input.size()};
}

const std::vector<uint8_t>& SaveStream::bytes() const {
  if (m_type == SST_ReadFile) {
    if (!m_inputInImage) return m_input;
    if (m_flat.size() != m_reader.Size()) m_flat.assign(m_image.data(), m_image.data() + m_reader.Size());
    return m_flat;
  }
  if (m_flatStale) {
    m_flat.clear();
    m_flat.reserve(m_image.size());
    adviseLargePages(m_flat.data(), m_flat.capacity());
    if (m_image.size() > 0) m_flat.insert(m_flat.end(), m_image.data(), m_image.data() + m_image.size());
    m_flatStale = false;
  }
  return m_flat;
}

namespace {

// A reservation an ended image left for the next one. Its pages stay with the process until
// the system runs short of memory (they are marked free to take), so that the next save
// writes into pages it has instead of waiting for fresh ones to be zeroed: on a virtual
// machine a large image's first touch cost about a tenth of its save. The bytes it holds are
// never read: an image reads only what it wrote.
struct SpareImage {
  uint8_t* base = nullptr;
  std::size_t committed = 0;
};
std::mutex s_spareLock;
SpareImage s_spare;

SpareImage TakeSpareImage() {
  const std::lock_guard<std::mutex> lock(s_spareLock);
  return std::exchange(s_spare, SpareImage{});
}

}  // namespace

void SaveStream::Image::Unmap::operator()(uint8_t* base) const {
  {
    const std::lock_guard<std::mutex> lock(s_spareLock);
    if (s_spare.base == nullptr) {
      if (committed > 0) ::madvise(base, committed, MADV_FREE);
      s_spare = SpareImage{base, committed};
      return;
    }
  }
  ::munmap(base, RESERVED_BYTES);
}

void SaveStream::Image::seek(std::size_t position) {
  if (m_failed || position > m_size) {
    m_failed = true;
    return;
  }
  m_position = position;
  m_cursor = m_base.get() + position;
  m_room = m_committed - position;
}

void SaveStream::Image::writeAcross(const uint8_t* data, std::size_t size) {
  if (m_failed) return;
  if (size > RESERVED_BYTES - m_position) {
    m_failed = true;
    m_overflowed = true;
    return;
  }
  const std::size_t end = m_position + size;
  commit(end);
  m_cursor = m_base.get() + m_position;
  std::memcpy(m_cursor, data, size);
  m_cursor += size;
  m_position = end;
  m_room = m_committed - end;
  if (m_position > m_size) m_size = m_position;
}

uint8_t* SaveStream::Image::room(std::size_t size) {
  if (m_failed || m_position != 0 || size > RESERVED_BYTES) return nullptr;
  commit(size);
  return m_base.get();
}

void SaveStream::Image::commit(std::size_t end) {
  if (m_base == nullptr) {
    const SpareImage spare = TakeSpareImage();
    if (spare.base != nullptr) {
      m_base.reset(spare.base);
      m_committed = spare.committed;
      m_base.get_deleter().committed = m_committed;
    }
  }
  if (m_base == nullptr) {
    // Address space only, placed on a large-page boundary so that every 2 MiB filled costs
    // one fault; the pages count against the system's memory as they are committed below.
    void* area = ::mmap(nullptr, RESERVED_BYTES + kLargePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t base = (start + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
    if (base > start) ::munmap(area, base - start);
    if (start + kLargePage > base) ::munmap(reinterpret_cast<void*>(base + RESERVED_BYTES), start + kLargePage - base);
    m_base.reset(reinterpret_cast<uint8_t*>(base));
    adviseLargePages(m_base.get(), RESERVED_BYTES);
  }
  if (end > m_committed) {
    // Doubling keeps the calls few; whole large pages keep them whole.
    const std::size_t grown = std::min(RESERVED_BYTES, (std::max(end, 2 * m_committed) + kLargePage - 1) & ~(kLargePage - 1));
    if (::mprotect(m_base.get() + m_committed, grown - m_committed, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
    m_committed = grown;
    m_base.get_deleter().committed = grown;
  }
}

bool SaveStream::writeToDisk(const char* path) {
  if (m_type != SST_Memory && m_type != SST_MemoryCRC) return true;
  // An image cut short at its limit is no save: the old file stays.
  if (m_image.overflowed()) return false;
  char real[FILEPATH_SIZE];
  if (!resolve(path, SM_Write, real)) return false;
  ReplacementFile file(real);
  if (!file.IsOpen()) return false;
  if (!writeGzip(file, m_image.data(), m_image.size())) return false;
  return file.Commit();
}
