#pragma once
// SaveStream: the byte stream under every save image (save files, the in-memory images of the
// synchronisation checks and their CRC-only variant). It writes and reads typed values, named
// tokens that mark where things begin, spaces and line ends, in hexadecimal text (for dumps
// people read) or raw big-endian binary (for save files).
//
// A save file is outside input (players share them): a read that finds damaged or missing
// bytes never ends the program. It fails the stream instead: the first failure is traced with
// its message (and the file's path) and kept, and every later read fails at once, so a load
// fails as a whole and its caller reports it. Main thread only.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/byteio.h"
#include "core/crc.h"
#include "core/math/vector.h"
#include "core/streams/bytestream.h"

/// How values are encoded.
enum SaveStreamWriteMode : int32_t {
  SSWM_Text = 1,    ///< hexadecimal text
  SSWM_Binary = 2,  ///< raw binary, multi-byte numbers big-endian
};

/// What holds the stream's bytes.
enum SaveStreamType : int32_t {
  SST_ReadFile = 0,   ///< reading: a whole gzip (or plain) file, decompressed into memory
  SST_Memory = 1,     ///< writing into memory
  SST_CRC = 2,        ///< writing into a CRC only; tokens are not written at all
  SST_MemoryCRC = 3,  ///< writing into memory, with a CRC of every value, space and line end
};

/// The value of one uppercase hexadecimal digit; -1 for anything else (lower case included).
int getNibbleHex(char digit);

class SaveStream {
 public:
  /// Token names are cut at this many characters.
  static constexpr unsigned TOKEN_CAPACITY = 50;
  /// Strings are stored with at most STRING_BUFFER - 1 characters; readers hold STRING_BUFFER.
  static constexpr unsigned STRING_BUFFER = 1024;
  /// A file that decompresses to more than this is refused (real saves are a few MiB).
  static constexpr unsigned long MAX_FILE_BYTES = 512ul << 20;

  /// Opens the stream. path (aliased) is used by SST_ReadFile only: a file that does not
  /// resolve, open or decompress gives an empty stream. The StreamMode is not consulted.
  SaveStream(const char* path, StreamMode mode, SaveStreamType type, SaveStreamWriteMode writeMode);
  /// A reading stream over bytes already in memory (uncompressed), named name in reports.
  SaveStream(std::vector<uint8_t> bytes, SaveStreamWriteMode writeMode, const char* name = "");
  SaveStream(const SaveStream&) = delete;
  SaveStream& operator=(const SaveStream&) = delete;

  /// Writes name and ":" (nothing for SST_CRC, never to the CRC side); true.
  bool writeToken(const char* name) { return name == nullptr || writeToken(name, std::strlen(name)); }
  /// writeToken of a name of length characters (a table's key, whose length is known).
  bool writeToken(const char* name, std::size_t length) {
    if (m_type == SST_Memory || m_type == SST_MemoryCRC) {
      m_image.writeToken(name, length);
      m_flatStale = true;
    }
    return true;
  }
  /// Reads the next token's name (separators skipped, cut at capacity characters) into buffer,
  /// which holds capacity + 1. False at the end of the stream or once the stream has failed; a
  /// ":" with no name before it fails the stream.
  bool getNextToken(char* buffer, unsigned capacity);
  /// Whether the next token, past any separators, is name written whole (its characters, then
  /// ":"): it is then read, as getNextToken would read it. Otherwise nothing is read.
  bool takeToken(const char* name);
  /// takeToken of a name of length characters that getNextToken reads back as it is (at most
  /// TOKEN_CAPACITY characters, none of them a separator or ":"), as a table's key is.
  bool takeKey(const char* name, std::size_t length);
  /// Whether name is one getNextToken reads back as it is.
  static bool plainToken(const char* name);
  /// Text mode: " "; binary mode: nothing.
  void writeSpace() {
    if (text()) emit(" ", 1);
  }
  /// Text mode: a line feed; binary mode: 00 00 0A 0D.
  void writeNewLine() {
    static constexpr uint8_t kBinaryLineEnd[4] = {0x00, 0x00, 0x0A, 0x0D};
    if (text()) {
      emit("\n", 1);
    } else {
      emit(kBinaryLineEnd, 4);
    }
  }

  void Write(unsigned int value);
  void Write(unsigned char value);
  void Write(float value);
  void Write(const vector3& value);
  void Write(const vector4& value);
  /// Reads fail (value unchanged, stream failed) when the stream ends or holds no number there.
  bool Read(unsigned int& value);
  bool Read(unsigned char& value);
  bool Read(float& value);
  bool Read(vector3& value);
  bool Read(vector4& value);
  /// count numbers, as count calls of Write(unsigned int) write them, in one piece.
  void writeNumbers(const uint32_t* values, std::size_t count);
  /// Reads up to count numbers into values, as count calls of Read(unsigned int&) read them
  /// one after another; returns how many were read (fewer only once the stream has failed, with
  /// the failure the failing call meets).
  std::size_t readNumbers(uint32_t* values, std::size_t count);

  /// A raw record of size bytes, given in file order (multi-byte fields big-endian): binary
  /// mode writes them in order, text mode as two digits each from the last byte to the first.
  bool writeEntry(const void* record, unsigned size);
  /// Reads a record written by writeEntry back into file order; false when it is not there.
  bool readEntry(void* record, unsigned size);
  /// Whether records are stored as their bytes (else as hexadecimal digits).
  bool binary() const { return !text(); }
  /// Room for the next size bytes of a binary memory image, in place, for the caller to fill
  /// with records in file order before anything else is written; null when the stream is not
  /// such an image or the room is not at hand (writeEntry then takes the bytes).
  uint8_t* placeEntries(std::size_t size) {
    if (m_type != SST_Memory || text()) return nullptr;
    uint8_t* room = m_image.place(size);
    if (room != nullptr) m_flatStale = true;
    return room;
  }
  /// A binary stream's next count records of size bytes, in place, in file order, moving past
  /// them; null, the stream failed, when fewer remain.
  const uint8_t* takeEntries(unsigned size, uint32_t count);

  /// A narrow string and its terminator, cut to 1,023 characters with a trace; null is "".
  void Write(const char* text);
  /// A wide string as 16-bit units (each character's low 16 bits) and a zero unit, cut as above.
  void Write(const wchar_t* text);
  /// Reads a string into a buffer of STRING_BUFFER units; false when the stream ends first or
  /// the string does not fit.
  bool Read(char* buffer);
  bool Read(std::string* text);
  bool Read(wchar_t* buffer);
  bool Read(std::wstring* text);

  /// SST_Memory: CRC-32 of every byte written, tokens included; SST_CRC and SST_MemoryCRC: the
  /// running CRC of everything but tokens; SST_ReadFile: 0.
  uint32_t getCRC() const;
  /// The position in the memory bytes (the bytes written for SST_CRC).
  unsigned getCursorPos() const;
  /// Moves within the memory bytes; nothing for SST_CRC.
  void setCursorPos(unsigned position);
  /// Stores a memory image as one gzip member (a fast level) at the aliased path, through a temporary
  /// file renamed over the target only when whole; true for SST_CRC and SST_ReadFile without
  /// writing. False, the old file kept, when the path does not resolve or the write fails.
  bool writeToDisk(const char* path);
  /// Text mode: skips separators, then takes exactly count characters as they come.
  bool readFilteredBytes(char* out, unsigned count);

  /// Records a failure of the stream (the first one is traced and kept); returns false.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool failed() const { return m_failed; }
  /// The first failure's message, empty while none.
  const std::string& failure() const { return m_failure; }
  /// Whether count elements of valueBytes encoded bytes (numbers: twice as many characters in
  /// text mode) plus rawBytes unencoded bytes each can still be in the stream.
  bool canHold(uint64_t count, unsigned valueBytes, unsigned rawBytes = 0) const;
  /// True when a reading stream has no bytes left.
  bool atEnd() const { return m_reader.Remaining() == 0; }

  SaveStreamType type() const { return m_type; }
  SaveStreamWriteMode writeMode() const { return m_writeMode; }
  /// The bytes of a memory stream (written or read). A written image is gathered into one
  /// buffer at the first call after a write, and the reference holds until the next write.
  const std::vector<uint8_t>& bytes() const;
  /// The bytes a reading stream reads, where they lie (bytes() may copy them).
  std::span<const uint8_t> input() const;
  /// The path the stream was opened with (reports name it).
  const std::string& path() const { return m_path; }

 private:
  // The bytes of a memory stream in one stretch of address space reserved at the first write,
  // whose pages the system gives as they are first written. An image grows to many megabytes a
  // few bytes at a time: a growing buffer would copy what is written at each growth and touch
  // fresh pages twice over; and the compressor takes the image whole, in place.
  class Image {
   public:
    // The most an image holds: no reader takes a larger one. A write past it fails the image.
    static constexpr std::size_t RESERVED_BYTES = MAX_FILE_BYTES;
    void write(const void* data, std::size_t size) {
      if (size <= m_room && !m_failed) {
        // Most writes are numbers of four bytes: copied as such, not through a call.
        if (size == 4) {
          std::memcpy(m_cursor, data, 4);
        } else {
          std::memcpy(m_cursor, data, size);
        }
        m_cursor += size;
        m_room -= size;
        m_position += size;
        if (m_position > m_size) m_size = m_position;
      } else {
        writeAcross(static_cast<const uint8_t*>(data), size);
      }
    }
    // The next size bytes, to be filled by the caller; null unless they are writable now.
    uint8_t* place(std::size_t size) {
      if (size > m_room || m_failed) return nullptr;
      uint8_t* at = m_cursor;
      m_cursor += size;
      m_room -= size;
      m_position += size;
      if (m_position > m_size) m_size = m_position;
      return at;
    }
    // A token's name and its ":" in one piece.
    void writeToken(const char* name, std::size_t length) {
      if (length < m_room && !m_failed) {
        std::memcpy(m_cursor, name, length);
        m_cursor[length] = ':';
        m_cursor += length + 1;
        m_room -= length + 1;
        m_position += length + 1;
        if (m_position > m_size) m_size = m_position;
      } else {
        write(name, length);
        write(":", 1);
      }
    }
    // Moves to position (up to size()); a position past the end fails the image, after which
    // writes are dropped, as a writer that was sought out of its bytes does.
    void seek(std::size_t position);
    std::size_t position() const { return m_position; }
    std::size_t size() const { return m_size; }
    // The written bytes (null when there are none).
    const uint8_t* data() const { return m_base.get(); }
    // Whether a write went past RESERVED_BYTES: the bytes are not the image.
    bool overflowed() const { return m_overflowed; }
    // The first size bytes of an image nothing was written to yet, writable in place and
    // keeping what was put there at an earlier call: a reader fills them. Null past
    // RESERVED_BYTES. Their contents are whatever the pages held until they are written.
    uint8_t* room(std::size_t size);

   private:
    void writeAcross(const uint8_t* data, std::size_t size);
    // Makes the reservation (or takes the spare one) and its first end bytes writable.
    void commit(std::size_t end);
    // Leaves the reservation to the next image when none is kept yet, else gives it back.
    struct Unmap {
      std::size_t committed;  // the image's writable bytes
      void operator()(uint8_t* base) const;
    };
    std::unique_ptr<uint8_t[], Unmap> m_base{nullptr, Unmap{0}};
    uint8_t* m_cursor = nullptr;  // the position's byte
    std::size_t m_room = 0;       // bytes from the cursor to the end of the writable pages
    std::size_t m_committed = 0;  // bytes of the reservation made writable
    std::size_t m_position = 0;
    std::size_t m_size = 0;  // the furthest byte written
    bool m_failed = false;
    bool m_overflowed = false;
  };

  bool text() const { return m_writeMode == SSWM_Text; }
  // Sends encoded value bytes to the primary stream and the CRC side. A save emits millions of
  // numbers a few bytes at a time into its image: that case is inline.
  void emit(const void* data, std::size_t size) {
    if (m_type == SST_Memory) {
      m_image.write(data, size);
      m_flatStale = true;
    } else {
      emitElse(data, size);
    }
  }
  void emitElse(const void* data, std::size_t size);
  void writeNumber(uint32_t value, unsigned bytes);
  bool readNumber(uint32_t& value, unsigned bytes);
  bool readByte(uint8_t& byte);

  SaveStreamType m_type;
  SaveStreamWriteMode m_writeMode;
  std::string m_path;
  Image m_image;                 // SST_Memory, SST_MemoryCRC
  mutable std::vector<uint8_t> m_flat;  // bytes() of m_image, while m_flatStale is false
  mutable bool m_flatStale = false;
  std::vector<uint8_t> m_input;  // SST_ReadFile
  bool m_inputInImage = false;   // SST_ReadFile: the bytes lie in m_image instead
  ByteReader m_reader;           // over the bytes read
  CRC m_crc;                     // SST_CRC (primary) and SST_MemoryCRC (side)
  uint32_t m_crcBytes = 0;       // SST_CRC: bytes written
  bool m_failed = false;
  std::string m_failure;
};
