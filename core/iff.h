#pragma once
// IFF: the program's chunked data files. A reader attaches a ByteStream, registers handlers
// for the chunk ids and kinds it understands and calls parse; the walk calls each chunk's
// handler with an IFFChunk through which it reads the payload. A FORM's handler registers the
// handlers of the chunks inside and calls parse again; those registrations vanish when it
// returns. The writer side opens and closes nested chunks and fills in their sizes.
//
// Chunk headers (ids, sizes, NRML versions) are stored most significant byte first, payload
// numbers least significant byte first; there is no padding.
//
// Failures: a file is outside input. A truncated header, a chunk that runs past its container
// or the stream, chunks nested deeper than IFF_MAX_DEPTH, a handler found fewer times than its
// minimum, or a string that does not fit writes a trace naming the stream, ends the walk of that level with IFF_PARSE_ERROR and marks
// the parse as failed (hasFailed); nothing here is fatal. Writers answer false.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/bytestream.h"

/// Kind of a chunk: the header word of FORM and NRML chunks, 0 for a data chunk.
using IFFType = uint32_t;
inline constexpr IFFType IFF_FORM = 0x464F524D;
inline constexpr IFFType IFF_NRML = 0x4E524D4C;
inline constexpr IFFType IFF_DATA = 0;

/// Size of a chunk still open for writing.
inline constexpr uint32_t IFF_OPEN_SIZE = 0xFFFFFFFF;

/// Result of a parse level that ended on bad input.
inline constexpr int IFF_PARSE_ERROR = -1;

/// Deepest nesting of chunks whose handlers run at once: each level is a native call frame of
/// parse and its handler, so a file may not choose the depth.
inline constexpr int IFF_MAX_DEPTH = 64;

/// The id word of four characters, first character most significant.
constexpr uint32_t IFFId(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

class IFF;

/// One chunk being read or written. Chunks the system creates go through their owner's stream
/// at its current position; chunks of the flat form keep their payload in data.
class IFFChunk {
 public:
  IFFChunk(IFF* owner, bool streamed) : owner(owner), streamed(streamed) {}
  virtual ~IFFChunk() = default;
  IFFChunk(const IFFChunk&) = delete;
  IFFChunk& operator=(const IFFChunk&) = delete;

  /// Writes one byte: 0xFF for true, 0 for false.
  virtual bool write(bool value);
  /// Reads one byte; any non-zero byte is true. False when it cannot be read.
  virtual bool read(bool& value);
  /// Writes a 32-bit length and the bytes; true when both were written fully.
  virtual bool write(const std::string& value);
  /// Reads a string, ending the result at its first zero byte; false (no report) when the length
  /// or the bytes cannot be read or the length exceeds what remains of the chunk.
  virtual bool read(std::string& value);
  /// Reads a string into a new terminated array; false with a trace when it cannot be read or
  /// its length exceeds what remains of the chunk.
  virtual bool read(std::unique_ptr<char[]>& value);
  /// Reads a string into buffer (capacity bytes) and terminates it; the length must be below
  /// capacity and within the chunk. False with a trace otherwise (buffer then holds an empty
  /// text when capacity > 0).
  virtual bool read(int capacity, char* buffer);
  /// Reads one 16-bit code unit.
  virtual bool read(wchar_t& value);
  /// Copies count * size bytes into the payload array at the cursor, overwriting and extending it.
  virtual bool _write(const void* p, unsigned count, unsigned size);
  /// Copies count * size bytes out of the payload array at the cursor; false past its end.
  virtual bool _read(void* p, unsigned count, unsigned size);
  /// Reads count little-endian elements of size bytes in host order; false when they are not
  /// all inside the chunk.
  bool read(void* p, unsigned count, unsigned size);

  uint32_t start = 0;               ///< stream position just after the size word
  uint32_t size = IFF_OPEN_SIZE;    ///< payload size as the header declares it
  uint32_t id = 0;                  ///< the id (a FORM's form id, an NRML's chunk id)
  IFFType kind = IFF_DATA;
  uint32_t version = 0;             ///< NRML chunks only
  std::vector<uint8_t> data;        ///< payload of a flat-form chunk
  uint32_t cursor = 0;              ///< position in data
  IFF* owner;
  bool streamed;                    ///< reads and writes go through the owner's stream

 private:
  bool readBytes(void* p, unsigned count, unsigned size, bool raw);
  bool writeBytes(const void* p, unsigned count, unsigned size, bool raw);
  bool readLength(uint32_t& length);
  /// Bytes left to the end of the chunk (0 when unknown).
  uint32_t remaining() const;
};

/// Reader and writer of one chunked stream (not owned).
class IFF {
 public:
  /// A handler: returns 0 to go on with the next sibling, non-zero to end the level.
  using Callback = int (*)(IFF* iff, IFFChunk* chunk, void* context1, void* context2);

  struct Handler {
    Callback callback = nullptr;
    IFFType kind = IFF_DATA;
    uint32_t id = 0;
    void* context1 = nullptr;
    void* context2 = nullptr;
    int minimum = 0;
    int calls = 0;
  };

  /// One scope of handlers.
  class HandlerList {
   public:
    /// The first handler of the id and kind, or null.
    Handler* findHandler(IFFType kind, uint32_t id) const;
    std::vector<std::unique_ptr<Handler>> handlers;
  };

  /// Chunk records owned by the list.
  class ChunkList {
   public:
    std::vector<std::unique_ptr<IFFChunk>> chunks;
  };

  IFF() = default;
  virtual ~IFF();
  IFF(const IFF&) = delete;
  IFF& operator=(const IFF&) = delete;

  /// Uses stream from now on (not owned); true when it is not null.
  bool attach(ByteStream* stream);
  /// The attached stream's name, "" without one.
  const char* getName() const;

  /// Registers in the current scope (creating the top scope when there is none); an existing
  /// record of the id and kind is overwritten. The call count starts at 0.
  void addHandler(uint32_t id, IFFType kind, Callback callback, void* context1, void* context2, int minimum);
  /// addHandler for a data chunk.
  void addHandler(uint32_t id, Callback callback, void* context1, void* context2, int minimum) {
    addHandler(id, IFF_DATA, callback, context1, context2, minimum);
  }
  /// Handler for every chunk without its own; null removes it. Removed when the outermost parse ends.
  void setDefaultHandler(Callback callback, void* context1, void* context2);
  /// Walks the chunks of the current level; the last handler's result (0 when none ran), or
  /// IFF_PARSE_ERROR when the level ended on bad input.
  int parse();
  /// True when the current (or last) outermost parse met bad input.
  bool hasFailed() const { return m_failed; }
  /// Moves forward count bytes, never past the end of the current chunk (reading streams only).
  void skip(unsigned count);
  /// Bytes to the end of the stream outside any handler; inside, bytes to the end of the
  /// current chunk (negative past it, 0 without one or while it is open for writing).
  int chunkRemain();
  /// The stream's position; 0xFFFFFFFF without a stream.
  unsigned getPosition();

  /// Reads count elements of size bytes; raw elements are big-endian in the file, others
  /// little-endian, converted to host order. False when fewer bytes arrive.
  bool read(void* p, unsigned count, unsigned size, bool raw);
  /// Writes count elements of size bytes in the file order read expects; the caller's buffer
  /// is unchanged. True when all were written.
  bool write(const void* p, unsigned count, unsigned size, bool raw);
  /// Reverses the bytes of each of count elements of 2, 4 or 8 bytes; other sizes stay.
  static void swap(void* p, unsigned count, unsigned size);

  /// Opens a chunk for writing; false without a writable stream, when the header cannot be
  /// written, or when no chunk is open and kind is not FORM.
  bool push(IFFType kind, uint32_t id, uint32_t version);
  bool push(IFFType kind, uint32_t id) { return push(kind, id, 0); }
  /// Opens a data chunk.
  bool push(uint32_t id) { return push(IFF_DATA, id, 0); }
  /// Closes the innermost chunk and writes its size; false without a writable stream or an
  /// open chunk, or when the size cannot be written.
  bool pop();

  /// Reads a file of one FORM header followed by chunks without chunks inside; null when it
  /// does not begin with a FORM. Reading stops at the first header or payload that is cut short.
  std::unique_ptr<ChunkList> load();
  /// Writes such a list back; always 0.
  int save(const ChunkList& list);

  /// The innermost open chunk, or null.
  IFFChunk* currentChunk() const { return m_chunks.empty() ? nullptr : m_chunks.back().get(); }
  /// The attached stream, or null.
  ByteStream* stream() const { return m_stream; }

 private:
  void fail(const char* what, uint64_t position);
  bool _push(IFFType kind, uint32_t id, uint32_t version);
  bool _pop();
  bool writable() const;

  std::vector<std::unique_ptr<IFFChunk>> m_chunks;
  std::vector<std::unique_ptr<HandlerList>> m_scopes;
  ByteStream* m_stream = nullptr;
  HandlerList* m_scope = nullptr;
  std::unique_ptr<Handler> m_default;
  bool m_parsing = false;
  bool m_failed = false;
  int m_depth = 0;
};

/// Reverses the order of n bytes at p.
void SwapReverseEndianness(void* p, unsigned n);
/// Reverses the bytes of every 32-bit word from first up to, not including, last.
void Swap4AllBetween_internal(void* first, void* last);
