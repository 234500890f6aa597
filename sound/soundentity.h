#pragma once
// Sound emitters: game objects that hum, rumble or loop in space register an entity with the
// sound manager and get a SoundEntityHandle. Once per frame UpdateCamera gives engine channels
// to the nearest audible entities only (at most the manager's MaxAmbients), starting and
// stopping channels as the listener moves.
//
// Handles name a slot of the list's table with the slot's serial at the time; serials live in
// the table and survive Clear, so a handle kept past its entity's removal (or past Clear) is
// refused, and so is one that never came from the list. A refused handle changes nothing and
// traces once per call; data can never end the program through a handle.
//
// Main thread only. Entries come from one program-wide allocator in blocks of 64 and are
// recycled through the list's free list: adding and removing emitters allocates nothing once
// the table, the free lists and the vector of entries in use have grown to their peak.

#include <cstdint>
#include <vector>

#include "core/math/vector.h"
#include "sound/patch.h"

/// A value naming one entity of a SoundEntityList.
struct SoundEntityHandle {
  /// The tag of a handle the list made.
  static constexpr uint16_t kTagInUse = 222;
  /// The tag of an entry given back.
  static constexpr uint16_t kTagFreed = 220;

  /// The slot of the list's table + 1; 0 for no entity.
  uint32_t entry = 0;
  uint16_t tag = 0;
  uint16_t serial = 0;

  /// Compares the slots only.
  bool operator==(const SoundEntityHandle& other) const { return entry == other.entry; }
  bool operator!=(const SoundEntityHandle& other) const { return entry != other.entry; }

  /// The handle as one non-negative int for callers that keep plain numbers (slot in the high
  /// half, serial in the low); -1 for Invalid and for slots that do not fit.
  int ToInt() const;
  /// The handle of ToInt's value; Invalid for a negative value.
  static SoundEntityHandle FromInt(int value);

  /// The all-zero handle.
  static const SoundEntityHandle Invalid;
};

class SoundEntityList {
 public:
  struct Entry {
    long channel = -1;
    vector3 position;
    /// The position before the last move.
    vector3 previous;
    vector3 velocity;
    vector3 heading;
    uint32_t reserved = 0;
    PatchID patch;
    /// The squared distance to the listener, or the largest float when out of range or muted.
    float distance = 0.0f;
    bool muted = false;
    uint16_t tag = 0;
    uint16_t serial = 0;
    /// Its slot of the table (0-based).
    uint32_t slot = 0;
    Entry* nextFree = nullptr;
  };

  /// The table of slots and the free entries.
  struct Memory {
    struct Slot {
      Entry* entry = nullptr;
      uint16_t serial = 0;
    };
    /// True exactly when the handle names a slot whose entry is in use with the handle's
    /// serial. The all-zero handle is false without a trace; a handle with a foreign tag or a
    /// slot outside the table is false with a trace.
    bool HandleInUse(const SoundEntityHandle& handle) const;

    std::vector<Slot> slots;
    /// Slots without an entry (their entries went back to the allocator at Clear).
    std::vector<uint32_t> freeSlots;
    /// Entries given back by RmvEntity, still bound to their slots.
    Entry* freeList = nullptr;
    /// Entries ever taken from the allocator (and not given back), and entries in use.
    long taken = 0;
    long inUse = 0;
  };

  SoundEntityList();
  ~SoundEntityList();
  SoundEntityList(const SoundEntityList&) = delete;
  SoundEntityList& operator=(const SoundEntityList&) = delete;

  /// Invalid for an invalid patch; otherwise a new silent entity at position.
  SoundEntityHandle AddEntity(const PatchID& patch, const vector3& position);
  /// Stops the entity's channel (0.25 s fade; release lets a looping sound play to its end)
  /// and frees the entity.
  void RmvEntity(const SoundEntityHandle& handle, bool release);
  /// 0, or -1 for a refused handle. Muting stops the channel.
  int SetMute(const SoundEntityHandle& handle, bool mute);
  int SetPosition(const SoundEntityHandle& handle, const vector3& position);
  int SetHeading(const SoundEntityHandle& handle, const vector3& heading);
  int SetVelocity(const SoundEntityHandle& handle, const vector3& velocity);
  bool IsValid(const SoundEntityHandle& handle) const;
  /// Stops every channel (0.25 s fade); the entities stay.
  void StopAll();
  /// Stops every channel and frees every entity; the slots' serials stay.
  void Clear();
  /// Plays the nearest audible entities, at most maxAudible of them, with volume; stops the
  /// others.
  void UpdateCamera(const vector3& listener, unsigned long maxAudible, float volume);

  /// The entry a handle names, or null when refused (for tests and the manager's queries).
  const Entry* Find(const SoundEntityHandle& handle) const;
  const std::vector<Entry*>& Entries() const { return m_entries; }
  const Memory& GetMemory() const { return m_memory; }

  /// The fade of every stop the list makes, in seconds.
  static constexpr float kStopFade = 0.25f;

 private:
  Entry* find(const SoundEntityHandle& handle) const;
  Entry* takeEntry();
  void stopChannel(Entry& entry);

  std::vector<Entry*> m_entries;
  Memory m_memory;
};

/// Orders entries by distance, nearer first.
struct SoundEntityListEntryLess {
  bool operator()(const SoundEntityList::Entry* a, const SoundEntityList::Entry* b) const {
    return a->distance < b->distance;
  }
};
