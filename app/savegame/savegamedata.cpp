#include "app/savegame/savegamedata.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/appcalls.h"
#include "core/debug.h"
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

// A record in memory to file order and back: numbers of 2, 4 and 8 bytes and structures of
// 32-bit fields are stored big-endian; other sizes byte by byte.
void toFileOrder(const uint8_t* memory, uint8_t* file, unsigned size) {
  ByteWriter out(file, size);
  if (size == 2) {
    uint16_t v;
    std::memcpy(&v, memory, 2);
    out.U16BE(v);
  } else if (size == 8) {
    uint64_t v;
    std::memcpy(&v, memory, 8);
    out.U64BE(v);
  } else if (size % 4 == 0) {
    for (unsigned i = 0; i < size; i += 4) {
      uint32_t v;
      std::memcpy(&v, memory + i, 4);
      out.U32BE(v);
    }
  } else {
    std::memcpy(file, memory, size);
  }
}

void fromFileOrder(const uint8_t* file, uint8_t* memory, unsigned size) {
  ByteReader in(file, size);
  if (size == 2) {
    const uint16_t v = in.U16BE();
    std::memcpy(memory, &v, 2);
  } else if (size == 8) {
    const uint64_t v = in.U64BE();
    std::memcpy(memory, &v, 8);
  } else if (size % 4 == 0) {
    for (unsigned i = 0; i < size; i += 4) {
      const uint32_t v = in.U32BE();
      std::memcpy(memory + i, &v, 4);
    }
  } else {
    std::memcpy(memory, file, size);
  }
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

bool SaveGameData::fail(const char* format, ...) {
  if (m_stream->failed()) return false;
  char text[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return m_stream->fail("%s", text);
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
  char token[SaveStream::TOKEN_CAPACITY + 1];
  while (m_stream->getNextToken(token, SaveStream::TOKEN_CAPACITY)) {
    if (std::strcmp(token, name) == 0) return true;
  }
  return false;
}

bool SaveGameData::saveChunks(const char* name, void* object, const SaveData* rows, unsigned rowCount, SaveType type) {
  SaveStream& s = *m_stream;
  s.writeSpace();
  s.writeSpace();
  s.writeToken(name);
  s.writeNewLine();
  for (unsigned i = 0; i < rowCount; ++i) {
    const SaveData& row = rows[i];
    if (type == ST_Deterministic && (row.flags & SDF_Deterministic) == 0) continue;
    if (row.kind == SK_End) break;
    s.writeSpace();
    s.writeSpace();
    s.writeSpace();
    s.writeToken(row.key);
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
  if (!seekToToken(name)) return fail("\nObject %s not found.", name);
  char token[SaveStream::TOKEN_CAPACITY + 1];
  for (;;) {
    if (!m_stream->getNextToken(token, SaveStream::TOKEN_CAPACITY)) {
      fail("the stream ends inside the chunk %s", name);
      return failedIn(name, nullptr);
    }
    if (std::strcmp(token, name) == 0) return true;
    const SaveData* row = nullptr;
    for (unsigned i = 0; i < rowCount && row == nullptr; ++i) {
      if (std::strcmp(rows[i].key, token) == 0) row = &rows[i];
    }
    if (row == nullptr) {
      fail("\n\n*** SAVE GAME ***\nUnknown Key Found: %s\nProbable cause, legacy variable", token);
      return failedIn(name, nullptr);
    }
    if (!readField(*row, static_cast<uint8_t*>(object))) {
      fail("the field %s of the chunk %s could not be read", token, name);
      return failedIn(name, token);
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
  auto written = [&](unsigned i) {
    return entries[i] != nullptr && static_cast<const SaveObject*>(entries[i])->isRegistered();
  };
  uint32_t registered = 0;
  for (unsigned i = 0; i < count; ++i) registered += written(i) ? 1 : 0;
  m_stream->Write(registered);
  for (unsigned i = 0; i < count; ++i) {
    if (written(i) && !writeRef(key, entries[i], false, kNotInTable)) return false;
  }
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

bool SaveGameData::readVectorOfFlightPathPoint(const char* key, std::vector<SaveFourWords>* vector) {
  uint32_t count = 0;
  if (!readCount(key, &count, 16)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    SaveFourWords point{};
    for (uint32_t& word : point.words) {
      if (!m_stream->Read(word)) return false;
    }
    vector->push_back(point);
  }
  return true;
}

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

bool SaveGameData::writeField(const SaveData& row, uint8_t* object, SaveType type) {
  SaveStream& s = *m_stream;
  uint8_t* field = (row.flags & SDF_Absolute) != 0 ? reinterpret_cast<uint8_t*>(row.offset) : object + row.offset;
  const unsigned size = static_cast<unsigned>(row.size);
  switch (row.kind) {
    case SK_Records: {
      std::vector<uint8_t> record(size);
      for (uint32_t i = 0; i < row.count; ++i) {
        toFileOrder(field + i * size, record.data(), size);
        s.writeEntry(record.data(), size);
      }
      return true;
    }
    case SK_Block: {
      std::vector<uint8_t> record(size);
      const auto* block = *reinterpret_cast<uint8_t**>(field);
      if (block != nullptr) toFileOrder(block, record.data(), size);
      return s.writeEntry(record.data(), size);
    }
    case SK_CharArrays:
      for (uint32_t i = 0; i < row.count; ++i) {
        const char* text = reinterpret_cast<const char*>(field + i * size);
        s.Write(std::string(text, strnlen(text, size)).c_str());
      }
      return true;
    case SK_Strings:
      for (uint32_t i = 0; i < row.count; ++i) s.Write(as<std::string>(field + i * sizeof(std::string)).c_str());
      return true;
    case SK_WStrings:
      for (uint32_t i = 0; i < row.count; ++i) s.Write(as<std::wstring>(field + i * sizeof(std::wstring)).c_str());
      return true;
    case SK_Saveables:
    case SK_PostSaveables:
      for (uint32_t i = 0; i < row.count; ++i) {
        if (!reinterpret_cast<Saveable*>(field + i * size)->save(this, type) || failed()) return false;
      }
      return true;
    case SK_SelectionPtrs:
      for (uint32_t i = 0; i < row.count; ++i) {
        void* selection = *reinterpret_cast<void**>(field + i * size);
        s.Write(static_cast<unsigned char>(selection != nullptr ? 1 : 0));
        if (selection != nullptr && (!AppCall::SelectionSave(selection, this, type) || failed())) return false;
      }
      return true;
    case SK_PtrVector:
      return writeVectorSaveObjectPtrs(row.key, field);
    case SK_PtrList:
      return writeListSaveObjPtrs(row.key, field);
    case SK_PtrDeque:
      return writeRefs<std::deque<void*>>(row.key, field, false);
    case SK_Ptrs:
      for (uint32_t i = 0; i < row.count; ++i) {
        if (!writeSaveObjPtr(row.key, field + i * size)) return false;
      }
      return true;
    case SK_Selection:
      return writeSelectionPtrs(row.key, object, field);
    case SK_KeyOnly:
      return true;
    case SK_RandomStates:
      for (uint32_t i = 0; i < row.count; ++i) {
        uint32_t words[5] = {};
        AppCall::RandomParametersGet(field + i * size, words);
        uint8_t record[20];
        toFileOrder(reinterpret_cast<const uint8_t*>(words), record, sizeof(record));
        s.writeEntry(record, sizeof(record));
      }
      return true;
    case SK_Vector3Vectors:
    case SK_Vector3Lists:
    case SK_FlightPathVectors:
    case SK_Matrix3Vectors:
    case SK_StringLists:
    case SK_WordVectors:
      for (uint32_t i = 0; i < row.count; ++i) {
        uint8_t* c = field + static_cast<std::size_t>(i) * size * sizeof(std::vector<int>);
        if (row.kind == SK_Vector3Vectors) {
          const auto& v = as<std::vector<vector3>>(c);
          s.Write(static_cast<uint32_t>(v.size()));
          for (const vector3& e : v) s.Write(e);
        } else if (row.kind == SK_Vector3Lists) {
          c = field + static_cast<std::size_t>(i) * size * sizeof(std::list<vector3>);
          const auto& l = as<std::list<vector3>>(c);
          s.Write(static_cast<uint32_t>(l.size()));
          for (const vector3& e : l) s.Write(e);
        } else if (row.kind == SK_FlightPathVectors) {
          const auto& v = as<std::vector<SaveFourWords>>(c);
          s.Write(static_cast<uint32_t>(v.size()));
          for (const SaveFourWords& e : v) {
            for (uint32_t w : e.words) s.Write(w);
          }
        } else if (row.kind == SK_Matrix3Vectors) {
          const auto& v = as<std::vector<matrix3>>(c);
          s.Write(static_cast<uint32_t>(v.size()));
          for (const matrix3& e : v) {
            for (float f : e.m) s.Write(f);
          }
        } else if (row.kind == SK_StringLists) {
          c = field + static_cast<std::size_t>(i) * size * sizeof(std::list<std::string>);
          const auto& l = as<std::list<std::string>>(c);
          s.Write(static_cast<uint32_t>(l.size()));
          for (const std::string& e : l) s.Write(e.c_str());
        } else {
          const auto& v = as<std::vector<uint32_t>>(c);
          s.Write(static_cast<uint32_t>(v.size()));
          for (uint32_t w : v) s.Write(w);
        }
        s.writeNewLine();
      }
      return true;
    case SK_SobID: {
      uint8_t record[4];
      ByteWriter(record, sizeof(record)).U32BE(AppCall::SobIDGet(field));
      return s.writeEntry(record, sizeof(record));
    }
    case SK_Callback:
      return row.saveCallback != nullptr && row.saveCallback(field, this, type) && !failed();
    default:
      return fail("\nUnknown type of data being saved: %x", row.kind);
  }
}

bool SaveGameData::readField(const SaveData& row, uint8_t* object) {
  SaveStream& s = *m_stream;
  uint8_t* field = (row.flags & SDF_Absolute) != 0 ? reinterpret_cast<uint8_t*>(row.offset) : object + row.offset;
  const unsigned size = static_cast<unsigned>(row.size);
  switch (row.kind) {
    case SK_Records: {
      std::vector<uint8_t> record(size);
      for (uint32_t i = 0; i < row.count; ++i) {
        if (!s.readEntry(record.data(), size)) return false;
        fromFileOrder(record.data(), field + i * size, size);
      }
      return true;
    }
    case SK_Block: {
      std::vector<uint8_t> record(size);
      if (!s.readEntry(record.data(), size)) return false;
      auto* block = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
      if (block == nullptr) return fail("no memory for a block of %u bytes", size);
      fromFileOrder(record.data(), block, size);
      uint8_t*& held = *reinterpret_cast<uint8_t**>(field);
      std::free(held);
      held = block;
      return true;
    }
    case SK_CharArrays:
      for (uint32_t i = 0; i < row.count; ++i) {
        char buffer[SaveStream::STRING_BUFFER];
        if (!s.Read(buffer)) return false;
        if (size == 0) continue;
        // A stored text longer than the array keeps what fits.
        char* array = reinterpret_cast<char*>(field + i * size);
        std::strncpy(array, buffer, size - 1);
        array[size - 1] = '\0';
      }
      return true;
    case SK_Strings:
      for (uint32_t i = 0; i < row.count; ++i) {
        if (!s.Read(&as<std::string>(field + i * sizeof(std::string)))) return false;
      }
      return true;
    case SK_WStrings:
      for (uint32_t i = 0; i < row.count; ++i) {
        if (!s.Read(&as<std::wstring>(field + i * sizeof(std::wstring)))) return false;
      }
      return true;
    case SK_Saveables:
    case SK_PostSaveables:
      for (uint32_t i = 0; i < row.count; ++i) {
        auto* saveable = reinterpret_cast<Saveable*>(field + i * size);
        if (!saveable->restore(this) || failed()) return false;
        if (row.kind == SK_PostSaveables) postRestoreQueue().push_back(saveable);
      }
      return true;
    case SK_SelectionPtrs:
      for (uint32_t i = 0; i < row.count; ++i) {
        unsigned char present = 0;
        if (!s.Read(present)) return false;
        if (present == 0) continue;
        void* selection = AppCall::SelectionCreate();
        if (selection == nullptr) return fail("no selection can be made for %s", row.key);
        *reinterpret_cast<void**>(field + i * size) = selection;
        if (!AppCall::SelectionRestore(selection, this) || failed()) return false;
      }
      return true;
    case SK_PtrVector:
    case SK_PtrList:
    case SK_PtrDeque: {
      uint32_t count = 0;
      if (!readCount(row.key, &count, 4)) return false;
      std::vector<void*> objects(count);
      for (void*& o : objects) {
        if (!readRef(row.key, &o, kNotRegistered)) return false;
      }
      if (row.kind == SK_PtrVector) {
        as<std::vector<void*>>(field) = std::move(objects);
      } else if (row.kind == SK_PtrList) {
        as<std::list<void*>>(field).assign(objects.begin(), objects.end());
      } else {
        as<std::deque<void*>>(field).assign(objects.begin(), objects.end());
      }
      return true;
    }
    case SK_Ptrs:
      for (uint32_t i = 0; i < row.count; ++i) {
        if (!readSaveObjPtr(row.key, field + i * size)) return false;
      }
      return true;
    case SK_Selection: {
      uint32_t count = 0;
      if (!readCount(row.key, &count, 4)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        void* entry = nullptr;
        if (!readRef(row.key, &entry, kNotInTable)) return false;
        // A selection holds no null entries.
        if (entry == nullptr) return fail("a null entry in the selection %s", row.key);
        AppCall::SelectionPushBack(object, entry);
      }
      return true;
    }
    case SK_KeyOnly:
      return true;
    case SK_RandomStates:
      for (uint32_t i = 0; i < row.count; ++i) {
        uint8_t record[20];
        if (!s.readEntry(record, sizeof(record))) return false;
        uint32_t words[5];
        fromFileOrder(record, reinterpret_cast<uint8_t*>(words), sizeof(record));
        AppCall::RandomParametersSet(field + i * size, words);
      }
      return true;
    case SK_Vector3Vectors:
    case SK_Vector3Lists:
    case SK_FlightPathVectors:
    case SK_Matrix3Vectors:
    case SK_StringLists:
    case SK_WordVectors:
      for (uint32_t i = 0; i < row.count; ++i) {
        uint8_t* c = field + static_cast<std::size_t>(i) * size * sizeof(std::vector<int>);
        uint32_t count = 0;
        if (row.kind == SK_Vector3Vectors) {
          if (!readCount(row.key, &count, 12)) return false;
          auto& v = as<std::vector<vector3>>(c);
          for (uint32_t j = 0; j < count; ++j) {
            vector3 e;
            if (!s.Read(e)) return false;
            v.push_back(e);
          }
        } else if (row.kind == SK_Vector3Lists) {
          c = field + static_cast<std::size_t>(i) * size * sizeof(std::list<vector3>);
          if (!readCount(row.key, &count, 12)) return false;
          auto& l = as<std::list<vector3>>(c);
          for (uint32_t j = 0; j < count; ++j) {
            vector3 e;
            if (!s.Read(e)) return false;
            l.push_back(e);
          }
        } else if (row.kind == SK_FlightPathVectors) {
          if (!readVectorOfFlightPathPoint(row.key, &as<std::vector<SaveFourWords>>(c))) return false;
        } else if (row.kind == SK_Matrix3Vectors) {
          if (!readCount(row.key, &count, 36)) return false;
          auto& v = as<std::vector<matrix3>>(c);
          for (uint32_t j = 0; j < count; ++j) {
            matrix3 e;
            for (float& f : e.m) {
              if (!s.Read(f)) return false;
            }
            v.push_back(e);
          }
        } else if (row.kind == SK_StringLists) {
          c = field + static_cast<std::size_t>(i) * size * sizeof(std::list<std::string>);
          if (!readCount(row.key, &count, 0, 1)) return false;
          auto& l = as<std::list<std::string>>(c);
          l.clear();
          for (uint32_t j = 0; j < count; ++j) {
            std::string e;
            if (!s.Read(&e)) return false;
            l.push_back(std::move(e));
          }
        } else {
          if (!readCount(row.key, &count, 4)) return false;
          auto& v = as<std::vector<uint32_t>>(c);
          for (uint32_t j = 0; j < count; ++j) {
            uint32_t w = 0;
            if (!s.Read(w)) return false;
            v.push_back(w);
          }
        }
      }
      return true;
    case SK_SobID: {
      uint8_t record[4];
      if (!s.readEntry(record, sizeof(record))) return false;
      const uint32_t id = ByteReader(record, sizeof(record)).U32BE();
      if (!AppCall::SobIDSetLoadID(field, id)) return fail("the object id %u of %s cannot be given out", unsigned(id), row.key);
      return true;
    }
    case SK_Callback:
      return row.loadCallback != nullptr && row.loadCallback(field, this) && !failed();
    default:
      return fail("\nUnknown type of data being restored: %x", row.kind);
  }
}
