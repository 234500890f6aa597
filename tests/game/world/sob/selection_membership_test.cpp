// Selections and the objects that know which tracking selections hold them, driven by random
// sequences of every changing operation against a plain model that searches both lists the
// simple way (front to back in a selection, back to front in an object's list). Members,
// each object's list of selections and the order of every notification must be the model's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/world/sob/selection.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

// The searching bookkeeping: sets and objects are numbers, each object's list names sets.
class Model {
 public:
  struct Set {
    std::vector<int> members;
    bool keepOrder = false;
    bool untracked = false;
    // Whether an observer hears the set's changes.
    bool observed = true;
  };

  Model(int sets, int objects) : sets(static_cast<std::size_t>(sets)), watchers(static_cast<std::size_t>(objects)) {}

  void insertAt(int s, std::size_t index, int sob) {
    Set& set = at(s);
    set.members.insert(set.members.begin() + static_cast<std::ptrdiff_t>(index), sob);
    if (!set.untracked) {
      watchers[static_cast<std::size_t>(sob)].push_back(s);
      if (set.observed) heard.push_back(event(s, '+', sob));
    }
  }
  void forget(int s, int sob) {
    std::vector<int>& list = watchers[static_cast<std::size_t>(sob)];
    for (std::size_t i = list.size(); i-- > 0;) {
      if (list[i] == s) {
        list[i] = list.back();
        list.pop_back();
        return;
      }
    }
  }
  void removeAt(int s, std::size_t index) {
    Set& set = at(s);
    const int sob = set.members[index];
    if (!set.untracked) forget(s, sob);
    if (set.keepOrder) {
      set.members.erase(set.members.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      set.members[index] = set.members.back();
      set.members.pop_back();
    }
    if (set.observed) heard.push_back(event(s, '-', sob));
  }
  bool contains(int s, int sob) {
    return std::find(at(s).members.begin(), at(s).members.end(), sob) != at(s).members.end();
  }
  void pushBack(int s, int sob) {
    if (!contains(s, sob)) insertAt(s, at(s).members.size(), sob);
  }
  void insert(int s, std::size_t index, int sob) {
    if (!contains(s, sob)) insertAt(s, index, sob);
  }
  void remove(int s, int sob) {
    auto& members = at(s).members;
    auto found = std::find(members.begin(), members.end(), sob);
    if (found != members.end()) removeAt(s, static_cast<std::size_t>(found - members.begin()));
  }
  void clear(int s) {
    while (!at(s).members.empty()) removeAt(s, at(s).members.size() - 1);
  }
  void dies(int sob) {
    std::vector<int>& list = watchers[static_cast<std::size_t>(sob)];
    while (!list.empty()) remove(list.front(), sob);
  }
  void setUntracked(int s) {
    Set& set = at(s);
    if (!set.untracked && !set.members.empty()) {
      for (int sob : set.members) forget(s, sob);
      if (set.observed) {
        for (int sob : set.members) heard.push_back(event(s, '-', sob));
      }
    }
    set.untracked = true;
  }
  void clearUntracked(int s) {
    Set& set = at(s);
    if (set.untracked && !set.members.empty()) {
      for (int sob : set.members) {
        watchers[static_cast<std::size_t>(sob)].push_back(s);
        if (set.observed) heard.push_back(event(s, '+', sob));
      }
    }
    set.untracked = false;
  }
  Set& at(int s) { return sets[static_cast<std::size_t>(s)]; }
  static std::string event(int s, char kind, int sob) {
    return std::to_string(s) + kind + std::to_string(sob);
  }

  std::vector<Set> sets;
  std::vector<std::vector<int>> watchers;
  std::vector<std::string> heard;
};

// Writes what a set's observer hears into the shared log, as the model does.
class Log : public Selection::Observer {
 public:
  Log(int set, std::vector<std::string>& heard, const std::vector<Sob*>& sobs)
      : m_set(set), m_heard(heard), m_sobs(sobs) {}
  void Notify_Insertion(Sob* sob) override { m_heard.push_back(Model::event(m_set, '+', number(sob))); }
  void Notify_Removal(Sob* sob) override { m_heard.push_back(Model::event(m_set, '-', number(sob))); }
  int number(Sob* sob) const {
    return static_cast<int>(std::find(m_sobs.begin(), m_sobs.end(), sob) - m_sobs.begin());
  }

 private:
  int m_set;
  std::vector<std::string>& m_heard;
  const std::vector<Sob*>& m_sobs;
};

bool HasMember(Sob* sob, void* numbers) {
  const auto* odd = static_cast<const std::vector<Sob*>*>(numbers);
  return std::find(odd->begin(), odd->end(), sob) != odd->end();
}

class SelectionMembership : public vr2test::SobIDGame {
 protected:
  void TearDown() override {
    sets.clear();
    logs.clear();
    heard.clear();
    owned.clear();
    SobIDGame::TearDown();
  }

  // unheardEvery: every so many sets has no observer (0: all are heard).
  void make(int setCount, int objectCount, std::mt19937& random, int unheardEvery = 0) {
    for (int i = 0; i < objectCount; ++i) {
      owned.push_back(std::make_unique<TestSob>());
      sobs.push_back(owned.back().get());
    }
    for (int s = 0; s < setCount; ++s) {
      const uint32_t mask = random() % 4;
      sets.push_back(std::make_unique<Selection>(mask));
      logs.push_back(std::make_unique<Log>(s, real, sobs));
      heard.push_back(unheardEvery == 0 || s % unheardEvery != 0);
      if (heard.back()) sets.back()->Register_Observer(logs.back().get());
    }
  }

  Model model(int setCount) {
    Model m(setCount, static_cast<int>(sobs.size()));
    for (int s = 0; s < setCount; ++s) {
      m.at(s).keepOrder = sets[static_cast<std::size_t>(s)]->IsFlagSet(KeepOrder);
      m.at(s).untracked = sets[static_cast<std::size_t>(s)]->IsFlagSet(Untracked);
      m.at(s).observed = heard[static_cast<std::size_t>(s)];
    }
    return m;
  }

  int number(const Selection* set) const {
    for (std::size_t s = 0; s < sets.size(); ++s) {
      if (sets[s].get() == set) return static_cast<int>(s);
    }
    return -1;
  }

  // Empty when the real lists are the model's, else the first difference.
  std::string differences(const Model& m) const {
    for (std::size_t s = 0; s < sets.size(); ++s) {
      if (sets[s] == nullptr) {
        // Destroyed: it left every member.
        if (!m.sets[s].members.empty()) return "members of destroyed set " + std::to_string(s);
        continue;
      }
      std::vector<int> members;
      for (Sob* sob : *sets[s]) members.push_back(logs[s]->number(sob));
      if (members != m.sets[s].members) return "members of set " + std::to_string(s);
    }
    for (std::size_t o = 0; o < sobs.size(); ++o) {
      std::vector<int> watching;
      for (const Selection* set : sobs[o]->getObservers()) watching.push_back(number(set));
      if (watching != m.watchers[o]) return "selections of object " + std::to_string(o);
    }
    if (real != m.heard) return "notifications";
    return {};
  }

  // One random operation on both sides; returns its name for the failure message.
  std::string step(Model& m, std::mt19937& random) {
    const auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };
    const int s = pick(sets.size());
    const int o = pick(sobs.size());
    Selection& set = *sets[static_cast<std::size_t>(s)];
    Sob* sob = sobs[static_cast<std::size_t>(o)];
    const std::size_t size = set.size();
    switch (pick(18)) {
      case 0:
      case 1:
        set.push_back(sob);
        m.pushBack(s, o);
        return "push_back";
      case 2:
      case 3:
        set.push_back_no_find(sob);
        m.insertAt(s, size, o);
        return "push_back_no_find";
      case 4: {
        const std::size_t at = static_cast<std::size_t>(pick(size + 1));
        set.insert(set.begin() + at, sob);
        m.insert(s, at, o);
        return "insert";
      }
      case 5: {
        const int other = pick(sets.size());
        set.append(*sets[static_cast<std::size_t>(other)]);
        const std::vector<int> from = m.at(other).members;
        for (std::size_t i = 0; i < from.size(); ++i) m.pushBack(s, from[i]);
        return "append";
      }
      case 6: {
        const int other = pick(sets.size());
        set.append_no_find(*sets[static_cast<std::size_t>(other)]);
        const std::vector<int> from = m.at(other).members;
        for (int member : from) m.insertAt(s, m.at(s).members.size(), member);
        return "append_no_find";
      }
      case 7:
      case 8:
        set.remove(sob);
        m.remove(s, o);
        return "remove";
      case 9:
        if (size > 0) {
          const std::size_t at = static_cast<std::size_t>(pick(size));
          set.erase(set.begin() + at);
          m.removeAt(s, at);
        }
        return "erase";
      case 10: {
        const std::size_t first = static_cast<std::size_t>(pick(size + 1));
        const std::size_t last = first + static_cast<std::size_t>(pick(size - first + 1));
        set.erase(set.begin() + first, set.begin() + last);
        for (std::size_t i = last; i > first; --i) m.removeAt(s, i - 1);
        return "erase range";
      }
      case 11: {
        const int other = pick(sets.size());
        set.truncate(*sets[static_cast<std::size_t>(other)]);
        const std::vector<int>& from = m.at(other).members;
        const std::size_t count = from.size();
        for (std::size_t i = 0; i < count && i < from.size(); ++i) m.remove(s, from[i]);
        return "truncate";
      }
      case 12:
        if (pick(4) == 0) {
          set.clear();
          m.clear(s);
        }
        return "clear";
      case 13: {
        std::vector<Sob*> dropped;
        std::vector<int> numbers;
        for (std::size_t i = 0; i < sobs.size(); ++i) {
          if (pick(3) == 0) {
            dropped.push_back(sobs[i]);
            numbers.push_back(static_cast<int>(i));
          }
        }
        set.makeElementsNotParam(HasMember, &dropped);
        auto& members = m.at(s).members;
        for (std::size_t i = 0; i < members.size();) {
          if (std::find(numbers.begin(), numbers.end(), members[i]) != numbers.end()) {
            m.removeAt(s, i);
          } else {
            ++i;
          }
        }
        return "makeElementsNot";
      }
      case 14:
        if (set.IsFlagSet(Untracked)) {
          set.ClearFlag(Untracked);
          m.clearUntracked(s);
        } else {
          set.SetFlag(Untracked);
          m.setUntracked(s);
        }
        return "tracking";
      case 15: {
        const int other = pick(sets.size());
        set = *sets[static_cast<std::size_t>(other)];
        if (other != s) {
          m.clear(s);
          const std::vector<int> from = m.at(other).members;
          for (int member : from) m.insertAt(s, m.at(s).members.size(), member);
        }
        return "assign";
      }
      case 16: {
        // A copy made in the set's place: the old set leaves its members first.
        const int other = pick(sets.size());
        const uint32_t mask = static_cast<uint32_t>(pick(4));
        auto copy = std::make_unique<Selection>(mask, *sets[static_cast<std::size_t>(other)]);
        const std::vector<int> from = m.at(other).members;
        sets[static_cast<std::size_t>(s)] = std::move(copy);
        if (heard[static_cast<std::size_t>(s)])
          sets[static_cast<std::size_t>(s)]->Register_Observer(logs[static_cast<std::size_t>(s)].get());
        // The copy's entries come before the old set's go; the copy is -1 until then.
        const bool untracked = (mask & UntrackedMask) != 0;
        if (!untracked) {
          for (int member : from) m.watchers[static_cast<std::size_t>(member)].push_back(-1);
        }
        m.clear(s);
        m.at(s) = Model::Set{from, (mask & KeepOrderMask) != 0, untracked, heard[static_cast<std::size_t>(s)]};
        for (auto& list : m.watchers) std::replace(list.begin(), list.end(), -1, s);
        return "copy";
      }
      default:
        sob->RemoveFromSimulation();
        m.dies(o);
        return "dies";
    }
  }

  void play(int setCount, int objectCount, unsigned seed, int steps, int unheardEvery = 0) {
    std::mt19937 random(seed);
    make(setCount, objectCount, random, unheardEvery);
    Model m = model(setCount);
    for (int i = 0; i < steps; ++i) {
      const std::string op = step(m, random);
      const std::string diff = differences(m);
      ASSERT_EQ(diff, "") << "seed " << seed << ", step " << i << " (" << op << ")";
    }
    // Destruction: every set leaves its members, last first, and every object its sets.
    for (std::size_t s = 0; s < sets.size(); ++s) m.clear(static_cast<int>(s));
    for (auto& set : sets) set->clear();
    EXPECT_EQ(differences(m), "") << "seed " << seed << " at the end";
  }

  std::vector<std::unique_ptr<TestSob>> owned;
  std::vector<Sob*> sobs;
  std::vector<std::unique_ptr<Selection>> sets;
  std::vector<std::unique_ptr<Log>> logs;
  // Per set: whether its log observes it.
  std::vector<bool> heard;
  std::vector<std::string> real;
};

// Few objects make many repeats; many sets make objects held by more selections than a cheap
// test at insertion looks at, and long sets more members than it scans. Sets nobody observes
// (every so many) take the unheard ways of copying and emptying. Many sets over few objects
// grow an object's list of selections past a few hundred entries, moving it as it grows.
TEST_F(SelectionMembership, EveryOperationKeepsTheSearchingOrders) {
  struct Case {
    int sets;
    int objects;
    unsigned seed;
    int steps;
    int unheardEvery;
  };
  for (const Case& c : {Case{3, 4, 1, 3000, 0}, Case{4, 6, 2, 3000, 0}, Case{24, 40, 3, 4000, 0},
                        Case{40, 12, 4, 4000, 0}, Case{6, 80, 5, 4000, 0}, Case{24, 40, 6, 4000, 3},
                        Case{40, 12, 7, 4000, 2}, Case{6, 80, 8, 4000, 2}, Case{3, 150, 9, 3000, 1},
                        Case{300, 4, 10, 5000, 2}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    play(c.sets, c.objects, c.seed, c.steps, c.unheardEvery);
    sets.clear();
    logs.clear();
    heard.clear();
    owned.clear();
    sobs.clear();
    real.clear();
    if (HasFatalFailure()) return;
  }
}

// Long lists leave their members by a walk that asks for members ahead of the removal: the
// removals, each object's list of selections and what observers hear stay the plain ones,
// whatever order the sets go in and whatever dies between.
TEST_F(SelectionMembership, LongSetsLeaveTheirMembersAsThePlainRemovalsDo) {
  enum class Order { Forward, Backward, Shuffled };
  struct Case {
    const char* what;
    Order order;
    bool destroy;        // the destructor, else clear()
    bool deaths;         // an object dies after each set goes
    bool repeats;        // some members are added twice
    bool mixedFlags;     // KeepOrder and Untracked by chance, else neither
    bool someUnheard;    // every third set has no observer
  };
  const Case cases[] = {
      {"destroyed first to last", Order::Forward, true, false, false, false, false},
      {"destroyed last to first", Order::Backward, true, false, false, false, true},
      {"cleared, shuffled, unobserved ones", Order::Shuffled, false, false, false, true, true},
      {"destroyed, shuffled, deaths between", Order::Shuffled, true, true, false, true, false},
      {"with repeats", Order::Shuffled, true, false, true, true, true},
      {"with repeats and deaths", Order::Backward, false, true, true, false, false},
  };
  constexpr int kSets = 24;
  constexpr int kObjects = 70;
  unsigned seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(++seed);
    const auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };
    for (int i = 0; i < kObjects; ++i) {
      owned.push_back(std::make_unique<TestSob>());
      sobs.push_back(owned.back().get());
    }
    Model m(kSets, kObjects);
    for (int s = 0; s < kSets; ++s) {
      const uint32_t mask = c.mixedFlags ? static_cast<uint32_t>(pick(4)) : 0u;
      sets.push_back(std::make_unique<Selection>(mask));
      logs.push_back(std::make_unique<Log>(s, real, sobs));
      m.at(s).keepOrder = (mask & KeepOrderMask) != 0;
      m.at(s).untracked = (mask & UntrackedMask) != 0;
      m.at(s).observed = !(c.someUnheard && s % 3 == 0);
      if (m.at(s).observed) sets.back()->Register_Observer(logs.back().get());
    }
    // From a few members to every object, in a random order; the short ones take the plain walk.
    for (int s = 0; s < kSets; ++s) {
      std::vector<int> order(kObjects);
      for (int o = 0; o < kObjects; ++o) order[static_cast<std::size_t>(o)] = o;
      std::shuffle(order.begin(), order.end(), random);
      const int count = s % 4 == 0 ? 5 + pick(10) : 13 + pick(kObjects - 12);
      for (int i = 0; i < count; ++i) {
        const int o = order[static_cast<std::size_t>(i)];
        Selection& set = *sets[static_cast<std::size_t>(s)];
        set.push_back(sobs[static_cast<std::size_t>(o)]);
        m.pushBack(s, o);
        if (c.repeats && pick(5) == 0) {
          const int again = order[static_cast<std::size_t>(pick(static_cast<std::size_t>(i) + 1))];
          set.push_back_no_find(sobs[static_cast<std::size_t>(again)]);
          m.insertAt(s, m.at(s).members.size(), again);
        }
      }
    }
    ASSERT_EQ(differences(m), "");
    std::vector<int> order(kSets);
    for (int s = 0; s < kSets; ++s) order[static_cast<std::size_t>(s)] = c.order == Order::Backward ? kSets - 1 - s : s;
    if (c.order == Order::Shuffled) std::shuffle(order.begin(), order.end(), random);
    for (int s : order) {
      if (c.destroy) {
        sets[static_cast<std::size_t>(s)].reset();
      } else {
        sets[static_cast<std::size_t>(s)]->clear();
      }
      m.clear(s);
      if (c.deaths) {
        const int o = pick(kObjects);
        sobs[static_cast<std::size_t>(o)]->RemoveFromSimulation();
        m.dies(o);
      }
      ASSERT_EQ(differences(m), "") << "after set " << s;
    }
    sets.clear();
    logs.clear();
    owned.clear();
    sobs.clear();
    real.clear();
  }
}

}  // namespace
