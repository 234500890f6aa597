// A selection's stamp against the member comparison the caches made before they had it: over
// random sequences of every changing operation on a few selections (observers that change other
// selections while they hear, writes through writable iterators, members dying, selections
// destroyed and made again at the same address), a stamp a cache recorded beside an address
// still there means the members it recorded, in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/world/sob/selection.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

std::vector<Sob*> MembersOf(const Selection& set) { return {set.begin(), set.end()}; }

bool InList(Sob* sob, void* list) {
  const auto* members = static_cast<const std::vector<Sob*>*>(list);
  return std::find(members->begin(), members->end(), sob) != members->end();
}

// The first pick of the objects: the filters' predicate without user data.
std::vector<Sob*>* s_picked = nullptr;
bool Picked(Sob* sob) { return InList(sob, s_picked); }

// Hearing a removal, appends the removed object to another selection (or removes it there);
// an empty slot (a set being destroyed) is passed over.
class Echo : public Selection::Observer {
 public:
  Echo(const std::vector<Selection*>& sets, std::size_t to) : m_sets(sets), m_to(to) {}
  void Notify_Insertion(Sob*) override {}
  void Notify_Removal(Sob* sob) override {
    Selection* to = m_sets[m_to];
    if (to == nullptr) return;
    if (++m_heard % 2 == 0) {
      to->push_back(sob);
    } else {
      to->remove(sob);
    }
  }

 private:
  const std::vector<Selection*>& m_sets;
  std::size_t m_to;
  int m_heard = 0;
};

class SelectionStamp : public vr2test::SobIDGame {
 protected:
  static constexpr int kSets = 5;

  void TearDown() override {
    for (int s = 0; s < kSets; ++s) destroy(s);
    owned.clear();
    SobIDGame::TearDown();
  }

  Selection& set(int s) { return *sets[static_cast<std::size_t>(s)]; }

  // A new selection in slot s's storage: the same address as the one before.
  void make(int s, uint32_t mask, const Selection* from) {
    void* at = storage[static_cast<std::size_t>(s)].bytes;
    sets[static_cast<std::size_t>(s)] = from != nullptr ? new (at) Selection(mask, *from) : new (at) Selection(mask);
    if (observed[static_cast<std::size_t>(s)]) set(s).Register_Observer(echoes[static_cast<std::size_t>(s)].get());
  }
  void destroy(int s) {
    Selection*& slot = sets[static_cast<std::size_t>(s)];
    if (slot == nullptr) return;
    Selection* going = slot;
    slot = nullptr;  // the echoes pass over a set being destroyed
    going->~Selection();
  }

  // What a cache keeps of a set it has read: its address, its stamp and its members.
  struct Record {
    const Selection* list = nullptr;
    uint64_t stamp = 0;
    std::vector<Sob*> members;
  };

  // Empty when every recorded stamp that still stands means the members recorded with it.
  std::string check(std::vector<Record>& records, std::map<uint64_t, std::pair<const Selection*, std::vector<Sob*>>>& seen) {
    for (int s = 0; s < kSets; ++s) {
      const Selection& now = set(s);
      Record& record = records[static_cast<std::size_t>(s)];
      const std::vector<Sob*> members = MembersOf(now);
      if (record.list == &now && record.stamp == now.stamp() && record.members != members)
        return "set " + std::to_string(s) + " changed under its stamp";
      auto [at, fresh] = seen.try_emplace(now.stamp(), &now, members);
      if (!fresh && (at->second.first != &now || at->second.second != members))
        return "stamp of set " + std::to_string(s) + " seen before with other members or at another set";
      for (int t = 0; t < s; ++t) {
        if (set(t).stamp() == now.stamp()) return "sets " + std::to_string(t) + " and " + std::to_string(s) + " share a stamp";
      }
      record = Record{&now, now.stamp(), members};
    }
    return {};
  }

  std::vector<Sob*> pickSome(std::mt19937& random) {
    std::vector<Sob*> some;
    for (Sob* sob : sobs) {
      if (random() % 3 == 0) some.push_back(sob);
    }
    return some;
  }

  // One random operation; its name for the failure message.
  std::string step(std::mt19937& random) {
    const auto pick = [&](std::size_t n) { return static_cast<uint32_t>(random() % n); };
    const int s = static_cast<int>(pick(kSets));
    const int t = static_cast<int>(pick(kSets));
    Selection& a = set(s);
    Selection& b = set(t);
    Sob* sob = sobs[pick(sobs.size())];
    const uint32_t size = a.size();
    std::vector<Sob*> some = pickSome(random);
    s_picked = &some;
    switch (pick(30)) {
      case 0: a.push_back(sob); return "push_back";
      case 1: a.push_back_no_find(sob); return "push_back_no_find";
      case 2: a.insert(a.begin() + pick(size + 1), sob); return "insert";
      case 3: a.append(b); return "append";
      case 4: a.append_no_find(b); return "append_no_find";
      case 5: a.remove(sob); return "remove";
      case 6:
        if (size > 0) a.erase(a.begin() + pick(size));
        return "erase";
      case 7: {
        const uint32_t first = pick(size + 1);
        a.erase(a.begin() + first, a.begin() + first + pick(size - first + 1));
        return "erase range";
      }
      case 8: a.truncate(b); return "truncate";
      case 9:
        if (pick(3) == 0) a.clear();
        return "clear";
      case 10: a.makeElements(Picked); return "makeElements";
      case 11: a.makeElementsParam(InList, &some); return "makeElementsParam";
      case 12: a.makeElementsNot(Picked); return "makeElementsNot";
      case 13: a.makeElementsNotParam(InList, &some); return "makeElementsNotParam";
      case 14:
        if (s != t) a.getElements(Picked, b);
        return "getElements";
      case 15:
        if (s != t) a.getElementsParam(InList, &some, b);
        return "getElementsParam";
      case 16:
        if (s != t) a.getElementsNotParam(InList, &some, b);
        return "getElementsNotParam";
      case 17:
        if (s != t) a.wouldKeepParam(InList, &some, b);
        return "wouldKeepParam";
      case 18: a = b; return "assign";
      // An equal count of other members, or the same members in another order (only an untracked
      // set's members may be written: a tracked one's are paired with their back-references).
      case 19:
        if (size > 0 && a.IsFlagSet(Untracked)) *(a.begin() + pick(size)) = sob;
        return "write through begin()";
      case 20:
        if (size > 1 && a.IsFlagSet(Untracked)) std::swap(*(a.end() - 1 - pick(size)), *(a.end() - 1 - pick(size)));
        return "swap through end()";
      case 21: {
        const uint32_t mask = pick(4);
        if (s == t) {
          destroy(s);
          make(s, mask, nullptr);
        } else {
          const Selection copy(UntrackedMask, b);
          destroy(s);
          make(s, mask, pick(2) == 0 ? &copy : nullptr);
        }
        return "destroyed and made again";
      }
      case 22: {
        // A teardown's destruction of an unwatched tracked set only marks its entries.
        Selection::Teardown teardown;
        destroy(s);
        make(s, 0, nullptr);
        return "destroyed in a teardown";
      }
      case 23:
        if (a.IsFlagSet(Untracked)) {
          a.ClearFlag(Untracked);
        } else {
          a.SetFlag(Untracked);
        }
        return "tracking";
      case 24:
        a.SetFlag(KeepOrder);
        return "keep order";
      case 25:
      case 26:
        sob->RemoveFromSimulation();
        return "dies";
      default:
        return "nothing";
    }
  }

  std::vector<std::unique_ptr<TestSob>> owned;
  std::vector<Sob*> sobs;
  std::vector<Selection*> sets = std::vector<Selection*>(kSets, nullptr);
  struct Storage {
    alignas(Selection) unsigned char bytes[sizeof(Selection)];
  };
  std::vector<Storage> storage = std::vector<Storage>(kSets);
  std::vector<bool> observed = std::vector<bool>(kSets, false);
  std::vector<std::unique_ptr<Echo>> echoes;
};

// Few objects make repeats and short sets; many make long sets whose members walk the prefetching
// ways. Some sets' observers change another set as they hear a removal.
TEST_F(SelectionStamp, AnUnchangedStampMeansTheMembersTheComparisonRecorded) {
  struct Case {
    int objects;
    unsigned seed;
    int steps;
    bool echoes;
  };
  for (const Case& c : {Case{4, 1, 4000, false}, Case{12, 2, 6000, true}, Case{80, 3, 6000, true}, Case{200, 4, 3000, false}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    std::mt19937 random(c.seed);
    for (int i = 0; i < c.objects; ++i) {
      owned.push_back(std::make_unique<TestSob>());
      sobs.push_back(owned.back().get());
    }
    echoes.clear();
    for (int s = 0; s < kSets; ++s) {
      echoes.push_back(std::make_unique<Echo>(sets, static_cast<std::size_t>((s + 1) % kSets)));
      observed[static_cast<std::size_t>(s)] = c.echoes && s % 2 == 1;
    }
    for (int s = 0; s < kSets; ++s) make(s, static_cast<uint32_t>(random() % 4), nullptr);
    std::vector<Record> records(kSets);
    std::map<uint64_t, std::pair<const Selection*, std::vector<Sob*>>> seen;
    for (int i = 0; i < c.steps; ++i) {
      const std::string op = step(random);
      const std::string fault = check(records, seen);
      ASSERT_EQ(fault, "") << "step " << i << " (" << op << ")";
      // Now and then new objects take the places of dead ones among those picked (the dead stay
      // allocated: untracked sets still hold them).
      if (i % 200 == 199) {
        for (Sob*& sob : sobs) {
          if (!sob->getObservers().empty() || random() % 2 == 0) continue;
          owned.push_back(std::make_unique<TestSob>());
          sob = owned.back().get();
        }
      }
    }
    for (int s = 0; s < kSets; ++s) destroy(s);
    owned.clear();
    sobs.clear();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
