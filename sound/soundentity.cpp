/*
 * Keeps a list of sound emitters, each a patch at a position, and gives playing channels to the
 * nearest of them. Callers hold handles of slot number and serial, and each operation resolves its
 * handle through the slot table, so a handle outliving its emitter does nothing. Setters store the
 * new value and pass it on to the emitter's channel if it has one. Sounds start only in
 * UpdateCamera, which has to be called repeatedly: it measures distances, ranks the emitters,
 * stops those beyond the audible count and starts the silent ones within it.
 */
#include "sound/soundentity.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "core/debug.h"
#include "core/fixedalloc.h"
#include "sound/seinterface.h"
#include "sound/soundhost.h"

namespace {

using EntryAllocator = FixedSizeObjAllocator<SoundEntityList::Entry, 64>;

// Never destroyed: a list with static lifetime may give entries back after other statics went.
EntryAllocator& Allocator() {
  static EntryAllocator& allocator = *new EntryAllocator;
  return allocator;
}

// Null while the engine is not running, so callers test it before each use; the list's own
// bookkeeping goes on without it.
seInterface* Engine() { return seInterface::s_instance; }

// Whether the patch's first sample loops (a game patch answers for itself).
bool PatchLoops(const PatchID& patch) {
  // The cast gives null for a null patch too, which the check on the base pointer then catches. A
  // patch without samples counts as a one-shot.
  if (auto* game = dynamic_cast<VR2Patch*>(patch.operator->())) return game->IsLooping();
  PatchBase* base = patch.operator->();
  if (base == nullptr || base->m_samples.empty()) return false;
  const SampleID& first = base->m_samples.front();
  return first.IsValid() && first.operator->() != nullptr && first->m_looping;
}

// Fifteen bits, so that a slot number shifted left by 16 keeps the int form of a handle positive.
constexpr uint32_t kMaxSlots = 0x7fff;

}  // namespace

const SoundEntityHandle SoundEntityHandle::Invalid{};

// Packs the slot number above the 16-bit serial: entry 3 with serial 5 gives 0x30005, or 196613.
// The tag is not stored.
int SoundEntityHandle::ToInt() const {
  if (entry == 0 || entry > kMaxSlots) return -1;
  return static_cast<int>((entry << 16) | serial);
}

// Restores the tag as in use, since the int carries none. The result is only well formed; whether
// it still names an emitter is decided by HandleInUse.
SoundEntityHandle SoundEntityHandle::FromInt(int value) {
  if (value <= 0) return Invalid;
  SoundEntityHandle handle;
  handle.entry = static_cast<uint32_t>(value) >> 16;
  handle.tag = kTagInUse;
  handle.serial = static_cast<uint16_t>(value & 0xffff);
  return handle;
}

bool SoundEntityList::Memory::HandleInUse(const SoundEntityHandle& handle) const {
  // The all-zero handle is the ordinary "no emitter" value and is refused without a trace.
  if (handle.entry == 0 && handle.tag == 0 && handle.serial == 0) return false;
  if (handle.tag != SoundEntityHandle::kTagInUse || handle.entry == 0 || handle.entry > slots.size()) {
    dbTracef("SoundEntity -- refused a handle that no list made (slot %u, tag %u)", handle.entry, handle.tag);
    return false;
  }
  // Handle entries count from 1, slots from 0. The serial comparison rejects a handle whose slot
  // has since been given to another emitter.
  const Slot& slot = slots[handle.entry - 1];
  return slot.entry != nullptr && slot.entry->tag == SoundEntityHandle::kTagInUse && slot.serial == handle.serial;
}

SoundEntityList::SoundEntityList() { Allocator(); }

SoundEntityList::~SoundEntityList() {
  Clear();
  while (m_memory.freeList != nullptr) {
    Entry* entry = m_memory.freeList;
    m_memory.freeList = entry->nextFree;
    entry->~Entry();
    Allocator().Deallocate(entry);
  }
}

// Prefers a removed entry, which still owns its slot, then a slot number left by Clear, and only
// then grows the table. Null when the slots or the memory run out.
SoundEntityList::Entry* SoundEntityList::takeEntry() {
  if (Entry* entry = m_memory.freeList) {
    m_memory.freeList = entry->nextFree;
    entry->nextFree = nullptr;
    return entry;
  }
  uint32_t slot = 0;
  if (!m_memory.freeSlots.empty()) {
    slot = m_memory.freeSlots.back();
    m_memory.freeSlots.pop_back();
  } else {
    if (m_memory.slots.size() >= kMaxSlots) return nullptr;
    slot = static_cast<uint32_t>(m_memory.slots.size());
    m_memory.slots.emplace_back();
  }
  void* storage = Allocator().Allocate();
  if (storage == nullptr) {
    // Hands the slot number back, or a failed allocation would lose it for good.
    m_memory.freeSlots.push_back(slot);
    return nullptr;
  }
  auto* entry = new (storage) Entry;
  entry->slot = slot;
  m_memory.slots[slot].entry = entry;
  ++m_memory.taken;
  return entry;
}

SoundEntityHandle SoundEntityList::AddEntity(const PatchID& patch, const vector3& position) {
  if (!patch.IsValid()) return SoundEntityHandle::Invalid;
  Entry* entry = takeEntry();
  if (entry == nullptr) {
    dbTracef("SoundEntity -- no room for another emitter");
    return SoundEntityHandle::Invalid;
  }
  Memory::Slot& slot = m_memory.slots[entry->slot];
  // Serial 0 never names an entry, so the all-zero handle stays apart.
  if (++slot.serial == 0) slot.serial = 1;
  entry->tag = SoundEntityHandle::kTagInUse;
  entry->serial = slot.serial;
  // Equal positions mark the emitter as not moving until SetPosition is called.
  entry->position = entry->previous = position;
  entry->velocity = entry->heading = vector3::zero;
  entry->channel = -1;
  entry->distance = FLT_MAX;
  entry->muted = false;
  entry->patch = patch;
  m_entries.push_back(entry);
  ++m_memory.inUse;
  SoundEntityHandle handle;
  handle.entry = entry->slot + 1;
  handle.tag = SoundEntityHandle::kTagInUse;
  handle.serial = slot.serial;
  return handle;
}

SoundEntityList::Entry* SoundEntityList::find(const SoundEntityHandle& handle) const {
  return m_memory.HandleInUse(handle) ? m_memory.slots[handle.entry - 1].entry : nullptr;
}

const SoundEntityList::Entry* SoundEntityList::Find(const SoundEntityHandle& handle) const { return find(handle); }

// Forgets the channel even when no engine runs, so a later UpdateCamera sees the emitter as
// silent.
void SoundEntityList::stopChannel(Entry& entry) {
  if (entry.channel != -1 && Engine() != nullptr) Engine()->ChannelStop(entry.channel, kStopFade, false);
  entry.channel = -1;
}

void SoundEntityList::RmvEntity(const SoundEntityHandle& handle, bool release) {
  Entry* entry = find(handle);
  if (entry == nullptr) return;
  // Here release chooses the stop at the loop end, unlike stopChannel, which always asks for a
  // plain fade.
  if (entry->channel != -1 && Engine() != nullptr) Engine()->ChannelStop(entry->channel, kStopFade, release);
  entry->channel = -1;
  entry->tag = SoundEntityHandle::kTagFreed;
  entry->patch = PatchID::ID_Invalid;
  // The entry keeps its slot while on the free list; the next AddEntity raises the serial, say
  // from 7 to 8, and old handles stop matching.
  entry->nextFree = m_memory.freeList;
  m_memory.freeList = entry;
  // The last entry fills the gap, so removal changes the list's order. UpdateCamera ranks the
  // entries anew anyway.
  auto at = std::find(m_entries.begin(), m_entries.end(), entry);
  if (at != m_entries.end()) {
    *at = m_entries.back();
    m_entries.pop_back();
  }
  --m_memory.inUse;
}

int SoundEntityList::SetMute(const SoundEntityHandle& handle, bool mute) {
  Entry* entry = find(handle);
  if (entry == nullptr) return -1;
  // Muting stops the sound at once; unmuting only clears the flag and leaves the restart to
  // UpdateCamera.
  if (mute) stopChannel(*entry);
  entry->muted = mute;
  return 0;
}

int SoundEntityList::SetPosition(const SoundEntityHandle& handle, const vector3& position) {
  Entry* entry = find(handle);
  if (entry == nullptr) return -1;
  entry->previous = entry->position;
  entry->position = position;
  if (entry->channel != -1 && Engine() != nullptr)
    Engine()->ChannelSetPosition(entry->channel, position.x, position.y, position.z, entry->distance);
  return 0;
}

int SoundEntityList::SetHeading(const SoundEntityHandle& handle, const vector3& heading) {
  Entry* entry = find(handle);
  if (entry == nullptr) return -1;
  entry->heading = heading;
  if (entry->channel != -1 && Engine() != nullptr)
    Engine()->ChannelSetHeading(entry->channel, heading.x, heading.y, heading.z);
  return 0;
}

int SoundEntityList::SetVelocity(const SoundEntityHandle& handle, const vector3& velocity) {
  Entry* entry = find(handle);
  if (entry == nullptr) return -1;
  entry->velocity = velocity;
  if (entry->channel != -1 && Engine() != nullptr)
    Engine()->ChannelSetVelocity(entry->channel, velocity.x, velocity.y, velocity.z);
  return 0;
}

bool SoundEntityList::IsValid(const SoundEntityHandle& handle) const { return find(handle) != nullptr; }

void SoundEntityList::StopAll() {
  for (Entry* entry : m_entries) stopChannel(*entry);
}

void SoundEntityList::Clear() {
  // Must come first, while the entries still hold their channel ids.
  StopAll();
  for (Entry* entry : m_entries) {
    entry->tag = SoundEntityHandle::kTagFreed;
    entry->nextFree = m_memory.freeList;
    m_memory.freeList = entry;
  }
  m_entries.clear();
  m_memory.inUse = 0;
  // Every entry goes back to the allocator; the slots keep their serials for the next ones.
  while (m_memory.freeList != nullptr) {
    Entry* entry = m_memory.freeList;
    m_memory.freeList = entry->nextFree;
    // With no entry in the slot, handles from before the Clear fail to resolve.
    m_memory.slots[entry->slot].entry = nullptr;
    m_memory.freeSlots.push_back(entry->slot);
    entry->~Entry();
    Allocator().Deallocate(entry);
    --m_memory.taken;
  }
}

void SoundEntityList::UpdateCamera(const vector3& listener, unsigned long maxAudible, float volume) {
  seInterface* engine = Engine();
  for (Entry* entry : m_entries) {
    entry->distance = FLT_MAX;
    if (entry->muted) continue;
    // Distances stay squared throughout. With a limit of 2500, an emitter 30 units away gets 900,
    // while one 60 away (3600) keeps FLT_MAX, meaning out of range.
    const float distance = (entry->position - listener).lengthSquared();
    if (distance < entry->patch->m_maxDistanceSq) entry->distance = distance;
    // A looping sound whose channel ended starts again; a one-shot keeps its channel id until
    // it once leaves the nearest set.
    if (entry->channel != -1 && engine != nullptr && !engine->ChannelIsPlaying(entry->channel) &&
        PatchLoops(entry->patch))
      entry->channel = -1;
  }
  // Limits the count to the list's size, as partial_sort needs its middle inside the range.
  const size_t n = std::min<size_t>(maxAudible, m_entries.size());
  std::partial_sort(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(n), m_entries.end(),
                    SoundEntityListEntryLess());
  for (size_t i = n; i < m_entries.size(); ++i) stopChannel(*m_entries[i]);
  if (engine == nullptr) return;
  for (size_t i = 0; i < n; ++i) {
    Entry& entry = *m_entries[i];
    // Also skips a one-shot that has finished but kept its id, so it does not repeat while it
    // stays among the nearest.
    if (entry.channel != -1) continue;
    // Relies on the sort placing the nearest first: after one emitter out of range, no later one
    // can be in range.
    if (entry.distance == FLT_MAX) break;
    // Passed as startAtLoop, so an emitter whose last SetPosition changed its place starts at the
    // loop.
    const bool moving = !(entry.position == entry.previous);
    const long channel = engine->ChannelPlay(entry.patch, volume, 0.0f, entry.position.x, entry.position.y,
                                             entry.position.z, -1, nullptr, -1, entry.distance, moving);
    // After a refused play the emitter stays without a channel and is tried again on the next
    // call.
    if (channel != -1) entry.channel = channel;
  }
}
