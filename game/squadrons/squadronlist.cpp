/*
 * Keeps an unordered list of squadrons that, unless its flags say otherwise, observes its members
 * so that it can hear of their deaths. Single insertions and removals run through add and
 * removeAt, which pair the registration with the squadron and then tell the list's own observers.
 * Loading is the exception: it fills the list directly, checks it and registers with the squadrons
 * only at the end.
 */
#include "game/squadrons/squadronlist.h"

#include <algorithm>
#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"

// Both save and restore pass the number of rows by hand, so a new row needs the 2 changed there
// too. The list's observers are not among the rows and have to register again after a load.
const SaveData SquadronList::kSaveRows[2] = {
    VR2_SAVE_ROW(SquadronList, m_list, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(SquadronList, m_flags, 1, 4, SK_Records, SDF_Deterministic),
};

SquadronList::SquadronList(SL_Flags flag) { m_flags.set(flag, true); }

// Copies the squadrons only: flags and observers of the other list are not taken over, so the copy
// observes according to its own default flags. Assignment likewise keeps the target's flags and
// observers.
SquadronList::SquadronList(const SquadronList& other) : PlayerSquadronList() {
  for (Squadron* squadron : other.m_list) add(squadron);
}

SquadronList& SquadronList::operator=(const SquadronList& other) {
  // Without this test, assigning a list to itself would clear it before anything was copied.
  if (&other == this) return *this;
  clear();
  for (Squadron* squadron : other.m_list) add(squadron);
  return *this;
}

// Clearing through removeAt takes this list out of its squadrons' observers, which would otherwise
// keep a pointer to a destroyed list.
SquadronList::~SquadronList() { clear(); }

void SquadronList::add(Squadron* squadron) {
  m_list.push_back(squadron);
  if (isObserving()) squadron->AddObserver(this);
  NotifyInsertion(squadron);
}

void SquadronList::removeAt(std::size_t index) {
  Squadron* squadron = m_list[index];
  if (isObserving()) squadron->RemoveObserver(this);
  // The last entry fills the gap, so the order is not kept: removing index 1 from A, B, C, D
  // leaves A, D, C. Observers are told afterwards, when the squadron is no longer in the list.
  m_list[index] = m_list.back();
  m_list.pop_back();
  NotifyRemoval(squadron);
}

void SquadronList::push_back(Squadron* squadron) {
  if (!contains(squadron)) add(squadron);
}

// Saves the linear search of push_back, but the caller must know that the squadron is absent;
// otherwise it is listed twice.
void SquadronList::push_back_no_find(Squadron* squadron) { add(squadron); }

void SquadronList::append(const SquadronList& other) {
  for (Squadron* squadron : other.m_list) push_back(squadron);
}

void SquadronList::convert(const Selection& selection) {
  for (Sob* sob : selection) {
    Ship* ship = sob->getShipPtr();
    // Several ships of one squadron add it once, since push_back refuses duplicates.
    if (ship != nullptr && ship->getSquadron() != nullptr) push_back(ship->getSquadron());
  }
}

void SquadronList::remove(const Squadron* squadron) {
  auto it = std::find(m_list.begin(), m_list.end(), squadron);
  if (it != m_list.end()) removeAt(static_cast<std::size_t>(it - m_list.begin()));
}

SquadronList::iterator SquadronList::erase(iterator position) {
  const auto index = static_cast<std::size_t>(position - m_list.begin());
  removeAt(index);
  // The returned position holds the former last entry, which has not been visited yet, so a loop
  // must not advance after erasing. If the last entry was erased, the result is the end of the
  // list.
  return m_list.begin() + static_cast<std::ptrdiff_t>(index);
}

void SquadronList::clear() {
  while (!m_list.empty()) removeAt(m_list.size() - 1);
}

bool SquadronList::contains(const Squadron* squadron) const {
  return std::find(m_list.begin(), m_list.end(), squadron) != m_list.end();
}

void SquadronList::getAveragePositionDtrm(vector3& out) const {
  out = vector3::zero;
  // Returns the zero vector for an empty list and avoids the division by zero. Squadrons at x = 0,
  // 30 and 60 add up to 90 and average to 30, each weighing the same whatever its number of ships.
  if (m_list.empty()) return;
  for (const Squadron* squadron : m_list) out += squadron->getPositionDtrm();
  out *= 1.0f / static_cast<float>(m_list.size());
}

void SquadronList::Register_Observer(Observer* observer) { m_observers.push_back(observer); }

// Removes one registration only; an observer registered twice stays registered once.
void SquadronList::Remove_Observer(Observer* observer) {
  auto it = std::find(m_observers.begin(), m_observers.end(), observer);
  if (it != m_observers.end()) m_observers.erase(it);
}

void SquadronList::NotifyInsertion(Squadron* squadron) {
  // Goes by index and rereads the size, so an observer that registers another one during the call
  // does not invalidate the loop, and the new one is told as well.
  for (std::size_t i = 0; i < m_observers.size(); ++i) m_observers[i]->Notify_Insertion(squadron);
}

void SquadronList::NotifyRemoval(Squadron* squadron) {
  // An observer that unregisters itself shifts the later ones down: stay at its position.
  for (std::size_t i = 0; i < m_observers.size();) {
    Observer* observer = m_observers[i];
    observer->Notify_Removal(squadron);
    if (i < m_observers.size() && m_observers[i] == observer) ++i;
  }
}

bool SquadronList::save(SaveGameData* data, SaveType type) {
  return data->saveChunks("SquadronList", this, kSaveRows, 2, type);
}

bool SquadronList::restore(SaveGameData* data) {
  // Entries enter their squadrons' records here, not after the whole load: a load failing
  // later must not leave the list holding squadrons that would not tell it of their deaths.
  const bitset_fixed<32> built = m_flags;
  if (!data->readChunks("SquadronList", this, kSaveRows, 2)) {
    m_flags = built;
    // The vector is emptied directly and not through clear(), which would call into squadrons this
    // list has not registered with and has not yet checked.
    m_list.clear();
    return false;
  }
  // The flag word comes from the file: a list its owner made observing that stopped observing
  // would keep squadrons after their deaths.
  const uint32_t word = m_flags.word(0);
  // The first half refuses a word with a bit other than SL_NoObserve; the second demands that this
  // bit is as it was before the load.
  if ((word & ~(1u << SL_NoObserve)) != 0 || m_flags.test(SL_NoObserve) != built.test(SL_NoObserve)) {
    m_flags = built;
    m_list.clear();
    return data->failValue("SquadronList", "m_flags", "a squadron list's flag word %08X is not one its owner can have",
                           unsigned(word));
  }
  for (Squadron* squadron : m_list) {
    // All entries are checked before the first AddObserver below, so a list that fails here leaves
    // no registration behind in the squadrons before the bad entry.
    if (SaveObjectAs<Squadron>(squadron) == nullptr) {
      const char* kind = SaveObjectKind(squadron);
      m_list.clear();
      return data->fail("the chunk SquadronList refers to a %s as a squadron", kind);
    }
  }
  // Registers directly because the entries are already in the list: add would insert them a second
  // time. The list's own observers are not told of loaded squadrons.
  if (isObserving()) {
    for (Squadron* squadron : m_list) squadron->AddObserver(this);
  }
  return true;
}
