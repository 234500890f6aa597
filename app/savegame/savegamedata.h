#pragma once
// SaveGameData: one save image being written or read, with its header, its stream and its
// object index. Every saveable class writes its fields as a named chunk described by a static
// table of SaveData rows and reads them back with the same table.
//
// A load that meets damaged contents (a missing header, chunk or object, an unknown key, kind
// or type name, a reference no object answers, a count larger than the bytes left, a stream
// that ends inside a chunk) fails the image: the message is traced with the file's name, every
// later read fails, and the operations answer false, so the load fails and the program goes
// on. A saved object of a type missing from the registry, or a reference to an object the
// image has no index for, fails a save the same way. Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/savegame/saveobject.h"
#include "app/savegame/savestream.h"

/// What a row of a table describes (see the byte form of each in savegamedata.cpp).
enum SaveKind : uint32_t {
  SK_Records = 0,           ///< count raw records of size bytes (32-bit fields, big-endian)
  SK_Block = 1,             ///< a pointer to an owned block of size bytes (std::malloc, std::free)
  SK_CharArrays = 2,        ///< count character arrays of size bytes
  SK_Strings = 3,           ///< count consecutive std::string
  SK_WStrings = 4,          ///< count consecutive std::wstring
  SK_Saveables = 5,         ///< count embedded saveables, stride size
  SK_SelectionPtrs = 6,     ///< count pointers to an owned selection, stride size
  SK_PtrVector = 7,         ///< one std::vector of object pointers
  SK_PtrList = 8,           ///< one std::list of object pointers
  SK_PtrDeque = 10,         ///< one std::deque of object pointers
  SK_Ptrs = 11,             ///< count object pointers, stride size
  SK_PostSaveables = 12,    ///< as 5, then queued for their post-restore step
  SK_Selection = 13,        ///< the object itself is a selection; the field points to its entries
  SK_KeyOnly = 14,          ///< nothing but the key
  SK_End = 15,              ///< ends the table for the writer
  SK_RandomStates = 16,     ///< count objects with a five-word state, stride size
  SK_Vector3Vectors = 17,   ///< count std::vector<vector3>
  SK_FlightPathVectors = 18,///< count std::vector<SaveFourWords>
  SK_Matrix3Vectors = 19,   ///< count std::vector<matrix3>
  SK_StringLists = 20,      ///< count std::list<std::string>
  SK_WordVectors = 21,      ///< count std::vector of 32-bit values
  SK_Vector3Lists = 22,     ///< count std::list<vector3>
  SK_SobID = 23,            ///< one object id
  SK_Callback = 24,         ///< the row's callbacks
};

/// Row flags.
enum SaveDataFlags : uint32_t {
  SDF_Deterministic = 1,  ///< the row is written in deterministic saves too
  SDF_Absolute = 2,       ///< the offset is the field's own address (a class-wide or global variable)
};

/// One field of a saveable class. Containers of object pointers are std::vector<T*>,
/// std::list<T*> or std::deque<T*> of a class described in saveobject.h.
struct SaveData {
  const char* key;
  uint32_t count;
  int32_t size;
  uintptr_t offset;
  uint32_t kind;
  uint32_t flags;
  /// Kind 24: write and read the field; false fails the save or the load.
  bool (*saveCallback)(void* field, SaveGameData* data, SaveType type) = nullptr;
  bool (*loadCallback)(void* field, SaveGameData* data) = nullptr;
};

/// The offset of `member` in `Class` for a row: a member name or a path into it ("m_a.m_b",
/// "m_list[2]"). Saved classes have virtual functions, which makes offsetof conditionally
/// supported; the compilers the program is built with give the offset of the single-inheritance
/// layout, so the warning is silenced here, for this expression alone.
#define VR2_SAVE_OFFSET(Class, member)                                                  \
  ([] {                                                                                \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
    return static_cast<uintptr_t>(offsetof(Class, member));                            \
    _Pragma("GCC diagnostic pop")                                                      \
  }())

/// The row of `member` of `Class`, saved under the member's own spelling as its key; a row of
/// kind SK_Callback adds its save and load functions. A field saved under another key writes
/// its SaveData with VR2_SAVE_OFFSET.
#define VR2_SAVE_ROW(Class, member, count, size, kind, flags, ...) \
  SaveData { #member, count, size, VR2_SAVE_OFFSET(Class, member), kind, flags __VA_OPT__(, ) __VA_ARGS__ }

/// The element of kind 18: four 32-bit words (a flight path point's layout).
struct SaveFourWords {
  uint32_t words[4];
};

class SaveGameData {
 public:
  /// The header: finished flag, save type, CRC.
  struct Header {
    uint32_t finished = 0;
    uint32_t saveType = ST_Normal;
    uint32_t crc = 0;
  };

  /// Opens the stream; for reading (mode SM_Read) also reads the header.
  SaveGameData(const char* path, StreamMode mode, SaveStreamType type, SaveStreamWriteMode writeMode);
  /// Reads an image from uncompressed bytes in memory, named name in reports.
  SaveGameData(std::vector<uint8_t> bytes, SaveStreamWriteMode writeMode, const char* name);
  ~SaveGameData();
  SaveGameData(const SaveGameData&) = delete;
  SaveGameData& operator=(const SaveGameData&) = delete;

  /// Records type in the header and writes the header with zeros.
  void beginSaving(SaveType type);
  /// Completes the header in place: finished flag 1 and the stream's CRC.
  void endSaving();
  /// Whether data is a deterministic image; false for null (restores outside a load).
  static bool isDeterministic(const SaveGameData* data) { return data != nullptr && data->m_header.saveType == ST_Deterministic; }
  const Header& getInfo() const { return m_header; }
  /// Where the header's 12 bytes begin in a read image's bytes (0 when it has none).
  unsigned headerOffset() const { return m_headerOffset; }
  /// The CRC the header of an image's bytes must hold: of every byte, the header's 12 counting
  /// as zeros. headerAt + 12 must not pass the end.
  static uint32_t imageCRC(std::span<const uint8_t> bytes, std::size_t headerAt);
  /// The stream's writeToDisk.
  bool writeToDisk(const char* path) { return m_stream->writeToDisk(path); }
  /// Moves to just after the next token named name; false at the end of the stream.
  bool seekToToken(const char* name);

  /// Writes the rows of object as the chunk name; false when the save failed.
  bool saveChunks(const char* name, void* object, const SaveData* rows, unsigned rowCount, SaveType type);
  /// Reads the chunk name into object; false when the load failed.
  bool readChunks(const char* name, void* object, const SaveData* rows, unsigned rowCount);

  /// The object pointer held in field (a SaveObject-based pointer), as kind 11 writes one.
  bool writeSaveObjPtr(const char* key, void* field);
  /// Reads one reference into the pointer field, as kind 11 reads one.
  bool readSaveObjPtr(const char* key, void* field);
  /// Kind 13's writer: the registered ones of the count entries of the array field points to.
  bool writeSelectionPtrs(const char* key, const void* selection, void* field);
  /// Kinds 7 and 8: the count, each reference and a line end.
  bool writeVectorSaveObjectPtrs(const char* key, void* vector);
  bool writeListSaveObjPtrs(const char* key, void* list);
  /// Calls the saveable's save with this image; the key is not written.
  bool writeSaveable(const char* key, Saveable* saveable, SaveType type);
  /// Calls the saveable's restore and queues it for its post-restore step.
  bool readSaveable(const char* key, Saveable* saveable);
  /// Runs postRestore on every queued saveable in queue order, then empties the queue.
  static void saveablesPostRestore();
  /// Empties the queue without running it (a failed load).
  static void clearPostRestoreQueue();

  /// Writes the object list (the "IDMap" row).
  bool createIDMap(SaveType type);
  /// Writes the object database (the "SaveDatabase" row).
  bool saveObjectDatabase(SaveType type);
  /// Reads the object list and creates every object.
  bool restoreIDMap();
  /// Reads the object database, then runs every post-restore step.
  bool loadObjectDatabase();

  SaveStream* stream() { return m_stream.get(); }
  Address2UdwordMapper& objectIndex() { return m_index; }
  /// Fails the image with the message (traced once); returns false.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// fail for a value a chunk read whole but that its object refuses: the failure's place is
  /// the chunk and key (failurePlace), as for a field that could not be read.
  bool failValue(const char* chunk, const char* key, const char* format, ...) __attribute__((format(printf, 4, 5)));
  bool failed() const { return m_stream->failed(); }
  /// The first failure's message, empty while none.
  const std::string& failure() const { return m_stream->failure(); }
  /// Keeps a container of references a chunk just read only when each names a T; otherwise
  /// empties it and fails the load: "the chunk <chunk> lists a <type> as <role>".
  template <class T, class Container>
  bool keepRefsOf(Container& refs, const char* chunk, const char* role) {
    for (auto* ref : refs) {
      if (SaveObjectAs<T>(ref) == nullptr) {
        const char* kind = SaveObjectKind(ref);
        refs.clear();
        return fail("the chunk %s lists a %s as %s", chunk, kind, role);
      }
    }
    return true;
  }
  /// Where a load failed while it read a chunk: "the chunk <name>" and ", key <key>" when a
  /// field was being read (the innermost chunk); empty otherwise.
  const std::string& failurePlace() const { return m_failurePlace; }

 private:
  // The byte form of each kind of row: its writer and its reader side by side.
  struct FieldKinds;

  bool readHeader();
  bool writeField(const SaveData& row, uint8_t* object, SaveType type);
  bool readField(const SaveData& row, uint8_t* object);
  // A reference: 0 for null (and, when unregisteredIsNull, for unregistered objects), else
  // the index; missing fails with missingFormat (one %s: the key).
  bool writeRef(const char* key, const void* object, bool unregisteredIsNull, const char* missingFormat);
  bool readRef(const char* key, void** object, const char* missingFormat);
  // Kind 13's count references, none of them null, as objects: in scratch, or in the run this
  // load resolved before from the same indices, valid until the next read. The first failure
  // is the one that reading them one by one meets.
  bool readSelectionRefs(const char* key, uint32_t count, std::vector<void*>* scratch, std::span<void* const>* objects);
  // The count and each reference of a container of object pointers, then a line end if asked.
  template <class Container>
  bool writeRefs(const char* key, const void* container, bool lineEnd);
  bool readCount(const char* key, uint32_t* count, unsigned valueBytes, unsigned rawBytes = 0);
  // Records (and traces) the chunk and key of the first failure; false.
  bool failedIn(const char* chunk, const char* key);

  // The references of the long selections this save has written, by selection (the holders of
  // one shared target list each write it), and those this load has read, by a digest of their
  // indices: the same run is written, or resolved, again at once. Both follow the object
  // index, and are forgotten when it is made.
  struct WrittenRefs {
    const void* entries = nullptr;
    uint32_t count = 0;
    uint32_t registered = 0;
    std::vector<uint32_t> indices;
  };
  struct ReadRefs {
    std::vector<uint32_t> indices;
    std::vector<void*> objects;
  };
  static constexpr uint32_t kRememberedRefs = 64;
  std::unordered_map<const void*, WrittenRefs> m_writtenRefs;
  std::unordered_map<uint64_t, ReadRefs> m_readRefs;
  std::vector<uint32_t> m_refIndices;  // the indices of the run being read

  Header m_header;
  unsigned m_headerOffset = 0;
  Address2UdwordMapper m_index{100};
  std::unique_ptr<SaveStream> m_stream;
  std::string m_failurePlace;
};
