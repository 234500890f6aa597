#include "game/world/sob/selection.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/appcalls.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/prefetch.h"
#include "game/world/sob/sob.h"

Selection::Selection(uint32_t mask) {
  if (mask & KeepOrderMask) m_flags.set(KeepOrder, true);
  if (mask & UntrackedMask) m_flags.set(Untracked, true);
}

Selection::Selection(const Selection& other) : Selection(0u, other) {}

Selection::Selection(uint32_t mask, const Selection& other) : Selection(mask) {
  m_list.assign(other.m_list.begin(), other.m_list.end());
  m_entries.resize(m_list.size(), 0);
  m_repeats = other.m_repeats;
  if (tracked()) linkAll();
}

Selection& Selection::operator=(const Selection& other) {
  if (this == &other) return *this;
  clear();
  append_no_find(other);
  return *this;
}

namespace {

// The teardowns alive (Selection::Teardown).
int s_teardowns = 0;

}  // namespace

Selection::Teardown::Teardown() { ++s_teardowns; }
Selection::Teardown::~Teardown() { --s_teardowns; }
bool Selection::tearingDown() { return s_teardowns > 0; }

Selection::~Selection() {
  if (s_teardowns > 0 && tracked() && observers.empty()) {
    markEntriesDead();
  } else {
    clear();
  }
  observers.clear();
}

namespace {

// Up to this many entries a membership test at an insertion is cheaper than settling later.
constexpr uint32_t kCheapScan = 16;

// Back-references recorded or forgotten so far, by every selection.
uint64_t s_backReferenceChanges = 0;

// The selection a load is filling from empty, tracked and unwatched, while no other selection
// has changed a back-reference since: each of its members' own entries then came last, so a
// member it holds already is one whose last entry names it, and the search for a repeat in a
// save of thousands of targets is spared. Null when there is none, or once another selection
// interfered (the fill then searches as push_back does).
Selection* s_filling = nullptr;
uint64_t s_fillingChanges = 0;

}  // namespace

// The members and their observer entries point at each other, so that a member leaves either
// list without a search. Among repeats of one member any pairing is as good; what must stay is
// which entry goes: the last one naming the set, as a search from the back found it.

void Selection::link(uint32_t index) {
  Sob* sob = m_list[index];
  m_entries[index] = static_cast<uint32_t>(sob->m_observers.size());
  sob->m_observers.push_back({this, index});
  ++s_backReferenceChanges;
}

// A copy of a battle's target list links a whole fleet scattered in memory: each member's list
// of selections is asked for a few members ahead, and the place its new entry goes closer. The
// fetches are hints: a repeat that moved the place meanwhile costs a miss.
void Selection::linkAll() {
  constexpr uint32_t kHeadAhead = 16;
  constexpr uint32_t kPlaceAhead = 8;
  const uint32_t count = m_list.size();
  for (uint32_t i = 0; i < count; ++i) {
    if (i + kHeadAhead < count) {
      const char* head = reinterpret_cast<const char*>(&m_list[i + kHeadAhead]->m_observers);
      __builtin_prefetch(head);
      __builtin_prefetch(head + sizeof(std::vector<Sob::ObserverEntry>) - 1);
    }
    if (i + kPlaceAhead < count) {
      const std::vector<Sob::ObserverEntry>& ahead = m_list[i + kPlaceAhead]->m_observers;
      if (ahead.size() < ahead.capacity()) __builtin_prefetch(ahead.data() + ahead.size(), 1);
    }
    link(i);
  }
}

void Selection::unlink(uint32_t index) {
  Sob* sob = m_list[index];
  if (sob->m_deadEntries != 0) dropDeadEntries(sob);
  uint32_t entry = m_entries[index];
  if (m_repeats == Repeats::Unknown) settleRepeats();
  if (m_repeats == Repeats::Some) {
    uint32_t last = static_cast<uint32_t>(sob->m_observers.size());
    while (sob->m_observers[--last].set != this) {
    }
    if (last != entry) {
      // Swap partners with the repeat that owns the last entry.
      const uint32_t other = sob->m_observers[last].index;
      m_entries[other] = entry;
      sob->m_observers[entry].index = other;
      entry = last;
    }
  }
  const auto back = static_cast<uint32_t>(sob->m_observers.size() - 1);
  if (entry != back) {
    const Sob::ObserverEntry moved = sob->m_observers[back];
    sob->m_observers[entry] = moved;
    moved.set->m_entries[moved.index] = entry;
  }
  sob->m_observers.pop_back();
  ++s_backReferenceChanges;
}

// The walk ends at the last living entry: an object's first selections (the world's own lists)
// live longest, so that a dying ship's thousand dead entries after them are never read.
void Selection::dropDeadEntries(Sob* sob) {
  std::vector<Sob::ObserverEntry>& entries = sob->m_observers;
  const std::size_t living = entries.size() - sob->m_deadEntries;
  std::size_t kept = 0;
  for (std::size_t i = 0; kept < living; ++i) {
    const Sob::ObserverEntry entry = entries[i];
    if (entry.set == nullptr) continue;
    if (kept != i) {
      entries[kept] = entry;
      entry.set->m_entries[entry.index] = static_cast<uint32_t>(kept);
    }
    ++kept;
  }
  entries.resize(kept);
  sob->m_deadEntries = 0;
}

// A battle's target lists hold whole fleets scattered in memory: each member's list of
// selections is asked for a few members ahead, and the entry itself closer.
void Selection::markEntriesDead() {
  constexpr uint32_t kMemberAhead = 24;
  constexpr uint32_t kEntryAhead = 10;
  const uint32_t count = m_list.size();
  for (uint32_t i = 0; i < count; ++i) {
    if (i + kMemberAhead < count) __builtin_prefetch(&m_list[i + kMemberAhead]->m_observers, 1);
    if (i + kEntryAhead < count) {
      const std::vector<Sob::ObserverEntry>& ahead = m_list[i + kEntryAhead]->m_observers;
      if (m_entries[i + kEntryAhead] < ahead.size()) __builtin_prefetch(&ahead[m_entries[i + kEntryAhead]], 1);
    }
    Sob* sob = m_list[i];
    sob->m_observers[m_entries[i]].set = nullptr;
    ++sob->m_deadEntries;
  }
  m_list.resize(0);
  restamp();
  m_entries.resize(0);
  m_repeats = Repeats::None;
  ++s_backReferenceChanges;
}

void Selection::renumberFrom(uint32_t index) {
  for (uint32_t i = index; i < m_list.size(); ++i) m_list[i]->m_observers[m_entries[i]].index = i;
}

bool Selection::watchedBy(const Sob* sob) const {
  for (const Sob::ObserverEntry& entry : sob->m_observers) {
    if (entry.set == this) return true;
  }
  return false;
}

Selection::Repeats Selection::repeatsAfterAdding(const Sob* sob) const {
  if (m_list.empty()) return Repeats::None;
  if (m_repeats != Repeats::None) return m_repeats;
  if (tracked() && sob->m_observers.size() <= kCheapScan) return watchedBy(sob) ? Repeats::Some : Repeats::None;
  if (m_list.size() <= kCheapScan) {
    return std::find(m_list.begin(), m_list.end(), sob) != m_list.end() ? Repeats::Some : Repeats::None;
  }
  return Repeats::Unknown;
}

// The addresses are sorted only to find equal neighbours: the answer does not depend on them.
void Selection::settleRepeats() {
  std::vector<const Sob*> sorted(m_list.begin(), m_list.end());
  std::sort(sorted.begin(), sorted.end());
  m_repeats = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() ? Repeats::None : Repeats::Some;
}

void Selection::insertAt(uint32_t index, Sob* sob, bool fresh) {
  if (!fresh) m_repeats = repeatsAfterAdding(sob);
  m_list.insert(m_list.begin() + index, sob);
  restamp();
  m_entries.insert(m_entries.begin() + index, 0);
  if (tracked()) {
    renumberFrom(index + 1);
    link(index);
    NotifyInsertion(sob);
  }
}

void Selection::removeAt(uint32_t index) {
  Sob* sob = m_list[index];
  if (tracked()) unlink(index);
  restamp();
  if (m_flags.test(KeepOrder)) {
    m_list.erase(m_list.begin() + index);
    m_entries.erase(m_entries.begin() + index);
    if (tracked()) renumberFrom(index);
  } else {
    const uint32_t last = m_list.size() - 1;
    m_list[index] = m_list[last];
    m_entries[index] = m_entries[last];
    m_list.erase(m_list.end() - 1);
    m_entries.erase(m_entries.end() - 1);
    if (tracked() && index != last) m_list[index]->m_observers[m_entries[index]].index = index;
  }
  if (m_list.empty()) m_repeats = Repeats::None;
  if (m_passesRemovals) removedAt(index, static_cast<uint32_t>(m_list.size()));
  NotifyRemoval(sob);
}

void Selection::removedAt(uint32_t, uint32_t) {}

bool Selection::adoptSaved(void* const*, unsigned) { return false; }

uint32_t Selection::find(const Sob* sob) {
  // A tracked member's entries name the set and hold its index; without repeats any of them
  // is the first occurrence, and the shorter of the two lists is searched.
  if (tracked() && sob->m_observers.size() < m_list.size()) {
    if (m_repeats == Repeats::Unknown) settleRepeats();
    if (m_repeats == Repeats::None) {
      for (const Sob::ObserverEntry& entry : sob->m_observers) {
        if (entry.set == this) return entry.index;
      }
      return m_list.size();
    }
  }
  return static_cast<uint32_t>(std::find(m_list.begin(), m_list.end(), sob) - m_list.begin());
}

void Selection::removeFromFirstObserver(Sob* sob) {
  Selection* set = sob->m_observers.front().set;
  if (set->m_repeats == Repeats::Unknown) set->settleRepeats();
  if (set->m_repeats == Repeats::None) {
    set->removeAt(sob->m_observers.front().index);
  } else {
    set->remove(sob);
  }
}

// A ship in a battle is in the target list of every enemy squadron: leaving them is a walk
// over a thousand selections scattered in memory, and each removal waits on the set, the
// member's place in its list and the last member that moves into the gap. Taking the first
// entry moves the last one into its place, so the sets come up from the back of the entries;
// the walk asks for each set some removals ahead, for its places (the member's and the last
// one's) nearer, for the last member's list of selections nearer still, and for that member's
// entry, which learns its new place, just ahead. Each step reads only what an earlier one asked
// for. The fetches are hints only: an observer that changes the entries meanwhile costs a miss,
// not a wrong removal.
void Selection::leaveAll(Sob* sob) {
  constexpr std::size_t kSetAhead = 12;
  constexpr std::size_t kPlacesAhead = 8;
  constexpr std::size_t kMovedAhead = 4;
  constexpr std::size_t kMovedEntryAhead = 2;
  std::vector<Sob::ObserverEntry>& entries = sob->m_observers;
  for (;;) {
    // A teardown's destroyed selections left dead entries (an observer may destroy one meanwhile).
    if (sob->m_deadEntries != 0) dropDeadEntries(sob);
    if (entries.empty()) break;
    const std::size_t count = entries.size();
    if (count > kSetAhead) {
      const char* set = reinterpret_cast<const char*>(entries[count - kSetAhead].set);
      __builtin_prefetch(set);
      __builtin_prefetch(set + 64);
    }
    if (count > kPlacesAhead) {
      const Sob::ObserverEntry& entry = entries[count - kPlacesAhead];
      const Selection* set = entry.set;
      const uint32_t last = set->m_list.size() - 1;
      __builtin_prefetch(&set->m_list[entry.index], 1);
      __builtin_prefetch(&set->m_entries[entry.index], 1);
      __builtin_prefetch(&set->m_list[last]);
      __builtin_prefetch(&set->m_entries[last]);
    }
    if (count > kMovedAhead) {
      const Selection* set = entries[count - kMovedAhead].set;
      __builtin_prefetch(&set->m_list[set->m_list.size() - 1]->m_observers);
    }
    if (count > kMovedEntryAhead) {
      // The last member's entry in its own list of selections learns its new place.
      const Selection* set = entries[count - kMovedEntryAhead].set;
      const uint32_t last = set->m_list.size() - 1;
      const std::vector<Sob::ObserverEntry>& moved = set->m_list[last]->m_observers;
      if (set->m_entries[last] < moved.size()) __builtin_prefetch(&moved[set->m_entries[last]], 1);
    }
    removeFromFirstObserver(sob);
  }
}

void Selection::push_back(Sob* sob) {
  if (!contains(sob)) insertAt(m_list.size(), sob, true);
}

void Selection::push_back_no_find(Sob* sob) { insertAt(m_list.size(), sob, false); }

void Selection::insert(iterator position, Sob* sob) {
  const auto index = static_cast<uint32_t>(position - m_list.begin());
  if (!contains(sob)) insertAt(index, sob, true);
}

// By index over the count at the start, so that appending a set to itself is safe.
void Selection::append(const Selection& other) {
  const uint32_t count = other.size();
  for (uint32_t i = 0; i < count; ++i) push_back(other.m_list[i]);
}

void Selection::append_no_find(const Selection& other) {
  // Into an empty set nobody watches, other's members come with other's repeats.
  const bool copy = m_list.empty() && this != &other && observers.empty();
  if (copy) m_repeats = other.m_repeats;
  const uint32_t count = other.size();
  for (uint32_t i = 0; i < count; ++i) insertAt(m_list.size(), other.m_list[i], copy);
}

void Selection::remove(Sob* sob) {
  const uint32_t index = find(sob);
  if (index < m_list.size()) removeAt(index);
}

Selection::iterator Selection::erase(iterator position) {
  if (m_list.empty()) return end();
  const auto index = static_cast<uint32_t>(position - m_list.begin());
  removeAt(index);
  return m_list.begin() + index;
}

void Selection::erase(iterator first, iterator last) {
  const auto from = static_cast<uint32_t>(first - m_list.begin());
  for (auto i = static_cast<uint32_t>(last - m_list.begin()); i > from; --i) removeAt(i - 1);
}

void Selection::truncate(const Selection& other) {
  const uint32_t count = other.size();
  for (uint32_t i = 0; i < count && i < other.size(); ++i) remove(other.m_list[i]);
}

// A battle's target list holds a whole fleet, and ending the match destroys hundreds of them:
// each removal waits on the member, its place in its own list of selections and the entry that
// moves into that place. The removals stay as they were, last member first; the walk only asks
// for the member a few removals ahead, for its two entries closer, and for the moved entry's
// place in its selection closer still. The fetches are hints: an observer that changes the
// lists meanwhile costs a miss, not a wrong removal.
namespace {

constexpr uint32_t kClearMemberAhead = 48;
constexpr uint32_t kClearEntriesAhead = 28;
constexpr uint32_t kClearSetAhead = 12;
constexpr uint32_t kClearMovedAhead = 6;

}  // namespace

void Selection::fetchForClear(uint32_t last) const {
  KeepFetches();
  __builtin_prefetch(&m_list[last - kClearMemberAhead]->m_observers);
  const std::vector<Sob::ObserverEntry>& entries = m_list[last - kClearEntriesAhead]->m_observers;
  if (m_entries[last - kClearEntriesAhead] < entries.size()) {
    __builtin_prefetch(&entries[m_entries[last - kClearEntriesAhead]], 1);
    __builtin_prefetch(&entries.back());
  }
  const std::vector<Sob::ObserverEntry>& nearer = m_list[last - kClearSetAhead]->m_observers;
  // A teardown's dead entries name no selection.
  if (!nearer.empty() && nearer.back().set != nullptr) __builtin_prefetch(&nearer.back().set->m_entries);
  const std::vector<Sob::ObserverEntry>& closer = m_list[last - kClearMovedAhead]->m_observers;
  if (!closer.empty() && closer.back().set != nullptr) {
    const Sob::ObserverEntry& moved = closer.back();
    if (moved.index < moved.set->m_entries.size()) __builtin_prefetch(&moved.set->m_entries[moved.index], 1);
  }
}

// Unheard, the removals last first change nothing but the back-references: the members go in
// one cut once each has given its entry back, as each removal of the last member would have.
void Selection::clear() {
  if (observers.empty()) {
    if (tracked()) {
      for (uint32_t i = m_list.size(); i-- > 0;) {
        if (i >= kClearMemberAhead) fetchForClear(i);
        unlink(i);
      }
    }
    m_list.resize(0);
    restamp();
    m_entries.resize(0);
    m_repeats = Repeats::None;
    return;
  }
  if (tracked()) {
    while (m_list.size() > kClearMemberAhead) {
      const uint32_t last = m_list.size() - 1;
      fetchForClear(last);
      removeAt(last);
    }
  }
  while (!m_list.empty()) removeAt(m_list.size() - 1);
}

void Selection::getElements(Predicate pred, Selection& out) const {
  out.clear();
  for (Sob* sob : m_list) {
    if (pred(sob)) out.push_back(sob);
  }
}

void Selection::getElementsParam(PredicateParam pred, void* user, Selection& out) const {
  out.clear();
  for (Sob* sob : m_list) {
    if (pred(sob, user)) out.push_back(sob);
  }
}

void Selection::getElementsNotParam(PredicateParam pred, void* user, Selection& out) const {
  out.clear();
  for (Sob* sob : m_list) {
    if (!pred(sob, user)) out.push_back(sob);
  }
}

namespace {

// How many members ahead a walk over a long list asks for them: the members of a battle's
// target lists lie scattered in memory, and each test waits on its member otherwise.
constexpr uint32_t kFetchAhead = 6;

}  // namespace

// The object's head (the type's table), the line of its static, flags and health, and its
// visibility record.
void Selection::fetchMember(const Sob* sob) {
  KeepFetches();
  __builtin_prefetch(sob);
  __builtin_prefetch(&sob->m_static);
  __builtin_prefetch(&sob->m_visibility);
}

// Without KeepOrder the member moved into a gap is tested next, so the index stays.
template <typename Test>
void Selection::keepWhere(Test keep) {
  for (uint32_t i = 0; i < m_list.size();) {
    if (i + kFetchAhead < m_list.size()) fetchMember(m_list[i + kFetchAhead]);
    if (keep(m_list[i])) {
      ++i;
    } else {
      removeAt(i);
    }
  }
}

// keepWhere's walk and removal rule on a copy of the members, made only once a member goes.
bool Selection::wouldKeepParam(PredicateParam pred, void* user, Selection& left) const {
  return wouldKeepParam(pred, user, left, nullptr);
}

bool Selection::wouldKeepParam(PredicateParam pred, void* user, Selection& left, std::vector<uint32_t>* from) const {
  return wouldKeepWith<true, false>([pred, user](Sob* sob, uint32_t) { return !pred(sob, user); }, left, from);
}

bool Selection::wouldKeepUnless(const std::vector<uint8_t>& fails, Selection& left, std::vector<uint32_t>& from) const {
  const uint8_t* at = fails.data();
  return wouldKeepWith<false, true>([at](Sob*, uint32_t index) { return at[index] != 0; }, left, &from);
}

template <bool Fetch, bool Indexed, typename Fails>
bool Selection::wouldKeepWith(Fails fails, Selection& left, std::vector<uint32_t>* from) const {
  left.clear();
  const uint32_t count = m_list.size();
  uint32_t first = 0;
  for (; first < count; ++first) {
    if (Fetch && first + kFetchAhead < count) fetchMember(m_list[first + kFetchAhead]);
    if (fails(m_list[first], first)) break;
  }
  if (first == count) return false;
  // Kept between calls (main thread only).
  static std::vector<Sob*> s_members;
  s_members.assign(m_list.begin(), m_list.end());
  if (from != nullptr) {
    from->resize(count);
    for (uint32_t i = 0; i < count; ++i) (*from)[i] = i;
  }
  // As removeAt takes a member out.
  const bool keepOrder = m_flags.test(KeepOrder);
  auto drop = [&](uint32_t i) {
    if (keepOrder) {
      s_members.erase(s_members.begin() + i);
      if (from != nullptr) from->erase(from->begin() + i);
    } else {
      s_members[i] = s_members.back();
      s_members.pop_back();
      if (from != nullptr) {
        (*from)[i] = from->back();
        from->pop_back();
      }
    }
  };
  drop(first);
  for (uint32_t i = first; i < s_members.size();) {
    if (Fetch && i + kFetchAhead < s_members.size()) fetchMember(s_members[i + kFetchAhead]);
    if (!fails(s_members[i], Indexed ? (*from)[i] : i)) {
      ++i;
    } else {
      drop(i);
    }
  }
  if (!left.observers.empty()) {
    for (Sob* sob : s_members) left.push_back_no_find(sob);
    return true;
  }
  // Nobody hears the insertions: the members go in at once and link in one pass, as a copy's.
  left.m_list.assign(s_members.begin(), s_members.end());
  left.restamp();
  left.m_entries.resize(left.m_list.size(), 0);
  left.m_repeats = m_repeats == Repeats::None ? Repeats::None : Repeats::Unknown;
  if (left.tracked()) left.linkAll();
  return true;
}

void Selection::makeElements(Predicate pred) { keepWhere([&](Sob* s) { return pred(s); }); }
void Selection::makeElementsParam(PredicateParam pred, void* user) {
  keepWhere([&](Sob* s) { return pred(s, user); });
}
void Selection::makeElementsNot(Predicate pred) { keepWhere([&](Sob* s) { return !pred(s); }); }
void Selection::makeElementsNotParam(PredicateParam pred, void* user) {
  keepWhere([&](Sob* s) { return !pred(s, user); });
}

bool Selection::areAllElements(Predicate pred) const {
  for (Sob* sob : m_list) {
    if (!pred(sob)) return false;
  }
  return true;
}

bool Selection::areAllElementsParam(PredicateParam pred, void* user) const {
  for (Sob* sob : m_list) {
    if (!pred(sob, user)) return false;
  }
  return true;
}

bool Selection::areAllElementsNot(Predicate pred) const {
  for (Sob* sob : m_list) {
    if (pred(sob)) return false;
  }
  return true;
}

bool Selection::areAnyElements(Predicate pred) const { return !areAllElementsNot(pred); }

bool Selection::areAnyElementsParam(PredicateParam pred, void* user) const {
  for (Sob* sob : m_list) {
    if (pred(sob, user)) return true;
  }
  return false;
}

bool Selection::contains(const Sob* sob) const {
  if (tracked() && sob->m_observers.size() < m_list.size()) return watchedBy(sob);
  if (m_answersMembership && sob->m_observers.size() < m_list.size()) return hasMember(sob);
  return std::find(m_list.begin(), m_list.end(), sob) != m_list.end();
}

bool Selection::hasMember(const Sob* sob) const { return std::find(m_list.begin(), m_list.end(), sob) != m_list.end(); }

bool Selection::contains(const Selection& other) const {
  if (other.empty()) return false;
  for (Sob* sob : other.m_list) {
    if (!contains(sob)) return false;
  }
  return true;
}

bool Selection::containsAnyOfMe(const Selection& other) const {
  for (Sob* sob : other.m_list) {
    if (contains(sob)) return true;
  }
  return false;
}

bool Selection::equalContents(const Selection& other) const {
  if (size() != other.size()) return false;
  for (Sob* sob : other.m_list) {
    if (!contains(sob)) return false;
  }
  return true;
}

bool Selection::containsType(SobType type) const {
  for (Sob* sob : m_list) {
    if (sob->getSobType() == type) return true;
  }
  return false;
}

bool Selection::containsOnlyType(SobType type) const {
  for (Sob* sob : m_list) {
    if (sob->getSobType() != type) return false;
  }
  return true;
}

Sob* Selection::minElement(MinElementCompare& compare) const {
  if (m_list.empty()) return nullptr;
  Sob* best = m_list[0];
  for (uint32_t i = 1; i < m_list.size(); ++i) {
    if (i + kFetchAhead < m_list.size()) fetchMember(m_list[i + kFetchAhead]);
    if (compare.Compare(m_list[i], best)) best = m_list[i];
  }
  return best;
}

void Selection::getAveragePosition(vector3& out) const {
  // An empty set has no mean; the origin keeps callers clear of not-a-number positions.
  out = vector3::zero;
  if (m_list.empty()) return;
  for (Sob* sob : m_list) out += sob->getPosition();
  out *= 1.0f / static_cast<float>(m_list.size());
}

template <typename Centre>
float Selection::extentsOf(Centre centre, vector3* min, vector3* max, vector3* mid) const {
  if (m_list.empty()) return 0.0f;
  vector3 lo = centre(0);
  vector3 hi = lo;
  for (uint32_t i = 1; i < m_list.size(); ++i) {
    const vector3 p = centre(i);
    lo.minimum(p);
    hi.maximum(p);
  }
  const vector3 c = (lo + hi) * 0.5f;
  if (min) *min = lo;
  if (max) *max = hi;
  if (mid) *mid = c;
  return (hi - c).length();
}

float Selection::getExtents(vector3* min, vector3* max, vector3* centre) const {
  return extentsOf([&](uint32_t i) { return m_list[i]->GetBoundingSphere().center; }, min, max,
                   centre);
}

float Selection::getInterpolatedExtents(vector3* min, vector3* max, vector3* centre) const {
  return extentsOf(
      [&](uint32_t i) {
        Sob* sob = m_list[i];
        if (i > 0 && (sob->getDeterministicFlags() & Sob::FlagSleeping)) return sob->getPosition();
        return sob->getInterpolatedGeometricCenter();
      },
      min, max, centre);
}

void Selection::Register_Observer(Observer* observer) { observers.push_back(observer); }

void Selection::Remove_Observer(Observer* observer) {
  for (auto at = observers.begin(); at != observers.end(); ++at) {
    if (*at == observer) {
      observers.erase(at);
      return;
    }
  }
}

void Selection::NotifyInsertion(Sob* sob) {
  for (std::size_t i = 0; i < observers.size(); ++i) observers[i]->Notify_Insertion(sob);
}

// When an observer changes the count, the same position is visited again with the new
// count, so an observer that unregisters itself does not make the next one be skipped.
void Selection::NotifyRemoval(Sob* sob) {
  for (std::size_t i = 0; i < observers.size();) {
    const std::size_t before = observers.size();
    observers[i]->Notify_Removal(sob);
    if (observers.size() == before) ++i;
  }
}

void Selection::SetFlag(uint32_t flag) {
  if (flag == Untracked && !m_flags.test(Untracked) && !m_list.empty()) {
    for (uint32_t i = 0; i < m_list.size(); ++i) unlink(i);
    for (Sob* sob : m_list) NotifyRemoval(sob);
  }
  m_flags.set(flag, true);
}

void Selection::ClearFlag(uint32_t flag) {
  if (flag == Untracked && m_flags.test(Untracked) && !m_list.empty()) {
    for (uint32_t i = 0; i < m_list.size(); ++i) {
      link(i);
      NotifyInsertion(m_list[i]);
    }
  }
  m_flags.set(flag, false);
}

static_assert(sizeof(bitset_fixed<32>) == 4, "the flag word is saved as one 32-bit record");

const SaveData Selection::kSaveRows[2] = {
    {"m_list", 1, 0, VR2_SAVE_OFFSET(Selection, m_saveEntries), SK_Selection, SDF_Deterministic},
    {"m_flags", 1, 4, VR2_SAVE_OFFSET(Selection, m_savedFlags), SK_Records, SDF_Deterministic},
};

bool Selection::save(SaveGameData* data, SaveType type) { return saveWithFlagWord(data, type, m_flags.word(0)); }

bool Selection::saveWithFlagWord(SaveGameData* data, SaveType type, uint32_t word) {
  m_saveEntries = m_list.begin();
  m_savedFlags = word;
  const bool saved = saveDescribed(data, type, "Selection", kSaveRows, 2);
  m_saveEntries = nullptr;
  return saved;
}

bool Selection::restore(SaveGameData* data) {
  const bool trackedBefore = tracked();
  Selection* const outer = s_filling;
  const uint64_t outerChanges = s_fillingChanges;
  s_filling = trackedBefore && m_list.empty() && observers.empty() ? this : nullptr;
  s_fillingChanges = s_backReferenceChanges;
  m_savedFlags = m_flags.word(0);
  const bool restored = restoreDescribed(data, "Selection", kSaveRows, 2);
  s_filling = outer;
  s_fillingChanges = outerChanges;
  if (!restored) return false;
  // The flag word is taken from the file: bits no flag has, or a tracking the owner did not
  // build the set with, would leave members and back-references disagreeing.
  constexpr uint32_t kKnown = KeepOrderMask | UntrackedMask;
  const uint32_t word = m_savedFlags;
  const bool trackedAfter = (word & UntrackedMask) == 0;
  if ((word & ~kKnown) != 0 || (!m_madeForLoad && trackedAfter != trackedBefore))
    return data->failValue("Selection", "m_flags", "a selection's flag word %08X is not one its owner can have",
                           unsigned(word));
  m_flags.set(KeepOrder, (word & KeepOrderMask) != 0);
  m_flags.set(Untracked, !trackedAfter);
  // The saved flags may change tracking after the members came in: the back-references must
  // follow, or a dying member would reach a set that no longer expects it (or miss one that does).
  if (trackedBefore && !tracked()) {
    for (uint32_t i = 0; i < m_list.size(); ++i) unlink(i);
  } else if (!trackedBefore && tracked()) {
    linkAll();
  }
  return true;
}

bool Selection::saveStatics(SaveGameData*, SaveType) { return true; }
bool Selection::restoreStatics(SaveGameData*) { return true; }

// Asks for what adding a load's entry reads (its flag, its list of selections, the last entry of
// that list), a few entries ahead: the members of a battle's target lists lie scattered in
// memory. Each step asks only for what the one before brought in, and only of an object its
// flag shows to be a space object: a save may put any object in a selection's place.
void Selection::fetchSaved(void* const* objects, unsigned count, unsigned at) {
  KeepFetches();
  constexpr unsigned kObjectAhead = 20;
  constexpr unsigned kHeadAhead = 15;
  constexpr unsigned kListAhead = 10;
  if (at + kObjectAhead < count) __builtin_prefetch(objects[at + kObjectAhead]);
  if (at + kHeadAhead < count) {
    if (const Sob* sob = SaveObjectAs<Sob>(objects[at + kHeadAhead])) __builtin_prefetch(&sob->m_observers);
  }
  if (at + kListAhead < count) {
    const Sob* sob = SaveObjectAs<Sob>(objects[at + kListAhead]);
    if (sob != nullptr && !sob->m_observers.empty()) __builtin_prefetch(&sob->m_observers.back(), 1);
  }
}

// One saved entry of the selection, as push_back adds it.
void Selection::pushSaved(void* object) {
  // A saved selection refers only to space objects; another kind in its place is skipped.
  Sob* sob = SaveObjectAs<Sob>(object);
  if (sob == nullptr) {
    dbTracefAux("A saved selection refers to a %s, not a space object", static_cast<SaveObject*>(object)->saveToken());
    return;
  }
  if (this == s_filling && s_fillingChanges != s_backReferenceChanges) s_filling = nullptr;
  if (this != s_filling) {
    push_back(sob);
    return;
  }
  if (!sob->m_observers.empty() && sob->m_observers.back().set == this) return;
  insertAt(m_list.size(), sob, true);
  s_fillingChanges = s_backReferenceChanges;
}

namespace {

// The members a load's fill of a selection has taken so far, found by address: open addressing
// at the address's multiplicative hash, probing linearly, at most half full. A slot belongs to
// the fill whose stamp it holds, so that a fill starts without clearing the table.
class FillMembers {
 public:
  void start(unsigned count) {
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(count)) size *= 2;
    if (size > m_slots.size()) {
      m_slots.assign(size, Slot{});
      m_stamp = 0;
    }
    m_mask = size - 1;
    if (++m_stamp == 0) {
      std::fill(m_slots.begin(), m_slots.end(), Slot{});
      m_stamp = 1;
    }
  }
  // Whether sob is new to the fill (and now taken).
  bool take(const Sob* sob) {
    std::size_t at = static_cast<std::size_t>((reinterpret_cast<uintptr_t>(sob) * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    for (;; at = (at + 1) & m_mask) {
      Slot& slot = m_slots[at];
      if (slot.stamp != m_stamp) {
        slot = Slot{sob, m_stamp};
        return true;
      }
      if (slot.sob == sob) return false;
    }
  }

 private:
  struct Slot {
    const Sob* sob = nullptr;
    uint32_t stamp = 0;
  };
  std::vector<Slot> m_slots;
  std::size_t m_mask = 0;
  uint32_t m_stamp = 0;
};

}  // namespace

// A fill from empty of the selection s_filling names: a member it holds already is one it has
// taken in this fill, which the fill's own table answers, where asking the member's last entry
// waited on memory for every member of a battle's target lists. Each member's list of
// selections is asked for a few members ahead, for the place its new entry goes.
void Selection::pushSavedAll(void* const* objects, unsigned count) {
  if (adoptSaved(objects, count)) return;
  if (this == s_filling && s_fillingChanges != s_backReferenceChanges) s_filling = nullptr;
  if (this != s_filling || !m_list.empty()) {
    for (unsigned i = 0; i < count; ++i) {
      fetchSaved(objects, count, i);
      pushSaved(objects[i]);
    }
    return;
  }
  static FillMembers s_taken;
  s_taken.start(count);
  m_list.reserve(count);
  m_entries.reserve(count);
  constexpr unsigned kObjectAhead = 32;
  constexpr unsigned kPlaceAhead = 12;
  for (unsigned i = 0; i < count; ++i) {
    if (i + kObjectAhead < count) {
      // Its head: the flag, then the list of selections right after the SaveObject base.
      const char* object = static_cast<const char*>(objects[i + kObjectAhead]);
      __builtin_prefetch(object);
      __builtin_prefetch(object + sizeof(SaveObject) + sizeof(std::vector<Sob::ObserverEntry>) - 1);
    }
    if (i + kPlaceAhead < count) {
      const Sob* ahead = SaveObjectAs<Sob>(objects[i + kPlaceAhead]);
      if (ahead != nullptr && ahead->m_observers.size() < ahead->m_observers.capacity())
        __builtin_prefetch(ahead->m_observers.data() + ahead->m_observers.size(), 1);
    }
    Sob* sob = SaveObjectAs<Sob>(objects[i]);
    if (sob == nullptr) {
      dbTracefAux("A saved selection refers to a %s, not a space object", static_cast<SaveObject*>(objects[i])->saveToken());
      continue;
    }
    if (s_taken.take(sob)) insertAt(m_list.size(), sob, true);
  }
  s_fillingChanges = s_backReferenceChanges;
}

namespace {

// The framework passes a selection as the address of the Selection itself and a saved object
// as its SaveObject, which sits at the space object's own address.
Selection* asSelection(void* selection) { return static_cast<Selection*>(static_cast<Saveable*>(selection)); }

}  // namespace

void Selection::installSaveHooks() {
  AppCall::SelectionCreate.install([] {
    auto* selection = new Selection;
    selection->m_madeForLoad = true;
    return static_cast<void*>(static_cast<Saveable*>(selection));
  });
  AppCall::SelectionDestroy.install([](void* selection) { delete asSelection(selection); });
  AppCall::SelectionSave.install(
      [](void* selection, SaveGameData* data, SaveType type) { return asSelection(selection)->save(data, type); });
  AppCall::SelectionRestore.install(
      [](void* selection, SaveGameData* data) { return asSelection(selection)->restore(data); });
  AppCall::SelectionCount.install([](const void* selection) {
    return static_cast<unsigned>(static_cast<const Selection*>(static_cast<const Saveable*>(selection))->size());
  });
  AppCall::SelectionPushBack.install([](void* selection, void* const* objects, unsigned count) {
    asSelection(selection)->pushSavedAll(objects, count);
  });
  AppCall::SobIDGet.install([](const void* id) { return static_cast<const SobID*>(id)->getID(); });
  AppCall::SobIDSetLoadID.install([](void* id, unsigned value) { return static_cast<SobID*>(id)->SetLoadID(value); });
}

bool SelectionMembersRecord::matches(const Selection& list) {
  if (m_stamp == list.stamp()) return true;
  const bool same = m_members.size() == list.size() && std::equal(list.begin(), list.end(), m_members.begin());
  m_stamp = same ? list.stamp() : 0;
  return same;
}

void SelectionMembersRecord::take(const Selection& list) {
  m_members.assign(list.begin(), list.end());
  m_stamp = list.stamp();
}

void SelectionMembersRecord::clear() {
  m_members.clear();
  m_stamp = 0;
}
