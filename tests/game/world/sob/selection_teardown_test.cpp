// A whole world taken down under Selection::Teardown against the same world taken down one
// removal at a time: the selections that live on hold the same members in the same order, and
// every observer hears the same removals in the same order, whatever dies, goes or changes
// between. Only the order of an object's own list of selections may differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/world/sob/selection.h"
#include "tests/game/world/test_sob.h"

namespace selection_teardown {
namespace {

using vr2test::TestSob;

struct World;

// What one selection's observer hears; the observer of a "killer" set destroys another set
// when it first hears a removal, inside the notification.
class Heard : public Selection::Observer {
 public:
  Heard(World& world, int killTarget) : m_world(world), m_killTarget(killTarget) {}
  void Notify_Insertion(Sob* sob) override;
  void Notify_Removal(Sob* sob) override;

  std::vector<std::string> events;

 private:
  World& m_world;
  int m_killTarget;
};

struct World {
  std::vector<std::unique_ptr<TestSob>> owned;
  std::vector<Sob*> sobs;
  std::vector<std::unique_ptr<Selection>> sets;
  std::vector<std::unique_ptr<Heard>> heard;

  int number(const Sob* sob) const {
    return static_cast<int>(std::find(sobs.begin(), sobs.end(), sob) - sobs.begin());
  }
  int number(const Selection* set) const {
    for (std::size_t s = 0; s < sets.size(); ++s) {
      if (sets[s].get() == set) return static_cast<int>(s);
    }
    return -1;
  }
  void destroy(int s) {
    // Out of the vector first: a destruction heard by an observer may destroy another set.
    std::unique_ptr<Selection> going = std::move(sets[static_cast<std::size_t>(s)]);
    going.reset();
  }
  // Every surviving set's members, every observer's log, and each living object's selections
  // as a sorted list (their order is the one thing a teardown may change).
  std::string state(const std::vector<bool>& alive) const {
    std::string out;
    for (std::size_t s = 0; s < sets.size(); ++s) {
      out += "set " + std::to_string(s) + ":";
      if (sets[s] == nullptr) {
        out += " gone";
      } else {
        for (Sob* sob : *sets[s]) out += " " + std::to_string(number(sob));
      }
      out += "\n";
    }
    for (std::size_t s = 0; s < heard.size(); ++s) {
      out += "heard " + std::to_string(s) + ":";
      for (const std::string& e : heard[s]->events) out += " " + e;
      out += "\n";
    }
    for (std::size_t o = 0; o < sobs.size(); ++o) {
      if (!alive[o]) continue;
      std::vector<int> in;
      for (const Selection* set : sobs[o]->getObservers()) in.push_back(number(set));
      std::sort(in.begin(), in.end());
      out += "object " + std::to_string(o) + ":";
      for (int s : in) out += " " + std::to_string(s);
      out += "\n";
    }
    return out;
  }
};

void Heard::Notify_Insertion(Sob* sob) { events.push_back("+" + std::to_string(m_world.number(sob))); }

void Heard::Notify_Removal(Sob* sob) {
  events.push_back("-" + std::to_string(m_world.number(sob)));
  if (m_killTarget >= 0 && m_world.sets[static_cast<std::size_t>(m_killTarget)] != nullptr) {
    const int target = m_killTarget;
    m_killTarget = -1;
    m_world.destroy(target);
  }
}

// The same world from the seed: flags, observers (some of which destroy another set as they
// hear), members with repeats, many of them long.
void Build(World& world, unsigned seed, int setCount, int objectCount) {
  std::mt19937 random(seed);
  const auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };
  for (int o = 0; o < objectCount; ++o) {
    world.owned.push_back(std::make_unique<TestSob>());
    world.sobs.push_back(world.owned.back().get());
  }
  for (int s = 0; s < setCount; ++s) {
    world.sets.push_back(std::make_unique<Selection>(static_cast<uint32_t>(pick(4))));
    const bool observed = pick(3) == 0;
    const int killTarget = observed && pick(3) == 0 ? pick(static_cast<std::size_t>(setCount)) : -1;
    world.heard.push_back(std::make_unique<Heard>(world, killTarget == s ? -1 : killTarget));
    if (observed) world.sets.back()->Register_Observer(world.heard.back().get());
  }
  for (int s = 0; s < setCount; ++s) {
    Selection& set = *world.sets[static_cast<std::size_t>(s)];
    const int count = pick(3) == 0 ? pick(8) : pick(static_cast<std::size_t>(objectCount) + 1);
    for (int i = 0; i < count; ++i) {
      Sob* sob = world.sobs[static_cast<std::size_t>(pick(static_cast<std::size_t>(objectCount)))];
      if (pick(10) == 0) {
        set.push_back_no_find(sob);
      } else {
        set.push_back(sob);
      }
    }
  }
}

// One step of the take-down, the same in both worlds: a set goes, an object dies, or a
// surviving set changes (an insertion, a removal, a clear).
std::string Step(World& world, std::vector<bool>& alive, std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };
  const int s = pick(world.sets.size());
  const int o = pick(world.sobs.size());
  Selection* set = world.sets[static_cast<std::size_t>(s)].get();
  Sob* sob = world.sobs[static_cast<std::size_t>(o)];
  switch (pick(8)) {
    case 0:
    case 1:
    case 2:
      if (set != nullptr) world.destroy(s);
      return "destroy set " + std::to_string(s);
    case 3:
    case 4:
      if (alive[static_cast<std::size_t>(o)]) {
        sob->RemoveFromSimulation();
        alive[static_cast<std::size_t>(o)] = false;
      }
      return "object " + std::to_string(o) + " dies";
    case 5:
      if (set != nullptr && alive[static_cast<std::size_t>(o)]) set->push_back(sob);
      return "push_back";
    case 6:
      if (set != nullptr) set->remove(sob);
      return "remove";
    default:
      if (set != nullptr && pick(3) == 0) set->clear();
      return "clear";
  }
}

class SelectionTeardown : public vr2test::SobIDGame {};

TEST_F(SelectionTeardown, LivingSelectionsAndObserversAreThoseOfThePlainRemovals) {
  struct Case {
    int sets;
    int objects;
    unsigned seed;
  };
  for (const Case& c : {Case{6, 5, 11}, Case{30, 60, 12}, Case{60, 120, 13}, Case{12, 200, 14}, Case{80, 20, 15}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    World plain;
    World quick;
    Build(plain, c.seed, c.sets, c.objects);
    Build(quick, c.seed, c.sets, c.objects);
    std::vector<bool> alivePlain(static_cast<std::size_t>(c.objects), true);
    std::vector<bool> aliveQuick = alivePlain;
    ASSERT_EQ(quick.state(aliveQuick), plain.state(alivePlain));
    std::mt19937 randomPlain(c.seed * 7);
    std::mt19937 randomQuick(c.seed * 7);
    // The teardown is one world's only: it is on while that world steps.
    for (int i = 0; i < 3 * (c.sets + c.objects); ++i) {
      std::string op;
      {
        const Selection::Teardown teardown;
        op = Step(quick, aliveQuick, randomQuick);
      }
      Step(plain, alivePlain, randomPlain);
      ASSERT_EQ(quick.state(aliveQuick), plain.state(alivePlain)) << "step " << i << " (" << op << ")";
    }
    // After the teardown the survivors go on as usual.
    for (int i = 0; i < c.sets + c.objects; ++i) {
      const std::string op = Step(quick, aliveQuick, randomQuick);
      Step(plain, alivePlain, randomPlain);
      ASSERT_EQ(quick.state(aliveQuick), plain.state(alivePlain)) << "after, step " << i << " (" << op << ")";
    }
    {
      // Everything goes: the sets first, as a match's end takes them, then the objects.
      const Selection::Teardown teardown;
      for (std::size_t s = 0; s < quick.sets.size(); ++s) {
        if (quick.sets[s] != nullptr) quick.destroy(static_cast<int>(s));
      }
      quick.owned.clear();
    }
    for (std::size_t s = 0; s < plain.sets.size(); ++s) {
      if (plain.sets[s] != nullptr) plain.destroy(static_cast<int>(s));
    }
    plain.owned.clear();
    for (std::size_t s = 0; s < quick.heard.size(); ++s)
      EXPECT_EQ(quick.heard[s]->events, plain.heard[s]->events) << "observer " << s << " at the end";
  }
}

}  // namespace
}  // namespace selection_teardown
