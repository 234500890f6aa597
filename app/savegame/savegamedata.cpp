#include "app/savegame/savegamedata.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/appcalls.h"
#include "core/crc.h"
#include "core/debug.h"
#include "core/digest.h"
#include "core/math/matrix.h"

namespace {

constexpr const char* kHeaderToken = "[HEADER_Token]";
constexpr unsigned kHeaderBytes = 12;
constexpr const char* kNotRegistered = "\nPointer not registered for saving: Chunkname %s";
constexpr const char* kNotInTable = "\nCouldn't find %s's ptr in the object lookup table!";

// The saveables awaiting their post-restore step, shared by every image.
std::vector<Saveable*>& postRestoreQueue() {
  static std::vector<Saveable*> s_queue;
  return s_queue;
}

// A record's bytes in file order: on the stack for the sizes fields have, which every field of
// a save's records passes through.
class RecordBytes {
 public:
  explicit RecordBytes(unsigned size) {
    if (size > sizeof(m_small)) {
      m_large.resize(size);
      m_data = m_large.data();
    }
  }
  RecordBytes(const RecordBytes&) = delete;
  RecordBytes& operator=(const RecordBytes&) = delete;
  uint8_t* data() { return m_data; }

 private:
  uint8_t m_small[64];
  std::vector<uint8_t> m_large;
  uint8_t* m_data = m_small;
};

// A record in memory to file order and back: numbers of 2, 4 and 8 bytes and structures of
// 32-bit fields are stored big-endian; other sizes byte by byte. Every record field of a save
// and a load passes here, a million in a large battle: inline, without a reader or writer.
inline void toFileOrder(const uint8_t* memory, uint8_t* file, unsigned size) {
  if (size == 1) {
    file[0] = memory[0];
  } else if (size == 2) {
    uint16_t v;
    std::memcpy(&v, memory, 2);
    file[0] = uint8_t(v >> 8);
    file[1] = uint8_t(v);
  } else if (size == 8) {
    uint64_t v;
    std::memcpy(&v, memory, 8);
    for (unsigned k = 0; k < 8; ++k) file[k] = uint8_t(v >> (56 - 8 * k));
  } else if (size % 4 == 0) {
    for (unsigned i = 0; i < size; i += 4) {
      uint32_t v;
      std::memcpy(&v, memory + i, 4);
      const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
      std::memcpy(file + i, bytes, 4);
    }
  } else {
    std::memcpy(file, memory, size);
  }
}

inline void fromFileOrder(const uint8_t* file, uint8_t* memory, unsigned size) {
  if (size == 1) {
    memory[0] = file[0];
  } else if (size == 2) {
    const auto v = static_cast<uint16_t>(uint16_t{file[0]} << 8 | uint16_t{file[1]});
    std::memcpy(memory, &v, 2);
  } else if (size == 8) {
    uint64_t v = 0;
    for (unsigned k = 0; k < 8; ++k) v = v << 8 | file[k];
    std::memcpy(memory, &v, 8);
  } else if (size % 4 == 0) {
    for (unsigned i = 0; i < size; i += 4) {
      const uint8_t* word = file + i;
      const uint32_t v = uint32_t{word[0]} << 24 | uint32_t{word[1]} << 16 | uint32_t{word[2]} << 8 | uint32_t{word[3]};
      std::memcpy(memory + i, &v, 4);
    }
  } else {
    std::memcpy(memory, file, size);
  }
}

// Whether a token read is the name: a chunk's field keys part from each other within their
// first few characters, and a load compares every key it reads against its chunk's rows, so
// the comparison is made in place of a call.
inline bool sameName(const char* token, const char* name) {
  for (; *token == *name; ++token, ++name) {
    if (*token == '\0') return true;
  }
  return false;
}

// What a load asks of a table's keys, answered once per table: whether no two rows share a
// key, and each key's length when getNextToken reads it back as it is (else 0). A chunk's keys
// come in its table's order, so a table without repeats is searched from the row after the
// last one read, and the key it names next is compared in place first; one with repeats is
// searched from its first row, whose first match is the row a key names. A chunk ends in its
// name again, after its last row when it holds them all: the name the table was last read
// under is kept with its length, to be compared in place there too.
struct TableKeys {
  bool known = false;
  bool unique = true;
  std::vector<std::size_t> length;  // each key's, for a save to write it (0 for none)
  std::vector<uint16_t> plainLength;
  std::string chunk;
  uint16_t chunkLength = 0;  // chunk's length when getNextToken reads it back as it is, else 0
};

// A table read with another count of rows is another table.
struct TableOf {
  const SaveData* rows;
  unsigned rowCount;
  bool operator==(const TableOf&) const = default;
};
struct TableHash {
  std::size_t operator()(const TableOf& table) const {
    return std::hash<const void*>()(table.rows) ^ (std::size_t{table.rowCount} * 0x9E3779B97F4A7C15ull);
  }
};

// The answer stays where it is while later tables are added: readers of nested chunks hold it.
TableKeys& keysOf(const SaveData* rows, unsigned rowCount) {
  thread_local std::unordered_map<TableOf, TableKeys, TableHash> s_known;
  TableKeys& keys = s_known[TableOf{rows, rowCount}];
  if (keys.known) return keys;
  keys.known = true;
  keys.length.assign(rowCount, 0);
  for (unsigned i = 0; i < rowCount; ++i) keys.length[i] = rows[i].key != nullptr ? std::strlen(rows[i].key) : 0;
  keys.plainLength.assign(rowCount, 0);
  for (unsigned i = 0; i < rowCount; ++i) {
    if (rows[i].key == nullptr) {
      keys.unique = false;
      break;
    }
    if (SaveStream::plainToken(rows[i].key)) keys.plainLength[i] = static_cast<uint16_t>(keys.length[i]);
    for (unsigned j = 0; j < i && keys.unique; ++j) keys.unique = std::strcmp(rows[i].key, rows[j].key) != 0;
  }
  return keys;
}

template <class Container>
Container& as(uint8_t* field) {
  return *reinterpret_cast<Container*>(field);
}

}  // namespace

SaveGameData::SaveGameData(const char* path, StreamMode mode, SaveStreamType type, SaveStreamWriteMode writeMode)
    : m_stream(std::make_unique<SaveStream>(path, mode, type, writeMode)) {
  if (mode == SM_Read) readHeader();
}

SaveGameData::SaveGameData(std::vector<uint8_t> bytes, SaveStreamWriteMode writeMode, const char* name)
    : m_stream(std::make_unique<SaveStream>(std::move(bytes), writeMode, name)) {
  readHeader();
}

SaveGameData::~SaveGameData() = default;

namespace {

// A report's text from a printf format, cut to the report size.
std::string reportText(const char* format, va_list args) {
  char text[DB_REPORT_SIZE];
  std::vsnprintf(text, sizeof(text), format, args);
  return text;
}

}  // namespace

bool SaveGameData::failValue(const char* chunk, const char* key, const char* format, ...) {
  if (m_stream->failed()) return false;
  va_list args;
  va_start(args, format);
  const std::string text = reportText(format, args);
  va_end(args);
  m_stream->fail("%s", text.c_str());
  return failedIn(chunk, key);
}

bool SaveGameData::fail(const char* format, ...) {
  if (m_stream->failed()) return false;
  va_list args;
  va_start(args, format);
  const std::string text = reportText(format, args);
  va_end(args);
  return m_stream->fail("%s", text.c_str());
}

uint32_t SaveGameData::imageCRC(std::span<const uint8_t> bytes, std::size_t headerAt) {
  // The header's bytes count as zeros, without a copy of the image.
  const uint8_t zeros[kHeaderBytes] = {};
  CRC crc;
  crc.AddValues(bytes.data(), headerAt);
  crc.AddValues(zeros, sizeof(zeros));
  crc.AddValues(bytes.data() + headerAt + kHeaderBytes, bytes.size() - headerAt - kHeaderBytes);
  return crc.GetCRC();
}

bool SaveGameData::readHeader() {
  if (!seekToToken(kHeaderToken)) return fail("\nSavegame corrupted:  Couldn't find the header!");
  uint8_t record[kHeaderBytes];
  m_headerOffset = m_stream->getCursorPos();
  if (!m_stream->readEntry(record, kHeaderBytes)) return false;
  ByteReader in(record, kHeaderBytes);
  m_header.finished = in.U32BE();
  m_header.saveType = in.U32BE();
  m_header.crc = in.U32BE();
  return true;
}

void SaveGameData::beginSaving(SaveType type) {
  m_writtenRefs.clear();
  m_header.saveType = static_cast<uint32_t>(type);
  const uint8_t zeros[kHeaderBytes] = {};
  m_stream->writeToken(kHeaderToken);
  m_stream->writeSpace();
  m_stream->writeEntry(zeros, kHeaderBytes);
  m_stream->writeNewLine();
}

void SaveGameData::endSaving() {
  m_header.crc = m_stream->getCRC();
  m_header.finished = 1;
  if (m_stream->type() == SST_CRC) return;  // nothing is kept to write over
  uint8_t record[kHeaderBytes];
  ByteWriter out(record, kHeaderBytes);
  out.U32BE(m_header.finished);
  out.U32BE(m_header.saveType);
  out.U32BE(m_header.crc);
  const unsigned end = m_stream->getCursorPos();
  m_stream->setCursorPos(0);
  m_stream->writeToken(kHeaderToken);
  m_stream->writeSpace();
  m_stream->writeEntry(record, kHeaderBytes);
  m_stream->writeNewLine();
  m_stream->setCursorPos(end);
}

bool SaveGameData::seekToToken(const char* name) {
  if (m_stream->takeToken(name)) return true;
  char token[SaveStream::TOKEN_CAPACITY + 1];
  while (m_stream->getNextToken(token, SaveStream::TOKEN_CAPACITY)) {
    if (sameName(token, name)) return true;
  }
  return false;
}

bool SaveGameData::saveChunks(const char* name, void* object, const SaveData* rows, unsigned rowCount, SaveType type) {
  SaveStream& s = *m_stream;
  s.writeSpace();
  s.writeSpace();
  s.writeToken(name);
  s.writeNewLine();
  const TableKeys& keys = keysOf(rows, rowCount);
  for (unsigned i = 0; i < rowCount; ++i) {
    const SaveData& row = rows[i];
    if (type == ST_Deterministic && (row.flags & SDF_Deterministic) == 0) continue;
    if (row.kind == SK_End) break;
    s.writeSpace();
    s.writeSpace();
    s.writeSpace();
    if (row.key != nullptr) s.writeToken(row.key, keys.length[i]);
    if (!writeField(row, static_cast<uint8_t*>(object), type)) return false;
    s.writeNewLine();
  }
  s.writeSpace();
  s.writeSpace();
  s.writeToken(name);
  s.writeNewLine();
  return !failed();
}

bool SaveGameData::readChunks(const char* name, void* object, const SaveData* rows, unsigned rowCount) {
  if (failed()) return false;
  TableKeys& keys = keysOf(rows, rowCount);
  if (!sameName(keys.chunk.c_str(), name)) {
    keys.chunk = name;
    keys.chunkLength = SaveStream::plainToken(name) ? static_cast<uint16_t>(keys.chunk.size()) : 0;
  }
  // Kept here: a chunk of the same table nested in this one may be read under another name.
  const uint16_t chunkLength = keys.chunkLength;
  // The chunk's name, where it is next, is compared in place with its known length.
  const bool found = (chunkLength != 0 && m_stream->takeKey(name, chunkLength)) || seekToToken(name);
  if (!found) return fail("\nObject %s not found.", name);
  char token[SaveStream::TOKEN_CAPACITY + 1];
  const bool unique = keys.unique;
  unsigned next = 0;
  for (;;) {
    const SaveData* row = nullptr;
    // The key the table names next, when it is the next token (and not the chunk's end).
    if (unique && rowCount > 0 && keys.plainLength[next] != 0 && !sameName(rows[next].key, name) &&
        m_stream->takeKey(rows[next].key, keys.plainLength[next])) {
      row = &rows[next];
      next = next + 1 == rowCount ? 0 : next + 1;
    } else if (next == 0 && chunkLength != 0 && m_stream->takeKey(name, chunkLength)) {
      // The chunk's end after its last row.
      return true;
    } else {
      if (!m_stream->getNextToken(token, SaveStream::TOKEN_CAPACITY)) {
        fail("the stream ends inside the chunk %s", name);
        return failedIn(name, nullptr);
      }
      if (sameName(token, name)) return true;
      if (unique) {
        for (unsigned k = 0, i = next; k < rowCount; ++k, i = i + 1 == rowCount ? 0 : i + 1) {
          if (sameName(token, rows[i].key)) {
            row = &rows[i];
            next = i + 1 == rowCount ? 0 : i + 1;
            break;
          }
        }
      } else {
        for (unsigned i = 0; i < rowCount && row == nullptr; ++i) {
          if (sameName(token, rows[i].key)) row = &rows[i];
        }
      }
      if (row == nullptr) {
        fail("\n\n*** SAVE GAME ***\nUnknown Key Found: %s\nProbable cause, legacy variable", token);
        return failedIn(name, nullptr);
      }
    }
    if (!readField(*row, static_cast<uint8_t*>(object))) {
      fail("the field %s of the chunk %s could not be read", row->key, name);
      return failedIn(name, row->key);
    }
  }
}

bool SaveGameData::failedIn(const char* chunk, const char* key) {
  // The innermost chunk notices first; the chunks around it keep its place.
  if (!m_failurePlace.empty()) return false;
  m_failurePlace = std::string("the chunk ") + chunk;
  if (key != nullptr) m_failurePlace += std::string(", key ") + key;
  dbTracef("SaveGameData: '%s': the failure is in %s", m_stream->path().c_str(), m_failurePlace.c_str());
  return false;
}

bool SaveGameData::writeRef(const char* key, const void* object, bool unregisteredIsNull, const char* missingFormat) {
  uint32_t index = 0;
  if (object != nullptr) {
    const auto* saveObject = static_cast<const SaveObject*>(object);
    if (!(unregisteredIsNull && !saveObject->isRegistered())) {
      uintptr_t value = 0;
      if (!m_index.lookup(reinterpret_cast<uintptr_t>(object), &value)) return fail(missingFormat, key);
      index = static_cast<uint32_t>(value);
    }
  }
  m_stream->Write(index);
  return true;
}

bool SaveGameData::readRef(const char* key, void** object, const char* missingFormat) {
  uint32_t index = 0;
  if (!m_stream->Read(index)) return false;
  if (index == 0) {
    *object = nullptr;
    return true;
  }
  uintptr_t address = 0;
  if (!m_index.lookup(index, &address)) return fail(missingFormat, key);
  *object = reinterpret_cast<void*>(address);
  return true;
}

// A battle's target lists hold whole fleets: the indices come first, so that each lookup asks
// for the index's slot a few references ahead.
bool SaveGameData::readSelectionRefs(const char* key, uint32_t count, std::vector<void*>* scratch,
                                     std::span<void* const>* objects) {
  constexpr std::size_t kAhead = 8;
  std::vector<uint32_t>& indices = m_refIndices;
  indices.resize(count);
  indices.resize(m_stream->readNumbers(indices.data(), count));
  const bool whole = indices.size() == count;
  // A run read whole before resolved whole: it resolves the same again, to the objects kept.
  const bool remembered = whole && count >= kRememberedRefs;
  const uint64_t digest = remembered ? DigestRun(indices.data(), indices.size()) : 0;
  if (remembered) {
    const auto found = m_readRefs.find(digest);
    if (found != m_readRefs.end() && found->second.indices == indices) {
      *objects = found->second.objects;
      return true;
    }
  }
  scratch->resize(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i + kAhead < indices.size()) m_index.prefetch(indices[i + kAhead]);
    uintptr_t address = 0;
    if (indices[i] != 0 && !m_index.lookup(indices[i], &address)) return fail(kNotInTable, key);
    if (address == 0) return fail("a null entry in the selection %s", key);
    (*scratch)[i] = reinterpret_cast<void*>(address);
  }
  *objects = *scratch;
  if (remembered) m_readRefs[digest] = ReadRefs{indices, *scratch};
  return whole;
}

bool SaveGameData::readCount(const char* key, uint32_t* count, unsigned valueBytes, unsigned rawBytes) {
  if (!m_stream->Read(*count)) return false;
  if (!m_stream->canHold(*count, valueBytes, rawBytes)) return fail("the count %u of %s is larger than the bytes left", *count, key);
  return true;
}

bool SaveGameData::writeSaveObjPtr(const char* key, void* field) {
  return writeRef(key, *static_cast<void**>(field), true, kNotInTable);
}

bool SaveGameData::readSaveObjPtr(const char* key, void* field) { return readRef(key, static_cast<void**>(field), kNotInTable); }

bool SaveGameData::writeSelectionPtrs(const char* key, const void* selection, void* field) {
  const unsigned count = AppCall::SelectionCount(selection);
  void* const* entries = *static_cast<void* const**>(field);
  // A save changes no selection: one written before with the same members' array writes the
  // same again.
  const bool remembered = count >= kRememberedRefs;
  if (remembered) {
    const auto found = m_writtenRefs.find(selection);
    if (found != m_writtenRefs.end() && found->second.entries == entries && found->second.count == count) {
      m_stream->Write(found->second.registered);
      m_stream->writeNumbers(found->second.indices.data(), found->second.indices.size());
      return true;
    }
  }
  auto written = [&](unsigned i) {
    return entries[i] != nullptr && static_cast<const SaveObject*>(entries[i])->isRegistered();
  };
  // A battle's target lists hold whole fleets scattered in memory: each walk asks for the
  // object, then for its index slot, a few entries ahead.
  constexpr unsigned kAhead = 8;
  uint32_t registered = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(entries[i + kAhead]);
    registered += written(i) ? 1 : 0;
  }
  m_stream->Write(registered);
  // The references go out as one run once every one is known (a missing one fails the save).
  std::vector<uint32_t> indices;
  indices.reserve(registered);
  for (unsigned i = 0; i < count; ++i) {
    if (i + kAhead < count) m_index.prefetch(reinterpret_cast<uintptr_t>(entries[i + kAhead]));
    if (!written(i)) continue;
    uintptr_t index = 0;
    if (!m_index.lookup(reinterpret_cast<uintptr_t>(entries[i]), &index)) return fail(kNotInTable, key);
    indices.push_back(static_cast<uint32_t>(index));
  }
  m_stream->writeNumbers(indices.data(), indices.size());
  if (remembered) m_writtenRefs[selection] = WrittenRefs{entries, count, registered, std::move(indices)};
  return true;
}

template <class Container>
bool SaveGameData::writeRefs(const char* key, const void* container, bool lineEnd) {
  const auto& c = *static_cast<const Container*>(container);
  m_stream->Write(static_cast<uint32_t>(c.size()));
  for (void* object : c) {
    if (!writeRef(key, object, false, kNotRegistered)) return false;
  }
  if (lineEnd) m_stream->writeNewLine();
  return true;
}

bool SaveGameData::writeVectorSaveObjectPtrs(const char* key, void* vector) {
  return writeRefs<std::vector<void*>>(key, vector, true);
}

bool SaveGameData::writeListSaveObjPtrs(const char* key, void* list) { return writeRefs<std::list<void*>>(key, list, true); }

bool SaveGameData::writeSaveable(const char*, Saveable* saveable, SaveType type) {
  return saveable->save(this, type) && !failed();
}

bool SaveGameData::readSaveable(const char*, Saveable* saveable) {
  if (!saveable->restore(this) || failed()) return false;
  postRestoreQueue().push_back(saveable);
  return true;
}

void SaveGameData::saveablesPostRestore() {
  // A post-restore step may queue further saveables; they run in this pass too.
  std::vector<Saveable*>& queue = postRestoreQueue();
  for (std::size_t i = 0; i < queue.size(); ++i) queue[i]->postRestore();
  queue.clear();
}

void SaveGameData::clearPostRestoreQueue() {
  postRestoreQueue().clear();
  SaveObject::dropUnlistAfterLoad();
}

// ---- the byte form of each kind of row ---------------------------------------------------------

namespace {

// The elements of the container kinds.
void WriteElement(SaveStream& s, const vector3& e) { s.Write(e); }
bool ReadElement(SaveStream& s, vector3& e) { return s.Read(e); }
void WriteElement(SaveStream& s, const SaveFourWords& e) {
  for (uint32_t w : e.words) s.Write(w);
}
bool ReadElement(SaveStream& s, SaveFourWords& e) {
  for (uint32_t& w : e.words) {
    if (!s.Read(w)) return false;
  }
  return true;
}
void WriteElement(SaveStream& s, const matrix3& e) {
  for (float f : e.m) s.Write(f);
}
bool ReadElement(SaveStream& s, matrix3& e) {
  for (float& f : e.m) {
    if (!s.Read(f)) return false;
  }
  return true;
}
void WriteElement(SaveStream& s, const std::string& e) { s.Write(e.c_str()); }
bool ReadElement(SaveStream& s, std::string& e) { return s.Read(&e); }
void WriteElement(SaveStream& s, const uint32_t& e) { s.Write(e); }
bool ReadElement(SaveStream& s, uint32_t& e) { return s.Read(e); }

}  // namespace

struct SaveGameData::FieldKinds {
  // One field being written or read: its row, the object it belongs to and where it lies.
  struct Field {
    const SaveData& row;
    uint8_t* object;
    uint8_t* at;
    unsigned size;  // the row's size
    SaveType type;  // of the save; unused by readers
  };
  // A kind's writer and reader side by side, so that the two byte forms cannot drift apart.
  struct Kind {
    uint32_t kind;
    bool (*write)(SaveGameData& data, const Field& f);
    bool (*read)(SaveGameData& data, const Field& f);
  };
  static const Kind kTable[];

  static Field fieldOf(const SaveData& row, uint8_t* object, SaveType type) {
    uint8_t* at = (row.flags & SDF_Absolute) != 0 ? reinterpret_cast<uint8_t*>(row.offset) : object + row.offset;
    return Field{row, object, at, static_cast<unsigned>(row.size), type};
  }
  static const Kind* find(uint32_t kind);

  // Kinds 5 and 12: embedded saveables; 12 queues each for its post-restore step.
  static bool writeSaveables(SaveGameData& data, const Field& f) {
    for (uint32_t i = 0; i < f.row.count; ++i) {
      if (!reinterpret_cast<Saveable*>(f.at + i * f.size)->save(&data, f.type) || data.failed()) return false;
    }
    return true;
  }
  template <bool kQueue>
  static bool readSaveables(SaveGameData& data, const Field& f) {
    for (uint32_t i = 0; i < f.row.count; ++i) {
      auto* saveable = reinterpret_cast<Saveable*>(f.at + i * f.size);
      if (!saveable->restore(&data) || data.failed()) return false;
      if (kQueue) postRestoreQueue().push_back(saveable);
    }
    return true;
  }

  // Kinds 7, 8 and 10 read the same: the count and each reference.
  static bool readRefs(SaveGameData& data, const char* key, std::vector<void*>* objects) {
    uint32_t count = 0;
    if (!data.readCount(key, &count, 4)) return false;
    objects->resize(count);
    for (void*& o : *objects) {
      if (!data.readRef(key, &o, kNotRegistered)) return false;
    }
    return true;
  }

  // The container kinds: count containers of stride size containers, each its size, its
  // elements and a line end; a reader needs at least value (and raw) bytes per element. A read
  // appends to what the container holds, except that a list of strings is replaced.
  template <class Container, unsigned kValueBytes, unsigned kRawBytes, bool kReplace>
  struct Sequences {
    static uint8_t* at(const Field& f, uint32_t i) {
      return f.at + static_cast<std::size_t>(i) * f.size * sizeof(Container);
    }
    static bool write(SaveGameData& data, const Field& f) {
      SaveStream& s = *data.m_stream;
      for (uint32_t i = 0; i < f.row.count; ++i) {
        const auto& c = as<Container>(at(f, i));
        s.Write(static_cast<uint32_t>(c.size()));
        for (const auto& e : c) WriteElement(s, e);
        s.writeNewLine();
      }
      return true;
    }
    static bool read(SaveGameData& data, const Field& f) {
      for (uint32_t i = 0; i < f.row.count; ++i) {
        uint32_t count = 0;
        if (!data.readCount(f.row.key, &count, kValueBytes, kRawBytes)) return false;
        auto& c = as<Container>(at(f, i));
        if (kReplace) c.clear();
        for (uint32_t j = 0; j < count; ++j) {
          typename Container::value_type e{};
          if (!ReadElement(*data.m_stream, e)) return false;
          c.push_back(std::move(e));
        }
      }
      return true;
    }
  };
  template <class Container, unsigned kValueBytes, unsigned kRawBytes = 0, bool kReplace = false>
  static constexpr Kind sequences(uint32_t kind) {
    using S = Sequences<Container, kValueBytes, kRawBytes, kReplace>;
    return Kind{kind, &S::write, &S::read};
  }
};

const SaveGameData::FieldKinds::Kind SaveGameData::FieldKinds::kTable[] = {
    {SK_Records,
     [](SaveGameData& data, const Field& f) {
       SaveStream& s = *data.m_stream;
       if (s.binary()) {
         // A binary field's records are their bytes one after the other: written in one piece,
         // in place when the image has the room at hand.
         const unsigned bytes = f.size * f.row.count;
         if (uint8_t* out = s.placeEntries(bytes)) {
           for (uint32_t i = 0; i < f.row.count; ++i) toFileOrder(f.at + i * f.size, out + i * f.size, f.size);
           return true;
         }
         RecordBytes run(bytes);
         for (uint32_t i = 0; i < f.row.count; ++i) toFileOrder(f.at + i * f.size, run.data() + i * f.size, f.size);
         return s.writeEntry(run.data(), bytes);
       }
       RecordBytes record(f.size);
       for (uint32_t i = 0; i < f.row.count; ++i) {
         toFileOrder(f.at + i * f.size, record.data(), f.size);
         s.writeEntry(record.data(), f.size);
       }
       return true;
     },
     [](SaveGameData& data, const Field& f) {
       SaveStream& s = *data.m_stream;
       if (s.binary()) {
         // In place: a binary record is its bytes in file order.
         const uint8_t* run = s.takeEntries(f.size, f.row.count);
         if (run == nullptr) return false;
         for (uint32_t i = 0; i < f.row.count; ++i) fromFileOrder(run + i * f.size, f.at + i * f.size, f.size);
         return true;
       }
       RecordBytes record(f.size);
       for (uint32_t i = 0; i < f.row.count; ++i) {
         if (!s.readEntry(record.data(), f.size)) return false;
         fromFileOrder(record.data(), f.at + i * f.size, f.size);
       }
       return true;
     }},
    {SK_Block,
     [](SaveGameData& data, const Field& f) {
       RecordBytes record(f.size);
       const auto* block = *reinterpret_cast<uint8_t**>(f.at);
       if (block != nullptr) toFileOrder(block, record.data(), f.size);
       return data.m_stream->writeEntry(record.data(), f.size);
     },
     [](SaveGameData& data, const Field& f) {
       RecordBytes record(f.size);
       if (!data.m_stream->readEntry(record.data(), f.size)) return false;
       auto* block = static_cast<uint8_t*>(std::malloc(f.size == 0 ? 1 : f.size));
       if (block == nullptr) return data.fail("no memory for a block of %u bytes", f.size);
       fromFileOrder(record.data(), block, f.size);
       uint8_t*& held = *reinterpret_cast<uint8_t**>(f.at);
       std::free(held);
       held = block;
       return true;
     }},
    {SK_CharArrays,
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         const char* text = reinterpret_cast<const char*>(f.at + i * f.size);
         data.m_stream->Write(std::string(text, strnlen(text, f.size)).c_str());
       }
       return true;
     },
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         char buffer[SaveStream::STRING_BUFFER];
         if (!data.m_stream->Read(buffer)) return false;
         if (f.size == 0) continue;
         // A stored text longer than the array keeps what fits.
         char* array = reinterpret_cast<char*>(f.at + i * f.size);
         std::strncpy(array, buffer, f.size - 1);
         array[f.size - 1] = '\0';
       }
       return true;
     }},
    {SK_Strings,
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i)
         data.m_stream->Write(as<std::string>(f.at + i * sizeof(std::string)).c_str());
       return true;
     },
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         if (!data.m_stream->Read(&as<std::string>(f.at + i * sizeof(std::string)))) return false;
       }
       return true;
     }},
    {SK_WStrings,
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i)
         data.m_stream->Write(as<std::wstring>(f.at + i * sizeof(std::wstring)).c_str());
       return true;
     },
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         if (!data.m_stream->Read(&as<std::wstring>(f.at + i * sizeof(std::wstring)))) return false;
       }
       return true;
     }},
    {SK_Saveables, &writeSaveables, &readSaveables<false>},
    {SK_PostSaveables, &writeSaveables, &readSaveables<true>},
    {SK_SelectionPtrs,
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         void* selection = *reinterpret_cast<void**>(f.at + i * f.size);
         data.m_stream->Write(static_cast<unsigned char>(selection != nullptr ? 1 : 0));
         if (selection != nullptr && (!AppCall::SelectionSave(selection, &data, f.type) || data.failed())) return false;
       }
       return true;
     },
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         unsigned char present = 0;
         if (!data.m_stream->Read(present)) return false;
         if (present == 0) continue;
         void* selection = AppCall::SelectionCreate();
         if (selection == nullptr) return data.fail("no selection can be made for %s", f.row.key);
         *reinterpret_cast<void**>(f.at + i * f.size) = selection;
         if (!AppCall::SelectionRestore(selection, &data) || data.failed()) return false;
       }
       return true;
     }},
    {SK_PtrVector,
     [](SaveGameData& data, const Field& f) { return data.writeVectorSaveObjectPtrs(f.row.key, f.at); },
     [](SaveGameData& data, const Field& f) {
       std::vector<void*> objects;
       if (!readRefs(data, f.row.key, &objects)) return false;
       as<std::vector<void*>>(f.at) = std::move(objects);
       return true;
     }},
    {SK_PtrList,
     [](SaveGameData& data, const Field& f) { return data.writeListSaveObjPtrs(f.row.key, f.at); },
     [](SaveGameData& data, const Field& f) {
       std::vector<void*> objects;
       if (!readRefs(data, f.row.key, &objects)) return false;
       as<std::list<void*>>(f.at).assign(objects.begin(), objects.end());
       return true;
     }},
    {SK_PtrDeque,
     [](SaveGameData& data, const Field& f) { return data.writeRefs<std::deque<void*>>(f.row.key, f.at, false); },
     [](SaveGameData& data, const Field& f) {
       std::vector<void*> objects;
       if (!readRefs(data, f.row.key, &objects)) return false;
       as<std::deque<void*>>(f.at).assign(objects.begin(), objects.end());
       return true;
     }},
    {SK_Ptrs,
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         if (!data.writeSaveObjPtr(f.row.key, f.at + i * f.size)) return false;
       }
       return true;
     },
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         if (!data.readSaveObjPtr(f.row.key, f.at + i * f.size)) return false;
       }
       return true;
     }},
    {SK_Selection,
     [](SaveGameData& data, const Field& f) { return data.writeSelectionPtrs(f.row.key, f.object, f.at); },
     [](SaveGameData& data, const Field& f) {
       uint32_t count = 0;
       if (!data.readCount(f.row.key, &count, 4)) return false;
       std::vector<void*> scratch;
       std::span<void* const> entries;
       if (!data.readSelectionRefs(f.row.key, count, &scratch, &entries)) return false;
       if (!entries.empty()) AppCall::SelectionPushBack(f.object, entries.data(), static_cast<unsigned>(entries.size()));
       return true;
     }},
    {SK_KeyOnly, [](SaveGameData&, const Field&) { return true; }, [](SaveGameData&, const Field&) { return true; }},
    {SK_RandomStates,
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         uint32_t words[5] = {};
         AppCall::RandomParametersGet(f.at + i * f.size, words);
         uint8_t record[20];
         toFileOrder(reinterpret_cast<const uint8_t*>(words), record, sizeof(record));
         data.m_stream->writeEntry(record, sizeof(record));
       }
       return true;
     },
     [](SaveGameData& data, const Field& f) {
       for (uint32_t i = 0; i < f.row.count; ++i) {
         uint8_t record[20];
         if (!data.m_stream->readEntry(record, sizeof(record))) return false;
         uint32_t words[5];
         fromFileOrder(record, reinterpret_cast<uint8_t*>(words), sizeof(record));
         AppCall::RandomParametersSet(f.at + i * f.size, words);
       }
       return true;
     }},
    sequences<std::vector<vector3>, 12>(SK_Vector3Vectors),
    sequences<std::vector<SaveFourWords>, 16>(SK_FlightPathVectors),
    sequences<std::vector<matrix3>, 36>(SK_Matrix3Vectors),
    sequences<std::list<std::string>, 0, 1, true>(SK_StringLists),
    sequences<std::vector<uint32_t>, 4>(SK_WordVectors),
    sequences<std::list<vector3>, 12>(SK_Vector3Lists),
    {SK_SobID,
     [](SaveGameData& data, const Field& f) {
       uint8_t record[4];
       ByteWriter(record, sizeof(record)).U32BE(AppCall::SobIDGet(f.at));
       return data.m_stream->writeEntry(record, sizeof(record));
     },
     [](SaveGameData& data, const Field& f) {
       uint8_t record[4];
       if (!data.m_stream->readEntry(record, sizeof(record))) return false;
       const uint32_t id = ByteReader(record, sizeof(record)).U32BE();
       if (!AppCall::SobIDSetLoadID(f.at, id))
         return data.fail("the object id %u of %s cannot be given out", unsigned(id), f.row.key);
       return true;
     }},
    {SK_Callback,
     [](SaveGameData& data, const Field& f) {
       return f.row.saveCallback != nullptr && f.row.saveCallback(f.at, &data, f.type) && !data.failed();
     },
     [](SaveGameData& data, const Field& f) {
       return f.row.loadCallback != nullptr && f.row.loadCallback(f.at, &data) && !data.failed();
     }},
};

const SaveGameData::FieldKinds::Kind* SaveGameData::FieldKinds::find(uint32_t kind) {
  // Asked for every field a save writes and a load reads: by the kind's number where it is a
  // small one, as every kind is, instead of a walk of the table.
  static const std::array<const Kind*, 32> s_byKind = [] {
    std::array<const Kind*, 32> byKind{};
    for (const Kind& k : kTable) {
      if (k.kind < byKind.size() && byKind[k.kind] == nullptr) byKind[k.kind] = &k;
    }
    return byKind;
  }();
  if (kind < s_byKind.size()) return s_byKind[kind];
  for (const Kind& k : kTable) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

bool SaveGameData::writeField(const SaveData& row, uint8_t* object, SaveType type) {
  const FieldKinds::Kind* kind = FieldKinds::find(row.kind);
  if (kind == nullptr) return fail("\nUnknown type of data being saved: %x", row.kind);
  return kind->write(*this, FieldKinds::fieldOf(row, object, type));
}

bool SaveGameData::readField(const SaveData& row, uint8_t* object) {
  const FieldKinds::Kind* kind = FieldKinds::find(row.kind);
  if (kind == nullptr) return fail("\nUnknown type of data being restored: %x", row.kind);
  return kind->read(*this, FieldKinds::fieldOf(row, object, ST_Normal));
}
