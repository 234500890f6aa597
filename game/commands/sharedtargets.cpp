#include "game/commands/sharedtargets.h"

#include <algorithm>
#include <vector>

#include "game/world/sob/sob.h"

SharedTargets::SharedTargets() : m_list(new Shared) {}

// A list with flags would remove or track otherwise than the copy without flags it stands for.
SharedTargets::Shared* SharedTargets::shareable(const Selection& targets) {
  auto* shared = dynamic_cast<Shared*>(const_cast<Selection*>(&targets));
  if (shared == nullptr || shared->IsFlagSet(KeepOrder) || shared->IsFlagSet(Untracked)) return nullptr;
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
  if (shared != nullptr && !m_list->IsFlagSet(KeepOrder) && !m_list->IsFlagSet(Untracked)) {
    ++shared->holders;
    release();
    m_list = shared;
    return *this;
  }
  // The other holders keep the list as it is.
  if (m_list->holders > 1) {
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
  if (--m_list->holders == 0) delete m_list;
  m_list = nullptr;
}

Selection& SharedTargets::edit() {
  if (m_list->holders > 1) {
    Shared* own = new Shared(static_cast<const Selection&>(*m_list));
    --m_list->holders;
    m_list = own;
  }
  // The holder may add members through it.
  m_list->passed = false;
  m_list->forgetFilters();
  return *m_list;
}

SharedTargets::Shared::~Shared() { forgetFilters(); }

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

void SharedTargets::keepWhere(Selection::PredicateParam keep, void* user) { filter(keep, user, nullptr); }

void SharedTargets::keepWhere(Selection::PredicateParam keep, void* user, const FilterKey& key) {
  // Members only leave a list between its filters (a member that dies leaves it): what passed
  // whole passes whole again.
  if (m_list->passed && m_list->passedKey == key) return;
  filter(keep, user, &key);
}

// The list left holds only members that passed under key.
void SharedTargets::filter(Selection::PredicateParam keep, void* user, const FilterKey* key) {
  auto passedUnder = [key](Shared& left) {
    if (key == nullptr) return;
    left.passed = true;
    left.passedKey = *key;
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
  if (list.holders == 1) {
    list.makeElementsParam(keep, user);
    passedUnder(list);
    return;
  }
  // Kept between filters (main thread only, as selections are); untracked, so that only the
  // holder's own copy of it records back-references, all at once.
  static Selection s_left(UntrackedMask);
  if (!list.wouldKeepParam(keep, user, s_left)) {
    passedUnder(list);
    return;
  }
  if (known != nullptr && known->size() == s_left.size() && std::equal(s_left.begin(), s_left.end(), std::as_const(*known).begin())) {
    s_left.clear();
    list.linkFiltered(known, key);
    ++known->holders;
    release();
    m_list = known;
    passedUnder(*known);
    return;
  }
  Shared* own = new Shared(s_left);
  s_left.clear();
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

bool SharedTargets::restore(SaveGameData* data) { return edit().restore(data); }
