/*
 * Reads and writes files made of nested chunks, whose header words are big-endian and whose
 * element data is little-endian. A file can be parsed with handlers that receive streamed chunks,
 * written with push and pop, or held in memory through load and save. The typed reads and writes
 * of a chunk go through readBytes and writeBytes, which choose between the owner's stream and the
 * chunk's own buffer. Parsing and writing share the stack of open chunks and the stream position,
 * so chunks close in the reverse of the order in which they were opened.
 */
#include "core/iff.h"

#include <algorithm>
#include <cstring>

#include "core/byteio.h"
#include "core/debug.h"

namespace {

// Picks one byte of an id for a trace; a byte outside printable ASCII becomes '?', so a damaged id
// cannot put control characters into the text.
char idChar(uint32_t id, int shift) {
  unsigned char c = static_cast<unsigned char>(id >> shift);
  return (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
}

// Reads until len bytes arrived or the stream gives nothing more.
unsigned long readFully(ByteStream& stream, void* dst, unsigned long len) {
  auto* bytes = static_cast<uint8_t*>(dst);
  unsigned long total = 0;
  while (total < len) {
    // A stream may deliver less than asked for, so the loop asks for the rest; 0 ends it, since it
    // would otherwise spin at the end of the stream.
    unsigned long got = stream.Read(bytes + total, len - total);
    if (got == 0) break;
    total += got;
  }
  return total;
}

// Repeats short writes until len bytes are out or the stream takes nothing more; the caller
// detects failure by a total below len.
unsigned long writeFully(ByteStream& stream, const void* src, unsigned long len) {
  auto* bytes = static_cast<const uint8_t*>(src);
  unsigned long total = 0;
  while (total < len) {
    unsigned long put = stream.Write(bytes + total, len - total);
    if (put == 0) break;
    total += put;
  }
  return total;
}

// Turns count elements of size bytes at p, stored in file order (big-endian for raw header
// words, else little-endian), into host numbers in place; other element sizes stay as they are.
void fileToHost(void* p, unsigned count, unsigned size, bool raw) {
  if (size != 2 && size != 4 && size != 8) return;
  auto* bytes = static_cast<uint8_t*>(p);
  // The reader walks the same memory that is being overwritten. This works because element i is
  // read completely before its host value is stored over it.
  ByteReader in(bytes, static_cast<size_t>(count) * size);
  for (unsigned i = 0; i < count; ++i) {
    uint8_t* element = bytes + static_cast<size_t>(i) * size;
    if (size == 2) {
      const uint16_t v = raw ? in.U16BE() : in.U16LE();
      // memcpy rather than a cast, because p need not be aligned for the element type.
      std::memcpy(element, &v, sizeof v);
    } else if (size == 4) {
      const uint32_t v = raw ? in.U32BE() : in.U32LE();
      std::memcpy(element, &v, sizeof v);
    } else {
      const uint64_t v = raw ? in.U64BE() : in.U64LE();
      std::memcpy(element, &v, sizeof v);
    }
  }
}

// The file-order bytes of count host elements of size bytes at p (the reverse of fileToHost).
std::vector<uint8_t> hostToFile(const void* p, unsigned count, unsigned size, bool raw) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  // Starting from a copy leaves the caller's data untouched and already gives the right result for
  // sizes that have no byte order.
  std::vector<uint8_t> file(bytes, bytes + static_cast<size_t>(count) * size);
  if (size != 2 && size != 4 && size != 8) return file;
  ByteWriter out(file.data(), file.size());
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* element = bytes + static_cast<size_t>(i) * size;
    if (size == 2) {
      uint16_t v;
      std::memcpy(&v, element, sizeof v);
      raw ? out.U16BE(v) : out.U16LE(v);
    } else if (size == 4) {
      uint32_t v;
      std::memcpy(&v, element, sizeof v);
      raw ? out.U32BE(v) : out.U32LE(v);
    } else {
      uint64_t v;
      std::memcpy(&v, element, sizeof v);
      raw ? out.U64BE(v) : out.U64LE(v);
    }
  }
  return file;
}

// Computes count * size in 64 bits and refuses what does not fit 32: 65536 elements of 65536 bytes
// make 2^32, which would wrap to 0. On failure bytes is not set.
bool byteCount(unsigned count, unsigned size, unsigned long& bytes) {
  uint64_t product = static_cast<uint64_t>(count) * size;
  if (product > UINT32_MAX) return false;
  bytes = static_cast<unsigned long>(product);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Byte order

void SwapReverseEndianness(void* p, unsigned n) {
  auto* bytes = static_cast<uint8_t*>(p);
  if (!bytes || n < 2) return;
  std::reverse(bytes, bytes + n);
}

void Swap4AllBetween_internal(void* first, void* last) {
  auto* word = static_cast<uint8_t*>(first);
  auto* end = static_cast<uint8_t*>(last);
  if (!word || !end) return;
  // A tail shorter than four bytes stays as it is: of 10 bytes, two words are reversed and the
  // last 2 are left alone.
  for (; end - word >= 4; word += 4) std::reverse(word, word + 4);
}

// Reverses the bytes of the elements whatever the host's byte order, unlike fileToHost, which
// converts from a known file order.
void IFF::swap(void* p, unsigned count, unsigned size) {
  if (size != 2 && size != 4 && size != 8) return;
  auto* bytes = static_cast<uint8_t*>(p);
  for (unsigned i = 0; i < count; ++i) std::reverse(bytes + static_cast<size_t>(i) * size, bytes + static_cast<size_t>(i + 1) * size);
}

// ---------------------------------------------------------------------------------------------
// IFFChunk

bool IFFChunk::readBytes(void* p, unsigned count, unsigned size, bool raw) {
  if (streamed) {
    // Reads stay inside the chunk, so a handler never takes its neighbour's bytes for its own.
    unsigned long bytes = 0;
    return owner && byteCount(count, size, bytes) && bytes <= remaining() && owner->read(p, count, size, raw);
  }
  // A chunk in memory holds its bytes in file order, so they are copied out first and converted in
  // the caller's buffer.
  if (!_read(p, count, size)) return false;
  fileToHost(p, count, size, raw);
  return true;
}

bool IFFChunk::writeBytes(const void* p, unsigned count, unsigned size, bool raw) {
  if (streamed) return owner && owner->write(p, count, size, raw);
  unsigned long bytes = 0;
  if (!byteCount(count, size, bytes)) return false;
  const std::vector<uint8_t> file = hostToFile(p, count, size, raw);
  return _write(file.data(), count, size);
}

bool IFFChunk::read(void* p, unsigned count, unsigned size) { return readBytes(p, count, size, false); }

bool IFFChunk::write(bool value) {
  // True is stored as 0xFF, while the matching read accepts a byte of any non-zero value as true.
  uint8_t byte = value ? 0xFF : 0;
  return writeBytes(&byte, 1, 1, false);
}

bool IFFChunk::read(bool& value) {
  uint8_t byte = 0;
  if (!readBytes(&byte, 1, 1, false)) return false;
  value = byte != 0;
  return true;
}

// The file holds a 16-bit unit, which is widened to the host's wchar_t; value keeps its old
// content when the read fails.
bool IFFChunk::read(wchar_t& value) {
  uint16_t unit = 0;
  if (!readBytes(&unit, 1, 2, false)) return false;
  value = static_cast<wchar_t>(unit);
  return true;
}

// Stores a 4-byte length and then the characters without a terminator, so "abc" takes 7 bytes.
bool IFFChunk::write(const std::string& value) {
  if (value.size() > UINT32_MAX) return false;
  uint32_t length = static_cast<uint32_t>(value.size());
  if (!writeBytes(&length, 1, 4, false)) return false;
  return length == 0 || writeBytes(value.data(), length, 1, false);
}

// Reads the length word and checks it against what is left of the chunk, so that a forged
// length never makes us allocate or read beyond the data.
bool IFFChunk::readLength(uint32_t& length) {
  return readBytes(&length, 1, 4, false) && length <= remaining();
}

uint32_t IFFChunk::remaining() const {
  if (streamed) {
    int left = owner ? owner->chunkRemain() : 0;
    // The count is negative when the stream stands past the chunk's end; that must become 0 here,
    // because a cast would turn it into a huge allowance.
    return left > 0 ? static_cast<uint32_t>(left) : 0;
  }
  return cursor <= data.size() ? static_cast<uint32_t>(data.size() - cursor) : 0;
}

bool IFFChunk::read(std::string& value) {
  uint32_t length = 0;
  if (!readLength(length)) return false;
  std::string bytes(length, '\0');
  if (length != 0 && !readBytes(bytes.data(), length, 1, false)) return false;
  // Assigning through c_str cuts the text at the first zero byte. A stored length of 5 holding
  // "ab", a zero and "cd" yields "ab", yet the 5 bytes are consumed, so the next read starts in
  // the right place.
  value.assign(bytes.c_str());
  return true;
}

bool IFFChunk::read(std::unique_ptr<char[]>& value) {
  const char* name = owner ? owner->getName() : "";
  uint32_t length = 0;
  if (!readBytes(&length, 1, 4, false)) {
    dbTracef("Can't read length of string.  Bad IFF format ('%s')", name);
    return false;
  }
  // The length comes from the file: check it against the chunk before allocating.
  if (length > remaining()) {
    dbTracef("Can't read string of length %u.  Bad IFF format ('%s')", length, name);
    return false;
  }
  // Widening before adding 1 keeps the room for the terminator from wrapping to 0 at the largest
  // length.
  auto text = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
  if (length != 0 && !readBytes(text.get(), length, 1, false)) {
    dbTracef("Can't read string of length %u.  Bad IFF format ('%s')", length, name);
    return false;
  }
  text[length] = '\0';
  // The caller's pointer is replaced after the text has arrived complete; on failure it keeps what
  // it held.
  value = std::move(text);
  return true;
}

// Reads a length-prefixed string into a fixed buffer. The capacity includes the terminator, so a
// buffer of 16 takes at most 15 characters and a longer string is refused, not cut. After such a
// refusal the length word has been consumed but the characters have not.
bool IFFChunk::read(int capacity, char* buffer) {
  const char* name = owner ? owner->getName() : "";
  // Emptied first, so that a usable buffer holds a terminated string on the failure paths too.
  if (buffer && capacity > 0) buffer[0] = '\0';
  uint32_t length = 0;
  if (!readBytes(&length, 1, 4, false)) {
    dbTracef("Can't read length of string.  Bad IFF format ('%s')", name);
    return false;
  }
  // The test for capacity <= 0 comes before the cast, which would turn a negative capacity into a
  // very large one.
  if (!buffer || capacity <= 0 || length >= static_cast<uint32_t>(capacity)) {
    dbTracef("Trying to read string of length %u into buffer of length %d ('%s')", length, capacity, name);
    return false;
  }
  if (length > remaining() || (length != 0 && !readBytes(buffer, length, 1, false))) {
    buffer[0] = '\0';
    dbTracef("Can't read string of length %u.  Bad IFF format ('%s')", length, name);
    return false;
  }
  buffer[length] = '\0';
  return true;
}

// Writes at the cursor, over existing bytes where there are some, and grows the buffer just as far
// as needed: 4 bytes at cursor 4 in a buffer of 6 extend it to 8. The 32-bit limit on the sum
// keeps cursor from wrapping.
bool IFFChunk::_write(const void* p, unsigned count, unsigned size) {
  unsigned long bytes = 0;
  if (!byteCount(count, size, bytes) || static_cast<uint64_t>(cursor) + bytes > UINT32_MAX) return false;
  if (cursor + bytes > data.size()) data.resize(cursor + bytes);
  if (bytes) std::memcpy(data.data() + cursor, p, bytes);
  cursor += static_cast<uint32_t>(bytes);
  return true;
}

bool IFFChunk::_read(void* p, unsigned count, unsigned size) {
  unsigned long bytes = 0;
  // The cursor is compared with the size before the subtraction, which would wrap if the cursor
  // lay beyond the end. A refused read copies nothing and leaves the cursor in place.
  if (!byteCount(count, size, bytes) || cursor > data.size() || bytes > data.size() - cursor) return false;
  if (bytes) std::memcpy(p, data.data() + cursor, bytes);
  cursor += static_cast<uint32_t>(bytes);
  return true;
}

// ---------------------------------------------------------------------------------------------
// IFF

IFF::Handler* IFF::HandlerList::findHandler(IFFType kind, uint32_t id) const {
  for (const auto& handler : handlers) {
    if (handler->id == id && handler->kind == kind) return handler.get();
  }
  return nullptr;
}

IFF::~IFF() = default;

// Attaching null is allowed and reports false; reads and writes then fail until another stream is
// attached. Open chunks and registered handlers are left as they are.
bool IFF::attach(ByteStream* stream) {
  m_stream = stream;
  return stream != nullptr;
}

const char* IFF::getName() const { return m_stream ? m_stream->GetStreamName() : ""; }

// Registers a handler in the innermost scope. Called from within a FORM's handler, it applies to
// that FORM's contents and disappears with its scope when the handler returns. Registering the
// same kind and id again replaces the record and restarts its count, so a scope holds one handler
// per pair.
void IFF::addHandler(uint32_t id, IFFType kind, Callback callback, void* context1, void* context2, int minimum) {
  if (!m_scope) {
    m_scopes.push_back(std::make_unique<HandlerList>());
    m_scope = m_scopes.back().get();
  }
  Handler* handler = m_scope->findHandler(kind, id);
  if (!handler) {
    m_scope->handlers.push_back(std::make_unique<Handler>());
    handler = m_scope->handlers.back().get();
    handler->id = id;
    handler->kind = kind;
  }
  handler->callback = callback;
  handler->context1 = context1;
  handler->context2 = context2;
  handler->minimum = minimum;
  handler->calls = 0;
}

void IFF::setDefaultHandler(Callback callback, void* context1, void* context2) {
  if (!callback) {
    m_default.reset();
    return;
  }
  // Kept outside the scopes, so it serves chunks at any depth that have no handler of their own.
  // Its minimum is not checked.
  m_default = std::make_unique<Handler>();
  m_default->callback = callback;
  m_default->context1 = context1;
  m_default->context2 = context2;
}

void IFF::fail(const char* what, uint64_t position) {
  dbTracef("IFF -- %s at %llu in '%s'", what, static_cast<unsigned long long>(position), getName());
  m_failed = true;
}

// Walks the chunks of one level. A handler descends by calling parse again, which then works
// inside the handler's chunk. A non-zero handler result stops the level and is returned, unless
// the level itself failed, which gives IFF_PARSE_ERROR.
int IFF::parse() {
  // The outermost call clears the flag; a nested call leaves it, so an earlier failure is still
  // recorded when the whole parse ends.
  if (m_depth == 0 && !m_parsing) m_failed = false;
  m_scope = m_scopes.empty() ? nullptr : m_scopes.back().get();
  int result = 0;
  bool levelFailed = false;

  while (m_stream && result == 0) {
    m_parsing = true;
    const uint64_t position = m_stream->GetPos();
    // The level ends at the end of the stream outside any chunk, else at the current chunk's end.
    uint64_t end = m_stream->GetLen();
    if (m_depth > 0 && currentChunk()) {
      const IFFChunk* outer = currentChunk();
      // A chunk still being written has no known end, so its level counts as finished at once.
      // Otherwise a chunk with start 8 and size 20 ends at 28.
      end = outer->size == IFF_OPEN_SIZE ? position : static_cast<uint64_t>(outer->start) + outer->size;
    }
    // Landing exactly on the end is the normal way out. Beyond it, or with fewer than the 8 bytes
    // of a header left, the level fails.
    if (position == end) break;
    if (position > end) {
      fail("read past the end of its chunk", position);
      levelFailed = true;
      break;
    }
    if (end - position < 8) {
      fail("truncated chunk header", position);
      levelFailed = true;
      break;
    }

    // Nesting comes from the file and costs a recursive call per level through the handlers, so
    // the limit protects the call stack.
    if (m_depth >= IFF_MAX_DEPTH) {
      dbTracef("IFF -- chunks nested deeper than %d at %llu in '%s'", IFF_MAX_DEPTH,
               static_cast<unsigned long long>(position), getName());
      m_failed = true;
      levelFailed = true;
      break;
    }

    auto chunk = std::make_unique<IFFChunk>(this, true);
    uint32_t word = 0;
    uint32_t size = 0;
    if (!read(&word, 1, 4, true) || !read(&size, 1, 4, true)) {
      fail("truncated chunk header", position);
      levelFailed = true;
      break;
    }
    // The size word counts the id of a FORM (4 bytes) and the id and version of an NRML (8 bytes),
    // so a smaller size cannot be valid.
    uint32_t headerRest = word == IFF_FORM ? 4 : (word == IFF_NRML ? 8 : 0);
    // Summed in 64 bits, so a size near the 32-bit limit cannot wrap to a small end and pass the
    // container check.
    const uint64_t chunkEnd = position + 8 + static_cast<uint64_t>(size);
    if (size < headerRest || chunkEnd > end || chunkEnd > UINT32_MAX) {
      dbTracef("IFF -- chunk '%c%c%c%c' of size %u at %llu overruns its container in '%s'", idChar(word, 24),
               idChar(word, 16), idChar(word, 8), idChar(word, 0), size, static_cast<unsigned long long>(position),
               getName());
      m_failed = true;
      levelFailed = true;
      break;
    }
    if (word == IFF_FORM) {
      chunk->kind = IFF_FORM;
      if (!read(&chunk->id, 1, 4, true)) {
        fail("truncated FORM header", position);
        levelFailed = true;
        break;
      }
    } else if (word == IFF_NRML) {
      chunk->kind = IFF_NRML;
      if (!read(&chunk->id, 1, 4, true) || !read(&chunk->version, 1, 4, true)) {
        fail("truncated NRML header", position);
        levelFailed = true;
        break;
      }
    } else {
      chunk->kind = IFF_DATA;
      chunk->id = word;
    }
    // The start lies just after the size word, before the id of a FORM. With size 20 at position 0
    // the start is 8 and the end 28, and 16 bytes remain once the id has been read.
    chunk->start = static_cast<uint32_t>(position + 8);
    chunk->size = size;

    IFFChunk* current = chunk.get();
    // The chunk goes on the stack before its handler runs, because chunkRemain and a nested parse
    // take their limits from the current chunk.
    m_chunks.push_back(std::move(chunk));
    ++m_depth;

    Handler* handler = m_scope ? m_scope->findHandler(current->kind, current->id) : nullptr;
    if (!handler) handler = m_default.get();
    if (handler) {
      const bool isForm = current->kind == IFF_FORM;
      if (isForm) {
        // A fresh list keeps the handlers for a FORM's contents apart from those of the
        // surrounding level. Other kinds open no scope, so a parse from their handlers uses the
        // surrounding list.
        m_scopes.push_back(std::make_unique<HandlerList>());
        m_scope = m_scopes.back().get();
      }
      // The handler may replace its own record (or the default handler) while it runs.
      ++handler->calls;
      Callback callback = handler->callback;
      void* context1 = handler->context1;
      void* context2 = handler->context2;
      result = callback ? callback(this, current, context1, context2) : 0;
      if (isForm) {
        m_scopes.pop_back();
        // Taken from the stack again, because the handler's own calls to parse or addHandler may
        // have changed m_scope.
        m_scope = m_scopes.empty() ? nullptr : m_scopes.back().get();
      }
    }

    --m_depth;
    m_chunks.pop_back();
    // Moves to the chunk's end however much the handler read, which also skips chunks without a
    // handler. There is no padding: a chunk of size 5 at position 0 ends at 13, and the next
    // header is expected there.
    if (!m_stream->SetPos(static_cast<unsigned long>(chunkEnd))) {
      fail("cannot move to the end of a chunk", chunkEnd);
      levelFailed = true;
      break;
    }
  }

  // Minimums are checked after an early stop as well, and an unmet one takes precedence over the
  // handler's result.
  if (m_scope) {
    for (const auto& handler : m_scope->handlers) {
      if (handler->calls >= handler->minimum) continue;
      uint32_t id = handler->id;
      dbTracef("Found %d < %d '%c%c%c%c' chunks in '%s'.", handler->calls, handler->minimum, idChar(id, 24),
               idChar(id, 16), idChar(id, 8), idChar(id, 0), getName());
      m_failed = true;
      levelFailed = true;
    }
  }

  if (m_depth == 0) {
    // The default handler lasts for one outermost parse and has to be set again before the next;
    // the outermost scope's handlers stay registered.
    m_default.reset();
    m_parsing = false;
  }
  return levelFailed ? IFF_PARSE_ERROR : result;
}

// Moves forward within the current chunk while reading, at most to its end: with 10 bytes left, a
// request for 50 moves 10.
void IFF::skip(unsigned count) {
  if (!m_stream || !(m_stream->GetStreamMode() & SM_Read) || !currentChunk()) return;
  int remain = chunkRemain();
  if (remain <= 0) return;
  unsigned step = std::min(count, static_cast<unsigned>(remain));
  m_stream->SetPos(m_stream->GetPos() + step);
}

// Outside a parse this is the rest of the stream, because m_depth counts parse levels and not
// chunks opened by push. Inside, it is the rest of the current chunk, negative once the position
// has passed its end, and 0 for a chunk whose size is still open.
int IFF::chunkRemain() {
  if (!m_stream) return 0;
  if (m_depth == 0) {
    uint64_t length = m_stream->GetLen();
    uint64_t position = m_stream->GetPos();
    uint64_t left = length > position ? length - position : 0;
    return static_cast<int>(std::min<uint64_t>(left, INT32_MAX));
  }
  const IFFChunk* chunk = currentChunk();
  if (!chunk || chunk->size == IFF_OPEN_SIZE) return 0;
  int64_t left = static_cast<int64_t>(chunk->start) + chunk->size - static_cast<int64_t>(m_stream->GetPos());
  return static_cast<int>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
}

// Position 0 is valid, so the missing stream is reported by the largest value instead.
unsigned IFF::getPosition() { return m_stream ? static_cast<unsigned>(m_stream->GetPos()) : 0xFFFFFFFFu; }

bool IFF::read(void* p, unsigned count, unsigned size, bool raw) {
  unsigned long bytes = 0;
  if (!m_stream || !byteCount(count, size, bytes)) return false;
  // Nothing to read is a success even with a null pointer. When a longer read falls short, p may
  // hold part of the data in file order, and the stream has moved on.
  if (bytes == 0) return true;
  if (!p || readFully(*m_stream, p, bytes) != bytes) return false;
  fileToHost(p, count, size, raw);
  return true;
}

bool IFF::write(const void* p, unsigned count, unsigned size, bool raw) {
  unsigned long bytes = 0;
  if (!m_stream || !byteCount(count, size, bytes)) return false;
  if (bytes == 0) return true;
  if (!p) return false;
  // Elements without a byte order go straight to the stream, which spares the copy that hostToFile
  // makes.
  if (size != 2 && size != 4 && size != 8) return writeFully(*m_stream, p, bytes) == bytes;
  const std::vector<uint8_t> file = hostToFile(p, count, size, raw);
  return writeFully(*m_stream, file.data(), bytes) == bytes;
}

bool IFF::writable() const { return m_stream && (m_stream->GetStreamMode() & SM_Write); }

bool IFF::push(IFFType kind, uint32_t id, uint32_t version) {
  if (!writable()) return false;
  // The outermost chunk of a written file must be a FORM; other kinds need a chunk already open
  // around them.
  if (m_chunks.empty() && kind != IFF_FORM) return false;
  return _push(kind, id, version);
}

bool IFF::_push(IFFType kind, uint32_t id, uint32_t version) {
  uint64_t position = m_stream->GetPos();
  if (position + 8 > UINT32_MAX) return false;
  auto chunk = std::make_unique<IFFChunk>(this, true);
  chunk->start = static_cast<uint32_t>(position + 8);
  chunk->size = IFF_OPEN_SIZE;
  chunk->id = id;
  chunk->kind = kind;
  chunk->version = version;

  // The size is unknown until the contents have been written, so the marker holds its place in the
  // header and _pop overwrites it.
  const uint32_t placeholder = IFF_OPEN_SIZE;
  bool written;
  if (kind == IFF_FORM) {
    written = write(&IFF_FORM, 1, 4, true) && write(&placeholder, 1, 4, true) && write(&id, 1, 4, true);
  } else if (kind == IFF_NRML) {
    written = write(&IFF_NRML, 1, 4, true) && write(&placeholder, 1, 4, true) && write(&id, 1, 4, true) &&
              write(&version, 1, 4, true);
  } else {
    written = write(&id, 1, 4, true) && write(&placeholder, 1, 4, true);
  }
  // A header cut short is not a chunk: nothing is opened.
  if (!written) return false;
  m_chunks.push_back(std::move(chunk));
  return true;
}

bool IFF::pop() {
  if (!writable() || m_chunks.empty()) return false;
  return _pop();
}

// Closes the innermost chunk by going back to fill in its size. A chunk whose header began at 100
// has start 108 and its size word at 104; with the stream at 150, the size is 42. The stream then
// returns to the end, so that the next write follows the contents. The chunk leaves the stack even
// when this fails.
bool IFF::_pop() {
  std::unique_ptr<IFFChunk> chunk = std::move(m_chunks.back());
  m_chunks.pop_back();
  uint64_t end = m_stream->GetPos();
  // A size equal to the marker is refused along with larger ones, since it would read as a chunk
  // still open.
  if (end < chunk->start || end - chunk->start >= IFF_OPEN_SIZE) return false;
  uint32_t size = static_cast<uint32_t>(end - chunk->start);
  return m_stream->SetPos(chunk->start - 4) && write(&size, 1, 4, true) && m_stream->SetPos(static_cast<unsigned long>(end));
}

// Reads the chunks from the current position into one flat list. A FORM contributes its header,
// and the chunks inside it follow as separate entries. Running out of headers is the normal end; a
// chunk cut short also ends the loop, and those read before it are returned.
std::unique_ptr<IFF::ChunkList> IFF::load() {
  std::unique_ptr<ChunkList> list;
  if (!m_stream) return list;
  for (;;) {
    uint64_t position = m_stream->GetPos();
    auto chunk = std::make_unique<IFFChunk>(this, false);
    uint32_t word = 0;
    uint32_t size = 0;
    if (!read(&word, 1, 4, true) || !read(&size, 1, 4, true)) break;
    chunk->start = static_cast<uint32_t>(position + 8);
    chunk->size = size;
    if (word == IFF_FORM) {
      if (!read(&chunk->id, 1, 4, true)) break;
      chunk->kind = IFF_FORM;
      list = std::make_unique<ChunkList>();
    } else {
      // The first chunk must be a FORM, since it creates the list that the others are added to.
      if (!list) return nullptr;
      chunk->id = word;
      chunk->kind = word == IFF_NRML ? IFF_NRML : IFF_DATA;
      if (word == IFF_NRML && !read(&chunk->version, 1, 4, true)) break;
      // The size comes from the file: never allocate more than the stream still holds.
      uint64_t length = m_stream->GetLen();
      uint64_t here = m_stream->GetPos();
      // The position is tested first, because the subtraction would wrap if it lay beyond the
      // length.
      if (here > length || size > length - here) break;
      chunk->data.resize(size);
      if (size != 0 && !read(chunk->data.data(), size, 1, true)) break;
    }
    list->chunks.push_back(std::move(chunk));
  }
  return list;
}

int IFF::save(const ChunkList& list) {
  uint64_t total = 0;
  for (const auto& chunk : list.chunks) total += 8 + chunk->data.size();
  // The FORM entry added 8 for its header, but its size must leave those out and include its
  // 4-byte id, hence minus 4. With one data chunk of 10 bytes the total is 8 + 18 = 26 and the
  // size 22, which is 4 + 18.
  const uint32_t formSize = static_cast<uint32_t>(total - 4);
  for (const auto& chunk : list.chunks) {
    if (chunk->kind == IFF_FORM) {
      write(&IFF_FORM, 1, 4, true);
      write(&formSize, 1, 4, true);
      write(&chunk->id, 1, 4, true);
      continue;
    }
    // The length comes from the buffer and not from the chunk's size field, so data changed since
    // loading is written with its present length.
    const uint32_t length = static_cast<uint32_t>(chunk->data.size());
    write(&chunk->id, 1, 4, true);
    write(&length, 1, 4, true);
    if (chunk->kind == IFF_NRML) write(&chunk->version, 1, 4, true);
    if (length) write(chunk->data.data(), length, 1, true);
  }
  return 0;
}
