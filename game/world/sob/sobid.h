#pragma once
// Space-object ids and their handles.
//
// An id is (serial << 4) | type: the serial counts the objects of one kind created in the
// current game from 1, and the same creation order gives the same ids on every copy of a
// game. 0 is the null id. A handle (`SobID`) keeps the id and a record shared by all handles
// of the object; the object's death clears the record, so a handle never dangles. Ids that
// come from outside (save games, orders, scripts) resolve only through the map of live ids:
// an unknown id gives the null handle.
//
// Main thread only. Running out of serials for a kind is fatal (an internal invariant: a
// game never creates 2^28 - 1 objects of one kind); a saved id at that limit fails its load.

#include <cstddef>
#include <cstdint>

#include "app/savegame/saveobject.h"
#include "game/world/sob/sobtype.h"

class Sob;
class Ship;
class SobWithMesh;

/// The record shared by every handle of one object: the object while it lives, else null.
/// Records come from a pool of 2000-record blocks.
struct SobIDShared {
  Sob* sob = nullptr;
  uint32_t refs = 0;

  static void* operator new(std::size_t size);
  static void operator delete(void* record);
};

class SobID {
 public:
  /// The largest serial of a kind; one more would reach into the bits of the next id.
  static constexpr uint32_t MaxSerial = (1u << 28) - 1;

  /// The null handle.
  SobID() = default;
  /// The handle of a live id; an id that is not live (and 0) gives the null handle, id 0.
  explicit SobID(uint32_t id);
  SobID(const SobID& other) : m_shared(other.m_shared), m_id(other.m_id) {
    if (m_shared) ++m_shared->refs;
  }
  SobID& operator=(const SobID& other) {
    // Handles are copied every step (a formation's goals, a squadron's target): onto a handle
    // of the same record, null ones included, the count would only rise and fall again.
    if (m_shared == other.m_shared) {
      m_id = other.m_id;
      return *this;
    }
    return assignOther(other);
  }
  ~SobID() {
    if (m_shared) Release();
  }

  /// The id (0 for the null handle).
  uint32_t getID() const { return m_id; }
  /// The serial part of the id.
  uint32_t getNumberPartOfID() const { return m_id >> 4; }
  /// The object, null for the null handle and once the object has died.
  Sob* getSobPtr() const { return m_id != 0 && m_shared ? m_shared->sob : nullptr; }
  /// As getSobPtr, and null also while the object's dead flag is set.
  Sob* getAliveSobPtr() const;
  /// The object when it is a ship, else null.
  Ship* getShipPtr() const;
  /// The object's mesh-carrying layer, or null.
  SobWithMesh* getSobMeshPtr() const;

  /// Gives the object the next id of its kind and binds this handle to it; called once, by
  /// the object's constructor. Fatal when the kind's serials are used up.
  void AssignID(Sob* sob);
  /// Takes the id out of the map and clears the shared record; the handle keeps its id.
  void IDSobDied();
  /// Binds a restored object to its saved id (sharing a record made by SetLoadID, if any)
  /// and raises its kind's counter past the id's serial. False, with a trace and nothing
  /// changed, for the id 0 or a serial at the limit.
  bool explicitlySetID(uint32_t id, Sob* sob);
  /// Takes a saved id: shares its record, making an empty one on first sight, so that the
  /// object restored later fills it. The id 0 gives the null handle. False, with a trace and
  /// the null handle, for a serial at the limit.
  bool SetLoadID(uint32_t id);

  /// Start-up of the game module "SobID": every counter to 0.
  static bool Initialize();
  /// Shut-down of the game module "SobID": every counter to 0 and the map emptied.
  static bool Shutdown();
  /// Save of the game module "SobID": the chunk "SobID" with every kind's counter, so that a
  /// loaded game goes on giving the ids it would have given, never one of an object that died
  /// before the save.
  static bool saveStatics(SaveGameData* data, SaveType type);
  /// Load of the game module "SobID": each counter rises to its saved value. A save without the
  /// chunk leaves the counters to the restored objects (each raises its kind's past its own id).
  static bool restoreStatics(SaveGameData* data);
  /// Number of live ids in the map.
  static std::size_t LiveCount();

 private:
  void Bind(SobIDShared* record, uint32_t id);
  void Release();
  SobID& assignOther(const SobID& other);

  SobIDShared* m_shared = nullptr;
  uint32_t m_id = 0;
};
