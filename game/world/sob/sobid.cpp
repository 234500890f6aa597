/*
 * Gives space objects their ids and keeps the map that leads from an id to the record shared by
 * the object's handles. AssignID() numbers a new object; on a load explicitlySetID() gives a
 * restored object its saved id and SetLoadID() takes a saved reference, in either order, since
 * whichever meets the id first makes the record and the other finds it. The map and each bound
 * handle hold one reference, and the record goes back to the pool with the last of them.
 */
#include "game/world/sob/sobid.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <new>

#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "core/debug.h"
#include "core/fixedalloc.h"
#include "game/world/sob/sob.h"

namespace {

using SobIDAllocator = FixedSizeObjAllocator<SobIDShared, 2000>;

// Never destroyed: handles held by objects with static lifetime may outlive every other
// static of this file.
SobIDAllocator& Allocator() {
  static SobIDAllocator& allocator = *new SobIDAllocator;
  return allocator;
}

struct IDState {
  // Each entry holds a reference. Found by id, a load's every restored handle among them:
  // hashed, where a tree of tens of thousands of ids cost a load a dozen missed reads per find.
  // Walked only to drop its references at shutdown, where the order does not matter.
  std::unordered_map<uint32_t, SobIDShared*> live;
  // The last serial given out per kind, 0 before the first.
  uint32_t next[NUMBER_SobTypes] = {};
};

IDState& State() {
  static IDState& state = *new IDState;
  return state;
}

void Unref(SobIDShared* record) {
  if (record && --record->refs == 0) delete record;
}

// Makes the map's entry for id point at record (which gains a reference).
void SetMapEntry(uint32_t id, SobIDShared* record) {
  // Counted before the old entry is let go, so that setting an id to the record it already has
  // cannot free it.
  ++record->refs;
  auto [at, inserted] = State().live.try_emplace(id, record);
  if (!inserted) {
    Unref(at->second);
    at->second = record;
  }
}

// Null when the id is not in the map. A record found may still have a null object, when
// SetLoadID() made it and the object is not restored yet.
SobIDShared* FindLive(uint32_t id) {
  auto& live = State().live;
  auto at = live.find(id);
  return at == live.end() ? nullptr : at->second;
}

}  // namespace

void* SobIDShared::operator new(std::size_t size) {
  void* slot = Allocator().Allocate();
  // A throwing operator new must not return null: the record would be constructed there.
  if (!slot) throw std::bad_alloc();
  return slot;
}

void SobIDShared::operator delete(void* record) { Allocator().Deallocate(record); }

SobID::SobID(uint32_t id) {
  if (id == 0) return;
  if (SobIDShared* record = FindLive(id)) Bind(record, id);
}

SobID& SobID::assignOther(const SobID& other) {
  SobIDShared* keep = m_shared;
  m_shared = nullptr;
  Bind(other.m_shared, other.m_id);
  Unref(keep);
  return *this;
}

void SobID::Bind(SobIDShared* record, uint32_t id) {
  // The new reference comes before the old one goes: rebinding to the same record with one
  // reference counts 1, 2, 1 and never touches 0, which would delete it.
  if (record) ++record->refs;
  Unref(m_shared);
  m_shared = record;
  m_id = id;
}

void SobID::Release() {
  Unref(m_shared);
  m_shared = nullptr;
}

Sob* SobID::getAliveSobPtr() const {
  Sob* sob = getSobPtr();
  return sob && !sob->isDead() ? sob : nullptr;
}

Ship* SobID::getShipPtr() const {
  Sob* sob = getSobPtr();
  return sob ? sob->getShipPtr() : nullptr;
}

SobWithMesh* SobID::getSobMeshPtr() const {
  Sob* sob = getSobPtr();
  return sob ? sob->getSobMeshPtr() : nullptr;
}

void SobID::AssignID(Sob* sob) {
  const SobType type = sob->getSobType();
  uint32_t& counter = State().next[static_cast<int32_t>(type)];
  if (counter >= MaxSerial) {
    dbFatalf("SobID: every serial of %s has been given out", SobTypeName(type));
  }
  ++counter;
  // The first object of a kind whose type value is 2 gets (1 << 4) | 2 = 18, the next one 34.
  const uint32_t id = (counter << 4) | static_cast<uint32_t>(type);
  auto* record = new SobIDShared;
  record->sob = sob;
  Bind(record, id);
  SetMapEntry(id, record);
}

void SobID::IDSobDied() {
  if (m_id == 0) return;
  auto& live = State().live;
  auto at = live.find(m_id);
  if (at != live.end()) {
    SobIDShared* record = at->second;
    live.erase(at);
    Unref(record);
  }
  // Done after the map's reference is gone; this handle's own keeps the record alive. The other
  // handles see the null object through the same record.
  if (m_shared) m_shared->sob = nullptr;
}

bool SobID::explicitlySetID(uint32_t id, Sob* sob) {
  if (id == 0 || (id >> 4) >= MaxSerial) {
    dbTracef("SobID: saved id %u of a %s cannot be restored", static_cast<unsigned>(id),
             SobTypeName(sob->getSobType()));
    return false;
  }
  if (SobIDShared* record = FindLive(id)) {
    Bind(record, id);
    record->sob = sob;
  } else {
    auto* fresh = new SobIDShared;
    fresh->sob = sob;
    Bind(fresh, id);
    SetMapEntry(id, fresh);
  }
  uint32_t& counter = State().next[static_cast<int32_t>(sob->getSobType())];
  // The counter is the last serial given, so equality is enough: after a saved serial 7 the next
  // new object gets 8.
  if (counter < (id >> 4)) counter = id >> 4;
  return true;
}

bool SobID::SetLoadID(uint32_t id) {
  if (id == 0) {
    Bind(nullptr, 0);
    return true;
  }
  if ((id >> 4) >= MaxSerial) {
    dbTracef("SobID: saved id %u is beyond the serials of its kind", static_cast<unsigned>(id));
    Bind(nullptr, 0);
    return false;
  }
  if (SobIDShared* record = FindLive(id)) {
    Bind(record, id);
  } else {
    auto* fresh = new SobIDShared;
    Bind(fresh, id);
    SetMapEntry(id, fresh);
  }
  return true;
}

bool SobID::Initialize() {
  for (uint32_t& counter : State().next) counter = 0;
  return true;
}

bool SobID::Shutdown() {
  IDState& state = State();
  for (uint32_t& counter : state.next) counter = 0;
  // Taken out first, so the map is already empty while records are released. A record some handle
  // still holds survives this loop.
  auto live = std::move(state.live);
  state.live.clear();
  for (auto& [id, record] : live) Unref(record);
  return true;
}

std::size_t SobID::LiveCount() { return State().live.size(); }

namespace {

struct Counters {
  uint32_t next[NUMBER_SobTypes] = {};
};

const SaveData kCounterRows[1] = {
    {"m_next", NUMBER_SobTypes, 4, VR2_SAVE_OFFSET(Counters, next), SK_Records, SDF_Deterministic},
};

constexpr const char* kCounterChunk = "SobID";

}  // namespace

bool SobID::saveStatics(SaveGameData* data, SaveType type) {
  Counters counters;
  std::copy(std::begin(State().next), std::end(State().next), counters.next);
  return data->saveChunks(kCounterChunk, &counters, kCounterRows, 1, type);
}

bool SobID::restoreStatics(SaveGameData* data) {
  // Saves written before the counters were kept go straight on to the next module's chunk.
  SaveStream& stream = *data->stream();
  const unsigned at = stream.getCursorPos();
  char token[SaveStream::TOKEN_CAPACITY + 1] = {};
  const bool present = stream.getNextToken(token, SaveStream::TOKEN_CAPACITY) && std::strcmp(token, kCounterChunk) == 0;
  // Put back in both cases: readChunks() or the next module starts at the token itself.
  stream.setCursorPos(at);
  if (!present) return true;
  Counters counters;
  if (!data->readChunks(kCounterChunk, &counters, kCounterRows, 1)) return false;
  for (int type = 0; type < NUMBER_SobTypes; ++type) {
    if (counters.next[type] >= MaxSerial) return data->fail("the chunk SobID gives kind %d a counter beyond its serials", type);
    // Restored objects may have raised the counter already, and it must not fall: 15 stays against
    // a saved 12 and becomes 20 against a saved 20.
    State().next[type] = std::max(State().next[type], counters.next[type]);
  }
  return true;
}
