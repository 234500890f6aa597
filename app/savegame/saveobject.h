#pragma once
// Saveable objects and the object index of a save image.
//
// Every object of a game that can be saved derives from Saveable. Objects that other objects
// point to and that a load must create anew derive from SaveObject, which keeps them in one
// global list in insertion order. A save writes the list twice (the object list, numbering
// every object 1, 2, 3 ... and naming its type, and later the object database with each
// object's data); a load reads the object list first and creates every object through the
// registry of factories below, so that every saved reference can be turned back into an
// address at once (SaveGameData::createIDMap and its three partners).
//
// Pointer fields that refer to saved objects hold objects whose first base is (or derives
// first from) SaveObject, so that the SaveObject sits at the object's own address: the chunk
// kinds read and write such fields as SaveObject pointers. Embedded saveables (kinds 5 and 12)
// likewise have Saveable as their first base.
//
// Main thread only. Failures of a load fail the image (SaveGameData::fail); nothing is fatal.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

class SaveGameData;
/// What a save holds.
enum SaveType : int32_t {
  ST_Normal = 0,         ///< every registered object and every described field
  ST_Deterministic = 1,  ///< only what the simulation needs to stay identical on every machine
};
struct SaveData;

class Saveable {
 public:
  virtual ~Saveable() = default;
  /// Writes the object's chunks; false fails the save.
  virtual bool save(SaveGameData* data, SaveType type) = 0;
  /// Reads them back; false (or a failed image) fails the load.
  virtual bool restore(SaveGameData* data) = 0;
  /// Completes the object once every object of the load exists and is filled.
  virtual void postRestore() {}
  /// The type name of the object list: a name of the registry for every listed object.
  virtual const char* saveToken() = 0;
  /// Whether the object belongs to deterministic saves.
  virtual bool isDeterministic() { return true; }

 protected:
  /// The usual save: nothing for a deterministic save of a non-deterministic object, else the
  /// chunk name with the rows.
  bool saveDescribed(SaveGameData* data, SaveType type, const char* name, const SaveData* rows, unsigned count);
  /// The usual restore: nothing from a deterministic image for a non-deterministic object.
  bool restoreDescribed(SaveGameData* data, const char* name, const SaveData* rows, unsigned count);
};

class SaveObject : public Saveable {
 public:
  using List = std::list<SaveObject*>;

  /// When registered, appends the object to the global list and marks it registered and linked.
  explicit SaveObject(bool registered);
  /// Leaves the global list when linked.
  ~SaveObject() override;
  SaveObject(const SaveObject&) = delete;
  SaveObject& operator=(const SaveObject&) = delete;

  /// Appends the object to the global list (the caller makes sure it is not linked yet).
  void Link();
  /// Leaves the global list when linked.
  void Unlink();
  bool isLinked() const { return m_linked; }
  /// Whether the object takes part in saves and may be referred to.
  bool isRegistered() const { return m_registered; }
  /// Whether the object is a space object, as its class marks it when built. A loaded
  /// selection asks it of every member it reads: hundreds of thousands in a large battle,
  /// where asking the type system took a third of the load.
  bool isSpaceObject() const { return m_spaceObject; }
  /// Set by the steps that add missing objects, cleared by the universe when the object dies.
  void setRegistered(bool registered) { m_registered = registered; }
  /// For an object of a kind the game keeps out of the list until a save adds it (weapon fire
  /// and its body), called while a load restores it: once every object of the load has had
  /// its post-restore step, it leaves the list, unregistered, as a fresh one of its kind is.
  /// So a loaded game lists what the unbroken game lists, in the same order.
  void unlistAfterLoad();
  /// Performs the pending unlistings of unlistAfterLoad (the end of a load).
  static void unlistAfterLoadNow();
  /// Forgets them (a load that failed).
  static void dropUnlistAfterLoad();
  /// For the steps that add missing objects before a save: lists an unregistered object,
  /// registered, for this save only. unlistAfterSave puts it back as it was, so the saving game
  /// goes on listing exactly what a game that never saved lists (its checksum walks the list).
  void listForSave();
  /// Ends the listings of listForSave (the end of a save, whole or not).
  static void unlistAfterSave();

  /// Marks an object that a load made for its object list (restoreIDMap). Until the load ends
  /// the load answers for it: when the load fails, whatever of its objects the owners' teardown
  /// has not destroyed is deleted by deleteMadeByFailedLoad, so nothing it made stays listed.
  void setMadeByLoad();
  bool isMadeByLoad() const { return m_madeByLoad; }
  /// Whether a load has read the object's record from its object database.
  bool isRestoredByLoad() const { return m_restoredByLoad; }
  void setRestoredByLoad() { m_restoredByLoad = true; }
  /// The load succeeded: its objects are the game's.
  static void keepMadeByLoad();
  /// The load failed and the owners have torn down what they adopted: deletes every object it
  /// made that is still alive, the newest first. Returns how many there were.
  static std::size_t deleteMadeByFailedLoad();
  /// The objects of the running load not deleted yet.
  static std::size_t madeByLoadCount();

  /// First and past-the-end positions of the global list.
  static List::iterator s_listBegin() { return list().begin(); }
  static List::iterator s_listEnd() { return list().end(); }
  /// Number of objects in the global list.
  static std::size_t s_listSize() { return list().size(); }

 protected:
  /// For the space objects' constructors, whose SaveObject is their own first base.
  void markSpaceObject() { m_spaceObject = true; }

 private:
  static List& list();

  bool m_registered = false;
  bool m_linked = false;
  bool m_madeByLoad = false;
  bool m_restoredByLoad = false;
  bool m_spaceObject = false;
  List::iterator m_position;
  List::iterator m_madePosition;
};

/// The object a reference read from an image resolved to, as a T: null for a null reference
/// and for an object of another class (a damaged image may name any object there).
template <class T>
T* SaveObjectAs(void* object) {
  return object != nullptr ? dynamic_cast<T*>(static_cast<SaveObject*>(object)) : nullptr;
}
/// The type name of the object a reference read from an image resolved to; "null" for none.
const char* SaveObjectKind(void* object);
/// A bool a row read as a raw byte: any byte but 0 becomes true (a damaged image may hold any).
inline void SaveNormaliseBool(bool& flag) {
  unsigned char raw = 0;
  std::memcpy(&raw, &flag, 1);
  flag = raw != 0;
}

/// The object index of an image: addresses to indices while saving, indices to addresses while
/// loading. Entries carry the generation they were written in; only the current one is found.
class Address2UdwordMapper {
 public:
  /// An empty map at generation 0 with room for room entries.
  explicit Address2UdwordMapper(int room);
  /// Starts a new generation (the argument is not used).
  void update(int);
  /// Sets key's value under the current generation, replacing an entry of any generation.
  void add(uintptr_t key, uintptr_t value);
  /// The value of key in the current generation; false when there is none.
  bool lookup(uintptr_t key, uintptr_t* value) const;
  /// Asks for the memory a lookup of key reads first: a hint for walks over many keys.
  void prefetch(uintptr_t key) const {
    if (key < m_dense.size()) {
      if (m_dense[key] != 0) __builtin_prefetch(&m_entries[m_dense[key] - 1]);
    } else {
      __builtin_prefetch(&m_slots[home(key)]);
    }
  }
  /// Entries of all generations.
  std::size_t size() const { return m_entries.size(); }

 private:
  struct Entry {
    uintptr_t key;
    uintptr_t value;
    uint32_t generation;
  };
  // Where each key's entry is (a key has one entry whatever its generation): open addressing
  // at the key's multiplicative hash, probing linearly, never more than half full. A save
  // looks up every reference it writes, millions in a large battle, so a lookup costs one
  // probe where a node map would follow a bucket and a node.
  struct Slot {
    uintptr_t key;
    uint32_t position;  // the entry's position plus one; 0 is an empty slot
  };
  // Where key's probe starts.
  std::size_t home(uintptr_t key) const {
    return static_cast<std::size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
  }
  // The slot holding key, or the empty slot where it would go.
  std::size_t slotOf(uintptr_t key) const;
  void grow();
  // Keys up to a few times the entry count (a load's indices, 1 upwards) also find their
  // entry's position (plus one, 0 for none) by their own number: a load looks up every
  // reference it reads, and the index is one read where the hash is two.
  void coverDense(uintptr_t key);
  std::vector<uint32_t> m_dense;
  std::vector<Entry> m_entries;
  std::vector<Slot> m_slots;  // a power of two long
  unsigned m_shift = 64;      // 64 less the log2 of the slot count
  uint32_t m_generation = 0;
};

/// Creates an object of a registered type for the image being loaded: the class's restore
/// constructor, which registers and links it and leaves its fields for restore. The new object
/// belongs to its class's owner (its subsystem keeps and destroys it).
using SaveObjectFactory = SaveObject* (*)(SaveGameData* data);

/// Number of type names in the registry: 101.
int getSizeOfEngineSaveObjectRegistry();
/// The index of name in the registry, or -1.
int SaveObjectRegistryFind(const char* name);
/// The name at index (0 to 100), in registry order.
const char* SaveObjectRegistryName(int index);
/// Whether the type at index is abstract ("Sob", "Resource", "WeaponFire"): never created.
bool SaveObjectRegistryAbstract(int index);
/// Installs the factory of a type (null removes it); false for an unknown or abstract name.
bool SaveObjectRegistryInstall(const char* name, SaveObjectFactory factory);
/// The installed factory at index, or null.
SaveObjectFactory SaveObjectRegistryFactory(int index);
