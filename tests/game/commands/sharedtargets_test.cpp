// Shared target lists against the plain copies they replace: every holder must read the
// members, in the order, of a Selection of its own that went through the same operations
// (copies, assignments, filters, appends, edits, deaths of members and of holders).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "game/commands/sharedtargets.h"
#include "game/world/sob/selection.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

std::vector<Sob*> membersOf(const Selection& set) { return {set.begin(), set.end()}; }

// The members a filter lets through: those not named in the set of rejected ones.
bool notRejected(Sob* sob, void* rejected) { return static_cast<std::set<const Sob*>*>(rejected)->count(sob) == 0; }

struct Round {
  uint64_t seed;
  int objects;
  int holders;
  int steps;
  // Filters carry a key, fixed while the rejected set stands, which changes seldom: alike
  // filters of one list take the first one's result while neither list changed.
  bool keyed = false;
};

class SharedTargetsVsCopies : public vr2test::SobIDGame, public ::testing::WithParamInterface<Round> {};
class SharedTargetsTest : public vr2test::SobIDGame {};

TEST_P(SharedTargetsVsCopies, EveryHolderReadsWhatItsOwnCopyWouldHold) {
  const Round round = GetParam();
  std::mt19937_64 random(round.seed);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };

  std::vector<std::unique_ptr<TestSob>> sobs;
  for (int i = 0; i < round.objects; ++i) sobs.push_back(std::make_unique<TestSob>());
  auto anySob = [&]() -> Sob* { return sobs[static_cast<std::size_t>(below(round.objects))].get(); };
  // A plain list of random members; some with repeats, which only the unchecked insertion makes.
  auto plainList = [&]() {
    Selection list;
    const int count = below(3) == 0 ? below(4) : below(round.objects + 1);
    for (int i = 0; i < count; ++i) {
      if (below(8) == 0) {
        list.push_back_no_find(anySob());
      } else {
        list.push_back(anySob());
      }
    }
    return list;
  };

  std::vector<std::unique_ptr<SharedTargets>> held;
  std::vector<std::unique_ptr<Selection>> copies;
  for (int i = 0; i < round.holders; ++i) {
    const Selection first = plainList();
    held.push_back(std::make_unique<SharedTargets>(first));
    copies.push_back(std::make_unique<Selection>(first));
  }
  // Keyed rounds start with the holders on two lists, as a fleet's formations on its targets.
  for (std::size_t i = 2; round.keyed && i < held.size(); ++i) {
    held[i] = std::make_unique<SharedTargets>(held[i % 2]->get());
    copies[i] = std::make_unique<Selection>(*copies[i % 2]);
  }
  // Mostly filters, deaths between them, and fewer changes of a holder's list.
  constexpr int kKeyedOps[12] = {3, 3, 3, 3, 4, 4, 7, 8, 6, 1, 0, 5};
  std::set<const Sob*> rejected;
  uint64_t rejectedVersion = 0;
  int sharedPairs = 0;

  for (int step = 0; step < round.steps; ++step) {
    const auto i = static_cast<std::size_t>(below(round.holders));
    const auto j = static_cast<std::size_t>(below(round.holders));
    switch (round.keyed ? kKeyedOps[below(12)] : below(10)) {
      case 0:  // a new holder made from another's list
        held[i] = std::make_unique<SharedTargets>(held[j]->get());
        copies[i] = std::make_unique<Selection>(*copies[j]);
        break;
      case 1:  // another's list assigned
        *held[i] = *held[j];
        *copies[i] = *copies[j];
        break;
      case 2: {  // a plain list assigned
        const Selection list = plainList();
        *held[i] = list;
        *copies[i] = list;
        break;
      }
      case 3:
      case 4: {  // filtered, often by what an earlier filter rejected as well
        if (round.keyed ? below(8) == 0 : below(3) != 0) {
          rejected.clear();
          for (int k = below(4); k > 0; --k) rejected.insert(anySob());
          ++rejectedVersion;
        }
        if (round.keyed && below(4) != 0) {
          held[i]->keepWhere(&notRejected, &rejected, {rejectedVersion, 0, nullptr});
        } else {
          held[i]->keepWhere(&notRejected, &rejected);
        }
        copies[i]->makeElementsParam(&notRejected, &rejected);
        break;
      }
      case 5: {  // appended to, often with members it holds already
        Selection more;
        if (below(2) == 0 && !copies[j]->empty()) more.push_back((*copies[j])[0]);
        if (below(2) == 0) more.push_back(anySob());
        held[i]->append(more);
        copies[i]->append(more);
        break;
      }
      case 6: {  // edited directly
        Sob* sob = anySob();
        if (below(2) == 0) {
          held[i]->edit().remove(sob);
          copies[i]->remove(sob);
        } else {
          held[i]->edit().push_back(sob);
          copies[i]->push_back(sob);
        }
        break;
      }
      case 7:
      case 8: {  // a member dies and another object takes its place
        const auto k = static_cast<std::size_t>(below(round.objects));
        rejected.erase(sobs[k].get());
        sobs[k] = std::make_unique<TestSob>();
        break;
      }
      default:  // a holder goes and an empty one comes
        held[i] = std::make_unique<SharedTargets>();
        copies[i] = std::make_unique<Selection>();
        break;
    }
    for (std::size_t h = 0; h < held.size(); ++h) {
      ASSERT_EQ(membersOf(held[h]->get()), membersOf(*copies[h])) << "step " << step << " holder " << h;
      ASSERT_EQ(held[h]->size(), copies[h]->size());
      for (std::size_t o = h + 1; o < held.size(); ++o) sharedPairs += held[h]->sharesWith(*held[o]) ? 1 : 0;
    }
  }
  // The round must have shared lists to show anything.
  EXPECT_GT(sharedPairs, round.steps / 10);
}

INSTANTIATE_TEST_SUITE_P(Rounds, SharedTargetsVsCopies,
                         ::testing::Values(Round{1, 3, 4, 400},     // tiny lists, many repeats
                                           Round{2, 12, 6, 1500},   //
                                           Round{3, 40, 3, 1500},   //
                                           Round{4, 300, 7, 600},   // long lists beside short ones
                                           Round{5, 1, 2, 200},     // one object
                                           Round{6, 12, 8, 6000, true},
                                           Round{7, 40, 12, 6000, true},
                                           Round{8, 300, 10, 2000, true},
                                           Round{9, 3, 6, 2000, true}));

// A holder copies only for a change that removes or adds a member; holders filtering one list
// alike end on one list again.
TEST_F(SharedTargetsTest, ListsStaySharedUntilAChangeAndAlikeFiltersShareTheResult) {
  std::vector<std::unique_ptr<TestSob>> sobs;
  Selection source;
  for (int i = 0; i < 6; ++i) {
    sobs.push_back(std::make_unique<TestSob>());
    source.push_back(sobs.back().get());
  }
  SharedTargets a(source);
  SharedTargets b(a.get());
  SharedTargets c(b);
  EXPECT_FALSE(a.sharesWith(SharedTargets(source))) << "a plain list is copied";
  EXPECT_TRUE(a.sharesWith(b));
  EXPECT_TRUE(a.sharesWith(c));

  std::set<const Sob*> rejected{nullptr};
  b.keepWhere(&notRejected, &rejected);
  Selection already;
  already.push_back(sobs[2].get());
  b.append(already);
  EXPECT_TRUE(a.sharesWith(b)) << "a filter or append that changes nothing keeps the list";

  sobs[5].reset();
  EXPECT_EQ(a.size(), 5u);
  EXPECT_TRUE(a.sharesWith(b)) << "a death leaves the one list";

  rejected = {sobs[1].get()};
  b.keepWhere(&notRejected, &rejected);
  EXPECT_FALSE(a.sharesWith(b));
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(b.size(), 4u);
  SharedTargets other(a);
  c.keepWhere(&notRejected, &rejected);
  EXPECT_TRUE(c.sharesWith(b)) << "the same filter of the same list takes the first one's result";
  rejected = {sobs[3].get()};
  other.keepWhere(&notRejected, &rejected);
  EXPECT_FALSE(other.sharesWith(b)) << "as many members gone, but others";
  EXPECT_EQ(membersOf(other.get()), (std::vector<Sob*>{sobs[0].get(), sobs[1].get(), sobs[2].get(), sobs[4].get()}));

  rejected = {sobs[1].get(), sobs[3].get()};
  a.keepWhere(&notRejected, &rejected);
  EXPECT_FALSE(a.sharesWith(b)) << "a different result is a list of its own";
  EXPECT_EQ(membersOf(a.get()), (std::vector<Sob*>{sobs[0].get(), sobs[4].get(), sobs[2].get()}));

}

// Alike keyed filters of one list take the first one's result only while neither list lost a
// member: a death moves another member into its place in each list, so that the walk of what
// is left can leave another order than the first result without that member.
TEST_F(SharedTargetsTest, AlikeKeyedFiltersWalkAgainOnceAMemberLeftEitherList) {
  struct Row {
    const char* what;
    int dies;  // -1: none
    std::vector<int> left;
  } rows[] = {
      {"no death", -1, {0, 4, 2, 3}},
      {"the first dies", 0, {4, 3, 2}},
      {"the last dies", 4, {0, 3, 2}},
      {"the rejected one dies", 1, {0, 4, 2, 3}},
  };
  for (const Row& row : rows) {
    std::vector<std::unique_ptr<TestSob>> sobs;
    Selection source;
    for (int i = 0; i < 5; ++i) {
      sobs.push_back(std::make_unique<TestSob>());
      source.push_back(sobs.back().get());
    }
    SharedTargets a(source);
    SharedTargets b(a);
    SharedTargets c(a);
    std::set<const Sob*> rejected{sobs[1].get()};
    const SharedTargets::FilterKey key{7, 0, nullptr};
    a.keepWhere(&notRejected, &rejected, key);
    if (row.dies >= 0) sobs[static_cast<std::size_t>(row.dies)].reset();
    b.keepWhere(&notRejected, &rejected, key);
    std::vector<Sob*> expected;
    for (int i : row.left) expected.push_back(sobs[static_cast<std::size_t>(i)].get());
    EXPECT_EQ(membersOf(b.get()), expected) << row.what;
    c.keepWhere(&notRejected, &rejected, key);
    EXPECT_EQ(membersOf(c.get()), expected) << row.what;
    EXPECT_TRUE(c.sharesWith(b)) << row.what;
  }
}

// A result its holder changed is no longer the filter's result, even at its old size, nor one
// its holder filtered alone by another test.
TEST_F(SharedTargetsTest, AChangedResultIsNoLongerAFiltersResult) {
  std::vector<std::unique_ptr<TestSob>> sobs;
  Selection source;
  for (int i = 0; i < 5; ++i) {
    sobs.push_back(std::make_unique<TestSob>());
    source.push_back(sobs.back().get());
  }
  enum Change { Edited, Assigned, FilteredOtherwise };
  for (const Change change : {Edited, Assigned, FilteredOtherwise}) {
    SharedTargets a(source);
    SharedTargets b(a);
    std::set<const Sob*> rejected{sobs[1].get()};
    const SharedTargets::FilterKey key{3, 1, nullptr};
    a.keepWhere(&notRejected, &rejected, key);
    if (change == Assigned) {
      Selection swapped(UntrackedMask, a.get());
      swapped.remove(sobs[0].get());
      swapped.push_back(sobs[1].get());
      a = swapped;
    } else if (change == Edited) {
      a.edit().remove(sobs[0].get());
      a.edit().push_back(sobs[1].get());
    } else {
      std::set<const Sob*> others{sobs[2].get()};
      a.keepWhere(&notRejected, &others, {3, 2, nullptr});
    }
    b.keepWhere(&notRejected, &rejected, key);
    EXPECT_EQ(membersOf(b.get()), (std::vector<Sob*>{sobs[0].get(), sobs[4].get(), sobs[2].get(), sobs[3].get()}))
        << change;
  }
}

}  // namespace
