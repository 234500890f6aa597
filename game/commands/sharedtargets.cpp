#include "game/commands/sharedtargets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/digest.h"
#include "game/world/sob/sob.h"

namespace {

// The lists restored from empty as a holder's own, by the digest of their saved members (a
// digest's lists in the order they came). Each leaves when it goes: a list found here is
// alive, and is taken only when it holds the saved members still.
std::unordered_map<uint64_t, std::vector<Selection*>> s_restored;

// The holder's list whose restore is under way, and what its saved members turned out to be:
// their digest, and the restored list that holds them when there is one.
Selection* s_restoring = nullptr;
bool s_digested = false;
uint64_t s_digest = 0;
Selection* s_same = nullptr;

// Whether list holds, in order, the count objects.
bool HoldsInOrder(const Selection& list, void* const* objects, unsigned count) {
  if (list.size() != count) return false;
  if (count == 0) return true;
  const auto members = list.begin();
  // A space object is a save object at the same address (the base is its first), so the two
  // arrays hold the same addresses when their bytes are the same: compared as bytes, which the
  // library does many members at a time.
  if (static_cast<void*>(static_cast<SaveObject*>(members[0])) == static_cast<void*>(members[0]))
    return std::memcmp(objects, members, std::size_t{count} * sizeof(void*)) == 0;
  for (unsigned i = 0; i < count; ++i) {
    if (objects[i] != static_cast<void*>(static_cast<SaveObject*>(members[i]))) return false;
  }
  return true;
}

}  // namespace

SharedTargets::SharedTargets() : m_list(new Shared) {}

// A list with flags would remove or track otherwise than the copy without flags it stands for.
SharedTargets::Shared* SharedTargets::shareable(const Selection& targets) {
  auto* shared = dynamic_cast<Shared*>(const_cast<Selection*>(&targets));
  if (shared == nullptr || !shared->withoutFlags()) return nullptr;
  return shared;
}

SharedTargets::SharedTargets(const Selection& targets) : m_list(shareable(targets)) {
  if (m_list != nullptr) {
    ++m_list->holders;
  } else {
    m_list = new Shared(targets);
  }
}

SharedTargets::SharedTargets(const SharedTargets& other) : SharedTargets(other.get()) {}

SharedTargets& SharedTargets::operator=(const Selection& targets) {
  if (&targets == m_list) return *this;
  Shared* shared = shareable(targets);
  if (shared != nullptr && m_list->withoutFlags()) {
    ++shared->holders;
    release();
    m_list = shared;
    return *this;
  }
  // The other holders keep the list as it is, and so do the lists derived from it; a derived
  // list tracks nothing of its own.
  if (m_list->holders > 1 || !m_list->derived.empty() || m_list->root != nullptr) {
    Shared* own = new Shared(targets);
    release();
    m_list = own;
    return *this;
  }
  *static_cast<Selection*>(m_list) = targets;
  m_list->passed = false;
  m_list->forgetFilters();
  return *this;
}

SharedTargets& SharedTargets::operator=(const SharedTargets& other) { return *this = other.get(); }

SharedTargets::~SharedTargets() { release(); }

void SharedTargets::release() {
  Shared* list = m_list;
  m_list = nullptr;
  if (--list->holders == 0) dispose(list);
}

void SharedTargets::dispose(Shared* list) {
  if (!list->derived.empty()) return;
  Shared* root = list->root;
  delete list;
  if (root != nullptr) disposeRoot(root);
}

void SharedTargets::disposeRoot(Shared* root) {
  if (root->holders == 0 && root->derived.empty()) delete root;
}

Selection& SharedTargets::edit() {
  if (m_list->holders > 1 || !m_list->derived.empty()) {
    Shared* own = new Shared(static_cast<const Selection&>(*m_list));
    release();
    m_list = own;
  } else if (m_list->root != nullptr) {
    disposeRoot(m_list->detach());
  }
  // The holder may add members through it.
  m_list->passed = false;
  m_list->forgetFilters();
  return *m_list;
}

SharedTargets::Shared::~Shared() {
  forgetFilters();
  if (root != nullptr) leaveRoot();
  if (restoredUnder) {
    const auto found = s_restored.find(savedDigest);
    std::vector<Selection*>& lists = found->second;
    lists.erase(std::find(lists.begin(), lists.end(), this));
    if (lists.empty()) s_restored.erase(found);
  }
}

void SharedTargets::Shared::leaveRoot() {
  std::vector<Shared*>& siblings = root->derived;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  if (siblings.empty()) root->passRemovals(false);
}

void SharedTargets::Shared::placeInRoot() {
  placeOf.assign(root->size(), kAbsent);
  for (uint32_t i = 0; i < rootPlaces.size(); ++i) placeOf[rootPlaces[i]] = i;
}

void SharedTargets::Shared::hangOff(Shared& list, const std::vector<uint32_t>& from) {
  root = list.root != nullptr ? list.root : &list;
  root->derived.push_back(this);
  root->passRemovals(true);
  answerMembership(true);
  const auto count = static_cast<uint32_t>(from.size());
  rootPlaces.resize(count);
  if (list.root == nullptr) {
    for (uint32_t i = 0; i < count; ++i) rootPlaces[i] = from[i];
  } else {
    for (uint32_t i = 0; i < count; ++i) rootPlaces[i] = list.rootPlaces[from[i]];
  }
  placeInRoot();
}

// As the list's own removal of the member would go: its last member fills the gap.
void SharedTargets::Shared::rootRemoved(uint32_t index, uint32_t last) {
  const uint32_t at = placeOf[index];
  if (at != kAbsent) {
    const auto back = static_cast<uint32_t>(rootPlaces.size() - 1);
    erase(begin() + at);
    if (at != back) {
      rootPlaces[at] = rootPlaces[back];
      placeOf[rootPlaces[at]] = at;
    }
    rootPlaces.pop_back();
    placeOf[index] = kAbsent;
  }
  if (index != last) {
    placeOf[index] = placeOf[last];
    if (placeOf[index] != kAbsent) rootPlaces[placeOf[index]] = index;
  }
  placeOf.pop_back();
}

// A death in a battle reaches every list derived from the fleet's list, scattered in memory, and
// each removal waits on the list, then on its place of the member, then on the places it moves.
// The walk asks for each list some removals ahead, for its places of the member and of the last
// one nearer, and for what the member's place names just ahead. The fetches are hints only.
void SharedTargets::Shared::removedAt(uint32_t index, uint32_t last) {
  constexpr std::size_t kListAhead = 8;
  constexpr std::size_t kPlacesAhead = 4;
  constexpr std::size_t kMovedAhead = 2;
  Shared* const* lists = derived.data();
  const std::size_t count = derived.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kListAhead < count) {
      const Shared* list = lists[i + kListAhead];
      __builtin_prefetch(list);
      __builtin_prefetch(&list->placeOf);
    }
    if (i + kPlacesAhead < count) {
      // Both below the root's size before the removal, the size of every derived list's places.
      const uint32_t* places = lists[i + kPlacesAhead]->placeOf.data();
      __builtin_prefetch(places + index, 1);
      __builtin_prefetch(places + last, 1);
    }
    if (i + kMovedAhead < count) {
      const Shared* list = lists[i + kMovedAhead];
      const uint32_t at = list->placeOf[index];
      if (at != kAbsent) {
        __builtin_prefetch(list->rootPlaces.data() + at, 1);
        __builtin_prefetch(list->rootPlaces.data() + list->rootPlaces.size() - 1);
        __builtin_prefetch(std::as_const(*list).begin() + at, 1);
        __builtin_prefetch(std::as_const(*list).end() - 1);
      }
      const uint32_t moved = list->placeOf[last];
      if (moved != kAbsent) __builtin_prefetch(list->rootPlaces.data() + moved, 1);
    }
    lists[i]->rootRemoved(index, last);
  }
}

SharedTargets::Shared* SharedTargets::Shared::detach() {
  Shared* from = root;
  leaveRoot();
  root = nullptr;
  rootPlaces = {};
  placeOf = {};
  answerMembership(false);
  ClearFlag(Untracked);
  return from;
}

// The root holds no member twice: the one entry naming it gives the place.
bool SharedTargets::Shared::hasMember(const Sob* sob) const {
  bool member = false;
  sob->forEachIndexIn(root, [&](uint32_t index) { member = placeOf[index] != kAbsent; });
  return member;
}

bool SharedTargets::Shared::save(SaveGameData* data, SaveType type) {
  return root != nullptr ? saveWithFlagWord(data, type, 0) : Selection::save(data, type);
}

void SharedTargets::Shared::forgetFilters() {
  if (filtered != nullptr) filtered->filteredFrom = nullptr;
  if (filteredFrom != nullptr) filteredFrom->filtered = nullptr;
  filtered = nullptr;
  filteredFrom = nullptr;
}

void SharedTargets::Shared::linkFiltered(Shared* left, const FilterKey* key) {
  if (filtered != left) {
    if (filtered != nullptr) filtered->filteredFrom = nullptr;
    if (left->filteredFrom != nullptr) left->filteredFrom->filtered = nullptr;
    filtered = left;
    left->filteredFrom = this;
  }
  filteredKeyed = key != nullptr;
  if (key != nullptr) filteredKey = *key;
  sizeAtFilter = size();
  filteredSize = left->size();
}

void SharedTargets::keepWhere(Selection::PredicateParam keep, void* user) { filter(keep, user, nullptr, nullptr); }

void SharedTargets::keepWhere(Selection::PredicateParam keep, void* user, const FilterKey& key, ChangedSince changed) {
  // Members only leave a list between its filters (a member that dies leaves it): what passed
  // whole passes whole again.
  if (m_list->passed && m_list->passedKey == key && m_list->passedBut.empty()) return;
  filter(keep, user, &key, changed);
}

namespace {

// The members that fail, by address, only to be looked up in (never walked in that order): sorted,
// and a bit for each of them in a small table by some bits of the address, which turns down most
// of the members that are none of them at a glance.
struct Failing {
  static constexpr std::size_t kBits = 4096;
  std::vector<Sob*> sorted;
  uint64_t bits[kBits / 64] = {};
  static std::size_t bitOf(const Sob* sob) { return (reinterpret_cast<std::uintptr_t>(sob) >> 4) % kBits; }
  void set(const std::vector<Sob*>& failing) {
    sorted = failing;
    std::sort(sorted.begin(), sorted.end());
    std::fill(std::begin(bits), std::end(bits), 0);
    for (const Sob* sob : sorted) bits[bitOf(sob) / 64] |= uint64_t{1} << (bitOf(sob) % 64);
  }
  bool has(const Sob* sob) const {
    const std::size_t bit = bitOf(sob);
    return (bits[bit / 64] >> (bit % 64) & 1) != 0 && std::binary_search(sorted.begin(), sorted.end(), sob);
  }
};
Failing s_failingSet;

// A filter's verdicts, given the members it does not admit (s_failingSet).
bool NotAmong(Sob* sob, void*) { return !s_failingSet.has(sob); }

}  // namespace

bool SharedTargets::failingOfChanged(const Shared& list, Selection::PredicateParam keep, void* user,
                                     const FilterKey& key, ChangedSince changed, std::vector<Sob*>& failing) {
  failing.clear();
  if (changed == nullptr || !list.passed || list.passedKey.test != key.test || list.passedKey.judge != key.judge)
    return false;
  std::span<const uint32_t> ids;
  // Past half the list, judging it whole costs about as much.
  if (!changed(list.passedKey.world, ids) || (ids.size() + list.passedBut.size()) * 2 > list.size()) return false;
  auto judge = [&](uint32_t id) {
    Sob* sob = SobID(id).getSobPtr();
    // An object that is gone is a member of no list.
    if (sob == nullptr || keep(sob, user) || std::find(failing.begin(), failing.end(), sob) != failing.end()) return;
    if (list.contains(sob)) failing.push_back(sob);
  };
  for (const uint32_t id : list.passedBut) judge(id);
  for (const uint32_t id : ids) judge(id);
  return true;
}

void SharedTargets::judged(Shared& list, const FilterKey& key, const std::vector<Sob*>* failing,
                           const std::vector<uint32_t>& kept) {
  list.passedBut.clear();
  list.passed = false;
  // Without an id a member could not be found again.
  auto add = [&list](const Sob* sob) {
    const uint32_t id = sob->getSobID().getID();
    list.passedBut.push_back(id);
    return id != 0;
  };
  if (failing != nullptr) {
    for (const Sob* sob : *failing) {
      if (!add(sob)) return;
    }
  } else {
    static std::vector<uint8_t> s_kept;
    s_kept.assign(list.size(), 0);
    for (const uint32_t i : kept) s_kept[i] = 1;
    for (uint32_t i = 0; i < list.size(); ++i) {
      if (s_kept[i] == 0 && !add(list[i])) return;
    }
  }
  list.passed = true;
  list.passedKey = key;
}

void SharedTargets::markFailing(const Shared& list, const std::vector<Sob*>& failing, std::vector<uint8_t>& fails) {
  fails.assign(list.size(), 0);
  // A derived list finds each by its index in the root, a tracked one by its own; an untracked
  // one looks at every member.
  if (list.root != nullptr && list.placeOf.size() == list.root->size()) {
    for (const Sob* sob : failing) {
      sob->forEachIndexIn(list.root, [&](uint32_t index) {
        if (list.placeOf[index] != Shared::kAbsent) fails[list.placeOf[index]] = 1;
      });
    }
  } else if (list.root == nullptr && !list.IsFlagSet(Untracked)) {
    for (const Sob* sob : failing) sob->forEachIndexIn(&list, [&](uint32_t index) { fails[index] = 1; });
  } else {
    for (uint32_t i = 0; i < list.size(); ++i) fails[i] = s_failingSet.has(list[i]) ? 1 : 0;
  }
}

// The list left holds only members that passed under key.
void SharedTargets::filter(Selection::PredicateParam keep, void* user, const FilterKey* key, ChangedSince changed) {
  auto passedUnder = [key](Shared& left) {
    if (key == nullptr) return;
    left.passed = true;
    left.passedKey = *key;
    left.passedBut.clear();
  };
  Shared& list = *m_list;
  // Under the key of the last filter, neither list changed since: the walk would leave it again
  // (the last holder's list goes).
  Shared* known = list.filtered;
  if (key != nullptr && known != nullptr && list.filteredKeyed && list.filteredKey == *key &&
      list.sizeAtFilter == list.size() && list.filteredSize == known->size()) {
    ++known->holders;
    release();
    m_list = known;
    passedUnder(*known);
    return;
  }
  // Kept between filters (main thread only, as selections are); untracked, so that only the
  // holder's own copy of it records back-references, all at once.
  static Selection s_left(UntrackedMask);
  static std::vector<uint32_t> s_from;
  // The list was judged under the key but for its world, and the verdicts of only a few
  // objects may have turned since: those of them that fail now, with those that failed then,
  // are the ones the walk removes, and it finds them by address without reading any member.
  static std::vector<Sob*> s_failing;
  // The members' verdicts by index, when they are known so.
  static std::vector<uint8_t> s_fails;
  bool knownFails = false;
  if (key != nullptr && failingOfChanged(list, keep, user, *key, changed, s_failing)) {
    if (s_failing.empty()) {
      passedUnder(list);
      return;
    }
    s_failingSet.set(s_failing);
    markFailing(list, s_failing, s_fails);
    keep = &NotAmong;
    user = nullptr;
    knownFails = true;
  }
  auto wouldKeep = [&](const Shared& from, std::vector<uint32_t>& places) {
    return knownFails ? from.wouldKeepUnless(s_fails, s_left, places) : from.wouldKeepParam(keep, user, s_left, &places);
  };
  if (list.holders == 1 && list.root != nullptr) {
    // The holder's own derived list: what a removal of each member that fails would leave.
    if (!wouldKeep(list, s_from)) {
      passedUnder(list);
      return;
    }
    static std::vector<uint32_t> s_places;
    s_places.resize(s_from.size());
    for (std::size_t i = 0; i < s_from.size(); ++i) s_places[i] = list.rootPlaces[s_from[i]];
    static_cast<Selection&>(list) = s_left;
    s_left.clear();
    list.rootPlaces.swap(s_places);
    list.placeInRoot();
    passedUnder(list);
    return;
  }
  if (list.holders == 1 && list.derived.empty()) {
    list.makeElementsParam(keep, user);
    passedUnder(list);
    return;
  }
  // The result hangs off the root when the list is one or hangs off one.
  const bool derive = list.root != nullptr || list.canRoot();
  if (!wouldKeep(list, s_from)) {
    passedUnder(list);
    return;
  }
  // The holders left on the list find what fails in it without a walk.
  if (key != nullptr) judged(list, *key, knownFails ? &s_failing : nullptr, s_from);
  // The list's only holder leaves it to the lists derived from it: nobody filters it again.
  const bool sole = list.holders == 1;
  if (!sole && known != nullptr && known->size() == s_left.size() &&
      std::equal(s_left.begin(), s_left.end(), std::as_const(*known).begin())) {
    s_left.clear();
    list.linkFiltered(known, key);
    ++known->holders;
    release();
    m_list = known;
    passedUnder(*known);
    return;
  }
  Shared* own;
  if (derive) {
    own = new Shared(UntrackedMask, s_left);
    own->hangOff(list, s_from);
  } else {
    own = new Shared(s_left);
  }
  s_left.clear();
  if (sole) {
    release();
    m_list = own;
    passedUnder(*own);
    return;
  }
  --list.holders;
  m_list = own;
  passedUnder(*own);
  list.linkFiltered(own, key);
}

void SharedTargets::append(const Selection& other) {
  for (Sob* sob : other) {
    if (!m_list->contains(sob)) {
      edit().append(other);
      return;
    }
  }
}

bool SharedTargets::save(SaveGameData* data, SaveType type) { return m_list->save(data, type); }

bool SharedTargets::restore(SaveGameData* data) {
  // The holder's own list, which hangs off no root: only an empty one without flags is one a
  // list restored before could stand for.
  Selection& own = edit();
  if (!own.empty() || !m_list->withoutFlags()) return own.restore(data);
  return restoreShared(data);
}

// A load restores every attack style's target list of a battle, each as large as a fleet: as one
// list shared they cost the members one back-reference, where copies cost them thousands.
bool SharedTargets::restoreShared(SaveGameData* data) {
  Shared& own = *m_list;
  Selection* const outer = s_restoring;
  s_restoring = &own;
  s_digested = false;
  s_same = nullptr;
  const bool restored = own.restore(data);
  const bool digested = s_digested;
  const uint64_t digest = s_digest;
  auto* const same = static_cast<Shared*>(s_same);
  s_restoring = outer;
  s_same = nullptr;
  if (!restored) return false;
  if (same != nullptr) {
    if (own.withoutFlags()) {
      ++same->holders;
      release();
      m_list = same;
    } else {
      // The members the fill would have added, under the flags the file gave.
      static_cast<Selection&>(own) = static_cast<const Selection&>(*same);
    }
    return true;
  }
  if (digested && own.withoutFlags() && own.knownFreeOfRepeats()) {
    own.restoredUnder = true;
    own.savedDigest = digest;
    s_restored[digest].push_back(&own);
  }
  return true;
}

// The saved members are the list's when they are its members in order, none twice and none
// other than a space object, as the fill would add them.
bool SharedTargets::Shared::adoptSaved(void* const* objects, unsigned count) {
  if (this != s_restoring || !empty()) return false;
  s_digest = DigestRun(objects, count);
  s_digested = true;
  const auto found = s_restored.find(s_digest);
  if (found == s_restored.end()) return false;
  for (Selection* candidate : found->second) {
    if (HoldsInOrder(*candidate, objects, count)) {
      s_same = candidate;
      return true;
    }
  }
  return false;
}
